// Debug sessions in the test's own process: the debugger fixture's
// installation with the drivers in its bin folder (the simulator driver
// with the simulator, its models and its disassembler build; the driver
// core's test driver standing for the debug pod), projects made and built
// with projtool as a new user makes them and opened here, a prompt handler
// that records and answers, and the stops the headless listener reports.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "breakpointmanager.h"
#include "debug_fixture.h"
#include "dynlib.h"
#include "stackmanager.h"
#include "test_programs.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace debugtest {

// Records what the router is asked and answers every question alike.
struct Prompts : XIPromptRouterHandler {
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> messages;
    std::vector<std::string> questions;
    int answer = XPROMPT_ANSWER_YES;
    bool answering = true;
    std::function<bool()> cancelProgress;

    bool showMessage(const std::string& text, int kind) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(text, kind);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* out, bool) override {
        std::lock_guard<std::mutex> lock(mutex);
        questions.push_back(text);
        if (!answering) return false;
        if (out) *out = answer;
        return true;
    }
    bool promptText(const std::string&, std::string&, bool&) override { return false; }
    bool promptFileName(const std::string&, bool, bool, const XPromptFileFilters&, std::string&, bool&) override {
        return false;
    }
    bool beginProgress(int, int, int, const std::string&, const std::string&, bool, bool) override { return true; }
    bool setProgressStep(int, int) override { return true; }
    bool stepProgress(int, const std::string&) override { return true; }
    bool setProgressPos(int, int, const std::string&) override { return true; }
    bool setProgressText(int, const std::string&) override { return true; }
    bool isProgressCanceled(int, bool& canceled) override {
        canceled = cancelProgress && cancelProgress();
        return true;
    }
    bool resetProgressCancel(int) override { return true; }
    bool endProgress(int) override { return true; }
    std::vector<std::string> messageTexts() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (auto& m : messages) out.push_back(m.first);
        return out;
    }
};

// The driver core's test driver, bound for its test exports.
struct TestDriver {
    velmora::platform::DynamicLibrary lib;
    void (*setAnswer)(const char*, unsigned) = nullptr;
    void (*setVersions)(const char*, unsigned) = nullptr;
    void (*clear)() = nullptr;
    bool bind() {
        if (!lib.open(std::string(VELMORA_BUILD_DIR) + "/tests/obTestDriver.so")) return false;
        setAnswer = lib.function<void (*)(const char*, unsigned)>("obTest_SetAnswer");
        setVersions = lib.function<void (*)(const char*, unsigned)>("obTest_SetVersions");
        clear = lib.function<void (*)()>("obTest_Clear");
        if (!setAnswer || !setVersions || !clear) return false;
        clear();
        return true;
    }
    ~TestDriver() {
        if (clear) clear();
    }
};

class SessionTest : public DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        const fs::path bin = fs::path(VELMORA_BUILD_DIR) / "bin";
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexadisasm.so"})
            fs::create_symlink(bin / name, install / "bin" / name);
        // The debug pod's driver is the driver core's test driver.
        fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "tests" / "obTestDriver.so",
                           install / "bin" / "obVexaHollin.so");
        ide->config()->getPromptRouter()->addHandler(&prompts);
        listener->setStopSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(stopMutex);
            stopLines.push_back(line);
        });
        Core* core = Core::acquire();
        options = core->getAppOptions();
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& m : prompts.messages) std::cerr << "message: " << m.first << "\n";
            for (const auto& q : prompts.questions) std::cerr << "question: " << q << "\n";
        }
        if (Debugger::exists()) Debugger::instance().endSession();
        held.clear();
        Core::release();
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        {
            BreakpointManager* manager = BreakpointManager::acquire();
            manager->removeAll();
            BreakpointManager::release();
        }
        DebugTest::TearDown();
    }

    Debugger& d() { return Debugger::instance(); }

    // A project of the templates with one member file, made and built by
    // projtool, opened here.
    Project* makeProject(const std::string& name, const std::string& templateType, const std::string& file,
                         const std::string& text, const std::function<void(std::string&)>& edit = nullptr) {
        auto r = run("projtool", {"new", name, templateType, "Executable", "VexaR26"});
        EXPECT_EQ(r.status.code, 0) << r.output;
        const fs::path project = work / (name + ".velmoraproj");
        std::string xml = coretest::readFile(project.string());
        const std::size_t at = xml.find("<files>\n");
        EXPECT_NE(at, std::string::npos);
        if (at == std::string::npos) return nullptr;
        xml.insert(at + 8, "<file filter-key=\"\">" + file + "</file>\n");
        if (edit) edit(xml);
        coretest::writeFile(project.string(), xml);
        write(file, text);
        r = run("projtool", {"build", name + ".velmoraproj"});
        EXPECT_NE(r.output.find("Build succeeded."), std::string::npos) << r.output;
        return open(project);
    }
    Project* makeDemo() { return makeProject("demo", "Assembly Only", "demo.asm", kDemoAsm); }

    // A file of the configuration folder in a form of the test's own (the
    // installation's file with one text replaced); the IDE starts again
    // over it.
    void replaceConfig(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = coretest::readFile((fs::path(VELMORA_BUILD_DIR) / "config" / file).string());
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        fs::remove(install / "config" / file);
        coretest::writeFile((install / "config" / file).string(), text);
        Core::release();
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide->config()->getOutputBroker()->removeListener(&broker);
        ide.reset();
        ide = std::make_unique<HeadlessIde>();
        ide->config()->getOutputBroker()->addListener(&broker);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        options = Core::acquire()->getAppOptions();
    }
    // The current debug tool becomes a debug pod (kind 1), whose driver is
    // the test driver.
    void usePod() {
        XDebugToolRegistry* tools = ide->config()->getDebugToolRegistry();
        fs::create_directories(work / "tools");
        tools->addSearchPath((work / "tools").string() + "/", true, true);
        ASSERT_NE(tools->createToolIn("Pod", (work / "tools").string() + "/", 1, true), nullptr);
        ASSERT_TRUE(tools->setCurrentTool("Pod"));
    }

    // What the user interface's thread does with what the debugger posts.
    void pump() {
        while (auto m = listener->takeMessage())
            if (m->message == Debugger::WM_DEBUG_TARGETSTOPPED) d().showStopLocation(true, true);
    }
    // Until the target stopped and no step is under way (at most 10 s),
    // then the stop's messages.
    bool waitStopped() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (d().isTargetRunning() || d().isStepPending()) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (auto m = listener->waitMessage(std::chrono::milliseconds(10)))
                if (m->message == Debugger::WM_DEBUG_TARGETSTOPPED) d().showStopLocation(true, true);
        }
        while (auto m = listener->waitMessage(std::chrono::milliseconds(100)))
            if (m->message == Debugger::WM_DEBUG_TARGETSTOPPED) d().showStopLocation(true, true);
        return true;
    }
    bool step(int kind) { return d().requestStep(kind) && waitStopped() && d().lastStepSucceeded(); }
    std::vector<std::string> stops() {
        std::lock_guard<std::mutex> lock(stopMutex);
        std::vector<std::string> out;
        out.swap(stopLines);
        return out;
    }
    // The line of the current stop location ("" without one).
    std::string stopLine() {
        std::string path;
        uint32_t line = 0;
        uint32_t address = 0;
        int space = -1;
        if (!d().parseAddressText(d().stopPcText(), address, space) ||
            !getSourceLineOfAddress(spaceBitsOfSpace(space) | address, path, line))
            return std::string();
        return fs::path(path).filename().string() + ":" + std::to_string(line);
    }
    uint32_t pc() {
        uint32_t value = 0;
        link().readRegister("PC", value);
        return value;
    }
    velmora::target::XtTargetComm& link() {
        return *velmora::target::XtTargetComm::of(ide->config()->getTargetRegistry()->getCurrentTarget());
    }
    bool has(const std::string& text, const std::string& category = "Debugger") {
        for (const std::string& l : broker.texts(category))
            if (l == text) return true;
        return false;
    }
    // A state held for the rest of the test.
    void enterState(const std::string& name) {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        held.push_back(std::make_unique<XStateGuard>(states->enterState(name)));
        XuSingleton<XStateRegistry>::release();
    }

    Prompts prompts;
    AppOptions* options = nullptr;
    std::mutex stopMutex;
    std::vector<std::string> stopLines;
    std::vector<std::unique_ptr<XStateGuard>> held;
};

}  // namespace debugtest
