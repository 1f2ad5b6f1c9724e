// Fuzz target: the link command language, as vexalink reads a command file,
// linking two objects the assembler made (a.obj refers to a symbol of
// b.obj) into what the commands ask for.
//
// The commands name their outputs: the run is confined so that nothing can
// be written outside the scratch folder. Where the kernel offers no such
// confinement, path separators in the input become "_" instead.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "link_run.h"

namespace {
bool confined = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::assembleFixture("a",
                                   "        .global main\n"
                                   "        .extern helper\n"
                                   "        SEGMENT CODE\n"
                                   "main:   .byte 1,2,3\n"
                                   "        .word helper\n"
                                   "        SEGMENT DATA\n"
                                   "table:  .byte 11h,22h\n");
    velmora::fuzz::assembleFixture("b",
                                   "        .global helper\n"
                                   "        SEGMENT CODE\n"
                                   "helper: .byte 44h,55h\n");
    velmora::fuzz::keepScratch();
    confined = velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string commands(reinterpret_cast<const char*>(data), size);
    if (!confined)
        std::replace_if(
            commands.begin(), commands.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    velmora::fuzz::writeFile("f.cmd", commands);
    velmora::fuzz::runLink("f.cmd");
    return 0;
}
