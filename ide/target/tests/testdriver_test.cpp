// A session with the driver core's own test driver (tests/obTestDriver.so):
// the real exported layer, device object and event machinery under the
// link, with the command scripts of the installation.
#include <gtest/gtest.h>

#include <future>

#include "target_fixture.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

class TestDriver : public ::testing::Test {
protected:
    void SetUp() override {
        install.link("obVexaHollin.so", buildPath("tests/obTestDriver.so"));
        ASSERT_TRUE(lib.open(buildPath("tests/obTestDriver.so"))) << lib.error();
        setReply = lib.function<void (*)(const char*, unsigned, const void*, int)>("obTest_SetReply");
        setAnswer = lib.function<void (*)(const char*, unsigned)>("obTest_SetAnswer");
        postSignal = lib.function<void (*)(int)>("obTest_PostSignal");
        callsOf = lib.function<int (*)(char*, int)>("obTest_Calls");
        lib.function<void (*)()>("obTest_Clear")();
        install.start("VexaP53_Eval", "Simulator");
        install.makeTool("Pod", 1);
        install.link().connectPollMs = 5;
        // The program counter (register 21, "RR 15;") reads FFE000.
        setReply("RR 15;", 0, "\x00\xE0\xFF\x00", 4);
    }
    void TearDown() override {
        install.stop();
        lib.function<void (*)()>("obTest_Clear")();
    }
    std::string calls() {
        std::vector<char> buffer(1 << 16);
        callsOf(buffer.data(), static_cast<int>(buffer.size()));
        return buffer.data();
    }
    Installation install;
    velmora::platform::DynamicLibrary lib;
    void (*setReply)(const char*, unsigned, const void*, int) = nullptr;
    void (*setAnswer)(const char*, unsigned) = nullptr;
    void (*postSignal)(int) = nullptr;
    int (*callsOf)(char*, int) = nullptr;
};

}  // namespace

TEST_F(TestDriver, ASessionOnTheDriverCore) {
    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    EXPECT_TRUE(install.output.has("Connected to target VexaP53_Eval", 1));
    EXPECT_NE(calls().find("connect"), std::string::npos);
    std::string high, low;
    ASSERT_TRUE(link.getVersionText(high, low));
    EXPECT_EQ(high, "0053");
    EXPECT_EQ(low, "0001");

    // Single steps, each a break the event thread reports.
    ASSERT_TRUE(link.stepInstructions(2));
    EXPECT_EQ(link.stoppedProgramCounter(), 0xFFE000u);
    const std::string c = calls();
    size_t steps = 0;
    for (size_t at = c.find("step 1"); at != std::string::npos; at = c.find("step 1", at + 1)) ++steps;
    EXPECT_EQ(steps, 2u);

    // A run to a breakpoint the hardware reports as a stop.
    ASSERT_TRUE(link.setBreakpoint(0xFFE000, 1, false));
    EXPECT_NE(calls().find("setBreakpoint 1 16769024"), std::string::npos);
    auto run = std::async(std::launch::async, [&] { return link.go(true); });
    // The stop is signalled once the target runs.
    ASSERT_TRUE(waitUntil([&] {
        int32_t status = 0;
        return link.getTargetStatus(status) && status == 2;
    }));
    postSignal(0);
    EXPECT_TRUE(run.get());
    EXPECT_EQ(link.runState(), vt::kStopped);

    // A refused memory write: false, and the driver's own text as an error.
    setAnswer("writeMemory", 4);
    const uint8_t bytes[] = {1};
    EXPECT_FALSE(link.writeMemoryByName("D", 0xFFE000, 1, bytes));
    EXPECT_EQ(install.output.lines().back().kind, 3);
    setAnswer("writeMemory", 0);

    // The driver's range step refused as unsupported (its code 3): single
    // steps.
    setAnswer("readAllRegisters", 3);
    EXPECT_TRUE(link.stepRange(0, 0x10));
    EXPECT_EQ(link.stoppedProgramCounter(), 0xFFE000u);
    setAnswer("readAllRegisters", 0);

    // Signals of the hardware reach the user.
    postSignal(1);
    ASSERT_TRUE(
        install.output.waitFor("Target reset detected. Debugger may be out of synchronization with the "
                               "target.\nTo resynchronize, please stop and restart the debug session"));
    postSignal(5);
    ASSERT_TRUE(install.output.waitFor("Target power loss detected.  Please restart the debugging session."));

    // The close wakes the event thread's wait (or the thread finds the
    // session gone), which ends it.
    EXPECT_TRUE(link.disconnect());
    EXPECT_FALSE(link.hasEventThread());
}
