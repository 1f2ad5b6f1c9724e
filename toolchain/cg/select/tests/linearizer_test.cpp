// The linearizer's token stream: each statement's tree in prefix order, the
// source of an assignment before its destination, then END_OF_STATEMENT;
// comparisons of bytes without their widening; frame variables as memory
// at IX; case chains; and where the parser stops.
#include "select_fixture.h"
#include "select_grammar.h"

namespace velmora::cg::testing {
namespace {

using namespace ir;

struct Linearizer : SelectFixture {
  // The tokens of the module's statements, by name, one statement a line.
  std::string tokens_of(const ModuleBuilder& b) {
    std::string error;
    EXPECT_TRUE(write_ir_file(b.m, (dir / "t.ir2").string(), &error)) << error;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    std::string tokens;
    {
      CgContext cx(console);
      CgMachine machine(cx);
      CgSelector s(cx);
      cx.irName = (dir / "t.ir2").string();
      cx.outName = (dir / "t.src").string();
      cx.out = std::fopen(cx.outName.c_str(), "w");
      cx.sw.intSrc = 0;
      if (!cg_startup(cx)) {
        for (bool done = false; !done;) {
          linearize_next(s);
          for (CgToken* t = s.tokenHead; t;) {
            const int n = int(t->record.opFlags);
            const char* name = select_grammar::kTables.terminal_name(n);
            tokens += n == CgSelector::END_OF_STATEMENT ? "EOS\n" : std::string(name ? name : "?") + " ";
            done = done || n == CgSelector::END_OF_INPUT;
            CgToken* next = t->next;
            free_token(s, t);
            t = next;
          }
          s.tokenHead = s.tokenTail = nullptr;
        }
      }
      for (CgOperation* o = machine.head; o;) o = free_operation(o);
      machine.head = machine.tail = nullptr;
      std::fclose(cx.out);
      cx.out = nullptr;
    }
    std::fclose(console);
    std::free(text);
    return tokens;
  }
};

TEST_F(Linearizer, AnAssignmentGivesItsSourceFirst) {
  ModuleBuilder b;
  IrSymbol *x = b.global("x", b.i8), *a = b.global("a", b.i8), *c = b.global("b", b.i8);
  b.function("f");
  IrSymbol* l = b.label("L$2");
  b.begin();
  b.assign(b.id(x), b.op(nk::ADD, {b.id(a), b.id(c)}));
  b.m.define_label(b.block, l, "t.c", 9);
  b.end();
  EXPECT_EQ(tokens_of(b), "BEGIN EOS\nASSIGN ADD DATUM DATUM DATUM EOS\nLABEL EOS\nEND EOS\nEND_OF_INPUT ");
}

// c == k with c an 8-bit variable and both sides widened by CONVERT nodes:
// the CONVERT tokens go when the constant fits c's signedness.
TEST_F(Linearizer, ByteComparisonsDropTheirWidening) {
  const struct {
    bool isSigned;
    int32_t k;
    bool narrowed;
  } cases[] = {{true, 5, true},    {true, 200, false},  {false, 200, true}, {false, -1, false},
               {true, 255, false}, {false, 255, false}, {true, -128, true}, {false, 254, true}};
  for (const auto& c : cases) {
    ModuleBuilder b;
    IrSymbol* v = b.global("c", c.isSigned ? b.i8 : b.u8);
    IrSymbol* x = b.global("x", b.i24);
    b.function("f");
    b.begin();
    b.assign(b.id(x), b.op(nk::EQ, {b.m.convert(b.i24, b.id(v)), b.m.convert(b.i24, b.k(c.k))}));
    b.end();
    const std::string expected = c.narrowed ? "BEGIN EOS\nASSIGN EQ DATUM DATUM DATUM EOS\n"
                                            : "BEGIN EOS\nASSIGN EQ CONVERT DATUM CONVERT DATUM DATUM EOS\n";
    EXPECT_EQ(tokens_of(b).substr(0, expected.size()), expected) << c.isSigned << " " << c.k;
  }
}

// a < b with a and b 8-bit variables, both widened: the bytes are compared
// only when both have the same signedness. A signed and an unsigned byte
// order differently once widened (-59 < 151 as ints, but 0xC5 > 0x97 as
// unsigned bytes and -59 > -105 as signed ones), whichever comparison the
// bytes get.
TEST_F(Linearizer, ByteVariablesOfMixedSignednessKeepTheirWidening) {
  const struct {
    bool aSigned, bSigned;
    int kind;
    bool narrowed;
  } cases[] = {{true, true, nk::LT, true},   {false, false, nk::LT, true},  {true, false, nk::LT, false},
               {false, true, nk::LT, false}, {true, false, nk::LEQ, false}, {false, true, nk::GT, false},
               {true, false, nk::EQ, false}, {false, true, nk::ULT, false}, {true, true, nk::ULT, true}};
  for (const auto& c : cases) {
    ModuleBuilder b;
    IrSymbol* a = b.global("a", c.aSigned ? b.i8 : b.u8);
    IrSymbol* v = b.global("b", c.bSigned ? b.i8 : b.u8);
    IrSymbol* x = b.global("x", b.i24);
    b.function("f");
    b.begin();
    b.assign(b.id(x), b.op(c.kind, {b.m.convert(b.i24, b.id(a)), b.m.convert(b.i24, b.id(v))}));
    b.end();
    const std::string name = select_grammar::kTables.terminal_name(c.kind);
    const std::string expected = c.narrowed ? "BEGIN EOS\nASSIGN " + name + " DATUM DATUM DATUM EOS\n"
                                            : "BEGIN EOS\nASSIGN " + name + " CONVERT DATUM CONVERT DATUM DATUM EOS\n";
    EXPECT_EQ(tokens_of(b).substr(0, expected.size()), expected) << c.aSigned << c.bSigned << " " << name;
  }
}

TEST_F(Linearizer, FrameVariablesAreMemoryAtTheFramePointer) {
  ModuleBuilder b;
  b.global("x", b.i8);
  b.function("f");
  IrSymbol* v = b.frame("v", b.i24);
  IrSymbol* outer = b.frame("w", b.i24);
  outer->staticLevel = 2;  // a variable of the enclosing frame
  b.begin();
  b.assign(b.id(v), b.id(outer));
  b.end();
  EXPECT_EQ(tokens_of(b), "BEGIN EOS\nASSIGN REF DEREFERENCE DATUM DATUM REF DATUM DATUM EOS\nEND EOS\nEND_OF_INPUT ");
}

TEST_F(Linearizer, ACaseChainIsOneStatement) {
  ModuleBuilder b;
  IrSymbol* x = b.global("x", b.i8);
  b.function("f");
  IrSymbol *d = b.label("D"), *l = b.label("L");
  b.begin();
  IrNode* chain = b.m.link(b.op(nk::SELECT, {b.k(1), b.id(l)}), b.m.link(b.op(nk::SELECT, {b.k(2), b.id(d)}), nullptr));
  b.statement(nk::CASE, {b.id(x), b.id(d), chain});
  b.statement(nk::CASE, {b.id(x), b.id(d)});
  b.statement(nk::RETURN, {});
  b.end();
  EXPECT_EQ(tokens_of(b),
            "BEGIN EOS\nCASE DATUM LABEL SELECT DATUM LABEL SELECT DATUM LABEL EOS\n"
            "CASE DATUM LABEL EOS\n"
            "RETURN EOS\nEND EOS\nEND_OF_INPUT ");
}

// Where the grammar has no rule the parse stops with internal error 0503;
// a module of declarations alone is the empty module.
TEST_F(Linearizer, RejectedStringsAndTheEmptyModule) {
  {
    ModuleBuilder b;
    IrSymbol* x = b.global("x", b.i8);
    b.function("f");
    b.begin();
    b.assign(b.id(x), b.op(nk::MOD, {b.id(x), b.k(3)}));
    b.end();
    Selection s = run(b.m);
    EXPECT_EQ(s.status, 255);
    EXPECT_NE(s.console.find("Internal Error(0503) On line 2 of \"t.c\""), std::string::npos) << s.console;
  }
  {
    ModuleBuilder b;
    b.global("x", b.i8);
    Selection s = run(b.m);
    EXPECT_EQ(s.status, 0) << s.console;
    EXPECT_TRUE(s.functions.empty());
  }
}

TEST_F(Linearizer, TheStackHolds149Entries) {
  CgContext cx(stdout);
  CgMachine machine(cx);
  CgSelector s(cx);
  CgOperand value{};
  for (int i = 0; i < 149; ++i) stack_push(s, 1, &value);
  EXPECT_EQ(s.depth, 149);
  try {
    stack_push(s, 1, &value);
    FAIL() << "a push at depth 149 went on";
  } catch (const CgExit& e) {
    EXPECT_EQ(e.status, -1);
  }
  s.depth = 0;
  EXPECT_THROW(stack_pop(s), CgExit);
}

// A tree deeper than the stack ends the run with internal error 0500.
TEST_F(Linearizer, ADeepExpressionOverflowsTheStack) {
  ModuleBuilder b;
  IrSymbol* x = b.global("x", b.i24);
  b.function("f");
  b.begin();
  IrNode* e = b.id(x);
  for (int i = 0; i < 200; ++i) e = b.op(nk::ADD, {b.id(x), e});
  b.assign(b.id(x), e);
  b.end();
  Selection s = run(b.m);
  EXPECT_EQ(s.status, 255);
  EXPECT_NE(s.console.find("Internal Error(0500)"), std::string::npos) << s.console;
}

}  // namespace
}  // namespace velmora::cg::testing
