# The instruction encoder, included by toolchain/asm/CMakeLists.txt.
#
# formgen turns the three tables into the descriptor table (forms_table.cpp,
# compiled into velmora_asm with the interpreter) and into the grammar's
# operand-class and form rules. The grammar file's path is left in
# VEXA_FORM_GRAMMAR for the grammar build, which appends it to the
# hand-written grammar.
set(_enc ${CMAKE_CURRENT_LIST_DIR})
set(_enc_out ${CMAKE_CURRENT_BINARY_DIR}/encoder)
file(MAKE_DIRECTORY ${_enc_out})

add_executable(vexa_formgen ${_enc}/formgen.cpp)
set_target_properties(vexa_formgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_enc_out})

set(VEXA_FORM_GRAMMAR ${_enc_out}/forms.grammar)
add_custom_command(
  OUTPUT ${_enc_out}/forms_table.cpp ${VEXA_FORM_GRAMMAR}
  COMMAND vexa_formgen ${_enc}/instructions.tbl ${_enc}/classes.tbl ${_enc}/forms.tbl
          ${_enc_out}/forms_table.cpp ${VEXA_FORM_GRAMMAR}
  DEPENDS vexa_formgen ${_enc}/instructions.tbl ${_enc}/classes.tbl ${_enc}/forms.tbl
  COMMENT "Generating the instruction forms"
  VERBATIM)
add_custom_target(vexa_forms DEPENDS ${_enc_out}/forms_table.cpp ${VEXA_FORM_GRAMMAR})

target_sources(velmora_asm PRIVATE ${_enc}/encoder.cpp ${_enc_out}/forms_table.cpp)
target_include_directories(velmora_asm PUBLIC ${_enc})

velmora_test(encoder_tests
  SOURCES ${_enc}/tests/encoder_test.cpp ${_enc}/tests/harness.cpp
  LIBS velmora_asm
  LABELS asm encoder)
target_include_directories(encoder_tests PRIVATE ${_enc}/tests)
target_compile_definitions(encoder_tests PRIVATE ENCODER_TEST_CASES="${_enc}/tests/cases.txt")
