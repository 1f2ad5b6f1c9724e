# vexaopt: the whole optimiser run (read, every switch on, write) over the
# front end's intermediate file of large generated C modules.
if(TARGET velmora_opt)
  add_executable(opt_bench ${CMAKE_CURRENT_LIST_DIR}/opt.cpp)
  target_link_libraries(opt_bench PRIVATE velmora_opt benchmark::benchmark)
endif()
