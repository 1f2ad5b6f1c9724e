// Fuzz target: an object module linked by the linker, as vexalink runs a
// command file: with an object the assembler made, into every output format
// and a map.
//
// Input: a byte choosing the options (bit 0 -DEBUG, bit 1 the relocatable
// object output, bit 2 -FULL map, bit 3 the input linked after the other
// module), then the object module.
#include <string>

#include "fuzz_support.h"
#include "link_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::assembleFixture("b",
                                   "        .global helper\n"
                                   "        .extern main\n"
                                   "        SEGMENT CODE\n"
                                   "helper: LD A,5\n"
                                   "        CALL main\n"
                                   "        RET\n"
                                   "        SEGMENT DATA\n"
                                   "table:  .byte 11h,22h\n");
    velmora::fuzz::keepScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    velmora::fuzz::writeFile("f.obj", in.rest());
    std::string commands = "-FORMAT=INTEL,SREC,OMF695";
    commands += choice & 2 ? ",OBJECT\n" : "\n";
    if (choice & 1) commands += "-DEBUG\n";
    if (choice & 4) commands += "-FULL\n";
    commands += "RANGE ROM $0 - $FFFF\nRANGE RAM $10000 - $1FFFF\n";
    commands += choice & 8 ? "out = b.obj, f.obj\n" : "out = f.obj, b.obj\n";
    velmora::fuzz::writeFile("f.cmd", commands);
    velmora::fuzz::runLink("f.cmd");
    return 0;
}
