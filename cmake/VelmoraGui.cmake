# The desktop test harness, for every folder whose windows are tested on a
# display: include this file, then
#
#   velmora_gui_test(<name> SOURCES <files...> LIBS <libs...> [LABELS ...] [DEPENDS ...])
#
# makes a GoogleTest program like velmora_test, labelled gui, whose every test
# case runs on a virtual X display of its own (tools/guitest/xvfb-test
# starts Xvfb for the case and gives it DISPLAY). The program's main sets wx
# up in the test process; guitest.h gives screenshots into
# <build>/screenshots/, waits for windows and drives the real program with
# xdotool. The harness needs wxWidgets; without it no gui test is made.
include_guard(GLOBAL)

find_package(wxWidgets QUIET COMPONENTS aui stc webview html adv core base)

# Global, as the file is read once for every folder that includes it.
set(VELMORA_GUI_RUNNER ${CMAKE_SOURCE_DIR}/tools/guitest/xvfb-test CACHE INTERNAL "runs a test case on a virtual display")

if(wxWidgets_FOUND AND NOT TARGET velmora_guitest)
  add_library(velmora_guitest STATIC ${CMAKE_SOURCE_DIR}/tools/guitest/guitest.cpp
              ${CMAKE_SOURCE_DIR}/tools/guitest/guitest_main.cpp)
  target_include_directories(velmora_guitest PUBLIC ${CMAKE_SOURCE_DIR}/tools/guitest)
  target_include_directories(velmora_guitest SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(velmora_guitest PUBLIC ${wxWidgets_DEFINITIONS}
                             PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(velmora_guitest PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(velmora_guitest PUBLIC ${wxWidgets_LIBRARIES} GTest::gtest GTest::gmock Threads::Threads)

  # guishot: a picture of the screen, for scripts on a virtual display.
  add_executable(guishot ${CMAKE_SOURCE_DIR}/tools/guitest/guishot.cpp)
  target_include_directories(guishot SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(guishot PRIVATE ${wxWidgets_DEFINITIONS})
  target_link_libraries(guishot PRIVATE ${wxWidgets_LIBRARIES})
  # A test tool: beside the tests, out of the installation.
  set_target_properties(guishot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_TEST_BIN})
endif()

function(velmora_gui_test name)
  if(NOT TARGET velmora_guitest)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_TEST_BIN}
                        CROSSCOMPILING_EMULATOR ${VELMORA_GUI_RUNNER})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_guitest)
  target_compile_definitions(${name} PRIVATE
    VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(${name} velmora_data guishot)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(labels gui ${T_LABELS})
  list(REMOVE_DUPLICATES labels)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600)
  velmora_label_tests(${name} ${labels})
endfunction()
