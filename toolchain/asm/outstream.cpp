// The streamed output: which records are done, the hand-off of their object
// bytes and listing rows to the writers, and the recycling of the records
// the listing has listed.
//
// Layer: layout (README.md).
#include "outstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <string_view>
#include <utility>

#include "directive_state.h"
#include "items.h"
#include "span.h"
#include "symbols.h"
#include "values.h"

#include "jumpwidth.h"

namespace {

constexpr int32_t kMostBetween = 1 << 20;  // when lines keep waiting, attempts thin out

bool is_label(const SymbolEntry* s) { return s->kind == SYM_LABEL || s->kind == SYM_RETIRED_LABEL; }

bool located_label(const SymbolEntry* s) {
  return is_label(s) && s->defined && s->scope != SCOPE_EXTERNAL && s->place && s->place->kind == SYM_SEGMENT &&
         s->place->seg;
}

bool pending_label(AsmContext& cx, const SymbolEntry* s) {
  return std::find(cx.pending_labels.begin(), cx.pending_labels.end(), s) != cx.pending_labels.end();
}

// A label whose offset cannot change any more: no jump before it may grow.
bool final_label(AsmContext& cx, const SymbolEntry* s) {
  if (!located_label(s) || pending_label(cx, s)) return false;
  return !s->statement || (s->statement->stream_marks & (STREAM_SETTLED | STREAM_DONE | STREAM_DEFERRED));
}

// Whether the tree folds at the end from what is known now: constants,
// final labels and the locations of done equates, under the operators
// whose folding depends on nothing else. The labels met go to `labels`.
bool final_tree(AsmContext& cx, const AsmExpr* e, std::vector<SymbolEntry*>& labels, bool in_statement, int depth = 0) {
  if (!e || depth > 200) return false;
  switch (e->op) {
    case OP_CONST:
    case OP_FLOAT: return true;
    case OP_PC:
    case OP_STMT_SIZE: return in_statement;  // an equate's value is listed apart from any statement
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s || e->aux) return false;
      if (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) {
        labels.push_back(s);  // its number is all the object needs
        return true;
      }
      if (!final_label(cx, s)) return false;
      labels.push_back(s);
      return true;
    }
    case OP_EQU_PC: {
      auto* st = static_cast<const StatementRecord*>(e->aux);
      return st && (st->stream_marks & (STREAM_SETTLED | STREAM_DONE | STREAM_DEFERRED));
    }
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SHR:
    case OP_SHL:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
      return final_tree(cx, e->left, labels, in_statement, depth + 1) &&
             final_tree(cx, e->right, labels, in_statement, depth + 1);
    case OP_NEG:
    case OP_NOT:
    case OP_LNOT:
    case OP_HIGH:
    case OP_LOW:
    case OP_HIGH16:
    case OP_LOW16:
    case OP_TOP: return final_tree(cx, e->left, labels, in_statement, depth + 1);
    default: return false;
  }
}

// The end of assembly's phase for a while, with the place the source has
// reached (segment, statement and message statement) put back afterwards.
class EndPhase {
 public:
  explicit EndPhase(AsmContext& cx)
      : cx_(cx),
        segment_(cx.current_segment),
        statement_(cx.current_statement),
        message_(cx.message_statement),
        phase_(cx.phase) {
    cx.phase = AsmPhase::EndOfAssembly;
  }
  ~EndPhase() {
    cx_.phase = phase_;
    cx_.current_segment = segment_;
    cx_.current_statement = statement_;
    cx_.message_statement = message_;
  }
  EndPhase(const EndPhase&) = delete;
  EndPhase& operator=(const EndPhase&) = delete;

 private:
  AsmContext& cx_;
  SymbolEntry* segment_;
  StatementRecord* statement_;
  StatementRecord* message_;
  AsmPhase phase_;
};

// The end of assembly's view while a record is folded early: its phase, the
// record current, every segment involved certain, and the local labels
// retired as the end retires them. Messages are only noted.
class EndView {
 public:
  EndView(AsmContext& cx, StatementRecord* r, const std::vector<SymbolEntry*>& labels) : end_(cx), cx_(cx) {
    cx.current_statement = r;
    cx.message_statement = r;
    if (r->owner && r->owner->seg) {
      cx.current_segment = r->owner;
      certain(r->owner->seg.get());
    }
    for (SymbolEntry* s : labels) {
      if (s->scope == SCOPE_EXTERNAL) {
        // Folding marks an external as referred to: the end does that for
        // the externals of done records (OutputStream::externals).
        externals_.push_back({s, s->defined});
        continue;
      }
      certain(s->place->seg.get());
      if (s->kind == SYM_LABEL && is_local_label_name(cx, s->name)) {
        s->kind = SYM_RETIRED_LABEL;
        retired_.push_back(s);
      }
    }
    cx.message_probe = true;
    cx.message_probe_hit = false;
  }
  ~EndView() {
    for (auto& [s, was] : externals_) s->defined = was;
    for (SymbolEntry* s : retired_) s->kind = SYM_LABEL;
    for (auto& [seg, was] : uncertain_) seg->uncertain = was;
    cx_.message_probe = false;
  }
  bool reported() const { return cx_.message_probe_hit; }

 private:
  void certain(Segment* seg) {
    if (!seg->uncertain) return;
    uncertain_.push_back({seg, seg->uncertain});
    seg->uncertain = 0;
  }

  EndPhase end_;
  AsmContext& cx_;
  std::vector<std::pair<Segment*, uint16_t>> uncertain_;
  std::vector<SymbolEntry*> retired_;
  std::vector<std::pair<SymbolEntry*, uint8_t>> externals_;
};

// The operators whose fold changes nothing unless both sides are numbers:
// a relocatable label under them (beside a mask, a shift count or an offset)
// stays in the object as the tree is.
constexpr bool folds_only_numbers(int op) {
  switch (op) {
    case OP_ADD:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHR:
    case OP_SHL:
    case OP_MUL: return true;
    default: return false;
  }
}

// Whether folding the tree at the end leaves it as it is and reports
// nothing: labels of relocatable segments and externals under operators
// that fold only constants, no difference that may become one.
bool left_as_is(const AsmExpr* e, int depth = 0) {
  if (!e || depth > 200) return false;
  switch (e->op) {
    case OP_CONST: return true;
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      const SymbolEntry* s = e->symbol;
      return s->scope == SCOPE_EXTERNAL || !s->place->seg->absolute;
    }
    default:
      return folds_only_numbers(e->op) && left_as_is(e->left, depth + 1) && left_as_is(e->right, depth + 1) &&
             !(is_const(e->left) && is_const(e->right));
  }
}

// final_tree and left_as_is in one walk, for the common field (labels of
// relocatable segments under operators that fold only constants): true
// when both would answer true, the labels met in `labels` as final_tree
// leaves them. False says nothing: the two walks decide.
bool final_as_is(AsmContext& cx, const AsmExpr* e, std::vector<SymbolEntry*>& labels, int depth = 0) {
  if (!e || depth > 200) return false;
  switch (e->op) {
    case OP_CONST: return true;
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s || e->aux) return false;
      if (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) {
        labels.push_back(s);
        return true;
      }
      if (!final_label(cx, s) || s->place->seg->absolute) return false;
      labels.push_back(s);
      return true;
    }
    default:
      if (!folds_only_numbers(e->op)) return false;
      // A constant on the right (a mask, a shift count) is final as it is:
      // its walk is not made.
      if (is_const(e->right) && depth < 200) return !is_const(e->left) && final_as_is(cx, e->left, labels, depth + 1);
      return !(is_const(e->left) && is_const(e->right)) && final_as_is(cx, e->left, labels, depth + 1) &&
             final_as_is(cx, e->right, labels, depth + 1);
  }
}

bool in_range(int32_t v, int width) {
  if (width >= 32) return true;
  int32_t rest = v >> width;
  return rest == 0 || rest == -1;
}

// The fold of a relative jump's displacement, `label - ($ + size)` with
// the label final and in the record's own segment, as the end's fold of a
// copy under EndView gives it: the two offsets' difference. False (nothing
// changed) for any other tree, a local label (the end retires it before
// folding), an operand check owed or a value out of the field's range.
bool fold_displacement(AsmContext& cx, StatementRecord* r, ExprRef& slot, int width, bool keep, ItemField* field) {
  const AsmExpr* e = slot.get();
  if (e->op != OP_SUB || (field && field->check) || !r->owner || r->owner->kind != SYM_SEGMENT || !r->owner->seg)
    return false;
  const AsmExpr* l = e->left;
  const AsmExpr* pc = e->right;
  if (!l || (l->op != OP_SYMBOL && l->op != OP_SYMBOL1 && l->op != OP_SYMBOL2) || !pc || pc->op != OP_ADD ||
      !pc->left || pc->left->op != OP_PC || !pc->right || pc->right->op != OP_STMT_SIZE)
    return false;
  SymbolEntry* s = l->symbol;
  if (!s || s->kind != SYM_LABEL || s->scope == SCOPE_EXTERNAL || !s->defined || s->place != r->owner ||
      is_local_label_name(cx, s->name))
    return false;
  const uint32_t after = uint32_t(int32_t(r->location)) + uint32_t(int32_t(r->size));
  const int32_t v = int32_t(uint32_t(int32_t(s->offset)) - after);
  if (width >= 0 && !in_range(v, width)) return false;
  cx.message_probe = false;  // as the view leaves it
  cx.message_probe_hit = false;
  if (keep) slot = make_const(v);
  return true;
}

// Folds the slot as the end would (on a copy), with the range check of a
// field of `width` bits (negative: none). Keeps the folded copy and answers
// true when folding reported nothing.
// `field`, when the slot is an item field's value, may owe its operand's
// range check, made on the folded copy as the end would make it.
bool fold_now(AsmContext& cx, OutputStream& os, StatementRecord* r, ExprRef& slot, int width, bool keep,
              ItemField* field = nullptr) {
  os.labels.clear();
  if (final_as_is(cx, slot.get(), os.labels)) {
    for (SymbolEntry* s : os.labels)
      if (s->scope == SCOPE_EXTERNAL) os.externals.insert(s);
    return true;
  }
  os.labels.clear();
  if (!final_tree(cx, slot.get(), os.labels, r->kind != STMT_EQUATE)) return false;
  if (fold_displacement(cx, r, slot, width, keep, field)) return true;
  if (!left_as_is(slot.get())) {
    ExprRef copy = copy_expr(slot.get());
    bool checked = true;
    {
      EndView view(cx, r, os.labels);
      OperandCheck check;
      if (field) {
        ItemField copied = *field;
        copied.value = copy;
        check = take_operand_check(copied);
      }
      eval_in_place(cx, copy);
      checked = make_operand_check(cx, check, copy.get());
      if (width >= 0) check_field_range(cx, copy.get(), width);
      if (view.reported()) return false;
    }
    if (keep) {
      slot = std::move(copy);
      if (field && checked) field->check = 0;
    }
  }
  for (SymbolEntry* s : os.labels)
    if (s->scope == SCOPE_EXTERNAL) os.externals.insert(s);
  return true;
}

// The usual field final_as_is finds final (fold_now then keeps it as it
// is): a label final in a relocatable segment, no external, under
// operators with a number on their right (a mask, a shift count); told
// without fold_now's walk and its list of labels. False says nothing.
inline bool final_label_field(AsmContext& cx, const AsmExpr* e) {
  for (int depth = 0; depth < 8 && e && e->right && is_const(e->right); ++depth) {
    if (!folds_only_numbers(e->op)) return false;
    e = e->left;
  }
  if (!is_symbol_ref(e) || e->aux) return false;
  const SymbolEntry* s = e->symbol;
  return s && s->scope != SCOPE_EXTERNAL && final_label(cx, s) && !s->place->seg->absolute;
}

// The usual relative jump's displacement, `label - ($ + size)`: with its
// label final, fold_now's walks find the tree final and fold_displacement
// folds it; here fold_displacement folds it straight away. With its label
// not final, fold_now's walks find the tree not final. Any other tree, or
// fold_displacement's no, is left to fold_now.
enum class Displacement { kFolded, kNotFinal, kAsk };
inline Displacement final_displacement(AsmContext& cx, StatementRecord* r, ItemField& f) {
  const AsmExpr* e = f.value.get();
  if (e->op != OP_SUB || !is_symbol_ref(e->left) || e->left->aux) return Displacement::kAsk;
  const SymbolEntry* s = e->left->symbol;
  if (!s || s->scope == SCOPE_EXTERNAL) return Displacement::kAsk;
  if (!final_label(cx, s)) return Displacement::kNotFinal;
  return fold_displacement(cx, r, f.value, f.width, true, &f) ? Displacement::kFolded : Displacement::kAsk;
}

// Whether the record's output is final now (its location is settled).
[[gnu::always_inline]] inline bool record_ready(AsmContext& cx, OutputStream& os, StatementRecord* r) {
  if (r->owner && r->owner->seg && !(r->stream_marks & (STREAM_SETTLED | STREAM_DEFERRED))) return false;
  switch (r->kind) {
    case STMT_ITEM:
      if (r->padbranch != 0) return false;
      if (r->stream_marks & kFieldsFit) return true;
      for (ItemField& f : r->fields) {
        if (is_const(f.value.get())) {
          if (!in_range(f.value->value, f.width)) return false;
        } else if (!is_float(f.value.get()) && !final_label_field(cx, f.value.get())) {
          const Displacement d = final_displacement(cx, r, f);
          if (d == Displacement::kNotFinal ||
              (d == Displacement::kAsk && !fold_now(cx, os, r, f.value, f.width, true, &f)))
            return false;
        }
      }
      return true;
    case STMT_DATA:
      for (DataEntry& d : r->data)
        if (d.value && !is_const(d.value.get()) && !is_float(d.value.get()) && !fold_now(cx, os, r, d.value, -1, true))
          return false;
      return true;
    case STMT_LABEL: return !r->symbol || !pending_label(cx, r->symbol);
    case STMT_EQUATE: return !r->expr || is_const(r->expr.get()) || fold_now(cx, os, r, r->expr, -1, false);
    case STMT_LINE_BASE:
    case STMT_MESSAGE:
    case STMT_INCLUDE:
    case STMT_TITLE:
    case STMT_LOCATION:
    case STMT_SEGMENT_SWITCH:
    case STMT_ALIGN:
    case STMT_SUBTITLE:
    case STMT_COMPUTED_BLOCK:
    case 4:
    case 5:
    case 6:
    case 9:
    case 22:
    case 23:
    case 24:  // the listing's switches and expansion lines
      return true;
    default: return false;
  }
}

// Whether a record that is not ready can wait on its own: its location and
// size are final and nothing in it steers the listing of later lines.
bool can_wait(const StatementRecord* r) {
  if (r->owner && r->owner->seg && !(r->stream_marks & STREAM_SETTLED)) return false;
  return (r->kind == STMT_ITEM && r->padbranch == 0) || r->kind == STMT_DATA || r->kind == STMT_EQUATE;
}

// The nodes of a tree still to be looked at: a few in place, more in a
// list (a jump's fields are small trees).
class TreeStack {
 public:
  explicit TreeStack(const AsmExpr* root) { push_back(root); }
  bool empty() const { return size_ == 0; }
  const AsmExpr* pop() {
    --size_;
    return size_ < kInPlace ? in_place_[size_] : more_[size_ - kInPlace];
  }
  void push_back(const AsmExpr* e) {
    if (size_ < kInPlace) in_place_[size_] = e;
    else if (size_ - kInPlace < more_.size()) more_[size_ - kInPlace] = e;
    else more_.push_back(e);
    ++size_;
  }

 private:
  static constexpr size_t kInPlace = 16;
  const AsmExpr* in_place_[kInPlace];
  std::vector<const AsmExpr*> more_;
  size_t size_ = 0;
};

// The labels of a jump's fields, or false when one of them is not a label
// of the segment or its fields hold anything that may change.
bool jump_labels(AsmContext& cx, OutputStream& os, StatementRecord* r, SymbolEntry* segment) {
  os.labels.clear();
  for (const ItemField& f : r->fields) {
    // Labels not yet final are allowed here: whether they are is decided
    // by their position in the segment.
    TreeStack stack(f.value.get());
    while (!stack.empty()) {
      const AsmExpr* e = stack.pop();
      if (!e) return false;
      switch (e->op) {
        case OP_CONST:
        case OP_PC:
        case OP_STMT_SIZE: break;
        case OP_SYMBOL:
        case OP_SYMBOL1:
        case OP_SYMBOL2:
          if (!e->symbol || e->aux || !located_label(e->symbol) || e->symbol->place != segment ||
              pending_label(cx, e->symbol))
            return false;
          os.labels.push_back(e->symbol);
          break;
        case OP_ADD:
        case OP_SUB:
        case OP_AND:
        case OP_OR:
        case OP_XOR:
        case OP_SHR:
        case OP_SHL:
          stack.push_back(e->left);
          stack.push_back(e->right);
          break;
        case OP_NEG:
        case OP_NOT: stack.push_back(e->left); break;
        default: return false;
      }
    }
  }
  return true;
}

const SourceFacts& source_facts(AsmContext& cx, OutputStream& os);

// Whether growth moves the window's records of a segment all alike, so a
// distance between two of them can only grow: nothing among them aligns
// (in a segment where no alignment was ever made, without a look).
bool moves_uniformly(const Segment& segment, const std::vector<StatementRecord*>& recs) {
  if (!segment.aligns) return true;
  for (const StatementRecord* r : recs)
    if (r->kind == STMT_TYPED_ALIGN || r->kind == STMT_STRUCT_ORG || (r->kind == STMT_ALIGN && r->words[0] > 1))
      return false;
  return true;
}

// Whether a value reads nothing but constants and the statement's own place
// and size.
bool own_place_only(const AsmExpr* e, int depth = 0) {
  if (!e || depth > 200) return false;
  switch (e->op) {
    case OP_CONST:
    case OP_PC:
    case OP_STMT_SIZE: return true;
    case OP_ADD:
    case OP_SUB: return own_place_only(e->left, depth + 1) && own_place_only(e->right, depth + 1);
    default: return false;
  }
}

// The displacement of a jump at the end, as things stand now.
int64_t displacement_now(AsmContext& cx, StatementRecord* r, const AsmExpr* e) {
  AsmPhase saved = cx.phase;
  cx.current_statement = r;
  cx.phase = AsmPhase::EndOfAssembly;
  int64_t d = value_of(cx, e);
  cx.phase = saved;
  return d;
}

bool reaches(int64_t d, int width) {
  int64_t reach = width >= 32 ? (int64_t(1) << 31) : (int64_t(1) << (width - 1));
  return d >= -reach && d <= reach - 1;
}

// A jump to a name not defined yet whose segment has already gone past its
// reach: wherever the name is defined next in the segment the jump cannot
// reach it, and a label anywhere else, or no label, makes it absolute at
// the end anyway. Names the sources define as anything else (an equate may
// be near) and sources that align or set the location are left to the end.
bool out_of_reach_ahead(AsmContext& cx, OutputStream& os, StatementRecord* r, SymbolEntry* segment, int width) {
  if (segment->seg->absolute || r->padbranch != 0) return false;
  const ItemField* field = last_field_without_pad(*r);
  if (!field) return false;
  for (const ItemField& f : r->fields)
    if (&f != field && !is_const(f.value.get())) return false;
  const AsmExpr* e = field->value.get();
  if (!e || e->op != OP_SUB || !is_symbol_ref(e->left) || e->left->aux || !own_place_only(e->right)) return false;
  const SymbolEntry* s = e->left->symbol;
  if (!s || s->kind != SYM_UNDEFINED) return false;
  if (reaches(int64_t(segment->seg->location) - displacement_now(cx, r, e->right), width)) return false;
  const SourceFacts& facts = source_facts(cx, os);
  if (mode_may_change(facts, cx.adl) || facts.moves || facts.names_unknown) return false;
  std::string lower = s->name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return !facts.other_names.count(lower);
}

// Whether a jump's fields name its target (the absolute form is made for
// that name; a jump without one is a fatal error, left to the end).
bool names_target(const StatementRecord& r) {
  for (const ItemField& f : r.fields)
    if (first_symbol_in_expression(f.value.get())) return true;
  return false;
}

// Makes the jump r absolute now, as the end would make it, and moves the
// segment's location on by its growth, which it answers; the records after
// it are the caller's to move. The fields of the line being read are kept
// aside meanwhile.
uint32_t relax_now(AsmContext& cx, StatementRecord* r, SymbolEntry* segment) {
  std::vector<ItemField> fields = std::move(cx.statement_fields);
  cx.statement_fields.clear();
  int growth;
  {
    EndPhase end(cx);
    cx.current_segment = segment;
    cx.current_statement = r;
    cx.message_statement = r;
    growth = relax_branch(cx, r, nullptr);
  }
  cx.statement_fields = std::move(fields);
  r->stream_marks |= STREAM_GROWN;
  if (growth <= 0) return 0;
  Segment& seg = *segment->seg;
  seg.location += uint32_t(growth);
  seg.top += uint32_t(growth);
  return uint32_t(growth);
}

// Moves a record of the window by g: its location when it has one, its
// label's place when it is a label.
inline void move_record(StatementRecord* q, uint32_t g) {
  constexpr uint64_t kLocated = uint64_t{1} << STMT_ITEM | uint64_t{1} << STMT_DATA |
                                uint64_t{1} << STMT_COMPUTED_BLOCK | uint64_t{1} << STMT_LOCATION |
                                uint64_t{1} << STMT_SEGMENT_SWITCH | uint64_t{1} << STMT_EQUATE;
  const unsigned kind = unsigned(q->kind);
  if (kind == STMT_LABEL) {
    if (q->symbol) q->symbol->offset += g;
  } else if (kind < 64 && ((kLocated >> kind) & 1)) {
    q->location += g;
  }
}

// Makes the jump recs[i] absolute now and moves everything after it in the
// window by its growth (nothing in the window aligns, so all of it moves
// alike): the records that have a location, and the labels.
void grow_jump(AsmContext& cx, std::vector<StatementRecord*>& recs, size_t i, SymbolEntry* segment) {
  const uint32_t g = relax_now(cx, recs[i], segment);
  if (g == 0) return;
  for (size_t k = i + 1; k < recs.size(); ++k) move_record(recs[k], g);
}

// The displacement width of a relative jump's instruction (0: not one):
// the window asks it of every item.
inline int jump_width(const StatementRecord& r) {
#ifdef VELMORA_ASM_HAS_ENCODER
  return table_displacement_width(r);
#else
  return span_displacement_width(r);
#endif
}

// Measures the jump r of the window, standing where the growth so far
// (`carried`) puts it, into j: whether it reaches as things stand.
[[gnu::noinline]] bool measure_reach(AsmContext& cx, StatementRecord* r, uint32_t carried, OutputStream::Jump& j) {
  r->location += carried;
  j.measured = true;
  j.displacement = displacement_now(cx, r, last_field_without_pad(*r)->value.get());
  r->location -= carried;
  return reaches(j.displacement, j.width);
}

// Marks the records of the window whose locations are final. In each
// segment that is the records before the first that may still move: a jump
// whose target is unknown, outside the segment or beyond the window; a
// padded branch; a jump that does not reach its target as it stands; and
// any jump whose span takes in one of those.
void settle_window(AsmContext& cx, OutputStream& os, StatementRecord* first, StatementRecord* last) {
  for (auto& b : os.buckets) b.second.clear();
  size_t used = 0;
  // The segment of the record before, its bucket (null: the record had no
  // segment), and the label records met in it since; records come in runs
  // of one segment.
  const SymbolEntry* run_owner = nullptr;
  std::vector<StatementRecord*>* into = nullptr;
  size_t bucket = 0, labels = 0;
  for (StatementRecord* r = first;; r = r->next_in_run) {
    if (r->owner != run_owner) {
      if (into) os.bucket_labels[bucket] += labels;
      into = nullptr;
      labels = 0;
      run_owner = r->owner;
      if (r->owner && r->owner->seg) {
        bucket = 0;
        while (bucket < used && os.buckets[bucket].first != r->owner) ++bucket;
        if (bucket == used) {
          if (used == os.buckets.size()) {
            os.buckets.emplace_back();
            os.bucket_labels.push_back(0);
          }
          os.buckets[used].first = r->owner;
          os.buckets[used].second.clear();
          os.bucket_labels[used] = 0;
          ++used;
        }
        into = &os.buckets[bucket].second;
      }
    }
    if (into) {
      into->push_back(r);
      labels += r->kind == STMT_LABEL;
    } else {
      r->stream_marks |= STREAM_SETTLED;
    }
    if (r == last) break;
  }
  if (into) os.bucket_labels[bucket] += labels;
  SymbolEntry* saved_segment = cx.current_segment;
  StatementRecord* saved_statement = cx.current_statement;
  AsmPhase saved_phase = cx.phase;
  for (size_t b = 0; b < used; ++b) {
    SymbolEntry* segment = os.buckets[b].first;
    std::vector<StatementRecord*>& recs = os.buckets[b].second;
    cx.current_segment = segment;
    size_t cut = recs.size();
    std::vector<OutputStream::Jump>& jumps = os.jumps;
    jumps.clear();
    LabelPlaces& label_at = os.label_at;
    bool labels_indexed = false;
    // Where growth moves everything after a jump alike, a jump that does
    // not reach as things stand grows now: other jumps only grow, which
    // takes its target no nearer, so the end would make it absolute too.
    // A label being defined on the line being read is not in the window
    // yet (its place would not move with it), so none may be pending.
    // Whether nothing in the window aligns is asked only of a window with a
    // jump that may grow early (-1: not asked yet).
    const bool may_grow_early = os.early_sizing && cx.pending_labels.empty();
    int uniform = -1;
    auto grow_early = [&] {
      if (!may_grow_early) return false;
      if (uniform < 0) uniform = moves_uniformly(*segment->seg, recs) ? 1 : 0;
      return uniform == 1;
    };
    // The jumps this walk grows move the records after them once, when the
    // walk is over, each by the growth before it (moving the rest of the
    // window at each growth walked it again for every far jump in it).
    // Meanwhile the walk reads no place but a jump's own, against the
    // segment's end, which moves at once: the jump looked at stands where
    // the growth so far (`carried`) puts it while it is looked at.
    std::vector<std::pair<size_t, uint32_t>>& grown = os.grown;
    grown.clear();
    uint32_t carried = 0;
    for (size_t i = 0; i < recs.size() && i < cut; ++i) {
      // The records that move nothing (all but jumps and padded branches)
      // are passed over in a loop of their own: the cut is the list's end
      // until a jump makes it less.
      for (StatementRecord* const* at = recs.data(); i < cut; ++i) {
        const StatementRecord& q = *at[i];
        if (q.kind == STMT_ITEM && !(q.stream_marks & STREAM_GROWN) && (q.padbranch != 0 || jump_width(q) >= 1)) break;
      }
      if (i == cut) break;
      StatementRecord* r = recs[i];
      if (r->kind != STMT_ITEM || (r->stream_marks & STREAM_GROWN)) continue;
      if (r->padbranch != 0) {
        cut = i;
        break;
      }
      int width = jump_width(*r);
      if (width < 1) continue;
      cx.current_statement = r;
      if (!is_local_target(cx, r) || !last_field_without_pad(*r) || !jump_labels(cx, os, r, segment)) {
        r->location += carried;
        const bool grows = grow_early() && out_of_reach_ahead(cx, os, r, segment, width);
        const uint32_t g = grows ? relax_now(cx, r, segment) : 0;
        r->location -= carried;
        if (grows) {
          if (g != 0) grown.emplace_back(i, g);
          carried += g;
          continue;
        }
        cut = i;
        break;
      }
      if (!labels_indexed) {
        labels_indexed = true;
        label_at.clear(os.bucket_labels[b]);
        for (size_t k = 0; k < recs.size(); ++k)
          if (recs[k]->kind == STMT_LABEL) label_at.set(recs[k], long(k));
      }
      OutputStream::Jump j{i, long(i), long(i), width, false, 0};
      bool known = true;
      for (SymbolEntry* s : os.labels) {
        long at = -1;
        if (s->statement && !(s->statement->stream_marks & (STREAM_DONE | STREAM_DEFERRED))) {
          const long* place = label_at.find(s->statement);
          if (!place) {
            known = false;  // defined beyond the window
            break;
          }
          at = *place;
        }
        j.low = std::min(j.low, at);
        j.high = std::max(j.high, at);
      }
      if (!known) {
        cut = i;
        break;
      }
      // A jump whose labels all lie before the window (their places final)
      // that does not reach as things stand grows here, as the look after
      // the walk would grow it: growth only takes it further from them.
      // Otherwise its displacement is the one that look starts from.
      if (j.low < 0 && j.high == long(i) && !measure_reach(cx, r, carried, j) && grow_early() && names_target(*r) &&
          !mode_may_change(source_facts(cx, os), cx.adl)) {
        r->location += carried;
        const uint32_t g = relax_now(cx, r, segment);
        r->location -= carried;
        if (g != 0) grown.emplace_back(i, g);
        carried += g;
        continue;
      }
      jumps.push_back(j);
    }
    // Between two grown jumps everything moves by the growth before them.
    uint32_t by = 0;
    for (size_t g = 0; g < grown.size(); ++g) {
      by += grown[g].second;
      const size_t end = g + 1 < grown.size() ? grown[g + 1].first + 1 : recs.size();
      for (size_t k = grown[g].first + 1; k < end; ++k) move_record(recs[k], by);
    }
    // A jump reaching past the cut may grow with what lies there; a jump
    // that does not reach as things stand grows at the end.
    // Until the first change the displacements measured in the walk hold.
    for (bool changed = true, first = true; changed; first = false) {
      changed = false;
      for (const OutputStream::Jump& j : jumps) {
        if (j.at >= cut) break;
        StatementRecord* r = recs[j.at];
        if (r->stream_marks & STREAM_GROWN) continue;
        const int64_t d =
            first && j.measured ? j.displacement : displacement_now(cx, r, last_field_without_pad(*r)->value.get());
        if (!reaches(d, j.width) && grow_early() && names_target(*r) &&
            !mode_may_change(source_facts(cx, os), cx.adl)) {
          grow_jump(cx, recs, j.at, segment);
          changed = true;
          break;
        }
        bool cut_here = j.high >= long(cut) || !reaches(d, j.width);
        if (cut_here) {
          cut = j.at;
          changed = true;
          break;
        }
      }
    }
    for (size_t i = 0; i < cut; ++i) recs[i]->stream_marks |= STREAM_SETTLED;
  }
  cx.current_segment = saved_segment;
  cx.current_statement = saved_statement;
  cx.phase = saved_phase;
}

bool streaming_possible(AsmContext& cx, OutputStream& os) {
  DirectiveState& ds = directive_state(cx);
  if (ds.has_debug_directives || !ds.structs.empty() || cx.in_struct || cx.in_union || cx.settings.relist ||
      cx.settings.debug || cx.settings.items) {
    os.stopped = true;
    return false;
  }
  return true;
}

void set_debug_position(DebugWalkPrefix& d, const SymbolEntry* seg, uint32_t at) {
  if (d.last < d.positions.size() && d.positions[d.last].first == seg) {
    d.positions[d.last].second = at;  // records come in runs of one segment
    return;
  }
  for (size_t i = 0; i < d.positions.size(); ++i)
    if (d.positions[i].first == seg) {
      d.positions[i].second = at;
      d.last = i;
      return;
    }
  d.last = d.positions.size();
  d.positions.push_back({seg, at});
}

// The compiler debug information's walk over the records that leave the
// run in one attempt, kept in locals while they go by: of a run of items in
// one segment only the last one's end is stored (what storing each would
// leave), when the segment changes or the attempt's records are all done.
class DebugWalkNotes {
 public:
  explicit DebugWalkNotes(DebugWalkPrefix& d) : d_(d), current_(d.current) {}
  void note(const StatementRecord* r) {
    if (!current_ && r->owner && r->owner->kind == SYM_SEGMENT) current_ = r->owner;
    if (r->kind == STMT_ITEM || r->kind == STMT_DATA) {
      const SymbolEntry* seg = r->owner ? r->owner : current_;
      if (!held_ || seg != seg_) {
        store();
        seg_ = seg;
        held_ = true;
      }
      at_ = r->location + r->size;
    }
    if (r->kind == STMT_SEGMENT_SWITCH) current_ = r->owner;
  }
  void done() {
    store();
    d_.current = current_;
  }

 private:
  void store() {
    if (held_) set_debug_position(d_, seg_, at_);
    held_ = false;
  }
  DebugWalkPrefix& d_;
  SymbolEntry* current_;
  const SymbolEntry* seg_ = nullptr;
  uint32_t at_ = 0;
  bool held_ = false;
};

// A record as made, its lists keeping their storage for the next use.
static_assert(sizeof(StatementRecord) == 208, "reset_record sets every member of a statement record");
[[gnu::always_inline]] inline void reset_record(StatementRecord& r) {
  r.kind = 0;
  r.line = 0;
  r.file = 0;
  r.size = 0;
  r.location = 0;
  r.padbranch = 0;
  r.stream_marks = 0;
  r.words[0] = r.words[1] = r.words[2] = 0;
  r.file_name = nullptr;
  r.next_in_segment = r.prev_in_segment = r.next_in_run = nullptr;
  r.warning_rules = nullptr;
  r.owner = nullptr;
  r.instruction = nullptr;
  r.expr.reset();
  r.symbol = nullptr;
  r.fields.clear();
  r.data.clear();
  r.text.clear();
  r.messages.clear();
}

// A record let go, to be used again (null: none).
StatementRecord* take_free_record(OutputStream& os) {
  if (os.free_records.empty()) return nullptr;
  StatementRecord* r = os.free_records.back();
  os.free_records.pop_back();
  return r;
}

// Takes a record out of its segment's list; its storage is reused (an
// equate record stays, as equate-location nodes point at it).
[[gnu::always_inline]] inline void release_record(AsmContext& cx, OutputStream& os, StatementRecord* r,
                                                  const SymbolEntry*& cached, SegmentStream*& cached_stream) {
  if (r->owner && r->owner->seg) {
    Segment& s = *r->owner->seg;
    if (r->prev_in_segment) r->prev_in_segment->next_in_segment = r->next_in_segment;
    else if (s.first == r) s.first = r->next_in_segment;
    if (r->next_in_segment) r->next_in_segment->prev_in_segment = r->prev_in_segment;
    else if (s.last == r) s.last = r->prev_in_segment;
    if (r->owner != cached) {
      cached = r->owner;
      cached_stream = &os.segments[r->owner];
    }
    SegmentStream& ss = *cached_stream;
    s.records_left = true;
    if (r->kind == STMT_LABEL) ss.has_label = true;
    if (r->kind == STMT_EQUATE) ss.equates.push_back(r);
  }
  if (cx.message_statement == r) cx.message_statement = nullptr;
  if (cx.current_statement == r) cx.current_statement = nullptr;
  if (r->kind == STMT_EQUATE) {
    r->next_in_run = r->next_in_segment = r->prev_in_segment = nullptr;
    return;
  }
  if (r->kind == STMT_LABEL && r->symbol && r->symbol->statement == r) r->symbol->statement = nullptr;
  reset_record(*r);
  os.free_records.push_back(r);
}

// Takes the records before `upto` out of the lists. The records of lines
// that wait leave the run's list only.
void recycle(AsmContext& cx, OutputStream& os, StatementRecord* upto) {
  const SymbolEntry* cached = nullptr;
  SegmentStream* cached_stream = nullptr;
  while (cx.first_statement && cx.first_statement != upto) {
    StatementRecord* r = cx.first_statement;
    if (r->stream_marks & STREAM_DEFERRED) {
      int32_t i = os.attached.front();
      os.attached.pop_front();
      os.detached_now.push_back(i);
      OutputStream::Waiting& w = os.waiting[size_t(i)];
      os.orders_detached = w.order + 1;
      cx.first_statement = w.last->next_in_run;
      if (cx.last_statement == w.last) cx.last_statement = nullptr;
      w.last->next_in_run = nullptr;
      continue;
    }
    cx.first_statement = r->next_in_run;
    if (cx.last_statement == r) cx.last_statement = nullptr;
    release_record(cx, os, r, cached, cached_stream);
  }
}

// What a record that is not ready waits for: the first name in its values
// whose place is not final yet, or the equate record whose location is
// not; neither when nothing that can still change holds it (an operator the
// early fold does not take, a value out of range, a message its fold
// reports): such a line waits to the end.
struct Holder {
  SymbolEntry* name = nullptr;
  const StatementRecord* equate = nullptr;
  explicit operator bool() const { return name || equate; }
};

Holder held_by(AsmContext& cx, const AsmExpr* e, int depth = 0) {
  if (!e || depth > 200) return {};
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s || e->aux || (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) || final_label(cx, s)) return {};
      return {s, nullptr};
    }
    case OP_EQU_PC: {
      auto* st = static_cast<const StatementRecord*>(e->aux);
      if (st && !(st->stream_marks & (STREAM_SETTLED | STREAM_DONE | STREAM_DEFERRED))) return {nullptr, st};
      return {};
    }
    default:
      if (Holder held = held_by(cx, e->left, depth + 1)) return held;
      return held_by(cx, e->right, depth + 1);
  }
}

// Parks waiting line `i` on what holds `r`, a record of it that is not
// ready: on a name, it joins the chain of lines that starts at the name's
// entry; on an equate record, the record's list.
void park(AsmContext& cx, OutputStream& os, size_t i, const StatementRecord* r) {
  Holder held;
  for (const ItemField& f : r->fields)
    if (!held) held = held_by(cx, f.value.get());
  for (const DataEntry& d : r->data)
    if (!held) held = held_by(cx, d.value.get());
  if (!held) held = held_by(cx, r->expr.get());
  if (held.name) {
    os.waiting[i].parked_next = held.name->parked;
    held.name->parked = int32_t(i);
  } else if (held.equate) {
    os.parked_on_equates[held.equate].push_back(i);
  }
}

// The place of a label or of an equate record is final now: the lines
// parked on it are looked at again.
void wake(OutputStream& os, SymbolEntry* label) {
  for (int32_t k = std::exchange(label->parked, -1); k >= 0; k = os.waiting[size_t(k)].parked_next)
    os.woken.push_back(size_t(k));
}
void wake(OutputStream& os, const StatementRecord* equate) {
  if (os.parked_on_equates.empty()) return;
  auto it = os.parked_on_equates.find(equate);
  if (it == os.parked_on_equates.end()) return;
  os.woken.insert(os.woken.end(), it->second.begin(), it->second.end());
  os.parked_on_equates.erase(it);
}

// Nodes a fix-up can describe: nothing in them but their operator, their
// children and, for a name, its entry.
bool bare(const AsmExpr* e) { return !e->aux && !e->segment && e->fvalue == SoftFloat{}; }
bool bare_const(const AsmExpr* e) { return is_const(e) && !e->left && !e->right && !e->symbol && bare(e); }
bool bare_name(const AsmExpr* e) {
  return e && (e->op == OP_SYMBOL || e->op == OP_SYMBOL1 || e->op == OP_SYMBOL2) && e->symbol && !e->left &&
         !e->right && e->value == 0 && bare(e);
}
bool bare_op(const AsmExpr* e, int32_t op) {
  return e && e->op == op && e->left && e->right && !e->symbol && e->value == 0 && bare(e);
}

// Describes an item's field for a fix-up: a constant, or the name alone,
// masked, or shifted right and masked. The name must be the one `name`
// holds already (null: any, which it then holds).
bool describe_field(const ItemField& f, FixupForm::Field& out, const AsmExpr*& name) {
  const AsmExpr* e = f.value.get();
  if (!e || f.check) return false;  // a check still owed stays with the record
  out.first = f.first;
  out.width = f.width;
  if (bare_const(e)) {
    out.shape = FixupForm::CONSTANT;
    out.value = e->value;
    out.shift = f.constant != 0;  // its number: the value, or none (a field a grown jump made)
    return f.constant == 0 || f.constant == e->value;
  }
  if (f.constant != 0) return false;
  const AsmExpr* n = e;
  bool masked = false, shifted = false;
  if (bare_op(n, OP_AND) && bare_const(n->right)) {
    masked = true;
    out.value = n->right->value;
    n = n->left;
  }
  if (bare_op(n, OP_SHR) && bare_const(n->right) && n->right->value >= 0 && n->right->value < 256) {
    shifted = true;
    out.shift = uint8_t(n->right->value);
    n = n->left;
  }
  out.shape = shifted ? (masked ? FixupForm::NAME_SHIFTED_MASKED : FixupForm::NAME_SHIFTED)
                      : (masked ? FixupForm::NAME_MASKED : FixupForm::NAME);
  if (!bare_name(n) || (name && (name->symbol != n->symbol || name->op != n->op))) return false;
  name = n;
  return true;
}

ExprRef operator_node(int32_t op, const ExprRef& a, const ExprRef& b) {
  AsmExpr* e = new AsmExpr;
  e->op = op;
  e->left = a.get();
  e->right = b.get();
  ExprRef::retain(e->left);
  ExprRef::retain(e->right);
  return ExprRef(e);
}

// The record a fix-up stands for, made again (in no list).
StatementRecord* record_of_fixup(AsmContext& cx, OutputStream& os, const WaitingFixup& w) {
  const FixupForm& f = os.fixup_forms[w.form];
  StatementRecord* r = take_free_record(os);
  if (!r) r = &cx.statement_store.emplace_back();
  r->kind = STMT_ITEM;
  r->line = w.line;
  r->file = w.file;
  r->size = f.size;
  r->location = w.location;
  r->stream_marks = w.marks;
  r->file_name = f.file_name;
  r->warning_rules = f.warning_rules;
  r->owner = f.owner;
  r->instruction = f.instruction;
  AsmExpr* n = new AsmExpr;
  n->op = f.symbol_op;
  n->symbol = w.symbol;
  ExprRef name(n);
  for (int k = 0; k < f.count; ++k) {
    const FixupForm::Field& d = f.fields[k];
    ExprRef v;
    switch (d.shape) {
      case FixupForm::CONSTANT: v = shared_const(cx, d.value); break;
      case FixupForm::NAME: v = name; break;
      case FixupForm::NAME_MASKED: v = operator_node(OP_AND, name, shared_const(cx, d.value)); break;
      case FixupForm::NAME_SHIFTED: v = operator_node(OP_SHR, name, shared_const(cx, d.shift)); break;
      default:
        v = operator_node(OP_AND, operator_node(OP_SHR, name, shared_const(cx, d.shift)), shared_const(cx, d.value));
        break;
    }
    r->fields.emplace_back(d.first, d.width, std::move(v)).constant =
        d.shape == FixupForm::CONSTANT && d.shift ? d.value : 0;
  }
  return r;
}

void drop_record(OutputStream& os, StatementRecord* r) {
  reset_record(*r);
  os.free_records.push_back(r);
}

bool same_form(const FixupForm& a, const FixupForm& b) {
  if (a.owner != b.owner || a.file_name != b.file_name || a.warning_rules != b.warning_rules ||
      a.instruction != b.instruction || a.size != b.size || a.symbol_op != b.symbol_op || a.count != b.count)
    return false;
  for (int k = 0; k < a.count; ++k) {
    const FixupForm::Field &x = a.fields[k], &y = b.fields[k];
    if (x.first != y.first || x.width != y.width || x.shape != y.shape || x.shift != y.shift || x.value != y.value)
      return false;
  }
  return true;
}

// The number of `form` among the forms kept (added when new), found by
// its hash.
uint32_t form_number_kept(OutputStream& os, const FixupForm& form) {
  size_t h = std::hash<const void*>()(form.instruction);
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  mix(uint64_t(reinterpret_cast<uintptr_t>(form.owner)));
  mix(uint64_t(reinterpret_cast<uintptr_t>(form.file_name)));
  mix(uint64_t(reinterpret_cast<uintptr_t>(form.warning_rules)));
  mix(uint64_t(form.size) << 16 | uint64_t(form.symbol_op) << 8 | form.count);
  for (int k = 0; k < form.count; ++k) {
    const FixupForm::Field& f = form.fields[k];
    mix(uint64_t(f.first) | uint64_t(f.width) << 8 | uint64_t(f.shape) << 16 | uint64_t(f.shift) << 24 |
        uint64_t(uint32_t(f.value)) << 32);
  }
  auto [from, to] = os.fixup_form_index.equal_range(h);
  for (auto it = from; it != to; ++it)
    if (same_form(os.fixup_forms[it->second], form)) return it->second;
  uint32_t n = uint32_t(os.fixup_forms.size());
  os.fixup_forms.push_back(form);
  os.fixup_form_index.emplace(h, n);
  return n;
}

// The number of `form` among the forms kept (added when new). The two
// forms met last are asked first: lines of a few instructions take turns.
uint32_t form_number(OutputStream& os, const FixupForm& form) {
  for (uint32_t n : os.recent_forms)
    if (n < os.fixup_forms.size() && same_form(os.fixup_forms[n], form)) return n;
  const uint32_t n = form_number_kept(os, form);
  os.recent_forms[1] = os.recent_forms[0];
  os.recent_forms[0] = n;
  return n;
}

// Turns waiting line `w` into a fix-up when it is a single item that waits
// for one name's value in fields a fix-up describes, with a hole in the
// object spill; its record leaves its segment's list and is reused.
void wait_as_fixup(AsmContext& cx, OutputStream& os, OutputStream::Waiting& w) {
  StatementRecord* r = w.first;
  if (!r || r != w.last || r->next_in_run || w.first_hole < 0 || !(r->stream_marks & STREAM_HOLE)) return;
  if (r->kind != STMT_ITEM || r->padbranch != 0 || r->expr || r->symbol || !r->data.empty() || !r->text.empty() ||
      !r->messages.empty() || !r->owner || !r->owner->seg || r->words[0] || r->words[1] || r->words[2])
    return;
  if (r == cx.current_statement || r == cx.message_statement) return;
  if (r->fields.size() > size_t(FixupForm::kMostFields)) return;
  FixupForm form;
  const AsmExpr* name = nullptr;
  for (size_t k = 0; k < r->fields.size(); ++k)
    if (!describe_field(r->fields[k], form.fields[k], name)) return;
  if (!name) return;
  form.count = uint8_t(r->fields.size());
  form.symbol_op = uint8_t(name->op);
  form.owner = r->owner;
  form.file_name = r->file_name;
  form.warning_rules = r->warning_rules;
  form.instruction = r->instruction;
  form.size = r->size;
  WaitingFixup f;
  f.form = form_number(os, form);
  f.symbol = name->symbol;
  f.line = r->line;
  f.location = r->location;
  f.file = r->file;
  f.marks = r->stream_marks & uint16_t(~kFieldsFit);  // the fields come back as trees
  int32_t at;
  if (os.free_fixups >= 0) {
    at = os.free_fixups;
    os.free_fixups = os.fixups[size_t(at)].line;
    os.fixups[size_t(at)] = f;
  } else {
    at = int32_t(os.fixups.size());
    os.fixups.push_back(f);
  }
  const SymbolEntry* cached = nullptr;
  SegmentStream* cached_stream = nullptr;
  release_record(cx, os, r, cached, cached_stream);
  w.first = w.last = nullptr;
  w.fixup = at;
  ++os.fixups_waiting;
}

// A waiting line is done: its entry is free for a later one.
void free_waiting(OutputStream& os, size_t i) {
  OutputStream::Waiting& w = os.waiting[i];
  w.first = w.last = nullptr;
  w.fixup = -1;
  w.parked_next = os.free_waiting;
  os.free_waiting = int32_t(i);
}

void end_fixup(OutputStream& os, OutputStream::Waiting& w) {
  os.fixups[size_t(w.fixup)].line = os.free_fixups;  // the entries not in use are chained
  os.free_fixups = w.fixup;
  w.fixup = -1;
  --os.fixups_waiting;
}

// Whether the record a fix-up stands for is ready as its fields stand, as
// record_ready finds it through final_as_is: its label is final in a
// relocatable segment and its numbers fit their fields. Its object bytes
// are then written from the fix-up (fill_fixup_hole), without the record.
bool fixup_ready_as_is(AsmContext& cx, const WaitingFixup& w, const FixupForm& form) {
  if (!(w.marks & (STREAM_SETTLED | STREAM_DEFERRED))) return false;
  const SymbolEntry* s = w.symbol;
  if (!s || !final_label(cx, s) || s->place->seg->absolute) return false;
  for (int k = 0; k < form.count; ++k) {
    const FixupForm::Field& d = form.fields[k];
    if (d.shape == FixupForm::CONSTANT && !in_range(d.value, d.width)) return false;
  }
  return true;
}

// A line waiting as a fix-up that was woken: done when its record, made
// again, is ready, else parked again.
void complete_fixup(AsmContext& cx, OutputStream& os, size_t i) {
  OutputStream::Waiting& w = os.waiting[i];
  const WaitingFixup& fixup = os.fixups[size_t(w.fixup)];
  const FixupForm& form = os.fixup_forms[fixup.form];
  if (fixup_ready_as_is(cx, fixup, form)) {
    if (os.object) os.object->fill_fixup_hole(cx, w.first_hole, form, fixup);
    ++os.records_done;
    end_fixup(os, w);
    free_waiting(os, i);
    return;
  }
  StatementRecord* r = record_of_fixup(cx, os, fixup);
  if (record_ready(cx, os, r)) {
    r->stream_marks = uint16_t((r->stream_marks & ~STREAM_DEFERRED) | STREAM_DONE);
    if (os.object) os.object->fill_hole(cx, w.first_hole, *r);
    ++os.records_done;
    end_fixup(os, w);
    free_waiting(os, i);
  } else {
    park(cx, os, i, r);
  }
  drop_record(os, r);
}

// The end: each line still waiting as a fix-up has its record again, in
// its segment's list where it was (before the records of the later lines
// that wait, and before those not done).
void restore_fixups(AsmContext& cx, OutputStream& os) {
  if (!os.fixups_waiting) return;
  std::unordered_map<const SymbolEntry*, StatementRecord*> before;  // per segment
  std::vector<StatementRecord*> line;
  std::vector<size_t> live;  // the lines still waiting, the last first
  for (size_t i = 0; i < os.waiting.size(); ++i)
    if (os.waiting[i].first || os.waiting[i].fixup >= 0) live.push_back(i);
  std::sort(live.begin(), live.end(), [&](size_t a, size_t b) { return os.waiting[a].order > os.waiting[b].order; });
  for (size_t i : live) {
    OutputStream::Waiting& w = os.waiting[i];
    if (w.first) {
      line.clear();
      for (StatementRecord* r = w.first; r; r = r == w.last ? nullptr : r->next_in_run) line.push_back(r);
      for (size_t k = line.size(); k-- > 0;)  // the line's first record in each segment
        if (line[k]->owner && line[k]->owner->seg) before[line[k]->owner] = line[k];
      continue;
    }
    if (w.fixup < 0) continue;
    StatementRecord* r = record_of_fixup(cx, os, os.fixups[size_t(w.fixup)]);
    Segment& seg = *r->owner->seg;
    auto [it, fresh] = before.try_emplace(r->owner, nullptr);
    if (fresh) {
      StatementRecord* q = seg.first;
      while (q && (q->stream_marks & STREAM_DEFERRED)) q = q->next_in_segment;
      it->second = q;
    }
    StatementRecord* next = it->second;
    r->next_in_segment = next;
    r->prev_in_segment = next ? next->prev_in_segment : seg.last;
    if (r->prev_in_segment) r->prev_in_segment->next_in_segment = r;
    else seg.first = r;
    if (next) next->prev_in_segment = r;
    else seg.last = r;
    it->second = r;
    w.first = w.last = r;
    end_fixup(os, w);
  }
}

// Completes the lines that waited whose values are known now: their object
// bytes fill their holes, their rows are listed, their records go. Only
// the lines woken since the last time are looked at; one still held is
// parked again on what holds it now.
void complete_waiting(AsmContext& cx, OutputStream& os) {
  if (os.woken.empty()) return;
  std::vector<size_t> woken = std::move(os.woken);
  os.woken.clear();
  // In source order (the listing lists the lines done in that order), each once.
  std::sort(woken.begin(), woken.end(), [&](size_t a, size_t b) { return os.waiting[a].order < os.waiting[b].order; });
  woken.erase(std::unique(woken.begin(), woken.end()), woken.end());
  bool genobj = os.object && cx.settings.genobj;
  std::vector<size_t> done;
  std::vector<StatementRecord*> done_records;
  for (size_t i : woken) {
    if (os.waiting[i].order >= os.orders_detached) {
      os.woken.push_back(i);  // still in the run's list: looked at once out of it
      continue;
    }
    OutputStream::Waiting& w = os.waiting[i];
    if (w.fixup >= 0) {
      complete_fixup(cx, os, i);
      continue;
    }
    if (!w.first) continue;
    const StatementRecord* holder = nullptr;
    for (StatementRecord* r = w.first; r && !holder; r = r->next_in_run)
      if (!(r->stream_marks & STREAM_DONE) && !record_ready(cx, os, r)) holder = r;
    if (holder) {
      park(cx, os, i, holder);
      continue;
    }
    long hole = w.first_hole;  // its holes are numbered in the order of its records
    for (StatementRecord* r = w.first; r; r = r->next_in_run) {
      if (!(r->stream_marks & STREAM_DEFERRED)) continue;
      r->stream_marks = uint16_t((r->stream_marks & ~STREAM_DEFERRED) | STREAM_DONE);
      if (r->stream_marks & STREAM_HOLE) {
        if (genobj) os.object->fill_hole(cx, hole, *r);
        ++hole;
      }
      ++os.records_done;
      done_records.push_back(r);
    }
    done.push_back(i);
  }
  if (os.listing_rows && !done.empty()) {
    EndPhase end(cx);
    os.listing_rows->waiting_done(done_records);
  }
  const SymbolEntry* cached = nullptr;
  SegmentStream* cached_stream = nullptr;
  for (size_t i : done) {
    OutputStream::Waiting& w = os.waiting[i];
    for (StatementRecord* r = w.first; r;) {
      StatementRecord* next = r->next_in_run;
      release_record(cx, os, r, cached, cached_stream);
      r = next;
    }
    free_waiting(os, i);
  }
}

void open_spills(AsmContext& cx, OutputStream& os) {
  os.spills_open = true;
  if (cx.settings.genobj) {
    if (os.writers.open_object) os.object = os.writers.open_object(cx);
    if (!os.object) {
      os.stopped = true;  // no room for the object's bytes: the records stay
      return;
    }
  }
  if (cx.settings.list) {
    if (os.writers.open_listing) os.listing_rows = os.writers.open_listing(cx);
    if (!os.listing_rows) os.stopped = true;  // no rows without the listing's writer: the records stay
  }
}

// A record of a ready line is done: its marks, the debug walk, the count,
// and what waited for its label or equate.
inline void done_ready(OutputStream& os, DebugWalkNotes& walk, StatementRecord* r) {
  r->stream_marks = uint16_t((r->stream_marks & ~(STREAM_SETTLED | STREAM_READY)) | STREAM_DONE);
  walk.note(r);
  ++os.records_done;
  if (r->kind == STMT_LABEL && r->symbol) wake(os, r->symbol);
  else if (r->kind == STMT_EQUATE) wake(os, r);
}

// The run of whole source lines from `g` on whose records are all ready,
// done as attempt does a ready line; answers the first line that is not
// (null: the window's end), with `asked` its first record not ready. Kept
// apart from attempt, whose other lines need much more state: most lines
// are done here, in a loop that keeps its few values in registers.
[[gnu::noinline]] StatementRecord* ready_lines(AsmContext& cx, OutputStream& os, StatementRecord* g,
                                               StatementRecord* last, DebugWalkNotes& walk,
                                               StatementRecord*& spill_first, StatementRecord*& spill_last,
                                               StatementRecord*& asked) {
  while (g) {
    // A line of one record (the most) in one pass.
    StatementRecord* after = g == last ? nullptr : g->next_in_run;
    if (!after || (after->stream_marks & STREAM_GROUP_START)) {
      if (!record_ready(cx, os, g)) {
        asked = g;
        return g;
      }
      if (!spill_first) spill_first = g;
      spill_last = g;
      done_ready(os, walk, g);
      g = after;
      continue;
    }
    StatementRecord* end = g;
    StatementRecord* next = nullptr;
    for (StatementRecord* r = g;; r = r->next_in_run) {
      if (r != g && (r->stream_marks & STREAM_GROUP_START)) {
        next = r;
        break;
      }
      if (!record_ready(cx, os, r)) {
        asked = r;
        return g;
      }
      r->stream_marks |= STREAM_READY;
      end = r;
      if (r == last) break;
    }
    if (!spill_first) spill_first = g;
    spill_last = end;
    for (StatementRecord* r = g;; r = r->next_in_run) {
      done_ready(os, walk, r);
      if (r == end) break;
    }
    g = next;
  }
  return nullptr;
}

// Completes what can be completed of the source lines read so far. Kept
// out of make_record, which every record goes through: a call every few
// lines costs less than the registers all of them would save and restore.
[[gnu::noinline]] void attempt(AsmContext& cx, OutputStream& os) {
  StatementRecord* last = cx.last_statement;
  StatementRecord* first = os.limit;
  if (!first || !last || !streaming_possible(cx, os)) return;
  if (!os.spills_open) {
    open_spills(cx, os);
    if (os.stopped) return;
  }
  settle_window(cx, os, first, last);
  // Whole source lines (groups) at a time: done when every record is
  // ready, waiting when those that are not can wait, else the end.
  StatementRecord* stop = nullptr;
  bool genobj = os.object && cx.settings.genobj;
  StatementRecord* spill_first = nullptr;  // the done lines not yet spilled
  StatementRecord* spill_last = nullptr;
  DebugWalkNotes walk(os.debug);
  for (StatementRecord* g = first; g;) {
    StatementRecord* asked = nullptr;  // a record of g's found not ready
    g = ready_lines(cx, os, g, last, walk, spill_first, spill_last, asked);
    if (!g) break;
    bool ready = true, can = true;
    StatementRecord* end = nullptr;  // the group's last record
    StatementRecord* next = nullptr;
    StatementRecord* holder = nullptr;  // its first record not ready
    for (StatementRecord* r = g;; r = r->next_in_run) {
      if (r != g && (r->stream_marks & STREAM_GROUP_START)) {
        next = r;
        break;
      }
      end = r;
      // The records before `asked` were found ready, `asked` was not: each
      // is asked once.
      if (r != asked && !(r->stream_marks & STREAM_READY) && record_ready(cx, os, r)) r->stream_marks |= STREAM_READY;
      if (!(r->stream_marks & STREAM_READY)) {
        if (ready) holder = r;
        ready = false;
        can = can && can_wait(r);
      } else if (r->kind == STMT_INCLUDE) {
        can = false;  // the lines after it come from the file it opens
      }
      if (r == last) break;
    }
    if (!ready && !can) {
      stop = g;
      break;
    }
    // The object bytes of done lines go to the spill a run of lines at a
    // time; a line that waits ends the run (the spill keeps their order).
    if (ready) {
      if (!spill_first) spill_first = g;
      spill_last = end;
    } else if (genobj && spill_first) {
      os.object->records_done(cx, spill_first, spill_last);
      spill_first = nullptr;
    }
    long first_hole = -1;
    for (StatementRecord* r = g;; r = r->next_in_run) {
      bool wait = !(r->stream_marks & STREAM_READY);
      r->stream_marks =
          uint16_t((r->stream_marks & ~(STREAM_SETTLED | STREAM_READY)) | (ready ? STREAM_DONE : STREAM_DEFERRED));
      walk.note(r);
      if (genobj && !ready) {
        if (wait && (r->kind == STMT_ITEM || r->kind == STMT_DATA)) {
          long hole = os.object->leave_hole(cx, *r);
          if (hole >= 0) {
            r->stream_marks |= STREAM_HOLE;
            if (first_hole < 0) first_hole = hole;
          }
        } else {
          os.object->record_done(cx, *r);
        }
      }
      if (ready) ++os.records_done;
      if (r->kind == STMT_LABEL && r->symbol) wake(os, r->symbol);
      else if (r->kind == STMT_EQUATE) wake(os, r);
      if (r == end) break;
    }
    if (!ready) {
      OutputStream::Waiting w{g, end, int32_t(first_hole), -1, os.lines_waited++, -1};
      size_t i;
      if (os.free_waiting >= 0) {
        i = size_t(os.free_waiting);
        os.free_waiting = os.waiting[i].parked_next;
        os.waiting[i] = w;
      } else {
        i = os.waiting.size();
        os.waiting.push_back(w);
      }
      os.attached.push_back(int32_t(i));
      park(cx, os, i, holder);
    }
    g = next;
  }
  walk.done();
  if (genobj && spill_first) os.object->records_done(cx, spill_first, spill_last);
  for (StatementRecord* r = stop; r; r = r->next_in_run) r->stream_marks &= uint16_t(~(STREAM_SETTLED | STREAM_READY));
  os.limit = stop;
  os.attempt_every = stop == first ? std::min(os.attempt_every * 2, kMostBetween) : os.first_attempt;
  StatementRecord* listed = stop;
  if (os.listing_rows) {
    EndPhase end(cx);  // the values listed are the end's
    int stop_file = stop ? stop->file : cx.current_file_index;
    int stop_line = stop ? stop->line : cx.line_number;
    listed = os.listing_rows->list_before(stop, stop_file, stop_line);
  }
  os.detached_now.clear();
  recycle(cx, os, listed);
  complete_waiting(cx, os);
  // The lines that wait on from this attempt: as fix-ups where they can.
  if (genobj && !os.listing_rows)
    for (int32_t i : os.detached_now) wait_as_fixup(cx, os, os.waiting[size_t(i)]);
}

}  // namespace

OutputStream::~OutputStream() = default;

void start_output_stream(AsmContext& cx, const StreamWriters& writers) {
  auto stream = std::make_unique<OutputStream>();
  stream->writers = writers;
  cx.record_listener = stream.get();
  layout_state(cx).stream = std::move(stream);
}

OutputStream* output_stream(AsmContext& cx) {
  if (!cx.layout_state) return nullptr;
  return static_cast<OutputStream*>(static_cast<LayoutState&>(*cx.layout_state).stream.get());
}

std::FILE* open_spill_file(const std::string& path) {
  // A file without a name where the folder's file system can make one: a
  // run stopped at any point leaves nothing behind. Elsewhere it is named
  // and removed at once.
#ifdef O_TMPFILE
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    std::FILE* f = ::fdopen(unnamed, "w+b");
    if (!f) ::close(unnamed);
    return f;
  }
#endif
  std::string name = path + ".XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return nullptr;
  ::unlink(name.c_str());
  std::FILE* f = ::fdopen(fd, "w+b");
  if (!f) ::close(fd);
  return f;
}

namespace {

void stream_first_look(AsmContext& cx, OutputStream& os) {
  os.scanned = true;
  if (sources_name_structures(cx, cx.source_name, size_t(1) << 16, nullptr, &os.includes_named)) os.stopped = true;
  os.early_sizing = cx.settings.sdiopt;
}

// The facts are read once, when a jump first looks like growing early:
// sources without far jumps are not read again.
const SourceFacts& source_facts(AsmContext& cx, OutputStream& os) {
  if (!os.facts_read) {
    os.facts_read = true;
    // A scan that stopped short (a file no longer there, an include it
    // cannot follow) knows nothing of the rest: nothing grows early.
    // A file of up to 16 megabytes is read whole, larger ones in blocks of
    // that size, each looked at on a few threads, a part on each: one
    // round of threads for the file, not one for each megabyte.
    // A source the first look found to include nothing is looked at for
    // the facts alone.
    const size_t whole = size_t(1) << 24;
    if (os.includes_named ? sources_name_structures(cx, cx.source_name, whole, &os.facts)
                          : facts_of_plain_source(cx, cx.source_name, whole, &os.facts))
      os.facts.mode_changes = true;
  }
  return os.facts;
}

}  // namespace

// Every record is made here: the first of a source line may complete the
// lines before it, and starts the line's group.
StatementRecord& OutputStream::make_record(AsmContext& cx) {
  if (!scanned) stream_first_look(cx, *this);
  const bool first_of_line = !stopped && !cx.current_macro_line && cx.lines_assembled != last_line;
  if (first_of_line) {
    last_line = cx.lines_assembled;
    if (++lines_since >= attempt_every) {
      lines_since = 0;
      attempt(cx, *this);
    }
  }
  StatementRecord* reused = take_free_record(*this);
  StatementRecord& r = reused ? *reused : cx.statement_store.emplace_back();
  if (first_of_line) r.stream_marks = STREAM_GROUP_START;
  if (!limit) limit = &r;
  return r;
}

void stream_stop(AsmContext& cx) {
  OutputStream* os = output_stream(cx);
  if (!os) return;
  restore_fixups(cx, *os);
  os->stopped = true;
  for (SymbolEntry* s : os->externals) s->defined = 1;
  // The object's end needs only the records of the holes still open: they
  // are handed over, and the entries of the waiting lines go before the
  // end's buffers come. No line is parked or woken any more.
  if (os->object) {
    std::vector<std::pair<long, const StatementRecord*>> holes;
    for (const OutputStream::Waiting& w : os->waiting) {
      if (!w.first || w.first_hole < 0) continue;
      long hole = w.first_hole;  // a line's holes are numbered in the order of its records
      for (const StatementRecord* r = w.first; r; r = r == w.last ? nullptr : r->next_in_run)
        if (r->stream_marks & STREAM_HOLE) holes.push_back({hole++, r});
    }
    os->object->holes_left(holes);
  }
  for (const OutputStream::Waiting& w : os->waiting) os->lines_left += w.first != nullptr;
  os->most_waiting = os->waiting.size();
  os->most_fixups = os->fixups.size();
  os->fixup_form_count = os->fixup_forms.size();
  std::deque<OutputStream::Waiting>().swap(os->waiting);
  std::deque<WaitingFixup>().swap(os->fixups);
  std::vector<FixupForm>().swap(os->fixup_forms);
  std::unordered_multimap<size_t, uint32_t>().swap(os->fixup_form_index);
  os->free_waiting = os->free_fixups = -1;
  os->attached.clear();
  os->detached_now.clear();
  os->woken.clear();
  os->parked_on_equates.clear();
}

const SegmentStream* stream_segment(AsmContext& cx, const SymbolEntry* segment) {
  OutputStream* os = output_stream(cx);
  if (!os) return nullptr;
  auto it = os->segments.find(segment);
  return it == os->segments.end() ? nullptr : &it->second;
}
