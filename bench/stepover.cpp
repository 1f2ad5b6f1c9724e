// A step over the call of a function that runs n instructions, on the
// simulator through bin/obVexaSim.so, as the user steps: a debug session of
// a project built once with projtool in a temporary folder, the program
// counter put back on the line of the call and the count written before
// each step, the step requested from the step worker and waited for. The
// call runs at full speed to its return address. Goal: 10 million
// instructions in under 1 s; 1 million shows the growth.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "assembly_project.h"
#include "breakpointmanager.h"
#include "debugger.h"
#include "debuginfo.h"
#include "headless.h"
#include "headlesslistener.h"
#include "ideservices.h"
#include "process.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xttargetcomm.h"

namespace fs = std::filesystem;

namespace {

// _work counts HL down from (count) by adding -1: two instructions a pass,
// count + 1 passes.
const char* const kProgram =
    "        XDEF    _main, _work, count\n"
    "        SEGMENT CODE\n"
    "        .ASSUME ADL=0\n"
    "        JP.LIL  start\n"
    "        .ASSUME ADL=1\n"
    "start:  LD      SP, 0FFC000H\n"
    "        CALL    _main\n"
    "        HALT\n"
    "_main:  CALL    _work\n"
    "        JR      _main\n"
    "_work:  LD      HL, (count)\n"
    "        LD      DE, 0FFFFFFH\n"
    "loop:   ADD     HL, DE\n"
    "        JR      C, loop\n"
    "        RET\n"
    "        SEGMENT DATA\n"
    "count:  DS      3\n"
    "        END\n";

class Session {
public:
    Session() {
        root = benchproject::makeInstallation("stepover", {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so",
                                                           "vexadisasm.so", "vexaasm", "vexalink"});
        if (!buildProgram()) return;
        registerDebuggerParts();
        IdeServices::Options options;
        options.core = IdeServices::Core::ProjectModel;
        options.endSessionFirst = true;
        services = std::make_unique<IdeServices>(options);
        listener = std::make_unique<HeadlessDebuggerListener>();
        XProjectRegistry* projects = services->config()->getProjectRegistry();
        if (!projects->loadProject((root / "work" / "work.velmoraproj").string(), true)) return;
        Debugger& d = Debugger::instance();
        if (!d.reset() || !d.sessionActive) return;
        getPublicSymbolValue("_main", main);
        getPublicSymbolValue("count", count);
        ready = main != 0xFFFFFFFFu && count != 0xFFFFFFFFu;
    }
    ~Session() {
        // The session ended, the debugger gone, then the project model.
        services.reset();
        listener.reset();
        fs::remove_all(root);
    }
    // One step over the call with the count; true when it ended behind the
    // call.
    bool stepOver(uint32_t passes) {
        Debugger& d = Debugger::instance();
        std::string text;
        d.formatAddress(count, text);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", passes);
        if (!d.writeInts(text, digits, 1)) return false;
        d.formatAddress(main, text);
        d.setPC(text);
        while (listener->takeMessage()) {
        }
        if (!d.requestStep(Debugger::kStepOver)) return false;
        while (d.isStepPending() || d.isTargetRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        uint32_t pc = 0;
        return d.lastStepSucceeded() && link()->readRegister("PC", pc) && pc == (main & 0x0FFFFFFFu) + 4;
    }
    velmora::target::XtTargetComm* link() { return velmora::target::XtTargetComm::of(getActiveTarget()); }

    fs::path root;
    std::unique_ptr<IdeServices> services;
    std::unique_ptr<HeadlessDebuggerListener> listener;
    uint32_t main = 0xFFFFFFFFu, count = 0xFFFFFFFFu;
    bool ready = false;

private:
    bool buildProgram() { return benchproject::buildAssemblyProject(root, "work", "work.asm", kProgram); }
};

Session& session() {
    static Session s;
    return s;
}

void BM_StepOverCall(benchmark::State& state) {
    Session& s = session();
    if (!s.ready) {
        state.SkipWithError("the program was not built or the session did not start");
        return;
    }
    const uint32_t instructions = static_cast<uint32_t>(state.range(0));
    // Two instructions a pass, and the load, the constant and the return.
    const uint32_t passes = (instructions - 3) / 2 - 1;
    for (auto _ : state)
        if (!s.stepOver(passes)) {
            state.SkipWithError("the step over did not end behind the call");
            return;
        }
    state.counters["instructions"] = instructions;
}

}  // namespace

BENCHMARK(BM_StepOverCall)
    ->ArgName("instructions")
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
