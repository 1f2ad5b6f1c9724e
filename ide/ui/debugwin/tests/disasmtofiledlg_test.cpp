// The Save Disassembly To File dialog: the file name first, then the range
// within the code space.
#include <gtest/gtest.h>

#include "disasmtofiledlg.h"

namespace {

// One attempt at the dialog: the three texts as typed and the expected outcome. The two values are
// compared when message is null and ignored otherwise.
struct Case {
    const char* file;
    const char* start;
    const char* end;
    const char* message;  // null: accepted
    uint32_t startValue, endValue;
};

}  // namespace

TEST(DisasmToFileDlgTest, TheFileNameThenTheRangeWithinTheCodeSpace) {
    // The rejected ranges sit just past a rule: FF is one below the space, 10000 one above it, and
    // 200 to 1FF runs backwards. The nine-digit start has the value 0x100, which is in range, so
    // it is the text itself that is refused.
    const Case cases[] = {
        {"", "#10", "20", "Please enter a file name.", 0, 0},          // before the range is looked at
        {"d.txt", "100", "FFFF", nullptr, 0x100, 0xFFFF},              // both limits of the space
        {"d.txt", "", "", "Address range selected not valid.", 0, 0},  // empty is 0: below the space
        {"d.txt", "1ff", "2ab", nullptr, 0x1FF, 0x2AB},
        {"d.txt", "200", "1FF", "Address range selected not valid.", 0, 0},
        {"d.txt", "FF", "200", "Address range selected not valid.", 0, 0},
        {"d.txt", "100", "10000", "Address range selected not valid.", 0, 0},
        {"d.txt", "#100", "200", "Address range selected not valid.", 0, 0},
        {"d.txt", "100", "2 0", "Address range selected not valid.", 0, 0},
        {"d.txt", "000000100", "200", "Address range selected not valid.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "|" + c.start + "|" + c.end);
        DisasmToFileDlg d;
        d.lowerAddress = 0x100;
        d.upperAddress = 0xFFFF;
        std::string shown;
        // Stays -1 unless the dialog reports something, so a rejection without a message cannot
        // match either kind below.
        int kind = -1;
        d.message = [&](const std::string& text, int k) {
            shown = text;
            kind = k;
        };
        d.fileName = c.file;
        d.startText = c.start;
        d.endText = c.end;
        const bool ok = d.onOk();
        const bool expectOk = c.message == nullptr;
        EXPECT_EQ(ok, expectOk);
        if (expectOk) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(d.start(), c.startValue);
            EXPECT_EQ(d.end(), c.endValue);
        } else {
            EXPECT_EQ(shown, c.message);
            // A missing name is shown as information, a bad range as an error.
            EXPECT_EQ(kind, shown == "Please enter a file name." ? XPROMPT_INFORMATION : XPROMPT_ERROR);
            EXPECT_EQ(d.fileName, c.file);  // fields stay as typed
        }
    }
}

// With the lower limit at 0, the empty text that failed above as 0 is now inside the space. One
// dialog object is accepted twice, so the second onOk has to replace the values of the first.
TEST(DisasmToFileDlgTest, ASpaceFromZeroTakesEmptyTextsAndTheFirstUseRangeAndUpperCases) {
    DisasmToFileDlg d;
    d.lowerAddress = 0;
    d.upperAddress = 0xFFFF;
    // Both attempts must pass silently, so a message of either kind fails the test.
    d.message = [](const std::string& text, int) { ADD_FAILURE() << text; };
    d.fileName = "out.txt";
    EXPECT_TRUE(d.onOk());
    EXPECT_EQ(d.end(), 0u);
    d.startText = "0";
    d.endText = "ffff";
    EXPECT_TRUE(d.onOk());
    // Accepting rewrites the field itself in upper case, not just the parsed value.
    EXPECT_EQ(d.endText, "FFFF");
    EXPECT_EQ(d.end(), 0xFFFFu);
}
