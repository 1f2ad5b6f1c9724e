// The Flash Loader's operations: their log lines, closing on success only
// when asked, the busy guard, the erase question, the CRC line, the memory
// view address kept, and an empty first message clearing the list.
#include <gtest/gtest.h>

#include "flashops.h"

namespace {

struct FakeServices : FlashServices {
    bool result = true, range = true, answer = true, target = true, crcOk = true;
    uint32_t crc = 0xBEEF;
    int erased = 0, programmed = 0, stores = 0;
    FlashOperations* ops = nullptr;
    int nested = 0;  // a click arriving while the operation pumps messages
    void storeSettings() override { ++stores; }
    void loadSerialControls() override {}
    bool programFlash(bool) override {
        ++programmed;
        // Presses Verify from inside the running operation. The count drops before the nested
        // press, so even an accepted press could not repeat this without end.
        if (ops && nested-- > 0) ops->press(FlashOperations::Verify);
        addMessage(result ? "Flashing complete." : "Flashing failed for file blinky.hex ");
        return result;
    }
    bool hasProgramRange() override { return range; }
    bool erase() override {
        ++erased;
        return result;
    }
    bool verifyFiles() override { return result; }
    bool readSerialNumber() override { return true; }
    bool burnSerialNumber() override { return true; }
    bool calculateChecksum() override {
        addMessage("Checksum = 0x1234");
        return true;
    }
    bool hasTarget() override { return target; }
    bool readFlashCrc(uint32_t& c) override {
        // The value is filled in even when the read is reported as failed, so a log without a CRC
        // line shows that the return value is what counts.
        c = crc;
        return crcOk;
    }
    bool askYesNo(const std::string& q) override {
        EXPECT_EQ(q, "Warning: Erase Flash Selected Blocks");
        return answer;
    }
    bool memoryView(std::string& address) override {
        EXPECT_EQ(address, expectAddress);
        // Written through the caller's reference, as if the user had moved to another address
        // before leaving the view.
        address = "001234";
        return true;
    }
    std::string expectAddress;
};

TEST(FlashOperationsTest, ProgrammingLogsAndClosesOnSuccessOnlyWhenAsked) {
    struct Case {
        int button;
        bool result, closeAsked;
        std::string log;
        bool closed;
    };
    // Closing needs both a success and closeWhenComplete: the first row lacks the wish, the last
    // lacks the success, and both stay open.
    const Case cases[] = {
        {FlashOperations::ProgramVerify, true, false, "Flash Burning and Verifying...\r\nFlashing complete.\r\n",
         false},
        {FlashOperations::ProgramVerify, true, true, "Flash Burning and Verifying...\r\nFlashing complete.\r\n", true},
        {FlashOperations::Program, false, true, "Flash Burning ...\r\nFlashing failed for file blinky.hex \r\n", false},
    };
    for (const Case& c : cases) {
        FakeServices s;
        s.result = c.result;
        FlashOperations ops(s);
        ops.closeWhenComplete = c.closeAsked;
        ops.press(c.button);
        EXPECT_EQ(ops.log(), c.log);
        EXPECT_EQ(ops.closed(), c.closed);
        EXPECT_FALSE(ops.busy());
    }
}

TEST(FlashOperationsTest, AClickDuringAnOperationDoesNothing) {
    FakeServices s;
    FlashOperations ops(s);
    // Set after construction, because ops needs the services first and the services then need ops
    // for the nested press.
    s.ops = &ops;
    s.nested = 1;
    ops.press(FlashOperations::Program);
    EXPECT_EQ(ops.log(), "Flash Burning ...\r\nFlashing complete.\r\n");  // no "Verifying Flash ...."
}

TEST(FlashOperationsTest, EraseAsksFirstAndReportsRefusals) {
    struct Case {
        bool range, answer;
        std::string log;
        int erased;
    };
    // The second row would answer yes, yet nothing is erased without a selected range. Each
    // refusal follows the operation's opening line, which stays in the log.
    const Case cases[] = {
        {true, false, "Erase Flash ...\r\nErase Canceled\r\n", 0},
        {false, true, "Erase Flash ...\r\nFlash Device not Selected\r\n", 0},
        {true, true, "Erase Flash ...\r\n", 1},
    };
    for (const Case& c : cases) {
        FakeServices s;
        s.range = c.range;
        s.answer = c.answer;
        FlashOperations ops(s);
        // Asked for in every row, so a refusal that leaves the dialog open shows that it does not
        // count as a completed operation.
        ops.closeWhenComplete = true;
        ops.press(FlashOperations::Erase);
        EXPECT_EQ(ops.log(), c.log);
        EXPECT_EQ(s.erased, c.erased);
        EXPECT_EQ(ops.closed(), c.erased == 1);
    }
}

TEST(FlashOperationsTest, CrcChecksumAndMemoryView) {
    FakeServices s;
    FlashOperations ops(s);
    ops.press(FlashOperations::Crc);
    EXPECT_EQ(ops.log(), "CRC = 0xBEEF\r\n");
    s.crcOk = false;
    // The earlier CRC line is gone afterwards: the error stands alone in the log, whereas the
    // Checksum press below adds its line after it.
    ops.press(FlashOperations::Crc);
    EXPECT_EQ(ops.log(), "[ERROR] Operation failed.\r\n");
    ops.press(FlashOperations::Checksum);
    EXPECT_EQ(ops.log(), "[ERROR] Operation failed.\r\nChecksum = 0x1234\r\n");

    ops.memoryAddress = "000000";
    s.expectAddress = "000000";
    ops.press(FlashOperations::Memory);
    s.expectAddress = "001234";  // the next view starts where the user left
    ops.press(FlashOperations::Memory);
    EXPECT_EQ(ops.memoryAddress, "001234");
}

TEST(FlashOperationsTest, AnEmptyTextEndsTheFlushAndTheListIsCleared) {
    FakeServices s;
    FlashOperations ops(s);
    // With the empty text first, nothing is logged, and the message after it is thrown away rather
    // than kept for the next flush.
    s.messages = {"", "dropped"};
    ops.flushMessages(false);
    EXPECT_EQ(ops.log(), "");
    EXPECT_TRUE(s.messages.empty());
    // Messages ahead of the empty text still reach the log.
    s.messages = {"one", "", "dropped"};
    ops.flushMessages(false);
    EXPECT_EQ(ops.log(), "one\r\n");
}

}  // namespace
