// The OTP dialog's state: digits by ROM size, serial checks and resizing,
// the pad setting, and the operations' log lines with the busy guard.
#include <gtest/gtest.h>

#include <vector>

#include "otpcore.h"
#include "otpdlg.h"

namespace {

// Each operation ends in ran, so one answer decides success (0) or failure (1) whichever button a
// test presses.
struct FakeOps : OtpOperations {
    int answer = 0;
    uint32_t checksum = 0x1A2B, serial = 0x0101;
    std::string reason = "Unable to Connect to Target";
    // Stays null unless a test wants the second click; ran then skips the nested call.
    OtpDlg* dlg = nullptr;
    int calls = 0;
    // Holds what the nested runOperation returned and must stay false. If the busy guard let the
    // call through, Verify would enter ran again and recurse without end.
    bool reentered = false;
    int ran(uint32_t* out) {
        ++calls;
        // A second click while the driver works does nothing.
        if (dlg) reentered = dlg->runOperation(OtpDlg::Verify);
        // The number is handed out on failure too, so the dialog has to go by the returned answer
        // when it picks its log line.
        if (out) *out = checksum;
        return answer;
    }
    int blankCheck() override { return ran(nullptr); }
    int program(uint32_t& c) override { return ran(&c); }
    int verify(uint32_t& c) override { return ran(&c); }
    int deviceChecksum(uint32_t& c) override { return ran(&c); }
    int memoryChecksum(uint32_t& c) override { return ran(&c); }
    // The option mask comes from checksum as well, which is why a test sets checksum to choose the
    // mask.
    int readOptionBits(uint32_t& m) override { return ran(&m); }
    int copyToRam(uint32_t& c) override { return ran(&c); }
    int loadHexFile() override { return ran(nullptr); }
    std::string lastMessage() override { return reason; }
    uint32_t currentSerial() override { return serial; }
};

TEST(OtpDlgTest, DigitsFollowTheRomSize) {
    // The digits are those of the last address, not of the size: 0x10000 ends at FFFF and needs
    // four, although the size itself has five.
    EXPECT_EQ(OtpDlg::digitCount(0x10000), 4);
    EXPECT_EQ(OtpDlg::digitCount(0x20000), 5);
    EXPECT_EQ(OtpDlg::digitCount(0x1000000), 6);
    FakeOps ops;
    OtpDlg d(ops);
    d.addressText = "3FFFF";
    // An address past the ROM is brought back inside when the size is set: 0x20000 bytes end at
    // 1FFFF.
    d.setRomSize(0x20000);
    EXPECT_EQ(d.addressText, "1FFFF");
}

TEST(OtpDlgTest, SerialNumbersAreCheckedAgainstTheirSize) {
    FakeOps ops;
    OtpDlg d(ops);
    std::vector<std::pair<std::string, int>> messages;
    d.message = [&](const std::string& t, int k) { messages.emplace_back(t, k); };
    struct Case {
        int size;
        std::string text;
        bool toRadio, accepted;
    };
    // The size counts bytes, two hexadecimal digits each: FFFF fits in 2, 1FFFF does not. When the
    // focus goes to a size button, even 100 in one byte is let through, so a larger size can still
    // be chosen. Text that is no number, such as zz, is not refused here.
    for (const Case& c : {Case{2, "1FFFF", false, false}, Case{2, "FFFF", false, true},
                          Case{4, "FFFFFFFF", false, true}, Case{1, "100", true, true}, Case{1, "zz", false, true}}) {
        messages.clear();
        d.serialSize = c.size;
        d.serialText = c.text;
        EXPECT_EQ(d.onSerialFocusLost(c.toRadio), c.accepted) << c.text;
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
    }
    d.serialSize = 2;
    d.serialText = "1FFFF";
    d.onSerialFocusLost(false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Serial Number, \"1FFFF\" is too large for selected serial size.");
    EXPECT_EQ(messages[0].second, XPROMPT_ERROR);

    d.serialSize = 4;
    d.serialText = "12345678";
    // Shrinking the size keeps the low digits: from 4 bytes to 1, 12345678 becomes 78, and the
    // limit drops to two digits.
    d.chooseSerialSize(1);
    EXPECT_EQ(d.serialText, "78");
    EXPECT_EQ(d.serialLimit(), 2u);
    d.serialMode = OtpDlg::SerialNone;
    EXPECT_FALSE(d.serialGroupsEnabled());
}

TEST(OtpDlgTest, PadChoicesRoundTripAndAnEmptyOtherPadsNothing) {
    FakeOps ops;
    OtpDlg d(ops);
    struct Case {
        int choice;
        std::string other;
        bool flag;
        uint8_t byte;
    };
    // The flag says whether to pad at all, and the byte is FF whenever it is false. An empty Other
    // therefore gives the same result as no padding.
    for (const Case& c : {Case{OtpDlg::PadNone, "", false, 0xFF}, Case{OtpDlg::PadFF, "", true, 0xFF},
                          Case{OtpDlg::PadZero, "", true, 0x00}, Case{OtpDlg::PadOther, "5a", true, 0x5A},
                          Case{OtpDlg::PadOther, "", false, 0xFF}}) {
        d.padChoice = c.choice;
        d.otherText = c.other;
        // Both outputs start with values no case expects, so padSetting passes only if it writes
        // each of them.
        bool flag = !c.flag;
        uint8_t byte = 0x11;
        d.padSetting(flag, byte);
        EXPECT_EQ(flag, c.flag) << c.other;
        EXPECT_EQ(byte, c.byte);
    }
    // Going back, a byte that has its own radio button takes that choice; Other is left for the
    // rest, shown as two capital digits.
    d.setPadFrom(true, 0x00);  // Other "00" comes back as the 00 choice
    EXPECT_EQ(d.padChoice, OtpDlg::PadZero);
    d.setPadFrom(true, 0x5A);
    EXPECT_EQ(d.padChoice, OtpDlg::PadOther);
    EXPECT_EQ(d.otherText, "5A");
}

TEST(OtpDlgTest, OperationsLogTheirOutcomeAndIgnoreClicksWhileBusy) {
    struct Case {
        int id, answer;
        std::string line;
    };
    const std::vector<Case> cases = {
        {OtpDlg::BlankCheck, 0, "[INFO] BlankCheck successful."},
        {OtpDlg::BlankCheck, 1, "[ERROR] BlankCheck failed due to:\r\n  Unable to Connect to Target"},
        {OtpDlg::Burn, 0, "[INFO] Burn successful.\r\n   Device Checksum = 0x01A2B"},
        {OtpDlg::Verify, 0, "[INFO] Verify successful.\r\n   CheckSum = 0x01A2B."},
        {OtpDlg::OtpChecksum, 1, "[ERROR] OTP Checksum failed due to:\r\n  Unable to Connect to Target"},
        {OtpDlg::RamChecksum, 0, "[INFO] Ram CheckSum = 0x01A2B"},
        {OtpDlg::ReadOptions, 1, "[ERROR] ReadOptions failed due to.\r\n  Unable to Connect to Target"},
        {OtpDlg::Read, 0, "[INFO] ReadDevice successful.\r\n  Checksum = 0x01A2B"},
        {OtpDlg::LoadFile, 0, "[INFO] HexFile Loading successful.\r\n          Ram CheckSum = 0x01A2B"},
    };
    for (const Case& c : cases) {
        FakeOps ops;
        ops.answer = c.answer;
        OtpDlg d(ops);
        // Set after the dialog is built, since each needs the other; from here on ran tries its
        // second click.
        ops.dlg = &d;
        int stores = 0;
        d.store = [&] { ++stores; };
        // This size asks for five digits, so checksum 0x1A2B is logged as 0x01A2B.
        d.setRomSize(0x20000);
        // Text already in the log shows that a result starts on a new line and adds no line break
        // at its end.
        d.appendLog("Connected to: ");
        EXPECT_TRUE(d.runOperation(c.id));
        EXPECT_FALSE(ops.reentered);
        EXPECT_FALSE(d.busy());
        EXPECT_EQ(d.log(), "Connected to: \r\n" + c.line) << c.id;
        // The settings are stored once per operation, even for one that fails; Read Options is the
        // exception and stores nothing.
        EXPECT_EQ(stores, c.id == OtpDlg::ReadOptions ? 0 : 1);
    }

    // Read Options shows its mask and logs nothing; a burn with
    // serialization shows the next serial number in four digits.
    FakeOps ops;
    OtpDlg d(ops);
    uint32_t shown = 0;
    d.showOptions = [&](uint32_t m) { shown = m; };
    ops.checksum = 0x5;
    d.runOperation(OtpDlg::ReadOptions);
    EXPECT_EQ(shown, 0x5u);
    EXPECT_EQ(d.log(), "");
    d.serialMode = OtpDlg::Sequential;
    // One byte would need only two digits, yet the number after a burn is shown as 0042.
    d.serialSize = 1;
    ops.serial = 0x42;
    d.runOperation(OtpDlg::Burn);
    EXPECT_EQ(d.serialText, "0042");
}

}  // namespace

namespace {

TEST(OtpDlgTest, TheSerialAddressTakesHexadecimalDigitsAndBackspaceOnly) {
    std::string accepted;
    // Keys are tried in rising character code, so the expected text has to list backspace first,
    // then digits, capitals and small letters.
    for (int key = 1; key < 128; ++key)
        if (OtpDlg::hexKeyAccepted(key)) accepted += static_cast<char>(key);
    EXPECT_EQ(accepted, "\b0123456789ABCDEFabcdef");
}

TEST(OtpDlgTest, ARomlessCpuTakesTheFirstPartWhoseRomFits) {
    struct Case {
        std::vector<std::int32_t> sizes;
        std::int32_t rom;
        size_t chosen;
    };
    const std::vector<std::int32_t> parts = {0x1000, 0x4000, 0x8000, 0x10000};
    // An exact fit counts: 0x4000 takes index 1, one byte more takes index 2. A ROM larger than
    // every part falls back to the last one. An empty list also answers 0, which is no valid
    // index, so a caller must check for that itself.
    for (const Case& c : {Case{parts, 0x4000, 1}, Case{parts, 0x4001, 2}, Case{parts, 0, 0}, Case{parts, 0x10000, 3},
                          Case{parts, 0x20000, 3}, Case{{0x2000}, 0x1000, 0}, Case{{}, 0x1000, 0}}) {
        SCOPED_TRACE(c.rom);
        EXPECT_EQ(OtpSession::romlessChoice(c.sizes, c.rom), c.chosen);
    }
}

// Clear follows the log's text and goes off again once it is emptied; the selection is known only
// to the caller, so it is passed to copyEnabled.
TEST(OtpDlgTest, TheLogMenuOffersClearWithTextAndCopyWithASelection) {
    FakeOps ops;
    OtpDlg d(ops);
    EXPECT_FALSE(d.clearEnabled());
    EXPECT_FALSE(d.copyEnabled(false));
    d.appendLog("[INFO] BlankCheck successful.");
    EXPECT_TRUE(d.clearEnabled());
    EXPECT_TRUE(d.copyEnabled(true));
    d.clearLog();
    EXPECT_FALSE(d.clearEnabled());
}

}  // namespace
