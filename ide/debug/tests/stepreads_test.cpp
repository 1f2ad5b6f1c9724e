// A step over a call on the simulator while another thread reads the
// program counter the way a typed "E REG PC" does (under "commands
// running", through the debugger's register text): the step ends where the
// same step ends with no reader, and every read either gives a value or is
// refused.
#include <atomic>

#include "session_fixture.h"

using namespace debugtest;

namespace {

// A call that runs a while, so that many reads come while the target runs.
const char* const kLongCall =
    "int total;\n"
    "int spin(int n)\n"
    "{\n"
    "    int i, s = 0;\n"
    "    for (i = 0; i < n; i++)\n"
    "        s += i;\n"
    "    return s;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    total = spin(3000);\n"
    "    total++;\n"
    "    return 0;\n"
    "}\n";

class StepReads : public SessionTest {};

TEST_F(StepReads, AStepOverACallEndsOnTheNextLineWhilePcIsReadBeside) {
    ASSERT_NE(makeProject("spin", "Standard", "spin.c", kLongCall), nullptr);
    // Round 0 steps with nobody reading: where it ends is the expectation.
    std::string expected;
    uint32_t expectedPc = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(d().reset());
        ASSERT_TRUE(waitStopped());
        ASSERT_TRUE(step(Debugger::kStepOver));
        ASSERT_EQ(stopLine(), "spin.c:11");

        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            while (!done) {
                XStateGuard commands("commands running");
                std::string text;
                if (round > 0) d().readRegisterText("PC", text);
                ++reads;
            }
        });
        // The reader is under way before the step starts.
        while (reads == 0) std::this_thread::yield();
        const bool requested = d().requestStep(Debugger::kStepOver);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (d().isStepPending() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool ended = !d().isStepPending();
        done = true;
        reader.join();
        ASSERT_TRUE(requested);
        ASSERT_TRUE(ended) << "the step did not end";
        ASSERT_TRUE(waitStopped());
        EXPECT_TRUE(d().lastStepSucceeded());
        if (round == 0) {
            expected = stopLine();
            expectedPc = pc();
            ASSERT_EQ(expected, "spin.c:12");
            continue;
        }
        EXPECT_EQ(stopLine(), expected);
        EXPECT_EQ(pc(), expectedPc);
        EXPECT_GT(reads.load(), 1);
        // The stopped target answers a read again.
        std::string text;
        EXPECT_TRUE(d().readRegisterText("PC", text));
        if (HasFailure()) break;
    }
}

}  // namespace
