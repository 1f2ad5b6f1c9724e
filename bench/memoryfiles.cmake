# The debugger's memory files: target memory saved to and loaded from text,
# binary and Intel hex files on the simulator (goal: 1 MB each way, each
# format, under 2 s besides the closing pause of the progress display).
if(TARGET velmora_debug AND TARGET obVexaSim)
  add_executable(bench_memoryfiles ${CMAKE_CURRENT_LIST_DIR}/memoryfiles.cpp)
  target_link_libraries(bench_memoryfiles PRIVATE velmora_debug benchmark::benchmark)
  target_compile_definitions(bench_memoryfiles PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_memoryfiles obVexaSim vexasim Tuart Ttimer velmora_data velmora_beregs)
  # The driver binds to this program's platform functions: one token table.
  set_target_properties(bench_memoryfiles PROPERTIES ENABLE_EXPORTS ON)
endif()
