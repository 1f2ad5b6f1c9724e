// Fuzz target: vexafe started as vexacc starts it, with OSTRAARG holding its
// arguments: the source, the listing and the intermediate file, then the
// pass option list ("106:X=0,18,6,31:\"inc;other\",5:24,...") that the
// driver writes from its switches, and whatever follows.
//
// Input: the OSTRAARG text. A small source that uses a define, a quoted
// and an installed include, the char type and the sizes, and a header in a
// folder of its own are made once in the scratch folder. The source named
// must be a file of the scratch folder (a device such as /dev/zero would be
// read for ever); the run is confined to the scratch folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fe.h"
#include "files.h"
#include "fuzz_support.h"
#include "passargs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::writeFile("f.c",
                             "#include \"f.h\"\n"
                             "#include <stddef.h>\n"
                             "#ifdef X\n"
                             "int x = X;\n"
                             "#endif\n"
                             "char c = -1;\n"
                             "long l = sizeof(int) + sizeof(long) + sizeof(double);\n"
                             "struct s { unsigned a : 3; unsigned b : 9; } s1;\n"
                             "int main(void) { return H + (c < 0); }\n");
    velmora::platform::makeDirectories(velmora::fuzz::scratchFolder() + "/inc");
    velmora::fuzz::writeFile("inc/f.h", "#define H 1\n");
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    ::setenv("OSTRAARG", text.c_str(), 1);
    const std::vector<std::string> args = velmora::ir::pass_arguments(1, nullptr);
    if (!args.empty()) {
        const std::string source = velmora::ir::strip_quotes(args[0]);
        if (source.find_first_of("/\\") != std::string::npos || source.find("..") != std::string::npos) return 0;
    }
    {
        velmora::fuzz::InScratch here;
        char name[] = "vexafe";
        char* argv[] = {name, nullptr};
        velmora::fe::feMain(1, argv);
    }
    ::unsetenv("OSTRAARG");
    velmora::fuzz::clearScratch();
    return 0;
}
