# The command language's symbol report, LIST SYMBOLS (goal: a load file of
# 20,000 symbols in at most 0.5 s, onto the Command page).
if(TARGET velmora_cmdactions)
  add_executable(bench_listsymbols ${CMAKE_CURRENT_LIST_DIR}/listsymbols.cpp)
  target_link_libraries(bench_listsymbols PRIVATE velmora_cmdactions benchmark::benchmark)
  add_dependencies(bench_listsymbols velmora_data velmora_beregs)
endif()
