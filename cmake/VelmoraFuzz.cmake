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
#                     [LEAKS_AT_EXIT])
# Call it from fuzz/<name>/CMakeLists.txt. The folder holds the target's
# sources, corpus/ (small, minimised inputs that reach its code) and
# regressions/ (every input that once crashed, hung or failed, kept as it was
# found). TIMEOUT bounds each input in the replay and in a session (default
# 20 s in the replay, where the sanitizers slow everything down). A target
# whose libraries are not in this build (VELMORA_ONLY) is left out.
# LEAKS_AT_EXIT: the program keeps process-wide state that grows in steps
# (the output broker's history of messages, trimmed a fifth at a time), so
# nearly every input allocates more than it frees and libFuzzer's leak check
# of single inputs would scan the whole heap after each one; a session looks
# for leaks once, when the target's process ends (the replay always does).
function(velmora_fuzz_target name)
  cmake_parse_arguments(F "LEAKS_AT_EXIT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  foreach(lib IN LISTS F_LIBS)
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 20)
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(fuzz_${name}_replay ${F_SOURCES})
  target_link_libraries(fuzz_${name}_replay PRIVATE ${F_LIBS} velmora_fuzz_replay_main velmora_fuzz_support)
  set_target_properties(fuzz_${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_TEST_BIN})
  add_dependencies(fuzz_${name}_replay velmora_data)
  add_test(NAME fuzz.${name}
           COMMAND fuzz_${name}_replay -timeout=${F_TIMEOUT} ${dir}/corpus ${dir}/regressions)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz
                       ENVIRONMENT "VELMORA_HOME=${CMAKE_BINARY_DIR};SOURCE_DATE_EPOCH=1700000000")

  if(VELMORA_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} velmora_fuzz_support)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_${name} velmora_data)
    add_dependencies(velmora_fuzzers fuzz_${name})
  endif()
  # The session script's list: name, folder, time limit per input, when
  # leaks are looked for (after each input or at the process's exit).
  if(F_LEAKS_AT_EXIT)
    set(leaks exit)
  else()
    set(leaks input)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_TARGETS "${name} ${dir} ${F_TIMEOUT} ${leaks}")
endfunction()
