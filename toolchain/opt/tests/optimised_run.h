// One C program through the front end and the optimiser, checked against
// the selection grammar's shapes and run on the test machine before and
// after: the optimised module must compute what the front end's did. The
// passes' own tests then read the trace for what they did.
#pragma once
#include <iterator>
#include <regex>
#include <string>

#include "ir_machine.h"
#include "opt_test_util.h"

namespace velmora::opt::test {

struct OptimisedRun {
  bool ok = false;    // both modules were made and ran
  std::string trace;  // TRACE2's lines
  std::string after;  // the optimised module's dump
};

inline OptimisedRun run_before_and_after(const char* folder, const std::string& program,
                                         const std::string& options = "") {
  OptimisedRun r;
  TestFolder dir(folder);
  auto ir1 = compile_c(dir, program);
  if (!ir1) {
    ADD_FAILURE() << "the front end failed on\n" << program;
    return r;
  }
  auto ir2 = optimise_file(dir / "t.ir1", dir / "t.ir2", options, &r.trace);
  if (!ir2) {
    ADD_FAILURE() << "the optimiser failed on\n" << program;
    return r;
  }
  for (const std::string& p : shape_problems(*ir2)) ADD_FAILURE() << p;
  r.after = dump(*ir2);
  MachineResult a = IrMachine(*ir1).run(), b = IrMachine(*ir2).run();
  if (!a.ok || !b.ok) {
    ADD_FAILURE() << a.error << b.error;
    return r;
  }
  EXPECT_EQ(a.value, b.value) << "options " << options << "\n" << r.after;
  EXPECT_EQ(a.console, b.console);
  r.ok = true;
  return r;
}

// How many lines of the trace match the pattern.
inline int trace_lines(const std::string& trace, const std::string& pattern) {
  const std::regex r(pattern);
  return int(std::distance(std::sregex_iterator(trace.begin(), trace.end(), r), std::sregex_iterator()));
}

}  // namespace velmora::opt::test
