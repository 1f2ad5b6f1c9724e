# Simulator driver speed: simulated instructions per second of a program run
# under bin/obVexaSim.so with its UARTs and timers open.
if(TARGET obVexaSim)
  add_executable(bench_simdriver ${CMAKE_CURRENT_LIST_DIR}/simdriver.cpp)
  target_link_libraries(bench_simdriver PRIVATE velmora_platform velmora_driver_records benchmark::benchmark)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(bench_simdriver PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(bench_simdriver obVexaSim vexasim Tuart Ttimer)
endif()
