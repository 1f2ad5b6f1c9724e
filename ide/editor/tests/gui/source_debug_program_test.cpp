// velmoraide's source window with the debugger, driven as a new user drives
// it on the test's virtual display: the sum example opened, built and run
// with the simulator from the editor (F9 on a line, F5 stopping there, F10),
// lines typed above the breakpoint, a data tip, bookmarks kept in the
// project's workspace across a restart, Alt+G on an include line and
// Ctrl+Shift+V, an abbreviation and Ctrl+M. Pictures of each step.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

using guitest::kIde;
// Where "result" of line 28 stands once the caret was sent there.
const int tipX = 415, tipY = 363;

class SourceDebugProgramTest : public guitest::ExampleProgramTest {
protected:
    void SetUp() override {
        ExampleProgramTest::SetUp();
        coretest::writeFile((project / "defs.inc").string(), "; definitions\n");
    }
};

TEST_F(SourceDebugProgramTest, BreakpointsRunControlTipsBookmarksAndIncludesFromTheEditor) {
    Program ide;
    std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_EQ(guitest::windowTitle(window), "sum -- Velmora - Draxi -- sum.asm") << ide.output();
    guitest::sendKeys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    guitest::settle(2500);

    // F9 on "LD HL, squares" (line 21), F5 stops there, F10 steps on.
    gotoLine(window, 21);
    guitest::sendKeys(window, {"F9"});
    guitest::settle(600);
    guitest::saveScreenshot("srcdebug-01-breakpoint-set");
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    // The mouse resting on "result" (line 28) shows its value, a pop-up
    // named after the program, once the target is stopped.
    auto dataTip = [&] {
        if (!gotoLine(window, 28)) return false;
        guitest::xdotool({"mousemove", std::to_string(x + tipX), std::to_string(y + tipY)});
        guitest::settle(300);
        guitest::xdotool({"mousemove", std::to_string(x + tipX + 2), std::to_string(y + tipY)});
        return !guitest::findWindow("^velmoraide$", 4000).empty();
    };
    // A click in the text takes the tip away.
    auto tipAway = [&] {
        guitest::xdotool({"mousemove", std::to_string(x + 700), std::to_string(y + 520)});
        guitest::xdotool({"click", "1"});
        return guitest::windowGone("^velmoraide$", 20000);
    };
    guitest::sendKeys(window, {"F5"});
    // Stopped at the breakpoint: the session answers the data tip (asked
    // again until it does, the caret sent back each time).
    ASSERT_TRUE(guitest::waitFor(dataTip, 90000)) << "the session never stopped: " << ide.output();
    ASSERT_TRUE(tipAway());
    guitest::saveScreenshot("srcdebug-02-stopped-at-breakpoint");
    guitest::sendKeys(window, {"F10"});
    guitest::settle(2500);
    guitest::saveScreenshot("srcdebug-03-stepped-over");

    // A loaded machine takes its time over the step: the tip waits for it.
    EXPECT_TRUE(guitest::waitFor(dataTip, 90000)) << "no data tip after the step";
    guitest::saveScreenshot("srcdebug-04-data-tip");
    ASSERT_TRUE(tipAway());

    // Two lines typed above the breakpoint move it down two lines.
    gotoLine(window, 20);
    guitest::saveScreenshot("srcdebug-05a-before-typing");
    guitest::xdotool({"type", "; one"});
    guitest::sendKeys(window, {"Return"});
    guitest::xdotool({"type", "; two"});
    guitest::sendKeys(window, {"Return"});
    guitest::settle(800);
    guitest::saveScreenshot("srcdebug-05-breakpoint-moved");

    // A bookmark on line 30, kept in the workspace.
    gotoLine(window, 30);
    guitest::sendKeys(window, {"ctrl+F2"});
    guitest::settle(500);

    // An include line typed and opened with Alt+G.
    gotoLine(window, 12);
    guitest::xdotool({"type", "        include \"defs.inc\""});
    guitest::settle(300);
    guitest::sendKeys(window, {"alt+g"});
    ASSERT_TRUE(titleBecomes(window, "sum -- Velmora - Draxi -- defs.inc")) << guitest::windowTitle(window);
    guitest::settle(800);
    guitest::saveScreenshot("srcdebug-06-include-opened");

    // Two copies, the older pasted from the ring.
    guitest::sendKeys(window, {"ctrl+a", "ctrl+c", "End"});
    guitest::xdotool({"type", "second copy"});
    guitest::sendKeys(window, {"shift+Home", "ctrl+c", "End", "Return"});
    guitest::sendKeys(window, {"ctrl+shift+v"});
    // The ring's menu shows before its keys go.
    EXPECT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::settle(300);
    guitest::saveScreenshot("srcdebug-07-ring-menu");
    guitest::sendKeys(window, {"Down", "Down", "Return"});
    guitest::windowGone("^velmoraide$", 20000);
    guitest::settle(300);
    guitest::saveScreenshot("srcdebug-08-ring-pasted");

    // An abbreviation made in the dialog, expanded with Ctrl+B.
    ASSERT_TRUE(openMenu(window, "alt+e"));
    guitest::sendKeys(window, {"Up", "Return"});  // its last entry
    const std::string dialog = guitest::findWindow("^Abbreviations$", 20000);
    ASSERT_FALSE(dialog.empty());
    guitest::settle(600);
    // The name box takes 24 characters: the 25th ("v") is refused.
    guitest::xdotool({"windowfocus", "--sync", dialog});
    guitest::xdotool({"type", "hdrabcdefghijklmnopqrstuv"});
    guitest::sendKeys(dialog, {"Tab", "Tab"});
    guitest::xdotool({"type", "        NOP"});
    guitest::settle(300);
    guitest::saveScreenshot("srcdebug-09-abbreviation-dialog");
    guitest::sendKeys(dialog, {"alt+a"});
    // Add keeps the abbreviation in the user's file.
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            return coretest::readFile((user / "Abbrev.ini").string()).find("[hdrabcdefghijklmnopqrstu]") !=
                   std::string::npos;
        },
        20000));
    guitest::sendKeys(dialog, {"alt+c"});
    // The dialog closed before the main window takes the next keys.
    ASSERT_TRUE(guitest::windowGone("^Abbreviations$", 20000));
    guitest::sendKeys(window, {"ctrl+End", "Return"});
    guitest::xdotool({"type", "HDRABCDEFGHIJKLMNOPQRSTU"});
    guitest::sendKeys(window, {"ctrl+b"});
    guitest::settle(600);
    guitest::saveScreenshot("srcdebug-10-abbreviation-expanded");
    const std::string abbreviations = coretest::readFile((user / "Abbrev.ini").string());
    EXPECT_NE(abbreviations.find("[hdrabcdefghijklmnopqrstu]\n        NOP"), std::string::npos) << abbreviations;
    EXPECT_EQ(abbreviations.find("stuv"), std::string::npos) << abbreviations;

    // Ctrl+M comments the selected line out, with the assembler's own
    // comment (an include file is assembly), Ctrl+S keeps it.
    guitest::sendKeys(window, {"ctrl+End", "Return"});
    guitest::xdotool({"type", "XOR A"});
    guitest::sendKeys(window, {"shift+Home", "ctrl+m"});
    guitest::settle(500);
    guitest::saveScreenshot("srcdebug-12-block-comment");
    guitest::sendKeys(window, {"ctrl+s"});
    ASSERT_TRUE(guitest::waitFor(
        [&] { return coretest::readFile((project / "defs.inc").string()).find("\n;XOR A") != std::string::npos; },
        20000))
        << coretest::readFile((project / "defs.inc").string());
    EXPECT_NE(coretest::readFile((project / "defs.inc").string()).find("NOP"), std::string::npos);
    ide.kill();
}

TEST_F(SourceDebugProgramTest, BookmarksComeBackWithTheProjectsWorkspace) {
    Program ide;
    std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(gotoLine(window, 30));
    guitest::sendKeys(window, {"ctrl+F2"});
    guitest::settle(500);
    ASSERT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    const std::string workspace = coretest::readFile((project / "sum.wsp").string());
    EXPECT_NE(workspace.find("[bookmarks]"), std::string::npos) << workspace;
    EXPECT_NE(workspace.find("=29"), std::string::npos) << workspace;

    Program second;
    window = openSum(second);
    ASSERT_FALSE(window.empty()) << second.output();
    gotoLine(window, 30);
    guitest::saveScreenshot("srcdebug-11-bookmark-after-restart");
    second.kill();
}

}  // namespace
