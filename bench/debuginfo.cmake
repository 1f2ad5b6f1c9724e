# The debugger: loading an executable's debug information (goal: 500
# modules with 100,000 line records in under 0.2 s).
if(TARGET velmora_debug)
  add_executable(bench_debuginfo ${CMAKE_CURRENT_LIST_DIR}/debuginfo.cpp)
  target_link_libraries(bench_debuginfo PRIVATE velmora_debug benchmark::benchmark)
  add_dependencies(bench_debuginfo velmora_data velmora_beregs)
endif()
