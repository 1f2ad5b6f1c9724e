// The Debugger page of Project Settings in velmoraide itself, on a new
// VexaP53 project blinky made by projtool: the default target's Setup with
// a 20 MHz system clock, OK, and the changed settings saved as MyBoard in
// the project through "Save settings"; the default target file stays as it
// was, the project's configuration names MyBoard once the dialog is closed
// with OK; Configure Flash and Copy of the default target open their
// windows. Every window is waited for by its title before it is driven.
// Pictures of each step.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

const std::string kIde = std::string(VELMORA_BUILD_DIR) + "/bin/velmoraide";

// Where the controls sit, from the top left corner of their dialog.
struct Spot {
    int x, y;
};
constexpr Spot kDebuggerItem{71, 380}, kTargetSetup{253, 408}, kTargetCopy{435, 408}, kSecondRow{300, 137},
    kSettingsOk{701, 596};
constexpr Spot kSystemClock{602, 370}, kWaitStates{602, 166}, kConfigureOk{542, 487}, kConfigureFlash{419, 435};
constexpr Spot kSaveName{331, 112}, kSave{363, 156};

class DebuggerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = fs::path(dir.path()) / "user";
        folder = fs::path(dir.path()) / "blinky";
        fs::create_directories(user);
        fs::create_directories(folder);
        Program projtool;
        ASSERT_TRUE(projtool.start(std::string(VELMORA_BUILD_DIR) + "/bin/projtool",
                                   {"new", (folder / "blinky").string(), "Standard", "Executable", "VexaP53"},
                                   environment()));
        ASSERT_EQ(projtool.wait(60000), 0) << projtool.output();
        ASSERT_TRUE(fs::exists(projectFile()));
    }
    std::vector<std::string> environment() const { return {"VELMORA_CONFIG_HOME=" + user.string()}; }
    std::string projectFile() const { return (folder / "blinky.velmoraproj").string(); }

    // The dialog of that title once it shows, with the keyboard given to it
    // (a virtual display has no window manager to do that).
    static std::string dialog(const std::string& title, Spot& at) {
        const std::string box = guitest::findWindow(title, 20000);
        if (box.empty()) return box;
        guitest::settle(500);
        int width = 0, height = 0;
        guitest::windowGeometry(box, at.x, at.y, width, height);
        guitest::xdotool({"windowfocus", "--sync", box});
        return box;
    }
    static void clickAt(const Spot& origin, const Spot& offset) {
        guitest::xdotool({"mousemove", std::to_string(origin.x + offset.x), std::to_string(origin.y + offset.y)});
        guitest::xdotool({"click", "1"});
        guitest::settle(300);
    }
    // Clicks into an edit, replaces its text and leaves it with Tab.
    static void typeInto(const Spot& origin, const Spot& offset, const std::string& text) {
        clickAt(origin, offset);
        guitest::xdotool({"key", "ctrl+a"});
        guitest::xdotool({"type", text});
        guitest::xdotool({"key", "Tab"});
        guitest::settle(400);
    }
    static bool gone(const std::string& title) {
        return guitest::waitFor([&] { return guitest::findWindow(title, 0).empty(); }, 20000);
    }

    coretest::FileDir dir;
    fs::path user, folder;
};

TEST_F(DebuggerProgramTest, DefaultTargetSetupSavesMyBoardInTheProject) {
    const fs::path defaultTarget = fs::path(VELMORA_BUILD_DIR) / "targets" / "VexaP53_Eval.ttgt";
    ASSERT_TRUE(fs::exists(defaultTarget));
    const std::string defaultBefore = coretest::readFile(defaultTarget.string());
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {projectFile()}, environment()));
    const std::string window = guitest::findWindow("^blinky -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    // The start-up picture stays above the main window for its few seconds.
    ASSERT_TRUE(guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000));
    guitest::settle(500);

    guitest::sendKeys(window, {"alt+F7"});
    Spot settings{};
    ASSERT_FALSE(dialog("^Project Settings$", settings).empty()) << ide.output();
    clickAt(settings, kDebuggerItem);
    guitest::settle(500);
    guitest::saveScreenshot("debugger-program-01-page");

    clickAt(settings, kTargetSetup);
    Spot configure{};
    ASSERT_FALSE(dialog("^Configure Target -- VexaP53_Eval$", configure).empty()) << ide.output();
    // Configure Flash: the shipped part offers its internal flash; Cancel.
    clickAt(configure, kConfigureFlash);
    Spot flash{};
    ASSERT_FALSE(dialog("^Target Flash Settings$", flash).empty()) << ide.output();
    guitest::saveScreenshot("debugger-program-02-target-flash");
    guitest::xdotool({"key", "Escape"});
    ASSERT_TRUE(gone("^Target Flash Settings$"));
    guitest::xdotool({"windowfocus", "--sync", guitest::findWindow("^Configure Target", 0)});
    typeInto(configure, kSystemClock, "20000000");
    // The wait-state list open, its recommendation for 20 MHz marked.
    clickAt(configure, kWaitStates);
    guitest::settle(500);
    guitest::saveScreenshot("debugger-program-03-wait-states");
    guitest::xdotool({"key", "Escape"});
    guitest::settle(300);
    clickAt(configure, kConfigureOk);

    Spot save{};
    ASSERT_FALSE(dialog("^Save settings$", save).empty()) << ide.output();
    typeInto(save, kSaveName, "MyBoard");
    guitest::saveScreenshot("debugger-program-04-save-settings");
    clickAt(save, kSave);
    ASSERT_TRUE(gone("^Save settings$")) << ide.output();
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(folder / "MyBoard.ttgt"); }, 20000));
    guitest::settle(500);
    guitest::saveScreenshot("debugger-program-05-myboard-ticked");

    // Copy of the default target, the second row: its window, then Cancel.
    clickAt(settings, kSecondRow);
    clickAt(settings, kTargetCopy);
    Spot copy{};
    ASSERT_FALSE(dialog("^Target Copy or Move$", copy).empty()) << ide.output();
    guitest::saveScreenshot("debugger-program-06-copy");
    guitest::xdotool({"key", "Escape"});
    ASSERT_TRUE(gone("^Target Copy or Move$"));

    clickAt(settings, kSettingsOk);
    ASSERT_TRUE(gone("^Project Settings$")) << ide.output();
    // File > Save Project writes the configuration the dialog changed.
    guitest::sendKeys(window, {"alt+f"});
    ASSERT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::sendKeys(window, {"j"});
    ASSERT_TRUE(guitest::waitFor(
        [&] { return coretest::readFile(projectFile()).find(">MyBoard<") != std::string::npos; }, 20000));
    ide.kill();

    const std::string copied = coretest::readFile((folder / "MyBoard.ttgt").string());
    EXPECT_NE(copied.find("20000000"), std::string::npos);
    EXPECT_EQ(coretest::readFile(defaultTarget.string()), defaultBefore);
}

}  // namespace
