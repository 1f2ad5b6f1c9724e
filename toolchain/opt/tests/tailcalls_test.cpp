// Calls of a function itself whose result it returns at once become jumps
// back to its start (tailcalls.cpp). Each case is C through the front end
// and the optimiser with its default switches, run on the test machine
// before and after (which must agree), with the trace telling whether the
// calls were turned into jumps, and how many.
#include "optimised_run.h"

namespace velmora::opt::test {
namespace {

struct Case {
  const char* what;
  const char* program;  // f and a main that folds its results into its return value
  int jumps;            // the calls made jumps
};

class TailCalls : public ::testing::TestWithParam<Case> {};

TEST_P(TailCalls, BecomeJumpsWhereNoActivationCanTellAndComputeTheSame) {
  const Case& c = GetParam();
  const OptimisedRun r = run_before_and_after("tailcalls", c.program);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(trace_lines(r.trace, "OPT f\\([0-9]+\\): the call of f itself is a jump back to its start"), c.jumps)
      << r.trace << r.after;
}

const Case kCases[] = {
    {"euclid's gcd of longs: the arguments read both parameters",
     "unsigned long f(unsigned long a, unsigned long b) { return b == 0 ? a : f(b, a % b); }\n"
     "int main(void) { return (int)(f(1134903170UL, 701408733UL) + f(3932160UL, 1474560UL) + f(7, 0)); }",
     1},
    {"ackermann: the outer call whose argument is a call of its own, and the call with a constant",
     "unsigned short f(unsigned short m, unsigned short n) {"
     " if (m == 0) return (unsigned short)(n + 1);"
     " if (n == 0) return f((unsigned short)(m - 1), 1);"
     " return f((unsigned short)(m - 1), f(m, (unsigned short)(n - 1))); }\n"
     "int main(void) { return f(2, 3) * 100 + f(1, 5); }",
     2},
    {"a void function whose last call turns its parameters round",
     "unsigned short s;\n"
     "void f(unsigned char n, unsigned char a, unsigned char b, unsigned char c) {"
     " if (n == 0) return; s = (unsigned short)(s * 7 + a * 3 + b * 2 + c); f((unsigned char)(n - 1), c, a, b); }\n"
     "int main(void) { f(9, 1, 2, 3); return s; }",
     1},
    {"the result copied before it is returned",
     "int f(int n, int acc) { int r; if (n == 0) r = acc; else r = f(n - 1, acc + n); return r; }\n"
     "int main(void) { return f(100, 0); }",
     1},
    {"not when an argument carries the address of a local: the next activation would share it",
     "int f(int n, int *p) { int x = n; if (n == 0) return *p; return f(n - 1, &x); }\n"
     "int main(void) { int z = 7; return f(3, &z); }",
     0},
    {"not when the result is changed before it is returned",
     "int f(int n) { if (n == 0) return 0; return f(n - 1) + 2; }\n"
     "int main(void) { return f(20); }",
     0},
    {"not when the result goes to a global first",
     "int g;\nint f(int n) { if (n == 0) return 5; g = f(n - 1); return g; }\n"
     "int main(void) { return f(4) + g; }",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TailCalls, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmora::opt::test
