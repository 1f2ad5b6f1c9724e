// Late increments (postinc.cpp): x++ and x-- of a local read as x itself,
// the increment after the last read of the old value, or at the start of
// the successors of a branch that tests it. Each case is C through the
// front end and the optimiser, at the default switches and with every part
// on, and runs on the test machine before and after with the same result.
#include "optimised_run.h"

namespace velmora::opt::test {
namespace {

struct Case {
  const char* what;
  const char* program;  // defines f and a main whose result depends on what f did
  int rewritten;        // how many increments the trace shows moved
};

class LateIncrement : public ::testing::TestWithParam<Case> {};

TEST_P(LateIncrement, MovesOnlyWhereNothingElseSeesTheVariable) {
  const Case& c = GetParam();
  for (const char* options : {"", kAllOn}) {
    const OptimisedRun r = run_before_and_after("postinc", c.program, options);
    ASSERT_TRUE(r.ok);
    if (!*options) {
      EXPECT_EQ(trace_lines(
                    r.trace,
                    "LOCALOPT f\\([0-9]+\\): [^\\n]* read in place of [^\\n]*, its increment after the (reads|branch)"),
                c.rewritten)
          << r.trace << r.after;
    }
  }
}

const Case kCases[] = {
    {"a copy loop: both pointers read as themselves, incremented after the store, the count in the body",
     "char a[8] = {1, 2, 3, 4, 5, 6, 7, 8}; char b[8];\n"
     "void f(char *d, const char *s, int n) { while (n-- > 0) *d++ = *s++; }\n"
     "int main(void) { int i, h = 0; f(b, a + 1, 6); for (i = 0; i < 8; i++) h = h * 7 + b[i]; return h; }",
     3},
    {"while (n--): the decrement goes to the loop body, the exit does not read n",
     "unsigned char buf[5] = {9, 8, 7, 6, 5};\n"
     "unsigned f(const unsigned char *p, unsigned short n) { unsigned h = 1; while (n--) h = h * 3 + *p++; return h; "
     "}\n"
     "int main(void) { return (int)(f(buf, 5) + f(buf, 0) * 5); }",
     2},
    {"the count read after the loop keeps its decrement on the exit too",
     "int f(unsigned short n) { int k = 0; while (n--) k += 2; return k * 1000 + (int)n; }\n"
     "int main(void) { return f(4) + f(0); }",
     1},
    {"the old value stored into the variable itself: left alone",
     "int *f(int **q) { int **p = q; p = (int **)*p++; return (int *)p; }\n"
     "int x; int *cell[2] = {&x, 0};\n"
     "int main(void) { return f(cell) == &x ? 5 : 9; }",
     0},
    {"the old value copied to another local, the variable read in the next statement",
     "int f(int i) { int j = i++; return j * 10 + i; }\n"
     "int main(void) { return f(3) + f(-2); }",
     1},
    {"a variable whose address is taken: left alone",
     "void g(int *p) { *p += 100; }\n"
     "int f(int i) { int *q = &i; int j = i++; g(q); return j + i; }\n"
     "int main(void) { return f(1); }",
     0},
    {"a volatile counter: left alone",
     "int f(void) { volatile int n = 3; int k = 0; while (n--) k++; return k; }\n"
     "int main(void) { return f(); }",
     0},
    {"a pointer read again in the next statement sees the incremented value",
     "char s[4] = {5, 6, 7, 8};\n"
     "int f(const char *p) { int a = *p++; return a * 16 + *p; }\n"
     "int main(void) { return f(s) + f(s + 2); }",
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, LateIncrement, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmora::opt::test
