# Reading object modules: time per module size, which must grow linearly.
if(TARGET velmora_objlib)
  add_executable(objlib_bench ${CMAKE_CURRENT_LIST_DIR}/objlib_bench.cpp)
  target_link_libraries(objlib_bench PRIVATE velmora_objlib benchmark::benchmark)
endif()
