// Random C programs for the optimiser's tests, with their results computed
// here on the host.
//
// A program is integer code of the Vexa target's types (char 8, short 16,
// int 24, long 32 bits, signed and unsigned): globals, a global and a local
// array, helper functions with parameters, expressions of every integer
// operator (divisors and shift counts made safe), casts, conditional and
// logical operators, if/else, for, while, do-while, switch and calls. It
// folds what it computes into the global `chk`, and main returns part of
// it. The generator keeps the program as a tree and evaluates it with C's
// rules at those widths (promotions, usual conversions, wrap-around), so
// the expected results come from no part of the toolchain.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::opt::test {

struct RandomProgram {
  std::string source;
  int64_t result = 0;     // what main returns (an int)
  uint32_t checksum = 0;  // the final value of `chk` (unsigned long)
};

RandomProgram random_program(uint32_t seed);

}  // namespace velmora::opt::test
