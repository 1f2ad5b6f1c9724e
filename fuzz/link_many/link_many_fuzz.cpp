// Fuzz target: an object module linked among many others, as vexalink runs a
// command file. With that many modules the linker reads their data parts on
// several threads and makes the map's largest sections on a thread of its
// own; the input's reading there may be refused at any point and done in
// turn instead, and every module after it with it.
//
// Input: a byte choosing where the input comes among the 40 modules (its
// low six bits, modulo 40) and whether the absolute output is made too
// (bit 6), then the object module.
#include <string>

#include "fuzz_support.h"
#include "link_run.h"

namespace {

constexpr int kOthers = 39;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    // Modules that call one another's routines and load one another's
    // addresses as data, as a program's modules do.
    for (int k = 0; k < kOthers; ++k) {
        const std::string n = std::to_string(k), next = std::to_string((k + 1) % kOthers);
        velmora::fuzz::assembleFixture("c" + n, "        .global f" + n +
                                                    "\n"
                                                    "        .extern f" +
                                                    next +
                                                    "\n"
                                                    "        SEGMENT CODE\n"
                                                    "f" +
                                                    n + ":     LD A," + n +
                                                    "\n"
                                                    "        CALL f" +
                                                    next +
                                                    "\n"
                                                    "        RET\n"
                                                    "        SEGMENT DATA\n"
                                                    "t" +
                                                    n + ":     .byte " + n +
                                                    "\n"
                                                    "        .word f" +
                                                    next + "\n");
    }
    velmora::fuzz::keepScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    velmora::fuzz::writeFile("f.obj", in.rest());
    const int at = (choice & 63) % (kOthers + 1);
    std::string commands = choice & 64 ? "-FORMAT=INTEL32,OMF695\n" : "-FORMAT=INTEL32\n";
    commands += "RANGE ROM $0 - $FFFF\nRANGE RAM $10000 - $1FFFF\nout = ";
    for (int k = 0, other = 0; k <= kOthers; ++k) {
        if (k) commands += ", ";
        commands += k == at ? std::string("f.obj") : "c" + std::to_string(other++) + ".obj";
    }
    velmora::fuzz::writeFile("f.cmd", commands + "\n");
    velmora::fuzz::runLink("f.cmd");
    return 0;
}
