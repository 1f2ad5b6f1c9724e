// Fuzz target: the assembler, from the command line to its listing and
// object file, as vexaasm runs it.
//
// Input: one byte choosing the switches, then the source file. With the
// -relist switch the source ends at its first zero byte and what follows is
// the linker map the listing is rewritten from.
//
//   bit 0   -nolist (else -list)     bit 1   -debug
//   bit 2   -igcase                  bits 3-4 the CPU: VEXAN44, VEXAP53,
//   bit 5   -metrics                          VEXAR26, VEXAR35
//   bit 6   -nosdiopt -nolistmac     bit 7   -relist:f.map
#include <cstdio>
#include <string>
#include <vector>

#include "asm_context.h"
#include "driver.h"
#include "fuzz_support.h"
#include "outstream.h"

namespace {
std::FILE* console = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    console = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    std::string source(in.rest());
    std::vector<std::string> args = {"vexaasm", "-quiet"};
    args.push_back(choice & 1 ? "-nolist" : "-list");
    if (choice & 2) args.push_back("-debug");
    if (choice & 4) args.push_back("-igcase");
    static const char* const cpus[] = {"-cpu:VEXAN44", "-cpu:VEXAP53", "-cpu:VEXAR26", "-cpu:VEXAR35"};
    args.push_back(cpus[(choice >> 3) & 3]);
    if (choice & 32) args.push_back("-metrics");
    if (choice & 64) {
        args.push_back("-nosdiopt");
        args.push_back("-nolistmac");
    }
    if (choice & 128) {
        size_t end = source.find('\0');
        velmora::fuzz::writeFile("f.map", end == std::string::npos ? std::string() : source.substr(end + 1));
        source = source.substr(0, end);
        args.push_back("-relist:f.map");
    }
    velmora::fuzz::writeFile("f.asm", source);
    args.push_back("f.asm");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    {
        velmora::fuzz::InScratch here;
        AsmContext cx;
        cx.out = console;
        // The macro bounds of the program let one input make a million
        // lines, seconds of work under the sanitizers: smaller bounds keep
        // the fuzzer fast and still reach the code that enforces them.
        cx.settings.macro_line_limit = 2000;
        cx.settings.macro_total_limit = 10000;
        enable_output_streaming(cx);
        asm_main(cx, int(argv.size()), argv.data());
    }
    velmora::fuzz::clearScratch();
    return 0;
}
