# The debugger's call stack: the walk of a recursive program stopped on the
# simulator (goal: 100 frames in under 100 ms).
if(TARGET velmora_debug AND TARGET obVexaSim AND TARGET projtool)
  add_executable(bench_callstack ${CMAKE_CURRENT_LIST_DIR}/callstack.cpp)
  target_link_libraries(bench_callstack PRIVATE velmora_debug benchmark::benchmark)
  target_compile_definitions(bench_callstack PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_callstack obVexaSim vexasim Tuart Ttimer projtool vexaasm vexalink velmora_data
                   velmora_beregs)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(bench_callstack PROPERTIES ENABLE_EXPORTS ON)
endif()
