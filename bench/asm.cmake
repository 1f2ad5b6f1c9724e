# vexaasm's line loop: lines per second over a large file of instructions.
if(TARGET velmora_asm)
  add_executable(bench_asm ${CMAKE_CURRENT_LIST_DIR}/asm.cpp)
  target_link_libraries(bench_asm PRIVATE velmora_asm benchmark::benchmark)
endif()
