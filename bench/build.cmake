# Build system: piped output of the tools, and the makefile and linker
# command file of a large project.
if(TARGET velmora_build)
  add_executable(bench_build ${CMAKE_CURRENT_LIST_DIR}/build.cpp)
  target_link_libraries(bench_build PRIVATE velmora_build benchmark::benchmark)
endif()
