# Turns a table file of the code generator into a C++ array.
# Run as: cmake -DIN=<x.tab> -DOUT=<x.inc> -DTYPE=<row type> -DNAME=<array> -P gen_table.cmake
# A table file holds one row per line, its fields separated by " | " and each
# written as a C literal; lines starting with "#" and empty lines are skipped.
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE " | " ", " fields "${line}")
  string(APPEND rows "    {${fields}},\n")
endforeach()
get_filename_component(src "${IN}" NAME)
file(WRITE "${OUT}.tmp" "// Generated from ${src}; do not edit.\nconst ${TYPE} ${NAME}[] = {\n${rows}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
