// Address spaces, segments, the location counter, ORG, alignment and block
// allocation.
//
// Layer: statements (README.md).
#include "segments.h"

#include <cstdint>
#include <cstdio>

#include "data.h"
#include "messages.h"
#include "record_list.h"
#include "symbols.h"

// Keeps the assembler's address spaces and segments and moves the location counter. Both are
// symbols with a body attached, numbered from counters in the shared AsmContext, whose current
// segment most directives act on. In a segment, location is the next free place and top the
// highest one reached. Switches, alignments, origins in structs and computed blocks append
// statement records holding their location, and shift_following_statements walks such records to
// move them when a statement changes size. Labels waiting for an address are pending, so their
// values must be set before the list is cleared.
SymbolEntry* create_address_space(AsmContext& cx, const std::string& name, int units, const char* letter) {
  SymbolEntry* s = sym_add(cx, name, SYM_SPACE);
  if (!s) return nullptr;
  s->space = std::make_unique<AddressSpace>();
  s->space->mau_width = 8;
  s->space->units_per_address = uint16_t(units);
  s->space->index = uint16_t(cx.space_counter++);
  s->space->letter = letter;
  cx.spaces.push_back(s);
  return s;
}

// Turns a symbol, new or already referred to, into an empty segment. The caller must have checked
// that the symbol may change kind, as nothing is tested here.
static void make_segment_body(AsmContext& cx, SymbolEntry* s, SymbolEntry* space) {
  s->kind = SYM_SEGMENT;
  s->seg = std::make_unique<Segment>();
  s->seg->index = uint16_t(cx.segment_counter++);
  s->seg->space = space;
  cx.segments.push_back(s);
}

SymbolEntry* create_segment(AsmContext& cx, const std::string& name, SymbolEntry* space) {
  SymbolEntry* s = sym_add(cx, name, SYM_SEGMENT);
  if (!s) return nullptr;
  make_segment_body(cx, s, space);
  return s;
}

void create_predefined_segments(AsmContext& cx) {
  SymbolEntry* ram = create_address_space(cx, "RAM", 3, "D");
  SymbolEntry* rom = create_address_space(cx, "ROM", 3, "C");
  create_address_space(cx, "EXTIO", 1, "E");
  create_address_space(cx, "INTIO", 1, "I");
  cx.default_space = rom;
  const struct {
    const char* name;
    SymbolEntry* space;
  } predefined[] = {
      {"__VECTORS", rom}, {"STRSECT", ram}, {"TEXT", rom}, {"BSS", ram}, {"DATA", ram}, {"CODE", rom},
  };
  SymbolEntry* last = nullptr;
  // Table order fixes the segment indexes, and the last entry, CODE, becomes the current segment
  // without a switch record.
  for (const auto& p : predefined) last = create_segment(cx, p.name, p.space);
  cx.current_segment = last;
  // An existing REGDIR string equate keeps its text.
  if (!sym_lookup(cx, "REGDIR", SYM_STRING_EQU)) {
    SymbolEntry* s = sym_add(cx, "REGDIR", SYM_STRING_EQU);
    s->text = "base->name";
  }
  cx.string_equates = true;
}

void shift_following_statements(AsmContext& cx, StatementRecord* statement, int growth) {
  if (growth == 0) return;
  SymbolEntry* segment = statement->owner ? statement->owner : cx.current_segment;
  if (!segment || !segment->seg) return;
  Segment& seg = *segment->seg;
  // Kept so that top moves together with location at the end.
  uint32_t distance = seg.top - seg.location;
  // The statement's size must already be the new one: running is the end of what has been placed
  // so far, and the next alignment is computed from it.
  uint32_t running = statement->location + statement->size;
  StatementRecord* r = statement->next_in_segment;
  bool reached_end = r == nullptr;
  // Growth can drop to 0 on the way, for example when an alignment absorbs it. Nothing after that
  // point moves, so the walk stops.
  for (; r && growth != 0; r = r->next_in_segment) {
    switch (r->kind) {
      case STMT_ITEM:
      case STMT_DATA:
      case STMT_COMPUTED_BLOCK:
        clear_pending_labels(cx);
        r->location += uint32_t(growth);
        running = r->location + r->size;
        break;
      case STMT_LOCATION:
      case STMT_SEGMENT_SWITCH:
        clear_pending_labels(cx);
        r->location += uint32_t(growth);
        running = r->location;
        break;
      case STMT_STRUCT_ORG: {
        clear_pending_labels(cx);
        uint32_t old = r->location;
        // The origin is evaluated again, as labels in it may have moved. From here on growth is
        // only what the origin itself moved by, so a constant origin ends the shift.
        uint32_t now = r->expr ? uint32_t(value_of(cx, r->expr.get())) : old;
        r->location = now;
        running = now;
        growth = int(now - old);
        break;
      }
      case STMT_ALIGN:
      case STMT_TYPED_ALIGN: {
        uint32_t a = uint32_t(r->words[0] > 0 ? r->words[0] : 1);
        // The old end must be worked out before location is overwritten. With alignment 4, a
        // record at 5 ended at 8; if growth 1 moves it to 6 it still ends at 8, and growth becomes
        // 0. With growth 4 it moves to 9 and ends at 12, so growth stays 4.
        uint32_t old_aligned = (r->location + a - 1) / a * a;
        r->location = running;
        uint32_t new_aligned = (running + a - 1) / a * a;
        running = new_aligned;
        growth = int(new_aligned - old_aligned);
        // Labels directly before a typed alignment name the aligned place, not the gap before it.
        if (r->kind == STMT_TYPED_ALIGN) set_pending_label_values(cx, new_aligned);
        break;
      }
      case STMT_LABEL:
        if (r->symbol) {
          r->symbol->offset += uint32_t(growth);
          running = r->symbol->offset;
          // Remembered in case a typed alignment follows; a record that takes a place of its own
          // clears the list.
          note_pending_label(cx, r->symbol);
        }
        break;
      case STMT_EQUATE: r->location = running; break;
      default: break;
    }
    if (!r->next_in_segment) reached_end = true;
  }
  // After an early stop the later places did not change, so the segment's location stays as it
  // was.
  if (reached_end) seg.location = running;
  seg.top = seg.location + distance;
  clear_pending_labels(cx);
}

void add_segment_clause(std::vector<SegmentClause>& list, const TokenValue& value, SegmentClause::Type type) {
  list.push_back(SegmentClause{type, value});
}

void append_segment_clauses(std::vector<SegmentClause>& first, std::vector<SegmentClause>& second) {
  for (auto& c : second) first.push_back(std::move(c));
  second.clear();
}

// Turns an undefined symbol into a segment and applies the clauses in order. A bad clause is
// reported and leaves its field unchanged, but the segment still exists. The clause list is
// emptied on every path, so the caller can reuse it.
void define_segment(AsmContext& cx, TokenValue* name, std::vector<SegmentClause>& clauses) {
  if (!name || !name->symbol) {
    asm_error(cx, 1, "Required section label is missing");
    clauses.clear();
    return;
  }
  SymbolEntry* s = name->symbol;
  if (s->kind != SYM_UNDEFINED) {
    asm_error(cx, 0, "Symbol \"%s\" already defined", s->name.c_str());
    clauses.clear();
    return;
  }
  make_segment_body(cx, s, cx.default_space);
  Segment& seg = *s->seg;
  for (auto& c : clauses) {
    switch (c.type) {
      case SegmentClause::Space: {
        SymbolEntry* sp = c.value.symbol;
        // The name may have resolved to a symbol of another kind, so the space of that name is
        // looked up instead.
        if (sp && sp->kind != SYM_SPACE) sp = sym_lookup(cx, fold_upper(cx, sp->name), SYM_SPACE);
        if (!sp) {
          asm_error(cx, 22, "\"%s\" is not a valid address space",
                    c.value.symbol ? c.value.symbol->name.c_str() : c.value.text.c_str());
        } else {
          seg.space = sp;
        }
        break;
      }
      case SegmentClause::Align: {
        ExprRef v = eval_expr(cx, c.value.expr);
        if (!is_const(v.get()) || v->value == 0) asm_error(cx, 7, "Expecting constant expression in align clause");
        else seg.alignment = v->value;
        break;
      }
      case SegmentClause::Org: {
        ExprRef v = eval_expr(cx, c.value.expr);
        if (!is_const(v.get())) {
          asm_error(cx, 7, "Expecting constant expression in org clause");
        } else {
          seg.location = seg.start = seg.top = uint32_t(v->value);
          seg.absolute = 1;
        }
        break;
      }
      case SegmentClause::Nospan: {
        ExprRef v = eval_expr(cx, c.value.expr);
        if (!is_const(v.get())) asm_error(cx, 7, "Expecting constant expression in nospan clause");
        else seg.nospan = v->value;
        break;
      }
    }
  }
  clauses.clear();
  // Done after the loop because the align and org clauses may come in either order. An origin of
  // 10 with alignment 4 gives (10 + 3) / 4 * 4 = 12 as start and location.
  if (seg.absolute && seg.alignment >= 2) {
    uint32_t a = uint32_t(seg.alignment);
    seg.location = (seg.location + a - 1) / a * a;
    seg.start = seg.location;
    if (seg.top < seg.location) seg.top = seg.location;
  }
}

// Clears the pending labels, so a caller that wants them placed in the new segment must set their
// values first. The record notes the location at which the segment resumes.
static void make_current(AsmContext& cx, SymbolEntry* s) {
  clear_pending_labels(cx);
  cx.current_segment = s;
  StatementRecord* r = append_statement(cx, STMT_SEGMENT_SWITCH);
  r->location = s->seg->location;
  r->words[1] = s->seg->index;
}

// Accepts a symbol of another kind if a segment shares its name. On failure the current segment
// stays.
void switch_segment(AsmContext& cx, TokenValue& name) {
  SymbolEntry* s = name.symbol;
  if (s && s->kind != SYM_SEGMENT) {
    SymbolEntry* seg = sym_lookup(cx, s->name, SYM_SEGMENT);
    if (seg) s = seg;
  }
  if (!s || s->kind != SYM_SEGMENT) {
    asm_error(cx, 3, "\"%s\" is not a segment name", s ? s->name.c_str() : name.text.c_str());
    return;
  }
  make_current(cx, s);
}

void switch_segment_by_name(AsmContext& cx, const std::string& text, bool clear_pending) {
  std::string upper = fold_upper(cx, text);
  // Symbols of different kinds can share a name, so the whole chain is searched for a segment.
  auto find = [&](const std::string& n) {
    for (SymbolEntry* s = cx.by_name.find(n); s; s = s->same_name)
      if (s->kind == SYM_SEGMENT) return s;
    return static_cast<SymbolEntry*>(nullptr);
  };
  SymbolEntry* s = find(upper);
  // A second try drops the first character, so ".BSS" finds BSS.
  if (!s && upper.size() > 1) s = find(upper.substr(1));
  if (!s) {
    asm_error(cx, 3, "\"%s\" is not a segment name", text.c_str());
    return;
  }
  // When false, labels already pending stay pending across the switch.
  if (clear_pending) clear_pending_labels(cx);
  cx.current_segment = s;
  StatementRecord* r = append_statement(cx, STMT_SEGMENT_SWITCH);
  r->location = s->seg->location;
  r->words[1] = s->seg->index;
}

void push_segment(AsmContext& cx) {
  // At 25 entries the push is reported and nothing is stored.
  if (cx.segment_stack.size() >= 25) {
    asm_error(cx, 48, "Segment stack overflow");
    return;
  }
  cx.segment_stack.push_back(cx.current_segment);
}

void pop_segment(AsmContext& cx) {
  if (cx.segment_stack.empty()) {
    asm_error(cx, 49, "Segment stack underflow");
    return;
  }
  SymbolEntry* s = cx.segment_stack.back();
  cx.segment_stack.pop_back();
  make_current(cx, s);
}

// A constant required by ORG and the block directives; reports and answers
// false when the value is not one.
static bool required_constant(AsmContext& cx, ExprRef* value, int32_t* out) {
  *out = 0;
  // A missing operand fails without a message; the messages below are for values that are present
  // but not constant.
  if (!value || !*value) return false;
  ExprRef v = eval_expr(cx, *value);
  if (is_const(v.get())) {
    *out = v->value;
    return true;
  }
  if (refers_to_undefined(v.get())) asm_error(cx, 7, "Forward referenced labels not allowed in this expression");
  else asm_error(cx, 7, "Relocatable values not allowed in this expression");
  return false;
}

// Starts a new absolute segment at the address, taking space and nospan from the current one, and
// makes it current.
void make_org_segment(AsmContext& cx, uint32_t address) {
  if (!cx.org_counter_seeded) {
    uint32_t h = 0;
    for (char ch : cx.source_name) {
      // Hashes the source name to seed the counter; "ab" gives 0x61 * 16 + 0x62 = 0x672. The cast
      // makes bytes from 0x80 up negative on every host, whatever the sign of plain char.
      h = h * 16 + uint32_t(int32_t(static_cast<signed char>(ch)));
      uint32_t t = h & 0xF0000000u;
      // Folds the top four bits into lower ones and clears them, so the seed stays below
      // 0x10000000.
      if (t) h = h ^ (t >> 8) ^ t;
    }
    cx.org_counter = h;
    cx.org_counter_seeded = true;
  }
  char name[32];
  // Counts up past names already in use. A counter of 0x672 gives "$$$org00000672", and the next
  // ORG starts from 0x673.
  for (;;) {
    std::snprintf(name, sizeof name, "$$$org%8.8X", cx.org_counter);
    if (!cx.by_name.find(name)) break;
    ++cx.org_counter;
  }
  ++cx.org_counter;
  SymbolEntry* from = cx.current_segment;
  SymbolEntry* s = sym_add(cx, name, SYM_SEGMENT);
  make_segment_body(cx, s, from ? from->seg->space : cx.default_space);
  s->seg->nospan = from ? from->seg->nospan : 0;
  s->seg->location = s->seg->start = s->seg->top = address;
  s->seg->absolute = 1;
  make_current(cx, s);
}

void org_directive(AsmContext& cx, ExprRef& value) {
  int32_t v;
  if (!required_constant(cx, &value, &v)) return;
  // Inside a struct or union ORG only moves the counter of the current segment; elsewhere it opens
  // a new segment.
  if (cx.in_struct || cx.in_union) {
    Segment& seg = current_seg(cx);
    seg.location = uint32_t(v);
    // Start and top widen to take in the new location and never shrink, so moving back keeps the
    // extent reached.
    if (seg.start > seg.location) seg.start = seg.location;
    if (seg.top < seg.location) seg.top = seg.location;
    StatementRecord* r = append_statement(cx, STMT_STRUCT_ORG);
    seg.aligns = true;
    r->location = uint32_t(v);
    // The expression is kept so that shift_following_statements can evaluate it again.
    r->expr = value;
    r->words[1] = seg.index;
    return;
  }
  make_org_segment(cx, uint32_t(v));
}

void align_statement(AsmContext& cx, int32_t alignment) {
  if (alignment <= 0) return;
  Segment& seg = current_seg(cx);
  StatementRecord* r = append_statement(cx, STMT_ALIGN);
  seg.aligns = true;
  r->words[0] = alignment;
  // Records the place before rounding, from which shift_following_statements works out the old
  // gap.
  r->location = seg.location;
  uint32_t a = uint32_t(alignment);
  seg.location = (seg.location + a - 1) / a * a;
  if (seg.top < seg.location) seg.top = seg.location;
  // An offset in a segment that is not absolute stays aligned only if the segment's own start is
  // aligned too.
  if (cx.in_struct || !seg.absolute) raise_segment_alignment(seg, alignment);
}

void raise_segment_alignment(Segment& seg, int32_t alignment) {
  int32_t old = seg.alignment;
  // From 4, a request for 6 tries 4, 8 and 12 and settles on 12; from 8, a request for 4 keeps 8.
  if (old == 1 || old == alignment) {
    seg.alignment = alignment;
  } else {
    int32_t m = old;
    while (m % alignment != 0) m += old;
    seg.alignment = m;
  }
}

// A block's size in bits is kept in 32 bits: a count that makes more (far
// beyond any address space) is a constant overflow, and no block is made.
static bool block_size_fits(AsmContext& cx, int64_t bits) {
  if (bits >= INT32_MIN && bits <= INT32_MAX) return true;
  asm_error(cx, 20, "Constant overflow");
  return false;
}

void allocate_block(AsmContext& cx, int kind, ExprRef* count) {
  int32_t n = 1;
  // A count that cannot be used becomes 0, so the size warning follows and no block is made.
  // Without a count, one is assumed.
  if (count && *count && !required_constant(cx, count, &n)) n = 0;
  if (n == 0) {
    asm_warning(cx, 8, "Block allocation size of 0 encountered");
    return;
  }
  int mau = mau_width(cx);
  int64_t bits;
  if (kind == DATA_SPACE || kind == DATA_BES) {
    // For these kinds the count is in bits, rounded up to whole units: with 8-bit units, 12
    // becomes 16 and 16 stays. Other kinds count elements.
    bits = n % mau ? (int64_t(n / mau) + 1) * mau : n;
  } else {
    bits = int64_t(n) * element_size(kind) * mau;
  }
  if (!block_size_fits(cx, bits)) return;
  DataEntry e;
  e.size = int32_t(bits);
  cx.data_list.push_back(std::move(e));
  close_data(cx, kind, kind != DATA_BES);
  if (kind == DATA_BES) {
    // For this kind the labels take the location just before the one current after close_data, so
    // they are set last.
    set_pending_label_values(cx, current_seg(cx).location - 1);
    clear_pending_labels(cx);
  }
}

void allocate_block_or_list(AsmContext& cx, int kind, ExprRef* count) {
  if (!count || !*count || is_absolute(cx, count->get())) {
    allocate_block(cx, kind, count);
    return;
  }
  // A count that is not absolute as written (a difference of labels, say):
  // the entry holds count x element size, folded now for the block's size.
  Segment& seg = current_seg(cx);
  DataEntry e;
  // The product stays in the record as an expression, while the size uses its value now, with a
  // negative one taken as 0.
  e.value = make_expr(cx, OP_MUL, *count, make_const(element_size(kind)));
  int32_t units = const_value(cx, e.value, false);
  if (units < 0) units = 0;
  if (!block_size_fits(cx, int64_t(units) * mau_width(cx))) return;
  e.size = units * mau_width(cx);
  // Labels name the start of the block, so they are set before location advances.
  set_pending_label_values(cx, seg.location);
  StatementRecord* r = append_statement(cx, STMT_COMPUTED_BLOCK);
  r->location = seg.location;
  r->size = uint16_t(units);
  r->data.push_back(std::move(e));
  seg.location += uint32_t(units);
  if (seg.top < seg.location) seg.top = seg.location;
  clear_pending_labels(cx);
}

// Adds to the statement's byte count and marks the segment uncertain; location does not move here.
void item_add_size(AsmContext& cx, int units) {
  Segment& seg = current_seg(cx);
  seg.uncertain = 1;
  seg.statement_bytes = uint16_t(seg.statement_bytes + units);
}
