# The instruction encoder, included by toolchain/asm/CMakeLists.txt.
#
# formgen turns the three tables into the descriptor table (forms_table.cpp,
# compiled into velmora_asm with the interpreter) and into the grammar's
# instruction, operand-class and register rules. The grammar file's path is
# left in VELMORA_ASM_FORM_GRAMMAR (and VEXA_FORM_GRAMMAR) for the grammar
# build, which appends it to the hand-written line grammar.
set(_enc ${CMAKE_CURRENT_LIST_DIR})
set(_enc_out ${CMAKE_CURRENT_BINARY_DIR}/encoder)
file(MAKE_DIRECTORY ${_enc_out})

add_executable(vexa_formgen ${_enc}/formgen.cpp)
target_include_directories(vexa_formgen PRIVATE ${CMAKE_SOURCE_DIR}/tools/tabletext ${_enc}/isa)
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
set(VELMORA_ASM_FORM_GRAMMAR ${VEXA_FORM_GRAMMAR})

target_sources(velmora_asm PRIVATE ${_enc}/encoder.cpp ${_enc_out}/forms_table.cpp)
# isa/ holds what the code generator shares: register and condition codes, ranges.
target_include_directories(velmora_asm PUBLIC ${_enc} ${_enc}/isa)
# The operand separator's action works on the assembler's context.
if(EXISTS ${_enc}/../asm_context.h)
  target_sources(velmora_asm PRIVATE ${_enc}/encoder_actions.cpp)
endif()

velmora_test(encoder_tests
  SOURCES ${_enc}/tests/encoder_test.cpp ${_enc}/tests/harness.cpp
  LIBS velmora_asm
  LABELS asm encoder)
target_include_directories(encoder_tests PRIVATE ${_enc}/tests ${CMAKE_SOURCE_DIR}/tools/tabletext)
target_compile_definitions(encoder_tests PRIVATE ENCODER_TEST_CASES="${_enc}/tests/cases.txt")

# The generated rules under a real LR parse: tables from the token list, a
# small line grammar of the tests and the generated rules.
if(COMMAND velmora_lalr AND TARGET lalrgen AND EXISTS ${_enc}/../asm_tokens.def)
  file(STRINGS ${_enc}/../asm_tokens.def _enc_rows REGEX "^TOKEN\\(")
  set(_enc_decls "%terminals 796\n")
  foreach(row IN LISTS _enc_rows)
    if(row MATCHES "^TOKEN\\(([0-9]+), ([A-Za-z_0-9]+)(, (\"([^\"\\\\]|\\\\.)*\"))?")
      set(_code ${CMAKE_MATCH_1})
      set(_name ${CMAKE_MATCH_2})
      set(_text "${CMAKE_MATCH_4}")
      if(_name MATCHES "^PRED_[0-9]+$")
        string(APPEND _enc_decls "%predicate ${_name} ${_code}\n")
      elseif(_name STREQUAL "ERROR_TOKEN")
        string(APPEND _enc_decls "%error ${_name} ${_code}\n")
      elseif(_code STREQUAL "0")
        string(APPEND _enc_decls "%end ${_name} 0\n")
      else()
        string(APPEND _enc_decls "%token ${_name} ${_code} ${_text}\n")
      endif()
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${_enc_out}/tokens.grammar CONTENT "${_enc_decls}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_enc}/../asm_tokens.def)
  velmora_lalr(${_enc_out}/encoder_test_tables
    GRAMMARS ${_enc_out}/tokens.grammar ${_enc}/tests/line.grammar ${VEXA_FORM_GRAMMAR}
    NAMESPACE encoder_grammar
    TARGET encoder_tests)
  target_sources(encoder_tests PRIVATE ${_enc}/tests/grammar_test.cpp)
endif()

# The encoder inside the assembler: the same cases through the real scanner,
# parser and items (when the assembler's front half is part of the build).
if(NOT ENCODER_STANDALONE AND EXISTS ${_enc}/../parser.h AND EXISTS ${_enc}/../items.h)
  target_sources(encoder_tests PRIVATE ${_enc}/tests/assembler_test.cpp)
endif()
# ... and from the program (defined after this file is included).
if(NOT ENCODER_STANDALONE AND EXISTS ${_enc}/../main.cpp)
  target_sources(encoder_tests PRIVATE ${_enc}/tests/program_test.cpp)
  add_dependencies(encoder_tests vexaasm)
endif()
