// Fuzz target: the C source and header an intermediate file names, read
// back by line number when vexacg interleaves them with the assembly it
// writes (with and without the included files) and when irview lists them
// with the statements. The files may have changed since the compile: lines
// longer or shorter, fewer of them, CR line ends, no line end at all, any
// byte.
//
// Input: the source's text; after its first zero byte, the header's. The
// intermediate file is made once by the front end from a source of a dozen
// lines that includes the header; each input replaces both files.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "context.h"
#include "expand.h"
#include "fe.h"
#include "fuzz_support.h"
#include "irview.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"

namespace {
bool haveIr = false;
std::FILE* sink = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    sink = std::fopen("/dev/null", "w");
    velmora::fuzz::writeFile("Vexa.ini", "IntSize=24\nDoubleSize=32\nPointerSize=24\nBitfieldSize=24\n");
    velmora::fuzz::writeFile("t.h",
                             "struct pair { int a; int b; };\n"
                             "static int sum(struct pair *p) {\n"
                             "  return p->a + p->b;\n"
                             "}\n");
    velmora::fuzz::writeFile("t.c",
                             "#include \"t.h\"\n"
                             "int table[3] = {1, 2, 3};\n"
                             "int count(int n)\n"
                             "{\n"
                             "  int i, total = 0;\n"
                             "  for (i = 0; i < n; ++i)\n"
                             "    total += table[i % 3];\n"
                             "  return total;\n"
                             "}\n"
                             "int main(void)\n"
                             "{\n"
                             "  struct pair p = {4, 5};\n"
                             "  return count(sum(&p));\n"
                             "}\n");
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
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\0');
    velmora::fuzz::writeFile("t.c", text.substr(0, cut));
    velmora::fuzz::writeFile("t.h", cut == std::string::npos ? std::string() : text.substr(cut + 1));
    {
        velmora::fuzz::InScratch here;
        for (const char* options : {"16,", "16,6,"}) {
            velmora::cg::CgContext cx(sink);
            velmora::cg::CgOptimizer machine(cx);
            velmora::cg::install_expansions(cx);
            velmora::cg::CgSelector selection(cx);
            velmora::cg::CgPipeline pipeline(cx, selection);
            cx.programDir = velmora::fuzz::scratchFolder();
            std::string ir = "t.ir1", src = "t.src", list = options;
            char program[] = "vexacg", count[] = "0";
            char* argv[] = {program, ir.data(), src.data(), count, list.data(), nullptr};
            unsetenv("OSTRAARG");
            velmora::cg::cg_main(cx, 5, argv);
        }
        velmora::tools::IrViewContext view;
        view.out = view.err = sink;
        char program[] = "irview", ir[] = "t.ir1", lines[] = "/L";
        char* argv[] = {program, ir, lines, nullptr};
        velmora::tools::irview_main(view, 3, argv);
    }
    velmora::fuzz::clearScratch();
    return 0;
}
