// Run control, stepping and the target-event thread against the fake
// driver: the blocks and event records the driver receives, the breaks it
// reports, the run state and the waits on the stop event.
#include <gtest/gtest.h>

#include <future>

#include "family_fixture.h"
#include "targetmessages.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

class RunControl : public ::testing::Test {
protected:
    void SetUp() override {
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    Link& connect(const std::string& target = "VexaP53_Eval", const std::string& group = "Draxi") {
        install.start(target, "Simulator", group);
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        return link;
    }
    // The family of another group, with a serial tool.
    Link& connectFamily(const std::string& group, const std::string& targetXml = std::string()) {
        FamilySpec f;
        f.group = group;
        f.cpuXml = "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>";
        f.targetXml = targetXml;
        addFamily(install, f);
        install.start("TestCpu_Eval", "Simulator", group);
        install.makeTool("Com", 0);
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        return link;
    }
    size_t runBlocks() { return fake.controls(4).size(); }
    Installation install;
    FakeDriver fake;
};

}  // namespace

TEST_F(RunControl, GoToATemporaryBreakpointAndStop) {
    Link& link = connect();
    fake.setRegister(21, 0xFFE002);
    auto run = std::async(std::launch::async, [&] { return link.go(true, 0xFFE002); });
    // The temporary breakpoint went to slot 0 before the run block.
    ASSERT_TRUE(waitUntil([&] { return runBlocks() == 1; }));
    const auto trace = fake.trace();
    auto set = std::find(trace.begin(), trace.end(), "setEvent");
    EXPECT_LT(set, std::find(trace.begin(), trace.end(), "control 4"));
    const auto spec = fake.calls("setEvent").back();
    EXPECT_EQ(spec.word(0), 16u);
    EXPECT_EQ(spec.word(1), 1u);  // the temporary slot's event id
    EXPECT_EQ(spec.word(3), 0xFFE002u);
    EXPECT_EQ(spec.word(4), 3u);
    fake.postEvent(2);
    EXPECT_TRUE(run.get());
    EXPECT_EQ(link.runState(), vt::kStopped);
    EXPECT_EQ(link.stoppedProgramCounter(), 0xFFE002u);
    EXPECT_FALSE(link.breakpointTable()[0].active);  // cleared after the stop

    // An active breakpoint at the address takes the part of the temporary
    // one: its remaining count becomes 1, no second slot.
    ASSERT_TRUE(link.setBreakpoint(0x300, 5, false));
    const size_t sets = fake.calls("setEvent").size();
    fake.setRegister(21, 0x300);
    auto again = std::async(std::launch::async, [&] { return link.go(true, 0x300); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 2); }));
    EXPECT_EQ(fake.calls("setEvent").size(), sets);
    fake.postEvent(2);
    EXPECT_TRUE(again.get());
    EXPECT_EQ(link.breakpointTable()[1].remaining, 5);  // reloaded from the pass count

    // No temporary address: no breakpoint is set.
    ASSERT_TRUE(link.go(false));
    EXPECT_EQ(fake.calls("setEvent").size(), sets);
    EXPECT_FALSE(link.go(false));  // running already
    ASSERT_TRUE(link.stop());
    const auto stops = fake.controls(4);
    EXPECT_EQ(stops.back().word(1), 0u);
    EXPECT_EQ(stops.back().word(2), 1u);
    EXPECT_EQ(link.runState(), vt::kStopped);

    // A refused run restores the state.
    fake.setResult(4, 3);
    link.setRunState(vt::kStopped);
    EXPECT_FALSE(link.go(false));
    EXPECT_EQ(link.runState(), vt::kStopped);
    link.setRunState(vt::kStepping);
    EXPECT_FALSE(link.go(false));
    EXPECT_EQ(link.runState(), vt::kStepping);
}

TEST_F(RunControl, SteppingByInstructionsAndOverARange) {
    Link& link = connect();
    const size_t before = fake.calls("setEvent").size();
    EXPECT_TRUE(link.stepInstructions(0));
    EXPECT_EQ(fake.calls("setEvent").size(), before);
    EXPECT_EQ(link.runState(), vt::kStopped);

    const uint32_t pcs[] = {0x101, 0x102, 0x104};
    fake.setStepPcs(pcs, 3);
    EXPECT_TRUE(link.stepInstructions(3));
    EXPECT_EQ(link.stoppedProgramCounter(), 0x104u);
    EXPECT_EQ(fake.calls("setEvent").size(), before + 3);
    EXPECT_EQ(fake.calls("setEvent").back().word(0), 1u);

    // The driver has no range step (it answers 2): single steps until the
    // program counter is no longer strictly between the bounds.
    const uint32_t range[] = {0x104, 0x108, 0x110, 0x111};
    fake.setStepPcs(range, 4);
    const size_t mark = fake.calls("setEvent").size();
    EXPECT_TRUE(link.stepRange(0x100, 0x110));
    auto specs = fake.calls("setEvent");
    ASSERT_EQ(specs.size(), mark + 4);  // the refused range step and three steps
    EXPECT_EQ(specs[mark].word(0), 257u);
    EXPECT_EQ(specs[mark].word(12), 0x110u);
    EXPECT_EQ(specs[mark + 1].word(0), 1u);
    EXPECT_EQ(specs[mark + 1].word(12), 0x110u);  // the same record, word 0 changed
    EXPECT_EQ(link.stoppedProgramCounter(), 0x110u);
    EXPECT_EQ(link.runState(), vt::kStopped);

    // A program counter equal to the start ends the stepping too.
    const uint32_t atStart[] = {0x100};
    fake.setStepPcs(atStart, 1);
    EXPECT_TRUE(link.stepRange(0x100, 0x110));
    EXPECT_EQ(link.stoppedProgramCounter(), 0x100u);

    // Another refusal: no fallback, false, stopped.
    fake.setResult(0x20000 + 257, 5);
    const size_t count = fake.calls("setEvent").size();
    EXPECT_FALSE(link.stepRange(0x100, 0x110));
    EXPECT_EQ(fake.calls("setEvent").size(), count + 1);
    EXPECT_EQ(link.runState(), vt::kStopped);

    // A driver with range steps: one request, one stop.
    fake.setResult(0x20000 + 257, 0);
    fake.setStepPcs(range + 3, 1);
    EXPECT_TRUE(link.stepRange(0x100, 0x110));
    EXPECT_EQ(fake.calls("setEvent").size(), count + 2);
    EXPECT_EQ(link.stoppedProgramCounter(), 0x111u);

    // A refused single step ends the steps with false.
    fake.setResult(0x20001, 4);
    EXPECT_FALSE(link.stepInstructions(2));
    EXPECT_EQ(link.runState(), vt::kStopped);
}

TEST_F(RunControl, NoWaitOutlivesTheSession) {
    Link& link = connect();
    // The connection closes while a run waits for its stop.
    auto run = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 1); }));
    fake.postEvent(259);
    EXPECT_FALSE(run.get());
    EXPECT_TRUE(install.output.waitFor("Target connection closed"));
    link.disconnect();

    // A disconnect from another thread ends a waiting step.
    ASSERT_EQ(link.connect(true), 0);
    fake.setResult(0x20001, 0);
    auto run2 = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 2); }));
    EXPECT_TRUE(link.disconnect());
    EXPECT_FALSE(run2.get());
    EXPECT_EQ(link.runState(), vt::kDisconnected);
}

TEST_F(RunControl, ResetAndTheDebugClock) {
    // A PLL whose frequency changes on reset: reset (1) re-applies the
    // oscillator frequency, go the clock frequency, each with the negation
    // of the tool's value 6001 as flag.
    replaceIn(install.root / "targets/VexaP53_Eval.ttgt", "<clockType>oscillator</clockType>",
              "<clockType>pll</clockType>");
    replaceIn(install.root / "targets/VexaP53_Eval.ttgt", "<changeFrequencyOnReset>false</changeFrequencyOnReset>",
              "<changeFrequencyOnReset>true</changeFrequencyOnReset>");
    Link& link = connect();
    ASSERT_TRUE(link.reset(1));
    auto clocks = fake.controls(269);
    ASSERT_EQ(clocks.size(), 1u);
    EXPECT_EQ(clocks[0].param(0), 5000000u);
    EXPECT_EQ(clocks[0].param(1), 1u);
    int clock = 0;
    link.getDebugClock(clock);
    EXPECT_EQ(clock, 5000000);
    const auto resets = fake.controls(4);
    EXPECT_EQ(resets.back().word(1), 1u);
    EXPECT_EQ(resets.back().word(2), 1u);
    ASSERT_TRUE(link.reset(0));  // only the reset
    EXPECT_EQ(fake.controls(269).size(), 1u);

    ASSERT_TRUE(link.go(false));
    clocks = fake.controls(269);
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[1].param(0), 50000000u);
    link.stop();

    // A refused clock keeps the stored one.
    fake.setResult(269, 2);
    EXPECT_FALSE(link.setDebugClock(1000, false));
    link.getDebugClock(clock);
    EXPECT_EQ(clock, 50000000);

    // An oscillator frequency of 0 leaves the clock alone.
    fake.setResult(269, 0);
    install.target()->setIntValue(2120, 0, true);
    const size_t sent = fake.controls(269).size();
    ASSERT_TRUE(link.reset(1));
    EXPECT_EQ(fake.controls(269).size(), sent);
}

TEST_F(RunControl, QuarnResetSkipsTheReinitialisation) {
    Link& link = connectFamily("Quarn");
    const size_t records = fake.controls(260).size();
    ASSERT_TRUE(link.reset(1));
    EXPECT_EQ(fake.controls(260).size(), records);
    EXPECT_EQ(fake.controls(4).size(), 1u);
}

TEST_F(RunControl, TirraStopAsksInHaltMode) {
    Link& link = connectFamily("Tirra");
    fake.setAnswers(4, 0, 0, 0);
    ASSERT_TRUE(link.go(false));
    install.prompt.answer = XPROMPT_ANSWER_NO;
    EXPECT_TRUE(link.stop());
    ASSERT_EQ(install.prompt.questions.size(), 1u);
    EXPECT_EQ(install.prompt.questions[0].text,
              "The CPU is in Halt Mode! Stopping execution will bring the CPU out of Halt Mode.\n\nDo you want to "
              "Proceed?");
    EXPECT_EQ(install.prompt.questions[0].preset, XPROMPT_ANSWER_YES);
    EXPECT_EQ(fake.controls(4).size(), 1u);  // no stop block
    EXPECT_EQ(link.runState(), vt::kRunning);
    install.prompt.answer = XPROMPT_ANSWER_YES;
    EXPECT_TRUE(link.stop());
    EXPECT_EQ(fake.controls(4).size(), 2u);
    EXPECT_EQ(link.runState(), vt::kStopped);
}

TEST_F(RunControl, BreakHandlingByFamilyAndPassCount) {
    Link& link = connect();
    // Pass count 3: two hits resume the target without a report, the third
    // stops it, and the remaining count reads 3 again.
    ASSERT_TRUE(link.setBreakpoint(0x400, 3, false));
    fake.setRegister(21, 0x400);
    auto run = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 1); }));
    fake.postEvent(2);
    fake.postEvent(2);
    fake.postEvent(2);
    EXPECT_TRUE(run.get());
    EXPECT_EQ(runBlocks(), 3u);
    EXPECT_EQ(link.breakpointTable()[1].remaining, 3);

    // Vexa: a break at no breakpoint of the table while running resumes.
    fake.setRegister(21, 0x500);
    auto run2 = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 4); }));
    fake.postEvent(2);
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 5); }));
    fake.postEvent(260);  // a plain break stops it
    EXPECT_TRUE(run2.get());
    EXPECT_EQ(link.stoppedProgramCounter(), 0x500u);

    // A break while stepping is a stop without bookkeeping; the temporary
    // breakpoint stays.
    ASSERT_TRUE(link.setBreakpoint(0x600, 1, true));
    fake.setRegister(21, 0x400);
    const uint32_t pc[] = {0x400};
    fake.setStepPcs(pc, 1);
    EXPECT_TRUE(link.stepInstructions(1));
    EXPECT_TRUE(link.breakpointTable()[0].active);
    EXPECT_EQ(link.breakpointTable()[1].remaining, 3);
}

TEST_F(RunControl, TirraBreakAtNoBreakpointStops) {
    Link& link = connectFamily("Tirra");
    fake.setRegister(1, 0x77);  // the test CPU's PC has index 1
    uint32_t pcNow = 0;
    EXPECT_TRUE(link.readRegister("PC", pcNow));
    EXPECT_EQ(pcNow, 0x77u);
    auto run = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 1); }));
    fake.postEvent(2);
    EXPECT_TRUE(run.get());
    EXPECT_EQ(link.stoppedProgramCounter(), 0x77u);
    // Break on an event match: only a stop outside family 2.
    auto run2 = std::async(std::launch::async, [&] { return link.go(true); });
    ASSERT_TRUE(waitUntil([&] { return !(runBlocks() < 2); }));
    fake.postEvent(261);
    EXPECT_TRUE(run2.get());
    EXPECT_FALSE(install.output.has("The device breaks on Event Match."));
}

TEST_F(RunControl, PellaBreakTextsAndHalt) {
    Link& link = connectFamily("Pella");
    for (int code : {261, 262}) {
        auto run = std::async(std::launch::async, [&] { return link.go(true); });
        ASSERT_TRUE(waitUntil([&] { return !(link.runState() != vt::kRunning); }));
        fake.postEvent(code);
        EXPECT_TRUE(run.get());
    }
    EXPECT_TRUE(install.output.has("The device breaks on Event Match.", 1));
    EXPECT_TRUE(install.output.has("The device breaks because the program counter is out of range.", 1));
    fake.postEvent(256);
    fake.postMessage("sync");
    ASSERT_TRUE(install.output.waitFor("sync"));
    ASSERT_EQ(install.prompt.messages.size(), 1u);
    EXPECT_EQ(install.prompt.messages[0].first,
              "Target processor is in STOP or HALT mode!\n\nPlease provide interrupt/wakeup source to recover\nthe "
              "processor or press reset button to reset the emulator.");
    EXPECT_EQ(install.prompt.messages[0].second, XPROMPT_WARNING);
}

TEST_F(RunControl, NoticesOfTheDriver) {
    Link& link = connect();
    fake.postMessage("free text from the driver");
    fake.postEvent(256);
    fake.postEvent(257);
    fake.postEvent(258);
    fake.postEvent(0);  // nothing that means anything: ignored
    fake.postMessage("last");
    ASSERT_TRUE(install.output.waitFor("last"));
    EXPECT_TRUE(install.output.has("free text from the driver", 1));
    EXPECT_TRUE(install.output.has("Target is in HALT/SLEEP mode!", 1));
    EXPECT_TRUE(
        install.output.has("Target reset detected. Debugger may be out of synchronization with the "
                           "target.\nTo resynchronize, please stop and restart the debug session",
                           1));
    EXPECT_TRUE(install.output.has("Target power loss detected.  Please restart the debugging session.", 1));
    EXPECT_EQ(link.runState(), vt::kStopped);
    EXPECT_TRUE(link.hasEventThread());
    uint32_t status = 7;
    int32_t value = 0;
    fake.setAnswers(4, 0, 0, 0);
    EXPECT_TRUE(link.getTargetStatus(value));
    EXPECT_EQ(value, 4);
    fake.setResult(261, 1);
    EXPECT_FALSE(link.getTargetStatus(value));
    (void)status;

    // The status callback: a null text is ignored, a text posted as error.
    velmora::target::openStatusCallback(nullptr);
    velmora::target::openStatusCallback("driver trouble");
    EXPECT_TRUE(install.output.has("driver trouble", 3));
    EXPECT_EQ(velmora::target::lastStatusText(), "driver trouble");
}
