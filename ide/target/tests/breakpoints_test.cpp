// Breakpoint slots and trigger events, and the small members: version
// texts, the cycle counter, the debug clock and the trace buffer.
#include <gtest/gtest.h>

#include "target_fixture.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;

namespace {

// Starts a test with a live simulator session whose driver is the fake. The library linked into
// the installation and the one that fake binds to are the same file, so a test can script the
// answers and then read what the link sent.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        install.link("obVexaSim.so", fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
        install.start("VexaP53_Eval", "Simulator");
        install.link().connectPollMs = 5;
        ASSERT_EQ(install.link().connect(true), 0);
        // Connecting makes driver calls of its own. Clearing the log here lets OneSlotPerAddress
        // compare the whole trace with just its four entries.
        fake.reset();
    }
    Installation install;
    FakeDriver fake;
};

}  // namespace

// Slot 0 is kept for the temporary breakpoint and slots 1 to 4 serve ordinary ones, so the
// expected indexes depend on the order of the calls here.
TEST_F(Slots, OneSlotPerAddress) {
    Link& link = install.link();
    ASSERT_TRUE(link.setBreakpoint(0x100, 1, false));
    ASSERT_TRUE(link.setBreakpoint(0x200, 1, false));
    // Again at 0x100: the old slot is cleared, the first free one taken.
    ASSERT_TRUE(link.setBreakpoint(0x100, 2, false));
    // The reference stays in use to the end of the test, so later checks see the slots as the
    // preceding call left them.
    const auto& table = link.breakpointTable();
    EXPECT_TRUE(table[1].active);
    EXPECT_EQ(table[1].address, 0x100u);
    EXPECT_EQ(table[1].passCount, 2);
    EXPECT_EQ(table[2].address, 0x200u);
    EXPECT_EQ(fake.trace(), (std::vector<std::string>{"setEvent", "setEvent", "clearEvent", "setEvent"}));

    // Bits above 27 are dropped when stored.
    ASSERT_TRUE(link.setBreakpoint(0xF0000300, 1, false));
    EXPECT_EQ(table[3].address, 0x300u);
    EXPECT_EQ(fake.calls("setEvent").back().word(3), 0x300u);
    // The lookup compares the address as given, so F0000300h is not found although slot 3 holds it
    // as 300h. Clearing does drop the top bits first; the second clear returns false because the
    // slot is already free.
    EXPECT_EQ(link.findBreakpoint(0xF0000300), -1);
    EXPECT_EQ(link.findBreakpoint(0x300), 3);
    EXPECT_TRUE(link.clearBreakpoint(0xF0000300));
    EXPECT_FALSE(link.clearBreakpoint(0x300));

    // Every ordinary slot taken: another fails, a temporary one succeeds.
    ASSERT_TRUE(link.setBreakpoint(0x300, 1, false));
    ASSERT_TRUE(link.setBreakpoint(0x400, 1, false));
    // Slots 1 to 4 now hold 100h, 200h, 300h and 400h.
    EXPECT_FALSE(link.setBreakpoint(0x500, 1, false));
    ASSERT_TRUE(link.setBreakpoint(0x500, 1, true));
    // Word 1 carries the event id, which is one above the slot index: id 1 is slot 0.
    EXPECT_EQ(fake.calls("setEvent").back().word(1), 1u);
    // A new temporary breakpoint clears the previous one first.
    const size_t clears = fake.calls("clearEvent").size();
    ASSERT_TRUE(link.setBreakpoint(0x600, 1, true));
    EXPECT_EQ(fake.calls("clearEvent").size(), clears + 1);
    EXPECT_EQ(fake.calls("clearEvent").back().args[0], 1u);

    // False spares the temporary breakpoint in slot 0; true frees that slot as well.
    EXPECT_TRUE(link.clearAllBreakpoints(false));
    EXPECT_TRUE(table[0].active);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_FALSE(table[i].active);
    EXPECT_TRUE(link.clearAllBreakpoints(true));
    EXPECT_FALSE(table[0].active);

    // A refusal leaves the slot free.
    fake.setResult(0x20000 + 16, 4);
    // Slot 1 is the first free one and would have been taken. It must stay inactive when the
    // driver answers 4, and that code stays readable through lastError.
    EXPECT_FALSE(link.setBreakpoint(0x700, 1, false));
    EXPECT_FALSE(table[1].active);
    EXPECT_EQ(link.api().lastError(), 4);
}

TEST_F(Slots, ConditionsAndTriggers) {
    Link& link = install.link();
    const uint32_t condition = 0x12345678;
    ASSERT_TRUE(link.setComplexBreakpoint(0x800, 1, false, 7, &condition));
    auto spec = fake.calls("setEvent").back();
    EXPECT_EQ(spec.word(0), 16u);
    EXPECT_EQ(spec.word(2), 2u);  // any other kind goes as 2
    EXPECT_EQ(spec.word(4), 0u);
    EXPECT_NE(spec.word(13), 0u);  // the data's token

    const uint8_t data[17] = {1, 2, 3, 4};
    const uint8_t mask[17] = {0xF0, 0xF1, 0xF2, 0xF3};
    const size_t before = fake.calls().size();
    // Words 3 to 6 carry the data and words 7 to 10 the mask, 16 bytes apiece. A count of 17 is
    // one too many and is turned down before the driver is called.
    EXPECT_FALSE(link.setEventTrigger(2, 0x12345, data, mask, 17, 9));
    EXPECT_EQ(fake.calls().size(), before);
    ASSERT_TRUE(link.setEventTrigger(2, 0x12345, data, mask, 4, 0x10009));
    spec = fake.calls("setEvent").back();
    EXPECT_EQ(spec.word(0), 256u);
    EXPECT_EQ(spec.word(1), 2u);
    // The address and the last argument are cut to 16 bits: 12345h goes out as 2345h, and 10009h
    // as 9 in word 11.
    EXPECT_EQ(spec.word(2), 0x2345u);
    // Bytes are packed with the first one lowest, so 1, 2, 3, 4 become 04030201h. The words that
    // the four bytes don't reach are zero.
    EXPECT_EQ(spec.word(3), 0x04030201u);
    for (size_t w = 4; w <= 6; ++w) EXPECT_EQ(spec.word(w), 0u);
    EXPECT_EQ(spec.word(7), 0xF3F2F1F0u);
    for (size_t w = 8; w <= 10; ++w) EXPECT_EQ(spec.word(w), 0u);
    EXPECT_EQ(spec.word(11), 9u);
    // Clearing a trigger goes out as another setEvent for the same number, with address 0 and the
    // data and mask words filled with ones.
    ASSERT_TRUE(link.clearEventTrigger(3));
    spec = fake.calls("setEvent").back();
    EXPECT_EQ(spec.word(1), 3u);
    EXPECT_EQ(spec.word(2), 0u);
    for (size_t w = 3; w <= 10; ++w) EXPECT_EQ(spec.word(w), 0xFFFFFFFFu);
}

TEST_F(Slots, VersionsClocksAndTrace) {
    Link& link = install.link();
    // The scripted session is picked up by the next connect, so the fixture's session has to end
    // first. The gap also covers the unconnected case, where the call fails and the text in high
    // stays as it was.
    link.disconnect();
    fake.setSession("HW: 1 FW: 2", 0x8001ABCD, 2, 1, 5);
    std::string high = "x", low = "y";
    EXPECT_FALSE(link.getVersionText(high, low));
    EXPECT_EQ(high, "x");
    ASSERT_EQ(link.connect(true), 0);
    ASSERT_TRUE(link.getVersionText(high, low));
    // The version word 8001ABCDh is split into its upper and lower 16 bits, written as hex.
    EXPECT_EQ(high, "8001");
    EXPECT_EQ(low, "ABCD");

    fake.setClock(1, 99);
    uint32_t cycles = 0;
    EXPECT_TRUE(link.getClockCycles(cycles));
    EXPECT_EQ(cycles, 99u);
    EXPECT_TRUE(link.setClockCycles(5));

    ASSERT_TRUE(link.enableTrace(true));
    // Parameter 0 of control 268 selects the operation: 2 enables, 0 clears and keeps tracing on,
    // 1 clears and turns it off, 5 sets the option.
    EXPECT_EQ(fake.controls(268).back().param(0), 2u);
    EXPECT_TRUE(link.isTraceEnabled());
    ASSERT_TRUE(link.clearTrace(false));
    EXPECT_EQ(fake.controls(268).back().param(0), 0u);
    EXPECT_TRUE(link.isTraceEnabled());
    ASSERT_TRUE(link.clearTrace(true));
    EXPECT_EQ(fake.controls(268).back().param(0), 1u);
    EXPECT_FALSE(link.isTraceEnabled());
    ASSERT_TRUE(link.setTraceOption(false, -1));
    EXPECT_EQ(fake.controls(268).back().param(0), 5u);
    EXPECT_EQ(fake.controls(268).back().param(1), 0xFFFFFFFFu);
    fake.setResult(268, 2);
    ASSERT_TRUE(link.enableTrace(false) == false);

    fake.setAnswers(0, 0, 0, 0x50);
    std::vector<uint8_t> frames(0x200 * 16);
    uint32_t delivered = 0;
    // The buffer has 16 bytes for a frame and room for 200h frames. The driver's last answer, 50h,
    // is what counts as delivered, not the number asked for.
    ASSERT_TRUE(link.readTraceFrames(frames.data(), 0, 0x200, &delivered));
    EXPECT_EQ(delivered, 0x50u);
    const auto read = fake.controls(267).back();
    EXPECT_EQ(read.param(1), 0x200u);
    EXPECT_NE(read.param(2), 0u);
    bool enabled = true;
    uint32_t count = 0;
    ASSERT_TRUE(link.getTraceFrameCount(&enabled, &count));
    EXPECT_EQ(count, 0x50u);
    EXPECT_FALSE(enabled);
    // The count query shares control 267 with the read but passes 0 in parameter 2, where the read
    // passed a non-zero value.
    EXPECT_EQ(fake.controls(267).back().param(2), 0u);
    fake.setResult(267, 1);
    EXPECT_FALSE(link.readTraceFrames(frames.data(), 0, 4, &delivered));
    // A failed read sets the count back to 0, so the 50h of the earlier read cannot be taken for
    // new frames.
    EXPECT_EQ(delivered, 0u);
}

// The plain variant of the fake driver offers no cycle counter. The call then fails with error 2
// and overwrites the caller's 7 with 0.
TEST(ClockCycles, AHardwareDriverHasNone) {
    Installation install;
    install.link("obVexaSerial.so", fakeDriverPath("obFakeDriverPlain"));
    install.start("VexaP53_Eval", "Simulator");
    install.makeTool("Com", 0);
    Link& link = install.link();
    link.connectPollMs = 5;
    ASSERT_EQ(link.connect(true), 0);
    uint32_t count = 7;
    EXPECT_FALSE(link.getClockCycles(count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(link.api().lastError(), 2);
}
