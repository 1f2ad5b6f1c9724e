# Target communication: a range step on a driver without range steps costs
# one event round trip per instruction (goal: at least 5,000 steps a second
# against the driver core's test driver). The IDE's services object brings
# the configuration up and takes the link and the configuration down.
if(TARGET velmora_debug AND TARGET obTestDriver)
  add_executable(target_bench ${CMAKE_CURRENT_LIST_DIR}/target_bench.cpp)
  target_link_libraries(target_bench PRIVATE velmora_debug benchmark::benchmark)
  target_compile_definitions(target_bench PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(target_bench obTestDriver velmora_data)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(target_bench PROPERTIES ENABLE_EXPORTS ON)
endif()
