# The debugger core (velmora_debug): the debugger object with its address
# and value texts, the broadcast to the user interface and the headless
# listener, the debug context, the debug information model with its IEEE
# 695 reader and queries, and the register table; the typed target access,
# the session with its run control and stepping, loading and rebuild checks,
# breakpoints and the call stack's frames. It sits above target
# communication, emulator trace, the project model and the command
# language's interpreter.
file(GLOB debug_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(velmora_debug STATIC ${debug_sources})
target_include_directories(velmora_debug PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmora_debug PUBLIC velmora_cmdlang velmora_trace velmora_build velmora_target velmora_project velmora_coreconfig
                      velmora_model velmora_core velmora_objlib velmora_platform)

# The register numbers of the debug information come from the code
# generator's register table, so the two cannot drift apart.
set(beregs_out ${CMAKE_BINARY_DIR}/config/beregs.ini)
add_custom_command(OUTPUT ${beregs_out}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/toolchain/cg/core/registers.tab -DOUT=${beregs_out}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/gen_beregs.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/toolchain/cg/core/registers.tab ${CMAKE_CURRENT_SOURCE_DIR}/gen_beregs.cmake
  VERBATIM)
add_custom_target(velmora_beregs ALL DEPENDS ${beregs_out})
add_dependencies(velmora_debug velmora_beregs)

file(GLOB debug_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
if(debug_tests)
  velmora_test(debug_tests SOURCES ${debug_tests} LIBS velmora_debug velmora_simrun LABELS debug
               DEPENDS velmora_beregs)
  velmora_test_tools(debug_tests vexaasm vexalink vexacc vexafe vexaopt vexacg projtool obVexaSim vexasim Tuart
                     Ttimer vexadisasm obTestDriver obFakeDriver fakecable obVexaEthernet)
  target_include_directories(debug_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/ide/core/tests
                             ${CMAKE_SOURCE_DIR}/ide/target/tests ${CMAKE_SOURCE_DIR}/platform/tests
                             ${CMAKE_SOURCE_DIR}/toolchain/objlib)
  target_compile_definitions(debug_tests PRIVATE TARGET_TEST_MODULES="${CMAKE_BINARY_DIR}/ide/target/modules")
  # Drivers loaded into the tests bind to this program's platform functions.
  set_target_properties(debug_tests PROPERTIES ENABLE_EXPORTS ON)
endif()
