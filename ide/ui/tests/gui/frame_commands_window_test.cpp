// velmoraide's main-frame commands as a user meets them, on the test's
// virtual display: a command script named with "@" on the command line
// (the splash, the batch line on the Command page, the build, the exit
// status), a script whose name would end the batch command's quotes, and
// the Debug Windows submenu and the Debug menu before and during a
// simulator session. Pictures of each step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"
#include "hotkeywindowwx.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

using guitest::kIde;

class FrameCommandsWindowTest : public guitest::ExampleProgramTest {
protected:
    fs::path writeScript(const std::string& name) const {
        const fs::path script = fs::path(dir.path()) / name;
        coretest::writeFile(script.string(), "OPEN PROJECT \"" + projectFile() + "\"\nBUILD\nWAIT 3000\nEXIT\n");
        return script;
    }
    // Starts ide on the example project and waits for its main window (its
    // id in window) and for the start-up's picture to go.
    void startOnProject(Program& ide, std::string& window) {
        ASSERT_TRUE(ide.start(kIde, {projectFile()}, environment()));
        window = guitest::findWindow("^sum -- Velmora - Draxi$", 90000);
        ASSERT_FALSE(window.empty()) << ide.output();
        ASSERT_TRUE(splashGone());
    }
};

// The pointer moved to a place of the screen and its first button clicked
// there, with no wait after.
void clickThere(int x, int y) {
    guitest::xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    guitest::xdotool({"click", "1"});
}

TEST_F(FrameCommandsWindowTest, ScriptOnTheCommandLineBuildsTheProjectAndEnds) {
    const fs::path script = writeScript("build.cmd");
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {"@" + script.string()}, environment()));
    // The splash shows while the IDE starts.
    EXPECT_FALSE(guitest::findWindow("^Velmora$", 30000).empty()) << ide.output();
    guitest::settle(300);
    guitest::saveScreenshot("frame-01-splash");
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    // The Command page, which heads with the batch line of the script.
    const std::string window = guitest::findWindow("^sum -- Velmora - Draxi$", 5000);
    int x = 0, y = 0, width = 0, height = 0;
    if (!window.empty() && guitest::windowGeometry(window, x, y, width, height)) {
        clickThere(x + 533, y + 727);
    }
    guitest::settle(300);
    guitest::saveScreenshot("frame-02-script-built");
    EXPECT_EQ(ide.wait(60000), 0) << ide.output();
}

TEST_F(FrameCommandsWindowTest, TheSplashStaysAboveTheMainFrameWhileItShows) {
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {projectFile()}, environment()));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_FALSE(guitest::findWindow("^Velmora$", 30000).empty()) << ide.output();
    ASSERT_FALSE(guitest::findWindow("^sum -- Velmora - Draxi$", 90000).empty()) << ide.output();
    // Still there, in front of the frame shown after it, until its time
    // ends: on a loaded machine the start-up may outlast its five seconds,
    // and then the picture has gone by its timer, rightly.
    const bool splashThere = !guitest::findWindow("^Velmora$", 0).empty();
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(splashThere || since.count() >= 5000) << "gone " << since.count() << " ms after the start";
    guitest::saveScreenshot("frame-00-splash-over-the-frame");
    EXPECT_TRUE(splashGone());
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, AScriptNameHoldingAQuoteIsRefused) {
    const fs::path script = writeScript("odd\"name.cmd");
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {"@" + script.string()}, environment()));
    const std::string window = guitest::findWindow("^Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    // A script runs once the start-up's picture has gone: it is given its
    // time after that.
    ASSERT_TRUE(splashGone());
    guitest::settle(3000);
    guitest::saveScreenshot("frame-03-quoted-script-refused");
    // Nothing of the script ran: no project, no build, no exit.
    EXPECT_EQ(guitest::windowTitle(window), "Velmora - Draxi");
    EXPECT_FALSE(fs::exists(project / "Debug" / "sum.hex"));
    EXPECT_TRUE(ide.running());
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, BuildTypedIntoTheCommandBoxRuns) {
    Program ide;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    // The command box on the Command Processor bar, the second tool-bar row.
    clickThere(x + 200, y + 84);
    guitest::settle(400);
    guitest::xdotool({"type", "--delay", "40", "BUILD"});
    guitest::xdotool({"key", "Return"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    guitest::settle(2000);
    guitest::saveScreenshot("frame-06-build-from-the-command-box");
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, WhileBuildingStopBuildIsTheOnlyBuildCommand) {
    // An installation of the test whose assembler takes its time: every file
    // of the build's own, the assembler a stand-in that waits first.
    const fs::path home = fs::path(dir.path()) / "install";
    fs::create_directories(home / "bin");
    for (const char* folder : {"config", "targets", "debugTools", "include", "lib", "src"})
        if (fs::exists(fs::path(VELMORA_BUILD_DIR) / folder))
            fs::create_directory_symlink(fs::path(VELMORA_BUILD_DIR) / folder, home / folder);
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_BUILD_DIR) / "bin"))
        if (entry.path().filename() != "vexaasm")
            fs::create_symlink(entry.path(), home / "bin" / entry.path().filename());
    const fs::path assembler = home / "bin" / "vexaasm";
    coretest::writeFile(assembler.string(),
                        "#!/bin/sh\nsleep 6\nexec '" + std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm' \"$@\"\n");
    fs::permissions(assembler, fs::perms::owner_all, fs::perm_options::add);
    Program ide;
    std::vector<std::string> env = environment();
    env.push_back("VELMORA_HOME=" + home.string());
    ASSERT_TRUE(ide.start((home / "bin" / "velmoraide").string(), {projectFile()}, env));
    const std::string window = guitest::findWindow("^sum -- Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    guitest::sendKeys(window, {"F7"});
    guitest::settle(1500);
    // The Build menu while the assembler waits.
    clickThere(x + 213, y + 12);
    guitest::settle(800);
    guitest::saveScreenshot("frame-13-building-only-stop-build");
    EXPECT_FALSE(fs::exists(project / "Debug" / "sum.hex"));
    guitest::sendKeys(window, {"Escape"});
    EXPECT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    ide.kill();
}

// F1 in the main window: with the keyboard in the Project Workspace (where
// it is when the project opens) the workspace's topic; with the keyboard in
// a window of the frame's own (the Command Processor's box on its tool bar),
// the main window's topic.
TEST_F(FrameCommandsWindowTest, F1InTheMainWindowOpensItsHelpAt1360x860) {
    Program ide;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    auto helpTitled = [&](const std::string& title) {
        guitest::sendKeys(window, {"F1"});
        const std::string help = guitest::findWindow("^Help: ", 30000);
        if (help.empty()) return std::string();
        guitest::waitFor([&] { return guitest::windowTitle(help) == title; }, 20000);
        return help;
    };
    // The workspace's tree, clicked.
    guitest::clickAt(x + 60, y + 160);
    std::string help = helpTitled("Help: Project Workspace");
    ASSERT_FALSE(help.empty()) << ide.output();
    EXPECT_EQ(guitest::windowTitle(help), "Help: Project Workspace");
    guitest::sendKeys(help, {"Escape"});
    ASSERT_TRUE(guitest::windowGone("^Help: ", 20000));
    // The Command Processor's box, clicked.
    guitest::clickAt(x + 200, y + 85);
    help = helpTitled("Help: The main window");
    ASSERT_FALSE(help.empty()) << ide.output();
    EXPECT_EQ(guitest::windowTitle(help), "Help: The main window");
    guitest::settle(800);
    guitest::saveScreenshot("frame-14-f1-help-main-window");
    guitest::sendKeys(help, {"Escape"});
    ASSERT_TRUE(guitest::windowGone("^Help: ", 20000));
    // The help's first show laid out nothing in too little room: the window
    // library wrote no complaint.
    const std::string output = ide.output();
    for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-GObject-WARNING", "GLib-GObject-CRITICAL"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << output;
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, HotKeysSortByTheirColumnAndAboutListsTheTools) {
    Program ide;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    ASSERT_TRUE(openMenu(window, "alt+h"));
    guitest::sendKeys(window, {"k"});
    const std::string keys = guitest::findWindow("^Help Keyboard$", 30000);
    ASSERT_FALSE(keys.empty()) << ide.output();
    guitest::settle(800);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(keys, x, y, width, height));
    // A click on the "Hot keys" header, then Close. The columns are as wide
    // as their texts: the same window made here, on the same display and
    // fonts, says where the header starts.
    int header = 0;
    {
        HotKeyWindow probe(nullptr);
        header = probe.list()->GetColumnWidth(0) + probe.list()->GetColumnWidth(1);
    }
    clickThere(x + 6 + header + 30, y + 58);
    guitest::settle(800);
    guitest::saveScreenshot("frame-07-hot-keys-by-key");
    clickThere(x + width - 50, y + 22);
    // The box closed before the main window takes the next key.
    ASSERT_TRUE(guitest::windowGone("^Help Keyboard$", 20000));
    ASSERT_TRUE(openMenu(window, "alt+h"));
    guitest::sendKeys(window, {"a"});
    EXPECT_FALSE(guitest::findWindow("^Velmora - Draxi$", 30000).empty()) << ide.output();
    guitest::settle(5000);  // the tools answer
    guitest::saveScreenshot("frame-08-about");
    guitest::sendKeys(window, {"Escape"});
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, CustomizeShowsTheToolBarsAndTheCommandGroups) {
    Program ide;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    // Tools, then its Customize entry below Calculate File Checksum and the
    // separator.
    clickThere(x + 320, y + 12);
    // The entry is clicked once the menu shows (a window named after the program).
    ASSERT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::settle(300);
    guitest::saveScreenshot("frame-10-tools-menu");
    clickThere(x + 365, y + 63);
    const std::string sheet = guitest::findWindow("^Customize$", 30000);
    ASSERT_FALSE(sheet.empty()) << ide.output();
    guitest::settle(800);
    guitest::saveScreenshot("frame-11-customize-toolbars");
    // The Commands tab, then the second group (the Find bar's buttons).
    ASSERT_TRUE(guitest::windowGeometry(sheet, x, y, width, height));
    clickThere(x + 150, y + 26);
    guitest::settle(800);
    clickThere(x + 60, y + 105);
    guitest::settle(800);
    guitest::saveScreenshot("frame-12-customize-commands");
    guitest::sendKeys(sheet, {"Escape"});
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, HelpTopicsOpensTheHelpBook) {
    Program ide;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    ASSERT_TRUE(openMenu(window, "alt+h"));
    guitest::sendKeys(window, {"h"});
    const std::string help = guitest::findWindow("^Help: Velmora IDE$", 30000);
    ASSERT_FALSE(help.empty()) << ide.output();
    guitest::xdotool({"windowraise", help});
    guitest::settle(1000);
    guitest::saveScreenshot("frame-09-help-topics");
    ide.kill();
}

TEST_F(FrameCommandsWindowTest, DebugWindowsAreGreyedBeforeTheFirstSessionAndF5StartsOne) {
    Program ide;
    std::string window;
    // The start-up done (its picture gone) before the menu's key.
    ASSERT_NO_FATAL_FAILURE(startOnProject(ide, window));
    // View > Debug Windows before any session.
    ASSERT_TRUE(openMenu(window, "alt+v"));
    guitest::sendKeys(window, {"d"});
    guitest::settle(600);
    guitest::saveScreenshot("frame-04-debug-windows-greyed");
    guitest::sendKeys(window, {"Escape", "Escape", "Escape"});
    // The menus closed before F7 goes to the main window.
    ASSERT_TRUE(guitest::windowGone("^velmoraide$", 20000));
    // Built with F7, then F5 with the simulator starts the session.
    guitest::sendKeys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    guitest::settle(2500);
    guitest::sendKeys(window, {"F5"});
    guitest::settle(6000);
    ASSERT_TRUE(openMenu(window, "alt+d"));
    guitest::settle(600);
    guitest::saveScreenshot("frame-05-debug-menu-in-session");
    guitest::sendKeys(window, {"Escape", "Escape"});
    ide.kill();
}

}  // namespace
