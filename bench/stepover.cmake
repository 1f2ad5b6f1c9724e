# The debugger's step over a call on the simulator: the call of a function
# that runs 1 or 10 million instructions, stepped over as the user steps
# (goal: 10 million in under 1 s).
if(TARGET velmora_debug AND TARGET obVexaSim AND TARGET projtool)
  add_executable(bench_stepover ${CMAKE_CURRENT_LIST_DIR}/stepover.cpp)
  target_link_libraries(bench_stepover PRIVATE velmora_debug benchmark::benchmark)
  target_compile_definitions(bench_stepover PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_stepover obVexaSim vexasim Tuart Ttimer vexadisasm projtool vexaasm vexalink velmora_data
                   velmora_beregs)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(bench_stepover PROPERTIES ENABLE_EXPORTS ON)
endif()
