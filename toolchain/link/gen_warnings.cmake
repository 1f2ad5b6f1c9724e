# Turns a warnings table (<number> <text> per line) into a C++ fragment
# defining an array of WarningRow, named kLinkerWarnings unless NAME is given.
# Run as: cmake -DIN=<warnings.tab> -DOUT=<file.inc> [-DNAME=<array>] -P gen_warnings.cmake
if(NOT NAME)
  set(NAME kLinkerWarnings)
endif()
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9]+) (.*)$")
    string(APPEND rows "    {${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\"},\n")
  endif()
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from warnings.tab; do not edit.\nconst WarningRow ${NAME}[] = {\n${rows}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
