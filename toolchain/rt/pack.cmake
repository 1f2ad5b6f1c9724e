# Packs object modules into a library with vexalib.
# Run as: cmake -DTOOL=<vexalib> -DOUT=<x.lib> -DOBJS=<a.obj|b.list|...> -P pack.cmake
# A .list names further objects, one a line (made by clib.cmake).
# A library is made anew each time, so a module that left the list leaves
# the library too; an empty list gives an empty library.
get_filename_component(dir "${OUT}" DIRECTORY)
get_filename_component(name "${OUT}" NAME)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${OUT}")
string(REPLACE "|" ";" given "${OBJS}")
set(objects "")
foreach(item IN LISTS given)
  if(item MATCHES "\\.list$")
    file(STRINGS "${item}" more)
    list(APPEND objects ${more})
  else()
    list(APPEND objects "${item}")
  endif()
endforeach()
if(objects)
  # Quoted: a path may hold "-", the librarian's remove operator.
  list(TRANSFORM objects PREPEND "+\"")
  list(TRANSFORM objects APPEND "\"")
  list(JOIN objects ", " members)
  set(command "${name} = ${members}\n")
else()
  # Named with nothing to do: a new, empty library.
  set(command "${name} =\n")
endif()
file(WRITE "${OUT}.cmd" "${command}")
execute_process(COMMAND "${TOOL}" -quiet "@${OUT}.cmd" WORKING_DIRECTORY "${dir}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE "${OUT}.cmd")
# A warning (a member not found, say) marks the library, and every link
# that uses it would warn in turn: it fails the build here instead.
if(NOT status EQUAL 0 OR NOT EXISTS "${OUT}" OR output MATCHES "WARNING")
  message(FATAL_ERROR "vexalib could not make ${OUT}:\n${output}")
endif()
