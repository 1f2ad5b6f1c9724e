// The output panes: build and search location lines, F4 and Shift+F4 over
// them with wrapping, the double click, and the bytes a pane shows.
#include <gtest/gtest.h>

#include "composer.h"
#include "configuration.h"
#include "headless.h"
#include "project.h"
#include "cmdinterpreter.h"
#include "prompthandler.h"
#include "sessionlog.h"
#include "xpromptrouter.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xupath.h"

namespace {

using namespace uitest;

// Documents that open any existing file and record the lines they go to.
struct RecordingView : IView {
    void gotoLine(int line, bool) override { lines.push_back(line); }
    void focus() override {}
    std::vector<int> lines;
};

struct RecordingDocument : IDocument {
    explicit RecordingDocument(RecordingView* v) : view(v) {}
    std::string getTitle() override { return path; }
    std::string getPathName() override { return path; }
    bool isModified() override { return false; }
    void setModified(bool) override {}
    bool save() override { return true; }
    void updateAllViews(int, void*) override {}
    int saveModifiedPrompt(int) override { return 2; }
    IView* firstView() override { return view; }
    std::string path;
    RecordingView* view;
};

struct RecordingHost : IDocumentHost {
    RecordingHost() : document(&view) {}
    bool available() override { return true; }
    // The path is recorded before the existence check, so opened also lists requests that fail.
    // The one document is handed out for each existing path and simply takes the new name.
    IDocument* openDocumentFile(const std::string& path) override {
        opened.push_back(path);
        document.path = path;
        return XuFile::exists(path) ? &document : nullptr;
    }
    RecordingView view;
    RecordingDocument document;
    std::vector<std::string> opened;
};

class OutputPaneTest : public ::testing::Test {
protected:
    // The IDE comes first because the prompt router is reached through its configuration. The
    // panes get their fake views last, before a test appends text.
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        setDocumentHost(&host);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        build.createPane(&view, "Build", 32997);
        find.createPane(&findView, "Find in Files 1", 32999);
    }
    // The handler is removed while the router's owner still exists, and the host pointer is
    // cleared because host is a member that dies with the fixture. Resetting the IDE first would
    // leave no configuration to ask for the router.
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        setDocumentHost(nullptr);
        ide.reset();
    }
    std::string file(const std::string& name) { return dir.write(name, "x\n"); }

    // Declared first, so its constructor has set the environment variables before SetUp makes the
    // IDE, and its destructor restores them after the members below are gone.
    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    coretest::FileDir dir;
    RecordingHost host;
    MainFramePromptRouterHandler prompts;
    FakePaneView view, findView;
    BuildOutputCtrl build{0};
    FindOutputCtrl find{2};
};

TEST_F(OutputPaneTest, BuildLinesNameFileAndLine) {
    const std::string main = file("main.c");
    struct Case {
        std::string line;
        bool location;
        int lineNumber, column;
    } cases[] = {
        {main + "(42) : some text", true, 42, 0},
        {main + "(12,5) : some text", true, 12, 5},
        {main + " (12) : x", true, 12, 0},  // the blank before "(" is trimmed
        {main + "(0) : x", true, 0, 0},
        {main + "(12): no blank", false, 0, 0},
        {dir.path("missing.c") + "(3) : x", false, 0, 0},
        {"plain text", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string f;
        // Both start at -1, so an expected 0 proves that the call wrote it. The column is passed
        // before the line.
        int column = -1, line = -1;
        EXPECT_EQ(build.parseLocation(c.line, f, column, line), c.location) << c.line;
        // For a rejected line just the return value is checked; what the call leaves in its
        // outputs is not part of the test.
        if (!c.location) continue;
        EXPECT_EQ(f, main) << c.line;
        EXPECT_EQ(line, c.lineNumber) << c.line;
        EXPECT_EQ(column, c.column) << c.line;
    }
}

TEST_F(OutputPaneTest, SearchResultsNameFileAndLine) {
    find.searchFolder = dir.path();
    struct Case {
        std::string line;
        bool location;
        std::string file;
        int lineNumber;
    } cases[] = {
        {"src/b.c:3:y", true, dir.path() + "/src/b.c", 3},
        {"b.c:0:y", false, "", 0},
        {"no colon here", false, "", 0},
        {"a.c:17", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string f;
        int column = -1, line = -1;
        EXPECT_EQ(find.parseLocation(c.line, f, column, line), c.location) << c.line;
        if (!c.location) continue;
        EXPECT_EQ(f, c.file);
        EXPECT_EQ(line, c.lineNumber);
        EXPECT_EQ(column, 0);
    }
}

TEST_F(OutputPaneTest, RelativeNameResolvesBelowTheOutputFolder) {
    // A project whose output folder is an absolute folder of the test's.
    const std::string out = dir.path() + "/out";
    // The file must really exist below the output folder, since resolveFile succeeds for gen.asm
    // and fails for none.asm, which differs just in not having been written.
    std::filesystem::create_directories(out + "/obj");
    const std::string listed = coretest::writeFile(out + "/obj/gen.asm", "x\n");
    ProjectParams params("Executable", "Standard");
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    ASSERT_TRUE(projects->createProject(dir.path("p.velmoraproj"), "VexaP53", true, true, false, &params));
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    ASSERT_NE(project, nullptr);
    // An absolute output folder makes the expected result independent of where the project file
    // lies.
    project->getActiveConfiguration()->setOption("General", "outputdir", out);
    std::string f = "obj/gen.asm";
    // The name is passed by reference and replaced by the full path on success, so f is set anew
    // before the second call.
    EXPECT_TRUE(build.resolveFile(f));
    EXPECT_EQ(f, listed);
    f = "obj/none.asm";
    EXPECT_FALSE(build.resolveFile(f));
}

TEST_F(OutputPaneTest, F4CyclesThroughTheLocationLinesAndWraps) {
    const std::string a = file("a.c"), b = file("b.c"), c = file("c.c");
    // Pane lines count from 0: "Building..." is 0, a.c is 1, "noise" is 2, b.c is 3, c.c is 4 and
    // "done" is 5.
    build.appendText("Building...\r\n" + a + "(1) : one\r\nnoise\r\n" + b + "(2) : two\r\n" + c +
                     "(3) : three\r\ndone\r\n");
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        build.gotoLocation(true);
        visited.push_back(view.marks.back().line);
    }
    // These are lines of the pane, and the fourth step wraps from 4 back to 1. The next check
    // holds the lines inside the opened files, 1, 2 and 3, taken from the parentheses.
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 4, 1}));
    EXPECT_EQ(host.view.lines, (std::vector<int>{1, 2, 3, 1}));
    // The mark: from the line's end back to its first non-blank character.
    EXPECT_EQ(view.marks.back().start, 0);
    EXPECT_EQ(view.marks.back().end, static_cast<int>((a + "(1) : one").size()));
    visited.clear();
    for (int i = 0; i < 3; ++i) {
        build.gotoLocation(false);
        visited.push_back(view.marks.back().line);
    }
    EXPECT_EQ(visited, (std::vector<int>{4, 3, 1}));
}

TEST_F(OutputPaneTest, WithoutLocationLinesNothingMoves) {
    build.appendText("one\r\ntwo\r\nthree\r\n");
    // With no location to find, the search must end after one round in either direction instead of
    // circling for ever, and it must leave the selection alone.
    build.gotoLocation(true);
    build.gotoLocation(false);
    EXPECT_TRUE(view.marks.empty());
    EXPECT_TRUE(host.opened.empty());
}

TEST_F(OutputPaneTest, DoubleClickOnAnEmptyLineSaysSo) {
    build.appendText("\r\n");
    build.onDoubleClick(0);
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], "Unable to determine file to open");
    const std::string a = file("a.c");
    build.appendText(a + "(9) : x\r\n");
    build.onDoubleClick(1);
    // One entry shows that the click on the empty line went to no document.
    EXPECT_EQ(host.view.lines, (std::vector<int>{9}));
}

TEST_F(OutputPaneTest, HighBytesShowAsBlanksAndTheModelKeepsItsLines) {
    // The literal is split after \xE4 because a hex escape takes as many hex digits as follow, and
    // the "b" would become part of it.
    build.appendText(
        "a\xE4"
        "b\xB5\r\nsecond");
    EXPECT_EQ(build.model().lineText(0), "a b ");
    EXPECT_EQ(build.model().lineText(1), "second");
    // "second" has no line end yet, but the view gets it at once, with the same replacements as
    // the model.
    EXPECT_EQ(view.text, "a b \r\nsecond");
    EXPECT_FALSE(build.model().isModified());
    // The linker's form feed between pages, and the other control
    // characters but tab and the line ends, show as blanks too.
    view.text.clear();
    build.appendText("\r\n\fmap\tpage\x01\x1b\x7f\n");
    EXPECT_EQ(view.text, "\r\n map\tpage   \n");
    EXPECT_EQ(build.model().lineText(2), " map\tpage   ");
    // Empty pane: no context menu; with text but no selection Copy is grayed.
    BuildOutputCtrl empty(0);
    FakePaneView emptyView;
    empty.createPane(&emptyView, "Build", 1);
    EXPECT_TRUE(empty.contextMenu().empty());
    const std::vector<PaneMenuItem> menu = build.contextMenu();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, "&Copy");
    // The fake view reports a selection once a line has been marked or selected, and neither has
    // happened in this test.
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_EQ(build.paneName(), "Build Output");
}

TEST_F(OutputPaneTest, WhatAPageShowsGoesToTheSessionLogWhenItTakesThatPage) {
    SessionLog& log = CommandInterpreter::current().sessionLog();
    const std::string name = (std::filesystem::path(dir.path()) / "session.log").string();
    log.cmdLogFile(name.c_str(), nullptr);
    // Without the banner the file holds pane text alone, so it can be compared whole at the end.
    log.setLogBanner(false);
    log.cmdLogTabs("build");
    log.cmdLogOn();
    build.appendText("linked\xE4 sum.lod\r\n");
    // Sent while the log is on but set to the "build" page, so its absence shows the filter by
    // page; the later build text shows the effect of switching the log off.
    find.appendText("not a build line\n");
    log.cmdLogTabs("");
    log.cmdLogOff();
    build.appendText("after the log went off\n");
    log.cmdLogFile("", nullptr);
    // The log gets the text as shown, with \xE4 as a blank, hence two blanks before "sum.lod". The
    // pane's "\r\n" arrives as "\n".
    EXPECT_EQ(coretest::readFile(name), "linked  sum.lod\n");
}

}  // namespace
