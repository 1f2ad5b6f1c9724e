// The run's list of statement records and each segment's.
//
// Layer: core (README.md).
#include "record_list.h"

StatementRecord* append_statement_to(AsmContext& cx, int kind, SymbolEntry* segment) {
  StatementRecord& r = cx.record_listener ? cx.record_listener->make_record(cx) : cx.statement_store.emplace_back();
  r.kind = kind;
  // A record of an expansion line is keyed by its call and line index while
  // expansions are listed, else by the calling source line.
  if (!cx.current_macro_line) {
    r.file = int16_t(cx.current_file_index);
    r.line = cx.line_number;
  } else if (cx.settings.listmac) {
    r.file = int16_t(-cx.current_macro_line->call);
    r.line = cx.current_macro_line->index;
  } else {
    r.file = int16_t(-cx.current_file_index);
    r.line = cx.line_number;
  }
  int idx = cx.current_file_index;
  r.file_name = (idx >= 2 && idx <= 20) ? &cx.include_names[idx] : &cx.source_name;
  r.warning_rules = cx.current_warning_rules;
  r.owner = segment;
  if (segment && segment->seg) {
    Segment& s = *segment->seg;
    r.prev_in_segment = s.last;
    if (s.last) s.last->next_in_segment = &r;
    else s.first = &r;
    s.last = &r;
  }
  if (cx.last_statement) cx.last_statement->next_in_run = &r;
  else cx.first_statement = &r;
  cx.last_statement = &r;
  return &r;
}
