// Span-dependent sizing of relative jumps, branch padding and the final
// pass over the records at the end of assembly.
//
// Layer: layout (README.md).
#include "span.h"

#include <algorithm>
#include <list>
#include <unordered_map>

#include "data.h"
#include "items.h"
#include "messages.h"
#include "segments.h"
#include "symbols.h"
#include "values.h"

#include "jumpwidth.h"

namespace {

// Displacement width k reaches -range(k) .. range(k) - 1.
int64_t range_of(int k) {
  if (k <= 0) return 0;
  if (k >= 32) return int64_t(1) << 31;
  return int64_t(1) << (k - 1);
}

bool fits(int64_t d, int k) {
  if (k >= 32) return true;
  return -range_of(k) <= d && d <= range_of(k) - 1;
}

int record_mau(const StatementRecord& r) {
  const SymbolEntry* seg = r.owner;
  if (seg && seg->seg && seg->seg->space && seg->seg->space->space) return seg->seg->space->space->mau_width;
  return 8;
}

bool padded_instruction(int n) {
  return n == 292 || n == 293 || n == 294 || n == 295 || n == kInstrJr || n == kInstrJp || n == kInstrLdir;
}

// The relative-branch flag and displacement width of the record's
// instruction (0 when it has none).
int displacement_width(const StatementRecord& r) {
#ifdef VELMORA_ASM_HAS_ENCODER
  return table_displacement_width(r);
#else
  int n = item_instruction_number(r);
  return n == kInstrJr || n == kInstrDjnz ? 8 : 0;
#endif
}

bool label_is_local(AsmContext& cx, const SymbolEntry* s) {
  if (s->scope == SCOPE_EXTERNAL || !s->defined) return false;
  SymbolEntry* cur = cx.current_segment;
  if (s->place == cur) return true;
  bool both_absolute = s->place && s->place->seg && s->place->seg->absolute && cur && cur->seg && cur->seg->absolute;
  return both_absolute;
}

bool expression_is_local(AsmContext& cx, const AsmExpr* e, int depth) {
  if (!e || depth > 200) return true;
  if (is_symbol_ref(e)) {
    const SymbolEntry* s = e->symbol;
    if (!s) return true;
    switch (s->kind) {
      case SYM_UNDEFINED: return false;
      case SYM_EXPR_EQU:
      case SYM_RETIRED_EQU: return s->expr.get() == e || expression_is_local(cx, s->expr.get(), depth + 1);
      case SYM_LABEL:
      case SYM_RETIRED_LABEL: return label_is_local(cx, s);
      default: return true;
    }
  }
  return expression_is_local(cx, e->left, depth + 1) && expression_is_local(cx, e->right, depth + 1);
}

}  // namespace

LayoutState& layout_state(AsmContext& cx) {
  if (!cx.layout_state) cx.layout_state = std::make_unique<LayoutState>();
  return static_cast<LayoutState&>(*cx.layout_state);
}

int span_displacement_width(const StatementRecord& record) { return displacement_width(record); }

// ---------------------------------------------------------------- padding

bool pad_branch(AsmContext&, StatementRecord* item) {
  if (item->padbranch == 0) return false;
  if (!padded_instruction(item_instruction_number(*item))) {
    item->words[2] = 0;
    return false;
  }
  if (item_is_padded(*item)) return false;
  bool line_passed = false;
  bool pad = false;
  for (StatementRecord* r = item->next_in_segment; r; r = r->next_in_segment) {
    if (r->kind == STMT_ITEM) {
      pad = item->padbranch == 1 || line_passed;
      break;
    }
    if (r->kind == STMT_DATA || r->kind == STMT_STRUCT_ORG || r->kind == STMT_ALIGN || r->kind == STMT_TYPED_ALIGN)
      return false;
    if (r->kind == STMT_DEBUG && r->words[0] == 4) line_passed = true;
  }
  if (!pad) return false;
  int end = 0;
  for (const ItemField& f : item->fields) end = std::max(end, f.first + f.width);
  item->fields.push_back(ItemField{uint8_t(end), 8, make_const(0)});
  item->words[2] = 1;
  item->size = uint16_t(item->size + 1);
  return true;
}

bool unpad_branch(AsmContext&, StatementRecord* item) {
  if (!item_is_padded(*item)) return false;
  if (!item->fields.empty()) item->fields.pop_back();
  item->words[2] = 0;
  item->size = uint16_t(item->size - 1);
  return true;
}

void pad_segment_branches(AsmContext& cx, SymbolEntry* segment) {
  if (!segment || !segment->seg) return;
  SymbolEntry* saved = cx.current_segment;
  cx.current_segment = segment;
  for (StatementRecord* r = segment->seg->first; r; r = r->next_in_segment)
    if (r->kind == STMT_ITEM && pad_branch(cx, r)) shift_following_statements(cx, r, 1);
  cx.current_segment = saved;
}

const ItemField* last_field_without_pad(const StatementRecord& item) {
  if (item.fields.empty()) return nullptr;
  if (item_is_padded(item)) return item.fields.size() >= 2 ? &item.fields[item.fields.size() - 2] : nullptr;
  return &item.fields.back();
}

const AsmExpr* first_symbol_in_expression(const AsmExpr* e) {
  if (!e) return nullptr;
  if (is_symbol_ref(e)) return e;
  int op = e->op;
  bool binary = (op >= OP_ADD && op <= OP_XOR) || (op >= OP_EQ && op <= OP_THEN_ELSE);
  bool unary = op == OP_NEG || op == OP_NOT || (op >= OP_HIGH && op <= OP_LOW16) || (op >= OP_LNOT && op <= OP_TOP);
  if (binary) {
    if (const AsmExpr* l = first_symbol_in_expression(e->left)) return l;
    return first_symbol_in_expression(e->right);
  }
  if (unary) return first_symbol_in_expression(e->left);
  return nullptr;
}

// ---------------------------------------------------------------- sizing

bool is_local_target(AsmContext& cx, const StatementRecord* statement) {
  for (const ItemField& f : statement->fields)
    if (!expression_is_local(cx, f.value.get(), 0)) return false;
  return true;
}

namespace {

// The long form of the branch whose first bytes are `first` and `second`.
void encode_long_branch_of(AsmContext& cx, TokenValue& record, uint8_t first, uint8_t second, const ExprRef& target) {
  auto fixed = [&](int byte, int value) {
    add_pack_action(cx, record, 8 * byte, 0, 8 * byte + 7, 0, make_const(value));
  };
  switch (first) {
    case 0x10:
      fixed(0, 0x05);
      fixed(1, 0xC2);
      add_address_field(cx, record, target, 2);
      break;
    case 0x18:
      fixed(0, 0xC3);
      add_address_field(cx, record, target, 1);
      break;
    case 0x20:
      fixed(0, 0xC2);
      add_address_field(cx, record, target, 1);
      break;
    case 0x28:
      fixed(0, 0xCA);
      add_address_field(cx, record, target, 1);
      break;
    case 0x30:
      fixed(0, 0xD2);
      add_address_field(cx, record, target, 1);
      break;
    case 0x38:
      fixed(0, 0xDA);
      add_address_field(cx, record, target, 1);
      break;
    case 0x05:
      fixed(0, 0x05);
      fixed(1, second);
      add_address_field(cx, record, target, 2);
      break;
    default:
      fixed(0, first);
      add_address_field(cx, record, target, 1);
      break;
  }
}

// Byte `index` (of the first six) of the item's bits as item_bits gives
// them: only the fields over it are worked out.
uint8_t item_byte(AsmContext& cx, const StatementRecord& item, int index) {
  const int low = 8 * index, high = low + 8;
  uint8_t out = 0;
  for (const ItemField& f : item.fields) {
    if (f.first >= high || f.first + f.width <= low) continue;
    const uint32_t v = uint32_t(value_of(cx, f.value.get()));
    if (f.first == low && f.width == 8) {
      out = uint8_t(v);  // the field is the byte (its value's bit i is the byte's bit i)
      continue;
    }
    for (int i = 0; i < f.width; ++i) {
      const int bit = f.first + f.width - 1 - i;  // value bit i lands here
      if (bit < low || bit >= high) continue;
      const uint8_t mask = uint8_t(0x80 >> (bit % 8));
      if (i < 32 && ((v >> i) & 1)) out |= mask;
      else out &= uint8_t(~mask);
    }
  }
  return out;
}

// Whether a field's tree is made of numbers, the target and the operators
// that take its bytes out alone.
bool over_target_bytes(const AsmExpr* e, const AsmExpr* target, int depth = 0) {
  if (!e || depth > 8) return false;
  if (e == target || (e->op == OP_CONST && !e->left && !e->right)) return true;
  return (e->op == OP_AND || e->op == OP_SHR) && over_target_bytes(e->left, target, depth + 1) &&
         over_target_bytes(e->right, target, depth + 1);
}

// A copy of a form's tree over another target: every operator node new (a
// field's tree is folded in place later), the numbers shared (they never
// change), the target's node the jump's own.
AsmExpr* copy_over(const AsmExpr* e, const AsmExpr* from, AsmExpr* to);
// The same for a child, the target and the numbers answered here (most of
// a form's children are one or the other).
inline AsmExpr* child_over(const AsmExpr* e, const AsmExpr* from, AsmExpr* to) {
  if (e == from) return to;
  if (e->op == OP_CONST) return const_cast<AsmExpr*>(e);
  return copy_over(e, from, to);
}
AsmExpr* copy_over(const AsmExpr* e, const AsmExpr* from, AsmExpr* to) {
  if (e == from) return to;
  if (e->op == OP_CONST) return const_cast<AsmExpr*>(e);
  AsmExpr* n = copy_node(*e);
  n->left = child_over(e->left, from, to);
  n->right = child_over(e->right, from, to);
  ExprRef::retain(n->left);
  ExprRef::retain(n->right);
  return n;
}

std::vector<ItemField> fields_over(const std::vector<ItemField>& form, const AsmExpr* from, AsmExpr* to) {
  std::vector<ItemField> out;
  out.reserve(form.size());
  for (const ItemField& f : form) {
    ItemField& x = out.emplace_back(f.first, f.width, ExprRef(copy_over(f.value.get(), from, to)));
    x.check = f.check;
    x.check_operand = f.check_operand;
    x.constant = f.constant;
  }
  return out;
}

}  // namespace

void encode_long_branch(AsmContext& cx, TokenValue& record, const std::vector<uint8_t>& bytes, const ExprRef& target) {
  encode_long_branch_of(cx, record, bytes.empty() ? 0 : bytes[0], bytes.size() > 1 ? bytes[1] : 0xC2, target);
}

int relax_branch(AsmContext& cx, StatementRecord* statement, SpanCandidate* candidate) {
  // The branch's first byte says its long form (a second one, after 05H).
  const uint8_t first = item_byte(cx, *statement, 0);
  const uint8_t second = first == 0x05 ? item_byte(cx, *statement, 1) : 0;
  const AsmExpr* target_node = nullptr;
  for (const ItemField& f : statement->fields)
    if ((target_node = first_symbol_in_expression(f.value.get()))) break;
  if (!target_node) asm_fatal(cx, "\nFatal Error (040412) No label found in span-dependant instruction.\n");
  ExprRef target(const_cast<AsmExpr*>(target_node));
  uint32_t location = statement->location;
  int old_size = statement->size;
  bool had_pad = unpad_branch(cx, statement);
  cx.statement_fields.clear();
  // The form's encoding depends on the first bytes and the address mode
  // alone: once made, the next jump of its kind takes a copy of its fields.
  LayoutState& layout = layout_state(cx);
  const bool adl = adl_mode(cx) != 0;
  const LayoutState::LongForm* form = nullptr;
  for (const LayoutState::LongForm& f : layout.long_forms)
    if (f.first == first && f.second == second && f.adl == adl) form = &f;
  if (form && form->usable) {
    statement->fields = fields_over(form->fields, form->target.get(), target.get());
  } else {
    TokenValue& record = layout.branch_record;
    record.pack.clear();
    encode_long_branch_of(cx, record, first, second, target);
    apply_pack_actions(cx, record, 0, 0);
    bool saved = cx.reencoding;
    cx.reencoding = true;
    settle_fields(cx);
    cx.reencoding = saved;
    statement->fields = std::move(cx.statement_fields);
    if (!form) {
      LayoutState::LongForm& made = layout.long_forms.emplace_back();
      made.first = first;
      made.second = second;
      made.adl = adl;
      made.target = target;
      made.usable = true;
      for (const ItemField& f : statement->fields)
        made.usable = made.usable && over_target_bytes(f.value.get(), target.get());
      if (made.usable) made.fields = fields_over(statement->fields, target.get(), target.get());
    }
  }
  cx.statement_fields.clear();
  statement->location = location;
  int end = 0;
  for (const ItemField& f : statement->fields) end = std::max(end, f.first + f.width);
  int mau = record_mau(*statement);
  statement->size = uint16_t(end / mau);
  if (had_pad) pad_branch(cx, statement);
  int growth = int(statement->size) - old_size;
  if (growth < 0) growth = 0;
  if (candidate) candidate->width += growth * mau;
  return growth;
}

namespace {

// One segment's records while its jumps are sized, in order. A jump that
// grows moves everything after it; walking the rest of the segment at each
// growth would make the sizing quadratic in the segment's length. Instead
// the moves are carried along lazily: the sizing looks at the jumps in
// order, so the records before the one looked at are brought up to date as
// it passes them (the walk of shift_following_statements, taken up where
// it stopped), and a label further on reads its place as it will be once
// the walk reaches it: where it stands plus the growth so far, changed by
// each alignment between. Each pass over the jumps thus walks the segment
// once.
//
// That reading ahead holds only where a walk moves things uniformly, so a
// segment with a structure ORG or a typed alignment (whose labels take the
// aligned place only when a walk reaches them), a jump whose value reads an
// equate's location or a MAP, or an alignment out of step with the record
// before it, is sized with a walk at every growth, as before.
class SegmentLayout {
 public:
  SegmentLayout(AsmContext& cx, SymbolEntry* segment) : cx_(cx), seg_(*segment->seg) {
    for (StatementRecord* r = seg_.first; r; r = r->next_in_segment) records_.push_back(r);
    lazy_ = can_follow_lazily();
    distance_ = seg_.top - seg_.location;
  }

  const std::vector<StatementRecord*>& records() const { return records_; }

  // Record i is about to be measured or re-encoded: it and the records
  // before it stand where the growths so far put them.
  void reach(size_t i) {
    if (lazy_) walk_to(i + 1);
  }

  // Record i (reached) grew by `growth` units: the records after it move.
  void grew(size_t i, int growth) {
    if (growth == 0) return;
    if (!lazy_) {
      shift_following_statements(cx_, records_[i], growth);
      return;
    }
    StatementRecord* r = records_[i];
    growth_ += growth;
    running_ = r->location + r->size;
    if (next_ == records_.size()) at_end();  // nothing follows: the segment ends here
  }

  // Every record stands where the growths put it; the next pass starts.
  void settle() {
    if (!lazy_) return;
    walk_to(records_.size());
    next_ = 0;
    growth_ = 0;
  }

  // The value of `e` as record i (reached, current) sees it, the labels
  // ahead read where they will stand.
  int64_t value(const AsmExpr* e) {
    if (!lazy_ || growth_ == 0) return value_of(cx_, e);
    patched_.clear();
    patch(e, 0);
    int64_t v = value_of(cx_, e);
    for (auto& [s, offset] : patched_) s->offset = offset;
    return v;
  }

  // Runs `re_encode` with the labels ahead where they will stand (the
  // re-encoding reads the item's current bytes).
  template <class F>
  int with_labels_ahead(const AsmExpr* e, F&& re_encode) {
    if (!lazy_ || growth_ == 0) return re_encode();
    patched_.clear();
    patch(e, 0);
    int growth = re_encode();
    for (auto& [s, offset] : patched_) s->offset = offset;
    return growth;
  }

 private:
  static uint32_t aligned(uint32_t location, uint32_t a) { return (location + a - 1) / a * a; }
  static uint32_t alignment_of(const StatementRecord& r) { return uint32_t(r.words[0] > 0 ? r.words[0] : 1); }

  // Whether every move can be followed lazily (see the class comment).
  bool can_follow_lazily() {
    bool known = false;  // `running` is known: a walk reaching here would have set it
    uint32_t running = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      const StatementRecord& r = *records_[i];
      switch (r.kind) {
        case STMT_ITEM:
        case STMT_DATA:
        case STMT_COMPUTED_BLOCK:
          running = r.location + r.size;
          known = true;
          break;
        case STMT_LOCATION:
        case STMT_SEGMENT_SWITCH:
          running = r.location;
          known = true;
          break;
        case STMT_STRUCT_ORG:
        case STMT_TYPED_ALIGN: return false;
        case STMT_ALIGN:
          if (known && r.location != running) return false;
          running = aligned(r.location, alignment_of(r));
          if (alignment_of(r) > 1) alignments_.push_back(i);
          break;
        case STMT_LABEL:
          if (!r.symbol) break;
          if (!label_at_.emplace(r.symbol, i).second) return false;  // one label, two records
          running = r.symbol->offset;
          known = true;
          break;
        default: break;
      }
      if (r.kind == STMT_ITEM && span_displacement_width(r) >= 1)
        for (const ItemField& f : r.fields)
          if (!followable(f.value.get(), 0)) return false;
    }
    return true;
  }

  // Whether value_of reads nothing in `e` but constants, the statement's
  // own place and size, and labels.
  bool followable(const AsmExpr* e, int depth) const {
    if (!e) return true;
    if (depth > 200) return false;
    switch (e->op) {
      case OP_EQU_PC:
      case OP_MAP: return false;
      case OP_SYMBOL:
      case OP_SYMBOL1:
      case OP_SYMBOL2: {
        const SymbolEntry* s = e->symbol;
        if (s && (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU))
          return s->expr.get() == e || followable(s->expr.get(), depth + 1);
        return true;
      }
      default: return followable(e->left, depth + 1) && followable(e->right, depth + 1);
    }
  }

  // Puts each label of the segment that `e` reads and the walk has not
  // reached where the walk will put it, noting its place to put back.
  void patch(const AsmExpr* e, int depth) {
    if (!e || depth > 200) return;
    if (is_symbol_ref(e) && e->symbol) {
      SymbolEntry* s = e->symbol;
      if (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) {
        if (s->expr.get() != e) patch(s->expr.get(), depth + 1);
        return;
      }
      auto it = label_at_.find(s);
      if (it == label_at_.end() || it->second < next_) return;
      for (const auto& p : patched_)
        if (p.first == s) return;
      patched_.push_back({s, s->offset});
      s->offset += uint32_t(growth_ahead(it->second));
      return;
    }
    patch(e->left, depth + 1);
    patch(e->right, depth + 1);
  }

  // What record i (not reached) will move by: the growth so far, changed
  // by each alignment before it.
  int64_t growth_ahead(size_t i) const {
    int64_t g = growth_;
    auto from = std::lower_bound(alignments_.begin(), alignments_.end(), next_);
    for (auto it = from; it != alignments_.end() && *it < i && g != 0; ++it) {
      const StatementRecord& r = *records_[*it];
      uint32_t a = alignment_of(r);
      g = int64_t(aligned(r.location + uint32_t(g), a)) - int64_t(aligned(r.location, a));
    }
    return g;
  }

  // The walk of shift_following_statements over the records before `end`.
  void walk_to(size_t end) {
    if (growth_ == 0) {
      next_ = std::max(next_, end);
      return;
    }
    for (; next_ < end && growth_ != 0; ++next_) {
      StatementRecord* r = records_[next_];
      switch (r->kind) {
        case STMT_ITEM:
        case STMT_DATA:
        case STMT_COMPUTED_BLOCK:
          r->location += uint32_t(growth_);
          running_ = r->location + r->size;
          break;
        case STMT_LOCATION:
        case STMT_SEGMENT_SWITCH:
          r->location += uint32_t(growth_);
          running_ = r->location;
          break;
        case STMT_ALIGN: {
          uint32_t a = alignment_of(*r);
          uint32_t old_aligned = aligned(r->location, a);
          r->location = running_;
          running_ = aligned(running_, a);
          growth_ = int64_t(running_) - int64_t(old_aligned);
          break;
        }
        case STMT_LABEL:
          if (r->symbol) {
            r->symbol->offset += uint32_t(growth_);
            running_ = r->symbol->offset;
          }
          break;
        case STMT_EQUATE: r->location = running_; break;
        default: break;
      }
      if (next_ + 1 == records_.size()) at_end();
    }
    if (growth_ == 0) next_ = std::max(next_, end);
  }

  void at_end() {
    seg_.location = running_;
    seg_.top = seg_.location + distance_;
  }

  AsmContext& cx_;
  Segment& seg_;
  std::vector<StatementRecord*> records_;
  bool lazy_ = false;
  uint32_t distance_ = 0;                                    // top - location, kept by every move
  std::unordered_map<const SymbolEntry*, size_t> label_at_;  // each label's record
  std::vector<size_t> alignments_;                           // the alignments above 1, in order
  size_t next_ = 0;                                          // the first record the walk has not reached
  int64_t growth_ = 0;                                       // what it moves by
  uint32_t running_ = 0;                                     // the walk's running location
  std::vector<std::pair<SymbolEntry*, uint32_t>> patched_;
};

}  // namespace

void resolve_span_dependent(AsmContext& cx) {
  SymbolEntry* segment = cx.current_segment;
  if (!segment || !segment->seg) return;
  SegmentLayout layout(cx, segment);
  const std::vector<StatementRecord*>& records = layout.records();
  struct Candidate {
    SpanCandidate span;
    size_t at;  // its record's place in the segment
  };
  std::vector<Candidate> candidates;
  int n = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    StatementRecord* r = records[i];
    if (r->kind != STMT_ITEM) continue;
    int width = displacement_width(*r);
    if (width < 1) continue;
    cx.current_statement = r;
    cx.message_statement = r;
    if (is_local_target(cx, r)) {
      candidates.push_back({SpanCandidate{width, ++n, last_field_without_pad(*r) != nullptr, r}, i});
    } else if (!r->fields.empty()) {
      SpanCandidate once{width, 0, true, r};
      layout.reach(i);
      for (;;) {
        int growth = relax_branch(cx, r, &once);
        layout.grew(i, growth);
        if (growth == 0) break;
      }
    }
  }
  layout.settle();
  bool changed = true;
  while (changed) {
    changed = false;
    for (Candidate& c : candidates) {
      StatementRecord* r = c.span.statement;
      if (!c.span.has_field) continue;
      const ItemField* field = last_field_without_pad(*r);
      if (!field) continue;
      layout.reach(c.at);
      cx.current_statement = r;
      cx.message_statement = r;
      uint16_t saved = r->size;
      r->size = uint16_t(item_size_without_pad(*r));
      int64_t d = layout.value(field->value.get());
      r->size = saved;
      if (fits(d, c.span.width)) continue;
      if (cx.settings.sdiopt) {
        int growth = layout.with_labels_ahead(field->value.get(), [&] { return relax_branch(cx, r, &c.span); });
        layout.grew(c.at, growth);
        if (growth != 0) changed = true;
      } else {
        statement_error(cx, 35, "Range Error");
        c.span.has_field = false;
      }
    }
    layout.settle();
  }
  cx.current_statement = nullptr;
}

void finalise_statements(AsmContext& cx, bool fold_items) {
  if (cx.start_address) {
    int32_t saved = cx.line_number;
    cx.line_number = cx.start_line;
    eval_in_place(cx, cx.start_address);
    cx.line_number = saved;
  }
  SymbolEntry* saved_segment = cx.current_segment;
  for_each_symbol(cx, [&](SymbolEntry* seg) {
    if (seg->kind != SYM_SEGMENT || !seg->seg) return;
    cx.current_segment = seg;
    // A segment whose records left while the source was read had records.
    if ((seg->seg->first || seg->seg->records_left) && seg->seg->uncertain) {
      pad_segment_branches(cx, seg);
      resolve_span_dependent(cx);
      seg->seg->uncertain = 0;
    }
    for (StatementRecord* r = seg->seg->first; r; r = r->next_in_segment) {
      cx.current_statement = r;
      if (r->kind == STMT_ITEM) {
        cx.message_statement = r;
        if (fold_items) {
          uint16_t size = r->size;
          r->size = uint16_t(item_size_without_pad(*r));
          fold_item_fields(cx, r->fields);
          r->size = size;
        }
      } else if (r->kind == STMT_DATA) {
        cx.message_statement = r;
        if (fold_items) fold_data_entries(cx, r->data);
      } else if (r->kind == STMT_EQUATE && r->expr) {
        cx.message_statement = r;  // its messages are the equate's own line's
        ExprRef v = eval_expr(cx, r->expr);
        (void)v;
      }
    }
  });
  cx.current_segment = saved_segment;
  cx.current_statement = nullptr;
  check_public_labels(cx);
}
