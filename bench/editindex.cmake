# The editor's identifier index: one file scanned for its definitions (goal:
# a 160 KB file of repeated "f(" in under 0.1 s).
if(TARGET velmora_editindex)
  add_executable(bench_editindex ${CMAKE_CURRENT_LIST_DIR}/editindex.cpp)
  target_link_libraries(bench_editindex PRIVATE velmora_editindex benchmark::benchmark)
endif()
