// The main frame's window, opened in the test's own process on its virtual
// display: the bundled example opened as velmoraide opens it, its tree, the
// title and the caret pane, F7 filling the Build page, an assembler error
// read as "file(line) : text", the menus' texts, and the pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "buildrun.h"
#include "commandids.h"
#include "core_test_util.h"
#include "framewindow.h"
#include "guitest.h"
#include "ideapp.h"
#include "outputwindow.h"
#include "statuswindow.h"
#include "workspacewindow.h"
#include "wxtoolkit.h"

namespace {

namespace fs = std::filesystem;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

class MainFrameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = fs::path(dir.path()) / "user";
        fs::create_directories(user);
        ::setenv("VELMORA_CONFIG_HOME", user.c_str(), 1);
        project = fs::path(dir.path()) / "sum";
        fs::create_directories(project);
        for (const char* f : {"sum.asm", "sum.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum" / f, project / f);
        setUiToolkit(&toolkit);
    }
    void TearDown() override {
        waitForBuilds(30000);
        if (window) window->Destroy();
        guitest::settle(100);
        if (app) app->exitInstance();
        app.reset();
        setUiToolkit(nullptr);
    }
    bool start(const std::vector<std::string>& args) {
        app = std::make_unique<IDEApp>();
        const bool ok = app->initInstance(
            args,
            [this](MainFrame& frame) -> IMainFrameView* {
                window = new MainFrameWindow(frame, [this] {
                    window = nullptr;
                    if (app) app->frameDestroyed();
                });
                wxTheApp->SetTopWindow(window);
                return window;
            },
            SW_SHOWNORMAL);
        guitest::settle(300);
        return ok;
    }
    std::string buildText() {
        OutputPaneWindow* pane = window->outputWindow()->paneWindow(PANE_BUILD);
        return pane ? std8(pane->GetText()) : std::string();
    }
    bool waitForBuildEnd(int timeoutMs) {
        return guitest::waitFor(
            [this] {
                const std::string text = buildText();
                return text.find("Build succeeded.") != std::string::npos ||
                       text.find("Build failed.") != std::string::npos;
            },
            timeoutMs);
    }
    void pressF7() {
        window->Raise();
        window->SetFocus();
        // Without a window manager the keyboard follows the pointer.
        wxUIActionSimulator sim;
        const wxRect r = window->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 3);
        guitest::settle(150);
        sim.KeyDown(WXK_F7);
        sim.KeyUp(WXK_F7);
        guitest::settle(200);
    }

    coretest::FileDir dir;
    fs::path user, project;
    WxToolkit toolkit;
    std::unique_ptr<IDEApp> app;
    MainFrameWindow* window = nullptr;
};

TEST_F(MainFrameWindowTest, ExampleOpensBuildsWithF7AndShowsAnAssemblerErrorAsFileAndLine) {
    ASSERT_TRUE(start({(project / "sum.velmoraproj").string()}));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(guitest::waitFor([this] { return std8(window->GetTitle()) == "sum -- Velmora - Draxi"; }, 20000))
        << std8(window->GetTitle());
    // The Project Workspace: the project's group and its source.
    FileTreeWindow* tree = window->workspaceWindow()->tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(guitest::waitFor([tree] { return tree->GetCount() >= 4; }, 20000));
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    EXPECT_EQ(std8(tree->GetItemText(group)), "Assembly Only Project Files");
    wxTreeItemIdValue inner;
    EXPECT_EQ(std8(tree->GetItemText(tree->GetFirstChild(group, inner))), "sum.asm");
    EXPECT_EQ(std8(window->statusWindow()->positionBox()->GetValue()), "Ln 1, Col 1");
    EXPECT_EQ(std8(window->configCombo()->GetStringSelection()), "Debug");
    guitest::saveScreenshot("frame-01-sum-opened");

    // F7: the Build page fills and ends with the summary; the image is there.
    pressF7();
    ASSERT_TRUE(waitForBuildEnd(90000)) << buildText();
    guitest::settle(300);
    std::string text = buildText();
    EXPECT_NE(text.find("Build succeeded."), std::string::npos) << text;
    EXPECT_NE(text.find("0 error(s)"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(project / "Debug" / "sum.hex"));
    EXPECT_EQ(window->outputWindow()->activeTab(), PANE_BUILD);
    guitest::saveScreenshot("frame-02-build-succeeded");

    // A value out of range: the assembler's message names the file and line.
    std::string source = coretest::readFile((project / "sum.asm").string());
    const std::size_t at = source.find("        LDIR\n");
    ASSERT_NE(at, std::string::npos);
    source.insert(at + std::string("        LDIR\n").size(), " DB 256\n");
    coretest::writeFile((project / "sum.asm").string(), source);
    int line = 1;
    for (std::size_t i = 0; i < source.find(" DB 256\n"); ++i) line += source[i] == '\n';
    pressF7();
    // The page still ends with the first build's summary until the second
    // build clears it: its own end is waited for.
    ASSERT_TRUE(guitest::waitFor([this] { return buildText().find("Build failed.") != std::string::npos; }, 90000))
        << buildText();
    guitest::settle(300);
    text = buildText();
    const std::string expected =
        (project / "sum.asm").string() + "(" + std::to_string(line) + ") : ERROR (535) Range error";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("1 error(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("Build failed."), std::string::npos) << text;
    // The error line in sight, as the user scrolls to it.
    OutputPaneWindow* pane = window->outputWindow()->paneWindow(PANE_BUILD);
    const int errorLine = pane->LineFromPosition(static_cast<int>(pane->GetText().Find(wxString::FromUTF8(expected))));
    pane->ScrollToLine(std::max(0, errorLine - 2));
    guitest::saveScreenshot("frame-03-assembler-error");
}

TEST_F(MainFrameWindowTest, MenusCarryTheCommandTexts) {
    ASSERT_TRUE(start({}));
    wxMenuBar* bar = window->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const char* const titles[] = {"File", "Edit", "View", "Project", "Build", "Debug", "Tools", "Window", "Help"};
    ASSERT_EQ(bar->GetMenuCount(), std::size(titles));
    for (std::size_t i = 0; i < std::size(titles); ++i) EXPECT_EQ(std8(bar->GetMenuLabelText(i)), titles[i]);
    wxMenuItem* build = bar->FindItem(wxIdOfCommand(ID_BUILD_BUILD));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(std8(build->GetItemLabel().BeforeFirst('\t')), "&Build");
    wxMenuItem* open = bar->FindItem(wxIdOfCommand(ID_FILE_OPEN_PROJECT));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(std8(open->GetItemLabel()), "Op&en Project...");
    // Without a project the build commands cannot act.
    EXPECT_FALSE(app->mainFrame()->isCommandEnabled(ID_BUILD_BUILD));
    EXPECT_TRUE(app->mainFrame()->isCommandEnabled(ID_FILE_OPEN_PROJECT));
    EXPECT_EQ(std8(window->GetTitle()), "Velmora - Draxi");
    guitest::saveScreenshot("frame-04-no-project");
}

}  // namespace
