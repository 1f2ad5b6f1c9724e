// The project file tree and the workspace bar: the groups and item texts,
// include dependencies below their sources, sorting and dragging stored as
// the project's member order, removing files, the context menu's build
// entry, the workspace file's name and the bar following the active project.
#include <gtest/gtest.h>

#include <fstream>

#include "composer.h"
#include "fileregistry.h"
#include "headless.h"
#include "project.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace {

using namespace uitest;

// Runs a real MainFrame over a fake view, with projects in a temporary folder. The installation
// and the toolkit are declared ahead of the ide, the view and the frame, so they are built before
// these and destroyed after them.
class FileViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        folder = fs::path(dir.path()) / "proj";
        fs::create_directories(folder / "other");
    }
    void TearDown() override {
        // Work still queued in the toolkit is run while the frame and the ide exist, because both
        // are destroyed just below.
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
    }
    // Returns the full path, the form in which members are handed to create(). The temporary
    // stream closes at the end of its statement, so the file is complete on disk before any
    // dependency scan reads it. A name such as "other/far.asm" relies on the folder made in SetUp.
    std::string source(const std::string& name, const std::string& text) {
        const fs::path p = folder / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // A new assembly-only project with these member files, active, its tree
    // built as the workspace bar builds it.
    Project* create(const std::vector<std::string>& members) {
        // Gives null when the project cannot be created, which is why the tests check the result
        // first. The last two steps are ordered: dependencies are updated once all members are
        // registered, then the queued work runs so that the tree is up to date when a test reads
        // it.
        ProjectParams params("Executable", "Assembly Only");
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        if (!projects->createProject((folder / "p.velmoraproj").string(), "VexaR26", true, true, false, &params))
            return nullptr;
        auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        for (const std::string& m : members) {
            File f(m);
            project->getFileRegistry()->addFile(f, true);
        }
        project->getFileRegistry()->updateDependencies(true);
        ui.toolkit.runPending();
        return project;
    }
    FileView* tree() { return frame->getWorkspaceBar()->getFileView(); }
    // Takes the direct children only, in tree order, so an include below a source does not appear
    // in the list of its group.
    std::vector<std::string> texts(const TreeItem* item) {
        std::vector<std::string> out;
        for (const auto& c : item->children) out.push_back(c->text);
        return out;
    }
    // The index must be one of the groups present, since it is not checked. The tree keeps
    // ownership of the item.
    TreeItem* group(int i) { return tree()->tree().root()->children[static_cast<std::size_t>(i)].get(); }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    FakeFrameView view;
    std::unique_ptr<MainFrame> frame;
    coretest::FileDir dir;
    fs::path folder;
};

TEST_F(FileViewTest, GroupsItemTextsAndIncludesBelowTheirSources) {
    // defs.inc is never made a member. It shows up below a.asm only because the dependency update
    // reads the INCLUDE line.
    const std::string a = source("a.asm", " INCLUDE \"defs.inc\"\n NOP\n");
    source("defs.inc", "X EQU 1\n");
    // This member lies outside the project's own folder, so its item carries the full path in
    // brackets while a.asm, beside the project, shows its bare name.
    const std::string far = source("other/far.asm", " NOP\n");
    ASSERT_NE(create({a, far}), nullptr);
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(view.workspace.pageName, "p");
    ASSERT_EQ(tree()->tree().root()->children.size(), 3u);  // the Vexa family has web files
    EXPECT_EQ(group(0)->text, "Assembly Only Project Files");
    EXPECT_EQ(group(1)->text, "External Dependencies");
    EXPECT_EQ(group(2)->text, "Web Files");
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"a.asm", "far.asm  [" + far + "]"}));
    EXPECT_EQ(texts(group(0)->children[0].get()), (std::vector<std::string>{"defs.inc"}));
    EXPECT_TRUE(group(0)->expanded);
    EXPECT_EQ(group(0)->image, FILEVIEW_OPEN_FOLDER);
    EXPECT_EQ(tree()->tree().caretItem(), group(0));
    // The item's path: the bracketed full path, or the bare name.
    EXPECT_EQ(tree()->getItemPath(group(0)->children[1].get()), far);
    EXPECT_EQ(tree()->getItemPath(group(0)->children[0].get()), "a.asm");
}

// Without members the groups still appear, but the first one stays closed and no item gets the
// caret, unlike the tree with files.
TEST_F(FileViewTest, ProjectWithoutFilesShowsTheGroupsOnly) {
    ASSERT_NE(create({}), nullptr);
    EXPECT_EQ(tree()->tree().root()->children.size(), 3u);
    EXPECT_TRUE(group(0)->children.empty());
    EXPECT_FALSE(group(0)->expanded);
    EXPECT_EQ(tree()->tree().caretItem(), nullptr);
}

TEST_F(FileViewTest, SortingStoresTheMemberOrder) {
    const std::string c = source("c.asm", " NOP\n"), a = source("a.asm", " NOP\n"), b = source("B.asm", " NOP\n");
    Project* project = create({c, a, b});
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"c.asm", "a.asm", "B.asm"}));  // member order
    // True sorts descending and letter case is ignored: c, B, a. Comparing by character code would
    // give c, a, B instead, because a capital B sorts before a small a. The last check shows the
    // same in ascending order.
    tree()->sortFiles(true);
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"c.asm", "B.asm", "a.asm"}));
    std::vector<std::string> members;
    // An empty filter key returns all members here, as full paths in the stored order, so the
    // registry can be compared with the tree.
    project->getFileRegistry()->getFilesByFilterKey(members, "");
    EXPECT_EQ(members, (std::vector<std::string>{c, b, a}));
    EXPECT_TRUE(project->isModified());
    tree()->sortFiles(false);
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"a.asm", "B.asm", "c.asm"}));
}

TEST_F(FileViewTest, DraggingAFileStoresTheNewOrder) {
    const std::string a = source("a.asm", " NOP\n"), b = source("b.asm", " NOP\n"), c = source("c.asm", " NOP\n");
    Project* project = create({a, b, c});
    ASSERT_NE(project, nullptr);
    // c onto the group: first; then a onto b: after b.
    ASSERT_TRUE(tree()->onBeginDrag(group(0)->children[2].get()));
    tree()->onDrop(group(0));
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"c.asm", "a.asm", "b.asm"}));
    // Items are fetched again by index after the first drop, as their places have changed: child 1
    // is now a and child 2 is b.
    ASSERT_TRUE(tree()->onBeginDrag(group(0)->children[1].get()));
    tree()->onDrop(group(0)->children[2].get());
    EXPECT_EQ(texts(group(0)), (std::vector<std::string>{"c.asm", "b.asm", "a.asm"}));
    std::vector<std::string> members;
    project->getFileRegistry()->getFilesByFilterKey(members, "");
    EXPECT_EQ(members, (std::vector<std::string>{c, b, a}));
    // A group item is never dragged.
    EXPECT_FALSE(tree()->onBeginDrag(group(1)));
}

TEST_F(FileViewTest, RemovingSelectedFilesAndTheBuildEntry) {
    const std::string a = source("a.asm", " NOP\n"), b = source("b.asm", " NOP\n");
    Project* project = create({a, b});
    ASSERT_NE(project, nullptr);
    WorkspaceBar* bar = frame->getWorkspaceBar();
    // A tree with files starts with the caret on the first group, and a group does not count as a
    // selected file.
    EXPECT_FALSE(bar->hasSelectedFiles());
    TreeItem* first = group(0)->children[0].get();
    tree()->tree().setCaretItem(first);
    EXPECT_EQ(bar->countSelectedFiles(), 1);
    std::vector<BarMenuItem> menu = bar->extendContextMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().text, "&Assemble a.asm");
    EXPECT_EQ(menu.back().command, WSB_BUILD_FILE);
    // This adds b.asm to the selection and leaves a.asm selected, so the remove command below
    // takes both.
    tree()->tree().selectItem(group(0)->children[1].get(), true);
    menu = bar->extendContextMenu();
    EXPECT_EQ(menu.back().command, WSB_REMOVE_FILES);  // two files: no build entry
    bar->onCommand(WSB_REMOVE_FILES);
    ui.toolkit.runPending();
    EXPECT_EQ(project->getFileRegistry()->getFileCount(), 0u);
    EXPECT_TRUE(group(0)->children.empty());
}

TEST_F(FileViewTest, WorkspaceFileLiesBesideTheProject) {
    // The project's extension is replaced by .wsp, and a path without an extension gets it
    // appended.
    EXPECT_EQ(WorkspaceBar::workspacePathOf("/srv/demo/demo.velmoraproj"), "/srv/demo/demo.wsp");
    EXPECT_EQ(WorkspaceBar::workspacePathOf("/srv/demo/demo"), "/srv/demo/demo.wsp");
}

TEST_F(FileViewTest, ReleasingTheProjectEmptiesTheBar) {
    ASSERT_NE(create({source("a.asm", " NOP\n")}), nullptr);
    ASSERT_NE(tree(), nullptr);
    // The bar itself outlives the project. Its file view is gone and the view's page is null once
    // the queued work has run.
    frame->closeProject(false);
    ui.toolkit.runPending();
    EXPECT_EQ(tree(), nullptr);
    EXPECT_EQ(view.workspace.page, nullptr);
}

}  // namespace
