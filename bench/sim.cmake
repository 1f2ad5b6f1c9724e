# Simulator speed: simulated instructions per second of ordinary code,
# cycle-accurate.
if(TARGET velmora_sim)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/sim.cpp)
  target_link_libraries(bench_sim PRIVATE velmora_sim benchmark::benchmark)
  # The watched loop clocks the test model from the simulator tests' folder.
  target_compile_definitions(bench_sim PRIVATE VELMORA_SIM_TEST_MODELS="${VELMORA_SIM_TEST_MODELS}")
  if(TARGET Ttest)
    add_dependencies(bench_sim Ttest)
  endif()
endif()
