// Fuzz target: the command lines of the small programs, each run in-process
// as its main runs it: irview (the file and its switches), webembed (the
// file and the output folder), simrun (the image, the CPU, the cycle bound,
// -step, -driver, -break, -dump, the UART bridges) and projtool (a command
// and its paths, template and build types and CPU).
//
// Input: a byte choosing the program (its value modulo 4: irview, webembed,
// simrun, projtool), then the arguments, one a line (at most 12). The files
// they may name are made once in the scratch folder: an intermediate file
// t.ir1 with its source t.c, a page.html, the images halt.hex (a HALT) and
// loop.hex (a jump to itself) and a project p.velmoraproj. Arguments stay
// in the scratch folder (an absolute path or one with ".." is dropped; a
// device would be read for ever), simrun's cycle bound is kept to 20000
// and projtool's commands that start programs (build, rebuild, clean,
// compile, debug) are left out: the run must end quickly and confined.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fe.h"
#include "fuzz_support.h"
#include "irview.h"
#include "projtool.h"
#include "simrun.h"
#include "webembed.h"

namespace {

std::FILE* sink = nullptr;

bool staysInScratch(const std::string& arg) {
    return arg.find("..") == std::string::npos && (arg.empty() || arg[0] != '/');
}

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    sink = std::fopen("/dev/null", "w");
    velmora::fuzz::writeFile("t.c",
                             "struct s { int a; char b[3]; } g;\n"
                             "int twice(int n) { return n + n; }\n"
                             "int main(void) { return twice(g.a) + g.b[1]; }\n");
    velmora::fuzz::writeFile("page.html", "<html><body>Velmora</body></html>\n");
    velmora::fuzz::writeFile("halt.hex", ":0100000076\x38\x39\n:00000001FF\n");
    velmora::fuzz::writeFile("loop.hex", ":0200000018FEE8\n:00000001FF\n");
    {
        velmora::fuzz::InScratch here;
        unsetenv("OSTRAARG");
        char a0[] = "vexafe", a1[] = "t.c", a2[] = "t.lis", a3[] = "t.ir1", a4[] = "";
        char* argv[] = {a0, a1, a2, a3, a4, nullptr};
        velmora::fe::feMain(5, argv);
        std::ostringstream out;
        projtool::run({"new", "p.velmoraproj", "Standard", "Executable", "VexaP53"}, out);
    }
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const int program = in.byte() % 4;
    const std::string text(in.rest());
    static const char* const names[] = {"irview", "webembed", "simrun", "projtool"};
    std::vector<std::string> args = {names[program]};
    size_t from = 0;
    while (from < text.size() && args.size() < 13) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string arg = text.substr(from, end - from);
        from = end + 1;
        if (arg.find('\0') != std::string::npos) continue;
        // irview's switches begin with '/': only its file must stay.
        if (!staysInScratch(arg) && !(program == 0 && args.size() > 1 && arg.size() <= 3)) continue;
        args.push_back(arg);
    }
    {
        velmora::fuzz::InScratch here;
        std::ostringstream out, err;
        switch (program) {
            case 0: {
                velmora::tools::IrViewContext cx;
                cx.out = cx.err = sink;
                std::vector<char*> argv = argvOf(args);
                velmora::tools::irview_main(cx, static_cast<int>(args.size()), argv.data());
                break;
            }
            case 1: velmora::tools::webembed_main(std::vector<std::string>(args.begin() + 1, args.end()), out); break;
            case 2: {
                for (size_t i = 1; i + 1 < args.size(); ++i)
                    if (args[i] == "-max-cycles" && (args[i + 1].size() > 5 || std::atol(args[i + 1].c_str()) > 20000))
                        args[i + 1] = "20000";
                args.insert(args.begin() + 1, {"-max-cycles", "20000"});
                std::vector<char*> argv = argvOf(args);
                velmora::simrun::simrunMain(static_cast<int>(args.size()), argv.data(), out, err);
                break;
            }
            default: {
                static const char* const starting[] = {"build", "rebuild", "clean", "compile", "debug"};
                bool starts = false;
                for (const char* s : starting) starts = starts || (args.size() > 1 && args[1] == s);
                if (!starts) projtool::run(std::vector<std::string>(args.begin() + 1, args.end()), out);
                break;
            }
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
