# Compiles the C library's modules with the build tree's vexacc into one
# folder and writes the list of their objects for pack.cmake.
# Run as: cmake -DCC=<vexacc> -DOUTDIR=<dir> -DLIST=<file>
#               -DSOURCES=<a.c|b.c|...> [-DFLAGS=<-debug|-define:X|...>] -P clib.cmake
#
# The C library comes in only when every module compiles: until the code
# generator writes function bodies the list stays empty (and the run-time
# libraries hold the assembly parts alone), so the build does not depend on
# how far the compiler is. Why it stayed empty is written to <LIST>.why,
# which the tests report.
file(MAKE_DIRECTORY "${OUTDIR}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "|" ";" FLAGS "${FLAGS}")
file(REMOVE "${LIST}.why")

set(objects)
foreach(src IN LISTS SOURCES)
  get_filename_component(name "${src}" NAME_WE)
  file(REMOVE "${OUTDIR}/${name}.obj")
  execute_process(COMMAND "${CC}" -quiet -asm -nolink ${FLAGS} "${src}"
                  WORKING_DIRECTORY "${OUTDIR}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT EXISTS "${OUTDIR}/${name}.obj")
    file(WRITE "${LIST}" "")
    file(WRITE "${LIST}.why" "vexacc cannot compile ${name}.c yet:\n${output}")
    message(STATUS "The C library is left out of the run-time libraries: vexacc cannot compile ${name}.c yet")
    return()
  endif()
  list(APPEND objects "${OUTDIR}/${name}.obj")
endforeach()
list(JOIN objects "\n" text)
file(WRITE "${LIST}" "${text}\n")
