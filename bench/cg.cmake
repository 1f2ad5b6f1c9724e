# The code generator: its optimisation and allocation phases over a file of
# 150 and 300 functions, and vexacg itself on such a file.
if(TARGET velmora_cg_optim)
  add_executable(cg_bench ${CMAKE_CURRENT_LIST_DIR}/cg_optim.cpp)
  target_link_libraries(cg_bench PRIVATE velmora_cg_optim velmora_platform benchmark::benchmark)
  target_compile_definitions(cg_bench PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
