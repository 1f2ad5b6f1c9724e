// Expression folding: integer and floating arithmetic with their errors,
// bit-field operators, MAP, segment differences and absoluteness.
#include <climits>

#include "asm_fixture.h"
#include "expr.h"
#include "parser.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"

namespace {

class ExprTest : public AsmFixture {
 protected:
  ExprRef c(int32_t v) { return make_const(v); }
  ExprRef f(const char* text) {
    SoftFloat v;
    float_from_text(text, &v);
    return make_float(v);
  }
  ExprRef op(int o, const ExprRef& a, const ExprRef& b = {}) { return make_expr(cx_, o, a, b); }
  std::string text_of(const ExprRef& e) {
    char buf[32];
    return float_to_text(&e->fvalue, buf);
  }
};

TEST_F(ExprTest, IntegerFoldingAndErrors) {
  struct Case {
    int op;
    int32_t a, b, result;
    const char* message;  // expected console text, or "" for none
  } cases[] = {
      {OP_ADD, INT32_MAX, 1, INT32_MIN, "ERROR (520) Constant overflow"},
      {OP_SUB, INT32_MAX, -1, INT32_MIN, ""},
      {OP_ADD, INT32_MIN, INT32_MIN, 0, ""},
      {OP_MUL, 65536, 65536, 0, "ERROR (520) Constant overflow"},
      {OP_DIV, 7, 0, 0, "ERROR (521) Division by Zero"},
      {OP_MOD, 7, 0, 0, "ERROR (521) Division by Zero"},
      {OP_DIV, -7, 2, -3, ""},
      {OP_MOD, -7, 2, -1, ""},
      {OP_SHR, -8, 1, -4, ""},
      {OP_SHL, 1, 33, 2, ""},
      {OP_DIV, INT32_MIN, -1, INT32_MIN, ""},
      {OP_AND, 0xF0, 0x3C, 0x30, ""},
      {OP_OR, 0xF0, 0x0F, 0xFF, ""},
      {OP_XOR, 0xFF, 0x0F, 0xF0, ""},
      {OP_LT, -1, 1, 1, ""},
      {OP_LAND, 2, 0, 0, ""},
      {OP_LOR, 2, 0, 1, ""},
  };
  for (const auto& k : cases) {
    ExprRef r = eval_expr(cx_, op(k.op, c(k.a), c(k.b)));
    ASSERT_TRUE(is_const(r.get())) << k.op;
    EXPECT_EQ(r->value, k.result) << k.op << " " << k.a << " " << k.b;
    std::string msg = output();
    if (*k.message) EXPECT_NE(msg.find(k.message), std::string::npos) << msg;
    else EXPECT_EQ(msg, "") << k.op;
  }
  EXPECT_EQ(cx_.errors, 4);
}

TEST_F(ExprTest, FloatingFolding) {
  ExprRef r = eval_expr(cx_, op(OP_ADD, f("1.5"), c(1)));
  ASSERT_TRUE(is_float(r.get()));
  EXPECT_EQ(text_of(r), "2.5");
  r = eval_expr(cx_, op(OP_AND, f("1.5"), c(1)));
  EXPECT_TRUE(is_float(r.get()));
  EXPECT_NE(output().find("ERROR (513) Illegal floating point expression"), std::string::npos);
  r = eval_expr(cx_, op(OP_NOT, f("1.5")));
  EXPECT_NE(output().find("ERROR (513) Complement cannot be used with floating point values"), std::string::npos);
  r = eval_expr(cx_, op(OP_DIV, f("1.0"), f("0.0")));
  EXPECT_TRUE(is_float(r.get()) && float_is_zero(r->fvalue));
  EXPECT_NE(output().find("ERROR (521) Floating point division by zero"), std::string::npos);
  r = eval_expr(cx_, op(OP_GT, f("1.5"), c(1)));
  ASSERT_TRUE(is_const(r.get()));
  EXPECT_EQ(r->value, 1);
  r = eval_expr(cx_, op(OP_NEG, f("2.0")));
  EXPECT_EQ(text_of(r), "-2.0");
}

TEST_F(ExprTest, Exponent) {
  struct {
    int32_t base, exp, result;
  } cases[] = {{2, 10, 1024}, {2, 0, 1}, {2, -1, 0}, {-1, -3, -1}, {0, -2, 0}, {1, -5, 1}};
  for (auto k : cases) {
    ExprRef r = fold_exponent(cx_, c(k.base), c(k.exp));
    ASSERT_TRUE(is_const(r.get()));
    EXPECT_EQ(r->value, k.result) << k.base << "**" << k.exp;
  }
  SymbolEntry* undefined = sym_add(cx_, "later", SYM_UNDEFINED);
  ExprRef r = fold_exponent(cx_, make_symbol_ref(cx_, undefined), c(2));
  EXPECT_EQ(r->value, 1);
  EXPECT_NE(output().find("ERROR (507) Expecting constant expression for exponent operator"), std::string::npos);
}

TEST_F(ExprTest, ByteAndWordSelectorsOf123456h) {
  struct {
    int op;
    int32_t result;
  } cases[] = {{OP_HIGH, 0x34}, {OP_LOW, 0x56}, {OP_HIGH16, 0x12}, {OP_LOW16, 0x3456}, {OP_TOP, 0x12}};
  for (auto k : cases) {
    ExprRef r = eval_expr(cx_, op(k.op, c(0x123456)));
    ASSERT_TRUE(is_const(r.get()));
    EXPECT_EQ(r->value, k.result) << k.op;
    EXPECT_EQ(value_of(cx_, op(k.op, c(0x123456)).get()), k.result);
  }
  // Of a floating value the field comes from its single-precision bits.
  ExprRef r = eval_expr(cx_, op(OP_HIGH16, f("1.0")));
  EXPECT_EQ(r->value, 0x3F80);
}

TEST_F(ExprTest, MapLookup) {
  ExprRef map = op(OP_OR, op(OP_MAP_PAIR, c(1), c(10)), op(OP_MAP_PAIR, c(5), c(50)));
  EXPECT_EQ(value_of(cx_, op(OP_MAP, c(5), map).get()), 50);
  ExprRef r = eval_expr(cx_, op(OP_MAP, c(1), map));
  EXPECT_EQ(r->value, 10);
  EXPECT_EQ(value_of(cx_, op(OP_MAP, c(7), op(OP_MAP_PAIR, c(1), c(10))).get()), 0);
  EXPECT_NE(output().find("ERROR (507) MAP operator failed."), std::string::npos);
  EXPECT_EQ(value_of(cx_, op(OP_MAP, c(3), op(OP_ADD, c(4), c(5))).get()), 0);
  EXPECT_NE(output().find("ERROR (507) Illegal operator in MAP expression."), std::string::npos);
}

TEST_F(ExprTest, LabelsAndSegmentDifferences) {
  // Two labels in a relocatable segment whose location is certain.
  TokenValue a, b;
  a.symbol = sym_add(cx_, "first", SYM_UNDEFINED);
  b.symbol = sym_add(cx_, "second", SYM_UNDEFINED);
  define_label(cx_, a, SYM_LABEL, SCOPE_LOCAL);
  current_seg(cx_).location += 7;
  define_label(cx_, b, SYM_LABEL, SCOPE_LOCAL);
  ExprRef diff = eval_expr(cx_, op(OP_SUB, make_symbol_ref(cx_, b.symbol), make_symbol_ref(cx_, a.symbol)));
  ASSERT_TRUE(is_const(diff.get()));
  EXPECT_EQ(diff->value, 7);
  // A relocatable label does not fold on its own and is not absolute.
  ExprRef alone = eval_expr(cx_, make_symbol_ref(cx_, a.symbol));
  EXPECT_FALSE(is_const(alone.get()));
  EXPECT_FALSE(is_absolute(cx_, op(OP_ADD, make_symbol_ref(cx_, a.symbol), c(1)).get()));
  EXPECT_TRUE(is_absolute(cx_, op(OP_SUB, make_symbol_ref(cx_, a.symbol), make_expr(cx_, OP_PC)).get()));
  // Across segments the difference stays symbolic.
  TokenValue data;
  data.symbol = sym_lookup(cx_, "DATA", SYM_SEGMENT);
  switch_segment(cx_, data);
  TokenValue d;
  d.symbol = sym_add(cx_, "third", SYM_UNDEFINED);
  define_label(cx_, d, SYM_LABEL, SCOPE_LOCAL);
  ExprRef across = eval_expr(cx_, op(OP_SUB, make_symbol_ref(cx_, d.symbol), make_symbol_ref(cx_, a.symbol)));
  EXPECT_EQ(across->op, OP_SUB);
  // In an absolute segment a label folds to its address.
  make_org_segment(cx_, 0x100);
  TokenValue e;
  e.symbol = sym_add(cx_, "fixed", SYM_UNDEFINED);
  define_label(cx_, e, SYM_LABEL, SCOPE_LOCAL);
  ExprRef fixed = eval_expr(cx_, make_symbol_ref(cx_, e.symbol));
  ASSERT_TRUE(is_const(fixed.get()));
  EXPECT_EQ(fixed->value, 0x100);
}

TEST_F(ExprTest, NamesBesideANumber) {
  // An operand's byte (name AND 255, name >> 8): the tree is kept when the
  // name stays a name, and folds when it has a value; at the end an
  // undefined name still becomes an external one.
  TokenValue rel;
  rel.symbol = sym_add(cx_, "rel", SYM_UNDEFINED);
  define_label(cx_, rel, SYM_LABEL, SCOPE_LOCAL);
  SymbolEntry* eq = sym_add(cx_, "eq", SYM_EXPR_EQU);
  eq->expr = c(0x1234);
  SymbolEntry* later = sym_add(cx_, "later", SYM_UNDEFINED);
  make_org_segment(cx_, 0x250);
  TokenValue fixed;
  fixed.symbol = sym_add(cx_, "fixed", SYM_UNDEFINED);
  define_label(cx_, fixed, SYM_LABEL, SCOPE_LOCAL);
  struct Case {
    SymbolEntry* name;
    int op;
    bool uncertain;  // the absolute segment's offsets not yet settled
    bool folds;
    int32_t value;
  } cases[] = {
      {rel.symbol, OP_AND, false, false, 0},  {rel.symbol, OP_SHR, false, false, 0},
      {later, OP_AND, false, false, 0},       {fixed.symbol, OP_AND, false, true, 0x50},
      {fixed.symbol, OP_SHR, false, true, 2}, {fixed.symbol, OP_AND, true, false, 0},
  };
  for (const Case& k : cases) {
    current_seg(cx_).uncertain = k.uncertain ? 1 : 0;
    ExprRef tree = op(k.op, make_symbol_ref(cx_, k.name), c(k.op == OP_AND ? 255 : 8));
    ExprRef folded = eval_expr(cx_, tree);
    if (k.folds) {
      ASSERT_TRUE(is_const(folded.get())) << k.name->name;
      EXPECT_EQ(folded->value, k.value) << k.name->name;
    } else {
      EXPECT_EQ(folded.get(), tree.get()) << k.name->name;
    }
  }
  current_seg(cx_).uncertain = 0;
  // A name folded in place: kept while it stays a name, else its value.
  ExprRef slot = make_symbol_ref(cx_, rel.symbol);
  AsmExpr* kept = slot.get();
  eval_in_place(cx_, slot);
  EXPECT_EQ(slot.get(), kept);
  slot = make_symbol_ref(cx_, fixed.symbol);
  eval_in_place(cx_, slot);
  ASSERT_TRUE(is_const(slot.get()));
  EXPECT_EQ(slot->value, 0x250);
  // An equate's name gives its value in its place.
  ExprRef of_equate = eval_expr(cx_, op(OP_AND, make_symbol_ref(cx_, eq), c(255)));
  ASSERT_TRUE(is_const(of_equate.get()));
  EXPECT_EQ(of_equate->value, 0x34);
  cx_.phase = AsmPhase::EndOfAssembly;
  eval_expr(cx_, op(OP_AND, make_symbol_ref(cx_, later), c(255)));
  EXPECT_EQ(later->kind, SYM_LABEL);
  EXPECT_EQ(later->scope, SCOPE_EXTERNAL);
  SymbolEntry* last = sym_add(cx_, "last", SYM_UNDEFINED);
  slot = make_symbol_ref(cx_, last);
  eval_in_place(cx_, slot);
  EXPECT_EQ(last->scope, SCOPE_EXTERNAL);
  // An external label referred to at the end is written to the object.
  SymbolEntry* xref = sym_add(cx_, "xref", SYM_UNDEFINED);
  xref->kind = SYM_LABEL;
  xref->scope = SCOPE_EXTERNAL;
  slot = make_symbol_ref(cx_, xref);
  eval_in_place(cx_, slot);
  EXPECT_EQ(xref->defined, 1);
}

// Two trees alike node by node (the names' entries the same).
bool same_tree(const AsmExpr* a, const AsmExpr* b) {
  if (!a || !b) return a == b;
  return a->op == b->op && a->value == b->value && a->symbol == b->symbol && same_tree(a->left, b->left) &&
         same_tree(a->right, b->right);
}

TEST_F(ExprTest, FoldInPlaceIsTheFoldOfTheTree) {
  // Folding in place tells trees that stay as they are without folding
  // them: for names of every kind and state under the operators a line's
  // fields hold, in both segment states, the slot must hold what the fold
  // of a copy of the tree gives, with the same messages, and keep its node
  // when that fold changes nothing.
  TokenValue near, ahead;
  near.symbol = sym_add(cx_, "near", SYM_UNDEFINED);
  define_label(cx_, near, SYM_LABEL, SCOPE_LOCAL);
  current_seg(cx_).location += 5;
  ahead.symbol = sym_add(cx_, "ahead", SYM_UNDEFINED);
  define_label(cx_, ahead, SYM_LABEL, SCOPE_LOCAL);
  SymbolEntry* code_segment = cx_.current_segment;
  SymbolEntry* later = sym_add(cx_, "later", SYM_UNDEFINED);
  SymbolEntry* eq = sym_add(cx_, "eq", SYM_EXPR_EQU);
  eq->expr = c(0x1234);
  SymbolEntry* xref = sym_add(cx_, "xref", SYM_UNDEFINED);
  xref->kind = SYM_LABEL;
  xref->scope = SCOPE_EXTERNAL;
  make_org_segment(cx_, 0x250);
  TokenValue fixed;
  fixed.symbol = sym_add(cx_, "fixed", SYM_UNDEFINED);
  define_label(cx_, fixed, SYM_LABEL, SCOPE_LOCAL);
  SymbolEntry* org_segment = cx_.current_segment;
  SymbolEntry* names[] = {near.symbol, ahead.symbol, later, eq, xref, fixed.symbol};
  // A relative jump's displacement, an address's bytes, differences, and
  // operators over numbers beside names.
  auto sym = [&](SymbolEntry* s) { return make_symbol_ref(cx_, s); };
  auto make = [&](int shape, SymbolEntry* a, SymbolEntry* b) -> ExprRef {
    switch (shape) {
      case 0: return op(OP_SUB, sym(a), op(OP_ADD, make_expr(cx_, OP_PC), make_expr(cx_, OP_STMT_SIZE)));
      case 1: return op(OP_AND, op(OP_SHR, sym(a), c(8)), c(255));
      case 2: return op(OP_SHR, sym(a), c(16));
      case 3: return op(OP_SUB, sym(a), sym(b));
      case 4: return op(OP_SUB, c(7), op(OP_ADD, sym(a), c(1)));
      case 5: return op(OP_ADD, sym(a), op(OP_MUL, c(2), c(3)));
      case 6: return op(OP_SUB, make_expr(cx_, OP_PC), sym(a));
      case 7: return op(OP_OR, op(OP_NEG, sym(a)), c(1));
      default: return op(OP_DIV, sym(a), op(OP_SUB, sym(b), sym(b)));
    }
  };
  int kept = 0, folded = 0;
  for (int state = 0; state < 4; ++state) {
    code_segment->seg->uncertain = state & 1;
    org_segment->seg->uncertain = (state >> 1) & 1;
    for (SymbolEntry* current : {code_segment, org_segment}) {
      cx_.current_segment = current;
      for (int shape = 0; shape < 9; ++shape)
        for (SymbolEntry* a : names)
          for (SymbolEntry* b : names) {
            ExprRef tree = make(shape, a, b);
            ExprRef copy = copy_expr(tree.get());
            ExprRef model = eval_expr(cx_, copy);
            const std::string said = output();
            const bool same = model.get() == copy.get() && same_tree(copy.get(), tree.get());
            AsmExpr* const before = tree.get();
            eval_in_place(cx_, tree);
            const std::string what = expression_text(cx_, model.get()) + " state " + std::to_string(state);
            EXPECT_TRUE(same_tree(tree.get(), model.get())) << what;
            EXPECT_EQ(output(), said) << what;
            if (same) EXPECT_EQ(tree.get(), before) << what;
            (same ? kept : folded) += 1;
          }
    }
  }
  // Both ways were taken many times.
  EXPECT_GT(kept, 100);
  EXPECT_GT(folded, 100);
  code_segment->seg->uncertain = org_segment->seg->uncertain = 0;
}

TEST_F(ExprTest, UndefinedNamesAtTheEnd) {
  SymbolEntry* global = sym_add(cx_, "elsewhere", SYM_UNDEFINED);
  SymbolEntry* local = sym_add(cx_, "$local", SYM_UNDEFINED);
  cx_.phase = AsmPhase::EndOfAssembly;
  eval_expr(cx_, make_symbol_ref(cx_, global));
  EXPECT_EQ(global->kind, SYM_LABEL);
  EXPECT_EQ(global->scope, SCOPE_EXTERNAL);
  EXPECT_EQ(global->defined, 1);  // referred to: written to the object
  eval_expr(cx_, make_symbol_ref(cx_, local));
  std::string out = output();
  EXPECT_NE(out.find("WARNING (505) Label \"elsewhere\" not defined, treated as XREF."), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR (505) Label \"$local\" not defined, and cannot be treated as XREF."), std::string::npos);
}

TEST_F(ExprTest, QueriesAndText) {
  SymbolEntry* u = sym_add(cx_, "fwd", SYM_UNDEFINED);
  ExprRef e = op(OP_ADD, make_symbol_ref(cx_, u), c(2));
  EXPECT_TRUE(refers_to_undefined(e.get()));
  EXPECT_EQ(const_value(cx_, e, false), 0);
  EXPECT_NE(output().find("Forward referenced labels not allowed in this expression"), std::string::npos);
  EXPECT_EQ(expression_text(cx_, e.get()), "(fwd($0) + $2)");
  EXPECT_EQ(expression_text(cx_, op(OP_HIGH, c(255)).get()), "high ($FF)");
  EXPECT_TRUE(contains_float(op(OP_MUL, c(2), f("0.5")).get()));
  EXPECT_FALSE(contains_float(op(OP_MUL, c(2), c(3)).get()));
  ExprRef slot = op(OP_ADD, c(2), c(3));
  EXPECT_TRUE(is_constant_equal(cx_, slot, 5));
  EXPECT_TRUE(is_const(slot.get()));
  uint8_t bytes[] = {0xDD, 0xCB, 0x05, 0x46};
  EXPECT_EQ(extract_byte_field((1u << 11) | 8, bytes), 0xCB);
  EXPECT_EQ(extract_byte_field((4u << 8) | 8, bytes), 0xDC);  // 0xDD low nibble, 0xCB high nibble
}

TEST_F(ExprTest, PreprocessorValues) {
  set_line("2+3*4");
  PreprocessorValue v = parse_preprocessor_value(cx_, false);
  ASSERT_EQ(v.kind, PreprocessorValue::Expression);
  ASSERT_TRUE(is_const(v.expr.get()));
  EXPECT_EQ(v.expr->value, 14);
  set_line("later+1");
  v = parse_preprocessor_value(cx_, false);
  ASSERT_EQ(v.kind, PreprocessorValue::Expression);
  EXPECT_EQ(v.expr->value, 0);
  EXPECT_NE(output().find("ERROR (507) Forward referenced/external label(s) not allowed in this expression"),
            std::string::npos);
  set_line("later+1");
  v = parse_preprocessor_value(cx_, true);  // kept as a tree
  EXPECT_EQ(v.expr->op, OP_ADD);
  set_line("1.5");
  EXPECT_EQ(parse_preprocessor_value(cx_, false).kind, PreprocessorValue::Float);
  set_line("\"text\"");
  v = parse_preprocessor_value(cx_, false);
  EXPECT_EQ(v.kind, PreprocessorValue::String);
  EXPECT_EQ(v.text, "text");
}

}  // namespace
