// The debug windows after a step: a C program of ten globals built once
// with projtool in a temporary folder, debugged on the simulator through
// bin/obVexaSim.so, stopped at main and stepped over its first line. Each
// iteration is what the windows do after a stop: every visible window
// fetches its data (the register group, a Memory window of the given rows
// of 16 bytes, the watches, the call stack) and formats it into its text.
// Goal: 32 rows and ten watches in under 20 ms; 8 rows and two watches
// show the growth.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "assembly_project.h"
#include "breakpointmanager.h"
#include "callstackbar.h"
#include "cmdactions.h"
#include "debugbridge.h"
#include "debugger.h"
#include "debuginfo.h"
#include "headless.h"
#include "headlesslistener.h"
#include "ideservices.h"
#include "memorydisplay.h"
#include "project.h"
#include "registerbar.h"
#include "watchbar.h"
#include "watchelement.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

const char* const kProgram =
    "int g0, g1, g2, g3, g4, g5, g6, g7, g8, g9;\n"
    "int sum(int n)\n"
    "{\n"
    "    if (n == 0)\n"
    "        return 0;\n"
    "    return n + sum(n - 1);\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    g0 = sum(3);\n"
    "    g1 = g0 + 1; g2 = g1 + 1; g3 = g2 + 1; g4 = g3 + 1;\n"
    "    g5 = g4 + 1; g6 = g5 + 1; g7 = g6 + 1; g8 = g7 + 1; g9 = g8 + 1;\n"
    "    return 0;\n"
    "}\n";

// Windows that are always shown and run posted work at once.
class ShownWindow : public IDebugBarWindow {
public:
    bool exists() const override { return true; }
    bool isShown() const override { return true; }
    void show(bool) override {}
    void post(std::function<void()> work) override { work(); }
};

class Session {
public:
    Session() {
        root = benchproject::makeInstallation(
            "debugwindows", {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexadisasm.so", "vexaasm",
                             "vexalink", "vexacc", "vexafe", "vexaopt", "vexacg", "vexalib"});
        if (!buildProgram()) return;
        registerDebuggerParts();
        velmora::cmdactions::installDebuggerCommandActions();
        IdeServices::Options options;
        options.core = IdeServices::Core::ProjectModel;
        options.endSessionFirst = true;
        services = std::make_unique<IdeServices>(options);
        listener = std::make_unique<HeadlessDebuggerListener>();
        XProjectRegistry* projects = services->config()->getProjectRegistry();
        if (!projects->loadProject((root / "work" / "globals.velmoraproj").string(), true)) return;
        project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        Debugger& d = Debugger::instance();
        if (!project || !d.reset() || !waitStopped()) return;
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = manager.loadLayout = [] {};
        manager.setWindowMaker([](BaseDebugBar&) { return std::make_unique<ShownWindow>(); });
        registerDebugWindowClasses(manager);
        manager.createDebugBars(false);
        manager.onDebugStart();
        if (!d.requestStep(Debugger::kStepOver) || !waitStopped()) return;
        ready = true;
    }
    ~Session() {
        manager.onDebugEnd();
        // The session ended, the debugger gone, then the project model.
        services.reset();
        listener.reset();
        fs::remove_all(root);
    }
    bool waitStopped() {
        Debugger& d = Debugger::instance();
        for (int i = 0; i < 10000 && (d.isTargetRunning() || d.isStepPending()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto m = listener->takeMessage())
            if (m->message == Debugger::WM_DEBUG_TARGETSTOPPED) d.showStopLocation(true, true);
        return !d.isTargetRunning();
    }
    // The windows of the benchmark: the rows of the memory window, the
    // number of watches.
    void shape(int rows, int watches) {
        WatchElementList* list = watchElementsOf(project->getWatchElementList());
        list->clear();
        for (int i = 0; i < watches; ++i) list->append(WatchElement("g" + std::to_string(i), std::string()));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        memory->setVisibleSize(16 * 4 + 12, rows + 1);
        memory->setRowSize("16");
        dynamic_cast<RegisterBar*>(manager.findBar("Registers"))->edit().setVisibleSize(80, 10);
        for (const char* title : {"Clock", "Registers", "Watch", "Call Stack", "Memory"})
            manager.findBar(title)->window()->show(true);
    }

    fs::path root;
    std::unique_ptr<IdeServices> services;
    std::unique_ptr<HeadlessDebuggerListener> listener;
    Project* project = nullptr;
    DebugBarManager manager;
    bool ready = false;

private:
    bool buildProgram() {
        // A C project of the standard template: its start-up and library.
        if (!benchproject::projtool(root, {"new", "globals", "Standard", "Executable", "VexaR26"})) return false;
        const fs::path file = root / "work" / "globals.velmoraproj";
        std::ifstream in(file);
        std::string xml((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const std::size_t at = xml.find("<files>\n");
        if (at == std::string::npos) return false;
        xml.insert(at + 8, "<file filter-key=\"\">globals.c</file>\n");
        std::ofstream(file) << xml;
        std::ofstream(root / "work" / "globals.c") << kProgram;
        return benchproject::projtool(root, {"build", "globals.velmoraproj"});
    }
};

Session& session() {
    static Session s;
    return s;
}

void BM_DebugWindowsAfterStep(benchmark::State& state) {
    Session& s = session();
    if (!s.ready) {
        state.SkipWithError("the program was not built or the session did not start");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const int watches = static_cast<int>(state.range(1));
    s.shape(rows, watches);
    for (auto _ : state) s.manager.fetchVisibleBars(false);
    auto* memory = dynamic_cast<MemoryBar*>(s.manager.findBar("Memory"));
    if (static_cast<int>(memory->cells().size()) != rows * 16) state.SkipWithError("the memory window read no rows");
    auto* stack = dynamic_cast<CallStackBar*>(s.manager.findBar("Call Stack"));
    if (stack->text().rfind("main(", 0) != 0) state.SkipWithError("the call stack shows no frame");
    WatchElementList* list = watchElementsOf(s.project->getWatchElementList());
    for (int i = 0; i < watches; ++i)
        if (!list->at(static_cast<std::size_t>(i))->valueValid()) state.SkipWithError("a watch has no value");
    state.counters["rows"] = rows;
    state.counters["watches"] = watches;
}

}  // namespace

BENCHMARK(BM_DebugWindowsAfterStep)
    ->ArgNames({"rows", "watches"})
    ->Args({8, 2})
    ->Args({32, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
