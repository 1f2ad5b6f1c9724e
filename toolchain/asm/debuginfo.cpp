// The compiler's debug-information directives: kept as directive records
// while the source is read, written as the object's debug part at the end.
#include "debuginfo.h"

#include "listing.h"
#include "objout.h"
#include "segments.h"
#include "writer.h"

StatementRecord* record_debug_directive(AsmContext& cx, int code, const std::string& name, const ExprRef& value,
                                        const std::string& second_name) {
  AsmOutputState& st = output_state(cx);
  st.has_debug_directives = true;
  StatementRecord* r = append_statement(cx, STMT_DEBUG);
  r->words[0] = code;
  r->text = name;
  r->expr = value;
  if (!second_name.empty()) st.second_names[r] = second_name;
  return r;
}

void note_compiler_debug(AsmContext& cx) { output_state(cx).has_debug_directives = true; }

void write_compiler_debug_part(AsmContext&, velmora::objlib::ObjectWriter&) {}
