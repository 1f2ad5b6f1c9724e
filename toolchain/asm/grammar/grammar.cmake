# The assembler's parse tables: token declarations made from asm_tokens.def,
# the hand-written line grammar, and the encoder's generated form rules when
# the encoder provides them, turned into C++ by lalrgen and compiled into
# velmora_asm.
# Nothing to do until the token table and the parser's sources are there.
if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/asm_tokens.def OR
   NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/parser_actions.h OR NOT TARGET velmora_asm)
  return()
endif()

if(NOT COMMAND velmora_lalr)
  message(FATAL_ERROR "toolchain/asm needs tools/lalr in the build (add it to VELMORA_ONLY)")
endif()

set(asm_grammar_dir ${CMAKE_CURRENT_LIST_DIR})
set(asm_token_grammar ${CMAKE_CURRENT_BINARY_DIR}/grammar/asm_tokens.grammar)
# Re-read the token table when it changes (once: the encoder may have named
# the same file already, under another spelling of its path).
get_property(asm_configure_deps DIRECTORY PROPERTY CMAKE_CONFIGURE_DEPENDS)
set(asm_tokens_known FALSE)
foreach(dep IN LISTS asm_configure_deps)
  get_filename_component(dep ${dep} ABSOLUTE)
  if(dep STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/asm_tokens.def")
    set(asm_tokens_known TRUE)
  endif()
endforeach()
if(NOT asm_tokens_known)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/asm_tokens.def)
endif()

# One declaration per row: %token NAME code "first written form"; the
# predicate rows become predicates, the error row the error terminal.
# Square brackets group list elements in CMake, so they travel as
# placeholders until the declarations are written.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/asm_tokens.def token_text)
string(REPLACE "[" "@LBRACKET@" token_text "${token_text}")
string(REPLACE "]" "@RBRACKET@" token_text "${token_text}")
string(REPLACE ";" "@SEMICOLON@" token_text "${token_text}")
string(REGEX MATCHALL "\nTOKEN\\([^\n]*" token_rows "\n${token_text}")
set(decls "# Generated from asm_tokens.def at configure time.\n%terminals 796\n")
foreach(row IN LISTS token_rows)
  string(STRIP "${row}" row)
  if(NOT row MATCHES "^TOKEN\\(([0-9]+), ([A-Za-z_0-9]+)(, (\"([^\"\\\\]|\\\\.)*\"))?")
    message(FATAL_ERROR "asm_tokens.def: cannot read row: ${row}")
  endif()
  set(code ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(text "${CMAKE_MATCH_4}")
  if(name MATCHES "^PRED_[0-9]+$")
    string(APPEND decls "%predicate ${name} ${code}\n")
  elseif(name STREQUAL "ERROR_TOKEN")
    string(APPEND decls "%error ${name} ${code}\n")
  elseif(code STREQUAL "0")
    string(APPEND decls "%end ${name} 0\n")
  else()
    string(APPEND decls "%token ${name} ${code} ${text}\n")
  endif()
endforeach()
string(REPLACE "@LBRACKET@" "[" decls "${decls}")
string(REPLACE "@RBRACKET@" "]" decls "${decls}")
string(REPLACE "@SEMICOLON@" ";" decls "${decls}")
file(CONFIGURE OUTPUT ${asm_token_grammar} CONTENT "${decls}" @ONLY)

set(asm_grammars ${asm_token_grammar} ${asm_grammar_dir}/asm.grammar)
if(VELMORA_ASM_FORM_GRAMMAR)
  list(APPEND asm_grammars ${VELMORA_ASM_FORM_GRAMMAR})
else()
  list(APPEND asm_grammars ${asm_grammar_dir}/no_forms.grammar)
endif()
velmora_lalr(grammar/asm_parse_tables
  GRAMMARS ${asm_grammars}
  NAMESPACE asm_grammar
  TARGET velmora_asm
  REPORT grammar/asm_parse_tables.report
  ACTIONS grammar/asm_parse_actions)
target_compile_definitions(velmora_asm PRIVATE VELMORA_ASM_HAS_PARSER)
