# Turns messages.tab into a C++ source holding the fatal and warning tables.
# Run as: cmake -DIN=<messages.tab> -DOUT=<file.cpp> -P gen_messages.cmake
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(fatal "")
set(warn "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([FW]) ([0-9]+) (.*)$")
    set(kind "${CMAKE_MATCH_1}")
    set(index "${CMAKE_MATCH_2}")
    string(REPLACE "\"" "\\\"" text "${CMAKE_MATCH_3}")
    if(kind STREQUAL "F")
      string(APPEND fatal "    {${index}, \"${text}\"},\n")
    else()
      string(APPEND warn "    {${index}, \"${text}\"},\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from messages.tab; do not edit.\n"
"#include \"messages.h\"\n\n"
"namespace velmora::objlib {\n\n"
"const MessageRow kFatalMessages[] = {\n${fatal}};\n"
"const int kFatalMessageCount = sizeof kFatalMessages / sizeof kFatalMessages[0];\n\n"
"const MessageRow kWarningMessages[] = {\n${warn}};\n"
"const int kWarningMessageCount = sizeof kWarningMessages / sizeof kWarningMessages[0];\n\n"
"}  // namespace velmora::objlib\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
