# vexafe: a whole compilation (preprocessing, parsing, checking, lowering,
# writing the intermediate file) of large preprocessed sources.
if(TARGET velmora_fe)
  add_executable(fe_bench ${CMAKE_CURRENT_LIST_DIR}/fe.cpp)
  target_link_libraries(fe_bench PRIVATE velmora_fe benchmark::benchmark)
endif()
