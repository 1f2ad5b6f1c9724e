// The memory actions' dialogs as presenters: the Fill Memory presets and
// checks, Save To File and Load From File by format, the Show CRC range
// rounding and refusals, and the hex-file checksum against sums worked out
// here from the bytes written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "checksumdlg.h"
#include "memorydialogs.h"
#include "test_util.h"

namespace {

using velmora::platform::test::TempDir;

// The sink's lambda holds this object's address, so a Messages must outlive the dialog that
// reports to it and must not be copied or moved once sink() is handed out. The tests declare it
// before the dialog, which is therefore destroyed first.
struct Messages {
    std::vector<std::pair<std::string, int>> seen;
    DialogMessageSink sink() {
        return [this](const std::string& t, int k) { seen.emplace_back(t, k); };
    }
    // An empty string stands for no message, so a comparison with an expected text fails instead
    // of calling back() on an empty vector.
    std::string last() const { return seen.empty() ? "" : seen.back().first; }
};

TEST(FillMemoryDlgTest, PresetsFollowTheValueWidthAndChooseTheRememberedValueExactly) {
    FillMemoryDlg d;
    EXPECT_EQ(d.highLimit, 0xFFFFu);
    EXPECT_EQ(d.presetValues[FillMemoryDlg::kFF], "FF");
    EXPECT_EQ(d.presetValues[FillMemoryDlg::k7F], "7F");
    EXPECT_EQ(d.presetValues[FillMemoryDlg::k00], "00");

    // The presets are upper case and are matched letter for letter: "7FFF" finds its button while
    // "7fff", the same number, falls to kOther.
    struct Case {
        std::string remembered;
        int checked;
    };
    for (const Case& c :
         {Case{"7FFF", FillMemoryDlg::k7F}, Case{"7fff", FillMemoryDlg::kOther}, Case{"0000", FillMemoryDlg::k00},
          Case{"FFFF", FillMemoryDlg::kFF}, Case{"1234", FillMemoryDlg::kOther}}) {
        FillMemoryDlg f;
        f.valueDigits = 4;
        f.fillValue = c.remembered;
        // The width has to be set before this call. With four digits "7F" becomes "7FFF", a 7
        // followed by Fs, not the byte repeated. initDialog then picks the button by comparing
        // fillValue with these texts.
        f.buildPresets();
        EXPECT_EQ(f.presetValues[FillMemoryDlg::kFF], "FFFF");
        EXPECT_EQ(f.presetValues[FillMemoryDlg::k7F], "7FFF");
        EXPECT_EQ(f.presetValues[FillMemoryDlg::k00], "0000");
        f.initDialog();
        EXPECT_EQ(f.checkedButton(), c.checked) << c.remembered;
        EXPECT_EQ(f.otherBoxEnabled(), c.checked == FillMemoryDlg::kOther);
        // The box shows its own text, not the remembered value.
        EXPECT_EQ(f.otherValueText, "00");
    }
}

TEST(FillMemoryDlgTest, OkChecksRangeThenValue) {
    // An empty message means that OK accepts the input. The value and the two "after" texts are
    // looked at only then, so refused rows leave them blank.
    struct Case {
        std::string start, end, other;
        int button;
        uint32_t low, high;
        std::string message, value, startAfter, endAfter;
    };
    const std::string range = "Address range selected not valid.", value = "Value selected not valid.";
    // An empty start counts as 0 and stays empty, and equal ends make a valid range of one
    // address. "10000" is one past the limit FFFF and "F" one below the limit 10. The nine-digit
    // row guards against wrapping: cut to 32 bits, 100000000..100000001 would read as 0..1 and
    // pass.
    const std::vector<Case> cases = {
        {"ffa000", "ffa0ff", "55", FillMemoryDlg::kOther, 0xFFA000, 0xFFFFFF, "", "55", "FFA000", "FFA0FF"},
        {"", "0", "00", FillMemoryDlg::kFF, 0, 0xFFFF, "", "FF", "", "0"},
        {"10", "10", "00", FillMemoryDlg::k7F, 0, 0xFFFF, "", "7F", "10", "10"},
        {"11", "10", "00", FillMemoryDlg::kFF, 0, 0xFFFF, range, "", "", ""},
        {"0", "10000", "00", FillMemoryDlg::kFF, 0, 0xFFFF, range, "", "", ""},
        {"F", "FF", "00", FillMemoryDlg::kFF, 0x10, 0xFFFF, range, "", "", ""},
        {"0G", "FF", "00", FillMemoryDlg::kFF, 0, 0xFFFF, range, "", "", ""},
        {"100000000", "100000001", "00", FillMemoryDlg::kFF, 0, 0xFFFFFFFF, range, "", "", ""},
        {"0", "FF", "", FillMemoryDlg::kOther, 0, 0xFFFF, value, "", "", ""},
        {"0", "FF", "5x", FillMemoryDlg::kOther, 0, 0xFFFF, value, "", "", ""},
        {"0", "FF", "ab", FillMemoryDlg::kOther, 0, 0xFFFF, "", "AB", "0", "FF"},
    };
    for (const Case& c : cases) {
        Messages m;
        FillMemoryDlg d;
        d.message = m.sink();
        d.startText = c.start;
        d.endText = c.end;
        d.otherValueText = c.other;
        d.lowLimit = c.low;
        d.highLimit = c.high;
        d.addressDigits = 8;
        d.buildPresets();
        d.initDialog();
        // initDialog chooses a button from fillValue, so the case's own button has to be chosen
        // after it.
        d.chooseButton(c.button);
        const bool ok = d.onOk();
        EXPECT_EQ(ok, c.message.empty()) << c.start << ".." << c.end << " " << c.other;
        if (ok) {
            EXPECT_TRUE(m.seen.empty());
            EXPECT_EQ(d.fillValue, c.value);
            EXPECT_EQ(d.startText, c.startAfter);
            EXPECT_EQ(d.endText, c.endAfter);
        } else {
            // Exactly one message is wanted, so a bad range must not be followed by a complaint
            // about the value. The ASSERT also ends the test before seen[0] could be read from an
            // empty vector.
            ASSERT_EQ(m.seen.size(), 1u);
            EXPECT_EQ(m.seen[0].first, c.message);
            EXPECT_EQ(m.seen[0].second, XPROMPT_ERROR);
        }
    }
}

TEST(MemoryToFileDlgTest, FormatsSwitchTheStartBoxAndTheBytesPerLineGroup) {
    MemoryToFileDlg d;
    d.addressDigits = 6;
    d.startText = "FFA000";
    d.endText = "FFA0FF";
    d.bytesPerLine = 12;
    d.fileFormat = 0;
    d.highLimit = 0;  // the caller's "no limit": the address width decides
    d.prepare();
    d.initDialog();
    // Six hex digits are 24 bits, hence FFFFFF as the highest address.
    EXPECT_EQ(d.highLimit, 0xFFFFFFu);
    // 12 is not one of the fixed counts, so no such button is checked and the number appears in
    // the other box, which is open for typing. Choosing 32 further down closes that box again.
    EXPECT_EQ(d.checkedPerLine(), 0);
    EXPECT_TRUE(d.otherBoxEnabled());
    EXPECT_EQ(d.otherBytesText, "12");
    EXPECT_TRUE(d.bytesGroupEnabled());
    EXPECT_EQ(d.browseFilters().front().patterns, "*.txt");

    d.chooseFormat(MemoryToFileDlg::kHex);
    // Choosing hex overwrites the start with zeros, as many as addressDigits, but leaves the box
    // open. Only binary locks it here, whereas FileToMemoryDlg locks it for hex.
    EXPECT_EQ(d.startText, "000000");
    EXPECT_TRUE(d.startBoxEnabled());
    EXPECT_FALSE(d.bytesGroupEnabled());
    EXPECT_EQ(d.browseFilters().front().description, "Intel Hex Files (*.hex)");
    EXPECT_EQ(d.browseFilters().back().patterns, "*.*");
    d.chooseFormat(MemoryToFileDlg::kBinary);
    EXPECT_FALSE(d.startBoxEnabled());
    d.choosePerLine(32);
    EXPECT_EQ(d.bytesPerLine, 32);
    EXPECT_FALSE(d.otherBoxEnabled());
}

TEST(MemoryToFileDlgTest, OkNeedsANameAPositiveOtherCountForTextAndAValidRange) {
    // perLineAfter is compared only when OK succeeds, so the refused rows carry a 0 that says
    // nothing about the dialog.
    struct Case {
        std::string name;
        int format;
        std::string other, end;
        std::string message;
        int kind;
        int perLineAfter;
    };
    // "-3" and "7x" must be refused as a whole; a lenient parse would take 7 from the latter. In
    // the last row the count is fine and only the end, one past FFFF, is refused.
    const std::vector<Case> cases = {
        {"", 0, "12", "FF", "Please enter a file name.", XPROMPT_INFORMATION, 0},
        {"m.txt", 0, "0", "FF", "Invalid selection for bytes per line.", XPROMPT_INFORMATION, 0},
        {"m.txt", 0, "-3", "FF", "Invalid selection for bytes per line.", XPROMPT_INFORMATION, 0},
        {"m.txt", 0, "7x", "FF", "Invalid selection for bytes per line.", XPROMPT_INFORMATION, 0},
        {"m.bin", 2, "0", "FF", "", 0, 12},  // not a text file: the count is not looked at
        {"m.txt", 0, "24", "FF", "", 0, 24},
        {"m.txt", 0, "24", "10000", "Address range selected not valid.", XPROMPT_ERROR, 0},
    };
    for (const Case& c : cases) {
        Messages m;
        MemoryToFileDlg d;
        d.message = m.sink();
        d.fileName = c.name;
        d.fileFormat = c.format;
        d.startText = "0";
        d.endText = c.end;
        d.bytesPerLine = 12;
        d.initDialog();
        // Set after initDialog, as if typed in the open dialog. The 12 given earlier in
        // bytesPerLine is what the binary row must still hold after OK.
        d.otherBytesText = c.other;
        const bool ok = d.onOk();
        EXPECT_EQ(ok, c.message.empty()) << c.name << " " << c.other;
        if (!ok) {
            ASSERT_EQ(m.seen.size(), 1u);
            // The kind is compared along with the text: a missing name or a bad count is only
            // information, a bad range is an error.
            EXPECT_EQ(m.seen[0], std::make_pair(c.message, c.kind));
        } else {
            EXPECT_EQ(d.bytesPerLine, c.perLineAfter);
        }
    }
}

TEST(FileToMemoryDlgTest, HexZeroesAndLocksTheStartWhichTextUnlocksWithTheZerosKept) {
    Messages m;
    FileToMemoryDlg d;
    d.message = m.sink();
    d.addressDigits = 6;
    d.fileFormat = 0;
    d.startText = "ffa000";
    d.lowLimit = 0xFFA000;
    d.highLimit = 0xFFAFFF;
    EXPECT_TRUE(d.startBoxEnabled());
    // The name is checked although the addresses are valid. Unlike in MemoryToFileDlg, a missing
    // name is reported here as an error.
    EXPECT_FALSE(d.onOk());
    EXPECT_EQ(m.last(), "Please enter a file name.");
    EXPECT_EQ(m.seen.back().second, XPROMPT_ERROR);
    d.fileName = "mem.txt";
    EXPECT_TRUE(d.onOk());
    // OK also rewrites the typed "ffa000" in upper case.
    EXPECT_EQ(d.startText, "FFA000");

    d.chooseFormat(1);
    EXPECT_EQ(d.startText, "000000");
    EXPECT_FALSE(d.startBoxEnabled());
    d.chooseFormat(0);
    EXPECT_TRUE(d.startBoxEnabled());
    // Going back to text unlocks the box but does not bring FFA000 back. The zeros lie below
    // lowLimit, so the next OK is refused until a new start is typed.
    EXPECT_EQ(d.startText, "000000");
    EXPECT_FALSE(d.onOk());  // below the space
    EXPECT_EQ(m.last(), "Address range selected not valid.");
    EXPECT_EQ(d.browseTitle(), "File Name to Upload");
}

// A flash of a given size whose CRC requests are recorded.
struct FakeCrcDlg : CrcChecksumDlg {
    FakeCrcDlg(int block, bool handle, int64_t size) : CrcChecksumDlg(block, handle), size(size) {}
    int64_t size;
    bool target = true, connected = false;
    // connect() returns connectAnswer, where 0 means success and any other value leaves the fake
    // disconnected.
    int connectAnswer = 0, connects = 0, disconnects = 0;
    bool crcAnswer = true;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    bool hasTarget() override { return target; }
    int64_t flashSize() override { return size; }
    bool isConnected() override { return connected; }
    int connect() override {
        ++connects;
        connected = connectAnswer == 0;
        return connectAnswer;
    }
    void disconnect() override {
        ++disconnects;
        connected = false;
    }
    bool requestCrc(uint32_t& crc, uint32_t start, uint32_t length) override {
        // The request is recorded and crc filled in even when the answer is false, so a dialog
        // that ignored the return value would show C0FFEE and fail the test.
        requests.emplace_back(start, length);
        crc = 0xC0FFEE;
        return crcAnswer;
    }
};

TEST(CrcChecksumDlgTest, OpeningConnectsAndReadsTheWholeOfferedRange) {
    Messages m;
    FakeCrcDlg d(4096, true, 0x20000);
    d.message = m.sink();
    // Opening does the whole job: it connects because the fake starts disconnected, offers 0 to
    // size - 1 (20000 gives 1FFFF) and requests end - start + 1 = 20000 bytes.
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.connects, 1);
    EXPECT_EQ(d.startText, "0");
    EXPECT_EQ(d.endText, "1FFFF");
    ASSERT_EQ(d.requests.size(), 1u);
    EXPECT_EQ(d.requests[0], std::make_pair(0u, 0x20000u));
    EXPECT_EQ(d.crcText, "C0FFEE");
    d.close();
    EXPECT_EQ(d.disconnects, 1);

    FakeCrcDlg failing(4096, true, 0x20000);
    failing.connectAnswer = 1;
    // A refused connection makes initDialog fail before any CRC is requested.
    EXPECT_FALSE(failing.initDialog());
    EXPECT_TRUE(failing.requests.empty());

    FakeCrcDlg none(4096, false, -1);
    none.target = false;
    // Having no target is not a failure: the dialog still opens, with an empty end address and no
    // request.
    EXPECT_TRUE(none.initDialog());
    EXPECT_EQ(none.endText, "");
    EXPECT_TRUE(none.requests.empty());
}

TEST(CrcChecksumDlgTest, ReadRoundsToBlocksCutsAtTheFlashEndAndRefusesBadRanges) {
    struct Case {
        int block;
        std::string start, end;
        std::string message;
        uint32_t reqStart, reqLength;
        std::string endAfter;
    };
    // Lengths round up to whole blocks. 0..1000 is 4097 bytes, so two blocks of 4096, and the end
    // moves to 1FFF. With 3000-byte blocks, 0..1FFFE is 131071 bytes, so 44 blocks or 132000
    // bytes, which is cut to the flash's 131072. Text that is not hex gets the out-of-range
    // message. Block size -1 sends a request of start 0 and length 0.
    const std::vector<Case> cases = {
        {4096, "0", "1000", "", 0, 8192, "1FFF"},
        {4096, "0", "1FFFF", "", 0, 0x20000, "1FFFF"},
        {4096, "1F000", "1F001", "", 0x1F000, 0x1000, "1FFFF"},
        {3000, "0", "1FFFE", "", 0, 0x20000, "1FFFF"},  // 44 blocks would pass the end: cut
        {4096, "0", "20000", "Addresses are out of range. Address should be within 0 - 1FFFF", 0, 0, ""},
        {4096, "2000", "1000", "Start Address is greater than End Address.", 0, 0, ""},
        {4096, "800", "1000", "Start Address should be on 4K boundary", 0, 0, ""},
        {4096, "0", "1FFZZ", "Addresses are out of range. Address should be within 0 - 1FFFF", 0, 0, ""},
        {-1, "0", "1FFFF", "", 0, 0, "1FFFF"},
    };
    for (const Case& c : cases) {
        Messages m;
        FakeCrcDlg d(c.block, false, 0x20000);
        d.message = m.sink();
        d.startText = c.start;
        d.endText = c.end;
        // A leftover from an earlier read: a refused range must clear it, so that an old CRC is
        // never shown beside new addresses.
        d.crcText = "old";
        d.read();
        EXPECT_EQ(d.crcText.empty(), !c.message.empty() || c.block == -1) << c.start << ".." << c.end;
        if (!c.message.empty()) {
            EXPECT_EQ(m.last(), c.message);
            EXPECT_TRUE(d.requests.empty());
            // A refusal leaves the end as typed; it is rounded only when the request goes out.
            EXPECT_EQ(d.endText, c.end);
            continue;
        }
        ASSERT_EQ(d.requests.size(), 1u);
        EXPECT_EQ(d.requests[0], std::make_pair(c.reqStart, c.reqLength));
        EXPECT_EQ(d.endText, c.endAfter);
        // With block size -1 the CRC goes to resultLine, and crcText stays empty.
        if (c.block == -1) EXPECT_EQ(d.resultLine, "CRC = 0xC0FFEE");
    }

    // A failed request shows nothing; block size 0 asks nothing.
    FakeCrcDlg failed(4096, false, 0x20000);
    failed.crcAnswer = false;
    failed.startText = "0";
    failed.endText = "FFF";
    failed.read();
    EXPECT_EQ(failed.crcText, "");
    FakeCrcDlg zero(0, false, 0x20000);
    zero.startText = "0";
    zero.endText = "FFF";
    zero.read();
    EXPECT_TRUE(zero.requests.empty());
}

// One Intel hex record with its checksum.
std::string record(int type, uint32_t address, const std::vector<int>& bytes) {
    // The sum covers the count, both address bytes, the type and the data; the last byte brings
    // the total to 0 modulo 256. The end record has sum 1, so its checksum is FF and the line
    // reads :00000001FF.
    int sum = static_cast<int>(bytes.size()) + static_cast<int>((address >> 8) & 0xFF) +
              static_cast<int>(address & 0xFF) + type;
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), address & 0xFFFF, type);
    std::string line = buf;
    for (int b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    // The outer mask matters when the sum is a multiple of 256: 256 - 0 would print as "100",
    // three digits instead of "00".
    std::snprintf(buf, sizeof buf, "%02X", (256 - (sum & 0xFF)) & 0xFF);
    return line + buf + "\n";
}

TEST(CheckSumDlgTest, SumsDataBytesMaskedToTheAddressWidth) {
    TempDir dir;
    // 0xFF * 300 + 0x12 + 0x34 + 0x56 = 0x12AD4 + 0x9C = 0x12B70 -- past 16 bits, so the mask shows.
    std::vector<int> ff(100, 0xFF);
    const std::string good = dir / "good.hex";
    {
        // The inner block closes the stream, so the text is on disk before computeChecksum opens
        // the file.
        std::ofstream f(good);
        // The type 4 record carries bytes 00 01 that must not be added; counting them would give
        // 2B71. Addresses do not matter either: the block at 0 appears twice and is summed twice.
        f << record(0, 0, ff) << record(0, 100, ff) << record(4, 0, {0x00, 0x01}) << record(0, 0, ff)
          << record(0, 0x200, {0x12, 0x34, 0x56}) << record(1, 0, {});
    }
    const std::string bad = dir / "bad.hex";
    {
        std::ofstream f(bad);
        std::string r = record(0, 0, {1, 2, 3});
        // The line ends in a newline, so size - 2 is the checksum's last digit. The bytes 1, 2, 3
        // give F7, which becomes F0.
        r[r.size() - 2] = r[r.size() - 2] == '0' ? '1' : '0';  // wrong record checksum
        f << r << record(1, 0, {});
    }
    ::mkfifo((dir / "pipe").c_str(), 0600);

    struct Case {
        std::string path;
        uint32_t mask;
        std::string result;
    };
    // The mask sets the printed width as well: FFFF gives four digits, FFFFFF six with a leading
    // zero. A file with a bad record is reported as invalid, while a path that is no readable
    // regular file yields an empty string.
    const std::vector<Case> cases = {
        {good, 0xFFFF, "0x2B70"},   {good, 0xFFFFFF, "0x012B70"},      {bad, 0xFFFF, "Invalid File"},
        {"", 0xFFFF, ""},           {dir / "missing.hex", 0xFFFF, ""}, {dir.path(), 0xFFFF, ""},
        {dir / "pipe", 0xFFFF, ""},  // would block a reader for ever
    };
    for (const Case& c : cases) EXPECT_EQ(CheckSumDlg::computeChecksum(c.path, c.mask), c.result) << c.path;

    // Without a target the mask is 16 bits; the last file read is kept.
    EXPECT_EQ(CheckSumDlg::computeChecksum(good), "0x2B70");
    EXPECT_EQ(CheckSumDlg::keptFileName(), good);
    // A failed read must not replace the kept name.
    CheckSumDlg::computeChecksum(dir / "missing.hex");
    EXPECT_EQ(CheckSumDlg::keptFileName(), good);
}

}  // namespace
