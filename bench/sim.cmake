# Simulator speed: simulated instructions per second of ordinary code,
# cycle-accurate.
if(TARGET velmora_sim)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/sim.cpp)
  target_link_libraries(bench_sim PRIVATE velmora_sim benchmark::benchmark)
  # The watched loop clocks the test model from the build's bin/.
  target_compile_definitions(bench_sim PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET Ttest)
    add_dependencies(bench_sim Ttest)
  endif()
endif()
