# Helpers shared by every subsystem folder.

# Shared entry point of the test executables (sets the test environment).
add_library(velmora_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(velmora_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_definitions(velmora_test_main PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")

# velmora_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [RUN_SERIAL])
# One GoogleTest executable per library; each test case becomes a CTest test.
# Tests run with the build tree as their installation, found through
# VELMORA_HOME (set by velmora_test_main).
function(velmora_test name)
  cmake_parse_arguments(T "RUN_SERIAL" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_TEST_BIN})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_main GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_dependencies(${name} velmora_data)
  # The environment comes from velmora_test_main: a list-valued ENVIRONMENT
  # property does not survive test discovery.
  set(props)
  if(T_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
  velmora_label_tests(${name} ${T_LABELS})
endfunction()

# velmora_label_tests(<name> <labels...>): gives every test discovered from
# the program <name> each label as a label of its own, so that `ctest -L`
# selects by any one of them. Discovery flattens a list-valued property, so
# the labels are set by a script CTest reads after the discovered tests.
function(velmora_label_tests name)
  if(NOT ARGN)
    return()
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARGN}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# A test that runs programs of the tree (the tools it names) when the tree
# has them: the tools' folders may come later, so the dependencies are added
# once every folder is read.
function(velmora_test_tools name)
  cmake_language(EVAL CODE "
    function(velmora_test_tools_of_${name})
      foreach(tool ${ARGN})
        if(TARGET \${tool})
          add_dependencies(${name} \${tool})
        endif()
      endforeach()
    endfunction()")
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_test_tools_of_${name})
endfunction()

# Installation data: config/ in the source tree becomes <build>/config; its
# sub-folders named after the installation's sibling folders (targets,
# debugTools, include, src) become <build>/<name>.
function(velmora_install_data)
  set(src ${CMAKE_SOURCE_DIR}/config)
  set(siblings targets debugTools include src)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
  set(outs)
  foreach(f IN LISTS files)
    string(REGEX MATCH "^[^/]+" top "${f}")
    if(top IN_LIST siblings AND NOT top STREQUAL f)
      set(out ${CMAKE_BINARY_DIR}/${f})
    else()
      set(out ${CMAKE_BINARY_DIR}/config/${f})
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${f} ${out}
      DEPENDS ${src}/${f} VERBATIM)
    list(APPEND outs ${out})
  endforeach()
  add_custom_target(velmora_data ALL DEPENDS ${outs})
  foreach(d config logs targets debugTools include lib src)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${d})
  endforeach()
endfunction()
