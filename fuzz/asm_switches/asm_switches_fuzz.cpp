// Fuzz target: vexaasm's command line as a user or a makefile writes it:
// every switch with the values it takes (-define:, -include:, -pagewidth:,
// -pagelength:, -cpu:, -dbg:, -relist: and the rest), then the source.
//
// Input: the arguments, one a line (at most 24). A small source that uses a
// define, an include file found through an -include folder and a map for
// -relist are made once in the scratch folder; the arguments name them or
// anything else. Paths stay in the scratch folder: an argument naming an
// absolute path or one with ".." is dropped (a device such as /dev/zero
// would be read for ever). The run is confined to the scratch folder too.
#include <cstdio>
#include <string>
#include <vector>

#include "asm_context.h"
#include "driver.h"
#include "files.h"
#include "fuzz_support.h"
#include "outstream.h"

namespace {

std::FILE* console = nullptr;

bool staysInScratch(const std::string& arg) {
    return arg.find("..") == std::string::npos && arg.find(":/") == std::string::npos &&
           arg.find("=/") == std::string::npos && arg.find(";/") == std::string::npos &&
           arg.find("\"/") == std::string::npos && (arg.empty() || arg[0] != '/');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    console = std::fopen("/dev/null", "w");
    velmora::fuzz::writeFile("f.asm",
                             "        INCLUDE inc.asm\n"
                             " IFDEF N\n"
                             "        DB N\n"
                             " ENDIF\n"
                             "        SEGMENT CODE\n"
                             "main:   LD A,5\n"
                             "        RET\n");
    velmora::platform::makeDirectories(velmora::fuzz::scratchFolder() + "/extra");
    velmora::fuzz::writeFile("extra/inc.asm", "LIMIT EQU 7\n");
    velmora::fuzz::writeFile("f.map", "");
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args = {"vexaasm"};
    size_t from = 0;
    while (from <= text.size() && args.size() < 25) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string arg = text.substr(from, end - from);
        if (arg.find('\0') == std::string::npos && staysInScratch(arg)) args.push_back(arg);
        from = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    {
        velmora::fuzz::InScratch here;
        AsmContext cx;
        cx.out = console;
        cx.settings.macro_line_limit = 2000;
        cx.settings.macro_total_limit = 10000;
        enable_output_streaming(cx);
        asm_main(cx, int(argv.size()), argv.data());
    }
    velmora::fuzz::clearScratch();
    return 0;
}
