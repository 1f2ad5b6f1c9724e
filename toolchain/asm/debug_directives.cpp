// The compiler's debug-information directives, kept as directive records
// while the source is read (the object writer's debug part reads them).
//
// Layer: statements (README.md).
#include "debug_directives.h"

#include "directive_state.h"
#include "record_list.h"

StatementRecord* record_debug_directive(AsmContext& cx, int code, const std::string& name, const ExprRef& value,
                                        const std::string& second_name) {
  DirectiveState& st = directive_state(cx);
  st.has_debug_directives = true;
  StatementRecord* r = append_statement(cx, STMT_DEBUG);
  r->words[0] = code;
  r->text = name;
  r->expr = value;
  if (!second_name.empty()) st.debug_second_names[r] = second_name;
  return r;
}

void note_compiler_debug(AsmContext& cx) { directive_state(cx).has_debug_directives = true; }
