# IDE core services: loading XML documents must stay linear in their size.
if(TARGET velmora_core)
  add_executable(core_bench ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp)
  target_link_libraries(core_bench PRIVATE velmora_core benchmark::benchmark)
endif()
