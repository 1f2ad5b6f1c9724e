# The desktop IDE: build lines to the Build page, F4 over them, and the
# start-up to the main frame with a large project open.
if(TARGET velmora_ui)
  add_executable(bench_ide ${CMAKE_CURRENT_LIST_DIR}/ide.cpp)
  target_link_libraries(bench_ide PRIVATE velmora_ui benchmark::benchmark)
endif()
