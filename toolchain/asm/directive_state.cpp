// The directives' run state, and the hooks through which the line loop,
// the message reporter and the scanner reach the directives.
//
// Layer: statements (README.md).
#include "directive_state.h"

#include "macros.h"
#include "structs.h"
#include "structured.h"
#include "symbols.h"
#include "warnstack.h"

namespace {

SymbolEntry* with_hook(AsmContext& cx, std::string_view name) {
  if (directive_state(cx).with_stack.empty()) return nullptr;
  std::string resolved = resolve_with(cx, std::string(name));
  if (resolved == name) return nullptr;
  SymbolEntry* s = sym_lookup(cx, resolved, SYM_UNDEFINED);
  return s ? s : sym_add(cx, resolved, SYM_UNDEFINED);
}

}  // namespace

DirectiveState& make_directive_state(AsmContext& cx) {
  if (!cx.preprocessor_state) cx.preprocessor_state = std::make_unique<DirectiveState>();
  return static_cast<DirectiveState&>(*cx.preprocessor_state);
}

void install_directive_hooks(AsmContext& cx) {
  cx.hooks.preprocess_line = &preprocess_line;
  cx.hooks.finish_macro_line = &finish_macro_line;
  cx.warning_state = &warning_answer;
  cx.with_resolve = &with_hook;
}

void finish_directives(AsmContext& cx) {
  check_open_blocks_at_end(cx);
  check_mismatched_block(cx);
  instantiate_all_fields(cx);
}
