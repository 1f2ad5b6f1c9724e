# Simulator speed: simulated instructions per second of ordinary code,
# cycle-accurate.
if(TARGET velmora_sim)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/sim.cpp)
  target_link_libraries(bench_sim PRIVATE velmora_sim benchmark::benchmark)
endif()
