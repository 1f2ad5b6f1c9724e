# Linking thousands of small modules: the linker core and the S-record output.
if(TARGET velmora_link)
  add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link.cpp)
  target_link_libraries(link_bench PRIVATE velmora_link benchmark::benchmark)
endif()
