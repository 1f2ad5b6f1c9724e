# The Symbols, Trace and UART windows on large inputs: a symbol report of
# 10,000 lines parsed and sorted (goal 50 ms), a 65,536-frame trace rebuilt
# and sorted (goal 300 ms), 1 MiB of UART output shown, in lines and a
# character a call (goal 1 s).
if(TARGET velmora_debugwin)
  add_executable(bench_debugpanes ${CMAKE_CURRENT_LIST_DIR}/debugpanes.cpp)
  target_link_libraries(bench_debugpanes PRIVATE velmora_debugwin benchmark::benchmark)
endif()
