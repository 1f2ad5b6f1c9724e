// Fuzz target: vexaopt run in-process as the driver runs it.
//
// The input's first byte gives the length of a pass option list that
// follows it; the rest is the intermediate file. The run must end with an
// exit status, never a crash or a hang, whatever the bytes: a failed run
// (255) says why and leaves no output file; a run that succeeds writes one
// that reads back.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files.h"
#include "fuzz_support.h"
#include "module.h"
#include "opt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    std::string options(input.take(input.byte()));
    std::string in = velmora::fuzz::writeFile("t.ir1", input.rest());
    std::string out = velmora::fuzz::scratchFolder() + "/t.ir2";
    char* console = nullptr;
    size_t consoleSize = 0;
    std::FILE* sink = open_memstream(&console, &consoleSize);
    char program[] = "vexaopt", count[] = "0";
    char* argv[] = {program, in.data(), out.data(), count, options.data(), nullptr};
    unsetenv("OSTRAARG");
    int status = velmora::opt::optMain(5, argv, sink);
    std::fclose(sink);
    bool said = std::strstr(console, "vexaopt : ERROR") != nullptr;
    std::free(console);
    if (status == 255) {
        if (!said || velmora::platform::pathExists(out)) std::abort();
    } else {
        std::string error;
        if (status < 0 || status > 254 || !velmora::ir::read_ir_module(out, &error)) std::abort();
    }
    velmora::fuzz::clearScratch();
    return 0;
}
