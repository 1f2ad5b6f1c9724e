// Target communication: stepping through the event thread. A driver that
// refuses range steps is stepped one instruction at a time, each step one
// round trip (the step request, the driver's break event, the event
// thread's read of the program counter, the stop event). The driver is the
// driver core's test driver (tests/obTestDriver.so) in a temporary
// installation made from the build tree; BM_StepRange should report at
// least 5,000 steps a second, and BM_StepInstructions shows the cost of a
// step growing with the count alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dynlib.h"
#include "ideservices.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace fs = std::filesystem;

namespace {

// A connected link on the test driver, as a network tool's driver.
class Session {
public:
    Session() {
        const std::string build = VELMORA_BUILD_DIR;
        root = fs::temp_directory_path() / ("target_bench_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        for (const char* sub : {"config", "targets", "debugTools"})
            fs::copy(build + "/" + sub, root / sub, fs::copy_options::recursive);
        fs::create_symlink(build + "/tests/obTestDriver.so", root / "bin" / "obVexaHollin.so");
        ::setenv("VELMORA_CONFIG_HOME", (root / "user").c_str(), 1);
        driver.open(build + "/tests/obTestDriver.so");
        auto setReply = driver.function<void (*)(const char*, unsigned, const void*, int)>("obTest_SetReply");
        auto setAnswer = driver.function<void (*)(const char*, unsigned)>("obTest_SetAnswer");
        // The program counter reads FFE000; the range step is refused as
        // unsupported, so the link steps instruction by instruction.
        setReply("RR 15;", 0, "\x00\xE0\xFF\x00", 4);
        setAnswer("readAllRegisters", 3);

        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
        IdeServices::Options options;
        options.core = IdeServices::Core::Configuration;
        options.disconnectTarget = true;
        services = std::make_unique<IdeServices>(options);
        config = services->config();
        config->getCpuRegistry()->addSearchPath((root / "config").string() + "/", "", true);
        config->getTargetRegistry()->addSearchPath((root / "targets").string() + "/", "", false, true);
        config->getDebugToolRegistry()->addSearchPath((root / "debugTools").string() + "/", true, true);
        config->getCpuRegistry()->setCurrentFamilyGroup("Draxi");
        config->getTargetRegistry()->setCurrentTarget("VexaP53_Eval");
        config->getCpuRegistry()->setCurrentCpu("VexaP53");
        config->getDebugToolRegistry()->createToolIn("Pod", (root / "debugTools").string() + "/", 1, true);
        config->getDebugToolRegistry()->setCurrentTool("Pod");
        link = velmora::target::XtTargetComm::of(config->getTargetRegistry()->getCurrentTarget());
        if (link) {
            link->connectPollMs = 5;
            connected = link->connect(true) == 0;
        }
    }
    ~Session() {
        // The link disconnected, then the configuration released.
        services.reset();
        fs::remove_all(root);
    }
    fs::path root;
    velmora::platform::DynamicLibrary driver;
    std::unique_ptr<IdeServices> services;
    XCoreConfig* config = nullptr;
    velmora::target::XtTargetComm* link = nullptr;
    bool connected = false;
};

Session& session() {
    static Session s;
    return s;
}

void BM_StepRange(benchmark::State& state) {
    Session& s = session();
    if (!s.connected) {
        state.SkipWithError("no session on the test driver");
        return;
    }
    for (auto _ : state) {
        // The program counter is outside the range: one step leaves it.
        if (!s.link->stepRange(0, 0x10)) state.SkipWithError("step refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepRange)->UseRealTime();

void BM_StepInstructions(benchmark::State& state) {
    Session& s = session();
    if (!s.connected) {
        state.SkipWithError("no session on the test driver");
        return;
    }
    const unsigned count = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        if (!s.link->stepInstructions(count)) state.SkipWithError("step refused");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StepInstructions)->Arg(1)->Arg(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
