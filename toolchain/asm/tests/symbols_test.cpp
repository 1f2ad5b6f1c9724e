// The symbol table: hashing, keywords and letter case, label scopes,
// equates and names used in expressions.
#include <string>
#include <vector>

#include "asm_fixture.h"
#include "asm_tokens.h"
#include "segments.h"
#include "symbols.h"

namespace {

class SymbolsTest : public AsmFixture {
 protected:
  TokenValue name(const char* n) {
    TokenValue v;
    v.symbol = sym_lookup(cx_, n, SYM_UNDEFINED);
    if (!v.symbol) v.symbol = sym_add(cx_, n, SYM_UNDEFINED);
    return v;
  }
  PreprocessorValue value(int32_t v) {
    PreprocessorValue p;
    p.kind = PreprocessorValue::Expression;
    p.expr = make_const(v);
    return p;
  }
};

TEST_F(SymbolsTest, HashAndLookup) {
  EXPECT_EQ(sym_hash(""), 0u);
  EXPECT_EQ(sym_hash("A"), 65u);
  EXPECT_EQ(sym_hash("AB"), (65u * 16 + 66) % 521);
  SymbolEntry* seg = sym_add(cx_, "shared", SYM_SEGMENT);
  SymbolEntry* lab = sym_add(cx_, "shared", SYM_LABEL);
  EXPECT_EQ(sym_lookup(cx_, "shared", SYM_SEGMENT), seg);
  EXPECT_EQ(sym_lookup(cx_, "shared", SYM_UNDEFINED), lab);  // newest of any kind
  EXPECT_EQ(sym_add(cx_, "shared", SYM_LABEL), nullptr);
  EXPECT_NE(output().find("ERROR (500) Symbol \"shared\" already defined"), std::string::npos);
  EXPECT_THROW(sym_add(cx_, "x", SYM_RETIRED_LABEL), AsmExit);
  EXPECT_NE(output().find("Fatal Error (040200)"), std::string::npos);
}

TEST_F(SymbolsTest, KeywordLetterCase) {
  EXPECT_TRUE(sym_lookup(cx_, "LD", SYM_KEYWORD));
  EXPECT_TRUE(sym_lookup(cx_, "ld", SYM_KEYWORD));
  EXPECT_FALSE(sym_lookup(cx_, "Ld", SYM_KEYWORD));              // the table itself: as written, upper, lower
  EXPECT_EQ(sym_lookup(cx_, "SET", SYM_KEYWORD)->token, T_SET);  // the mnemonic wins over the directive
  EXPECT_EQ(sym_lookup(cx_, ".SET", SYM_KEYWORD)->token, T_PRE_VAR);
  EXPECT_EQ(sym_lookup(cx_, "V", SYM_KEYWORD)->token, T_CC_PE);
  AsmContext folded;
  folded.out = out_;
  folded.settings.igcase = true;
  folded.settings.cpu = 1;
  set_output_names(folded);
  EXPECT_TRUE(sym_lookup(folded, "lD", SYM_KEYWORD));
  SymbolEntry* a = sym_add(folded, "Name", SYM_UNDEFINED);
  EXPECT_EQ(sym_lookup(folded, "NAME", SYM_UNDEFINED), a);
  EXPECT_EQ(a->name, "NAME");
}

TEST_F(SymbolsTest, LabelScopes) {
  TokenValue l = name("start");
  EXPECT_EQ(define_label(cx_, l, SYM_LABEL, SCOPE_LOCAL), 1);
  EXPECT_EQ(l.symbol->kind, SYM_LABEL);
  EXPECT_EQ(l.symbol->defined, 1);
  EXPECT_EQ(l.symbol->index, 1);
  EXPECT_EQ(cx_.last_statement->kind, STMT_LABEL);
  define_label(cx_, l, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_NE(output().find("ERROR (500) Label \"start\" already defined"), std::string::npos);
  // Declared external, then defined here: exported.
  TokenValue x = name("entry");
  define_label(cx_, x, SYM_LABEL, SCOPE_EXTERNAL);
  EXPECT_EQ(x.symbol->defined, 0);
  define_label(cx_, x, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_EQ(x.symbol->scope, SCOPE_PUBLIC);
  EXPECT_EQ(x.symbol->defined, 1);
  EXPECT_EQ(output(), "");
  // Declared external in RAM, defined in CODE (ROM).
  TokenValue y = name("ramvar"), ram;
  ram.symbol = sym_lookup(cx_, "RAM", SYM_SPACE);
  declare_external(cx_, y, &ram);
  define_label(cx_, y, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_NE(output().find("ERROR (569) label \"ramvar\" previously declared in RAM"), std::string::npos);
  // XDEF before the definition; a second definition is an error.
  TokenValue p = name("pub");
  define_label(cx_, p, SYM_LABEL, SCOPE_PUBLIC);
  define_label(cx_, p, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_EQ(output(), "");
  define_label(cx_, p, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_NE(output().find("ERROR (500) Label \"pub\" already defined"), std::string::npos);
  TokenValue loc = name("$here");
  define_label(cx_, loc, SYM_LABEL, SCOPE_PUBLIC);
  EXPECT_NE(output().find("ERROR (502) Local labels cannot be defined external or public"), std::string::npos);
}

TEST_F(SymbolsTest, Equates) {
  TokenValue n = name("size");
  PreprocessorValue v = value(4);
  define_equate(cx_, n.symbol, false, v);
  EXPECT_EQ(n.symbol->kind, SYM_EXPR_EQU);
  EXPECT_EQ(n.symbol->origin, kEquateOrigin);
  define_equate(cx_, n.symbol, false, v);
  EXPECT_EQ(output(), "");  // the same value again is accepted
  PreprocessorValue other = value(5);
  define_equate(cx_, n.symbol, false, other);
  EXPECT_NE(output().find("ERROR (500) Symbol \"size\" already defined"), std::string::npos);
  define_equate(cx_, n.symbol, true, other);
  EXPECT_EQ(value_of(cx_, make_symbol_ref(cx_, n.symbol).get()), 5);
  EXPECT_EQ(n.symbol->origin, 0);
  PreprocessorValue s;
  s.kind = PreprocessorValue::String;
  s.text = "text";
  define_equate(cx_, n.symbol, true, s);
  EXPECT_EQ(n.symbol->kind, SYM_STRING_EQU);
  // An equate whose value names itself.
  TokenValue self = name("loop");
  PreprocessorValue sv;
  sv.kind = PreprocessorValue::Expression;
  sv.expr = make_expr(cx_, OP_ADD, make_symbol_ref(cx_, self.symbol), make_const(1));
  define_equate(cx_, self.symbol, false, sv);
  EXPECT_NE(output().find("ERROR (505) Label \"loop\" not defined."), std::string::npos);
  EXPECT_EQ(value_of(cx_, make_symbol_ref(cx_, self.symbol).get()), 0);
  // A two-equate cycle is not caught at definition, but folding ends.
  TokenValue a = name("ca"), b = name("cb");
  PreprocessorValue av;
  av.kind = PreprocessorValue::Expression;
  av.expr = make_symbol_ref(cx_, b.symbol);
  define_equate(cx_, a.symbol, false, av);
  PreprocessorValue bv;
  bv.kind = PreprocessorValue::Expression;
  bv.expr = make_expr(cx_, OP_ADD, make_symbol_ref(cx_, a.symbol), make_const(1));
  define_equate(cx_, b.symbol, false, bv);
  eval_expr(cx_, make_symbol_ref(cx_, a.symbol));
  value_of(cx_, make_symbol_ref(cx_, a.symbol).get());
}

TEST_F(SymbolsTest, NamesInExpressions) {
  TokenValue seg = name("CODE");
  check_expr_symbol(cx_, seg);
  EXPECT_NE(output().find("ERROR (518) Symbol \"CODE\" cannot be used in an expression"), std::string::npos);
  SymbolEntry* lab = sym_add(cx_, "CODE", SYM_LABEL);
  TokenValue again;
  again.symbol = sym_lookup(cx_, "CODE", SYM_SEGMENT);
  check_expr_symbol(cx_, again);
  EXPECT_EQ(again.symbol, lab);
  // GREG needs a scalar value.
  TokenValue g = name("greg1");
  PreprocessorValue gv = value(3);
  define_greg(cx_, g.symbol, gv);
  EXPECT_EQ(g.symbol->kind, SYM_REGISTER_EQU);
  EXPECT_EQ(g.symbol->greg_value, 3);
}

TEST_F(SymbolsTest, LocalScopesRetire) {
  TokenValue l = name("$tmp");
  define_label(cx_, l, SYM_LABEL, SCOPE_LOCAL);
  retire_local_scope(cx_);
  EXPECT_EQ(l.symbol->kind, SYM_RETIRED_LABEL);
  EXPECT_EQ(sym_lookup(cx_, "$tmp", SYM_UNDEFINED), nullptr);
  TokenValue again = name("$tmp");
  EXPECT_NE(again.symbol, l.symbol);
  define_label(cx_, again, SYM_LABEL, SCOPE_LOCAL);
  EXPECT_EQ(output(), "");
}

// The walks over the whole table go bucket by bucket, each bucket newest
// first, as following the chains does; a walk that adds entries on the way
// meets those the chains would still meet (a later bucket's) and not the
// others. Two tables filled alike, one walked along its chains.
TEST_F(SymbolsTest, WalksFollowTheChainsEvenWhenTheyAddEntries) {
  AsmContext chained;  // set up as the fixture's
  chained.out = out_;
  chained.hooks = AsmHooks{};
  chained.settings.cpu = 1;
  set_output_names(chained);
  auto chain_walk = [](AsmContext& cx, auto&& f) {
    for (SymbolEntry* head : cx.buckets)
      for (SymbolEntry* s = head; s; s = s->next) f(s);
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string n = "n" + std::to_string(i * 7919 % 3001);
    sym_add(cx_, n, SYM_UNDEFINED);
    sym_add(chained, n, SYM_UNDEFINED);
  }
  // At a few visits, names that fall in buckets before, at and after the
  // one being walked.
  auto visits = [](AsmContext& cx, auto&& walk) {
    std::vector<std::string> seen;
    int added = 0;
    walk(cx, [&](SymbolEntry* s) {
      seen.push_back(s->name);
      if (seen.size() % 997 == 0)
        for (int k = 0; k < 40; ++k) sym_add(cx, "added" + std::to_string(added++), SYM_UNDEFINED);
    });
    return seen;
  };
  auto plain = [](AsmContext& cx, auto&& walk) {
    std::vector<std::string> seen;
    walk(cx, [&](SymbolEntry* s) { seen.push_back(s->name); });
    return seen;
  };
  auto walked = [](AsmContext& cx, auto&& f) { for_each_symbol(cx, f); };
  const std::vector<std::string> first = plain(cx_, walked);
  EXPECT_EQ(first, plain(chained, chain_walk));
  EXPECT_EQ(first.size(), cx_.symbol_store.size());
  EXPECT_EQ(plain(cx_, walked), first);  // the same walk again
  const std::vector<std::string> adding = visits(cx_, walked);
  EXPECT_EQ(adding, visits(chained, chain_walk));
  EXPECT_LT(adding.size(), cx_.symbol_store.size());  // some of the added are behind the walk
  EXPECT_GT(adding.size(), first.size());             // and some ahead of it
  EXPECT_EQ(plain(cx_, walked), plain(chained, chain_walk));
}

}  // namespace
