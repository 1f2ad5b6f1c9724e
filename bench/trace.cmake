# Emulator trace: the views and text files of a captured Pella trace.
if(TARGET velmora_trace)
  add_executable(bench_trace ${CMAKE_CURRENT_LIST_DIR}/trace.cpp)
  target_link_libraries(bench_trace PRIVATE velmora_trace benchmark::benchmark)
endif()
