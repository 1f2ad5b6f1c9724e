// Fuzz target: vexacg run in-process as the driver runs it.
//
// The input's first byte gives the length of a pass option list that
// follows it; the rest is the intermediate file. The run must end with an
// exit status and its messages, never a crash or a hang, whatever the bytes.
// It writes its assembly file in the scratch folder and, confined, nowhere
// else.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "context.h"
#include "expand.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::writeFile("Vexa.ini", "IntSize=24\nDoubleSize=32\nPointerSize=24\nBitfieldSize=24\n");
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    std::string options(input.take(input.byte()));
    std::string irPath = velmora::fuzz::writeFile("t.ir2", input.rest());
    std::string srcPath = velmora::fuzz::scratchFolder() + "/t.src";
    static std::FILE* sink = std::fopen("/dev/null", "w");
    velmora::cg::CgContext cx(sink);
    velmora::cg::CgOptimizer machine(cx);
    velmora::cg::install_expansions(cx);
    velmora::cg::CgSelector selection(cx);
    velmora::cg::CgPipeline pipeline(cx, selection);
    cx.programDir = velmora::fuzz::scratchFolder();
    cx.sw.intSrc = 0;  // no source file to interleave
    std::string list = "17," + options;
    char program[] = "vexacg", count[] = "0";
    char* argv[] = {program, irPath.data(), srcPath.data(), count, list.data(), nullptr};
    unsetenv("OSTRAARG");
    velmora::cg::cg_main(cx, 5, argv);
    return 0;
}
