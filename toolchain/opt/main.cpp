// vexaopt: the global optimiser, the second pass of vexacc.
#include "opt.h"

int main(int argc, char** argv) { return velmora::opt::optMain(argc, argv); }
