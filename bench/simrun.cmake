# simrun's speed: a tight branching loop run from reset to its HALT through
# the simulator library's exports, in long runs and stepped.
if(TARGET velmora_simrun AND TARGET vexasim)
  add_executable(bench_simrun ${CMAKE_CURRENT_LIST_DIR}/simrun.cpp)
  target_link_libraries(bench_simrun PRIVATE velmora_simrun benchmark::benchmark)
  set_target_properties(bench_simrun PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(bench_simrun vexasim)
endif()
