// vexacg: the code generator, the compiler's third pass.
#include <cstdio>

#include "context.h"
#include "expand.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"

int main(int argc, char** argv) {
  try {
    velmora::cg::CgContext cx;
    velmora::cg::CgOptimizer machine(cx);
    velmora::cg::install_expansions(cx);
    velmora::cg::CgSelector selection(cx);
    velmora::cg::CgPipeline pipeline(cx, selection);
    return velmora::cg::cg_main(cx, argc, argv);
  } catch (...) {
    std::fputs("VEXACG: Internal Error(0x83BAF1):\n\tPlease contact Technical Support\n", stdout);
    return 255;
  }
}
