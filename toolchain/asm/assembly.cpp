// The assembler put together. Each stage knows only the stages before it;
// where an earlier one hands work on (the line loop to the pre-processor
// and the parser, the scanner to the parser, the parser to the statements'
// actions, the record list to the stream, the stream to the writers), it
// calls a hook or an interface that the later stage provides. This file
// installs those hooks on every new context (the stream's writers are
// registered when the driver turns streaming on, enable_output_streaming),
// and runs the stages after the line loop at the end of assembly.
//
// Layer: program (README.md).
#include "assembly.h"

#include <cstdio>

#include "directive_state.h"
#include "items.h"
#include "line_parser.h"
#include "listing.h"
#include "metrics.h"
#include "objout.h"
#include "outstream.h"
#include "relist.h"
#include "span.h"
#include "statement_actions.h"
#include "symbols.h"

AsmContext::AsmContext() {
#ifdef VELMORA_ASM_HAS_PARSER
  hooks.keyword_acceptable = &keyword_acceptable;
  hooks.parse_line = &parse_statement_line;
  install_directive_hooks(*this);
  install_grammar_actions(*this);
#endif
  hooks.end_of_assembly = &end_of_assembly;
  instruction_entry = &instruction_table_entry;
  line = "\r\n";
}

void end_of_assembly(AsmContext& cx) {
  stream_stop(cx);
  finish_directives(cx);
  clear_pending_labels(cx);
  retire_local_scope(cx);
  cx.phase = AsmPhase::EndOfAssembly;
  bool failed = false;
  if (cx.settings.relist) {
    relist(cx);
  } else {
    finalise_statements(cx, true);
    if (cx.settings.genobj) {
      const int before = cx.errors;
      if (!write_object_file(cx, cx.object_name)) {
        // The module is incomplete: nothing of it is left, and the run fails
        // (counted once, whether or not a message said why).
        failed = true;
        if (cx.errors == before) ++cx.errors;
      }
    } else {
      std::remove(cx.object_name.c_str());
    }
    if (cx.settings.list && !listing_pass(cx)) failed = true;  // a write error, not a missing file
  }
  if (!cx.settings.quiet) {
    if (cx.errors || cx.warnings) std::fprintf(cx.out, "\n\nErrors: %d\nWarnings: %d\n", cx.errors, cx.warnings);
    std::fprintf(cx.out, "Lines Assembled: %d\n", cx.lines_assembled);
  }
  if (cx.settings.metrics) write_metrics_file(cx);
  std::fflush(cx.out);
  if (failed && cx.errors == 0) ++cx.errors;
}
