# Writes the debugger's register numbers, "beregs.ini", from the code
# generator's register table: one key per register of section "registers",
# its value the number the code generator writes for a register variable.
# The CPU data names the alternate registers with a prime (HL'), the table
# with "_P" (HL_P): both spellings get the number.
# Run as: cmake -DIN=<registers.tab> -DOUT=<beregs.ini> -P gen_beregs.cmake
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+) \\| \"([^\"]+)\"")
    message(FATAL_ERROR "gen_beregs: unreadable row: ${line}")
  endif()
  set(number "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(name STREQUAL "NONE")
    continue()
  endif()
  string(APPEND body "${name}=${number}\n")
  if(name MATCHES "^(.+)_P$")
    string(APPEND body "${CMAKE_MATCH_1}'=${number}\n")
  endif()
endforeach()
get_filename_component(src "${IN}" NAME)
file(WRITE "${OUT}.tmp"
  "; Register numbers of the debug information, made from the code generator's\n"
  "; ${src} at build time; do not edit.\n[registers]\n${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
