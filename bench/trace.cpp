// Emulator trace. With a trace of 65536 Pella frames (the emulator's whole
// buffer) the raw view must be built in under 0.5 s, the unfiltered view in
// under 0.1 s, and a raw save and a load each take under 0.2 s; each runs
// at 4096 and 65536 frames so the growth shows. The frames come through the
// trace data's own fetch from a debugger stand-in that formats addresses
// as the debugger does; the installation is the build's with a Pella
// family, a CPU with three ports and a 2 MHz target added.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folders.h"
#include "headless.h"
#include "tracedata.h"
#include "tracedebugger.h"
#include "tracefilter.h"
#include "traceparts.h"
#include "traceutils.h"
#include "xcoreconfig.h"
#include "xtraceregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace fs = std::filesystem;

namespace {

// A captured trace shaped like a program's: an opcode fetch and a memory
// read per instruction, rising stamps, changing ports.
class CapturedTrace : public ITraceDebugger {
public:
    std::vector<std::uint8_t> frames;

    CapturedTrace() {
        std::vector<std::uint8_t> f(16);
        for (std::uint32_t i = 0; i < 0x10000; ++i) {
            std::fill(f.begin(), f.end(), 0);
            const std::uint32_t pc = (i / 2 * 3) & 0xFFFF;
            TraceUtils::SetFrameBits(f, 5, 3, i % 2 == 0 ? 1 : 2);
            TraceUtils::SetFrameBits(f, 8, 8, i * 7);
            TraceUtils::SetFrameBits(f, 16, 16, i % 2 == 0 ? pc : 0xA000 + (i & 0xFF));
            TraceUtils::SetFrameBits(f, 96, 16, pc);
            TraceUtils::SetFrameBits(f, 64, 32, i * 3 + 100);
            TraceUtils::SetFrameBits(f, 56, 8, i >> 4);
            TraceUtils::SetFrameBits(f, 48, 8, i >> 8);
            frames.insert(frames.end(), f.begin(), f.end());
        }
    }
    bool isSessionActive() override { return true; }
    bool isTargetRunning() override { return false; }
    void getTraceInfo(bool*, std::uint32_t* count) override {
        if (count) *count = static_cast<std::uint32_t>(frames.size() / 16);
    }
    void getTraceFrameCount(std::uint16_t&) override {}
    void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int, std::uint16_t count, std::uint16_t start,
                         std::uint16_t& status) override {
        const std::size_t captured = frames.size() / 16;
        const std::size_t first = captured - (start == 0 ? 0x10000 : start);
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(16 * first), 16 * count, buffer);
        received = count;
        status = 1;
    }
    void resetTraceBuffer() override {}
    void applyIceEventControl() override {}
    void downloadIceEvents() override {}
    bool formatAddress(std::uint32_t address, std::string& text) override {
        text = XuString::format("C#%06X", address);
        return true;
    }
    bool parseAddress(const std::string&, std::uint32_t&, int*) override { return false; }
    bool disassembleAt(const std::string&, std::string&, int) override { return false; }
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path folder() {
    static const fs::path dir = fs::temp_directory_path() / ("trace_bench_" + std::to_string(::getpid()));
    return dir;
}

TraceData& traceData() {
    static TraceData* data = [] {
        const fs::path root = folder() / "install";
        const fs::path from = velmora::platform::installDir();
        fs::create_directories(root / "bin");
        for (const char* sub : {"config", "targets", "debugTools"})
            fs::copy(from / sub, root / sub, fs::copy_options::recursive);
        std::string cpus = readText(root / "config" / "DefaultCpuConfigs.xml");
        cpus.insert(cpus.rfind("</CpuConfigs>"),
                    "<CpuFamilyGroup name=\"Pella\"><cpuFamily>PellaFamily</cpuFamily></CpuFamilyGroup>\n"
                    "<CpuFamily name=\"PellaFamily\"><cpu>PellaCpu</cpu><familyGroup>Pella</familyGroup>"
                    "</CpuFamily>\n");
        std::ofstream(root / "config" / "DefaultCpuConfigs.xml") << cpus;
        std::ofstream(root / "config" / "PellaCpu.tcpu")
            << "<Cpu name=\"PellaCpu\"><cpuFamily>PellaFamily</cpuFamily><Peripherals><port>port0, port1, port2"
               "</port></Peripherals><Registers readOnly=\"true\"/></Cpu>\n";
        std::ofstream(root / "config" / "PellaFamily.treg")
            << "<Registers><Group name=\"standard\"><Reg name=\"PC\"><address>0</address><readWrite>rw</readWrite>"
               "<index>1</index><addressSize>16</addressSize><dataSize>16</dataSize><regType>standard</regType>"
               "</Reg></Group></Registers>\n";
        std::ofstream(root / "targets" / "PellaCpu_Eval.ttgt")
            << "<Target name=\"PellaCpu_Eval\"><cpuFamily>PellaFamily</cpuFamily><familyGroup>Pella</familyGroup>"
               "<cpu>PellaCpu</cpu><Clock><clockType>oscillator</clockType><frequency>2000000</frequency>"
               "</Clock></Target>\n";
        fs::rename(root / "config" / "Draxi_tools.ini", root / "config" / "Pella_tools.ini");
        ::setenv("VELMORA_HOME", root.c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", (folder() / "user").c_str(), 1);
        registerTraceParts();
        static HeadlessIde* ide = new HeadlessIde();
        if (!ide->config()->getTargetRegistry()->setCurrentTarget("PellaCpu_Eval") ||
            tracefilter::targetFrequency() != 2000000) {
            std::fprintf(stderr, "bench_trace: no Pella target in the installation\n");
            std::abort();
        }
        static CapturedTrace captured;
        setTraceDebugger(&captured);
        return TraceRegistry::acquire()->getTraceData();
    }();
    return *data;
}

void fetch(TraceData& data, int frames) {
    if (static_cast<int>(data.frameCount()) != frames && !data.upload(frames, false)) std::abort();
}

void BM_RawView(benchmark::State& state) {
    TraceData& data = traceData();
    fetch(data, static_cast<int>(state.range(0)));
    data.setFilterByName("raw");
    for (auto _ : state) {
        TraceRows rows;
        if (!data.getRow(rows)) state.SkipWithError("no raw view");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawView)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_UnfilteredView(benchmark::State& state) {
    TraceData& data = traceData();
    fetch(data, static_cast<int>(state.range(0)));
    data.setFilterByName("unfiltered");
    for (auto _ : state) {
        TraceRows rows;
        if (!data.getRow(rows)) state.SkipWithError("no unfiltered view");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnfilteredView)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_RawSave(benchmark::State& state) {
    TraceData& data = traceData();
    fetch(data, static_cast<int>(state.range(0)));
    const std::string path = (folder() / ("save" + std::to_string(state.range(0)) + ".txt")).string();
    for (auto _ : state)
        if (!data.saveToFile(path, false, true)) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSave)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_RawLoad(benchmark::State& state) {
    TraceData& data = traceData();
    fetch(data, static_cast<int>(state.range(0)));
    const std::string path = (folder() / ("load" + std::to_string(state.range(0)) + ".txt")).string();
    if (!data.saveToFile(path, false, true)) std::abort();
    for (auto _ : state)
        if (!data.loadFromFile(path)) state.SkipWithError("load failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawLoad)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
