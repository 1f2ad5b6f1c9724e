# vexacc on generated C of the shapes whose compile time must grow with the
# program: one long function against the same statements in functions of
# ten, many small functions, a large constant table, each in two sizes.
if(TARGET vexacc AND TARGET velmora_platform)
  add_executable(compile_shapes_bench ${CMAKE_CURRENT_LIST_DIR}/compile_shapes.cpp)
  target_link_libraries(compile_shapes_bench PRIVATE velmora_platform benchmark::benchmark)
  target_compile_definitions(compile_shapes_bench PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
