// The preprocessor against tables of sources and their expected text:
// rescanning, # and ##, variadic macros, conditionals, includes and the
// messages for bad directives.
#include <gtest/gtest.h>

#include "fe_test_util.h"

namespace velmora::fe::test {
namespace {

// One source text and the exact text it must turn into, with newlines and spacing counted; the
// sources of a table share nothing with each other.
struct Case {
  const char* source;
  const char* expected;
};

// Runs each source in a context of its own, so that messages cannot pile up from one case to the
// next. An empty message text is demanded as well, so even a warning fails a case, and a source
// that is meant to give a message belongs in the table of the Messages test. EXPECT is used rather
// than ASSERT so that one bad case does not hide the ones after it.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TestContext t;
    std::string out = preprocess(t, c.source);
    EXPECT_EQ(out, c.expected) << "source:\n" << c.source << "\nmessages:\n" << t.messages;
    EXPECT_EQ(t.messages, "") << c.source;
  }
}

// A function macro's name without "(" after it stays a plain name, as the last f of the second
// case does. In the last case, xcat expands its argument first and gives x12, but cat pastes x to
// the unexpanded cat. The result is the name xcat, itself a macro, so xcat(1,2) becomes cat(1,2),
// which stays because it stands inside cat's own replacement.
TEST(Preprocessor, ObjectAndFunctionMacros) {
  expectCases({
      {"#define A 1\nA A\n", "1 1\n"},
      {"#define f(x) (x+1)\nf(2) f (3) f\n", "(2+1) (3+1) f\n"},
      {"#define f(x,y) x##y\nf(a,b) f(,b) f(a,) f(,)\n", "ab b a\n"},
      {"#define s(x) #x\ns(a  b) s( \"q\\n\" ) s('\\'')\n", "\"a b\" \"\\\"q\\\\n\\\"\" \"'\\\\''\"\n"},
      {"#define e()  E\ne() e ( )\n", "E E\n"},
      {"#define v(a, ...) a: __VA_ARGS__\nv(1) v(1,2,3)\n", "1: 1: 2,3\n"},
      // An argument is expanded before it is put in, unless it meets # or ##.
      {"#define A B\n#define s(x) #x\n#define xs(x) s(x)\nxs(A) s(A)\n", "\"B\" \"A\"\n"},
      {"#define cat(a,b) a##b\n#define xcat(a,b) cat(a,b)\nxcat(x, cat(1,2)) cat(x, cat(1,2))\n", "x12 cat(1,2)\n"},
  });
}

// In the last case f(2) gives 2*g, and this g takes the (9) that follows in the source, giving
// f(9) and then 9*g. The language leaves open whether that inner f may still be expanded; the
// expected text settles it as expanded.
TEST(Preprocessor, RescanningAndRecursion) {
  expectCases({
      // A macro is not expanded inside its own replacement.
      {"#define x x+1\nx\n", "x+1\n"},
      {"#define a b\n#define b a\na b\n", "a b\n"},
      // The classic examples of the standard's rescanning rules.
      {"#define x 3\n#define f(a) f(x * (a))\n#undef x\n#define x 2\n#define g f\n"
       "#define z z[0]\n#define h g(~\n#define m(a) a(w)\n#define w 0,1\n"
       "#define t(a) a\n#define p() int\n#define q(x) x\n#define r(x,y) x ## y\n"
       "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
       "g(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n",
       "f(2 * (y+1)) + f(2 * (f(2 * (z[0])))) % f(2 * (0)) + t(1);\n"
       "f(2 * (2+(3,4)-0,1)) | f(2 * (~ 5)) & f(2 * (0,1))\n^m(0,1);\n"},
      // A name next to the replacement is taken into the invocation.
      {"#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)\n", "2*9*g\n"},
  });
}

// Because expectCases wants no messages, 2 || 1/0 also proves that the right side is not evaluated
// once the left one decides. In -1 < 0u the left side becomes the largest unsigned value, so the
// test is false and y remains. 0x7fffffff + 1 turns negative, which shows 32-bit arithmetic, wider
// than the target's int. A name that is no macro counts as 0.
TEST(Preprocessor, Conditionals) {
  expectCases({
      {"#if 1\na\n#else\nb\n#endif\n", "a\n"},
      {"#if 0\na\n#elif 2 > 1\nb\n#else\nc\n#endif\n", "b\n"},
      {"#if 0\n#if 1\nx\n#else\ny\n#endif\n#else\nz\n#endif\n", "z\n"},
      {"#define A\n#ifdef A\na\n#endif\n#ifndef A\nb\n#endif\n", "a\n"},
      {"#if defined(A) || defined B\nx\n#else\ny\n#endif\n", "y\n"},
      {"#define Z 0\n#if Z\nno\n#elif !Z && UNDEFINED == 0\nyes\n#endif\n", "yes\n"},
      // Arithmetic of unsigned long and long, and the other operators.
      {"#if -1 < 0u\nx\n#else\ny\n#endif\n", "y\n"},
      {"#if (2 || 1/0) && 0x10 == 16 && 010 == 8 && ('a' == 97) && (5 ? 1 : 0)\nok\n#endif\n", "ok\n"},
      {"#if 0x7fffffff + 1 < 0\nwrap\n#endif\n", "wrap\n"},
      // Skipped groups may hold any text, even unbalanced quotes.
      {"#if 0\ndon't /* #else */\n#endif\nz\n", "z\n"},
  });
}

// The names given in the options must be visible to the very first #if. __LINE__ yields 4 because
// three lines of the conditional stand before it.
TEST(Preprocessor, PredefinedNames) {
  TestContext t;
  t.cx.options.defines = {{"A", "0"}, {"B", "0"}, {"__VEXA__", "7"}};
  std::string out = preprocess(t,
                               "#if A == 0 && B == 0\nboth\n#endif\n"
                               "__VEXA__ __STDC__ __LINE__ __FILE__\n__DATE__ __TIME__\n");
  // SOURCE_DATE_EPOCH 1700000000 is 14 November 2023, 22:13:20 UTC.
  EXPECT_EQ(out, "both\n\n7 1 4 \"t.c\"\n\"Nov 14 2023\" \"22:13:20\"\n") << t.messages;
  EXPECT_EQ(t.messages, "");
}

// A quoted name is looked for beside the file that includes it, then in the user folders, then in
// the system folders; a name in angle brackets skips the first step. So "h.h" gives src while
// <h.h> gives usr.
TEST(Preprocessor, IncludeOrder) {
  auto dir = makeTempDir("fe_pp");
  // The same name in every folder: the first folder of the order wins.
  writeFile(dir / "src/h.h", "src\n");
  writeFile(dir / "usr/h.h", "usr\n");
  writeFile(dir / "std/h.h", "std\n");
  writeFile(dir / "usr/u.h", "usr-u\n");
  writeFile(dir / "std/u.h", "std-u\n");
  writeFile(dir / "std/s.h", "std-s\n");
  writeFile(dir / "src/sub/n.h", "#include \"h.h\"\n");  // from src/sub: not src
  // The main file goes through the steps in turn: the includer's folder, the user folder before
  // the system one, the system folder alone, the header of the installation, a nested include, and
  // a name that only appears once HDR is expanded.
  writeFile(dir / "src/main.c",
            "#include \"h.h\"\n#include <h.h>\n#include \"u.h\"\n#include <s.h>\n"
            "#include <stddef.h>\n#include \"sub/n.h\"\n#define HDR <s.h>\n#include HDR\n");
  TestContext t;
  t.cx.options.userInclude = {(dir / "usr").string()};
  t.cx.options.systemInclude = {(dir / "std").string()};
  Preprocessor pp(t.cx);
  PpWriter w(t.cx.sources, false);
  // The writer is attached before begin so that it is there from the first token, and its text is
  // read only after the loop has reached Eof.
  pp.addObserver(&w);
  ASSERT_TRUE(pp.begin((dir / "src/main.c").string()));
  Token tok;
  do {
    pp.next(tok);
  } while (tok.kind != Tok::Eof);
  std::string out = w.text();
  EXPECT_NE(out.find("src\nusr\nusr-u\nstd-s\n"), std::string::npos) << out << t.messages;
  EXPECT_NE(out.find("size_t"), std::string::npos) << out;  // the installation's header
  // This pair can only come from the last two includes, since the earlier std-s follows usr-u. It
  // shows that sub/n.h, finding no h.h beside itself, went on to the user folder and not back to
  // the folder of main.c.
  EXPECT_NE(out.find("usr\nstd-s"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

// A source with one mistake in it. The message is compared with everything reported, so a second
// message that merely follows from the first fails the case.
struct ErrorCase {
  const char* source;
  const char* message;  // expected message line
};

// Places are line and column, both counted from 1. A bad directive is reported at its name, hence
// column 2 after "#", while a division by zero is reported at the operator: in "#if 1/0" the slash
// is the sixth character. Calls with bad arguments are reported at the macro's name, even when the
// fault shows only at the end of the file.
TEST(Preprocessor, Messages) {
  const ErrorCase cases[] = {
      {"#if 1\n", "t.c(1,2) : ERROR (53) Unterminated #if\n"},
      {"#else\n", "t.c(1,2) : ERROR (54) #else without #if\n"},
      {"#if 1\n#else\n#else\n#endif\n", "t.c(3,2) : ERROR (55) #else after #else\n"},
      {"#foo\n", "t.c(1,2) : ERROR (56) Invalid preprocessor directive \"#foo\"\n"},
      {"#define f(x) x\nf(1,2)\n", "t.c(2,1) : ERROR (66) Macro \"f\" takes 1 argument(s), 2 given\n"},
      {"#define f(x) x\nf(1\n", "t.c(2,1) : ERROR (65) Unterminated argument list invoking macro \"f\"\n"},
      {"#define A 1\n#define A 2\n", "t.c(2,9) : WARNING (59) Macro \"A\" redefined\n"},
      {"#include \"nosuch.h\"\n", "t.c(1,2) : ERROR (50) Cannot find include file \"nosuch.h\"\n"},
      {"#error stop here\n", "t.c(1,2) : ERROR (68) #error stop here\n"},
      {"#if 1/0\n#endif\n", "t.c(1,6) : ERROR (70) Division by zero in #if\n"},
      {"#if 1 +\n#endif\n", "t.c(1,2) : ERROR (69) Invalid expression in #if\n"},
      {"#define s(x) #y\n", "t.c(1,14) : ERROR (63) \"#\" is not followed by a macro parameter\n"},
      {"#define c(x) ##x\n", "t.c(1,9) : ERROR (64) \"##\" cannot be at either end of a macro body\n"},
      {"/* open\n", "t.c(1,1) : ERROR (150) Unterminated comment\n"},
      {"#pragma nosuch\n", "t.c(1,9) : WARNING (74) Unknown #pragma \"nosuch\" ignored\n"},
  };
  for (const ErrorCase& c : cases) {
    TestContext t;
    preprocess(t, c.source);
    EXPECT_EQ(t.messages, c.message) << c.source;
  }
}

TEST(Preprocessor, TrigraphsSplicesAndLinePlaces) {
  TestContext t;
  // The literal is cut inside each trigraph so that the compiler building this test does not
  // replace them itself; adjacent literals are joined only after that stage. The second trigraph
  // is a backslash before a newline, so the 1 and the 2 on the next line become the single number
  // 12.
  std::string out = preprocess(t,
                               "?"
                               "?=define X 1?"
                               "?/\n2\nX ?"
                               "?< ?"
                               "?>\nlong\\\nname\n");
  EXPECT_EQ(out, "12 { }\nlongname\n") << t.messages;
  // A message after a splice points at the physical line.
  TestContext u;
  // After joining, #error is on the second line, but in the text as written it is on the third,
  // and the third is expected.
  preprocess(u, "a \\\n  b\n#error x\n");
  EXPECT_EQ(u.messages, "t.c(3,2) : ERROR (68) #error x\n");
}

TEST(Preprocessor, Pragmas) {
  TestContext t;
  Preprocessor pp(t.cx);
  pp.setSwitchPragma(&passSwitchPragma);
  pp.beginText("t.c",
               "#pragma segment MYSEG\n#pragma warning disable 431\n"
               "_Pragma(\"warning push\") x\n#pragma warning bogus\n"
               "#pragma optsize\n#pragma padbranch:OFF\n#pragma noopt:1\n#pragma list\n"
               "#pragma code:a b\n#pragma code\n");
  Token tok;
  do {
    pp.next(tok);
  } while (tok.kind != Tok::Eof);
  auto p = pp.takePragmas();
  // An ASSERT, because the lines below index the entries up to p[6].
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0].text, "72:MYSEG,");
  EXPECT_EQ(p[1].text, "231:DISABLE 431,");
  EXPECT_EQ(p[2].text, "231:PUSH,");
  // Switches of passes 2 and 3 by their driver identifiers.
  EXPECT_EQ(p[3].text, "13,");
  EXPECT_EQ(p[4].text, "229:OFF,");
  EXPECT_EQ(p[5].text, "12:1,");
  // The value holds a space and is therefore put in quotes, unlike OFF and 1 above.
  EXPECT_EQ(p[6].text, "124:\"a b\",");
  EXPECT_EQ(t.messages,
            "t.c(4,9) : ERROR (75) Bad #pragma warning: expected push, pop, enable, "
            "disable, once or error\n"
            "t.c(8,9) : WARNING (74) Unknown #pragma \"list\" ignored\n"
            "t.c(10,9) : ERROR (75) Bad #pragma code: the switch needs a value\n");
}

}  // namespace
}  // namespace velmora::fe::test
