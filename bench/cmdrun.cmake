# cmdrun's speed: a command script of PRINT and E lines on its standard
# input, run by the program as a user runs it (goal: 1,000 lines in under
# 1 s), and one a tenth the size.
if(TARGET cmdrun AND TARGET velmora_platform)
  add_executable(bench_cmdrun ${CMAKE_CURRENT_LIST_DIR}/cmdrun.cpp)
  target_link_libraries(bench_cmdrun PRIVATE velmora_platform benchmark::benchmark)
  target_compile_definitions(bench_cmdrun PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_cmdrun cmdrun)
endif()
