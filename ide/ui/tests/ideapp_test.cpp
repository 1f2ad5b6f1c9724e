// The application's start-up and shut-down, headless: the family order, the
// refusal without the tools INI, the settings file made at the first start,
// the project named on the command line (and a missing one), the title,
// the recent projects and the window placement kept between runs.
#include <gtest/gtest.h>

#include <fstream>

#include "editorlangconfig.h"
#include "headless.h"
#include "ideapp.h"
#include "project.h"
#include "ui_fixture.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xprojectregistry.h"
#include "xuinifile.h"

namespace {

using namespace uitest;

// The configuration folder of an installation with only the files the
// test puts there.
struct FamilyInstall {
    FamilyInstall() : install(false) {}
    // The stream is a temporary, so the file is written and closed when the statement ends, before
    // detectCpuFamily looks for it. A failed open is not reported here and would show up only as a
    // wrong family.
    void touch(const char* name) { std::ofstream(install.root / "config" / name) << "[General]\n"; }
    Installation install;
};

// Each block has its own installation, so a file made for one case cannot decide the next.
TEST(IdeStartup, FamilyOrderTirraDraxiMorvaPella) {
    {
        // Pella is written before Draxi and Draxi still wins; Tirra is written last and then beats
        // Draxi. The answer follows a fixed order of families, not the order in which the files
        // were made.
        FamilyInstall f;
        f.touch("pella_tools.ini");
        f.touch("draxi_tools.ini");
        EXPECT_EQ(HeadlessIde::detectCpuFamily(), "Draxi");
        f.touch("tirra_tools.ini");
        EXPECT_EQ(HeadlessIde::detectCpuFamily(), "Tirra");
    }
    {
        FamilyInstall f;
        f.touch("morva_tools.ini");
        f.touch("pella_tools.ini");
        EXPECT_EQ(HeadlessIde::detectCpuFamily(), "Morva");
    }
    {
        // Draxi is also the answer when no tools INI exists, so this result does not prove that
        // its file is there. The start-up checks for the file itself, as
        // NoToolsIniEndsTheStartUpNamingTheFile shows.
        FamilyInstall f;
        EXPECT_EQ(HeadlessIde::detectCpuFamily(), "Draxi");
    }
}

class IdeAppTest : public ::testing::Test {
protected:
    // The factory hands out a plain pointer to the fixture's view. The view outlives the
    // application because each test makes its IDEApp as a local, which is gone before the
    // fixture's members are.
    IDEApp::FrameViewFactory factory() {
        return [this](MainFrame&) -> IMainFrameView* { return &view; };
    }
    Installation install;
    ToolkitScope ui;
    FakeFrameView view;
};

TEST_F(IdeAppTest, NoToolsIniEndsTheStartUpNamingTheFile) {
    fs::remove(install.root / "config" / "Draxi_tools.ini");
    IDEApp app;
    EXPECT_FALSE(app.initInstance({}, factory(), SW_SHOWNORMAL));
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    const std::string expected = "Unable to initialize target-specific parameters.\nThe required file [" +
                                 (install.root / "config" / "Draxi_tools.ini").string() +
                                 "] is missing or invalid.\n\nThe following errors were encountered:\n\n"
                                 "File not found.\n\nShutting down.";
    EXPECT_EQ(ui.toolkit.boxes[0], expected);
    // The mask 0xF0 keeps the icon bits of the message box style, so the choice of buttons, held
    // in the low four bits, is not compared.
    EXPECT_EQ(ui.toolkit.styles[0] & 0xF0, MB_ICONSTOP);
    EXPECT_EQ(mainFrame(), nullptr);
}

TEST_F(IdeAppTest, StartsWithTheFrameAndMakesTheSettingsFile) {
    const fs::path settings = install.user / "AppOptions.ini";
    // Checked first, so that the file found later can only have come from the start-up and not
    // from the installation the fixture lays out.
    EXPECT_FALSE(fs::exists(settings));
    {
        IDEApp app;
        ASSERT_TRUE(app.initInstance({}, factory(), SW_SHOWNORMAL)) << app.lastStartupError();
        EXPECT_TRUE(fs::exists(settings));  // before anything is stored in it
        EXPECT_EQ(mainFrame(), app.mainFrame());
        EXPECT_EQ(view.title, "Velmora - Draxi");
        EXPECT_EQ(view.status.position, "Ln 1, Col 1");
        EXPECT_EQ(view.shown, (std::vector<int>{SW_SHOWNORMAL}));
        // The upper-case extension finds the C section. An empty extension and one without a
        // section of its own, such as .txt, both end in the section for other files.
        EXPECT_EQ(app.getEditorSection(".C"), "Editor\\C Files");
        EXPECT_EQ(app.getEditorSection(".inc"), "Editor\\Assembly Files");
        EXPECT_EQ(app.getEditorSection(""), "Editor\\Other Files and Windows");
        EXPECT_EQ(app.getEditorSection(".txt"), "Editor\\Other Files and Windows");
        // Every acquire needs its release, and the pointer is not used after it.
        EditorLangConfig* languages = EditorLangConfig::acquire();
        EXPECT_EQ(languages->languages.size(), 4u);
        EditorLangConfig::release();
        EXPECT_EQ(app.helpFile(), (install.root / "bin" / "VelmoraIde.htb").string());
        app.exitInstance();
    }
    EXPECT_EQ(mainFrame(), nullptr);
}

TEST_F(IdeAppTest, ProjectOnTheCommandLineOpensAndIsKeptAsRecent) {
    const fs::path sum = install.copySum() / "sum.velmoraproj";
    // The last four numbers are the window's left, top, right and bottom edges. The second start
    // reads back 40 as the left and 750 as the bottom.
    view.placement = WindowPlacement{0, SW_SHOWNORMAL, -1, -1, -1, -1, 40, 50, 940, 750};
    {
        // The block ends the first application completely before the second one is made, so the
        // two share nothing but what was stored.
        IDEApp app;
        ASSERT_TRUE(app.initInstance({sum.string()}, factory(), SW_SHOWNORMAL));
        ui.toolkit.runPending();
        EXPECT_EQ(view.title, "sum -- Velmora - Draxi");
        ASSERT_EQ(app.mainFrame()->recentProjects().size(), 1u);
        EXPECT_EQ(app.mainFrame()->recentProjects().front(), sum.string());
        EXPECT_EQ(view.combo, (std::vector<std::string>{"Debug", "Release"}));
        EXPECT_EQ(view.selected, "Debug");
        ASSERT_NE(view.workspace.page, nullptr);
        EXPECT_EQ(view.workspace.pageName, "sum");
        // The shut-down runs in this order: the frame agrees to close and destroys its view, the
        // application is told that the frame is gone, and only then does it exit.
        EXPECT_TRUE(app.mainFrame()->onClose());
        EXPECT_TRUE(view.destroyed);
        app.frameDestroyed();
        app.exitInstance();
    }
    // The next start: the placement and the list come back.
    FakeFrameView next;
    // This start gets a new view and no arguments, so the placement and the recent project can
    // only come from the stored settings. The view is declared before the application and
    // therefore outlives it.
    IDEApp app;
    ASSERT_TRUE(app.initInstance(
        {}, [&](MainFrame&) -> IMainFrameView* { return &next; }, SW_SHOWNORMAL));
    EXPECT_TRUE(next.placementSet);
    EXPECT_EQ(next.placement.left, 40);
    EXPECT_EQ(next.placement.bottom, 750);
    const std::vector<MenuEntry> menu = app.mainFrame()->updateRecentProjectsMenu();
    ASSERT_EQ(menu.size(), 1u);
    // The ampersand makes the digit the entry's access key; the numbering starts at 1.
    EXPECT_EQ(menu[0].text, "&1 " + sum.string());
    EXPECT_EQ(menu[0].id, 40130);
    EXPECT_EQ(next.title, "Velmora - Draxi");  // the last project is not reopened: the option is off
    app.exitInstance();
}

TEST_F(IdeAppTest, MissingProjectIsReportedOnTheMessagesPage) {
    IDEApp app;
    // A project that cannot be loaded does not fail the start-up: initInstance still returns true,
    // and the message is read after the queued work has run.
    ASSERT_TRUE(app.initInstance({(install.root / "nowhere.velmoraproj").string()}, factory(), SW_SHOWNORMAL));
    ui.toolkit.runPending();
    const std::string messages = view.output.panes.at(PANE_MESSAGES)->text;
    EXPECT_NE(messages.find("Unable to load the requested project."), std::string::npos) << messages;
    EXPECT_EQ(view.title, "Velmora - Draxi");
    EXPECT_TRUE(app.mainFrame()->recentProjects().empty());
    app.exitInstance();
}

TEST_F(IdeAppTest, ScriptArgumentIsQueuedAndOpensNoProject) {
    struct Runner : ICommandRunner {
        void runCommandFile(const std::string& path) override { files.push_back(path); }
        void runCommandText(const std::string&) override {}
        std::vector<std::string> files;
    } runner;
    // The runner is registered before the start-up queues the script and taken out again at the
    // end, because it lives on this test's stack.
    setCommandRunner(&runner);
    IDEApp app;
    ASSERT_TRUE(app.initInstance({"@build.cmd"}, factory(), SW_SHOWNORMAL));
    EXPECT_TRUE(runner.files.empty());  // not inside the start-up
    ui.toolkit.runPending();
    // The leading @ marks a script and is not part of its path: "@build.cmd" reaches the runner as
    // "build.cmd".
    EXPECT_EQ(runner.files, (std::vector<std::string>{"build.cmd"}));
    EXPECT_EQ(view.title, "Velmora - Draxi");
    app.exitInstance();
    setCommandRunner(nullptr);
}

}  // namespace
