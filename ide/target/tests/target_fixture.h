// A temporary installation for the target-communication tests: the build's
// configuration data copied, a bin folder whose drivers are links to the
// libraries a test chooses (the fake driver, the driver core's test driver,
// the USB driver, the simulator's disassembler build), the core
// configuration built over it with the current target and debug tool set,
// a prompt handler that answers and cancels as a test says, and a record of
// every line posted to the output broker.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dynlib.h"
#include "obrecords.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace targettest {

namespace fs = std::filesystem;

inline std::string buildPath(const std::string& sub) { return std::string(VELMORA_BUILD_DIR) + "/" + sub; }

// Lines posted to the broker, from any thread.
class OutputLog : public XIOutputBrokerListener {
public:
    struct Line {
        std::string category;
        std::string text;
        int kind;
    };
    bool messagePosted(const std::string& category, const XOutputMessage& message) override {
        std::lock_guard<std::mutex> lock(m_guard);
        std::string text = message.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        m_lines.push_back({category, text, message.kind});
        m_changed.notify_all();
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}

    std::vector<Line> lines() {
        std::lock_guard<std::mutex> lock(m_guard);
        return m_lines;
    }
    // The texts of one category.
    std::vector<std::string> texts(const std::string& category = "Target Communication") {
        std::vector<std::string> out;
        for (const Line& l : lines())
            if (l.category == category) out.push_back(l.text);
        return out;
    }
    bool has(const std::string& text, int kind = 0) {
        for (const Line& l : lines())
            if (l.text == text && (kind == 0 || l.kind == kind)) return true;
        return false;
    }
    // Waits until a line with the text has been posted.
    bool waitFor(const std::string& text, int ms = 5000) {
        std::unique_lock<std::mutex> lock(m_guard);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const Line& l : m_lines)
                if (l.text == text) return true;
            return false;
        });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_guard);
        m_lines.clear();
    }

private:
    std::mutex m_guard;
    std::condition_variable m_changed;
    std::vector<Line> m_lines;
};

// Answers questions and drives progress displays as a test says.
class FakePrompt : public XIPromptRouterHandler {
public:
    struct Question {
        std::string text;
        int kind;
        int preset;
    };
    std::mutex guard;
    std::vector<Question> questions;
    std::vector<std::pair<std::string, int>> messages;
    std::vector<std::string> progressTexts;  // titles, texts and positions as they came
    std::vector<int> positions;
    int answer = XPROMPT_ANSWER_YES;
    bool takeQuestions = true;
    bool showProgress = true;
    // Asked at each cancel poll with the last position; true cancels.
    std::function<bool(int)> cancelWhen;
    int ends = 0;

    bool showMessage(const std::string& text, int kind) override {
        std::lock_guard<std::mutex> lock(guard);
        messages.emplace_back(text, kind);
        return true;
    }
    bool askQuestion(const std::string& text, int kind, int* answerOut, bool) override {
        std::lock_guard<std::mutex> lock(guard);
        questions.push_back({text, kind, answerOut ? *answerOut : -1});
        if (!takeQuestions) return false;
        if (answerOut) *answerOut = answer;
        return true;
    }
    bool promptText(const std::string&, std::string&, bool&) override { return false; }
    bool promptFileName(const std::string&, bool, bool, const XPromptFileFilters&, std::string&, bool&) override {
        return false;
    }
    bool beginProgress(int, int, int, const std::string& title, const std::string& text, bool, bool) override {
        std::lock_guard<std::mutex> lock(guard);
        progressTexts.push_back("begin " + title + "|" + text);
        return showProgress;
    }
    bool setProgressStep(int, int) override { return true; }
    bool stepProgress(int, const std::string&) override { return true; }
    bool setProgressPos(int, int position, const std::string& text) override {
        std::lock_guard<std::mutex> lock(guard);
        positions.push_back(position);
        if (!text.empty()) progressTexts.push_back(text);
        return true;
    }
    bool setProgressText(int, const std::string& text) override {
        std::lock_guard<std::mutex> lock(guard);
        progressTexts.push_back(text);
        return true;
    }
    bool isProgressCanceled(int, bool& canceled) override {
        std::function<bool(int)> when;
        int last = 0;
        {
            std::lock_guard<std::mutex> lock(guard);
            when = cancelWhen;
            last = positions.empty() ? 0 : positions.back();
        }
        canceled = when && when(last);
        return true;
    }
    bool resetProgressCancel(int) override { return true; }
    bool endProgress(int) override {
        std::lock_guard<std::mutex> lock(guard);
        ++ends;
        return true;
    }
    std::vector<int> positionsSeen() {
        std::lock_guard<std::mutex> lock(guard);
        return positions;
    }
};

// The fake driver's test exports, bound from the loaded library.
struct FakeDriver {
    velmora::platform::DynamicLibrary lib;
    void (*reset)() = nullptr;
    void (*setResult)(unsigned, int) = nullptr;
    void (*setOpenError)(int) = nullptr;
    void (*holdOpen)(int) = nullptr;
    int (*openPending)() = nullptr;
    void (*setSession)(const char*, unsigned, unsigned, unsigned, unsigned) = nullptr;
    void (*setAnswers)(int, unsigned, unsigned, unsigned) = nullptr;
    void (*setProgrammerChecksum)(unsigned) = nullptr;
    void (*setOtpFill)(unsigned, unsigned) = nullptr;
    void (*setNextVersion)(const char*) = nullptr;
    void (*setRegister)(unsigned, unsigned) = nullptr;
    unsigned (*registerValue)(unsigned) = nullptr;
    void (*setByte)(unsigned, unsigned, unsigned) = nullptr;
    unsigned (*byteValue)(unsigned, unsigned) = nullptr;
    void (*setImage)(const uint8_t*, int) = nullptr;
    void (*poke)(unsigned, unsigned, const uint8_t*, unsigned) = nullptr;
    void (*peek)(unsigned, unsigned, uint8_t*, unsigned) = nullptr;
    void (*setFlaky)(unsigned, unsigned, unsigned, unsigned) = nullptr;
    void (*postEvent)(int) = nullptr;
    void (*postMessage)(const char*) = nullptr;
    void (*postStatus)(unsigned, unsigned, unsigned, unsigned) = nullptr;
    void (*setOtpScript)(const ObDriverStatus*, int) = nullptr;
    void (*setStepPcs)(const uint32_t*, int) = nullptr;
    void (*setClock)(int, unsigned) = nullptr;
    int (*uartOutput)(int, const char*, int) = nullptr;
    int (*uartInput)(int, char*, int) = nullptr;
    void (*setUartRoom)(unsigned, int) = nullptr;
    int (*readUart)(int, char*, int) = nullptr;
    int (*uartOffers)() = nullptr;
    int (*callCount)() = nullptr;
    int (*eventWaits)() = nullptr;
    int (*call)(int, char*, int, uint8_t*, int, uint8_t*, int, uint32_t*) = nullptr;

    struct Call {
        std::string what;
        std::vector<uint8_t> record;
        std::vector<uint8_t> payload;
        uint32_t args[4] = {};
        // The control code, or the event kind, from the record's first word.
        uint32_t word(size_t index) const {
            uint32_t w = 0;
            if (record.size() >= 4 * index + 4) std::memcpy(&w, record.data() + 4 * index, 4);
            return w;
        }
        uint32_t param(size_t k) const { return word(25 + k); }
        uint8_t byte(size_t offset) const { return offset < record.size() ? record[offset] : 0; }
    };

    bool bind(const std::string& path) {
        if (!lib.open(path)) return false;
#define FAKE_BIND(field, name) field = lib.function<decltype(field)>(name)
        FAKE_BIND(reset, "obFake_Reset");
        FAKE_BIND(setResult, "obFake_SetResult");
        FAKE_BIND(setOpenError, "obFake_SetOpenError");
        FAKE_BIND(holdOpen, "obFake_HoldOpen");
        FAKE_BIND(openPending, "obFake_OpenPending");
        FAKE_BIND(setSession, "obFake_SetSession");
        FAKE_BIND(setAnswers, "obFake_SetAnswers");
        FAKE_BIND(setProgrammerChecksum, "obFake_SetProgrammerChecksum");
        FAKE_BIND(setOtpFill, "obFake_SetOtpFill");
        FAKE_BIND(setNextVersion, "obFake_SetNextVersion");
        FAKE_BIND(setRegister, "obFake_SetRegister");
        FAKE_BIND(registerValue, "obFake_Register");
        FAKE_BIND(setByte, "obFake_SetByte");
        FAKE_BIND(byteValue, "obFake_Byte");
        FAKE_BIND(setImage, "obFake_SetImage");
        FAKE_BIND(poke, "obFake_Poke");
        FAKE_BIND(peek, "obFake_Peek");
        FAKE_BIND(setFlaky, "obFake_SetFlaky");
        FAKE_BIND(postEvent, "obFake_PostEvent");
        FAKE_BIND(postMessage, "obFake_PostMessage");
        FAKE_BIND(postStatus, "obFake_PostStatus");
        FAKE_BIND(setOtpScript, "obFake_SetOtpScript");
        FAKE_BIND(setStepPcs, "obFake_SetStepPcs");
        FAKE_BIND(setClock, "obFake_SetClock");
        FAKE_BIND(uartOutput, "obFake_UartOutput");
        FAKE_BIND(uartInput, "obFake_UartInput");
        FAKE_BIND(setUartRoom, "obFake_SetUartRoom");
        FAKE_BIND(readUart, "obFake_ReadUart");
        FAKE_BIND(uartOffers, "obFake_UartOffers");
        FAKE_BIND(callCount, "obFake_CallCount");
        FAKE_BIND(eventWaits, "obFake_EventWaits");
        FAKE_BIND(call, "obFake_Call");
#undef FAKE_BIND
        if (!reset || !call) return false;
        reset();
        return true;
    }

    std::vector<Call> calls(const std::string& what = std::string()) {
        std::vector<Call> out;
        const int n = callCount();
        for (int i = 0; i < n; ++i) {
            Call c;
            char name[32] = {};
            c.record.resize(sizeof(ObControlBlock));
            const int size =
                call(i, name, sizeof name, c.record.data(), static_cast<int>(c.record.size()), nullptr, 0, c.args);
            c.what = name;
            if (size > 0) {
                c.payload.resize(static_cast<size_t>(size));
                call(i, nullptr, 0, nullptr, 0, c.payload.data(), size, nullptr);
            }
            if (what.empty() || c.what == what) out.push_back(std::move(c));
        }
        return out;
    }
    // The control blocks sent with a code.
    std::vector<Call> controls(uint32_t code) {
        std::vector<Call> out;
        for (Call& c : calls("control"))
            if (c.word(0) == code) out.push_back(c);
        return out;
    }
    // Every call's name in order, controls with their codes ("control 258").
    std::vector<std::string> trace() {
        std::vector<std::string> out;
        for (const Call& c : calls())
            out.push_back(c.what == "control" ? "control " + std::to_string(c.word(0)) : c.what);
        return out;
    }
};

// Attached USB devices as a test lists them.
struct FakeUsb : XIUsbEnumerator {
    std::vector<std::string> serials;
    unsigned productId = 16;
    std::string revision = "0104";
    bool enumerate(std::vector<UsbDeviceInfo>& out) override {
        out.clear();
        for (const auto& s : serials) {
            UsbDeviceInfo d;
            d.interfaceGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";
            d.productId = productId;
            d.serialNumber = s;
            d.hardwareId = "USB\\VID_1A71&PID_0010&REV_" + revision;
            out.push_back(d);
        }
        return true;
    }
};

// The temporary installation and the configuration built over it.
class Installation {
public:
    Installation() {
        std::string tmpl = (fs::temp_directory_path() / "velmora-target-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        fs::create_directories(root / "bin");
        fs::copy(buildPath("config"), root / "config", fs::copy_options::recursive);
        for (const char* sub : {"targets", "debugTools"})
            fs::copy(buildPath(sub), root / sub, fs::copy_options::recursive);
        ::setenv("VELMORA_CONFIG_HOME", (root / "user").c_str(), 1);
    }
    ~Installation() {
        stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // bin/<name> stands for the library or program at path.
    void link(const std::string& name, const std::string& path) {
        std::error_code ec;
        fs::remove(root / "bin" / name, ec);
        fs::create_symlink(path, root / "bin" / name);
    }
    // Every driver name of the installation stands for the same library.
    void linkDrivers(const std::string& path) {
        for (const char* name : {"obVexaSim.so", "obVexaSerial.so", "obVexaHollin.so", "obVexaUsb.so"})
            link(name, path);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }

    // Builds the configuration, selects the target (and its CPU) and the
    // debug tool.
    void start(const std::string& target, const std::string& tool, const std::string& group = "Draxi") {
        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
        config = XCoreConfig::acquire();
        config->getOutputBroker()->addListener(&output);
        config->getPromptRouter()->addHandler(&prompt);
        cpus()->addSearchPath((root / "config").string() + "/", "", true);
        targets()->addSearchPath((root / "targets").string() + "/", "", false, true);
        tools()->addSearchPath((root / "debugTools").string() + "/", true, true);
        // The family group first, as the IDE's start-up sets it: a target of
        // another group found before would switch the group under the
        // registry's lookup.
        cpus()->setCurrentFamilyGroup(group);
        select(target, tool);
    }
    void select(const std::string& target, const std::string& tool) {
        ASSERT_TRUE(targets()->setCurrentTarget(target)) << target;
        XtTarget* t = targets()->getCurrentTarget();
        ASSERT_NE(t, nullptr);
        std::string cpu;
        t->getStringValue(2001, cpu);
        ASSERT_TRUE(cpus()->setCurrentCpu(cpu)) << cpu;
        if (!tool.empty()) {
            ASSERT_TRUE(tools()->setCurrentTool(tool)) << tool;
        }
    }
    void stop() {
        if (config == nullptr) return;
        // A connected link's event thread holds the configuration: the
        // session ends first.
        if (XtTarget* t = targets()->getCurrentTarget())
            if (auto* l = velmora::target::XtTargetComm::of(t)) l->disconnect();
        config->getPromptRouter()->removeHandler(&prompt);
        config->getOutputBroker()->removeListener(&output);
        XCoreConfig::release();
        config = nullptr;
    }

    XCpuRegistry* cpus() { return config->getCpuRegistry(); }
    XtTargetRegistry* targets() { return config->getTargetRegistry(); }
    XDebugToolRegistry* tools() { return config->getDebugToolRegistry(); }
    XtTarget* target() { return targets()->getCurrentTarget(); }
    velmora::target::XtTargetComm& link() {
        velmora::target::XtTargetComm* l = velmora::target::XtTargetComm::of(target());
        if (l == nullptr) throw std::runtime_error("the target holds no link");
        return *l;
    }
    // Connects the current target's link, polling its worker often; the
    // result of connect.
    int connect(bool full = true) {
        velmora::target::XtTargetComm& l = link();
        l.connectPollMs = 5;
        l.downloadPauseMs = 0;
        return l.connect(full);
    }
    // A debug tool of a kind, made current.
    XDebugTool* makeTool(const std::string& name, int kind) {
        XDebugTool* tool = tools()->createToolIn(name, (root / "debugTools").string() + "/", kind, true);
        if (tool) tools()->setCurrentTool(name);
        return tool;
    }

    fs::path root;
    XCoreConfig* config = nullptr;
    OutputLog output;
    FakePrompt prompt;
};

// Waits (polling) until the condition holds; false after ms milliseconds.
template <class F>
bool waitUntil(F condition, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string fakeDriverPath(const std::string& variant = "obFakeDriver") {
    return std::string(TARGET_TEST_MODULES) + "/" + variant + ".so";
}

}  // namespace targettest
