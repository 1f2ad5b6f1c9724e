// The main frame's presenter: the recent projects, the title, the window
// placement, the close sequence with modified documents, files changed on
// disk, the configuration combo following the project, and a build of the
// bundled example whose assembler error reaches the Build page as a
// location line.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "buildrun.h"
#include "framedebugger.h"
#include "headless.h"
#include "project.h"
#include "ui_fixture.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"

namespace {

using namespace uitest;

// A document of the test's.
struct TestDocument : IDocument {
    TestDocument(std::string p, bool m) : path(std::move(p)), modified(m) {}
    std::string getTitle() override { return path.substr(path.find_last_of('/') + 1); }
    std::string getPathName() override { return path; }
    bool isModified() override { return modified; }
    void setModified(bool m) override { modified = m; }
    bool save() override {
        modified = false;
        return true;
    }
    void updateAllViews(int hint, void*) override { hints.push_back(hint); }
    int saveModifiedPrompt(int) override { return modified ? answer : 2; }
    IView* firstView() override { return nullptr; }
    std::string path;
    bool modified;
    int answer = 2;
    std::vector<int> hints;
};

struct TestDocuments : IDocumentHost {
    bool available() override { return true; }
    std::vector<IDocument*> documents() override {
        std::vector<IDocument*> all;
        for (auto& d : docs) all.push_back(d.get());
        return all;
    }
    IDocument* activeDocument() override { return docs.empty() ? nullptr : docs.front().get(); }
    std::vector<std::unique_ptr<TestDocument>> docs;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
    }
    void TearDown() override {
        waitForBuilds(30000);
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
        setDocumentHost(nullptr);
    }
    AppOptions* options() {
        Core* core = Core::acquire();
        AppOptions* o = core->getAppOptions();
        Core::release();
        return o;
    }
    bool open(const fs::path& project) {
        const bool ok = frame->openProject(project.string());
        ui.toolkit.runPending();
        return ok;
    }
    std::string buildPage() { return frame->getOutputBar()->getPane(PANE_BUILD)->model().text(); }
    void waitBuild() {
        ASSERT_TRUE(waitForBuilds(60000));
        ui.toolkit.runPending();
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    FakeFrameView view;
    std::unique_ptr<MainFrame> frame;
};

TEST_F(MainFrameTest, RecentProjectsAreEightAtMostNewestFirstOnceIgnoringCase) {
    for (int i = 1; i <= 9; ++i) frame->addRecentProject("/p/p" + std::to_string(i) + ".velmoraproj");
    ASSERT_EQ(frame->recentProjects().size(), 8u);
    EXPECT_EQ(frame->recentProjects().front(), "/p/p9.velmoraproj");
    EXPECT_EQ(frame->recentProjects().back(), "/p/p2.velmoraproj");
    frame->addRecentProject("/P/P5.VELMORAPROJ");
    EXPECT_EQ(frame->recentProjects().size(), 8u);
    EXPECT_EQ(frame->recentProjects().front(), "/P/P5.VELMORAPROJ");
    const std::vector<MenuEntry> menu = frame->updateRecentProjectsMenu();
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_EQ(menu[0].text, "&1 /P/P5.VELMORAPROJ");
    EXPECT_EQ(menu[7].id, 40137);
}

TEST_F(MainFrameTest, EmptyListShowsOneDisabledEntry) {
    const std::vector<MenuEntry> menu = frame->updateRecentProjectsMenu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "&Projects");
    EXPECT_FALSE(menu[0].enabled);
}

TEST_F(MainFrameTest, StoredListSkipsEmptyEntries) {
    AppOptions* o = options();
    const bool registry = !o->hasIniFile();
    o->setInt("RecentProjects", "RPCount", 3, registry, "");
    o->setString("RecentProjects", "RP_00", "/a.velmoraproj", registry, "");
    o->setString("RecentProjects", "RP_01", "", registry, "");
    o->setString("RecentProjects", "RP_02", "/c.velmoraproj", registry, "");
    frame->loadRecentProjects();
    EXPECT_EQ(frame->recentProjects(), (std::deque<std::string>{"/a.velmoraproj", "/c.velmoraproj"}));
}

TEST_F(MainFrameTest, FirstRecentEntryOfTheOpenProjectDoesNothing) {
    const fs::path sum = install.copySum() / "sum.velmoraproj";
    ASSERT_TRUE(open(sum));
    EXPECT_EQ(frame->recentProjects().front(), sum.string());
    EXPECT_TRUE(frame->onRecentProject(40130));
    EXPECT_TRUE(frame->onRecentProject(40135));  // beyond the list: nothing
    EXPECT_EQ(view.title, "sum -- Velmora - Draxi");
}

TEST_F(MainFrameTest, TitleForms) {
    EXPECT_EQ(frame->titleText(), "Velmora - Draxi");
    TestDocuments docs;
    docs.docs.push_back(std::make_unique<TestDocument>("/x/main.c", true));
    setDocumentHost(&docs);
    ASSERT_TRUE(open(install.copySum() / "sum.velmoraproj"));
    EXPECT_EQ(frame->titleText(), "sum -- Velmora - Draxi -- main.c*");
    docs.docs.front()->modified = false;
    frame->updateTitle();
    EXPECT_EQ(view.title, "sum -- Velmora - Draxi -- main.c");
}

TEST_F(MainFrameTest, PlacementOfNineNumbersIsIgnored) {
    WindowPlacement p;
    EXPECT_FALSE(parseWindowPlacement("0,1,-1,-1,-1,-1,10,20,30", p));
    EXPECT_TRUE(parseWindowPlacement("2,3,-1,-1,-1,-1,10,20,630,420", p));
    EXPECT_EQ(p.flags, 2u);
    EXPECT_EQ(p.right, 630);
    EXPECT_EQ(formatWindowPlacement(p), "2,3,-1,-1,-1,-1,10,20,630,420");
    AppOptions* o = options();
    o->setString("Settings", "WindowPos", "0,1,-1,-1,-1,-1,10,20,30", !o->hasIniFile(), "");
    frame->restoreState(SW_SHOWNORMAL);
    EXPECT_FALSE(view.placementSet);
    EXPECT_EQ(view.shown, (std::vector<int>{SW_SHOWNORMAL}));
    // A minimised start keeps the stored rectangle and shows minimised.
    o->setString("Settings", "WindowPos", "0,1,-1,-1,-1,-1,10,20,630,420", !o->hasIniFile(), "");
    frame->restoreState(SW_SHOWMINIMIZED);
    EXPECT_TRUE(view.placementSet);
    EXPECT_EQ(view.placement.left, 10);
    EXPECT_EQ(view.shown.back(), SW_SHOWMINIMIZED);
}

TEST_F(MainFrameTest, WorkbookModeIsWrittenBackWhenTheFrameGoes) {
    EXPECT_FALSE(view.workbook);
    frame->onCommand(ID_WORKBOOK_MODE);
    EXPECT_TRUE(view.workbook);
    EXPECT_TRUE(frame->isCommandChecked(ID_WORKBOOK_MODE));
    frame->detachView();
    setMainFrame(nullptr);
    frame.reset();
    EXPECT_TRUE(options()->workbookMode);
}

TEST_F(MainFrameTest, DecliningModifiedBuffersKeepsTheIdeWorking) {
    TestDocuments docs;
    docs.docs.push_back(std::make_unique<TestDocument>("/x/a.asm", true));
    docs.docs.front()->answer = 4;  // No: the document stays modified
    setDocumentHost(&docs);
    ui.toolkit.answers = {IDNO};
    EXPECT_FALSE(frame->onClose());
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], "Modified buffers exist.  Exit anyway?");
    EXPECT_FALSE(view.destroyed);
    EXPECT_FALSE(closingInProgress);
    // While a script runs the question is not asked.
    XStateGuard running = XuSingleton<XStateRegistry>::acquire()->enterState("commands running");
    XuSingleton<XStateRegistry>::release();
    EXPECT_TRUE(frame->onClose());
    EXPECT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_TRUE(view.destroyed);
    closingInProgress = false;
}

TEST_F(MainFrameTest, ChangedOnDiskKeepsTheEditsWhenTheUserSaysNo) {
    const fs::path dir = install.copySum();
    ASSERT_TRUE(open(dir / "sum.velmoraproj"));
    TestDocuments docs;
    docs.docs.push_back(std::make_unique<TestDocument>((dir / "sum.asm").string(), true));
    setDocumentHost(&docs);
    // The file changes on disk after the project took its time stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(dir / "sum.asm", std::ios::app) << "; changed\n";
    const auto later = fs::last_write_time(dir / "sum.asm") + std::chrono::seconds(5);
    fs::last_write_time(dir / "sum.asm", later);
    ui.toolkit.answers = {IDNO};
    frame->onFilesChangedOnDisk();
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_NE(ui.toolkit.boxes[0].find("was externally modified. \nDo you want to reload it"), std::string::npos);
    EXPECT_TRUE(docs.docs.front()->modified);  // No keeps the editor's changes and their mark
    EXPECT_TRUE(docs.docs.front()->hints.empty());
    // Asked once: the time stamp was taken.
    frame->onFilesChangedOnDisk();
    EXPECT_EQ(ui.toolkit.boxes.size(), 1u);
}

TEST_F(MainFrameTest, ComboFollowsTheProjectsConfigurations) {
    ASSERT_TRUE(open(install.copySum() / "sum.velmoraproj"));
    EXPECT_EQ(view.combo, (std::vector<std::string>{"Debug", "Release"}));
    EXPECT_EQ(view.selected, "Debug");
    CoreRef core;
    auto* project = dynamic_cast<Project*>(
        core->getProjectRegistry()->getProject(core->getProjectRegistry()->getActiveProjectPath()));
    ASSERT_NE(project, nullptr);
    project->setActiveConfiguration("Release");
    ui.toolkit.runPending();
    EXPECT_EQ(view.selected, "Release");
    project->addConfiguration("Third");
    ui.toolkit.runPending();
    EXPECT_EQ(view.combo.size(), 3u);
    // Choosing in the combo makes the configuration active.
    view.selected = "Debug";
    frame->onConfigurationComboSelect();
    EXPECT_EQ(project->getActiveConfigurationName(), "Debug");
}

TEST_F(MainFrameTest, OpeningWhileBuildingDoesNothing) {
    XStateGuard building = XuSingleton<XStateRegistry>::acquire()->enterState("building");
    XuSingleton<XStateRegistry>::release();
    EXPECT_FALSE(frame->openProject((install.copySum() / "sum.velmoraproj").string()));
    EXPECT_FALSE(frame->isCommandEnabled(ID_FILE_OPEN_PROJECT));
    EXPECT_EQ(view.title, "");
}

TEST_F(MainFrameTest, BuildOfTheExampleAndItsAssemblerError) {
    const fs::path dir = install.copySum();
    ASSERT_TRUE(open(dir / "sum.velmoraproj"));
    EXPECT_TRUE(frame->isCommandEnabled(ID_BUILD_BUILD));
    EXPECT_FALSE(frame->isCommandEnabled(ID_BUILD_STOP));
    frame->onBuild();
    waitBuild();
    std::string text = buildPage();
    EXPECT_NE(text.find("0 error(s)\r\nBuild succeeded.\r\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(dir / "Debug" / "sum.hex"));
    // " DB 256" after LDIR, at line n.
    std::string source = coretest::readFile((dir / "sum.asm").string());
    const std::size_t at = source.find("        LDIR\n") + std::string("        LDIR\n").size();
    source.insert(at, " DB 256\n");
    coretest::writeFile((dir / "sum.asm").string(), source);
    int line = 1;
    for (std::size_t i = 0; i < at; ++i) line += source[i] == '\n';
    frame->onBuild();
    waitBuild();
    text = buildPage();
    const std::string expected =
        (dir / "sum.asm").string() + "(" + std::to_string(line) + ") : ERROR (535) Range error";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("1 error(s)\r\nBuild failed.\r\n"), std::string::npos) << text;
    // The line is a location of the Build page: the pane parses it.
    std::string file;
    int column = 0, number = 0;
    EXPECT_TRUE(frame->getOutputBar()->getPane(PANE_BUILD)->parseLocation(expected, file, column, number));
    EXPECT_EQ(file, (dir / "sum.asm").string());
    EXPECT_EQ(number, line);
}

}  // namespace

namespace {

// A session that is running or over, as the frame asks.
struct SessionState : IDebuggerState {
    bool active = true;
    bool isSessionActive() override { return active; }
};

}  // namespace

// The run-state pane holds the session's state ("STOP", "RUN") and is empty
// once the session has ended: when the end is told, and for a state that
// was posted before the end and is handled after it.
TEST_F(MainFrameTest, TheRunStatePaneIsEmptyOnceTheSessionEnded) {
    SessionState session;
    setDebuggerState(&session);
    const int pane = frame->getStatusBar()->paneIndex(STATUS_DEBUG_STATE);
    ASSERT_GE(pane, 0);
    setDebugStatePane("STOP", true);
    ui.toolkit.runPending();
    EXPECT_EQ(view.status.panes[pane], "STOP");
    // A state on its way when the session ends.
    setDebugStatePane("RUN", true);
    session.active = false;
    ui.toolkit.runPending();
    EXPECT_EQ(view.status.panes[pane], "");
    // The end told by the debugger empties the pane too.
    session.active = true;
    setDebugStatePane("STOP", true);
    ui.toolkit.runPending();
    EXPECT_EQ(view.status.panes[pane], "STOP");
    MainFrameDebuggerListener listener;
    listener.onSessionChanged(false);
    ui.toolkit.runPending();
    EXPECT_EQ(view.status.panes[pane], "");
    setDebuggerState(nullptr);
}

// The debugger calls the frame's listener from its own threads (a step's
// worker as the target starts running). What reaches a window from there
// goes through the frame's queue, the wait cursor is shown only on the
// window thread, and a question about the windows is left unanswered; the
// check of the view layer names each call that reached a window from the
// wrong thread, and here none does but the ones made for it.
TEST_F(MainFrameTest, ListenerCallsFromAWorkerThreadReachNoWindow) {
    SessionState session;
    setDebuggerState(&session);
    std::mutex mutex;
    std::vector<std::string> faults;
    setUiThreadFaultHandler([&](const char* where) {
        std::lock_guard<std::mutex> lock(mutex);
        faults.push_back(where);
    });
    const int pane = frame->getStatusBar()->paneIndex(STATUS_DEBUG_STATE);
    setDebugStatePane("STOP", true);
    ui.toolkit.runPending();
    MainFrameDebuggerListener listener;
    int waitsSeen = -1;
    bool answered = true;
    std::thread worker([&] {
        listener.updateDebugViews(false);
        listener.updateDebugViews(true);
        listener.onSessionChanged(false);
        listener.saveWorkspace();
        waitsSeen = ui.toolkit.waits;
        uint32_t line = 0;
        answered = listener.getActiveLine(line);
    });
    worker.join();
    EXPECT_EQ(waitsSeen, 0);
    EXPECT_FALSE(answered);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
        EXPECT_EQ(faults[0], "the caret's line");
    }
    // The session's end is shown once the window thread gets to it.
    EXPECT_EQ(view.status.panes[pane], "STOP");
    ui.toolkit.runPending();
    EXPECT_EQ(view.status.panes[pane], "");
    EXPECT_EQ(ui.toolkit.waits, 0);

    // A wait cursor made off the window thread shows nothing and is named.
    std::thread cursor([&] {
        WaitCursor wait;
        waitsSeen = ui.toolkit.waits;
    });
    cursor.join();
    EXPECT_EQ(waitsSeen, 0);
    EXPECT_EQ(faults.back(), "WaitCursor");
    {
        WaitCursor wait;
        EXPECT_EQ(ui.toolkit.waits, 1);
    }
    EXPECT_EQ(ui.toolkit.waits, 0);
    setUiThreadFaultHandler(nullptr);
    setDebuggerState(nullptr);
}
