# The Symbols window's report parsed and sorted (goal: 10,000 lines in
# under 50 ms) and the Simulated UART Output window taking a mebibyte of
# output a character at a time with the window open (goal: under 1 s).
if(TARGET velmora_debugwin)
  add_executable(bench_symbolsuart ${CMAKE_CURRENT_LIST_DIR}/symbolsuart.cpp)
  target_link_libraries(bench_symbolsuart PRIVATE velmora_debugwin benchmark::benchmark)
  set_target_properties(bench_symbolsuart PROPERTIES ENABLE_EXPORTS ON)
endif()
