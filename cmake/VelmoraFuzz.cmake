# Fuzz targets of the input parsers (the fuzz/ folder).
#
# Every target is one source file that defines LLVMFuzzerTestOneInput and
# calls the project's own code the way its program does. Each target is built
# twice:
#   fuzz_<name>_replay  with the build's own compiler and sanitizers, linked
#                       with a small main that runs inputs from files and
#                       folders; CTest runs it over the target's committed
#                       corpus and regression inputs (label "fuzz").
#   fuzz_<name>         with -fsanitize=fuzzer, only in a tree configured with
#                       clang and VELMORA_FUZZ=ON (tools/fuzz makes one), for
#                       real fuzzing sessions.

option(VELMORA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage feedback for every library the targets reach; the fuzzer's own
  # main is linked into the fuzz_<name> programs only.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
  add_custom_target(velmora_fuzzers)
endif()

# velmora_fuzz_target(<name> SOURCES <files...> LIBS <libs...> [TIMEOUT <seconds>]
#                     [MAX_LEN <bytes>] [LEAKS_AT_EXIT] [DEPENDS <targets...>])
# Call it from fuzz/<name>/CMakeLists.txt. The folder holds the target's
# sources, corpus/ (small, minimised inputs that reach its code) and
# regressions/ (every input that once crashed, hung or failed, kept as it was
# found). TIMEOUT bounds each input in the replay and in a session (default
# 20 s in the replay, where the sanitizers slow everything down). MAX_LEN is
# the longest input a session makes (default: the fuzzer's own, 4 KB or the
# longest seed). DEPENDS names what the target loads at run time (plug-ins,
# data), built with it. A library that does not exist fails the
# configuration (a misspelt name would otherwise leave the target out and
# the suite passing without it); only a tree limited to some folders
# (VELMORA_ONLY) leaves out, with a note, a target whose libraries it does
# not build.
# LEAKS_AT_EXIT: the program keeps process-wide state that grows in steps
# (the output broker's history of messages, trimmed a fifth at a time), so
# nearly every input allocates more than it frees and libFuzzer's leak check
# of single inputs would scan the whole heap after each one; a session looks
# for leaks once, when the target's process ends (the replay always does).
function(velmora_fuzz_target name)
  cmake_parse_arguments(F "LEAKS_AT_EXIT" "TIMEOUT;MAX_LEN" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmora_fuzz_target(${name}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT F_SOURCES OR NOT F_LIBS)
    message(FATAL_ERROR "velmora_fuzz_target(${name}): SOURCES and LIBS are both needed")
  endif()
  set(missing)
  foreach(lib IN LISTS F_LIBS F_DEPENDS)
    if(NOT TARGET ${lib})
      list(APPEND missing ${lib})
    endif()
  endforeach()
  if(missing)
    if(VELMORA_ONLY)
      message(STATUS "Fuzz target ${name} left out: ${missing} not in this tree (VELMORA_ONLY)")
      return()
    endif()
    message(FATAL_ERROR "velmora_fuzz_target(${name}): no library or target named ${missing}")
  endif()
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 20)
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(fuzz_${name}_replay ${F_SOURCES})
  target_link_libraries(fuzz_${name}_replay PRIVATE ${F_LIBS} velmora_fuzz_replay_main velmora_fuzz_support)
  set_target_properties(fuzz_${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_TEST_BIN})
  add_dependencies(fuzz_${name}_replay velmora_data ${F_DEPENDS})
  add_test(NAME fuzz.${name}
           COMMAND fuzz_${name}_replay -timeout=${F_TIMEOUT} ${dir}/corpus ${dir}/regressions)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz
                       ENVIRONMENT "VELMORA_HOME=${CMAKE_BINARY_DIR};SOURCE_DATE_EPOCH=1700000000")

  if(VELMORA_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} velmora_fuzz_support)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_${name} velmora_data ${F_DEPENDS})
    add_dependencies(velmora_fuzzers fuzz_${name})
  endif()
  # The session script's list: name, folder, time limit per input, when
  # leaks are looked for (after each input or at the process's exit), the
  # longest input (0: the fuzzer's default).
  if(F_LEAKS_AT_EXIT)
    set(leaks exit)
  else()
    set(leaks input)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 0)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_TARGETS "${name} ${dir} ${F_TIMEOUT} ${leaks} ${F_MAX_LEN}")
endfunction()
