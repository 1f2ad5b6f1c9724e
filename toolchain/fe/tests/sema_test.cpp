// Declarations and expressions through the parser: messages at their exact
// places for bad input, sizes and layouts, constant folding by the target's
// rules, and the shapes of initialisers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "consteval.h"
#include "fe_test_util.h"
#include "parser.h"

namespace velmora::fe::test {
namespace {

// Everything one parse needs and leaves behind, kept together because the parser works on the
// other members. Members are destroyed in reverse order, so the parser, declared last, goes first
// while the things it was built on still exist.
struct Parsed {
  TestContext t;
  TranslationUnit tu;
  ir::IrModule module{"t.c"};
  std::unique_ptr<IrTypeMap> irTypes;
  std::unique_ptr<TypeTable> types;
  std::unique_ptr<Preprocessor> pp;
  std::unique_ptr<Parser> parser;
};

// Parses a text as the file t.c and hands back the whole state. A fatal error is swallowed here,
// so the result is never null but may hold only part of the declarations; callers learn of trouble
// from t.messages. The object is made on the heap first and filled in place, so the parts built
// from its members stay valid when the pointer is returned.
std::unique_ptr<Parsed> parse(const std::string& text) {
  auto p = std::make_unique<Parsed>();
  p->types = std::make_unique<TypeTable>(true);
  p->pp = std::make_unique<Preprocessor>(p->t.cx);
  p->irTypes = std::make_unique<IrTypeMap>(p->module, p->t.cx.options);
  // Built last, since it takes the preprocessor, the type table and the type map made above.
  p->parser = std::make_unique<Parser>(p->t.cx, *p->pp, p->tu, *p->types, *p->irTypes);
  try {
    p->pp->beginText("t.c", text);
    p->parser->run();
  } catch (const FeFatal&) {
  }
  return p;
}

// Gives the first symbol of that name, or null when there is none. Symbols without a name are
// passed over before the comparison.
Symbol* find(Parsed& p, const char* name) {
  for (Symbol* s : p.tu.symbols) {
    if (s->name && s->name->name == name) return s;
  }
  return nullptr;
}

// The value of a file-scope object's scalar initialiser.
ConstValue valueOf(Parsed& p, const char* name) {
  Symbol* s = find(p, name);
  ConstValue v;
  EXPECT_TRUE(s && s->init && s->init->expr) << name;
  // EXPECT only records a failure and goes on, so the same condition is tested again to keep from
  // following a null pointer. In that case the caller gets a default value.
  if (s && s->init && s->init->expr) {
    EXPECT_TRUE(evalConstant(s->init->expr, v)) << name;
  }
  return v;
}

// A source with the full text of its messages, in the order they are given and each ending in a
// newline. Both a missing and an extra message fail the case.
struct MessageCase {
  const char* source;
  const char* messages;
};

// The columns tell which token carries the blame. An undeclared name is reported at itself: in the
// first case 14 characters come before "return", which puts x at column 22. A bad assignment or
// division is reported at its operator, a surplus argument at the opening parenthesis of the call,
// and a missing ";" at the token found in its place.
TEST(Sema, MessagesAtTheirPlace) {
  const MessageCase cases[] = {
      {"int f(void) { return x; }\n", "t.c(1,22) : ERROR (203) \"x\" undeclared\n"},
      {"int a;\nchar a;\n", "t.c(2,6) : ERROR (204) Conflicting declaration of \"a\"\n"},
      {"int f(void) { return 1; }\nint f(void) { return 2; }\n", "t.c(2,5) : ERROR (205) Redefinition of \"f\"\n"},
      {"void f(void) { int x; x = ; }\n", "t.c(1,27) : ERROR (201) Expected an expression before \";\"\n"},
      {"void f(void) { 3 = 4; }\n", "t.c(1,18) : ERROR (300) Expression is not assignable\n"},
      {"const int c = 1;\nvoid f(void) { c = 2; }\n", "t.c(2,18) : ERROR (301) Assignment to read-only \"c\"\n"},
      {"struct s { int a; } v;\nint f(void) { return v.b; }\n", "t.c(2,23) : ERROR (307) No member named \"b\"\n"},
      {"int f(int);\nint g(void) { return f(1, 2); }\n",
       "t.c(2,23) : ERROR (310) Too many arguments in the call of \"f\"\n"},
      {"void f(void) { break; }\n", "t.c(1,16) : ERROR (232) \"break\" outside a loop or switch\n"},
      {"void f(int x) { switch (x) { case 1: case 1: ; } }\n", "t.c(1,38) : ERROR (230) Duplicate case value 1\n"},
      {"void f(void) { goto nowhere; }\n", "t.c(1,21) : ERROR (228) Label \"nowhere\" used but not defined\n"},
      {"long long x;\n", "t.c(1,1) : ERROR (160) \"long long\" is not supported\n"},
      {"void f(int n) { int a[n]; }\n", "t.c(1,23) : ERROR (162) Variable-length arrays are not supported\n"},
      {"_Complex double z;\n", "t.c(1,1) : ERROR (161) \"_Complex\" and \"_Imaginary\" are not supported\n"},
      {"int x = 1 / 0;\n",
       "t.c(1,11) : ERROR (313) Division by zero\nt.c(1,11) : ERROR (237) Initialiser of \"x\" is not a constant\n"},
      {"int a[2] = {1, 2, 3};\n", "t.c(1,19) : ERROR (236) Too many initialisers for \"a\"\n"},
      {"char s[2] = \"abc\";\n", "t.c(1,13) : ERROR (240) String is too long for \"s\"\n"},
      {"int f(void) { int y; return y + ; }\n", "t.c(1,33) : ERROR (201) Expected an expression before \";\"\n"},
      {"int *p = 5;\n", "t.c(1,10) : WARNING (303) initialisation makes a pointer from an integer without a cast\n"},
      {"void f(void) { int i; i(); }\n", "t.c(1,24) : ERROR (309) Called object is not a function\n"},
      {"int g(void) { return h(); }\n", "t.c(1,22) : WARNING (311) Implicit declaration of function \"h\"\n"},
      {"struct s; struct s v;\n", "t.c(1,20) : ERROR (211) \"v\" has an incomplete type\n"},
      {"void f(void) { int x; &x = 0; }\n", "t.c(1,26) : ERROR (300) Expression is not assignable\n"},
      {"int f(void) { return 1 }\n", "t.c(1,24) : ERROR (200) Expected \";\" before \"}\"\n"},
      // A stray closing bracket is reported once and passed over.
      {"int x; }\nint y;\n", "t.c(1,8) : ERROR (202) Expected a declaration before \"}\"\n"},
      {"struct s { int a; ) int b; };\n", "t.c(1,19) : ERROR (202) Expected a declaration before \")\"\n"},
      {"void f(void) { ] }\n", "t.c(1,16) : ERROR (201) Expected an expression before \"]\"\n"},
      {"int b @;\nint c \001;\n",
       "t.c(1,7) : ERROR (158) Stray character \"@\" in the program\n"
       "t.c(2,7) : ERROR (158) Stray character \"\\x01\" in the program\n"},
      // A record whose definition failed takes no designated initialiser.
      {"struct E { ) } e = { .x = 1 };\n",
       "t.c(1,12) : ERROR (202) Expected a declaration before \")\"\n"
       "t.c(1,23) : ERROR (307) No member named \"x\"\n"},
      {"int z[0] = { [0] = 1, 2 };\n",
       "t.c(1,14) : ERROR (238) Invalid designator\n"
       "t.c(1,23) : ERROR (236) Too many initialisers for \"z\"\n"},
      {"union U { ] } u = { 3 };\n",
       "t.c(1,11) : ERROR (202) Expected a declaration before \"]\"\n"
       "t.c(1,21) : ERROR (236) Too many initialisers for \"u\"\n"},
  };
  // Each source gets its own parse, since many of them declare the same names and would otherwise
  // conflict.
  for (const MessageCase& c : cases) {
    auto p = parse(c.source);
    EXPECT_EQ(p->t.messages, c.messages) << c.source;
  }
}

// Plain members are packed without padding: struct a is 1 + 3 + 4 + 3 + 4 + 4 = 19 bytes, with int
// and pointers of 3 bytes and double no wider than float. Fields of 3 and 5 bits share one int. A
// bit-field after a char is different, as struct c takes 6 bytes and not 1 + 3. The union has the
// size of its largest member, 3 * 3 = 9, and L"ab" is three characters of 2 bytes.
TEST(Sema, SizesAndLayout) {
  auto p = parse(
      "struct a { char c; int i; long l; char *p; float f; double d; };\n"
      "struct b { unsigned x : 3; unsigned y : 5; };\n"
      "struct c { char c; int x : 3; };\n"
      "union u { char c; long l; int a[3]; };\n"
      "unsigned sa = sizeof(struct a), sb = sizeof(struct b), sc = sizeof(struct c),\n"
      "  su = sizeof(union u), sp = sizeof(char*), si = sizeof 1, sl = sizeof(long),\n"
      "  ss = sizeof(short), sd = sizeof(double), sx = sizeof \"abc\", sw = sizeof L\"ab\";\n");
  // Stops here on any message, because the sizes mean nothing if a declaration was rejected.
  ASSERT_EQ(p->t.messages, "");
  struct {
    const char* name;
    uint32_t value;
  } cases[] = {{"sa", 1 + 3 + 4 + 3 + 4 + 4},
               {"sb", 3},
               {"sc", 6},
               {"su", 9},
               {"sp", 3},
               {"si", 3},
               {"sl", 4},
               {"ss", 2},
               {"sd", 4},
               {"sx", 4},
               {"sw", 6}};
  for (auto& c : cases) EXPECT_EQ(valueOf(*p, c.name).ival, c.value) << c.name;
}

// The folded values must be those the target would compute, not those of the host's 32-bit int.
// 65536 * 256 is 2^24, which leaves 0 in 24 bits; (char)300 is 300 - 256 = 44; and in 10u > -1 the
// right side becomes 0xffffff, so the result is 0. Division truncates toward zero, giving -3 and
// -1 for -7 / 2 and -7 % 2.
TEST(Sema, ConstantFoldingFollowsTheTarget) {
  auto p = parse(
      "int a = 0x7fffff + 1;\n"  // 24-bit int wraps
      "long b = 0x7fffff + 1L;\n"
      "unsigned c = -1;\n"
      "int d = (char)300;\n"
      "int e = (unsigned char)-1;\n"
      "int f = -7 / 2, g = -7 % 2;\n"
      "int h = (int)2.5, i = (int)-2.5;\n"  // truncation, not rounding
      "long j = 1L << 31;\n"
      "int k = 10u > -1;\n"     // -1 becomes unsigned
      "int l = 65536 * 256;\n"  // a long constant
      "float m = 1.0f / 3;\n"
      "int n = sizeof(int) == 3 && 'A' == 65;\n"
      "int o = (short)0x12345;\n");
  EXPECT_EQ(p->t.messages, "");
  // ival holds signed values extended to 32 bits and unsigned ones with zeros above. The 24-bit
  // result 0x800000 therefore reads 0xff800000 in the int a, 0x800000 in the long b, and -1 in the
  // unsigned c reads 0xffffff.
  struct {
    const char* name;
    uint32_t value;
  } cases[] = {{"a", 0xff800000u},
               {"b", 0x800000},
               {"c", 0xffffff},
               {"d", 44},
               {"e", 255},
               {"f", uint32_t(-3)},
               {"g", uint32_t(-1)},
               {"h", 2},
               {"i", uint32_t(-2)},
               {"j", 0x80000000u},
               {"k", 0},
               {"l", 0},
               {"n", 1},
               {"o", 0x2345}};
  for (auto& c : cases) EXPECT_EQ(valueOf(*p, c.name).ival, c.value) << c.name;
  // Checked apart from the table because it is held in fval and not in ival.
  ConstValue m = valueOf(*p, "m");
  ASSERT_EQ(m.kind, ConstValue::Kind::Float);
  uint32_t bits;
  float_to_single_bits(&m.fval, &bits);
  float third = 1.0f / 3;
  uint32_t host;
  std::memcpy(&host, &third, 4);
  // The target's single has the sign in bit 0, the exponent in bits 1 to 8, the upper 7 bits of
  // the fraction in bits 9 to 15 and the lower 16 above them. The host's 1/3 is 0x3eaaaaab, with
  // exponent 0x7d and fraction parts 0x2a and 0xaaab, so the expected word is 0xaaab54fa.
  EXPECT_EQ(bits, (host >> 31) | (((host >> 23) & 0xff) << 1) | (((host >> 16) & 0x7f) << 9) | ((host & 0xffff) << 16));
}

// Floating constants at and past the single range (every floating type of
// the target is a single) and the double range the text is read in, both
// signs, against the host's strtof: past the largest, the infinity of the
// sign; below the smallest normal, the zero of the sign (the target has no
// denormals); either with warning 159 at the constant.
TEST(Sema, FloatConstantsPastTheEdgesKeepTheSignAndWarn) {
  // Each edge is met from both sides. 3.4028235e38 still rounds to the largest single, while
  // 3.4028236e38 lies past the halfway point and becomes infinity. 1.17549435082229e-38 rounds to
  // the smallest normal, and 1.1754942e-38 falls just below it.
  const char* texts[] = {"3.40282346638529e38",
                         "3.4028235e38f",
                         "3.4028236e38",
                         "3.5e38",
                         "1e39f",
                         "1e309",
                         "1.17549435082229e-38",
                         "1.1754942e-38f",
                         "1e-39f",
                         "1.40129846432482e-45",
                         "1e-46",
                         "1e-309",
                         "10e-309"};
  std::string source;
  std::vector<std::string> names;
  std::string expectedMessages;
  std::vector<uint32_t> expectedBits;
  for (const char* sign : {"", "-"})
    for (const char* t : texts) {
      // Each declaration is one line of the source, so the number of names after push_back is also
      // the line of the constant. The column is the one after the head, which includes the minus
      // sign: the constant of v15, -3.4028236e38, is expected at t.c(16,14), and the message
      // quotes it without the sign.
      const std::string name = "v" + std::to_string(names.size());
      const std::string head = "float " + name + " = " + sign;
      source += head + t + ";\n";
      names.push_back(name);
      // strtof stops at the suffix f, so the texts can be passed as they are.
      float host = std::strtof((std::string(sign) + t).c_str(), nullptr);
      // No text in the list is a plain zero, so a host result of 0 means that the value was too
      // small.
      if (std::isinf(host) || host == 0 || std::fpclassify(host) == FP_SUBNORMAL) {
        expectedMessages += "t.c(" + std::to_string(names.size()) + "," + std::to_string(head.size() + 1) +
                            ") : WARNING (159) Floating constant \"" + t + "\" is out of range\n";
        // The host may keep a denormal here, which the target lacks, so it is replaced by a zero
        // of the same sign. Infinities are left alone.
        if (!std::isinf(host)) host = std::copysign(0.0f, host);
      }
      uint32_t ieee;
      std::memcpy(&ieee, &host, 4);
      expectedBits.push_back(ieee);
    }
  auto p = parse(source);
  EXPECT_EQ(p->t.messages, expectedMessages);
  for (size_t i = 0; i < names.size(); ++i) {
    ConstValue v = valueOf(*p, names[i].c_str());
    ASSERT_EQ(v.kind, ConstValue::Kind::Float) << names[i];
    uint32_t bits = 0;
    float_to_single_bits(&v.fval, &bits);
    // A zero's sign is the value's own (the single layout writes 0 for both).
    if (float_is_zero(v.fval)) bits = float_sign(v.fval) ? 1 : 0;
    // The bits are turned back into the host's layout for the comparison. For a negative zero the
    // word is 1, only the sign in bit 0, and 0x80000000 must come out.
    EXPECT_EQ(float_ieee_single(bits), expectedBits[i]) << names[i];
  }
}

// Such a value is a symbol and an offset in bytes, already scaled by the element size: &buf[4] is
// 4 * 3 = 12 and buf + 2 is 6. The member m lies at 1, directly after the char. The cast to long
// in u keeps the address form and does not turn it into a number.
TEST(Sema, AddressConstants) {
  auto p = parse(
      "int buf[10];\nstruct s { char c; int m; } v;\n"
      "int *p = &buf[4];\nint *q = buf + 2;\nint *r = &v.m;\nchar *t = \"xy\" + 1;\n"
      "void fn(void);\nvoid (*fp)(void) = fn;\nlong u = (long)&buf;\n");
  EXPECT_EQ(p->t.messages, "");
  struct {
    const char* name;
    const char* sym;
    int32_t offset;
  } cases[] = {{"p", "buf", 12}, {"q", "buf", 6}, {"r", "v", 1}, {"fp", "fn", 0}, {"u", "buf", 0}};
  for (auto& c : cases) {
    ConstValue v = valueOf(*p, c.name);
    ASSERT_EQ(v.kind, ConstValue::Kind::Address) << c.name;
    // The symbol must be known to exist before its name is read on the next line.
    ASSERT_TRUE(v.sym) << c.name;
    EXPECT_EQ(v.sym->name->name, c.sym) << c.name;
    EXPECT_EQ(v.offset, c.offset) << c.name;
  }
  // A string literal has no symbol, so it cannot stand in the table above; its base is in str, and
  // sym is not looked at.
  ConstValue t = valueOf(*p, "t");
  EXPECT_TRUE(t.str && t.offset == 1);
}

// The elements are stored by position whatever the order and bracing in the source, and a position
// that was given no value is a null pointer, not a stored zero. Code that walks these trees has to
// allow for that.
TEST(Sema, InitialiserShapes) {
  auto p = parse(
      "struct pt { int x, y; };\n"
      "struct pt a[] = { 1, 2, 3, 4, 5 };\n"  // brace elision: 3 elements
      "struct pt b[3] = { [2].y = 7, [0] = { 1 } };\n"
      "int m[2][3] = { { 1 }, 4, 5, 6 };\n"
      "char s[] = \"hey\";\n"
      "union u { char c; int i; } w = { .i = 9 };\n"
      "struct q { int a; struct pt p; int z; } x = { 1, 2, 3, 4 };\n");
  EXPECT_EQ(p->t.messages, "");
  Symbol* a = find(*p, "a");
  ASSERT_TRUE(a);
  // Five numbers fill two pairs and start a third, so the open array gets 3 elements; the y of the
  // last one was not given and is null.
  EXPECT_EQ(a->type->count, 3);
  EXPECT_EQ(a->init->elems.size(), 3u);
  EXPECT_EQ(a->init->elems[2]->elems[0]->expr->ival, 5u);
  EXPECT_EQ(a->init->elems[2]->elems[1], nullptr);
  Symbol* b = find(*p, "b");
  EXPECT_EQ(b->init->elems[2]->elems[1]->expr->ival, 7u);
  EXPECT_EQ(b->init->elems[0]->elems[0]->expr->ival, 1u);
  EXPECT_EQ(b->init->elems[1], nullptr);
  Symbol* m = find(*p, "m");
  // The braces around 1 close the first row although it is not full, so 4, 5 and 6 go to the
  // second row.
  EXPECT_EQ(m->init->elems[0]->elems[0]->expr->ival, 1u);
  EXPECT_EQ(m->init->elems[1]->elems[2]->expr->ival, 6u);
  Symbol* s = find(*p, "s");
  // Three letters and the terminating zero.
  EXPECT_EQ(s->type->count, 4);
  Symbol* w = find(*p, "w");
  // The index of the member chosen by the designator, counted from 0: i is the second.
  EXPECT_EQ(w->init->unionField, 1);
  Symbol* x = find(*p, "x");
  // The inner structure has no braces of its own and takes 2 and 3 from the outer list, which
  // leaves 4 for z.
  EXPECT_EQ(x->init->elems[1]->elems[1]->expr->ival, 3u);
  EXPECT_EQ(x->init->elems[2]->expr->ival, 4u);
}

}  // namespace
}  // namespace velmora::fe::test
