// Fuzz target: "Vexa.ini", the code generator's configuration file, as
// vexacg reads it from the folder that holds the program: the sizes of the
// C types and pointers, the bit-field unit and the other keys, then the
// code generated for an intermediate file under them.
//
// Input: the file. The intermediate file is made once by the front end
// from a small C source that uses every size the keys set; vexacg runs
// in-process as the driver runs it (without vexaopt) and must end with an
// exit status and its messages whatever the keys say.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "context.h"
#include "expand.h"
#include "fe.h"
#include "fuzz_support.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"

namespace {
bool haveIr = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::fuzz::writeFile("t.c",
                             "struct s { unsigned a : 3; int b : 12; char c; short d; long e; };\n"
                             "struct s g;\n"
                             "int table[4] = {1, 2, 3, 4};\n"
                             "char *p = (char *)table;\n"
                             "double scale(double x, float y) { return x * y; }\n"
                             "long mix(int (*f)(int), long n) { return f(n) + g.e + g.b + sizeof(struct s); }\n"
                             "int twice(int n) { return n + n; }\n"
                             "int main(void) { return (int)mix(twice, *p + table[2]) + (int)scale(1.5, 2); }\n");
    {
        velmora::fuzz::InScratch here;
        unsetenv("OSTRAARG");
        char a0[] = "vexafe", a1[] = "t.c", a2[] = "t.lis", a3[] = "t.ir1", a4[] = "";
        char* argv[] = {a0, a1, a2, a3, a4, nullptr};
        haveIr = velmora::fe::feMain(5, argv) != 255;
    }
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!haveIr) return 0;
    velmora::fuzz::writeFile("Vexa.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string irPath = velmora::fuzz::scratchFolder() + "/t.ir1";
    std::string srcPath = velmora::fuzz::scratchFolder() + "/t.src";
    static std::FILE* sink = std::fopen("/dev/null", "w");
    {
        velmora::cg::CgContext cx(sink);
        velmora::cg::CgOptimizer machine(cx);
        velmora::cg::install_expansions(cx);
        velmora::cg::CgSelector selection(cx);
        velmora::cg::CgPipeline pipeline(cx, selection);
        cx.programDir = velmora::fuzz::scratchFolder();
        cx.sw.intSrc = 0;
        std::string ir = irPath, list = "17,";
        char program[] = "vexacg", count[] = "0";
        char* argv[] = {program, ir.data(), srcPath.data(), count, list.data(), nullptr};
        unsetenv("OSTRAARG");
        velmora::cg::cg_main(cx, 5, argv);
    }
    velmora::fuzz::clearScratch();
    return 0;
}
