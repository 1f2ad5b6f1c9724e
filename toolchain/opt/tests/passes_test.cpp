// One small case per optimisation, checked in the module's dump: C through
// the front end, then the optimiser with the switches of the case. Each
// case's result also runs on the test machine against the .ir1's.
#include <regex>

#include "ir_machine.h"
#include "opt_test_util.h"

namespace velmora::opt::test {
namespace {

struct Optimised {
  std::string before, after, trace;
  std::unique_ptr<ir::IrModule> ir1, ir2;
  int64_t value1 = 0, value2 = 0;
};

// Compiles the C text, optimises it with the options and runs main (when
// there is one) before and after.
Optimised optimise(const std::string& c, const std::string& options) {
  TestFolder dir("pass");
  Optimised o;
  o.ir1 = compile_c(dir, c);
  if (!o.ir1) return o;
  o.before = dump(*o.ir1);
  o.ir2 = optimise_file(dir / "t.ir1", dir / "t.ir2", options, &o.trace);
  if (!o.ir2) return o;
  o.after = dump(*o.ir2);
  for (const std::string& p : shape_problems(*o.ir2)) ADD_FAILURE() << p;
  if (c.find("main(") != std::string::npos) {
    MachineResult a = IrMachine(*o.ir1).run(), b = IrMachine(*o.ir2).run();
    EXPECT_TRUE(a.ok && b.ok) << a.error << b.error;
    o.value1 = a.value;
    o.value2 = b.value;
    EXPECT_EQ(o.value1, o.value2) << "before:\n" << o.before << "after:\n" << o.after;
  }
  return o;
}

int count(const std::string& text, const std::string& word) {
  std::regex re("\\b" + word + "\\b");
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// --- the cases of the issue

TEST(Optimiser, RepeatedProductIsComputedOnce) {
  Optimised o = optimise("int f(int a, int b) { return a * b + a * b; }", "");
  EXPECT_EQ(count(o.before, "MUL"), 2);
  EXPECT_EQ(count(o.after, "MUL"), 1) << o.after;
  EXPECT_NE(o.trace.find("LOCALCSE f(1): a * b kept in"), std::string::npos) << o.trace;
}

TEST(Optimiser, ConstantLocalsFoldToTheirProduct) {
  Optimised o = optimise("int main(void) { int x = 6, y = 7; return x * y; }", kAllOn);
  EXPECT_EQ(count(o.after, "MUL"), 0) << o.after;
  EXPECT_EQ(o.value2, 42);
  // The value comes straight to the return.
  EXPECT_NE(o.after.find("RETURN\n  CONVERT s24\n    DATUM 42"), std::string::npos) << o.after;
}

TEST(Optimiser, LoopInvariantProductMovesBeforeTheLoop) {
  Optimised o = optimise(
      "int f(int a, int b, int n) { int i, s = 0; for (i = 0; i < n; i++) s += a * b + i; return s; }", kAllOn);
  ASSERT_EQ(count(o.after, "MUL"), 1) << o.after;
  // The product comes before the loop's first label.
  EXPECT_LT(o.after.find("MUL"), o.after.find("LABEL")) << o.after;
  EXPECT_NE(o.trace.find("LOOPOPT f(1): a * b computed once before the loop"), std::string::npos) << o.trace;
}

TEST(Optimiser, StoreThroughAVolatilePointerStaysInTheLoop) {
  Optimised o =
      optimise("void f(volatile int *p, int n) { int i; for (i = 0; i < n; i++) { *p = 5; *p = 5; } }", kAllOn);
  EXPECT_EQ(count(o.before, "DEREFERENCE"), 2);
  EXPECT_EQ(count(o.after, "DEREFERENCE"), 2) << o.after;
  // Both stores stay between the loop's label and its branch back.
  size_t top = o.after.find("LABEL");
  EXPECT_LT(top, o.after.find("DEREFERENCE"));
}

TEST(Optimiser, StoreOverwrittenBeforeAnyReadGoes) {
  Optimised o = optimise("int main(void) { int x; x = 1; x = 2; return x + 1; }", kAllOn);
  EXPECT_EQ(count(o.after, "ASSIGN"), 0) << o.after;
  EXPECT_EQ(o.value2, 3);
  EXPECT_NE(o.trace.find("GLOBALDEAD main(1): store to x never read"), std::string::npos) << o.trace;
}

// Without the global passes a store goes only where its own block writes
// the variable again first: x = 1 goes, x = 2 (read on one way of the
// branch after the block) stays.
TEST(Optimiser, StoreOverwrittenInItsOwnBlockGoesWithTheLocalPasses) {
  Optimised o = optimise(
      "int g; int f(int a) { int x; x = 1; g = a; x = 2; if (g > 4) x = x + 1; return x; }\n"
      "int main(void) { return f(5); }",
      "");
  EXPECT_EQ(o.value2, 3);
  EXPECT_NE(o.trace.find("LOCALDEAD f(1): store to x never read"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("GLOBALDEAD"), std::string::npos) << o.trace;
  const size_t first = o.trace.find("store to x never read");
  EXPECT_EQ(o.trace.find("store to x never read", first + 1), std::string::npos) << o.trace;
}

// A block that leaves the function leaves nothing to read its locals: a
// store there that no statement after it reads goes with the local passes
// too (y = a * 3 after the last read of y; the parameter's store as well).
TEST(Optimiser, StoreInTheReturningBlockNeverReadGoesWithTheLocalPasses) {
  Optimised o = optimise(
      "int g; int f(int a, int y) { if (a > 2) { y = a; g = y; y = a * 3; return g; } a = a + 1; return a + y; }\n"
      "int main(void) { return f(5, 1) + f(1, 2); }",
      "");
  EXPECT_EQ(o.value2, 9);
  EXPECT_NE(o.trace.find("LOCALDEAD f(1): store to y never read"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("LOCALDEAD f(1): store to a never read"), std::string::npos) << o.trace;
}

// --- folding

TEST(Optimiser, FoldsIntegersAtTheirTypesWidth) {
  struct Case {
    const char* expression;  // of main's return, through locals so the front end cannot fold it
    int64_t value;
  } cases[] = {
      {"(unsigned char)(u8 + 10)", 4},  // 250 + 10 wraps at 8 bits
      {"i24 + 1", -8388608},            // the int maximum plus one wraps at 24 bits
      {"(int)(u24 + 1u)", 0},           // unsigned int wraps too
      {"m7 / 2", -3},                   // division truncates toward zero
      {"m7 % 2", -1},
      {"(int)((unsigned)m7 >> 20)", 15},  // unsigned shifts bring in zeros
      {"m7 >> 1", -4},                    // signed shifts keep the sign
      {"(int)(l32 * 3L)", 2},             // long arithmetic wraps at 32 bits
      {"(signed char)(u8 * 2)", -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string text =
        "int main(void) { unsigned char u8 = 250; int i24 = 8388607; unsigned u24 = 16777215u; int m7 = -7;"
        " long l32 = 1431655766L; return " +
        std::string(c.expression) + "; }";
    Optimised o = optimise(text, kAllOn);
    EXPECT_EQ(o.value1, c.value);
    // Nothing is left to compute.
    for (const char* op : {"ADD", "SUB", "MUL", "DIV", "REM", "SHR"}) EXPECT_EQ(count(o.after, op), 0) << o.after;
  }
}

TEST(Optimiser, FoldsFloatsInSinglePrecision) {
  // 16777216 + 1 rounds back to 16777216 in single precision.
  Optimised o = optimise(
      "int main(void) { float a = 16777216.0f, b = 1.0f, x = 0.1f, y = 3.0f;"
      " return (int)(((long)(a + b) - 16777216L) * 1000L) + (int)((x * y) * 1000000.0f); }",
      kAllOn);
  EXPECT_EQ(o.value1, 300000);
  for (const char* op : {"ADD", "SUB", "MUL"}) EXPECT_EQ(count(o.after, op), 0) << o.after;
}

TEST(Optimiser, LeavesWhatCouldTrapAsItIs) {
  Optimised o = optimise(
      "int f(int a) { int z = 0; int m = -8388607 - 1; int minus = -1;"
      " return a / z + a % z + m / minus + (a << 30); }",
      kAllOn);
  EXPECT_EQ(count(o.after, "DIV"), 2) << o.after;
  EXPECT_EQ(count(o.after, "REM"), 1) << o.after;
  EXPECT_EQ(count(o.after, "SHL"), 1) << o.after;
}

TEST(Optimiser, DecidesKnownBranchesAndSelectors) {
  Optimised o = optimise(
      "int main(void) { int k = 2, r = 0;"
      " if (k > 1) r = 10; else r = 20;"
      " switch (k) { case 1: r += 1; break; case 2: r += 2; break; default: r += 3; }"
      " return r; }",
      kAllOn);
  EXPECT_EQ(o.value2, 12);
  EXPECT_EQ(count(o.after, "CASE"), 0) << o.after;
  EXPECT_EQ(count(o.after, "BRANCH"), 0) << o.after;
}

// --- copies, expressions, dead code, jumps

TEST(Optimiser, ReadsACopyAsItsSource) {
  // With DEBUG t stays in the frame: a local kept in a register is read
  // there, which is cheaper than reading the parameter.
  Optimised o = optimise("int f(int a, int b) { int t = a; b = t + b; return t * b; }", "48,");
  EXPECT_NE(o.trace.find("LOCALCOPY f(1): t read as a"), std::string::npos) << o.trace;
  EXPECT_EQ(count(o.after, "t"), 1) << o.after;  // only the copy itself is left
}

TEST(Optimiser, CommonExpressionAcrossBlocks) {
  Optimised o =
      optimise("int g; int f(int a, int b, int c) { int y = a * b + 1; if (c) g = 4; return a * b + y; }", kAllOn);
  EXPECT_EQ(count(o.after, "MUL"), 1) << o.after;
  EXPECT_NE(o.trace.find("GLOBALCSE"), std::string::npos) << o.trace;
  // Within the block only, the two products stay apart.
  Optimised local =
      optimise("int g; int f(int a, int b, int c) { int y = a * b + 1; if (c) g = 4; return a * b + y; }", "");
  EXPECT_EQ(count(local.after, "MUL"), 2) << local.after;
}

TEST(Optimiser, JumpsGoStraightToTheirTargets) {
  Optimised o = optimise(
      "int main(void) { int i = 0, n = 0;"
      " while (1) { if (i == 3) goto out; i++; n += 2; }"
      " n = 99;"
      " out: return n; }",
      "");
  EXPECT_NE(o.trace.find("unreachable code removed"), std::string::npos) << o.trace;
  EXPECT_EQ(count(o.after, "99"), 0) << o.after;
  EXPECT_EQ(o.value2, 6);
}

TEST(Optimiser, RemovesUnusedTemporaries) {
  Optimised o = optimise("int f(int a) { int r; r = a > 0 ? a : -a; return r; }", kAllOn);
  EXPECT_NE(o.trace.find("unused temporary"), std::string::npos) << o.trace;
}

// --- what the optimiser must not touch

TEST(Optimiser, CallsAndPointerStoresMayChangeGlobals) {
  const char* c =
      "int g; int h(void); int *p;"
      "int after_call(void) { g = 5; h(); return g; }"
      "int after_store(void) { g = 5; *p = 3; return g; }";
  Optimised alias = optimise(c, kAllOn);
  EXPECT_EQ(alias.trace.find("g is 5"), std::string::npos) << alias.trace;
  Optimised noalias = optimise(c, std::string(kAllOn) + "40,");
  EXPECT_EQ(noalias.trace.find("after_call(1): g is 5"), std::string::npos) << noalias.trace;
  EXPECT_NE(noalias.trace.find("after_store(1): g is 5"), std::string::npos) << noalias.trace;
}

TEST(Optimiser, VolatileAndIoObjectsAreReadAndWrittenEveryTime) {
  Optimised o = optimise(
      "#include <vexa.h>\n"
      "volatile int v; int f(void) { v = 1; v = 2; return v + v; }"
      "int g(void) { UART0_SPR = 1; UART0_SPR = 1; return UART0_SPR + UART0_SPR; }",
      kAllOn);
  for (const char* word : {"ASSIGN", "DEREFERENCE", "ADD", "v"})
    EXPECT_EQ(count(o.after, word), count(o.before, word)) << o.after;
}

TEST(Optimiser, InlineAssemblyMayNameAnyLocal) {
  Optimised o = optimise("int f(void) { int x = 1; asm(\"\\tld a,\\\\x\"); x = 2; return x; }", kAllOn);
  EXPECT_EQ(count(o.after, "ASSIGN"), count(o.before, "ASSIGN")) << o.after;
  EXPECT_EQ(o.trace.find("kept in a register"), std::string::npos) << o.trace;
}

// --- switches

TEST(Optimiser, NooptOrEveryPartOffWritesTheModuleAsItCame) {
  TestFolder dir("noopt");
  auto m = compile_c(dir, "int f(int a, int b) { int x = 6; if (a) goto l; l: return a * b + a * b + x; }");
  ASSERT_TRUE(m);
  std::string ir1 = read_file(dir / "t.ir1");
  for (const char* options : {"12,", "12,116,", "131,147,"}) {
    SCOPED_TRACE(options);
    optimise_file(dir / "t.ir1", dir / "t.ir2", options);
    EXPECT_EQ(read_file(dir / "t.ir2"), ir1);
  }
}

TEST(Optimiser, EachNoFormTurnsItsPartOff) {
  const char* c = "int f(int a, int b) { int x = 6; int t = a; return t * b + t * b + x * 2; }";
  struct Case {
    const char* options;
    const char* absent;
  } cases[] = {
      {"135,", "LOCALFOLD"},    {"137,", "LOCALCOPY"},    {"133,", "LOCALCSE"},    {"147,", "JMPOPT"},
      {"116,143,135,", "FOLD"}, {"116,145,137,", "COPY"}, {"116,141,133,", "CSE"}, {"116,188,", "GLOBALDEAD"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options);
    Optimised o = optimise(c, k.options);
    EXPECT_EQ(o.trace.find(k.absent), std::string::npos) << o.trace;
  }
}

TEST(Optimiser, PragmasChangeTheSwitchesFromTheirFunctionOn) {
  Optimised o = optimise(
      "int f(int a) { int x = 2; return a * x; }\n"
      "#pragma noglobalopt\n"
      "int g(int a) { int x = 2; return a * x; }\n"
      "int h(int a) {\n#pragma globalopt\n int x = 2; return a * x; }",
      "116,");
  EXPECT_NE(o.trace.find("GLOBALOPT f("), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("GLOBALOPT g("), std::string::npos) << o.trace;
  EXPECT_NE(o.trace.find("GLOBALOPT h("), std::string::npos) << o.trace;
  // The OPTION nodes stay for the code generator.
  EXPECT_EQ(count(o.after, "OPTION"), 2);
}

TEST(Optimiser, LocalsBecomeTemporariesOnlyWithoutDebug) {
  const char* c =
      "int f(int a) { int x = a + 1; int y; int *p = &y; volatile int v = 1;"
      " char __INTIO *io = 0; char __EXTIO *ex = 0; *p = x; return x + y + v + (io != 0) + (ex != 0); }";
  Optimised o = optimise(c, kAllOn);
  EXPECT_NE(o.trace.find("x kept in a register"), std::string::npos) << o.trace;
  EXPECT_NE(o.trace.find("p kept in a register"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("y kept"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("v kept"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("io kept"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("ex kept"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("a kept"), std::string::npos) << o.trace;  // a parameter stays where it arrives
  Optimised debug = optimise(c, std::string(kAllOn) + "48,");
  EXPECT_EQ(debug.trace.find("kept in a register"), std::string::npos) << debug.trace;
}

// The front end returns through a temporary set on each way out; a pointer
// one asks for a register (a pointer temporary stays in the frame unless it
// does), where the value must be for the return anyway.
TEST(Optimiser, APointerReturnedThroughATemporaryIsReturnedFromARegister) {
  Optimised o = optimise(
      "const char *f(const char *s, char c) { while (*s) { if (*s == c) return s; s++; } return 0; }\n"
      "int g(int n) { if (n) return 1; return 2; }",
      kAllOn);
  EXPECT_NE(o.trace.find("OPT f(1): _t1 returned from a register"), std::string::npos) << o.trace;
  EXPECT_EQ(o.trace.find("OPT g(2): _t2 returned from a register"), std::string::npos) << o.trace;  // no pointer
  Optimised debug =
      optimise("const char *f(const char *s) { if (*s) return s; return 0; }", std::string(kAllOn) + "48,");
  EXPECT_EQ(debug.trace.find("returned from a register"), std::string::npos) << debug.trace;
}

// The code generator spills a register variable around every call, switch
// compare and long helper that wants its register pair, which costs more
// than the frame access: locals go to registers only where they keep them.
TEST(Optimiser, LocalsGoToRegistersOnlyWhereTheyStayThere) {
  struct Case {
    const char* c;
    const char* kept;   // promoted
    const char* stays;  // left in the frame
  } cases[] = {
      {"int g(int); int f(int a) { int x = a + 1; return g(x) + x; }", nullptr, "x kept"},
      // Where no call comes between a local's value and its reads.
      {"int g(int); int f(int a) { int x = a + 1; g(x); return 0; }", "x kept in a register\n", nullptr},
      // A counter set afresh for a loop without calls, and again for one with.
      {"int g(int); int f(int *p) { int i; for (i = 0; i < 9; i++) p[i] = i; for (i = 0; i < 4; i++) g(i);"
       " return 0; }",
       "i kept in a register as _o", "i kept in a register\n"},
      // A value read twice where a run-time routine runs between the reads.
      {"int g(int); int f(int a) { int y = g(a) + 1; return y % 7 + y / 5; }", nullptr, "y kept"},
      // Not in a frame with an array: a spill slot more may push it past
      // the index register's reach.
      {"int g(int); int f(int *p) { char b[8]; int i; for (i = 0; i < 8; i++) b[i] = p[i]; return g(b[1]); }", nullptr,
       "i kept"},
      {"int f(int a) { int r = 0; switch (a) { case 1: r = 4; break; case 9: r = 2; } return r; }", nullptr, "r kept"},
      {"long f(long a) { long x = a * 3; return x + x; }", nullptr, "x kept"},
      {"float f(float a) { float x = a * 3; return x + x; }", nullptr, "x kept"},
      {"char f(char a) { char x = a + 1; return x + x; }", "x kept", nullptr},
      // Parameters walked in a loop are copied into registers; not where a
      // helper (the remainder) wants the pairs.
      {"int f(const char *s) { int n = 0; while (*s) { if (*s == 'a') n++; s++; } return n; }",
       "s kept in a register as _o", nullptr},
      {"int f(int a, int b) { while (b != 0) { int t = a % b; a = b; b = t; } return a; }", nullptr, "a kept"},
      // Stepped in its loop, a parameter named only twice still is; one
      // only read there (an array base beside the counter) is not.
      {"void f(char *s) { while ((*s++ = 0) != 0) { } }", "s kept in a register as _o", nullptr},
      {"int f(const char *x) { int i; for (i = 0; i < 9; i++) if (x[i]) return i; return -1; }", nullptr, "x kept"},
      // Three live together: the two named most often get the registers.
      {"int f(int a) { int i, s = 0, t = 1, u = 2; for (i = 0; i < a; i++) { s += i; t += s; } u += a;"
       " return s + t + u + i; }",
       "s kept", "u kept"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    Optimised o = optimise(k.c, kAllOn);
    if (k.kept) EXPECT_NE(o.trace.find(k.kept), std::string::npos) << o.trace;
    if (k.stays) EXPECT_EQ(o.trace.find(k.stays), std::string::npos) << o.trace;
  }
}

// A value kept in a register across a call is stored and reloaded around
// it: a cheap expression (adds, compares, nothing over 24 bits) is computed
// again after a call instead, an expensive one (a multiply, a long) is kept.
TEST(Optimiser, CheapExpressionsAreNotKeptAcrossCalls) {
  struct Case {
    const char* c;
    const char* word;
    int after;     // occurrences of the operator left
    bool hoisted;  // LOOPOPT takes it out of the loop
  } cases[] = {
      {"void g(int); void f(int n) { g(n - 1); g(n - 1); }", "SUB", 2, false},
      {"void g(int); void f(int n) { int m = n - 1; g(m); g(n - 1); }", "SUB", 2, false},
      {"void g(int); void f(int a, int b) { g(a * b); g(a * b); }", "MUL", 1, false},
      {"void g(long); void f(long a) { g(a + 1); g(a + 1); }", "ADD", 1, false},
      // Without a call between them the second is read from a temporary.
      {"int f(int n, int *p) { p[0] = n - 1; p[2] = n - 1; return 0; }", "SUB", 1, false},
      // Loops: a cheap invariant stays in a loop that calls, a product leaves it.
      {"void g(int); void f(int a, int b) { int i; for (i = 0; i < 9; i++) g(a ^ b); }", "XOR", 1, false},
      {"void g(int); void f(int a, int b) { int i; for (i = 0; i < 9; i++) g(a * b); }", "MUL", 1, true},
      {"int f(int a, int b, int *p) { int i; for (i = 0; i < 9; i++) p[i] = a ^ b; return 0; }", "XOR", 1, true},
      // In a function of many loops a cheap invariant stays in its loop (the
      // other loops' values want the registers), a product still leaves.
      {"int f(int a, int b, int *p) { int i; for (i = 0; i < 9; i++) p[i] = a ^ b; for (i = 0; i < 9; i++) p[i]++;"
       " for (i = 0; i < 9; i++) p[i]--; for (i = 0; i < 9; i++) p[i] += i; return 0; }",
       "XOR", 1, false},
      {"int f(int a, int b, int *p) { int i; for (i = 0; i < 9; i++) p[i] = a * b; for (i = 0; i < 9; i++) p[i]++;"
       " for (i = 0; i < 9; i++) p[i]--; for (i = 0; i < 9; i++) p[i] += i; return 0; }",
       "MUL", 5, true},  // the product and the four loops' index scaling
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    Optimised o = optimise(k.c, kAllOn);
    EXPECT_EQ(count(o.after, k.word), k.after) << o.after << o.trace;
    EXPECT_EQ(o.trace.find("LOOPOPT") != std::string::npos, k.hoisted) << o.trace;
  }
}

// A loop whose test fails with the values its entry leaves never runs its
// body: the test is decided and the body goes, nothing of it hoisted. A
// loop entered, or whose test reads a value a call may have changed, stays.
TEST(Optimiser, ALoopItsEntryFailsGoes) {
  struct Case {
    const char* body;  // main's statements after int i, s = 1
    int64_t value;
    bool goes;
  } cases[] = {
      {"i = 0; while (i > 0) { s += a * b; i = i - 1; }", 1, true},
      {"for (i = 0; i < 0; i++) s += a * b;", 1, true},
      {"for (i = 5; i < 3; i++) s += a * b;", 1, true},
      {"i = 0; while (i != 0) { s += a * b; i = i - 1; }", 1, true},
      {"i = 2; while (i > 0) { s += a * b; i = i - 1; }", 71, false},
      {"for (i = 0; i < 3; i++) s += a * b;", 106, false},
      {"g = 0; h(); while (g > 0) { s += a * b; g = g - 1; }", 106, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    Optimised o = optimise(std::string("int a = 5, b = 7, g; void h(void) { g = 3; }"
                                       " int main(void) { int i, s = 1; ") +
                               k.body + " return s; }",
                           kAllOn);
    EXPECT_EQ(o.value2, k.value);
    EXPECT_EQ(count(o.after, "MUL"), k.goes ? 0 : 1) << o.after << o.trace;
    EXPECT_EQ(o.trace.find("never entered") != std::string::npos, k.goes) << o.trace;
  }
}

// A temporary sits in a register: after t = x, reading t is cheaper than
// reading x from the frame, so t's reads stay; the other way round x reads
// the temporary.
TEST(Optimiser, CopiesNeverTurnARegisterReadIntoAFrameRead) {
  Optimised o = optimise("int f(char *b, int i) { b[i++] = 7; b[i++] = 8; return i; }", "");
  EXPECT_FALSE(std::regex_search(o.trace, std::regex("_t[0-9]+ read as i"))) << o.trace;
  Optimised run =
      optimise("int main(void) { char b[4]; int i = 0; b[i++] = 7; b[i++] = 8; return b[0] + b[1] + i; }", kAllOn);
  EXPECT_EQ(run.value2, 17);
}

// --- printf as its part routines

// The module's console output from the .ir1 and from the .ir2 of the
// switches, which must be the same.
Optimised printed(const std::string& c, const std::string& options, std::string* console) {
  Optimised o = optimise(c, options);
  if (!o.ir2) return o;
  MachineResult a = IrMachine(*o.ir1).run(), b = IrMachine(*o.ir2).run();
  EXPECT_TRUE(a.ok && b.ok) << a.error << b.error;
  EXPECT_EQ(b.console, a.console) << o.after;
  *console = a.console;
  return o;
}

const char* kPrintf = "__stackargs int printf(const char *format, ...);\n";

TEST(Optimiser, GenprintfWritesEachPieceThroughItsPartRoutine) {
  std::string console;
  Optimised o =
      printed(std::string(kPrintf) +
                  "int main(void) { int i = -42; unsigned u = 40000u; long l = -123456789L; char *s = \"str\";"
                  " float x = 2.5f; short h = -3;"
                  " printf(\"i=%d|%5i|%-6d|%+d|% d|%05d\\n\", i, i, i, 42, 42, i);"
                  " printf(\"u=%u %x %X %#o %lu %ld %lx\\n\", u, i, u, 8, l, l, l);"
                  " printf(\"h=%hd %hu %hhx %hhd\\n\", h, h, i, 300);"
                  " printf(\"s=[%s][%8s][%-5.2s] c=%c%c 100%%\\n\", s, s, s, 'A', i);"
                  " printf(\"f=%f %.1e %G %8.3f\\n\", x, x, x, x);"
                  " printf(\"x\"); printf(\"\\n\"); return 0; }",
              "211,", &console);
  EXPECT_EQ(console,
            "i=-42|  -42|-42   |+42| 42|-0042\n"
            "u=40000 ffffd6 9C40 010 4171510507 -123456789 f8a432eb\n"
            "h=-3 65533 d6 44\n"
            "s=[str][     str][st   ] c=A\xd6 100%\n"
            "f=2.500000 2.5e+00 2.5    2.500\n"
            "x\n");
  EXPECT_EQ(count(o.after, "printf"), 0) << o.after;
  for (const char* part : {"__pf_d", "__pf_u", "__pf_x", "__pf_o", "__pf_s", "__pf_c", "__pf_f", "__pf_e", "__pf_g"})
    EXPECT_GT(count(o.after, part), 0) << part;
  EXPECT_NE(o.trace.find("GENPRINTF main(2): printf \"x\" as 1 calls"), std::string::npos) << o.trace;
  // Without the switch printf stays.
  Optimised plain = optimise(std::string(kPrintf) + "int main(void) { printf(\"%d\\n\", 1); return 0; }", kAllOn);
  EXPECT_EQ(count(plain.after, "printf"), 1) << plain.after;
}

TEST(Optimiser, GenprintfKeepsArgumentsInTheirOrderAndTime) {
  // Each argument prints as it is computed: its text comes before printf's.
  std::string console;
  Optimised o = printed(std::string(kPrintf) +
                            "int k; int tick(void) { printf(\"[t%d]\", k); return ++k; }"
                            " int main(void) { printf(\"a%db%dc\\n\", tick(), tick() * 10); return k; }",
                        "211,116,", &console);
  EXPECT_EQ(count(o.after, "printf"), 1) << o.after;  // tick's own call
  EXPECT_EQ(console.substr(0, 8), "[t0][t1]") << console;
}

TEST(Optimiser, GenprintfLeavesWhatThePartsCannotWrite) {
  const char* calls[] = {
      "printf(\"%*d\\n\", 3, i);",  // a width from the arguments
      "printf(\"%.*d\\n\", 3, i);",
      "printf(\"%ld\\n\", i);",     // an int where the format says long
      "printf(\"%d %d\\n\", i);",   // too few arguments
      "printf(\"%d\\n\", i, i);",   // too many
      "printf(\"%s\\n\", i);",      // an int for a string
      "printf(\"%Lf\\n\", 1.0f);",  // a length the parts do not take
      "printf(\"%q\\n\", i);",      // no conversion
      "printf(\"50%\");",           // a format that ends in its middle
      "printf(f, i);",              // no literal format
      "n = printf(\"%d\\n\", i);",  // its count is used
      "printf(\"\");",              // nothing to write
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    Optimised o =
        optimise(std::string(kPrintf) + "int g(int i, const char *f) { int n = 0; " + call + " return n; }", "211,");
    EXPECT_EQ(count(o.after, "printf"), 1) << o.after;
    EXPECT_EQ(o.trace.find("GENPRINTF"), std::string::npos) << o.trace;
  }
  // A printf of the module's own is no library routine.
  Optimised own =
      optimise("int printf(const char *f, ...) { return 0; } int g(void) { printf(\"%d\", 1); return 0; }", "211,");
  EXPECT_EQ(own.trace.find("GENPRINTF"), std::string::npos) << own.trace;
}

// --- what the code generator reads

// The symbol of a declared variable of the module.
ir::IrSymbol* variable(const ir::IrModule& m, const std::string& name) {
  for (const ir::IrBlock* b : m.blocks)
    for (const ir::IrNode* n = b->firstNode; n; n = n->next)
      if (n->nodeClass == ir::nk::DECLARATION && n->symbol && n->symbol->name == name) return n->symbol;
  return nullptr;
}

TEST(Optimiser, RecountsUsesAndNextUseBits) {
  Optimised o = optimise("int f(int a, int b, int *q) { int x = a; int y = x + x; *q = y; return b; }", kAllOn);
  ASSERT_TRUE(o.ir2);
  // x is kept in a register, so its reads stay reads of x rather than
  // becoming reads of a in the frame: a is named once (x = a), x three
  // times, b once, q once; y goes.
  EXPECT_EQ(variable(*o.ir2, "a")->uses, 1) << o.after;
  EXPECT_EQ(variable(*o.ir2, "x")->uses, 3) << o.after;
  EXPECT_EQ(variable(*o.ir2, "b")->uses, 1);
  EXPECT_EQ(variable(*o.ir2, "q")->uses, 1);
  // In a + a the first a is read again, the second is its last read.
  for (const ir::IrBlock* blk : o.ir2->blocks) {
    for (const ir::IrNode* s = blk->firstNode; s; s = s->next) {
      if (s->nodeClass != ir::nk::ASSIGN || s->child[1]->nodeClass != ir::nk::ADD) continue;
      EXPECT_EQ(s->child[1]->nextUse, 0x01 | 0x10);
    }
  }
  // An address taken: -1.
  Optimised t = optimise("int f(int a) { int y = a; int *p = &y; *p += 1; return y; }", kAllOn);
  EXPECT_EQ(variable(*t.ir2, "y")->uses, -1);
}

}  // namespace
}  // namespace velmora::opt::test
