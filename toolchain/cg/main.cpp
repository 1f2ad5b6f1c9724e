// vexacg: the code generator, the compiler's third pass.
#include <cstdio>

#include "context.h"
#include "expand.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"

namespace {

// A generator of the module as the program runs it, with its choices.
struct Generator {
  velmora::cg::CgContext cx;
  velmora::cg::CgOptimizer machine{cx};
  velmora::cg::CgSelector selection{(velmora::cg::install_expansions(cx), cx)};
  velmora::cg::CgPipeline pipeline{cx, selection};
  explicit Generator(std::FILE* console) : cx(console) {}
};

// Optimising for size: a silent first run through the module that counts
// the run-time routines' inline forms, for the real run's choices.
std::vector<velmora::cg::CgContext::InlineTally> rehearse(int argc, char** argv) {
  std::FILE* console = std::tmpfile();
  if (!console) return {};
  std::vector<velmora::cg::CgContext::InlineTally> tallies;
  {
    Generator g(console);
    g.cx.sizeRehearsal = true;
    if (velmora::cg::cg_main(g.cx, argc, argv) == 0) tallies = std::move(g.cx.inlineTallies);
  }
  std::fclose(console);
  return tallies;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Generator g(stdout);
    g.cx.planInlineForms = rehearse;
    g.cx.planArgc = argc;
    g.cx.planArgv = argv;
    return velmora::cg::cg_main(g.cx, argc, argv);
  } catch (...) {
    std::fputs("VEXACG: Internal Error(0x83BAF1):\n\tPlease contact Technical Support\n", stdout);
    return 255;
  }
}
