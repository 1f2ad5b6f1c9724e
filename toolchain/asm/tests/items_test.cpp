// Items and pack actions: field replacement, merging, range checks, the
// octal parser, MAU-order reversal and the metrics counter.
#include <vector>

#include "asm_fixture.h"
#include "constants.h"
#include "items.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"
#include "values.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ItemsTest : public AsmFixture {
 protected:
  ExprRef c(int32_t v) { return make_const(v); }
  void field(TokenValue& r, int first, int last, ExprRef v) { add_pack_action(cx_, r, c(first), c(last), v); }
  const StatementRecord* close() {
    close_item(cx_);
    return cx_.last_statement;
  }
  Bytes bytes(const StatementRecord* r) { return fields_to_bytes(r->fields, nullptr); }
};

TEST_F(ItemsTest, FieldMergeOfAnIndexedBitInstruction) {
  TokenValue r;
  field(r, 0, 7, c(0xDD));
  field(r, 8, 15, c(0xCB));
  field(r, 16, 23, c(0x05));
  field(r, 24, 31, c(0x46));
  field(r, 32, 39, c(0x99));
  apply_pack_actions(cx_, r, 0, 0);
  EXPECT_TRUE(r.pack.empty());
  uint32_t before = current_seg(cx_).location;
  const StatementRecord* s = close();
  ASSERT_EQ(s->kind, STMT_ITEM);
  ASSERT_EQ(s->fields.size(), 2u);  // 40 bits exceed one 32-bit field
  EXPECT_EQ(s->fields[0].first, 0);
  EXPECT_EQ(s->fields[0].width, 32);
  EXPECT_EQ(uint32_t(s->fields[0].value->value), 0xDDCB0546u);
  EXPECT_EQ(s->fields[1].width, 8);
  EXPECT_EQ(bytes(s), (Bytes{0xDD, 0xCB, 0x05, 0x46, 0x99}));
  EXPECT_EQ(s->size, 5);
  EXPECT_EQ(current_seg(cx_).location, before + 5);
  EXPECT_TRUE(current_seg(cx_).uncertain);
}

TEST_F(ItemsTest, OverlapsAndRanges) {
  // In one flush the action added first wins.
  TokenValue r;
  field(r, 0, 7, c(0x11));
  field(r, 0, 7, c(0x22));
  apply_pack_actions(cx_, r, 0, 0);
  EXPECT_EQ(bytes(close()), (Bytes{0x11}));
  // Between flushes the later one wins; 0x1234 in 8 bits is a range error.
  field(r, 8, 15, c(5));
  apply_pack_actions(cx_, r, 0, 0);
  field(r, 8, 15, c(0x1234));
  apply_pack_actions(cx_, r, 0, 0);
  const StatementRecord* s = close();
  EXPECT_EQ(bytes(s).back(), 0x34);
  EXPECT_NE(output().find("ERROR (535) Range error"), std::string::npos);
  struct {
    int32_t value;
    bool ok;
  } cases[] = {{-1, true}, {255, true}, {-256, true}, {256, false}, {-257, false}};
  for (auto k : cases) {
    int errors = cx_.errors;
    add_field(cx_, 0, 8, c(k.value));
    close();
    EXPECT_EQ(cx_.errors == errors, k.ok) << k.value;
  }
}

TEST_F(ItemsTest, SymbolicFieldsAndItemsSwitch) {
  SymbolEntry* ext = sym_add(cx_, "ext", SYM_UNDEFINED);
  add_field(cx_, 0, 8, c(0xCD));
  add_field(cx_, 8, 8, make_symbol_ref(cx_, ext));
  add_field(cx_, 16, 8, c(0x1FF));  // a range error
  const StatementRecord* s = close();
  EXPECT_EQ(s->fields.size(), 3u);
  EXPECT_EQ(s->fields[1].value->op, OP_SYMBOL);
  EXPECT_EQ(cx_.errors, 1);
  cx_.settings.items = true;
  add_field(cx_, 0, 8, c(1));
  add_field(cx_, 8, 8, c(0x1FF));
  s = close();
  EXPECT_EQ(s->fields.size(), 2u);  // neither merged nor checked
  EXPECT_EQ(cx_.errors, 1);
  // The position placeholder becomes the operand's position.
  cx_.settings.items = false;
  TokenValue r;
  add_pack_action(cx_, r, make_expr(cx_, OP_MUL, make_word(OP_POSITION, 0), c(8)),
                  make_expr(cx_, OP_ADD, make_expr(cx_, OP_MUL, make_word(OP_POSITION, 0), c(8)), c(7)), c(0x42));
  apply_pack_actions(cx_, r, 1, 0);
  s = close();
  ASSERT_EQ(s->fields.size(), 1u);
  EXPECT_EQ(s->fields[0].first, 8);
}

TEST_F(ItemsTest, ConstantFieldsMergeAsNumbersAndSettleWithExpressions) {
  // An opcode given as a number, an equate folding to a constant and a
  // field that stays symbolic: the constants merge around the symbolic one.
  SymbolEntry* eq = sym_add(cx_, "eq", SYM_EXPR_EQU);
  eq->expr = make_expr(cx_, OP_ADD, c(0x10), c(2));
  SymbolEntry* ext = sym_add(cx_, "ext", SYM_UNDEFINED);
  TokenValue r;
  add_constant_pack_action(cx_, r, 0, 0, 7, 0, 0xDD);
  add_pack_action(cx_, r, 8, 0, 15, 0, make_symbol_ref(cx_, eq, OP_SYMBOL));
  add_pack_action(cx_, r, 16, 0, 23, 0, make_symbol_ref(cx_, ext, OP_SYMBOL));
  add_constant_pack_action(cx_, r, 24, 0, 27, 0, 0x3);
  add_constant_pack_action(cx_, r, 28, 0, 31, 0, 0x5);
  apply_pack_actions(cx_, r, 0, 0);
  const StatementRecord* s = close();
  ASSERT_EQ(s->fields.size(), 3u);
  for (const ItemField& f : s->fields) EXPECT_TRUE(f.value) << int(f.first);
  EXPECT_EQ(s->fields[0].width, 16);
  EXPECT_EQ(s->fields[0].value->value, 0xDD12);
  EXPECT_EQ(s->fields[1].value->op, OP_SYMBOL);
  EXPECT_EQ(s->fields[2].first, 24);
  EXPECT_EQ(s->fields[2].value->value, 0x35);
  // Overlaps between numbers and expressions: the later flush wins.
  add_constant_pack_action(cx_, r, 0, 0, 7, 0, 0x11);
  apply_pack_actions(cx_, r, 0, 0);
  add_pack_action(cx_, r, 0, 0, 7, 0, c(0x22));
  apply_pack_actions(cx_, r, 0, 0);
  add_constant_pack_action(cx_, r, 8, 8, 15, 8, 0x33);  // bits 16..23 at position 1
  apply_pack_actions(cx_, r, 1, 0);
  EXPECT_EQ(bytes(close()), (Bytes{0x22, 0x00, 0x33}));
  // Without folding (the items listing) every field still gets a value.
  cx_.settings.items = true;
  add_constant_field(cx_, 0, 8, 0x7E);
  add_constant_field(cx_, 8, 8, 0x01);
  s = close();
  ASSERT_EQ(s->fields.size(), 2u);
  EXPECT_EQ(s->fields[0].value->value, 0x7E);
  EXPECT_EQ(s->fields[1].value->value, 0x01);
}

TEST_F(ItemsTest, SettledConstantsKeepTheirValuesWhereNodesAreShared) {
  // Settled constant fields share value nodes, found by a hash of the value
  // in a small table: more values than the table has entries, twice over in
  // different orders, must each keep its own value in every record.
  std::vector<std::pair<const StatementRecord*, int32_t>> made;
  auto statement = [&](int32_t value) {
    add_constant_field(cx_, 0, 16, value);
    made.emplace_back(close(), value);
  };
  for (int32_t v = 0; v < 300; ++v) statement(v * 37);
  for (int32_t v = 299; v >= 0; --v) statement(v * 37);
  statement(-1 & 0xFFFF);
  statement(0);
  for (const auto& [record, value] : made) {
    ASSERT_EQ(record->fields.size(), 1u);
    const ItemField& f = record->fields[0];
    ASSERT_TRUE(f.value);
    EXPECT_EQ(f.value->op, OP_CONST);
    EXPECT_EQ(f.value->value, value);
  }
}

TEST_F(ItemsTest, NumberFieldsSettleAlikeWhenTheirLayoutIsMetAgain) {
  // A layout's order and merges are worked out once and kept in a small
  // table: many layouts (more than the table holds), each met again with
  // other values, some out of range, in its list order or another, must
  // settle as sorting and merging them does.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  struct F {
    int first, width;
    int32_t value;
  };
  for (int layout = 0; layout < 400; ++layout) {
    std::vector<F> fields;
    int bit = int(next(3));
    const int count = 1 + int(next(8));
    for (int i = 0; i < count && bit < 60; ++i) {
      int width = 1 + int(next(layout % 3 == 0 ? 32 : 12));
      if (bit + width > 64) width = 64 - bit;
      fields.push_back(F{bit, width, 0});
      bit += width + (next(4) == 0 ? int(next(3)) : 0);
    }
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int round = 0; round < 3; ++round) {
      if (round == 2)
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next(uint32_t(i))]);
      int expected_errors = cx_.errors;
      for (F& f : fields) {
        uint32_t limit = f.width >= 31 ? 0x7fffffffu : (1u << f.width);
        f.value = next(5) == 0 ? int32_t(next(0x7fffffff)) - 0x3fffffff : int32_t(next(limit));
        int32_t rest = f.width >= 32 ? 0 : f.value >> f.width;
        if (rest != 0 && rest != -1) ++expected_errors;
      }
      // Sorted and merged as the long way does it.
      std::vector<F> sorted = fields;  // made in bit order
      std::vector<F> merged;
      for (const F& f : sorted) {
        if (!merged.empty() && merged.back().first + merged.back().width == f.first &&
            merged.back().width + f.width <= 32) {
          F& m = merged.back();
          uint32_t mask = (1u << f.width) - 1;
          m.value = int32_t((uint32_t(m.value) << f.width) | (uint32_t(f.value) & mask));
          m.width += f.width;
          continue;
        }
        merged.push_back(f);
      }
      for (size_t i : order) add_constant_field(cx_, fields[i].first, fields[i].width, fields[i].value);
      const StatementRecord* s = close();
      ASSERT_EQ(s->fields.size(), merged.size()) << layout << " " << round;
      for (size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(s->fields[i].first, merged[i].first) << layout << " " << round;
        EXPECT_EQ(s->fields[i].width, merged[i].width) << layout << " " << round;
        ASSERT_TRUE(s->fields[i].value);
        EXPECT_EQ(s->fields[i].value->value, merged[i].value) << layout << " " << round << " " << i;
      }
      EXPECT_EQ(cx_.errors, expected_errors) << layout << " " << round;
    }
  }
}

TEST_F(ItemsTest, ShortAndLongListsWithExpressionsSettleAlike) {
  // Byte fields placed last byte first, one of them symbolic: a short list
  // settles on a small array naming its fields, a long one (more than that
  // array holds) in place; both merge the numbers around the expression.
  SymbolEntry* ext = sym_add(cx_, "ext", SYM_UNDEFINED);
  for (int count : {3, 9, 16, 17, 24}) {
    const int symbolic = count / 2;
    for (int i = count - 1; i >= 0; --i) {
      if (i == symbolic) add_field(cx_, 8 * i, 8, make_symbol_ref(cx_, ext));
      else add_constant_field(cx_, 8 * i, 8, 0x10 + i);
    }
    const StatementRecord* s = close();
    // Expected: runs of up to four bytes on either side of the expression.
    std::vector<std::pair<int, int>> runs;  // first byte, bytes
    for (int b = 0; b < count;) {
      if (b == symbolic) {
        runs.emplace_back(b, 1);
        ++b;
        continue;
      }
      int end = b;
      while (end < count && end != symbolic && end - b < 4) ++end;
      runs.emplace_back(b, end - b);
      b = end;
    }
    ASSERT_EQ(s->fields.size(), runs.size()) << count;
    for (size_t k = 0; k < runs.size(); ++k) {
      const ItemField& f = s->fields[k];
      EXPECT_EQ(f.first, 8 * runs[k].first) << count << " " << k;
      EXPECT_EQ(f.width, 8 * runs[k].second) << count << " " << k;
      ASSERT_TRUE(f.value);
      if (runs[k].first == symbolic) {
        EXPECT_EQ(f.value->op, OP_SYMBOL) << count;
        continue;
      }
      uint32_t v = 0;
      for (int b = runs[k].first; b < runs[k].first + runs[k].second; ++b) v = (v << 8) | uint32_t(0x10 + b);
      EXPECT_EQ(uint32_t(f.value->value), v) << count << " " << k;
    }
    EXPECT_EQ(cx_.errors, 0);
  }
}

TEST_F(ItemsTest, OctalConstants) {
  struct {
    const char* text;
    int32_t value;
    bool error;
  } cases[] = {
      {"777Q", 511, false},      {"1_000o", 512, false},          {"37777777777O", -1, false},
      {"40000000000O", 0, true}, {"0000000000000001o", 1, false},
  };
  for (auto k : cases) {
    int errors = cx_.errors;
    int32_t v;
    parse_octal(cx_, &v, k.text);
    EXPECT_EQ(v, k.value) << k.text;
    EXPECT_EQ(cx_.errors != errors, k.error) << k.text;
  }
  EXPECT_NE(output().find("ERROR (520) Octal constant overflow"), std::string::npos);
}

TEST_F(ItemsTest, MauReversalAndMetrics) {
  EXPECT_EQ(swap_maus_value(cx_, 0x112233, 8, 3), 0x332211);
  EXPECT_EQ(swap_maus_value(cx_, 0x112233, 8, 2), 0x3322);
  EXPECT_EQ(swap_maus_value(cx_, 0x11223344, 8, 4), 0x44332211);
  EXPECT_EQ(swap_maus_value(cx_, 0x1234, 8, 1), 0x1234);
  // The tree form folds to the same value.
  SymbolEntry* e = sym_add(cx_, "eq", SYM_EXPR_EQU);
  e->expr = c(0x112233);
  ExprRef tree = swap_maus_expr(cx_, make_expr(cx_, OP_ADD, make_symbol_ref(cx_, sym_add(cx_, "u", 0)), c(0)), 8, 3);
  EXPECT_NE(tree->op, OP_CONST);
  EXPECT_EQ(value_of(cx_, swap_maus_expr(cx_, make_expr(cx_, OP_ADD, c(0x112233), c(0)), 8, 3).get()), 0x332211);
  EXPECT_THROW(swap_maus_value(cx_, 1, 8, 5), AsmExit);
  EXPECT_NE(output().find("Internal Error (xxxx) - Illegal swap value 5 - swapbyte"), std::string::npos);
  count_metric(cx_, 1, "AM_r");
  EXPECT_TRUE(cx_.metrics.empty());
  cx_.settings.metrics = true;
  count_metric(cx_, 1, "AM_r");
  count_metric(cx_, 1, "AM_r");
  count_metric(cx_, 2, "AM_r");
  ASSERT_EQ(cx_.metrics.size(), 2u);
  EXPECT_EQ(cx_.metrics[1].count, 2);
}

}  // namespace
