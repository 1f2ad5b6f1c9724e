// The debugger's memory files on the simulator: a range of the data space
// saved as text, binary and Intel hex, and each file loaded back, through
// the debugger's typed access and bin/obVexaSim.so as a session reaches
// them (a temporary installation made from the build tree, the VexaR26
// target with the Simulator tool, connected). The closing pause of the
// progress display is left out; the goal is under 2 s for 1 MB each way.
// Two sizes, 256 KB and 1 MB, show the growth.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basictypes.h"
#include "debugger.h"
#include "ideservices.h"
#include "memoryfiles.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace fs = std::filesystem;

namespace {

// First address of the range that is saved and loaded. Callers pass the last address inclusively,
// so 256 KB covers 0x100000 to 0x13FFFF and 1 MB covers 0x100000 to 0x1FFFFF.
constexpr uint32_t kStart = 0x100000;

// Builds the temporary installation, selects the target and connects, all in the constructor. A
// failed step throws nothing of its own: `connected` stays false or `data` stays -1, and ready()
// tests both before a benchmark touches memory.
class Session {
public:
    Session() {
        const std::string build = VELMORA_BUILD_DIR;
        root = fs::temp_directory_path() / ("memoryfiles_bench_" + std::to_string(::getpid()));
        // The process id can be reused, so a folder left by an earlier run is cleared first;
        // create_symlink would throw on a name that already exists.
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        for (const char* sub : {"config", "targets", "debugTools"})
            fs::copy(build + "/" + sub, root / sub, fs::copy_options::recursive);
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so"})
            fs::create_symlink(build + "/bin/" + name, root / "bin" / name);
        ::setenv("VELMORA_CONFIG_HOME", (root / "user").c_str(), 1);
        // The environment variable and both directories are set before IdeServices is constructed,
        // so the services start on the temporary folders. Keep this order.
        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
        IdeServices::Options options;
        options.core = IdeServices::Core::Configuration;
        options.disconnectTarget = true;
        services = std::make_unique<IdeServices>(options);
        config = services->config();
        // The search paths go in before the selections below, which pick the family, target, CPU
        // and tool by name.
        config->getCpuRegistry()->addSearchPath((root / "config").string() + "/", "", true);
        config->getTargetRegistry()->addSearchPath((root / "targets").string() + "/", "", false, true);
        config->getDebugToolRegistry()->addSearchPath((root / "debugTools").string() + "/", true, true);
        config->getCpuRegistry()->setCurrentFamilyGroup("Draxi");
        config->getTargetRegistry()->setCurrentTarget("VexaR26_Eval");
        config->getCpuRegistry()->setCurrentCpu("VexaR26");
        config->getDebugToolRegistry()->setCurrentTool("Simulator");
        // Sizes are in bits: an int or a pointer of 24 takes three bytes.
        BasicTypeSizes sizes;
        sizes.charSize = 8;
        sizes.shortSize = 16;
        sizes.intSize = 24;
        sizes.longSize = 32;
        sizes.pointerSize = 24;
        setBasicTypeSizes(sizes);
        XCpuMemorySpace space;
        if (XCpu* cpu = config->getCpuRegistry()->getCurrentCpu())
            if (cpu->findMemorySpace("D", space)) data = space.getId();
        link = velmora::target::XtTargetComm::of(config->getTargetRegistry()->getCurrentTarget());
        if (link) {
            // The poll interval has to be set before connect(), the call whose waiting it governs.
            link->connectPollMs = 5;
            connected = link->connect(true) == 0;
        }
        MemoryFiles::setClosingPause(0);
    }
    // The services go first, while the folder they were set up on still exists. `config` and
    // `link` are plain pointers obtained through them and are not deleted here.
    ~Session() {
        services.reset();
        fs::remove_all(root);
    }
    std::string file(const char* name) const { return (root / name).string(); }

    fs::path root;
    std::unique_ptr<IdeServices> services;
    XCoreConfig* config = nullptr;
    velmora::target::XtTargetComm* link = nullptr;
    bool connected = false;
    int data = -1;
};

// Built on the first call, which comes from ready() and so falls outside the timed loops. Every
// benchmark in the process shares this one connection and its folder.
Session& session() {
    static Session s;
    return s;
}

enum Format { kText, kBinary, kHex };

// The name depends on the format alone, so both sizes use the same file.
const char* fileOf(Format f) { return f == kText ? "m.txt" : f == kBinary ? "m.bin" : "m.hex"; }

bool save(Format f, uint32_t bytes) {
    Session& s = session();
    const uint32_t end = kStart + bytes - 1;
    switch (f) {
        case kText: return MemoryFiles::saveMemoryText(s.data, s.file(fileOf(f)), 0, 16, kStart, end);
        case kBinary: return MemoryFiles::saveMemoryBinary(s.data, s.file(fileOf(f)), kStart, end);
        default: return MemoryFiles::saveMemoryHex(s.data, s.file(fileOf(f)), kStart, end);
    }
}

bool load(Format f, uint32_t bytes) {
    Session& s = session();
    const uint32_t end = kStart + bytes - 1;
    switch (f) {
        case kText: return MemoryFiles::loadMemoryText(s.data, s.file(fileOf(f)), kStart, end);
        case kBinary: return MemoryFiles::loadMemoryBinary(s.data, s.file(fileOf(f)), kStart, end);
        default: return MemoryFiles::loadMemoryHex(s.data, s.file(fileOf(f)), kStart, end);
    }
}

// Runs before timing starts and refills the range, so no benchmark depends on what an earlier one
// left in memory.
bool ready(benchmark::State& state, uint32_t bytes) {
    Session& s = session();
    if (!s.connected || s.data < 0) {
        state.SkipWithError("the simulator did not connect");
        return false;
    }
    // Memory that is not all one value, so every format has work to do.
    std::vector<uint8_t> pattern(bytes);
    // The first term repeats every 256 bytes and the second adds one every 512: offsets 0 and 256
    // both give 0, offset 512 gives 1.
    for (uint32_t i = 0; i < bytes; ++i) pattern[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    s.link->writeMemory(s.data, kStart, bytes, pattern.data());
    return true;
}

void BM_Save(benchmark::State& state) {
    const Format f = static_cast<Format>(state.range(0));
    const uint32_t bytes = static_cast<uint32_t>(state.range(1)) * 1024;
    if (!ready(state, bytes)) return;
    for (auto _ : state)
        if (!save(f, bytes)) state.SkipWithError("the save failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_Load(benchmark::State& state) {
    const Format f = static_cast<Format>(state.range(0));
    const uint32_t bytes = static_cast<uint32_t>(state.range(1)) * 1024;
    // The file is saved afresh at this size, because the one on disk may come from the other size.
    // Without a connection the save is not tried.
    if (!ready(state, bytes) || !save(f, bytes)) {
        state.SkipWithError("no file to load");
        return;
    }
    for (auto _ : state)
        if (!load(f, bytes)) state.SkipWithError("the load failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// Argument order must match the benchmarks: range(0) is the format, range(1) the size in KB. Three
// formats by two sizes make six runs of each benchmark.
void formats(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "KB"});
    for (int f : {kText, kBinary, kHex})
        for (int kb : {256, 1024}) b->Args({f, kb});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Save)->Apply(formats);
BENCHMARK(BM_Load)->Apply(formats);

BENCHMARK_MAIN();
