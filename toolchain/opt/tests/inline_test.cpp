// Static functions called from one place only are written out at the call
// (inline.cpp). Each case is C through the front end and the optimiser with
// its default switches, run on the test machine before and after (which
// must agree), with the trace telling how many functions were written out.
#include "optimised_run.h"

namespace velmora::opt::test {
namespace {

// One C program with the number of functions that the optimiser is expected to write out for it;
// zero marks a program in which it must leave the calls alone.
struct Case {
  const char* what;
  const char* program;
  // Counts functions, not nesting levels: the chain outer and inner gives 2, one for each function
  // that disappears into its caller.
  int written;  // functions written out at their call
};

class Inlining : public ::testing::TestWithParam<Case> {};

// The fixed text "called only here, written out at its call" ties this test to the wording of the
// optimiser's trace, so a reworded message there makes the counts fail here.
TEST_P(Inlining, WritesTheOnlyCallOutAndComputesTheSame) {
  const Case& c = GetParam();
  const OptimisedRun r = run_before_and_after("inline", c.program);
  // Stops the case at once, because counting lines in the trace of a run that failed would only
  // add a misleading second failure.
  ASSERT_TRUE(r.ok);
  // The pattern accepts function names made of lower-case letters, digits and underscores, so a
  // function that a case expects to be counted has to be named that way.
  EXPECT_EQ(trace_lines(r.trace, "OPT [a-z_0-9]+\\([0-9]+\\): [a-z_0-9]+, called only here, written out at its call"),
            c.written)
      << r.trace << r.after;
}

// The programs return values that show a wrong substitution. In the first, fill writes 7 to 15
// into buf[2] to buf[10] and leaves buf[11] at 0, so main returns 7 + 15 * 3 + 0 = 52; one step
// too many or too few changes that. In the chain, inner(5) is 16 and outer(4) returns 16 - 4 = 12.
const Case kCases[] = {
    {"a call statement with constant arguments, a loop inside, its parameter stepped",
     "unsigned char buf[16];\n"
     "static void fill(unsigned char *p, unsigned char v, unsigned short n) { while (n--) *p++ = v++; }\n"
     "int main(void) { fill(buf + 2, 7, 9); return buf[2] + buf[10] * 3 + buf[11]; }",
     1},
    {"a value with returns on several ways, kept in a variable",
     "static int sign(int x) { if (x < 0) return -1; if (x > 0) return 1; return 0; }\n"
     "int main(void) { int a = -5, r; r = sign(a); return r * 10 + 3; }",
     1},
    {"a call inside an expression of locals and constants is computed first",
     "static int twice(int x) { return x + x; }\n"
     "int main(void) { int a = 5, b = 7; return twice(a) * b + 1; }",
     1},
    {"a chain: the function written out calls another one called only there",
     "static int inner(int x) { return x * 3 + 1; }\n"
     "static int outer(int x) { int y = inner(x + 1); return y - x; }\n"
     "int main(void) { int r; r = outer(4); return r; }",
     2},
    {"not a function called twice, nor an exported one, nor one whose address is taken",
     "static int twice(int x) { return x + x; }\n"
     "int shown(int x) { return x - 1; }\n"
     "static int viaPointer(int x) { return x * 5; }\n"
     "int main(void) { int (*f)(int) = viaPointer; int r = twice(1); r = r + twice(2); r = r + shown(9); return r + "
     "f(3); }",
     0},
    {"not one whose address a table of functions holds",
     "static int once(int x) { return x * 3 + 1; }\n"
     "static int (*const table[1])(int) = {once};\n"
     "int main(void) { int r; r = once(4); return r + table[0](5); }",
     0},
    {"not one that calls itself, nor one that takes a parameter's address",
     "static int down(int n) { if (n == 0) return 0; return down(n - 1) + 2; }\n"
     "static int through(int x) { int *p = &x; *p = *p + 4; return x; }\n"
     "int main(void) { int r; r = down(6); r = r + 0; { int s; s = through(3); return r * 10 + s; } }",
     0},
    {"not a call in an expression that also reads a global the function may change",
     "int g = 4;\n"
     "static int bump(void) { g = g + 1; return 2; }\n"
     "int main(void) { return g * 10 + bump(); }",
     0},
    {"not a function whose loop calls another or divides",
     "unsigned short sum;\n"
     "static void add(unsigned short v) { sum = (unsigned short)(sum + v); }\n"
     "static unsigned short digits(unsigned short v) { unsigned short n = 0; do { n++; v /= 10u; } while (v); return "
     "n; }\n"
     "static void each(unsigned char n) { while (n--) add(n); }\n"
     "int main(void) { unsigned short d; each(5); add(1); d = digits(12345); return sum * 10 + d; }",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Inlining, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmora::opt::test
