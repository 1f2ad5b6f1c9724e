// velmoraide with its source windows, driven as a new user drives it (the
// mouse and keys through xdotool, the window by its title) on the test's
// virtual display: sum.asm opened with a double-click in the Project
// Workspace, edited and saved, the workspace bar widened, the IDE closed
// and started again with the bars where they were left and sum.asm open
// again; bookmarks of lines 1 and 3 back after File > Exit and a restart;
// the refusal to start without bin/EditHost.so, its box answered at once
// or late; the IDE ending when its window is closed with no project open.
// Pictures of each step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

using guitest::kIde;

class EditorProgramTest : public guitest::ExampleProgramTest {
protected:
    // The size the editing layout keeps for the dock of the workspace bar.
    std::string workspaceDockSize() const {
        const std::string text = coretest::readFile((user / "AppDockBars.wsp").string());
        std::smatch m;
        const std::regex bar("ClassName=WorkspaceBar\\n(?:[^\\n]*\\n)*?DockSize=(dock_size\\([^\\n]*)");
        if (!std::regex_search(text, m, bar)) {
            // The keys of a bar stand in key order: DockSize before ClassName.
            const std::regex before("DockSize=(dock_size\\(4[^\\n]*)\\n(?:[^\\n]*\\n)*?ClassName=WorkspaceBar");
            if (!std::regex_search(text, m, before)) return std::string();
        }
        return m[1];
    }
};

TEST_F(EditorProgramTest, ASourceIsEditedAndTheLayoutAndOpenSourcesComeBackNextTime) {
    Program ide;
    // sum.asm opened with a double-click in the Project Workspace (its
    // second row): a new copy's workspace names no open source.
    std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_EQ(guitest::windowTitle(window), "sum -- Velmora - Draxi -- sum.asm") << ide.output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    guitest::saveScreenshot("program-01-sum-opened");

    // To the line after LDIR, " DB 256" typed, saved.
    ASSERT_TRUE(gotoLine(window, 25)) << ide.output();
    guitest::xdotool({"type", " DB 256"});
    guitest::sendKeys(window, {"Return"});
    ASSERT_TRUE(titleBecomes(window, "sum -- Velmora - Draxi -- sum.asm*")) << guitest::windowTitle(window);
    guitest::saveScreenshot("program-02-typed");
    guitest::sendKeys(window, {"ctrl+s"});
    ASSERT_TRUE(titleBecomes(window, "sum -- Velmora - Draxi -- sum.asm")) << guitest::windowTitle(window);
    const std::string saved = coretest::readFile((project / "sum.asm").string());
    EXPECT_NE(saved.find("        LDIR\n DB 256\n"), std::string::npos) << saved;

    // The workspace bar made wider by its splitter, then File > Exit.
    const int sash = x + 184;
    guitest::xdotool({"mousemove", std::to_string(sash), std::to_string(y + 300)});
    guitest::settle(200);
    guitest::xdotool({"mousedown", "1"});
    guitest::settle(200);
    guitest::xdotool({"mousemove", std::to_string(sash + 60), std::to_string(y + 300)});
    guitest::settle(200);
    guitest::xdotool({"mousemove", std::to_string(sash + 130), std::to_string(y + 300)});
    guitest::settle(200);
    guitest::xdotool({"mouseup", "1"});
    guitest::settle(800);
    guitest::saveScreenshot("program-03-bar-widened");
    EXPECT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    ASSERT_TRUE(fs::exists(user / "AppDockBars.wsp"));
    ASSERT_TRUE(fs::exists(project / "sum.wsp"));
    EXPECT_NE(coretest::readFile((project / "sum.wsp").string()).find("DocPathName=./sum.asm"), std::string::npos);
    const std::string widened = workspaceDockSize();
    ASSERT_FALSE(widened.empty()) << coretest::readFile((user / "AppDockBars.wsp").string());

    // Next time: sum.asm open again and the bar as wide as it was left.
    Program second;
    ASSERT_TRUE(second.start(kIde, {projectFile()}, environment()));
    window = guitest::findWindow("^sum -- Velmora - Draxi", 90000);
    ASSERT_FALSE(window.empty()) << second.output();
    ASSERT_TRUE(titleBecomes(window, "sum -- Velmora - Draxi -- sum.asm")) << guitest::windowTitle(window);
    splashGone();
    guitest::settle(500);
    guitest::saveScreenshot("program-04-next-start");
    EXPECT_EQ(closeWithFileExit(second, window), 0) << second.output();
    EXPECT_EQ(workspaceDockSize(), widened);
}

TEST_F(EditorProgramTest, WithoutTheEditorControlTheStartUpStopsAfterTheWindow) {
    // An installation whose programs folder lacks EditHost.so.
    const fs::path install = fs::path(dir.path()) / "install";
    fs::create_directories(install / "bin");
    for (const char* tool : {"vexaasm", "vexalink", "OstraError.so"})
        fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / tool, install / "bin" / tool);
    for (const char* sub : {"config", "targets", "debugTools", "include", "lib", "src"})
        fs::create_directory_symlink(fs::path(VELMORA_BUILD_DIR) / sub, install / sub);
    std::vector<std::string> env = environment();
    env.push_back("VELMORA_HOME=" + install.string());
    // The box answered at once, with the start-up's picture still up, and
    // late, once the picture has gone by itself: each start ends with 1, the
    // status of a start-up that failed (an abort gave 134).
    for (const bool late : {false, true, false, true}) {
        SCOPED_TRACE(late ? "answered late" : "answered at once");
        Program ide;
        ASSERT_TRUE(ide.start(kIde, {}, env));
        // The main window shows first, then the box.
        const std::string frame = guitest::findWindow("^Velmora - Draxi$", 90000);
        EXPECT_FALSE(frame.empty()) << ide.output();
        // The box bears the name of the start-up's picture, which may still
        // show beside it: Return goes to each until the program ends.
        const std::string box = guitest::findWindow("^Velmora$", 90000);
        ASSERT_FALSE(box.empty()) << ide.output();
        guitest::settle(800);
        if (late) {
            // The picture's time (five seconds) runs out behind the box.
            guitest::settle(6000);
        } else {
            guitest::saveScreenshot("program-05-no-edithost");
        }
        const int status = answerStartupBox(ide);
        EXPECT_EQ(status, 1) << ide.output();
    }
}

// Bookmarks set with Ctrl+F2 on lines 1 and 3 of sum.asm are written to the
// project's workspace at File > Exit and come back into the window at the
// next start: a bookmark added then keeps them beside it, since the window
// stores the lines its margin marks.
TEST_F(EditorProgramTest, BookmarksOfLinesOneAndThreeComeBackAfterExitAndRestart) {
    Program ide;
    std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_EQ(guitest::windowTitle(window), "sum -- Velmora - Draxi -- sum.asm") << ide.output();
    for (int line : {1, 3}) {
        ASSERT_TRUE(gotoLine(window, line));
        guitest::sendKeys(window, {"ctrl+F2"});
    }
    guitest::saveScreenshot("program-06-bookmarks-set");
    ASSERT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    const fs::path workspace = project / "sum.wsp";
    EXPECT_NE(coretest::readFile(workspace.string()).find("sum.asm=0,2\n"), std::string::npos)
        << coretest::readFile(workspace.string());

    Program second;
    window = openSum(second);
    ASSERT_FALSE(window.empty()) << second.output();
    ASSERT_EQ(guitest::windowTitle(window), "sum -- Velmora - Draxi -- sum.asm") << second.output();
    guitest::saveScreenshot("program-07-bookmarks-after-restart");
    ASSERT_TRUE(gotoLine(window, 5));
    guitest::sendKeys(window, {"ctrl+F2"});
    ASSERT_EQ(closeWithFileExit(second, window), 0) << second.output();
    EXPECT_NE(coretest::readFile(workspace.string()).find("sum.asm=0,2,4\n"), std::string::npos)
        << coretest::readFile(workspace.string());
}

// With no project open (the one named on the command line is missing), the
// window's close box ends the program.
TEST_F(EditorProgramTest, ClosingTheWindowWithNoProjectOpenEndsTheProgram) {
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {(project / "missing.velmoraproj").string()}, environment()));
    const std::string window = guitest::findWindow("^Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());
    guitest::settle(500);
    guitest::saveScreenshot("program-08-no-project");
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(guitest::closeWindow(window));
    EXPECT_EQ(ide.wait(60000), 0) << ide.output();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    std::printf("ended %.2f s after the close\n", seconds);
}

}  // namespace
