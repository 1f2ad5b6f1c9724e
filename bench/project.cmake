# Project files: opening a large project and a forced dependency update.
if(TARGET velmora_project)
  add_executable(bench_project ${CMAKE_CURRENT_LIST_DIR}/project.cpp)
  target_link_libraries(bench_project PRIVATE velmora_project benchmark::benchmark)
endif()
