# Linking thousands of small modules: the linker core and the S-record output.
if(TARGET velmora_link)
  add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link.cpp)
  target_link_libraries(link_bench PRIVATE velmora_link benchmark::benchmark)
  # The project-shaped link assembles its modules with the assembler first.
  if(TARGET velmora_asm)
    target_link_libraries(link_bench PRIVATE velmora_asm)
    target_compile_definitions(link_bench PRIVATE VELMORA_BENCH_HAS_ASM)
  endif()
endif()
