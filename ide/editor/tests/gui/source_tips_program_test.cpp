// velmoraide's source window in a debug session, asked where the text is a
// comment, a string or a number: the mouse resting there shows no data tip
// and a right click offers no Go to Definition, while the same name in the
// code does both. The example gets three lines below its HALT that hold
// "result" in a comment and in a string, and a number, each where the
// code's "result" of the line above stands; the code case shows that the
// test sees a tip and the extra menu entry at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

// Where "result" of line 28 stands once Go to Line sent the caret there,
// and the height of a line. The lines added below HALT put their word at
// the same place: after two tabs, one character in.
const int nameX = 415, lineY = 363, lineHeight = 17;
const std::string kAdded = "\t\t; result\n\tDB\t\"result\"\n\tDB\t0000000001\n";
// The rows below line 28 of the comment, the string and the number.
const int commentRow = 2, stringRow = 3, numberRow = 4;

class SourceTipsProgramTest : public guitest::ExampleProgramTest {
protected:
    void SetUp() override {
        ExampleProgramTest::SetUp();
        const fs::path source = project / "sum.asm";
        std::string text = coretest::readFile(source.string());
        const std::string halt = "        HALT\n";
        const std::size_t at = text.find(halt);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + halt.size(), kAdded);
        coretest::writeFile(source.string(), text);
    }
    int rowY(int row) const { return y + lineY + row * lineHeight; }
    void rest(int row) {
        guitest::xdotool({"mousemove", std::to_string(x + nameX), std::to_string(rowY(row))});
        guitest::settle(300);
        guitest::xdotool({"mousemove", std::to_string(x + nameX + 2), std::to_string(rowY(row))});
    }
    // A pop-up of the program (a tip or a menu): it is named after the program.
    static bool popupShows(int timeoutMs) {
        return guitest::waitFor([] { return !guitest::findWindow("^velmoraide$", 0).empty(); }, timeoutMs);
    }
    // The height of the context menu a right click in the column opens, 0
    // when none opened; the menu is closed again.
    int menuHeight(const std::string& window, int row) {
        guitest::xdotool({"mousemove", std::to_string(x + nameX), std::to_string(rowY(row))});
        guitest::xdotool({"click", "3"});
        if (guitest::findWindow("^velmoraide$", 20000).empty()) return 0;
        guitest::settle(400);
        // The menu is the tallest of the program's pop-ups.
        int mh = 0;
        std::istringstream ids(guitest::xdotool({"search", "--onlyvisible", "--name", "^velmoraide$"}));
        for (std::string id; ids >> id;) {
            int wx = 0, wy = 0, ww = 0, wh = 0;
            if (guitest::windowGeometry(id, wx, wy, ww, wh)) mh = std::max(mh, wh);
        }
        guitest::saveScreenshot("srctips-menu-row-" + std::to_string(row));
        guitest::sendKeys(window, {"Escape"});
        guitest::windowGone("^velmoraide$", 20000);
        guitest::settle(300);
        return mh;
    }
    int x = 0, y = 0;
};

TEST_F(SourceTipsProgramTest, CommentsStringsAndNumbersGiveNoTipAndNoDefinition) {
    Program ide;
    const std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::sendKeys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    guitest::settle(2500);
    // A session stopped at a breakpoint on the first instruction.
    ASSERT_TRUE(gotoLine(window, 21));
    guitest::sendKeys(window, {"F9", "F5"});
    int width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));

    // The name in the code: a tip, once the session has stopped (asked
    // again until then, the caret sent back to line 28 each time, as the
    // stop may scroll the source).
    const bool tip = guitest::waitFor(
        [&] {
            if (!gotoLine(window, 28)) return false;
            rest(0);
            return popupShows(4000);
        },
        90000);
    EXPECT_TRUE(tip) << "no tip over the code's result";
    guitest::saveScreenshot("srctips-01-tip-in-code");
    guitest::xdotool({"mousemove", std::to_string(x + 700), std::to_string(y + 520)});
    guitest::xdotool({"click", "1"});
    ASSERT_TRUE(guitest::windowGone("^velmoraide$", 20000));
    ASSERT_TRUE(gotoLine(window, 28));
    // The same name in the comment, in the string; a number.
    for (int row : {commentRow, stringRow, numberRow}) {
        rest(row);
        EXPECT_FALSE(popupShows(2500)) << "a tip on row " << row;
        guitest::saveScreenshot("srctips-02-no-tip-row-" + std::to_string(row));
    }

    // The context menu: one entry more in the code (Go to Definition) than
    // in the comment.
    const int inCode = menuHeight(window, 0);
    const int inComment = menuHeight(window, commentRow);
    EXPECT_GT(inCode, 0);
    EXPECT_GT(inComment, 0);
    EXPECT_GT(inCode, inComment) << "the comment's menu offers as much as the code's";
    ide.kill();
}

}  // namespace
