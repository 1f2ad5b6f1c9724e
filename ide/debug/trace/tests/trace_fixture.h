// Shared set-up of the trace tests: a temporary installation with a Pella
// and a Tirra CPU family beside the shipped ones, the IDE's headless
// start-up over it with the trace parts registered, a project of the
// chosen family loaded and active with its target and emulator tool, and a
// fake ITraceDebugger that records every request.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "family_fixture.h"
#include "headless.h"
#include "project.h"
#include "tracedata.h"
#include "tracedebugger.h"
#include "traceframe.h"
#include "traceparts.h"
#include "traceutils.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xtraceregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace tracetest {

namespace fs = std::filesystem;

// A frame of size bytes with the given fields set.
inline std::vector<std::uint8_t> frameWith(int size, const std::vector<std::tuple<int, int, std::uint32_t>>& fields) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(size), 0);
    for (const auto& [offset, width, value] : fields) TraceUtils::SetFrameBits(frame, offset, width, value);
    return frame;
}

// Pella: core state, program counter (and address bus), stamp.
inline std::vector<std::uint8_t> pellaFrame(std::uint32_t state, std::uint32_t pc, std::uint32_t stamp) {
    return frameWith(16, {{5, 3, state}, {96, 16, pc}, {16, 16, pc}, {64, 32, stamp}});
}
// Tirra: core state and program counter; a time-stamp frame by its own.
inline std::vector<std::uint8_t> tirraFrame(std::uint32_t state, std::uint32_t pc) {
    return frameWith(8, {{16, 2, state}, {48, 16, pc}});
}
inline std::vector<std::uint8_t> tirraStamp(std::uint32_t stamp) { return frameWith(8, {{18, 2, 3}, {32, 32, stamp}}); }

inline std::vector<std::uint8_t> join(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> out;
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// The debugger as the trace code sees it, with a captured trace of its own:
// Pella frames counted back from the newest, or a Tirra ring whose frame
// at each index the test gives.
class FakeTraceDebugger : public ITraceDebugger {
public:
    bool session = true;
    bool running = false;
    std::vector<std::string> requests;
    // Pella: the captured frames, oldest first (16 bytes each).
    std::vector<std::uint8_t> pellaFrames;
    std::uint32_t capturedOverride = 0xFFFFFFFF;  // the count replied, when set
    // Tirra: the ring position, the trace flag and the frame at an index.
    std::uint16_t ringPosition = 0;
    bool traceFlag = false;
    std::function<std::vector<std::uint8_t>(int)> ringFrame = [](int index) {
        return tirraFrame(1, static_cast<std::uint32_t>(index));
    };
    int failReadAt = -1;         // the read request (counted from 0) that fails
    int shortBy = 0;             // frames fewer than asked that every read delivers
    bool disassembleAll = true;  // every address gives "<address> 00 NOP"
    std::map<std::uint32_t, std::string> listings;

    bool isSessionActive() override { return session; }
    bool isTargetRunning() override { return running; }
    void getTraceInfo(bool* flag, std::uint32_t* count) override {
        requests.push_back("info");
        if (flag) *flag = traceFlag;
        if (count) *count = capturedOverride != 0xFFFFFFFF ? capturedOverride : capturedPella();
    }
    void getTraceFrameCount(std::uint16_t& count) override {
        requests.push_back("count");
        count = ringPosition;
    }
    void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize, std::uint16_t count,
                         std::uint16_t start, std::uint16_t& status) override {
        requests.push_back("read " + std::to_string(start) + " " + std::to_string(count));
        if (reads++ == failReadAt) {
            status = 0;
            return;
        }
        int delivered = 0;
        const int wanted = std::max(0, count - shortBy);
        if (frameSize == 16) {
            const int captured = static_cast<int>(capturedPella());
            const int back = start == 0 ? 0x10000 : start;
            const int first = captured - back;
            for (int i = 0; i < wanted; ++i) {
                const int k = first + i;
                if (k < 0 || k >= captured) break;
                std::copy_n(pellaFrames.begin() + 16 * k, 16, buffer + 16 * i);
                ++delivered;
            }
        } else {
            for (int i = 0; i < wanted; ++i) {
                const std::vector<std::uint8_t> f = ringFrame(start + i);
                std::copy_n(f.begin(), 8, buffer + 8 * i);
                ++delivered;
            }
        }
        received = static_cast<std::uint16_t>(std::min<int>(delivered, count));
        status = 1;
    }
    void resetTraceBuffer() override { requests.push_back("reset"); }
    void applyIceEventControl() override { requests.push_back("apply"); }
    void downloadIceEvents() override { requests.push_back("download"); }
    bool formatAddress(std::uint32_t address, std::string& text) override {
        text = XuString::format("C#%06X", address);
        return true;
    }
    bool parseAddress(const std::string& text, std::uint32_t& address, int* space) override {
        std::string digits = text;
        if (digits.rfind("C#", 0) == 0) digits = digits.substr(2);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        address = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        if (space) *space = text.rfind("C#", 0) == 0 ? 1 : -1;
        return true;
    }
    bool disassembleAt(const std::string& address, std::string& text, int) override {
        requests.push_back("disasm " + address);
        std::uint32_t a = 0;
        if (!parseAddress(address, a, nullptr)) return false;
        const auto found = listings.find(a);
        if (found != listings.end()) {
            text = found->second;
            return true;
        }
        if (!disassembleAll) return false;
        text = address + " 00 NOP\r\n";
        return true;
    }

    std::uint32_t capturedPella() const { return static_cast<std::uint32_t>(pellaFrames.size() / 16); }
    // The requests of one kind ("read", "info", ...), in order.
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const std::string& r : requests)
            if (r.rfind(kind, 0) == 0) out.push_back(r);
        return out;
    }

private:
    int reads = 0;
};

struct TraceSetup {
    std::string group = "Pella";  // "Pella", "Tirra" or "Draxi"
    std::string ports = "port0, port1, port2";
    int frequency = 2000000;
    int toolKind = 7;  // the USB emulator: trace, no register-bus access
    bool withProject = true;
    bool tirraEmulatorFile = true;  // "tirra_emulator.xml" in the configuration folder
};

// The installation, the headless IDE and the active project.
class TraceEnvironment {
public:
    TraceEnvironment() = default;
    ~TraceEnvironment() { stop(); }

    void start(const TraceSetup& setup) {
        using targettest::addFamily;
        targettest::FamilySpec pella;
        pella.group = "Pella";
        pella.family = "PellaFamily";
        pella.cpu = "PellaCpu";
        const std::string spaces = "<Memory><MemorySpaces readOnly=\"true\">" + targettest::space("ROM", "C", 16) +
                                   targettest::space("RAM", "D", 16) + "</MemorySpaces></Memory>";
        pella.cpuXml = "<Peripherals><port>" + setup.ports + "</port></Peripherals>" + spaces;
        pella.targetXml = "<Clock><clockType>oscillator</clockType><frequency>" + std::to_string(setup.frequency) +
                          "</frequency></Clock>";
        addFamily(install, pella);
        targettest::FamilySpec tirra;
        tirra.group = "Tirra";
        tirra.family = "TirraFamily";
        tirra.cpu = "TirraCpu";
        tirra.targetXml = pella.targetXml;
        tirra.cpuXml = spaces;
        addFamily(install, tirra);
        // The family tools file decides the installation's family.
        const fs::path configDir = install.root / "config";
        if (setup.group != "Draxi") {
            fs::rename(configDir / "Draxi_tools.ini", configDir / (setup.group + "_tools.ini"));
        }
        if (setup.tirraEmulatorFile) install.write("config/tirra_emulator.xml", "<TirraEmulator/>\n");
        ::setenv("VELMORA_HOME", install.root.c_str(), 1);
        registerTraceParts();
        ide = std::make_unique<HeadlessIde>();
        config = ide->config();
        if (setup.group == "Draxi") return;
        const std::string cpu = setup.group + "Cpu";
        XDebugTool* tool = config->getDebugToolRegistry()->createToolIn(
            "Emulator", (install.root / "debugTools").string() + "/", setup.toolKind, true);
        ASSERT_NE(tool, nullptr);
        tool->save(true);
        if (!setup.withProject) {
            ASSERT_TRUE(config->getTargetRegistry()->setCurrentTarget(cpu + "_Eval"));
            ASSERT_TRUE(config->getCpuRegistry()->setCurrentCpu(cpu));
            return;
        }
        projectPath = (install.root / "work" / "trace.velmoraproj").string();
        fs::create_directories(install.root / "work");
        std::string text = targettest::readText(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum/sum.velmoraproj");
        text = std::regex_replace(text, std::regex("<cpu>VexaR26</cpu>"), "<cpu>" + cpu + "</cpu>");
        text = std::regex_replace(text, std::regex("VexaR26_Eval"), cpu + "_Eval");
        text = std::regex_replace(text, std::regex(">Simulator<"), ">Emulator<");
        std::FILE* f = std::fopen(projectPath.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        XProjectRegistry* projects = config->getProjectRegistry();
        ASSERT_TRUE(projects->loadProject(projectPath, true));
        project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        ASSERT_NE(project, nullptr);
    }

    void stop() {
        setTraceDebugger(nullptr);
        project = nullptr;
        ide.reset();
        config = nullptr;
    }

    XCpuRegistry* cpus() const { return config->getCpuRegistry(); }

    targettest::Installation install;
    std::unique_ptr<HeadlessIde> ide;
    XCoreConfig* config = nullptr;
    Project* project = nullptr;
    std::string projectPath;
};

// The trace data of the running registry, held for the scope.
class TraceDataRef {
public:
    TraceDataRef() : m_registry(TraceRegistry::acquire()) {}
    ~TraceDataRef() { TraceRegistry::release(); }
    TraceDataRef(const TraceDataRef&) = delete;
    TraceDataRef& operator=(const TraceDataRef&) = delete;
    TraceData* operator->() const { return m_registry->getTraceData(); }
    TraceData* get() const { return m_registry->getTraceData(); }

private:
    TraceRegistry* m_registry;
};

// A fixture over one environment with the fake debugger installed.
class TraceTest : public ::testing::Test {
protected:
    void start(const TraceSetup& setup = TraceSetup()) {
        env.start(setup);
        setTraceDebugger(&debugger);
    }
    void TearDown() override { env.stop(); }

    TraceEnvironment env;
    FakeTraceDebugger debugger;
};

}  // namespace tracetest
