// The symbol table and the definitions made through it: labels with their
// scope rules, equates, register equates, frames and local-scope retirement.
//
// Entries are chained in 521 buckets (newest first), the order in which the
// object writer walks them; a name index beside the buckets makes look-up
// independent of the table's size.
//
// Layer: core (README.md).
#include "symbols.h"

#include <cctype>

#include "messages.h"
#include "record_list.h"

// Keeps named entries in hash buckets and a name index, and changes an entry's kind as the source
// defines it. sym_add links a new entry into both, and sym_lookup finds one by name and kind,
// folding the name under IGCASE. A name used before its definition waits as SYM_UNDEFINED; the
// label, equate and register definitions then convert that same entry, so earlier references see
// the result. Labels and equates also append a statement record. Those with local names are queued
// until retire_local_scope changes their kind, which ends their scope.
uint32_t sym_hash(std::string_view name) {
  uint32_t h = 0;
  for (char ch : name) {
    // The cast fixes the sign of bytes above 127, so a name falls in the same bucket whether or
    // not the platform's char is signed.
    h = h * 16 + uint32_t(int32_t(static_cast<signed char>(ch)));
    uint32_t t = h & 0xF000;
    // Folds bits 12 to 15 back into bits 4 to 7 and clears them. "AB" gives 1106, bucket 64;
    // adding "C" gives 0x4563, folded to 0x0523 = 1315, bucket 273. The bucket decides the walk
    // order, so a different hash would reorder the symbols.
    if (t) h = h ^ (t >> 8) ^ t;
  }
  return h % 521;
}

bool is_local_label_name(AsmContext& cx, std::string_view name) {
  // A trailing question mark makes a name local whatever it starts with, so this test comes before
  // the one on the first character.
  if (!name.empty() && name.back() == '?') return true;
  if (name.empty() || name[0] != cx.local_label_char) return false;
  // With '$' as the local character, "$loop" is local, but "$$", "$F" and "$B" are not, in either
  // case of the letter.
  if (name.size() == 2) {
    char second = char(std::toupper(static_cast<unsigned char>(name[1])));
    if (second == '$' || second == 'F' || second == 'B') return false;
  }
  return true;
}

// The result refers to a buffer in the context that the next call overwrites. fold_lower has a
// buffer of its own, so one result of each can be held together.
const std::string& fold_upper(AsmContext& cx, std::string_view name) {
  cx.fold_upper_buffer.assign(name);
  for (char& c : cx.fold_upper_buffer) c = char(std::toupper(static_cast<unsigned char>(c)));
  return cx.fold_upper_buffer;
}

const std::string& fold_lower(AsmContext& cx, std::string_view name) {
  cx.fold_lower_buffer.assign(name);
  for (char& c : cx.fold_lower_buffer) c = char(std::tolower(static_cast<unsigned char>(c)));
  return cx.fold_lower_buffer;
}

namespace {

SymbolEntry* find_exact(AsmContext& cx, std::string_view name, int kind) {
  return sym_in_chain(cx.by_name.find(name), kind);
}

bool is_local(AsmContext& cx, const SymbolEntry* s) { return is_local_label_name(cx, s->name); }

// Places the label at the current location, or at offset 0 with no place when no segment is open.
// It also joins the pending labels, whose offset and type may still be changed.
void give_location(AsmContext& cx, SymbolEntry* s) {
  s->defined = 1;
  s->place = cx.current_segment;
  s->offset = cx.current_segment ? cx.current_segment->seg->location : 0;
  s->index = uint16_t(cx.symbol_counter++);
  s->include_depth = uint8_t(cx.include_depth);
  note_pending_label(cx, s);
  if (is_local(cx, s)) queue_for_retirement(cx, s);
  StatementRecord* r = append_statement(cx, STMT_LABEL);
  r->symbol = s;
  s->statement = r;
}

void make_public(AsmContext& cx, SymbolEntry* s) {
  if (is_local(cx, s)) {
    asm_error(cx, 2, "Local labels cannot be public");
    return;
  }
  s->scope = SCOPE_PUBLIC;
  // Index 0 means that none has been given yet; a label that already has one keeps it.
  if (s->index == 0) s->index = uint16_t(cx.symbol_counter++);
}

// Ties every unresolved equate-location node of the tree to the record.
void tie_equate_locations(AsmContext& cx, AsmExpr* e, StatementRecord* r, int depth) {
  // The depth limit ends the walk when equates refer to each other in a circle.
  if (!e || depth > 200) return;
  if (e->op == OP_EQU_PC) {
    // The first record wins: a node inside another equate that was tied earlier keeps the location
    // of that equate's own definition.
    if (!e->aux) e->aux = r;
    return;
  }
  if (is_symbol_ref(e)) {
    SymbolEntry* s = e->symbol;
    if (s && (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) && s->expr.get() != e)
      tie_equate_locations(cx, s->expr.get(), r, depth + 1);
    return;
  }
  tie_equate_locations(cx, e->left, r, depth + 1);
  tie_equate_locations(cx, e->right, r, depth + 1);
}

// A symbol reference inside the tree (through operators, not into equates)
// that names an equate whose value is `value` itself.
SymbolEntry* self_reference(AsmExpr* e, const AsmExpr* value, int depth) {
  if (!e || depth > 200) return nullptr;
  if (is_symbol_ref(e)) {
    SymbolEntry* s = e->symbol;
    // Compares tree pointers, not values. For X EQU X+1 the reference to X holds the very tree
    // being searched, so X is returned.
    if (s && s->kind == SYM_EXPR_EQU && s->expr.get() == value) return s;
    return nullptr;
  }
  if (e->op == OP_EQU_PC) return nullptr;
  if (SymbolEntry* s = self_reference(e->left, value, depth + 1)) return s;
  return self_reference(e->right, value, depth + 1);
}

}  // namespace

SymbolEntry* sym_add(AsmContext& cx, std::string_view name, int kind) {
  // These kinds are never added directly; the retired ones, for instance, come from changing an
  // existing entry in retire_local_scope.
  switch (kind) {
    case SYM_STRUCT:
    case SYM_UNION:
    case SYM_RETIRED_LABEL:
    case SYM_RETIRED_EQU:
    case 13:
    case 14:
    case 15: asm_fatal(cx, "Fatal Error (040200)\n");
  }
  std::string stored(cx.settings.igcase ? std::string_view(fold_upper(cx, name)) : name);
  // Only the same kind counts as a duplicate, so a macro and a label may share a name.
  // SYM_UNDEFINED skips the check, which is why callers look the name up first.
  if (kind != SYM_UNDEFINED && find_exact(cx, stored, kind)) {
    asm_error(cx, 0, "Symbol \"%s\" already defined", stored.c_str());
    return nullptr;
  }
  // Buckets, index and expressions keep the entry's address, so entries must not move once they
  // are made.
  SymbolEntry& s = cx.symbol_store.emplace_back();
  s.name = std::move(stored);
  s.kind = kind;
  if (kind == SYM_STRING_EQU) note_string_equate_name(cx, s.name);
  if (kind == SYM_KEYWORD) {
    size_t b = keyword_filter_bit(NameIndex::hash_of(s.name));
    // One bit per hash value: bit number 130 is bit 2 of word 2. Different names may share a bit,
    // so a set bit does not prove a keyword.
    cx.keyword_filter[b >> 6] |= uint64_t{1} << (b & 63);
  }
  s.bucket = sym_hash(s.name);
  s.next = cx.buckets[s.bucket];
  cx.buckets[s.bucket] = &s;
  ++cx.symbols_added;
  s.same_name = cx.by_name.set(s.name, &s);
  return &s;
}

const std::vector<SymbolEntry*>& symbols_in_walk_order(AsmContext& cx) {
  // The cached order stays good until an entry is added; a change of kind does not move an entry.
  if (cx.walk_order_of != cx.symbols_added) {
    // Every entry of the store is chained in its bucket, newest first: the
    // store read in the order the entries were made (straight through
    // memory, not chain by chain) gives each its place, counted from the
    // end of its bucket's run.
    uint32_t end[AsmContext::kBuckets] = {};
    cx.symbol_store.for_each([&](const SymbolEntry& s) { ++end[s.bucket]; });
    uint32_t at = 0;
    // Turns the counts into the end of each bucket's run: sizes 2, 0, 1 become 2, 2, 3. Filling
    // backwards then puts the first entry of bucket 0 in slot 1 and the newer one in slot 0.
    for (uint32_t& e : end) e = at += e;
    cx.walk_order.assign(cx.symbol_store.size(), nullptr);
    cx.symbol_store.for_each([&](SymbolEntry& s) { cx.walk_order[--end[s.bucket]] = &s; });
    cx.walk_order_of = cx.symbols_added;
  }
  return cx.walk_order;
}

SymbolEntry* sym_lookup(AsmContext& cx, std::string_view name, int kind) {
  if (cx.settings.igcase) return find_exact(cx, fold_upper(cx, name), kind);
  return find_exact(cx, name, kind);
}

void install_keywords(AsmContext& cx, const KeywordRow* rows, size_t count) {
  auto add = [&](std::string_view text, const KeywordRow& row) {
    // An existing keyword is left alone, so the first row wins when two have the same spelling.
    if (sym_lookup(cx, text, SYM_KEYWORD)) return;
    SymbolEntry* s = sym_add(cx, text, SYM_KEYWORD);
    s->token = row.code;
    s->word = row.word;
  };
  for (size_t i = 0; i < count && rows[i].text; ++i) {
    const std::string_view text = rows[i].text;
    add(text, rows[i]);
    if (!cx.settings.igcase) {
      // A spelling the same as one just added finds that keyword: it adds
      // nothing. (Without IGCASE the adds fold nothing themselves.)
      const std::string& upper = fold_upper(cx, text);
      if (upper != text) add(upper, rows[i]);
      const std::string& lower = fold_lower(cx, text);
      if (lower != text && lower != upper) add(lower, rows[i]);
    }
  }
}

int define_label_entry(AsmContext& cx, SymbolEntry* s, int scope) {
  if (scope < 0 || scope > 2) asm_fatal(cx, "Fatal Error (040300)\n");
  // Each field of a union starts at offset 0, so the location goes back before the label takes its
  // offset.
  if (cx.in_union && scope == SCOPE_LOCAL && cx.current_segment) cx.current_segment->seg->location = 0;
  switch (s->kind) {
    case SYM_UNDEFINED:
      s->kind = SYM_LABEL;
      s->scope = scope;
      s->data_type = 0;
      if (scope == SCOPE_LOCAL) {
        // With cx.globals set, ordinary labels become public as they are defined; local names are
        // left out, since they cannot be public.
        if (cx.globals && !is_local(cx, s)) s->scope = SCOPE_PUBLIC;
        give_location(cx, s);
      } else {
        if (is_local(cx, s)) asm_error(cx, 2, "Local labels cannot be defined external or public");
        if (scope == SCOPE_EXTERNAL) s->defined = 0;
        s->index = uint16_t(cx.symbol_counter++);
      }
      s->include_depth = uint8_t(cx.include_depth);
      return 1;
    case SYM_LABEL: {
      auto define = [&]() {
        if (s->defined) {
          asm_error(cx, 0, "Label \"%s\" already defined", s->name.c_str());
          return;
        }
        give_location(cx, s);
      };
      if (scope == SCOPE_LOCAL) {
        // A label gets local scope only by being defined, so meeting it here again is a duplicate.
        if (s->scope == SCOPE_LOCAL) {
          asm_error(cx, 0, "Label \"%s\" already defined", s->name.c_str());
        } else if (s->scope == SCOPE_EXTERNAL) {
          // Until it is defined, an external label holds an address space in its place field. That
          // is compared with the space of the current segment, then cleared so that give_location
          // can store the segment.
          SymbolEntry* space = cx.current_segment ? cx.current_segment->seg->space : nullptr;
          if (s->place && s->place != space)
            asm_error(cx, 69, "label \"%s\" previously declared in %s", s->name.c_str(), s->place->name.c_str());
          s->scope = SCOPE_PUBLIC;
          s->place = nullptr;
          define();
        } else {
          define();
        }
      } else if (scope == SCOPE_EXTERNAL) {
        // Declaring a known label external makes it public instead, since this source already
        // defines it or declares it public.
        if (s->scope != SCOPE_EXTERNAL) make_public(cx, s);
      } else {
        if (s->scope != SCOPE_PUBLIC) make_public(cx, s);
      }
      return 1;
    }
    case SYM_EXPR_EQU:
      if (scope == SCOPE_LOCAL) {
        asm_error(cx, 0, "Label \"%s\" already defined as an equate", s->name.c_str());
      } else {
        // An equate can be exported but not defined as a label. The first segment recorded for it
        // is kept.
        if (!s->segment) s->segment = cx.current_segment;
        s->is_public = 1;
      }
      return 0;
    default: asm_error(cx, 0, "Label \"%s\" already defined", s->name.c_str()); return 1;
  }
}

int define_label(AsmContext& cx, TokenValue& name, int kind, int scope) {
  (void)kind;
  if (!name.symbol) return 1;
  return define_label_entry(cx, name.symbol, scope);
}

void declare_external(AsmContext& cx, TokenValue& name, TokenValue* space) {
  if (!name.symbol) return;
  define_label_entry(cx, name.symbol, SCOPE_EXTERNAL);
  if (!space || !space->symbol) return;
  SymbolEntry* sp = space->symbol;
  if (sp->kind != SYM_SPACE) {
    // The name may belong to an entry of another kind, so the space is looked for again under its
    // upper-case spelling.
    SymbolEntry* found = sym_lookup(cx, fold_upper(cx, sp->name), SYM_SPACE);
    if (!found) {
      asm_error(cx, 22, "\"%s\" is not a valid address space", sp->name.c_str());
      return;
    }
    sp = found;
  }
  SymbolEntry* s = name.symbol;
  if (s->kind != SYM_LABEL) return;
  // The first declared space stays; a later declaration with a different one is only reported.
  if (!s->place) s->place = sp;
  else if (s->place != sp)
    asm_error(cx, 69, "label \"%s\" previously declared in %s", s->name.c_str(), s->place->name.c_str());
}

void bind_equate(AsmContext& cx, SymbolEntry* entry, const ExprRef& expr) {
  // Stored before the search, because self_reference recognises the equate by its holding this
  // very tree. Callers must also have set the kind to SYM_EXPR_EQU.
  entry->expr = expr;
  if (SymbolEntry* self = self_reference(expr.get(), expr.get(), 0)) {
    asm_error(cx, 5, "Label \"%s\" not defined.", self->name.c_str());
    // Kept, a value that names itself would loop every later use of the
    // name (folding it in place would even make the tree its own child);
    // the name reads as 0, as a reference to itself does.
    ExprRef zero = make_const(0);
    self->expr = zero;
    entry->expr = zero;
    return;
  }
  StatementRecord* r = append_statement(cx, STMT_EQUATE);
  if (cx.current_segment) {
    // Keeps the location at the definition, so that a location reference inside the value is tied
    // to this point and not to the place where the equate is used.
    r->location = cx.current_segment->seg->location;
    r->words[0] = cx.current_segment->seg->statement_bytes;
  }
  r->expr = expr;
  r->symbol = entry;
  tie_equate_locations(cx, expr.get(), r, 0);
  if (is_local(cx, entry)) queue_for_retirement(cx, entry);
  else if (cx.globals) entry->is_public = 1;
  entry->origin = kEquateOrigin;
}

static void to_expr_equate(SymbolEntry* s) {
  // Read before the kind is overwritten: a name declared public before its EQU must carry that
  // over into is_public.
  bool was_public_label = s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC;
  s->kind = SYM_EXPR_EQU;
  if (was_public_label) s->is_public = 1;
  s->segment = nullptr;
}

void define_equate(AsmContext& cx, SymbolEntry* name, bool modifiable, PreprocessorValue& value) {
  if (!name) return;
  if (!modifiable && cx.in_struct) {
    asm_error(cx, 77, "%s are not permitted within structure declarations", "Equates");
    return;
  }
  if (value.kind == PreprocessorValue::Nothing) return;
  ExprRef as_expr;
  if (value.kind == PreprocessorValue::Expression) as_expr = value.expr;
  else if (value.kind == PreprocessorValue::Float) as_expr = make_float(value.fvalue);
  SymbolEntry* s = sym_lookup(cx, name->name, SYM_UNDEFINED);
  if (!s) {
    if (value.kind == PreprocessorValue::String) {
      s = sym_add(cx, name->name, SYM_STRING_EQU);
      s->text = value.text;
      cx.string_equates = true;
      return;
    }
    s = sym_add(cx, name->name, SYM_EXPR_EQU);
    bind_equate(cx, s, as_expr);
    return;
  }
  // The name has already been referenced or declared public, so its entry is converted in place.
  // Only an expression can serve the references that exist; strings and floats are refused.
  if (s->kind == SYM_UNDEFINED || (s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC && !s->defined)) {
    if (value.kind != PreprocessorValue::Expression) {
      asm_error(cx, 4, "Forward referenced equates must use scalar values");
      return;
    }
    to_expr_equate(s);
    bind_equate(cx, s, as_expr);
    return;
  }
  if (modifiable && (s->kind == SYM_EXPR_EQU || s->kind == SYM_STRING_EQU)) {
    if (value.kind == PreprocessorValue::String) {
      s->kind = SYM_STRING_EQU;
      // sym_add does this for new string equates, but here an existing entry changes kind. Without
      // the call, may_be_string_equate could reject the name.
      note_string_equate_name(cx, s->name);
      s->text = value.text;
      s->expr.reset();
      cx.string_equates = true;
      return;
    }
    s->kind = SYM_EXPR_EQU;
    bind_equate(cx, s, as_expr);
    // Undoes the origin that bind_equate has just set, so a reassigned symbol is not marked like a
    // fixed equate.
    s->origin = 0;
    return;
  }
  if (!modifiable && s->kind == SYM_EXPR_EQU) {
    // A repeated definition is accepted when both values evaluate to the same constant: 16 and
    // then 8+8 passes, 16 and then 17 falls through to the error.
    ExprRef old = eval_expr(cx, s->expr);
    ExprRef now = eval_expr(cx, as_expr);
    if (value.kind == PreprocessorValue::Expression && is_const(old.get()) && is_const(now.get()) &&
        old->value == now->value)
      return;
    if (value.kind == PreprocessorValue::Float && is_float(old.get()) && is_float(now.get()) &&
        float_compare(&old->fvalue, &now->fvalue) == 0)
      return;
  }
  asm_error(cx, 0, "Symbol \"%s\" already defined", s->name.c_str());
}

void define_expr_equate(AsmContext& cx, const std::string& name, const ExprRef& expr) {
  SymbolEntry* s = sym_lookup(cx, name, SYM_UNDEFINED);
  if (!s) s = sym_add(cx, name, SYM_UNDEFINED);
  // Stricter than define_equate: a name that already has a value is an error here even if the new
  // value is equal.
  if (s->kind == SYM_UNDEFINED || (s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC && !s->defined)) {
    to_expr_equate(s);
    bind_equate(cx, s, expr);
    return;
  }
  asm_error(cx, 0, "Label \"%s\" already defined", s->name.c_str());
}

void define_greg(AsmContext& cx, SymbolEntry* name, PreprocessorValue& value) {
  if (!name) return;
  SymbolEntry* s = sym_lookup(cx, name->name, SYM_UNDEFINED);
  bool declared_public = s && s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC && !s->defined;
  // The checks come before sym_add, so a refused definition adds no entry.
  if (s && s->kind != SYM_UNDEFINED && !declared_public) {
    asm_error(cx, 0, "Symbol \"%s\" already defined", s->name.c_str());
    return;
  }
  if (value.kind != PreprocessorValue::Expression) {
    asm_error(
        cx, 7,
        declared_public ? "GREG and GBIT directives must use scalar values" : "GREG directive must use scalar values");
    return;
  }
  if (!s) s = sym_add(cx, name->name, SYM_UNDEFINED);
  s->kind = SYM_REGISTER_EQU;
  // The value is evaluated now and stored as a number, so later changes to symbols in the
  // expression do not reach it.
  s->greg_value = value_of(cx, value.expr.get());
  s->greg_index = cx.symbol_counter++;
}

void check_expr_symbol(AsmContext& cx, TokenValue& name) {
  SymbolEntry* s = name.symbol;
  if (!s) return;
  switch (s->kind) {
    case SYM_MACRO:
    case SYM_FRAME:
    case SYM_SPACE:
    case SYM_STRUCT:
    case SYM_UNION:
    case SYM_SEGMENT: {
      // A name may exist in several kinds. An equate is preferred over a label, and the operand is
      // switched to the entry found; if there is neither, it keeps the symbol it had.
      SymbolEntry* alt = sym_lookup(cx, s->name, SYM_EXPR_EQU);
      if (!alt) alt = sym_lookup(cx, s->name, SYM_LABEL);
      if (alt) name.symbol = alt;
      else asm_error(cx, 18, "Symbol \"%s\" cannot be used in an expression", s->name.c_str());
      break;
    }
    default: break;
  }
}

void check_public_labels(AsmContext& cx) {
  for_each_symbol(cx, [&](SymbolEntry* s) {
    // Runs over the whole table, so it is meaningful only when no more definitions can follow.
    if (s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC && !s->defined) {
      cx.message_statement = s->statement;
      statement_error(cx, 5, "XDEF Label \"" + s->name + "\" not defined");
    }
  });
}

void note_pending_label(AsmContext& cx, SymbolEntry* label) { cx.pending_labels.push_back(label); }
// Moves the labels collected by give_location to a new offset, after they were first given the
// location of their own line. The list itself is not emptied.
void set_pending_label_values(AsmContext& cx, uint32_t offset) {
  for (SymbolEntry* s : cx.pending_labels) s->offset = offset;
}

void set_pending_label_types(AsmContext& cx, int code) {
  for (SymbolEntry* s : cx.pending_labels) s->data_type = uint8_t(code);
}

void frame_note_symbol(AsmContext& cx, TokenValue& name) {
  if (cx.current_frame && name.symbol) cx.current_frame->frame_calls.push_back(name.symbol);
}

void frame_note_name(AsmContext& cx, const std::string& text) {
  if (!cx.current_frame) return;
  SymbolEntry* s = sym_lookup(cx, text, SYM_UNDEFINED);
  // A routine may be named before it is defined; the undefined entry made here is converted later,
  // so the frame's pointer stays good.
  if (!s) s = sym_add(cx, text, SYM_UNDEFINED);
  cx.current_frame->frame_calls.push_back(s);
}

void note_string_equate_name(AsmContext& cx, std::string_view name) {
  // Lengths of 63 and more share the top bit: a name of 70 characters sets bit 63, one of 5 sets
  // bit 5.
  size_t n = name.size() < 63 ? name.size() : 63;
  cx.string_equate_lengths |= uint64_t{1} << n;
  auto mark = [&](unsigned char c) {
    cx.string_equate_initial[c] = 1;
    int& count = cx.string_equate_initial_word_count;
    // Repeats the lower-cased initial in all eight bytes, so that eight characters can be compared
    // at once. 'A' and 'a' both give 0x61 eight times and take one slot.
    const uint64_t word = 0x0101010101010101ull * uint8_t(c | 0x20);
    for (int i = 0; i < count; ++i)
      if (cx.string_equate_initial_words[i] == word) return;
    if (count < 0) return;
    // Four slots are the limit. A fifth distinct initial sets the count to -1 for good, which
    // marks the list as unusable; the table by character goes on being filled.
    if (count == 4) {
      count = -1;
      return;
    }
    cx.string_equate_initial_words[count++] = word;
  };
  unsigned char c = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
  mark(c);
  // Under IGCASE a name may be written in either case.
  mark(static_cast<unsigned char>(std::tolower(c)));
  mark(static_cast<unsigned char>(std::toupper(c)));
}

bool may_be_string_equate(const AsmContext& cx, std::string_view name) {
  size_t n = name.size() < 63 ? name.size() : 63;
  // False rules the name out, while true only means that a look-up is needed. After "FOO" is
  // noted, "fab" passes on length and initial, but "fa" fails on length.
  if (!(cx.string_equate_lengths & (uint64_t{1} << n))) return false;
  unsigned char c = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
  return cx.string_equate_initial[c] != 0;
}

void queue_for_retirement(AsmContext& cx, SymbolEntry* entry) { cx.retire_queue.push_back(entry); }

void retire_local_scope(AsmContext& cx) {
  // The entries stay in the table, so expressions that refer to them still hold. Equates get a
  // kind of their own because tie_equate_locations goes on following their values.
  for (SymbolEntry* s : cx.retire_queue) s->kind = s->kind == SYM_EXPR_EQU ? SYM_RETIRED_EQU : SYM_RETIRED_LABEL;
  cx.retire_queue.clear();
}
