// vexacg: the code generator, the compiler's third pass.
#include <cstdio>
#include <cstdlib>
#include <string>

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
  // Run by hand and asked for its usage (an input of such a name is
  // reached as ./--help); vexacc starts it with its arguments in OSTRAARG.
  const char* const usage =
      "usage: vexacg <input.ir1 or .ir2> <output.src> <warning count> [<options>]\n"
      "the code generator, the third pass of vexacc, which starts it with these\n"
      "arguments in OSTRAARG; compile with vexacc\n";
  const bool byHand = !std::getenv("OSTRAARG");
  if (argc == 2 && byHand) {
    const std::string a = argv[1];
    if (a == "--help" || a == "-help" || a == "-h" || a == "-?") {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  try {
    Generator g(stdout);
    g.cx.planInlineForms = rehearse;
    g.cx.planArgc = argc;
    g.cx.planArgv = argv;
    const int status = velmora::cg::cg_main(g.cx, argc, argv);
    // Run by hand without arguments, the internal error alone does not
    // say how the program is used.
    if (argc == 1 && byHand) std::fputs(usage, stdout);
    return status;
  } catch (...) {
    std::fputs("VEXACG: Internal Error(0x83BAF1):\n\tPlease contact Technical Support\n", stdout);
    return 255;
  }
}
