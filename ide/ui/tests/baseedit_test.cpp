// The read-only panes' text model: lines and their stored ends, the repair
// of line ends after loading, character classes and tokens, the colour runs
// of a line, and loading in blocks with its failures.
#include <gtest/gtest.h>

#include "baseedit.h"
#include "headless.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"

namespace {

using namespace uitest;

// The stored length counts the bytes of the line end while lineText leaves them out, so "ab" is 4
// long with CR LF, "cd" is 3 with LF, and "last" is 4 with no end at all.
TEST(BaseEditText, LinesKeepTheirStoredEnds) {
    BaseEdit edit;
    edit.setText("ab\r\ncd\nlast");
    ASSERT_EQ(edit.lineCount(), 3);
    EXPECT_EQ(edit.lineText(0), "ab");
    EXPECT_EQ(edit.storedLength(0), 4);
    EXPECT_EQ(edit.storedLength(1), 3);
    EXPECT_EQ(edit.storedLength(2), 4);
    EXPECT_EQ(edit.text(), "ab\r\ncd\nlast");
    edit.insertAtEnd(" line\r");
    edit.insertAtEnd("\nnext");  // the CR LF meets across two insertions
    EXPECT_EQ(edit.lineText(2), "last line");
    EXPECT_EQ(edit.storedLength(2), 11);
    EXPECT_EQ(edit.lineText(3), "next");
    edit.clear();
    EXPECT_EQ(edit.lineCount(), 1);
    EXPECT_EQ(edit.lineText(0), "");
}

// Each CR without an LF behind it gains one, and existing CR LF pairs stay as they are. In
// "a\r\rb" both CRs stand alone, so an empty line appears between a and b.
TEST(BaseEditRepair, LoneCarriageReturnsBecomeLineEnds) {
    struct Case {
        const char* text;
        bool repaired;
        const char* after;
    } cases[] = {
        {"one\r\ntwo\r\n", false, "one\r\ntwo\r\n"},
        {"one\ntwo\n", false, "one\ntwo\n"},  // LF alone is left as it is
        {"end\r", true, "end\r\n"},
        {"a\rb", true, "a\r\nb"},
        {"a\r\rb", true, "a\r\n\r\nb"},
        {"x\r\ny\rz\r\n", true, "x\r\ny\r\nz\r\n"},
    };
    for (const Case& c : cases) {
        BaseEdit edit;
        edit.setText(c.text);
        // Loading may have touched the flag; clearing it here lets the later check show whether
        // the repair itself changed the text.
        edit.setModified(false);
        edit.repairLineEnds();
        EXPECT_EQ(edit.lineEndsRepaired(), c.repaired) << c.text;
        EXPECT_EQ(edit.text(), c.after) << c.text;
        EXPECT_EQ(edit.isModified(), c.repaired) << c.text;
    }
}

// Classes are 0 for a blank, 1 for a delimiter and 2 for a word character. A code above one byte,
// 0x8140, falls under the delimiters.
TEST(BaseEditTokens, ClassesAndTokenEnds) {
    BaseEdit edit;
    EXPECT_EQ(edit.classifyChar(' ', true), 0);
    EXPECT_EQ(edit.classifyChar('\t', false), 1);
    EXPECT_EQ(edit.classifyChar('(', true), 1);
    EXPECT_EQ(edit.classifyChar('a', true), 2);
    EXPECT_EQ(edit.classifyChar(0x8140, true), 1);
    const std::string text = "   word_1(x)";
    const char* p = text.c_str();
    // The text is three blanks, the six characters of word_1, then the bracket at offset 9. The
    // returned pointer is one past the last character of the run.
    EXPECT_EQ(edit.findTokenEnd(p, text.size()), p + 3);          // the run of blanks
    EXPECT_EQ(edit.findTokenEnd(p + 3, text.size() - 3), p + 9);  // the word
    EXPECT_EQ(edit.findTokenEnd(p + 9, text.size() - 9), p + 9);  // a delimiter alone takes nothing
    EXPECT_EQ(edit.findTokenEnd(p + 3, 2), p + 5);                // no further than n bytes
    // Null input or no bytes gives null, unlike a delimiter, for which the start pointer itself
    // comes back.
    EXPECT_EQ(edit.findTokenEnd(nullptr, 4), nullptr);
    EXPECT_EQ(edit.findTokenEnd(p, 0), nullptr);
}

TEST(BaseEditColours, RunsCoverTheLineAndSpecialCharactersGetTheirColour) {
    BaseEdit edit;
    auto lang = std::make_unique<EditLanguage>(EditLanguage::defaultLanguage());
    // The colon is put into sets[4] and its colour 7 comes from categoryColour[3]; both must be
    // set before the move below hands the language to the pane.
    lang->sets[4].set(':');
    lang->categoryColour[3] = 7;
    edit.setLanguage(std::move(lang));
    edit.setText("ab: cd\n\nxyz");
    const LineColours* runs = edit.colourLine(0, 0);
    ASSERT_NE(runs, nullptr);
    // A run is a colour and a length: "ab" is 2 in colour 0, the colon 1 in colour 7, " cd" 3 in
    // colour 0. The lengths add up to the 6 characters of the line.
    EXPECT_EQ(*runs, (LineColours{colourRun(0, 2), colourRun(7, 1), colourRun(0, 3)}));
    EXPECT_EQ(edit.lineBeingColoured(), 1);
    // An empty line gets one empty run.
    ASSERT_NE(edit.colourLine(1, 0), nullptr);
    EXPECT_EQ(*edit.lineColours(1), (LineColours{colourRun(0, 0)}));
    // Going on from a column needs runs that end exactly there.
    EXPECT_EQ(edit.colourLine(2, 1), nullptr);
    edit.colourLine(2, 0);
    // The comparison is of pointers: the line's own stored runs are returned, not a copy. Column 3
    // is the length of "xyz".
    EXPECT_EQ(edit.colourLine(2, 3), edit.lineColours(2));  // at the end: unchanged
    // A line past the last one gives null.
    EXPECT_EQ(edit.colourLine(5, 0), nullptr);
    // Without a language nothing is coloured.
    BaseEdit bare;
    bare.setLanguage(nullptr);
    bare.setText("abc");
    EXPECT_EQ(bare.colourLine(0, 0), nullptr);
}

// Runs file loading inside a headless IDE, since failures are reported through its output broker.
// Members are built in the order written, so the installation and toolkit exist before SetUp
// creates the IDE.
class BaseEditFileTest : public ::testing::Test {
protected:
    // Keeps the texts of the "Notice" category and lets other messages pass unrecorded.
    struct Notices : XIOutputBrokerListener {
        bool messagePosted(const std::string& category, const XOutputMessage& m) override {
            if (category == "Notice") texts.push_back(m.text);
            return true;
        }
        void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
        std::vector<std::string> texts;
    };
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        ide->config()->getOutputBroker()->addListener(&notices);
    }
    void TearDown() override {
        // The listener is removed first, as the broker is reached through the IDE that the next
        // line destroys.
        ide->config()->getOutputBroker()->removeListener(&notices);
        ide.reset();
    }
    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    Notices notices;
    coretest::FileDir dir;
};

// At least 1000 bytes more than one block force a second read. Comparing the whole text would
// reveal a byte lost or doubled where the blocks join.
TEST_F(BaseEditFileTest, LargeFileReadsInBlocksAndIsRepaired) {
    std::string text;
    while (text.size() < BaseEdit::kReadBlock + 1000) text += "line of text\r\n";
    text += "tail\r";
    const std::string path = dir.write("big.txt", text);
    BaseEdit edit;
    ASSERT_TRUE(edit.openFile(path));
    EXPECT_TRUE(edit.lineEndsRepaired());
    EXPECT_EQ(edit.text(), text + "\n");
    // The repaired final CR LF opens one more, empty line, so "tail" is the last but one.
    EXPECT_EQ(edit.lineText(edit.lineCount() - 2), "tail");
    EXPECT_TRUE(notices.texts.empty());
}

TEST_F(BaseEditFileTest, UnreadableOrBinaryFileIsReported) {
    BaseEdit edit;
    EXPECT_FALSE(edit.openFile(dir.path("none.txt")));
    ASSERT_EQ(notices.texts.size(), 1u);
    EXPECT_EQ(notices.texts[0], "Unable to open the file, " + dir.path("none.txt") + "\r\n");
    std::string binary = "text";
    // The zero byte is appended on its own because a string built from a literal would end at it.
    binary += '\0';
    binary += "more";
    const std::string path = dir.write("bin.dat", binary);
    EXPECT_FALSE(edit.openFile(path));
    // The count includes the notice for the missing file, so the binary file added exactly one
    // more. The pane stays empty instead of keeping the part before the zero byte.
    EXPECT_EQ(notices.texts.size(), 2u);
    EXPECT_EQ(edit.text(), "");
}

}  // namespace
