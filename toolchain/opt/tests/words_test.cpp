// A byte or a word of a long variable in memory, taken by a shift by whole
// bytes and a narrowing conversion, is read where it lies (words.cpp). Each
// case is C through the front end and the optimiser with its default
// switches, run on the test machine before and after (which must agree),
// with the trace telling how many such reads there are.
#include "optimised_run.h"

namespace velmora::opt::test {
namespace {

struct Case {
  const char* what;
  const char* program;
  int reads;  // the conversions read in place
};

class Words : public ::testing::TestWithParam<Case> {};

TEST_P(Words, AreReadWhereTheyLieAndComputeTheSame) {
  const Case& c = GetParam();
  const OptimisedRun r = run_before_and_after("words", c.program);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(trace_lines(r.trace, "OPT [a-z]+\\([0-9]+\\): .* read in place"), c.reads) << r.trace << r.after;
}

const Case kCases[] = {
    {"the high word of a static, a local and a parameter, each byte of a long, signed and unsigned",
     "unsigned long g = 0x89ABCDEFUL;\n"
     "int f(long p) { return (int)(unsigned short)(p >> 16) ^ (int)(signed char)(p >> 8); }\n"
     "int main(void) { unsigned long c = g * 3UL; long s = -5L * (long)g;"
     " return (int)(unsigned short)(g >> 16) + (int)(unsigned short)(c >> 16) + (int)(short)(s >> 16)"
     " + (unsigned char)(c >> 24) * 5 + (unsigned char)(c >> 8) * 7 + (unsigned short)(g >> 8) + f(s); }",
     8},
    {"not a shift by bits, nor one whose word reaches past the long, nor a volatile long",
     "volatile unsigned long v = 0x12345678UL;\nunsigned long g = 0x89ABCDEFUL;\n"
     "int main(void) { return (int)(unsigned short)(g >> 12) + (int)(unsigned short)(g >> 24)"
     " + (int)(unsigned short)(v >> 16); }",
     0},
    {"not the word of a value computed, which lies nowhere",
     "unsigned long g = 0x89ABCDEFUL;\n"
     "int main(void) { unsigned long c = g ^ 0x1111UL; return (int)(unsigned short)((c + 1UL) >> 16); }",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Words, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmora::opt::test
