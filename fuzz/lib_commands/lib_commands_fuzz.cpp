// Fuzz target: the librarian as vexalib runs it. The first input byte picks
// what the rest is:
// - below 128: a command file ("@f.cmd") run against a small library of two
//   assembled modules and the two objects themselves;
// - from 128: the bytes of a library file, listed, added to and rebuilt.
// Every run starts from the same files: the library is copied from a kept
// fixture, so no input sees what an earlier one changed.
//
// Commands name files: the run is confined so that nothing is written
// outside the scratch folder. Where the kernel offers no such confinement,
// path separators in command input become "_" instead.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "librarian.h"
#include "link_run.h"

namespace {

bool confined = false;

void runLibrarian(const std::vector<std::string>& args) {
    std::ostringstream console;
    velmora::fuzz::InScratch here;
    velmora::lib::LibContext librarian(console);
    try {
        librarian.lbr_main(args);
    } catch (const velmora::lib::LibExit&) {
        // Every run ends this way, with its status.
    }
}

void freshLibrary() {
    namespace fs = std::filesystem;
    const std::string& dir = velmora::fuzz::scratchFolder();
    fs::copy_file(fs::path(dir) / "fixture.lib", fs::path(dir) / "util.lib", fs::copy_options::overwrite_existing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::assembleFixture("a",
                                   "        .global main\n"
                                   "        .extern sub\n"
                                   "        SEGMENT CODE\n"
                                   "main:   CALL sub\n"
                                   "        HALT\n");
    velmora::fuzz::assembleFixture("b",
                                   "        .global sub\n"
                                   "        SEGMENT CODE\n"
                                   "sub:    LD A,42\n"
                                   "        RET\n");
    runLibrarian({"fixture.lib", "=", "+a.obj,", "+b.obj"});
    velmora::fuzz::keepScratch();
    confined = velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    bool libraryBytes = in.byte() >= 128;
    std::string rest(in.rest());
    if (libraryBytes) {
        velmora::fuzz::writeFile("x.lib", rest);
        runLibrarian({"x.lib", "=", "LIST"});
        runLibrarian({"x.lib", "=", "+a.obj"});
        velmora::fuzz::writeFile("x.lib", rest);
        runLibrarian({"x.lib", "=", "REBUILD"});
    } else {
        if (!confined)
            std::replace_if(
                rest.begin(), rest.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
        freshLibrary();
        velmora::fuzz::writeFile("f.cmd", rest);
        runLibrarian({"@f.cmd"});
    }
    velmora::fuzz::clearScratch();
    return 0;
}
