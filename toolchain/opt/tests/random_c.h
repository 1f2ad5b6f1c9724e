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

// What a program may hold beyond the integer code above.
struct RandomShapes {
  // Helpers with const- or volatile-qualified results; a structure of three
  // members of random types, with automatic two-dimensional arrays of it
  // initialised in full, in part and with their braces left out, whose
  // members are read, written and copied whole; pointers to scalars, read
  // and written through (*p op= e); and the comma operator with a store
  // through a pointer in a comparison chain, ((*p &= e, x) > 9) >= y.
  bool aggregates = false;
  // In main, automatic arrays of two and three dimensions of one-member
  // structures and unions (a char, int or long member, signed or not,
  // sometimes const), initialised with every brace, with elements left
  // out, with the inner braces left out, or from the globals; every
  // element is folded into chk.
  bool oneMember = false;
  // Fewer helpers and statements: many programs cost less to build.
  bool small = false;
};

RandomProgram random_program(uint32_t seed, const RandomShapes& shapes = {});

}  // namespace velmora::opt::test
