// Lowering: small constructs written to an intermediate file, read back
// through velmora_ir's reader, dumped and compared with the expected shape;
// and a broad set of constructs checked against the selection grammar's
// shapes (operand widths, conditions, argument chains) by ShapeChecker.
#include <gtest/gtest.h>

#include "fe.h"
#include "fe_test_util.h"
#include "ir_shapes.h"
#include "irbuilder.h"

namespace velmora::fe::test {
namespace {

struct Compiled {
  int status = -1;
  std::string messages;
  std::unique_ptr<ir::IrModule> module;
};

Compiled compileText(const std::string& text, const std::string& options = "") {
  Compiled c;
  auto dir = makeTempDir("fe_lower");
  writeFile(dir / "t.c", text);
  TestContext t;
  t.cx.options.source = (dir / "t.c").string();
  t.cx.options.ir1 = (dir / "t.ir1").string();
  try {
    applyOptions(t.cx, options);
    c.status = compile(t.cx);
  } catch (const FeFatal&) {
    c.status = 255;
  }
  c.messages = t.messages;
  std::string error;
  if (std::filesystem::exists(dir / "t.ir1")) {
    c.module = ir::read_ir_module((dir / "t.ir1").string(), &error);
    EXPECT_TRUE(c.module) << error;
  }
  std::filesystem::remove_all(dir);
  return c;
}

// The dump of the statements (no declarations) of the only function.
std::string body(const std::string& text) {
  Compiled c = compileText(text);
  EXPECT_EQ(c.status, 0) << c.messages;
  if (!c.module) return "";
  return dumpModule(*c.module, false);
}

// The return of a function and its exit label stand on the line of its
// closing "}", not on the line of whatever follows it (the next function's
// header, a declaration after an empty line): a debugger stopping in the
// epilogue shows the function's own last line.
TEST(Lower, TheEpilogueLiesOnTheClosingBrace) {
  Compiled c = compileText(
      "int sum(int n)\n"
      "{\n"
      "    return n;\n"
      "}\n"
      "\n"
      "int later;\n"
      "void empty(void) { }\n"
      "int main(void)\n"
      "{\n"
      "    return 0;\n"
      "  }");
  ASSERT_TRUE(c.module) << c.messages;
  std::vector<int32_t> returns;
  for (const ir::IrBlock* b : c.module->blocks)
    for (const ir::IrNode* n = b->firstNode; n; n = n->next)
      if (n->nodeClass == ir::nk::RETURN) returns.push_back(n->line);
  EXPECT_EQ(returns, (std::vector<int32_t>{4, 7, 11}));
}

TEST(Lower, FunctionShapeAndReturn) {
  Compiled c = compileText("char f(long a) { return a; }\n");
  ASSERT_TRUE(c.module) << c.messages;
  // Declarations first, BEGIN, the body, then the one exit.
  EXPECT_EQ(dumpModule(*c.module),
            "-- block 0\n"
            "DECL proc f flags 2 : s8\n"
            "DECL var a flags 8 : s32 level 1/1\n"
            "DECL label F__1\n"
            "DECL var _t1 flags 4200 : s8 level 1/1\n"
            "BEGIN\n"
            "-- block 1\n"
            "ASSIGN\n"
            "  DATUM _t1\n"
            "  CONVERT s8\n"
            "    DATUM a\n"
            "-- block 2\n"
            "LABEL F__1\n"
            "RETURN\n"
            "  DATUM _t1\n"
            "END\n");
}

TEST(Lower, CallsWriteTheFirstArgumentLast) {
  std::string d = body("void g(int, char, long);\nvoid f(void) { g(1, 'x', 3L); }\n");
  EXPECT_NE(d.find("CALL\n"
                   "  DATUM g\n"
                   "  LINK\n"
                   "    CONVERT s32\n"
                   "      DATUM 3\n"
                   "    LINK\n"
                   "      CONVERT s8\n"
                   "        DATUM 120\n"
                   "      LINK\n"
                   "        CONVERT s24\n"
                   "          DATUM 1\n"
                   "        EOA\n"),
            std::string::npos)
      << d;
}

TEST(Lower, LogicalOperatorsBecomeBranches) {
  std::string d = body("int f(int a, int b) { return a && b; }\n");
  // t = 1; when both hold, to the end; t = 0.
  EXPECT_NE(d.find("ASSIGN\n  DATUM _t2\n  CONVERT s24\n    DATUM 1\n"), std::string::npos) << d;
  EXPECT_NE(d.find("BRANCH\n  DATUM F__3\n  BOOL_NOT\n    DATUM a\n"), std::string::npos) << d;
  EXPECT_NE(d.find("BRANCH\n  DATUM F__2\n  DATUM b\n"), std::string::npos) << d;
  EXPECT_EQ(d.find("AND"), std::string::npos) << d;
}

TEST(Lower, PointerArithmeticIsScaledAndComparedUnsigned) {
  std::string d = body("long *p, *q;\nint f(int i) { if (p + i < q) return q - p; return 0; }\n");
  EXPECT_NE(d.find("BOOL_NOT\n"
                   "    ULT\n"
                   "      ADD\n"
                   "        DATUM p\n"
                   "        MUL\n"
                   "          DATUM i\n"
                   "          CONVERT s24\n"
                   "            DATUM 4\n"
                   "      DATUM q\n"),
            std::string::npos)
      << d;
  // The difference is a multiple of the element's size: a shift divides it.
  EXPECT_NE(d.find("SHR\n"
                   "    CONVERT s24\n"
                   "      SUB\n"
                   "        DATUM q\n"
                   "        DATUM p\n"
                   "    CONVERT s24\n"
                   "      DATUM 2\n"),
            std::string::npos)
      << d;
}

// Elements of an odd size or of one with an odd part: the shift by its
// factors of two and the product by the odd part's inverse modulo 2^24
// (7 * 0xDB6DB7 = 6 * 2^24 + 1, the factor's signed value -2396745; 3 *
// 0xAAAAAB = 2 * 2^24 + 1, -5592405).
TEST(Lower, ElementCountsBetweenPointersMultiplyByTheInverse) {
  const struct {
    const char* type;
    const char* expected;
  } cases[] = {
      {"struct s { char b[7]; }",
       "MUL\n    CONVERT s24\n      SUB\n        DATUM q\n        DATUM p\n    CONVERT s24\n      DATUM -2396745\n"},
      {"struct s { long l[3]; }",
       "MUL\n    SHR\n      CONVERT s24\n        SUB\n          DATUM q\n          DATUM p\n      CONVERT s24\n"
       "        DATUM 2\n    CONVERT s24\n      DATUM -5592405\n"},
  };
  for (const auto& c : cases) {
    std::string d = body(std::string(c.type) + ";\nstruct s *p, *q;\nint f(void) { return q - p; }\n");
    EXPECT_NE(d.find(c.expected), std::string::npos) << c.type << "\n" << d;
    EXPECT_EQ(d.find("DIV"), std::string::npos) << d;
  }
}

TEST(Lower, MembersAndRecords) {
  std::string d = body(
      "struct s { char c; int x : 3; long l; } v, *p;\n"
      "void f(void) { v.l = p->c; p->x = 2; v = *p; }\n");
  EXPECT_NE(d.find("ASSIGN\n"
                   "  REF\n"
                   "    ADDRESS\n"
                   "      DATUM v\n"
                   "    DATUM l\n"
                   "  CONVERT s32\n"
                   "    REF\n"
                   "      DATUM p\n"
                   "      DATUM c\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("ASSIGN\n  REF\n    DATUM p\n    DATUM x\n  CONVERT s24\n    DATUM 2\n"), std::string::npos) << d;
  EXPECT_NE(d.find("ASSIGN\n  DATUM v\n  DEREFERENCE\n    DATUM p\n"), std::string::npos) << d;
}

TEST(Lower, SwitchIsOneCaseStatement) {
  std::string d = body("int f(int x) { switch (x) { case 3: return 1; case -1: return 2; default: return 0; } }\n");
  EXPECT_NE(d.find("CASE\n"
                   "  DATUM x\n"
                   "  DATUM F__2\n"
                   "  LINK\n"
                   "    SELECT\n"
                   "      DATUM 3\n"
                   "      DATUM F__3\n"
                   "    LINK\n"
                   "      SELECT\n"
                   "        DATUM -1\n"
                   "        DATUM F__4\n"),
            std::string::npos)
      << d;
}

TEST(Lower, StaticInitialisersAreFoldedByC) {
  Compiled c = compileText(
      "int a = (int)2.5;\nint b = (int)-2.7;\nchar s[4] = \"hi\";\nint buf[4];\n"
      "int *p = &buf[2];\nchar *t = \"xy\" + 1;\nint z;\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  EXPECT_NE(d.find("DECL var a flags 402 : s24 level 0/0\n  DATUM 2\n"), std::string::npos) << d;
  EXPECT_NE(d.find("DECL var b flags 402 : s24 level 0/0\n  DATUM -2\n"), std::string::npos) << d;
  EXPECT_NE(d.find("DECL var s flags 402 : [4]s8 level 0/0\n  LIST\n    DATUM 104\n    DATUM 105\n"
                   "    DATUM 0\n    DATUM 0\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("  ADD\n    DATUM buf\n    DATUM 6\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  ADD\n    DATUM \"xy\\000\"\n    DATUM 1\n"), std::string::npos) << d;
  // Zero and tentative objects take no initialiser (they are reserved).
  EXPECT_NE(d.find("DECL var z flags 2 : s24 level 0/0\n"), std::string::npos) << d;
}

// The numbers of a static object's initialiser as dumped ("DATUM n" lines
// under its declaration), separated by spaces.
std::string valuesOf(const std::string& dump, const std::string& object) {
  size_t at = dump.find("DECL var " + object + " ");
  if (at == std::string::npos) return "(no " + object + ")";
  std::istringstream lines(dump.substr(dump.find('\n', at) + 1));
  std::string line, values;
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    size_t d = line.find("DATUM ");
    if (d == std::string::npos) continue;
    if (!values.empty()) values += ' ';
    values += line.substr(d + 6);
  }
  return values;
}

// A table repeats a few spellings many times, and an element that is one
// number takes what its spelling gave before for the same element type:
// each element must still have the value it has where it stands (another
// type, an operator after it, a designator), and a message is given every
// time one is due, whatever the warning controls were the first time.
TEST(Lower, RepeatedNumbersInTablesKeepTheirValuesAndMessages) {
  std::string table = "const unsigned char big[] = {\n";
  std::string bigValues;
  for (int i = 0; i < 300; ++i) {
    int v = (i * 37 + i / 7) & 255;
    char spelling[16];
    std::snprintf(spelling, sizeof spelling, i % 3 == 2 ? "0x%x" : "%d", v);
    table += std::string(spelling) + (i % 16 == 15 ? ",\n" : ", ");
    if (i) bigValues += ' ';
    bigValues += std::to_string(v);
  }
  table += "};\n";
  struct Case {
    std::string source;
    const char* object;
    std::string values;
    const char* message;  // the message number in parentheses, when some are due
    int messages;
  };
  const Case cases[] = {
      {"const unsigned char t[] = {300, 300, 1, 1 + 1, 1, 0x10, 0x10, 010, 010, 10, 10, 5, 5 * 2, 5};\n", "t",
       "44 44 1 2 1 16 16 8 8 10 10 5 10 5", nullptr, 0},
      {"unsigned char a[] = {300, 300};\nint b[] = {300, 300, -1, -1};\n", "b", "300 300 -1 -1", nullptr, 0},
      {"unsigned char a[] = {200, 200};\nsigned char c[3] = {200, 200};\n", "c", "-56 -56 0", nullptr, 0},
      {"struct P { char a; int b; } ps[] = {1, 1, 257, 257, {1, 1}};\n", "ps", "1 1 1 257 1 1", nullptr, 0},
      {"int d[6] = {7, [3] = 7, 7, [0] = 7};\n", "d", "7 0 0 7 7 0", nullptr, 0},
      {"signed char n[] = {-1, -1, -128, -128, 1, -1 - 1, -1, -5, -5 * 2, -5, 'a', 'a', -'a', '\\377', '\\377'};\n",
       "n", "-1 -1 -128 -128 1 -2 -1 -5 -10 -5 97 97 -97 -1 -1", nullptr, 0},
      {"signed char n[] = {-1, 'a'};\nunsigned char m[] = {-1, -1, 1, 'a', -'a'};\n", "m", "255 255 1 97 159", nullptr,
       0},
      {table, "big", bigValues, nullptr, 0},
      {"int w[] = {1.5e10, 1.5e10, 2, 2};\n", "w", "", "(323)", 2},
      // The first of them under a disabled warning: the later ones warn.
      {"#pragma warning disable 323\nint x[] = {1.5e10, 1.5e10};\n#pragma warning enable 323\n"
       "int y[] = {1.5e10, 1.5e10};\n",
       "y", "", "(323)", 2},
      {"char e[] = {08, 08, 1, 1};\n", "e", "(no e)", "(156)", 2},
  };
  for (const Case& k : cases) {
    Compiled c = compileText(k.source);
    size_t count = 0;
    for (size_t at = 0; k.message && (at = c.messages.find(k.message, at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, size_t(k.messages)) << k.source << c.messages;
    if (k.values.empty()) continue;
    std::string dump = c.module ? dumpModule(*c.module) : "";
    EXPECT_EQ(valuesOf(dump, k.object), k.values) << k.source << dump << c.messages;
  }
}

TEST(Lower, FunctionsDefinedLaterAndImports) {
  Compiled c = compileText(
      "extern int ext;\nstatic int later(void);\nint f(void) { return later() + ext + printf(\"x\"); }\n"
      "static int later(void) { return 1; }\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  // Declared before the procedure that names them, outside its blocks.
  size_t proc = d.find("DECL proc f");
  EXPECT_LT(d.find("DECL var later flags 0 : fn(s24)"), proc) << d;
  EXPECT_LT(d.find("DECL var ext flags 1 : s24"), proc) << d;
  EXPECT_LT(d.find("DECL var printf flags 1 : fn(s24)"), proc) << d;
  EXPECT_NE(d.find("DECL proc later flags 0 : s24"), std::string::npos) << d;
}

TEST(Lower, InlineFunctionsOnlyWhenUsed) {
  Compiled c = compileText(
      "static inline int unused(void) { return 1; }\n"
      "inline int used(int a) { return a * 2; }\n"
      "int f(void) { return used(3); }\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  EXPECT_EQ(d.find("unused"), std::string::npos) << d;
  EXPECT_NE(d.find("DECL proc used flags 0"), std::string::npos) << d;  // module-local
}

TEST(Lower, ExtensionsReachTheFile) {
  Compiled c = compileText(
      "#include <vexa.h>\n"
      "volatile unsigned char __INTIO port __at(0x9A);\n"
      "__interrupt void isr(void) { port = UART0_RBR; }\n"
      "void f(void) { __di(); __SET_VECTOR(0x38, isr); asm(\"ld a,\\\\port\"); __ei(); }\n"
      "#pragma segment FAST\n#pragma warning disable 431\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  EXPECT_NE(d.find("DECL var port flags 21802 : near volatile u8"), std::string::npos) << d;
  EXPECT_NE(d.find("DECL proc isr flags 82"), std::string::npos) << d;
  EXPECT_NE(d.find("DEREFERENCE\n    CONVERT *near volatile u8\n      DATUM 192\n"), std::string::npos) << d;
  EXPECT_NE(d.find("DECL var __di flags 4 : fn(void) level 0/1"), std::string::npos) << d;
  EXPECT_NE(d.find("PASSTHRU\n  DATUM \"ld a,\\134port\"\n"), std::string::npos) << d;
  EXPECT_NE(d.find("OPTION\n  DATUM \"72:FAST,\"\n"), std::string::npos) << d;
  EXPECT_NE(d.find("OPTION\n  DATUM \"231:DISABLE 431,\"\n"), std::string::npos) << d;
}

// A file-scope variable that only inline assembly names, defined after the
// function, is declared before the procedure all the same, with its value.
TEST(Lower, VariablesNamedInInlineAssemblyAreDeclaredBeforeTheProcedure) {
  Compiled c = compileText(
      "extern int later;\nint before;\nvoid g(void) { asm(\"ld hl,\\\\later\"); }\n"
      "void h(void) { asm(\"ld a,\\\\before\"); }\nint later = 5;\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  size_t later = d.find("DECL var later flags 402 : s24 level 0/0\n  DATUM 5\n");
  size_t g = d.find("DECL proc g ");
  ASSERT_NE(later, std::string::npos) << d;
  ASSERT_NE(g, std::string::npos) << d;
  EXPECT_LT(later, g) << d;
}

// An extern declaration in a block whose name a local hides meets the
// file's object of that name, declared once; an implicitly declared
// function is imported once however many functions call it.
TEST(Lower, BlockExternsAndImplicitFunctionsMeetTheFileEntity) {
  Compiled c = compileText(
      "static int g = 5;\nvoid f(void) { int g = 1; { extern int g; g = 2; } }\n"
      "void a(void) { h(1); }\nvoid b(void) { int h = 0; { extern int h(int); h(2); } }\nvoid c(void) { h(3); }\n");
  ASSERT_TRUE(c.module) << c.messages;
  std::string d = dumpModule(*c.module);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = d.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("DECL var g flags"), 2u) << d;  // the file's and f's own
  EXPECT_EQ(count("DECL var g flags 400 : s24 level 0/0\n  DATUM 5\n"), 1u) << d;
  EXPECT_EQ(count("DECL var h flags 1 : fn"), 1u) << d;
}

// Constructs of every kind, each checked against the grammar's shapes.
TEST(Lower, EveryConstructHasAGrammarShape) {
  const char* sources[] = {
      // Arithmetic at every width, signed and unsigned.
      "signed char a8; unsigned char u8; short a16; unsigned short u16; int a24; unsigned u24;\n"
      "long a32; unsigned long u32; float f;\n"
      "void g(void) { a8 = a8 + u8 * a16 / u16 % a24 - u24; a32 = a32 << 3 | u32 >> a8;\n"
      "  u8 ^= a8; a16 &= ~a16; f = f * a8 / u32 - -f; a24 = (int)f + (a8 > u8) - !a32;\n"
      "  u32 = (unsigned long)a8 + (unsigned long)u16; a16 = -a16; a8 <<= 1; u24 %= 7; }\n",
      // Increments, compound assignments, comma, conditional.
      "int x, y, *p; char c; float f;\n"
      "int g(void) { x++; --y; c++; f--; p++; y = x++ + --c; y = (x, c); y = x ? c : f;\n"
      "  *p++ = *p--; p[x] += 2; return x > y ? x : y; }\n",
      // Loops, goto, switch without default, nested conditions.
      "int g(int n) { int i, s = 0; for (i = 0; i < n; i++) { if (i == 3) continue; if (s > 100)\n"
      "  break; s += i; } while (n--) s -= n; do s++; while (s < 0 || (s & 1 && n));\n"
      "  again: if (s > 1000) { s /= 2; goto again; } switch ((char)s) { case 1: s = 0; }\n"
      "  return s; }\n",
      // Structures, unions, arrays, pointers to functions, returns of records.
      "struct p { int x, y; }; union u { char c; long l; };\n"
      "struct p mk(int x) { struct p r; r.x = x; r.y = -x; return r; }\n"
      "int (*fp)(int); int sq(int v) { return v * v; }\n"
      "int g(struct p *q, union u w) { struct p a[3], b = mk(4); int m[2][3];\n"
      "  a[1] = b; m[1][2] = a[1].y + mk(2).x + w.c; fp = sq; q->x = fp(m[1][2]) + (*fp)(1);\n"
      "  return a[0].x + sizeof(union u) + q[1].y; }\n",
      // Local initialisers of every shape.
      "int g(void) { int a[4] = {1, 2}; struct { char c; long l; } s = {'a', 7};\n"
      "  char t[] = \"text\"; int v = a[0] + 1, w[2] = {v, v}; return a[1] + s.l + t[1] + w[1]; }\n",
      // Variable arguments, _Bool, long and float conversions in calls.
      "#include <stdarg.h>\n#include <stdbool.h>\n"
      "long sum(int n, ...) { va_list ap; long s = 0; va_start(ap, n);\n"
      "  while (n--) s += va_arg(ap, long); va_end(ap); return s; }\n"
      "bool odd(int x) { return x & 1; }\n"
      "float h(float a) { return a; }\n"
      "long g(void) { bool b = 5; return sum(3, 1L, (long)odd(3), (long)h(2)) + b; }\n",
      // A long sum is cut before the code generator's stack would overflow.
      "int g(int a) { return a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a\n"
      "  +a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a; }\n",
  };
  for (const char* src : sources) {
    Compiled c = compileText(src);
    ASSERT_EQ(c.status, 0) << src << c.messages;
    ASSERT_TRUE(c.module) << src;
    ir::IrModule scratch("");
    ShapeChecker checker(scratch);
    auto problems = checker.check(*c.module);
    std::string all;
    for (auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << src << "\n" << all << dumpModule(*c.module);
    // No tree the code generator would need more than its stack for.
    for (const ir::IrBlock* b : c.module->blocks) {
      for (const ir::IrNode* s = b->firstNode; s; s = s->next) {
        ir::IrModule tmp("");
        IrBuilder builder(tmp);
        EXPECT_LE(builder.depth(const_cast<ir::IrNode*>(s)), 60) << src;
      }
    }
  }
}

}  // namespace
}  // namespace velmora::fe::test
