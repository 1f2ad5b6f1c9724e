# Find in Files: velmoragrep over a tree of sources (goal: 5,000 files of
# 50 MB in under 1 s), and a tree a tenth the size. Measured in a Release
# tree of its own, which needs only these two targets built:
#   cmake -S . -B build-rel-grep -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel-grep --target velmoragrep bench_grep
#   build-rel-grep/bench/bench_grep
if(TARGET velmoragrep AND TARGET velmora_filesearch)
  add_executable(bench_grep ${CMAKE_CURRENT_LIST_DIR}/grep.cpp)
  target_link_libraries(bench_grep PRIVATE velmora_filesearch benchmark::benchmark)
  target_compile_definitions(bench_grep PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_grep velmoragrep)
endif()
