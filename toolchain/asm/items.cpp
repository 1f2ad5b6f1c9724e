// Items and pack actions: operand records carry pending fields, which become
// the statement's settled bit fields; closing the item sorts, folds, checks
// and merges them and places the statement in its segment.
//
// Layer: statements (README.md).
#include "items.h"

#include <algorithm>

#include "messages.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"
#include "values.h"

#if __has_include("encoder.h")
#include "encoder.h"
#define VELMORA_ITEMS_HAS_ENCODER 1
#endif

namespace {

// Replaces every position placeholder of the tree by the position.
void substitute_position(AsmExpr* e, int32_t position, int depth) {
  if (!e || depth > 200) return;
  if (e->op == OP_POSITION) {
    e->op = OP_CONST;
    e->value = position;
    return;
  }
  if (is_symbol_ref(e) || e->op == OP_EQU_PC || e->op == OP_CONST) return;  // a constant has no operands
  substitute_position(e->left, position, depth + 1);
  substitute_position(e->right, position, depth + 1);
}

}  // namespace

void add_pack_action(AsmContext&, TokenValue& record, const ExprRef& first_bit, const ExprRef& last_bit,
                     const ExprRef& value) {
  AsmPackAction a;
  // A constant position needs no tree: it is kept as a number.
  if (is_const(first_bit.get())) a.first_base = first_bit->value;
  else a.first_bit = first_bit;
  if (is_const(last_bit.get())) a.last_base = last_bit->value;
  else a.last_bit = last_bit;
  a.value = value;
  record.pack.push_back(std::move(a));
}

void add_pack_action(AsmContext&, TokenValue& record, int32_t first_base, int32_t first_per_position, int32_t last_base,
                     int32_t last_per_position, const ExprRef& value) {
  append_pack_action(record, first_base, first_per_position, last_base, last_per_position).value = value;
}

void make_pack_room(std::vector<AsmPackAction>& pack) { pack.reserve(pack.capacity() < 4 ? 8 : 2 * pack.capacity()); }

namespace {

// A new field replaces every pending field it overlaps; it is added last.
void remove_overlapped(std::vector<ItemField>& f, int first, int width) {
  int last = first + width - 1;
  size_t out = 0;
  const size_t n = f.size();
  for (size_t i = 0; i < n; ++i) {
    if (field_overlaps(f[i], first, last)) continue;
    if (out != i) f[out] = std::move(f[i]);
    ++out;
  }
  if (out != n) f.erase(f.begin() + std::ptrdiff_t(out), f.end());
}

__attribute__((noinline)) void make_field_room(std::vector<ItemField>& f) {
  f.reserve(f.capacity() < 4 ? 8 : 2 * f.capacity());
}

// Makes way for a new field: the pending fields it overlaps are removed (the
// usual case, none overlapped, is decided without moving anything).
inline void make_way(std::vector<ItemField>& f, int first, int width) {
  const int last = first + width - 1;
  for (const ItemField& x : f) {
    if (field_overlaps(x, first, last)) {
      remove_overlapped(f, first, width);
      return;
    }
  }
}

}  // namespace

// An action whose value or bit positions are expressions.
__attribute__((noinline)) void apply_expression_action(AsmContext& cx, AsmPackAction& a, int32_t position) {
  // A constant value holds no position.
  if (a.value && a.value->op != OP_CONST) substitute_position(a.value.get(), position, 0);
  int32_t first = a.first_base + a.first_per_position * position;
  int32_t last = a.last_base + a.last_per_position * position;
  bool ok = true;
  if (a.first_bit) {
    substitute_position(a.first_bit.get(), position, 0);
    eval_in_place(cx, a.first_bit);
    if (is_const(a.first_bit.get())) first = a.first_bit->value;
    else {
      asm_warning(cx, 75, "Non-constant start bit");
      ok = false;
    }
  }
  if (a.last_bit) {
    substitute_position(a.last_bit.get(), position, 0);
    eval_in_place(cx, a.last_bit);
    if (is_const(a.last_bit.get())) last = a.last_bit->value;
    else {
      asm_warning(cx, 75, "Non-constant end bit");
      ok = false;
    }
  }
  if (!ok) return;
  // The list is cleared after the flush: its values may be moved out.
  if (a.value) {
    add_field(cx, first, last - first + 1, std::move(a.value));
    if (a.check) {
      ItemField& f = cx.statement_fields.back();
      f.check = a.check;
      f.check_operand = a.check_operand;
    }
  } else {
    add_constant_field(cx, first, last - first + 1, a.constant);
  }
}

void apply_pack_actions(AsmContext& cx, TokenValue& record, int32_t position, int32_t) {
  flush_pack_actions(cx, record, position);
}

namespace {

// Orders the fields by their first bit as std::sort does for the few fields
// of a statement (a stable insertion sort), without its set-up.
void sort_fields(std::vector<ItemField>& f) {
  auto by_first = [](const ItemField& a, const ItemField& b) { return a.first < b.first; };
  const size_t n = f.size();
  if (n > 16) {
    if (!std::is_sorted(f.begin(), f.end(), by_first)) std::sort(f.begin(), f.end(), by_first);
    return;
  }
  for (size_t i = 1; i < n; ++i) {
    if (f[i].first >= f[i - 1].first) continue;
    ItemField moving = std::move(f[i]);
    size_t j = i;
    for (; j > 0 && moving.first < f[j - 1].first; --j) f[j] = std::move(f[j - 1]);
    f[j] = std::move(moving);
  }
}

}  // namespace

void add_field(AsmContext& cx, int first, int width, ExprRef value) {
  std::vector<ItemField>& f = cx.statement_fields;
  make_way(f, first, width);
  f.emplace_back(uint8_t(first), uint8_t(width), std::move(value));
}

void add_constant_field(AsmContext& cx, int first, int width, int32_t value) {
  std::vector<ItemField>& f = cx.statement_fields;
  make_way(f, first, width);
  if (f.size() == f.capacity()) make_field_room(f);
  f.emplace_back(uint8_t(first), uint8_t(width), value);
}

namespace {

// Two constant fields side by side become one while they fit in 32 bits:
// the second's bits go below the first's.
inline bool merge_constants(uint8_t first, uint8_t& width, int32_t& value, uint8_t next_first, uint8_t next_width,
                            int32_t next_value) {
  if (first + width != next_first || width + next_width > 32) return false;
  uint32_t mask = next_width >= 32 ? 0xffffffffu : (1u << next_width) - 1;
  uint32_t merged = (width + next_width >= 32 && next_width >= 32 ? 0u : uint32_t(value) << next_width) |
                    (uint32_t(next_value) & mask);
  width = uint8_t(width + next_width);
  value = int32_t(merged);
  return true;
}

// The range check of a constant field, with the in-range case decided here.
inline void check_constant(AsmContext& cx, int32_t value, int width) {
  if (width >= 32) return;
  int32_t rest = value >> width;
  if (rest != 0 && rest != -1) check_constant_field_range(cx, value, width);
}

// A settled constant field while it is a plain number.
struct Number {
  uint8_t first, width;
  int32_t value;
};
constexpr size_t kMostNumbers = 16;

// A small array of settling fields ordered as sort_fields orders them
// (stable, by first bit). A flush places an operand's fields newest first,
// so they often come in falling order: reversed then.
template <typename Field>
inline void order_by_first(Field* a, size_t n) {
  size_t falling = 1;
  while (falling < n && a[falling].first < a[falling - 1].first) ++falling;
  if (falling == n) {
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
    return;
  }
  for (size_t i = 1; i < n; ++i) {
    Field moving = a[i];
    size_t j = i;
    for (; j > 0 && moving.first < a[j - 1].first; --j) a[j] = a[j - 1];
    a[j] = moving;
  }
}

// The plan of a layout: settle_numbers' order and merges worked out once on
// the layout. False when the layout has a field of no width (such a field
// takes the long way).
bool make_plan(SettlePlan& p, uint64_t firsts, uint64_t widths, size_t n) {
  uint8_t order[SettlePlan::kMost];
  for (size_t i = 0; i < n; ++i) {
    if (uint8_t(widths >> (8 * i)) == 0) return false;
    // Stable, by first bit, as sort_fields orders them.
    size_t j = i;
    for (; j > 0 && uint8_t(firsts >> (8 * i)) < uint8_t(firsts >> (8 * order[j - 1])); --j) order[j] = order[j - 1];
    order[j] = uint8_t(i);
  }
  p = SettlePlan{};
  p.firsts = firsts;
  p.widths = widths;
  p.count = uint8_t(n);
  // Side by side fields merge while the merged field fits in 32 bits; the
  // earlier field's bits go above the later's. Only the first field of a
  // merged field keeps its bits above its width.
  size_t k = 0;
  for (size_t s = 0; s < n; ++s) {
    const size_t i = order[s];
    const uint8_t first = uint8_t(firsts >> (8 * i)), width = uint8_t(widths >> (8 * i));
    if (s > 0 && p.first[k] + p.width[k] == first && p.width[k] + width <= 32) {
      // Joins settled field k: the fields already in it move up.
      for (size_t t = 0; t < s; ++t)
        if (p.into[order[t]] == k) p.shift[order[t]] = uint8_t(p.shift[order[t]] + width);
      p.width[k] = uint8_t(p.width[k] + width);
      p.into[i] = uint8_t(k);
      p.shift[i] = 0;
      p.mask[i] = width >= 32 ? 0xffffffffu : (1u << width) - 1;
      continue;
    }
    if (s > 0) ++k;
    p.first[k] = first;
    p.width[k] = width;
    p.into[i] = uint8_t(k);
    p.shift[i] = 0;
    p.mask[i] = 0xffffffffu;
  }
  p.settled = uint8_t(n == 0 ? 0 : k + 1);
  int bits = 0;
  for (size_t t = 0; t < p.settled; ++t) bits = std::max(bits, p.first[t] + p.width[t]);
  if (bits > 255) return false;
  p.bits = uint8_t(bits);
  return true;
}

// The fields of a plan's layout, their values in list order, settled by
// it: range-checked, merged. Made part of its callers.
// With `fit` the values are known to fit their fields (no range check).
template <bool fit = false>
__attribute__((always_inline)) inline void settle_by(AsmContext& cx, const SettlePlan& p, const int32_t* values,
                                                     Number* a, size_t& count, int& bits) {
  uint32_t value[SettlePlan::kMost] = {};
  for (size_t i = 0; i < p.count; ++i) {
    const int32_t v = values[i];
    if constexpr (!fit) check_constant(cx, v, uint8_t(p.widths >> (8 * i)));
    value[p.into[i]] |= (uint32_t(v) & p.mask[i]) << p.shift[i];
  }
  for (size_t k = 0; k < p.settled; ++k) a[k] = Number{p.first[k], p.width[k], int32_t(value[k])};
  count = p.settled;
  bits = p.bits;
}

// settle_numbers by the plan of the list's layout. False when the list does
// not qualify (an expression, more fields than a plan holds, a field of no
// width); nothing is reported then. Made part of its callers.
__attribute__((always_inline)) inline bool settle_by_plan(AsmContext& cx, const std::vector<ItemField>& f, Number* a,
                                                          size_t& count, int& bits) {
  const size_t n = f.size();
  if (n == 0 || n > size_t(SettlePlan::kMost)) return false;
  const ItemField* x = f.data();
  uint64_t firsts = 0, widths = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x[i].value) return false;
    firsts |= uint64_t(x[i].first) << (8 * i);
    widths |= uint64_t(x[i].width) << (8 * i);
  }
  if (cx.settle_plans.empty()) cx.settle_plans.resize(64);
  const uint64_t h = (firsts * 0x9E3779B97F4A7C15u) ^ (widths * 0xC2B2AE3D27D4EB4Fu) ^ n;
  SettlePlan& p = cx.settle_plans[(h * 0x9E3779B97F4A7C15u) >> 58];
  if (p.count != n || p.firsts != firsts || p.widths != widths) {
    if (!make_plan(p, firsts, widths, n)) {
      p.count = 0;
      return false;
    }
  }
  int32_t values[SettlePlan::kMost];
  for (size_t i = 0; i < n; ++i) values[i] = x[i].constant;
  settle_by(cx, p, values, a, count, bits);
  return true;
}

// settle_fields for the usual statement, whose fields are all numbers: the
// same steps on a small array of numbers, left in `a` (`count` of them).
// False when it does not apply (the list is untouched then). Made part of
// its callers: it runs once per statement.
__attribute__((always_inline)) inline bool settle_numbers(AsmContext& cx, const std::vector<ItemField>& f, Number* a,
                                                          size_t& count, int& bits) {
  if (settle_by_plan(cx, f, a, count, bits)) return true;
  const size_t n = f.size();
  if (n > kMostNumbers) return false;
  const ItemField* x = f.data();
  // Kept rolled: unrolled, the compiler loses the bound above and warns of
  // writes past `a`.
#pragma GCC unroll 1
  for (size_t i = 0; i < n; ++i) {
    if (x[i].value) return false;
    a[i] = Number{x[i].first, x[i].width, x[i].constant};
  }
  order_by_first(a, n);
  for (size_t i = 0; i < n; ++i) check_constant(cx, a[i].value, a[i].width);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    if (out > 0 &&
        merge_constants(a[out - 1].first, a[out - 1].width, a[out - 1].value, a[i].first, a[i].width, a[i].value))
      continue;
    a[out++] = a[i];
  }
  count = out;
  bits = 0;
  for (size_t i = 0; i < out; ++i) bits = std::max(bits, a[i].first + a[i].width);
  return true;
}

// The settled numbers as fields with their value expressions; `to` may hold
// fields of its own, which are replaced. Made part of its callers.
__attribute__((always_inline)) inline void store_numbers(AsmContext& cx, std::vector<ItemField>& to, const Number* a,
                                                         size_t count) {
  to.clear();
  if (to.capacity() < count) to.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    ItemField& x = to.emplace_back(a[i].first, a[i].width, shared_const(cx, a[i].value));
    x.constant = a[i].value;
  }
}

// A field of a short list with expressions while it settles: a number, or
// the index of the list's field whose value is an expression.
struct Mixed {
  uint8_t first, width;
  int8_t source;  // -1: `value` is the field's number
  int32_t value;
};

// settle_fields' folding steps for a short list (at most kMostNumbers
// fields) that holds expressions, on a small array naming its fields: the
// list keeps its fields (their expressions folded in place), `a` receives
// the settled ones.
size_t settle_mixed(AsmContext& cx, std::vector<ItemField>& f, Mixed* a) {
  const size_t n = f.size();
  for (size_t i = 0; i < n; ++i) {
    const ItemField& x = f[i];
    a[i] = Mixed{x.first, x.width, int8_t(x.value ? int(i) : -1), x.constant};
  }
  order_by_first(a, n);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    Mixed x = a[i];
    if (x.source >= 0) {
      ItemField& field = f[size_t(x.source)];
      ExprRef& value = field.value;
      const OperandCheck check = take_operand_check(field);
      eval_in_place(cx, value);
      if (make_operand_check(cx, check, value.get())) field.check = 0;
      // A value that folds to a constant is merged as a number.
      if (is_const(value.get())) {
        x.value = value->value;
        x.source = -1;
      } else {
        check_field_range(cx, value.get(), x.width);
        a[out++] = x;
        continue;
      }
    }
    check_constant(cx, x.value, x.width);
    if (out > 0 && a[out - 1].source < 0 &&
        merge_constants(a[out - 1].first, a[out - 1].width, a[out - 1].value, x.first, x.width, x.value))
      continue;
    a[out++] = x;
  }
  return out;
}

// The settled fields into `to`, each with its value expression: a number's
// shared constant node, or the expression taken from the list `from` (not
// `to`).
void store_mixed(AsmContext& cx, std::vector<ItemField>& to, std::vector<ItemField>& from, const Mixed* a,
                 size_t count) {
  to.resize(count);
  for (size_t i = 0; i < count; ++i) {
    ItemField& x = to[i];
    x.first = a[i].first;
    x.width = a[i].width;
    if (a[i].source < 0) {
      x.constant = a[i].value;
      x.value = shared_const(cx, a[i].value);
      x.check = 0;
    } else {
      ItemField& y = from[size_t(a[i].source)];
      x.constant = y.constant;
      x.value = std::move(y.value);
      x.check = y.check;
      x.check_operand = y.check_operand;
    }
  }
}

}  // namespace

void settle_fields(AsmContext& cx) {
  auto& f = cx.statement_fields;
  const bool fold = !cx.settings.items && !cx.reencoding;
  if (fold) {
    Number a[kMostNumbers];
    size_t count = 0;
    int bits = 0;
    if (settle_numbers(cx, f, a, count, bits)) {
      store_numbers(cx, f, a, count);
      return;
    }
  }
  sort_fields(f);
  if (fold) {
    for (auto& x : f) {
      if (x.value) {
        const OperandCheck check = take_operand_check(x);
        eval_in_place(cx, x.value);
        if (make_operand_check(cx, check, x.value.get())) x.check = 0;
        // A value that folds to a constant is merged as a number.
        if (is_const(x.value.get())) {
          x.constant = x.value->value;
          x.value.reset();
        }
      }
      if (x.value) check_field_range(cx, x.value.get(), x.width);
      else check_constant(cx, x.constant, x.width);
    }
    size_t out = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      if (out > 0) {
        ItemField& r = f[out - 1];
        ItemField& s = f[i];
        if (!r.value && !s.value && merge_constants(r.first, r.width, r.constant, s.first, s.width, s.constant))
          continue;
      }
      if (out != i) f[out] = std::move(f[i]);
      ++out;
    }
    f.erase(f.begin() + std::ptrdiff_t(out), f.end());
  }
  // Settled fields carry their values as expressions.
  for (auto& x : f)
    if (!x.value) x.value = shared_const(cx, x.constant);
}

void free_field_list(AsmContext& cx) { cx.statement_fields.clear(); }

void add_address_field(AsmContext& cx, TokenValue& record, const ExprRef& value, int byte) {
  int bytes = adl_mode(cx) ? 3 : 2;
  for (int i = 0; i < bytes; ++i) {
    // The masks and shifts are the context's shared constants, as the
    // encoder's address fields have them: a jump made absolute keeps no
    // nodes of its own for them.
    ExprRef v = i == 0 ? value : make_expr(cx, OP_SHR, value, shared_const(cx, 8 * i));
    v = make_expr(cx, OP_AND, v, shared_const(cx, 255));
    int first = 8 * (byte + i);
    add_pack_action(cx, record, first, 0, first + 7, 0, v);
  }
}

void set_padbranch_mode(AsmContext& cx, int mode) { cx.padbranch_mode = mode; }

namespace {

// What closing an item does once its record holds its fields.
__attribute__((always_inline)) inline void end_item(AsmContext& cx, Segment& seg, StatementRecord& r, int size) {
  r.padbranch = int16_t(cx.padbranch_mode);
  if (cx.current_instruction != -1 && cx.instruction_entry)
    r.instruction = cx.instruction_entry(cx, cx.current_instruction);
  seg.location += uint32_t(size);
  seg.statement_bytes = 0;
  if (seg.top < seg.location) seg.top = seg.location;
  cx.reencoding = false;
  clear_pending_labels(cx);
}

}  // namespace

void close_item(AsmContext& cx) {
  auto& fields = cx.statement_fields;
  if (fields.empty()) return;
  Segment& seg = current_seg(cx);
  seg.uncertain = 1;
  // The usual statement's fields settle as numbers and go straight into its
  // record; any other list settles in place and is copied there.
  Number a[kMostNumbers];
  size_t count = 0;
  const bool fold = !cx.settings.items && !cx.reencoding;
  int bits = 0;
  const bool numbers = fold && settle_numbers(cx, fields, a, count, bits);
  // A short list with expressions settles on a small array naming its fields.
  Mixed m[kMostNumbers];
  const bool mixed = fold && !numbers && fields.size() <= kMostNumbers;
  if (mixed) {
    count = settle_mixed(cx, fields, m);
    for (size_t i = 0; i < count; ++i) bits = std::max(bits, m[i].first + m[i].width);
  } else if (!numbers) {
    settle_fields(cx);
    for (const auto& f : fields) bits = std::max(bits, f.first + f.width);
  }
  int mau = mau_width(cx);
  int size = (bits + mau - 1) / mau;
  StatementRecord* r = append_statement(cx, STMT_ITEM);
  r->location = seg.location;
  r->size = uint16_t(size);
  if (numbers) {
    store_numbers(cx, r->fields, a, count);
  } else if (mixed) {
    store_mixed(cx, r->fields, fields, m, count);
  } else {
    // Copied, not moved: the statement's list keeps its capacity for the next line.
    r->fields.assign(std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end()));
  }
  fields.clear();
  end_item(cx, seg, *r, size);
}

bool make_settle_plan(SettlePlan& plan, const uint8_t* firsts, const uint8_t* widths, size_t n) {
  if (n == 0 || n > size_t(SettlePlan::kMost)) return false;
  uint64_t f = 0, w = 0;
  for (size_t i = 0; i < n; ++i) {
    f |= uint64_t(firsts[i]) << (8 * i);
    w |= uint64_t(widths[i]) << (8 * i);
  }
  if (!make_plan(plan, f, w, n)) {
    plan.count = 0;
    return false;
  }
  return true;
}

bool close_number_item(AsmContext& cx, const SettlePlan& plan, const int32_t* values, bool fit) {
  if (cx.settings.items || cx.reencoding || plan.count == 0) return false;
  cx.statement_fields.clear();
  Segment& seg = current_seg(cx);
  seg.uncertain = 1;
  Number a[kMostNumbers];
  size_t count = 0;
  int bits = 0;
  if (fit) settle_by<true>(cx, plan, values, a, count, bits);
  else settle_by(cx, plan, values, a, count, bits);
  const int mau = mau_width(cx);
  const int size = (bits + mau - 1) / mau;
  StatementRecord* r = append_statement(cx, STMT_ITEM);
  r->location = seg.location;
  r->size = uint16_t(size);
  store_numbers(cx, r->fields, a, count);
  bool all_fit = true;
  for (size_t i = 0; i < count; ++i) {
    const int32_t rest = a[i].width < 32 ? a[i].value >> a[i].width : 0;
    all_fit = all_fit && (rest == 0 || rest == -1);
  }
  if (all_fit) r->stream_marks |= kFieldsFit;
  end_item(cx, seg, *r, size);
  return true;
}

bool make_tree_plan(TreePlan& plan, const uint8_t* firsts, const uint8_t* widths, const bool* trees,
                    const int32_t* numbers, size_t n) {
  plan = TreePlan{};
  if (n == 0 || n > size_t(TreePlan::kMost)) return false;
  // settle_mixed's steps with every tree staying a tree: a tree is passed
  // on as it is, a number range-checked (here: out of range, no plan) and
  // merged with a number before it.
  Mixed a[TreePlan::kMost];
  bool any_tree = false;
  for (size_t i = 0; i < n; ++i) {
    a[i] = Mixed{firsts[i], widths[i], int8_t(trees[i] ? int(i) : -1), trees[i] ? 0 : numbers[i]};
    any_tree = any_tree || trees[i];
  }
  if (!any_tree) return false;
  order_by_first(a, n);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    Mixed x = a[i];
    if (x.source < 0) {
      if (x.width < 32 && (x.value >> x.width) != 0 && (x.value >> x.width) != -1) return false;
      if (out > 0 && a[out - 1].source < 0 &&
          merge_constants(a[out - 1].first, a[out - 1].width, a[out - 1].value, x.first, x.width, x.value))
        continue;
    }
    a[out++] = x;
  }
  int bits = 0;
  for (size_t k = 0; k < out; ++k) bits = std::max(bits, a[k].first + a[k].width);
  if (bits > 255) return false;
  for (size_t k = 0; k < out; ++k) plan.out[k] = TreePlan::Settled{a[k].first, a[k].width, a[k].source, a[k].value};
  plan.settled = uint8_t(out);
  plan.bits = uint8_t(bits);
  plan.count = uint8_t(n);
  return true;
}

bool close_tree_item(AsmContext& cx, const TreePlan& plan) {
  auto& fields = cx.statement_fields;
  if (plan.count == 0 || fields.size() != plan.count || cx.settings.items || cx.reencoding) return false;
  Segment& seg = current_seg(cx);
  seg.uncertain = 1;
  // Each tree as settle_mixed would leave it: folding gives it back as it
  // is, it owes no check and its range check looks at no number.
  for (size_t k = 0; k < plan.settled; ++k) {
    if (plan.out[k].field < 0) continue;
    const ItemField& f = fields[size_t(plan.out[k].field)];
    const AsmExpr* e = f.value.get();
    if (!e || f.check || is_const(e) || e->op == OP_MAP_PAIR || !folds_to_itself(cx, e)) return false;
  }
  const int mau = mau_width(cx);
  const int size = (plan.bits + mau - 1) / mau;
  StatementRecord* r = append_statement(cx, STMT_ITEM);
  r->location = seg.location;
  r->size = uint16_t(size);
  Mixed m[TreePlan::kMost];
  for (size_t k = 0; k < plan.settled; ++k) {
    const TreePlan::Settled& o = plan.out[k];
    m[k] = Mixed{o.first, o.width, o.field, o.value};
  }
  store_mixed(cx, r->fields, fields, m, plan.settled);
  fields.clear();
  end_item(cx, seg, *r, size);
  return true;
}

[[noreturn]] static void bad_swap(AsmContext& cx, int count) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Internal Error (xxxx) - Illegal swap value %d - swapbyte\n", count);
  asm_fatal(cx, buf);
}

static uint32_t mau_mask(int b) {
  static const uint32_t masks[] = {0xF, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
  int i = b / 8;
  return i >= 0 && i <= 4 ? masks[i] : 0xFF;
}

int32_t swap_maus_value(AsmContext& cx, int32_t value, int b, int count) {
  uint32_t m = mau_mask(b);
  int32_t v = value;
  auto shl = [](uint32_t x, int n) { return n >= 32 ? 0u : x << n; };
  auto sar = [](int32_t x, int n) { return n >= 32 ? (x < 0 ? -1 : 0) : x >> n; };
  switch (count) {
    case 1: return v;
    case 2: return int32_t(shl(uint32_t(v) & m, b) | (uint32_t(sar(v, b)) & m));
    case 3: return int32_t(shl(uint32_t(v) & m, 2 * b) | (uint32_t(v) & shl(m, b)) | (uint32_t(sar(v, 2 * b)) & m));
    case 4:
      return int32_t(shl(uint32_t(v) & m, 3 * b) | shl(uint32_t(v) & shl(m, b), b) | (uint32_t(sar(v, b)) & shl(m, b)) |
                     (uint32_t(sar(v, 3 * b)) & m));
  }
  bad_swap(cx, count);
}

ExprRef swap_maus_expr(AsmContext& cx, const ExprRef& e, int b, int count) {
  if (count < 1 || count > 4) bad_swap(cx, count);
  if (is_const(e.get())) return make_const(swap_maus_value(cx, e->value, b, count));
  if (count == 1) return e;
  int32_t m = int32_t(mau_mask(b));
  auto c = [](int32_t v) { return make_const(v); };
  auto AND = [&](const ExprRef& x, int32_t y) { return make_expr(cx, OP_AND, x, c(y)); };
  auto SHL = [&](const ExprRef& x, int n) { return make_expr(cx, OP_SHL, x, c(n)); };
  auto SHR = [&](const ExprRef& x, int n) { return make_expr(cx, OP_SHR, x, c(n)); };
  auto ADD = [&](const ExprRef& x, const ExprRef& y) { return make_expr(cx, OP_ADD, x, y); };
  int32_t mb = int32_t(uint32_t(m) << b);
  switch (count) {
    case 2: return ADD(SHL(AND(e, m), b), AND(SHR(e, b), m));
    case 3: return ADD(ADD(SHL(AND(e, m), 2 * b), AND(e, mb)), AND(SHR(e, 2 * b), m));
    default: return ADD(ADD(SHL(AND(e, m), 3 * b), SHL(AND(e, mb), b)), ADD(AND(SHR(e, b), mb), AND(SHR(e, 3 * b), m)));
  }
}

std::vector<uint8_t> fields_to_bytes(const std::vector<ItemField>& fields, bool* all_constant) {
  int bits = 0;
  for (const auto& f : fields) bits = std::max(bits, f.first + f.width);
  std::vector<uint8_t> out(size_t((bits + 7) / 8), 0);
  if (all_constant) *all_constant = true;
  for (const auto& f : fields) {
    if (!is_const(f.value.get())) {
      if (all_constant) *all_constant = false;
      continue;
    }
    uint32_t v = uint32_t(f.value->value);
    for (int i = 0; i < f.width; ++i) {
      int bit = f.first + f.width - 1 - i;  // value bit i lands here
      if (i < 32 && ((v >> i) & 1)) out[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
    }
  }
  return out;
}

void fold_item_fields(AsmContext& cx, std::vector<ItemField>& fields) {
  for (auto& f : fields) {
    // With -items the fields stay trees: nothing folds, nothing is checked.
    if (!cx.settings.items) {
      const OperandCheck check = take_operand_check(f);
      eval_in_place(cx, f.value);
      if (make_operand_check(cx, check, f.value.get())) f.check = 0;
    }
    check_field_range(cx, f.value.get(), f.width);
  }
}

OperandCheck take_operand_check(const ItemField& f) {
  OperandCheck c;
  const AsmExpr* e = f.value.get();
  if (!f.check || !e) return c;
  if (f.check & kCheckInner) e = e->left;
  if (!e) return c;
  c.written = ExprRef(const_cast<AsmExpr*>(e));
  c.check = uint8_t(f.check & ~kCheckInner);
  c.operand = f.check_operand;
  return c;
}

bool make_operand_check(AsmContext& cx, const OperandCheck& c, const AsmExpr* folded) {
  if (!c.check) return true;
  // A map folds to a number whatever its operand: the operand decides.
  if (!is_const(folded) || !c.written || refers_to_undefined(c.written.get())) return false;
#ifdef VELMORA_ITEMS_HAS_ENCODER
  const auto check = asm_encoder::ClassCheck(c.check);
  // Only an absolute offset is known to be out of range.
  const bool absolute = is_absolute(cx, c.written.get());
  const ExprRef value = eval_expr(cx, c.written);
  if (!is_const(value.get())) return false;
  if (check == asm_encoder::ClassCheck::Offset && !absolute) return true;
  int number = 0;
  if (const char* text = asm_encoder::class_check_failure(check, value->value, &number))
    phase_error(cx, number, asm_encoder::with_operand(text, c.operand));
#else
  (void)cx;
#endif
  return true;
}

void trace_items(AsmContext& cx, std::FILE* out, const std::vector<ItemField>& fields) {
  std::fputs("\nItems\n", out);
  int expected = fields.empty() ? 0 : fields.front().first;
  int end = 0;
  for (const auto& f : fields) {
    if (f.first != expected) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Pack Action Gap at bit - %d", expected);
      phase_error(cx, 88, buf);
    }
    std::fprintf(out, "%d..%d (%s)\n", f.first, f.first + f.width - 1, expression_text(cx, f.value.get()).c_str());
    expected = f.first + f.width;
    end = expected;
  }
  if (end % mau_width(cx) != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Pack Action Gap at bit - %d, ended on non-MAU", end);
    phase_error(cx, 88, buf);
  }
  std::fputs("\n", out);
}

const void* instruction_table_entry(AsmContext&, int number) {
#ifdef VELMORA_ITEMS_HAS_ENCODER
  if (number >= 0 && number < asm_encoder::kInstructionCount) return &asm_encoder::instruction_table[number];
#endif
  (void)number;
  return nullptr;
}

std::vector<uint8_t> item_bits(AsmContext& cx, const StatementRecord& item, int* end_bit) {
  std::vector<uint8_t> out(6, 0);
  int end = 0;
  for (const ItemField& f : item.fields) {
    end = std::max(end, f.first + f.width);
    uint32_t v = uint32_t(value_of(cx, f.value.get()));
    if (f.first % 8 == 0 && f.width % 8 == 0 && f.width <= 32 && f.first + f.width <= 48) {
      // Whole bytes inside the six: each byte takes the value's bits in
      // turn, the highest first, as the walk below would set and clear them.
      for (int j = 0, bytes = f.width / 8; j < bytes; ++j)
        out[size_t(f.first / 8 + j)] = uint8_t(v >> (f.width - 8 * (j + 1)));
      continue;
    }
    for (int i = 0; i < f.width; ++i) {
      int bit = f.first + f.width - 1 - i;
      if (bit < 0 || bit >= 48) continue;
      uint8_t mask = uint8_t(0x80 >> (bit % 8));
      if (i < 32 && ((v >> i) & 1)) out[size_t(bit / 8)] |= mask;
      else out[size_t(bit / 8)] &= uint8_t(~mask);
    }
  }
  if (end_bit) *end_bit = end;
  return out;
}

int item_instruction_number(const StatementRecord& r) {
#ifdef VELMORA_ITEMS_HAS_ENCODER
  if (!r.instruction) return -1;
  auto* e = static_cast<const asm_encoder::InstructionEntry*>(r.instruction);
  ptrdiff_t n = e - asm_encoder::instruction_table;
  if (n >= 0 && n < asm_encoder::kInstructionCount) return int(n);
#endif
  (void)r;
  return -1;
}
