// Debug sessions on the simulator and on the driver core's test driver: the
// start with its checks and texts, the session body, the run control and
// the step worker, loading with its questions, and the end.
#include <fstream>
#include <regex>

#include "session_fixture.h"
#include "target_fixture.h"
#include "xuinifile.h"

using namespace debugtest;

namespace {

// The image checksum the linker's map gives for the load file.
std::string mapChecksum(const fs::path& map, const std::string& file) {
    const std::string text = coretest::readFile(map.string());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(file + R"(\s+([0-9A-F]+))"))) return std::string();
    return m[1];
}

class Session : public SessionTest {
protected:
    // The current debug tool becomes a pod of the test driver.
    void usePod() {
        ASSERT_NO_FATAL_FAILURE(SessionTest::usePod());
        ASSERT_TRUE(driver.bind());
    }
    TestDriver driver;
};

}  // namespace

// The demo as the user debugs it: a breakpoint from before the session,
// Reset to main, Go to the breakpoint, the registers.
TEST_F(Session, TheDemoRunsToMainAndToABreakpoint) {
    ASSERT_NE(makeDemo(), nullptr);
    const std::string source = (work / "demo.asm").string();
    {
        BreakpointManager* manager = BreakpointManager::acquire();
        EXPECT_GT(manager->addBreakpoint(Breakpoint(source, 12)), 0);
        BreakpointManager::release();
    }
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stops(), std::vector<std::string>{"stop C#00000E " + source + ":10"});
    const std::string sum = mapChecksum(work / "Debug/demo.map", "demo.lod");
    ASSERT_FALSE(sum.empty());
    EXPECT_TRUE(has("Starting debug session [project:demo, configuration:Debug]..."));
    // The target's mask is 0xFFFFFF: six digits.
    EXPECT_TRUE(has("Checksum(NOT including pad bytes): 0x" + std::string(6 - sum.size(), '0') + sum));
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stops(), std::vector<std::string>{"stop C#000016 " + source + ":12"});
    std::string regs;
    ASSERT_TRUE(d().formatRegisterGroup("standard", regs));
    EXPECT_NE(regs.find(" HL=00002A "), std::string::npos) << regs;
    EXPECT_EQ(regs.back(), '\r');
    // The state "debugging" lasts as long as the session.
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    EXPECT_TRUE(states->isStateActive("debugging"));
    d().endSession();
    EXPECT_FALSE(states->isStateActive("debugging"));
    XuSingleton<XStateRegistry>::release();
    EXPECT_FALSE(d().sessionActive);
    EXPECT_FALSE(isTargetConnected(getActiveTarget()));
}

TEST_F(Session, ASecondStartChangesNothingAndAnEndWithoutASessionOnlyTearsDown) {
    ASSERT_NE(makeDemo(), nullptr);
    d().endSession();
    EXPECT_FALSE(d().sessionActive);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    broker.clear();
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_TRUE(broker.texts().empty());
}

TEST_F(Session, ExecutableFormatsWithoutDebugInformation) {
    Project* project = makeDemo();
    ASSERT_NE(project, nullptr);
    Configuration* configuration = project->getActiveConfiguration();
    ASSERT_TRUE(configuration->setOption("Linker", "exeform", "INTEL32"));
    // No: the start ends with the two messages.
    prompts.answer = XPROMPT_ANSWER_NO;
    EXPECT_FALSE(d().startSession(Debugger::kConnectOnly));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0],
              "Debugging is not supported for any of the selected executable formats: 'INTEL32'.\r\n\r\nWould you add "
              "support for IEEE 695?");
    EXPECT_TRUE(has("Debugging is not supported for any of the selected executable formats: 'INTEL32'.", "Notice"));
    EXPECT_TRUE(has("Exiting debugger."));
    EXPECT_TRUE(has("Unable to initialize debug session."));
    EXPECT_FALSE(d().sessionActive);
    // While command scripts run no question is put and the start fails.
    enterState("commands running");
    EXPECT_FALSE(d().startSession(Debugger::kConnectOnly));
    EXPECT_EQ(prompts.questions.size(), 1u);
    held.clear();
    // Yes: the format is added and the session starts.
    prompts.answer = XPROMPT_ANSWER_YES;
    EXPECT_TRUE(d().startSession(Debugger::kConnectOnly));
    std::string formats;
    configuration->getOption("Linker", "exeform", formats);
    EXPECT_EQ(formats, "INTEL32,OMF695");
    EXPECT_TRUE(project->isModified());
    d().endSession();
    // Names are compared ignoring case; an empty option becomes the one name.
    configuration->setOption("Linker", "exeform", "omf695");
    EXPECT_TRUE(d().startSession(Debugger::kConnectOnly));
    d().endSession();
    configuration->setOption("Linker", "exeform", "");
    EXPECT_TRUE(d().startSession(Debugger::kConnectOnly));
    configuration->getOption("Linker", "exeform", formats);
    EXPECT_EQ(formats, "OMF695");
}

// Mode 0 with both connect settings off: connected, the stop location
// shown, no reset and no debug information.
TEST_F(Session, ConnectOnlyWithTheConnectSettingsOff) {
    ASSERT_NE(makeDemo(), nullptr);
    options->loadDebugInfoOnConnect = false;
    options->activateBpsOnConnect = false;
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(d().sessionActive);
    EXPECT_TRUE(isTargetConnected(getActiveTarget()));
    Readers* readers = Readers::acquire();
    EXPECT_FALSE(readers->isLoaded());
    Readers::release();
    EXPECT_FALSE(d().breakpointsActivated);
    // The stop location: the reset address, where no line is known.
    EXPECT_EQ(d().stopPcText(), "C#000000");
    EXPECT_EQ(stops(), std::vector<std::string>{"stop C#000000"});
    EXPECT_TRUE(has("Starting debug session [project:demo, configuration:Debug]..."));
}

TEST_F(Session, TheHelperListOfTheInstallation) {
    ASSERT_NE(makeDemo(), nullptr);
    // The shipped list: every run-time routine the code generator calls.
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    const std::vector<std::string> shipped = d().helperFunctions();
    EXPECT_GE(shipped.size(), 100u);
    d().endSession();
    EXPECT_TRUE(d().helperFunctions().empty());
    // An empty value adds nothing; a missing file gives no helpers.
    fs::remove(install / "config/helpers.ini");
    coretest::writeFile((install / "config/helpers.ini").string(), "[Helper Functions]\nA=\nB=__imulu\n");
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_EQ(d().helperFunctions(), std::vector<std::string>{"__imulu"});
    d().endSession();
    fs::remove(install / "config/helpers.ini");
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(d().helperFunctions().empty());
}

// The installation's list against the code generator's own table of
// run-time routines: every routine but the indirect call, in order.
TEST(HelperList, TheRuntimeRoutinesOfTheCodeGenerator) {
    std::vector<std::string> routines;
    std::ifstream table(std::string(VELMORA_SOURCE_DIR) + "/toolchain/cg/core/runtime.tab");
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] == '"') routines.push_back(line.substr(1, line.find('"', 1) - 1));
    ASSERT_GT(routines.size(), 100u);
    routines.erase(std::find(routines.begin(), routines.end(), "__indcall"));
    XuIniFile ini(std::string(VELMORA_BUILD_DIR) + "/config/helpers.ini");
    std::vector<std::string> keys, values;
    ini.getKeyNames("Helper Functions", keys);
    for (const std::string& key : keys) {
        std::string value;
        ini.readString("Helper Functions", key, std::string(), value);
        values.push_back(value);
    }
    EXPECT_EQ(values, routines);
}

TEST_F(Session, ARefusedConnect) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_NO_FATAL_FAILURE(usePod());
    driver.setAnswer("connect", 0x20000005);
    EXPECT_FALSE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(has("Unable to connect to the target."));
    EXPECT_FALSE(d().sessionActive);
    EXPECT_FALSE(d().sessionStarting);
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    EXPECT_FALSE(states->isStateActive("debugging"));
    XuSingleton<XStateRegistry>::release();
    driver.setAnswer("connect", 0);
}

// The user cancels while the driver sits in its open (the fake driver of
// target communication's tests, as a serial cable's).
TEST_F(Session, ACancelledConnect) {
    ASSERT_NE(makeDemo(), nullptr);
    fs::create_symlink(targettest::fakeDriverPath(), install / "bin" / "obVexaSerial.so");
    targettest::FakeDriver fake;
    ASSERT_TRUE(fake.bind(targettest::fakeDriverPath()));
    XDebugToolRegistry* tools = ide->config()->getDebugToolRegistry();
    fs::create_directories(work / "tools");
    tools->addSearchPath((work / "tools").string() + "/", true, true);
    ASSERT_NE(tools->createToolIn("Cable", (work / "tools").string() + "/", 0, true), nullptr);
    ASSERT_TRUE(tools->setCurrentTool("Cable"));
    link().connectPollMs = 5;
    fake.holdOpen(1);
    prompts.cancelProgress = [&] { return fake.openPending() != 0; };
    EXPECT_FALSE(d().startSession(Debugger::kConnectOnly));
    prompts.cancelProgress = nullptr;
    fake.holdOpen(0);
    EXPECT_TRUE(has("Connection cancelled by user."));
    EXPECT_FALSE(has("Unable to connect to the target."));
    EXPECT_FALSE(d().sessionActive);
}

TEST_F(Session, ARefusedResetAndTheVersionWord) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_NO_FATAL_FAILURE(usePod());
    driver.setVersions("1.0", 0x001A0042);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    // Family 1: the revision is the high half of the version word.
    uint16_t revision = 0;
    ASSERT_TRUE(d().readChipRevision(revision));
    EXPECT_EQ(revision, 0x1Au);
    driver.setAnswer("reset", 0x20000005);
    EXPECT_FALSE(d().reset());
    driver.setAnswer("reset", 0);
}

TEST_F(Session, RunControlAndTheStepWorker) {
    ASSERT_NE(makeDemo(), nullptr);
    const std::string source = (work / "demo.asm").string();
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(d().getRunStateText(), "STOP");
    // A line without code: the warning, no run.
    const std::string zero = "0";
    EXPECT_FALSE(d().runToCursor(&zero));
    EXPECT_TRUE(has("Warning:: Current line not valid - Run To Cursor aborted."));
    const std::string unknown = "Q#12";
    EXPECT_FALSE(d().runToCursor(&unknown));
    // Run to a line's address.
    const std::string line12 = "C#000016";
    ASSERT_TRUE(d().runToCursor(&line12));
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "demo.asm:12");
    // Set the program counter: the stop location follows.
    d().setPC("C#00000E");
    EXPECT_EQ(stopLine(), "demo.asm:10");
    stops();
    ASSERT_TRUE(step(Debugger::kStepOver));
    ASSERT_TRUE(step(Debugger::kStepInto));
    EXPECT_EQ(stops(),
              (std::vector<std::string>{"stop C#000012 " + source + ":11", "stop C#00001B " + source + ":14"}));
    // No functions in assembler modules: no end address.
    EXPECT_FALSE(step(Debugger::kStepOut));
    EXPECT_TRUE(has("Unable to determine end address"));
    // Instruction steps.
    ASSERT_TRUE(step(Debugger::kStepIntoInstruction));
    EXPECT_EQ(stopLine(), "demo.asm:15");
    ASSERT_TRUE(step(Debugger::kStepOverInstruction));
    EXPECT_EQ(stopLine(), "demo.asm:12");
    // Run on to the HALT: the target runs until halted.
    ASSERT_TRUE(d().go());
    EXPECT_TRUE(d().isTargetRunning());
    EXPECT_EQ(d().getRunStateText(), "RUN");
    // Go while running answers true; a step is refused.
    EXPECT_TRUE(d().go());
    EXPECT_FALSE(d().requestStep(Debugger::kStepOver));
    ASSERT_TRUE(d().halt());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(d().getRunStateText(), "STOP");
}

// A step over a long call: RUN while it goes, a second request refused,
// and a halt that ends it with failure at the next program-counter read.
TEST_F(Session, AHaltEndsAStepUnderWay) {
    const char* const program =
        "        XDEF    _main\n"
        "        SEGMENT CODE\n"
        "        .ASSUME ADL=0\n"
        "        JP.LIL  start\n"
        "        .ASSUME ADL=1\n"
        "start:  LD      SP, 0FFC000H\n"
        "        CALL    _main\n"
        "        HALT\n"
        "_main:  CALL    _spin\n"
        "        RET\n"
        "_spin:  LD      DE, 64\n"
        "outer:  LD      BC, 0\n"
        "inner:  DEC     BC\n"
        "        LD      A, B\n"
        "        OR      A, C\n"
        "        JR      NZ, inner\n"
        "        DEC     DE\n"
        "        LD      A, D\n"
        "        OR      A, E\n"
        "        JR      NZ, outer\n"
        "        RET\n"
        "        END\n";
    ASSERT_NE(makeProject("spin", "Assembly Only", "spin.asm", program), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "spin.asm:9");
    ASSERT_TRUE(d().requestStep(Debugger::kStepOver));
    EXPECT_FALSE(d().requestStep(Debugger::kStepOver));
    // The worker holds "target running" for the whole step.
    for (int i = 0; i < 500 && !d().isTargetRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(d().isTargetRunning());
    EXPECT_EQ(d().getRunStateText(), "RUN");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(d().isStepPending());
    ASSERT_TRUE(d().halt());
    ASSERT_TRUE(waitStopped());
    EXPECT_FALSE(d().lastStepSucceeded());
    EXPECT_EQ(d().getRunStateText(), "STOP");
    EXPECT_NE(stopLine(), "spin.asm:10");
    // The next step is taken again.
    EXPECT_TRUE(d().requestStep(Debugger::kStepIntoInstruction));
    EXPECT_TRUE(waitStopped());
}

TEST_F(Session, LoadingAndVerifying) {
    ASSERT_NE(makeDemo(), nullptr);
    // Loading with no session starts one in download mode.
    EXPECT_TRUE(d().loadExecutable(std::string(), 0, false));
    EXPECT_TRUE(d().sessionActive);
    EXPECT_TRUE(d().verifyExecutable(std::string(), 0));
    EXPECT_TRUE(d().loadExecutable(std::string(), 0, true));
    d().endSession();
    // Verification without a session.
    EXPECT_FALSE(d().verifyExecutable(std::string(), 0));
    EXPECT_EQ(prompts.messageTexts().back(), "Target connection required for file verification");
    // A missing executable: the three-part text, as a box, and no session.
    fs::remove(work / "Debug/demo.lod");
    EXPECT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_FALSE(d().sessionActive);
    const std::string missing = "Executable file (" + (work / "Debug/demo.lod").string() +
                                ") does not exist.\r\n\r\nPlease build the project.\r\n\r\n(see the 'Build' output "
                                "tab to view any build errors)";
    EXPECT_EQ(prompts.messageTexts().back(), missing);
    // While command scripts run it is a Debugger line.
    enterState("commands running");
    EXPECT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_TRUE(has("Executable file (" + (work / "Debug/demo.lod").string() +
                    ") does not exist.\r\n\r\nPlease build the project.\r\n\r\n(see the 'Build' output tab to view "
                    "any build errors)"));
}

TEST_F(Session, ResetToMainOffOrWithoutMain) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    // Off: no run, false.
    options->resetToMain = false;
    EXPECT_FALSE(d().resetToMain());
    options->resetToMain = true;
    // At main already: false without running.
    ASSERT_TRUE(d().resetToMain());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(pc(), 0x0Eu);
    EXPECT_FALSE(d().resetToMain());
    // A running target that does not stop: "processor running".
    ASSERT_TRUE(d().go());
    EXPECT_FALSE(d().resetToMain());
    EXPECT_EQ(prompts.messageTexts().back(), "Unable to attempt to reset to main() - processor running.");
    d().halt();
    waitStopped();
}

// Go during a session whose target was taken away (no current target)
// says so on the Debugger page and runs nothing.
TEST_F(Session, GoWithoutACurrentTargetSaysTheTargetIsNotAvailable) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    CoreRef core;
    ASSERT_TRUE(core->getTargetRegistry()->setCurrentTarget(""));
    ASSERT_EQ(getActiveTarget(), nullptr);
    EXPECT_FALSE(d().go());
    EXPECT_TRUE(has("Target Not Available"));
    d().endSession();
    EXPECT_FALSE(d().sessionActive);
}

TEST_F(Session, ResetToMainOfAProgramWithoutMain) {
    std::string program = kDemoAsm;
    for (std::size_t at; (at = program.find("_main")) != std::string::npos;) program.replace(at, 5, "begin");
    ASSERT_NE(makeProject("nomain", "Assembly Only", "nomain.asm", program), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_FALSE(d().resetToMain());
    EXPECT_EQ(pc(), 0u);
}

// An out-of-date executable while command scripts run is rebuilt without
// a question before it is loaded.
TEST_F(Session, AnOutOfDateExecutableIsRebuiltSilentlyWhileScriptsRun) {
    ASSERT_NE(makeDemo(), nullptr);
    // Every tool of the build tree, so the installation builds.
    for (const char* tool : {"OstraError.so"})
        if (fs::exists(fs::path(VELMORA_BUILD_DIR) / "bin" / tool))
            fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / tool, install / "bin" / tool);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write("demo.asm", std::string(kDemoAsm));
    enterState("commands running");
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_TRUE(has("Executable file (" + (work / "Debug/demo.lod").string() +
                    ") is out-of-date.  Saving files and rebuilding project..."));
    EXPECT_TRUE(has("Building project..."));
    // The session went on once the build had ended.
    EXPECT_TRUE(has("Build succeeded.", "Build"));
    EXPECT_TRUE(has("Please see the 'Build' output window page for build details."));
    EXPECT_TRUE(prompts.questions.empty());
}
