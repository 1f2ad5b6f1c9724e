# Code quality: bytes and cycles of the run-time library's code-quality set
# and benchmark set at each optimisation level, built by vexacc and run on
# the simulator.
if(TARGET velmora_rt AND TARGET simrun AND TARGET vexacc)
  add_executable(codequality_bench ${CMAKE_CURRENT_LIST_DIR}/codequality.cpp)
  target_link_libraries(codequality_bench PRIVATE velmora_platform benchmark::benchmark)
  target_include_directories(codequality_bench PRIVATE ${CMAKE_SOURCE_DIR}/toolchain/rt/tests)
  target_compile_definitions(codequality_bench PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                       VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(codequality_bench velmora_rt vexacc vexafe vexaopt vexacg vexaasm vexalink simrun vexasim)
endif()
