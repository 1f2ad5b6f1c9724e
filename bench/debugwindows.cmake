# The debug windows after a step on the simulator: fetching and formatting
# the Registers, a Memory window, the watches and the call stack (goal: 32
# memory rows and ten watches in under 20 ms).
if(TARGET velmora_debugwin AND TARGET obVexaSim AND TARGET projtool)
  add_executable(bench_debugwindows ${CMAKE_CURRENT_LIST_DIR}/debugwindows.cpp)
  target_link_libraries(bench_debugwindows PRIVATE velmora_debugwin benchmark::benchmark)
  target_compile_definitions(bench_debugwindows PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_debugwindows obVexaSim vexasim Tuart Ttimer vexadisasm projtool vexaasm vexalink vexacc
                   vexafe vexaopt vexacg velmora_data velmora_beregs)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(bench_debugwindows PROPERTIES ENABLE_EXPORTS ON)
endif()
