// Tools > Customize in velmoraide itself, on the test's virtual display:
// tool tips switched off and large buttons on reach the tool bars at once,
// and the next start shows them so again. Pictures of each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

using guitest::Program;

class CustomizeProgramTest : public guitest::ExampleProgramTest {
protected:
    // Where the controls sit: the first tool-bar button small and large
    // from the main window's corner, the switches and OK from the dialog's.
    static constexpr int kSmallButton[2] = {25, 44}, kLargeButton[2] = {30, 50};
    static constexpr int kShowTips[2] = {21, 328}, kLarge[2] = {154, 328}, kOk[2] = {488, 373};
    // The mouse resting on a point shows a tip there: a pop-up of the
    // program (named after it) within a few seconds. The mouse leaves again.
    static bool tipShows(int x, int y, int timeoutMs = 3000) {
        // No pop-up left over from before (a tip of the dialog just closed
        // may still show on a loaded machine) is taken for the button's.
        guitest::windowGone("^velmoraide$", 20000);
        guitest::xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        guitest::settle(200);
        guitest::xdotool({"mousemove", std::to_string(x + 1), std::to_string(y + 1)});
        const bool shown = guitest::waitFor([] { return !guitest::findWindow("^velmoraide$", 0).empty(); }, timeoutMs);
        guitest::xdotool({"mousemove", std::to_string(x + 300), std::to_string(y + 400)});
        guitest::windowGone("^velmoraide$", 20000);
        return shown;
    }
    static void clickAt(int x, int y) {
        guitest::xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        guitest::xdotool({"click", "1"});
    }
};

TEST_F(CustomizeProgramTest, ToolTipsOffAndLargeButtonsReachTheToolBars) {
    Program ide;
    std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    // New File, the first button, shows its tip while the tips are on.
    // (A loaded machine may show the tip late: it is given its time.)
    EXPECT_TRUE(tipShows(x + kSmallButton[0], y + kSmallButton[1], 20000)) << "no tool tip before the change";
    guitest::saveScreenshot("customize-01-tool-tip");

    ASSERT_TRUE(openMenu(window, "alt+t"));
    guitest::sendKeys(window, {"c"});
    const std::string box = guitest::findWindow("^Customize$", 20000);
    ASSERT_FALSE(box.empty()) << ide.output();
    guitest::settle(600);
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(guitest::windowGeometry(box, bx, by, bw, bh));
    clickAt(bx + kShowTips[0], by + kShowTips[1]);
    clickAt(bx + kLarge[0], by + kLarge[1]);
    guitest::settle(300);
    guitest::saveScreenshot("customize-02-switches-changed");
    clickAt(bx + kOk[0], by + kOk[1]);
    ASSERT_TRUE(guitest::waitFor([] { return guitest::findWindow("^Customize$", 0).empty(); }, 20000));
    guitest::settle(800);
    guitest::saveScreenshot("customize-03-large-buttons");
    EXPECT_FALSE(tipShows(x + kLargeButton[0], y + kLargeButton[1])) << "a tool tip after they were switched off";
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();

    // The next start shows the bars as they were left.
    Program second;
    window = openSum(second);
    ASSERT_FALSE(window.empty()) << second.output();
    guitest::saveScreenshot("customize-04-next-start");
    EXPECT_FALSE(tipShows(x + kLargeButton[0], y + kLargeButton[1])) << "a tool tip after the restart";
    EXPECT_EQ(closeWithFileExit(second, window, 60000), 0) << second.output();
}

}  // namespace
