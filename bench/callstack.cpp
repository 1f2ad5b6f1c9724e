// The call stack of a recursive program stopped on the simulator: sum(n)
// calls itself down to 0 and stops there, so the stack holds n + 1 frames
// of sum and main's. The program is the code generator's form of a C
// function with its argument, built once with projtool in a temporary
// folder, downloaded through bin/obVexaSim.so; each walk starts afresh
// (the frames dropped first) and evaluates every frame's argument through
// the print command, answered by a stand-in of the evaluator. The goal is
// 100 frames in under 100 ms; 25 frames show the growth.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "assembly_project.h"
#include "basictypes.h"
#include "cmdinterpreter.h"
#include "debugger.h"
#include "debuginfo.h"
#include "ideservices.h"
#include "omfreader.h"
#include "process.h"
#include "stackmanager.h"
#include "xcoreconfig.h"
#include "xttargetcomm.h"
#include "xprojectregistry.h"
#include "xttargetregistry.h"

namespace fs = std::filesystem;

namespace {

const char* const kSource =
    "\tFILE\t\"../sum.c\"\n\t.assume ADL=1\n.DEBUG \"C\"\n"
    "\tSEGMENT CODE\n\t.ASSUME ADL=0\n\tJP.LIL\tstart\n\t.ASSUME ADL=1\n"
    "start:\tLD\tSP,0FFC000H\n\tCALL\t_main\n\tHALT\n"
    "\tSEGMENT BSS\n_depth:\n\tDS\t3\n"
    "\tSEGMENT CODE\n_sum:\n"
    ".DEFINE \"_sum\"\n.VALUE _sum\n.CLASS 2\n.TYPE 68\n.ENDEF\n"
    ".BEGFUNC \"sum\",2,\"_sum\"\n.LINE 2\n"
    ".DEFINE \"n\"\n.CLASS 9\n.VALUE 6\n.TYPE 4\n.ENDEF\n"
    "\tPUSH\tIX\n\tLD\tIX,0\n\tADD\tIX,SP\n"
    ".LINE 4\n\tLD\tBC,0\n\tLD\tHL,(IX+%6)\n\tOR\tA,A\n\tSBC\tHL,BC\n\tJR\tNZ,F__2\n"
    ".LINE 5\n\tJR\tF__1\nF__2:\n"
    ".LINE 6\n\tLD\tIY,(IX+%6)\n\tLEA\tBC,IY+%FFFFFFFF\n\tPUSH\tBC\n\tCALL\t_sum\n\tPOP\tBC\n"
    "\tLD\tBC,(IX+%6)\n\tADD\tHL,BC\n\tLD\tBC,HL\n"
    "F__1:\n.LINE 7\n\tLD\tHL,BC\n\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n"
    ".ENDFUNC \"sum\",7,\"_sum\"\n"
    "_main:\n.DEFINE \"_main\"\n.VALUE _main\n.CLASS 2\n.TYPE 68\n.ENDEF\n"
    "\tPUSH\tIX\n\tLD\tIX,0\n\tADD\tIX,SP\n"
    ".BEGFUNC \"main\",8,\"_main\"\n\tLD\tBC,(_depth)\n\tPUSH\tBC\n"
    ".LINE 10\n\tCALL\t_sum\n\tPOP\tBC\n"
    ".LINE 12\n\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n"
    ".ENDFUNC \"main\",12,\"_main\"\n"
    "\tXDEF _main\n\tXDEF _sum\n\tXDEF _depth\n\tEND\n";

class Session {
public:
    Session() {
        root = benchproject::makeInstallation(
            "callstack", {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexaasm", "vexalink"});
        if (!buildProgram()) return;

        // The project open, as a session has it: its modules are what the
        // debug information keeps.
        IdeServices::Options options;
        options.core = IdeServices::Core::ProjectModel;
        options.disconnectTarget = true;
        options.emptyDebugInformation = true;
        services = std::make_unique<IdeServices>(options);
        XProjectRegistry* projects = services->config()->getProjectRegistry();
        if (!projects->loadProject((root / "work" / "walk.velmoraproj").string(), true)) return;
        BasicTypeSizes sizes;
        sizes.charSize = 8;
        sizes.shortSize = 16;
        sizes.intSize = 24;
        sizes.longSize = 32;
        sizes.pointerSize = 24;
        setBasicTypeSizes(sizes);
        const std::string lod = (root / "work" / "Debug" / "walk.lod").string();
        loadDebugInfoFile(lod);
        link = velmora::target::XtTargetComm::of(getActiveTarget());
        if (!link) return;
        link->connectPollMs = 5;
        link->downloadPauseMs = 0;
        connected = link->connect(true) == 0 && link->downloadFile(lod, 0, false);
        // The evaluator's stand-in: every argument prints as a scalar at its
        // location.
        CommandOperations ops;
        ops.lookupIdentifier = [](CmdValue& result, const char* name) {
            result.kind = CMDVALUE_SYMBOL;
            result.text = name;
        };
        ops.printValue = [](CmdValue&, int, int, const CmdValue&, int, int mode) {
            if (mode == 5) CommandInterpreter::current().appendCommandOutput(true, "&D#FFBFEE *000002 ");
        };
        CommandInterpreter::process().setOperations(ops);
        stack = StackManager::acquire();
        Debugger::instance().sessionActive = true;
    }
    ~Session() {
        if (stack) StackManager::release();
        CommandInterpreter::process().setOperations(CommandOperations());
        services.reset();
        fs::remove_all(root);
    }
    // The program stopped at the end of its recursion from sum(depth).
    bool stopAt(uint32_t depth) {
        uint32_t depthAddress = 0xFFFFFFFFu, line5 = 0;
        getPublicSymbolValue("_depth", depthAddress);
        if (depthAddress == 0xFFFFFFFFu || !getAddressOfLine(5, (root / "work" / "sum.c").string(), line5))
            return false;
        const uint8_t bytes[3] = {static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8), 0};
        link->clearAllBreakpoints(false);
        return link->writeMemory(5, depthAddress & 0x00FFFFFFu, 3, bytes) && link->writeRegister("PC", 0) &&
               link->setBreakpoint(line5, 0, false) && link->go(true);
    }

    fs::path root;
    std::unique_ptr<IdeServices> services;
    velmora::target::XtTargetComm* link = nullptr;
    StackManager* stack = nullptr;
    bool connected = false;

private:
    bool buildProgram() {
        std::ofstream(root / "work" / "sum.c") << "int sum(int n)\n{\n    if (n == 0)\n        return 0;\n"
                                                  "    return n + sum(n - 1);\n}\n";
        return benchproject::buildAssemblyProject(root, "walk", "sumc.asm", kSource);
    }
};

Session& session() {
    static Session s;
    return s;
}

void BM_CallStack(benchmark::State& state) {
    Session& s = session();
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    if (!s.connected) {
        state.SkipWithError("the program was not built or downloaded");
        return;
    }
    if (!s.stopAt(frames - 2)) {
        state.SkipWithError("the program did not stop on the simulator");
        return;
    }
    for (auto _ : state) {
        s.stack->clear();
        s.stack->buildCallStack();
    }
    if (s.stack->getFrameCount() != frames) state.SkipWithError("the walk found another number of frames");
    state.counters["frames"] = static_cast<double>(s.stack->getFrameCount());
}

}  // namespace

BENCHMARK(BM_CallStack)->ArgName("frames")->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
