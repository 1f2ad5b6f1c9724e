// The symbol table: keywords, labels, equates, segments, address spaces and
// the rest, with label definition and its scope rules.
//
// Layer: core (README.md).
#pragma once
#include <string>
#include <string_view>

#include "asm_context.h"

uint32_t sym_hash(std::string_view name);
// Creates an entry; null (after error 500) when one of that name and kind exists.
SymbolEntry* sym_add(AsmContext& cx, std::string_view name, int kind);
// Kind 0 finds any kind except keywords, frames and retired or reserved entries.
SymbolEntry* sym_lookup(AsmContext& cx, std::string_view name, int kind);
// The first entry of `kind` (as sym_lookup chooses) among `head` and the
// older entries of its name.
inline SymbolEntry* sym_in_chain(SymbolEntry* head, int kind) {
  for (SymbolEntry* s = head; s; s = s->same_name) {
    if (kind == SYM_UNDEFINED) {
      switch (s->kind) {
        case SYM_KEYWORD:
        case SYM_FRAME:
        case SYM_RETIRED_LABEL:
        case SYM_RETIRED_EQU:
        case 13:
        case 14: continue;
        default: return s;
      }
    }
    if (s->kind == kind) return s;
  }
  return nullptr;
}
// Whether a label of that name is local: it ends in "?", or starts with the
// local-label character ("$" unless changed) and is not one of "$$", "$F"
// and "$B".
bool is_local_label_name(AsmContext& cx, std::string_view name);
const std::string& fold_upper(AsmContext& cx, std::string_view name);
const std::string& fold_lower(AsmContext& cx, std::string_view name);

// Whether a name with this name hash may be a keyword in some letter case
// (no false negatives).
inline size_t keyword_filter_bit(uint64_t hash) { return size_t((hash * 0x9E3779B97F4A7C15ull) >> 48); }
inline bool may_be_keyword(const AsmContext& cx, uint64_t hash) {
  size_t b = keyword_filter_bit(hash);
  return (cx.keyword_filter[b >> 6] >> (b & 63)) & 1;
}

struct KeywordRow {
  const char* text;
  int32_t code;
  int32_t word = 0;
};
void install_keywords(AsmContext& cx, const KeywordRow* rows, size_t count);

int define_label(AsmContext& cx, TokenValue& name, int kind, int scope);
int define_label_entry(AsmContext& cx, SymbolEntry* entry, int scope);
void declare_external(AsmContext& cx, TokenValue& name, TokenValue* space);
// EQU (modifiable false) and SET/VAR (modifiable true), from a parsed value.
struct PreprocessorValue {
  enum Kind { Expression = 4, Float = 5, String = 2, Nothing = 6 } kind = Nothing;
  ExprRef expr;
  SoftFloat fvalue;
  std::string text;
};
void define_equate(AsmContext& cx, SymbolEntry* name, bool modifiable, PreprocessorValue& value);
void bind_equate(AsmContext& cx, SymbolEntry* entry, const ExprRef& expr);
void define_expr_equate(AsmContext& cx, const std::string& name, const ExprRef& expr);
void define_greg(AsmContext& cx, SymbolEntry* name, PreprocessorValue& value);
void check_expr_symbol(AsmContext& cx, TokenValue& name);
// Reports each public label that was never defined (at the end).
void check_public_labels(AsmContext& cx);
void note_pending_label(AsmContext& cx, SymbolEntry* label);
inline void clear_pending_labels(AsmContext& cx) { cx.pending_labels.clear(); }
void set_pending_label_values(AsmContext& cx, uint32_t offset);
void set_pending_label_types(AsmContext& cx, int code);
void frame_note_symbol(AsmContext& cx, TokenValue& name);
void frame_note_name(AsmContext& cx, const std::string& text);
// A quick filter over the names of string equates (no false negatives).
void note_string_equate_name(AsmContext& cx, std::string_view name);
bool may_be_string_equate(const AsmContext& cx, std::string_view name);
void queue_for_retirement(AsmContext& cx, SymbolEntry* entry);
void retire_local_scope(AsmContext& cx);
// The entries in the order of the buckets, each bucket newest first
// (cx.walk_order, made again when entries were added since).
const std::vector<SymbolEntry*>& symbols_in_walk_order(AsmContext& cx);
// Visits every entry bucket by bucket, each bucket newest first. The end of
// assembly walks the table many times: the walks go down the list of the
// entries in that order, whose entries the processor can fetch ahead, where
// the chains would have it wait for each entry in turn. A visit that adds
// an entry has the walk go on along the chains as they stand then.
template <class F>
void for_each_symbol(AsmContext& cx, F&& f) {
  const std::vector<SymbolEntry*>& order = symbols_in_walk_order(cx);
  const size_t added = cx.symbols_added;
  for (size_t i = 0; i < order.size(); ++i) {
    SymbolEntry* s = order[i];
    f(s);
    if (cx.symbols_added == added) continue;
    for (SymbolEntry* t = s->next; t; t = t->next) f(t);
    for (uint32_t b = s->bucket + 1; b < uint32_t(AsmContext::kBuckets); ++b)
      for (SymbolEntry* t = cx.buckets[b]; t; t = t->next) f(t);
    return;
  }
}
