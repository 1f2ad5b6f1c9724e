// The source windows of velmoraide, opened in the test's own process on its
// virtual display as the program opens them: the example's sum.asm from the
// Project Workspace, coloured, its title and caret pane, a range error typed
// in, saved with Ctrl+S and built with F7, its Build page line opened by a
// double-click and by F4, Go to Line and the incremental search; and a
// read-only file's question and refusal. Pictures of each step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <deque>
#include <functional>
#include <filesystem>

#include "buildrun.h"
#include "core_test_util.h"
#include "editordialogs.h"
#include "editorwindows.h"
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

// Message boxes answered as the test says (Yes or OK otherwise), recorded.
class AnsweringToolkit : public WxToolkit {
public:
    int messageBox(const std::string& text, int style) override {
        boxes.push_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    std::vector<std::string> boxes;
    std::deque<int> answers;
};

class EditorWindowTest : public ::testing::Test {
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
        installEditorDialogs();
    }
    void TearDown() override {
        waitForBuilds(30000);
        if (window) window->Destroy();
        guitest::settle(100);
        if (app) app->exitInstance();
        app.reset();
        setDocumentHost(nullptr);
        documents.reset();
        setUiToolkit(nullptr);
    }
    bool start(const std::vector<std::string>& args) {
        app = std::make_unique<IDEApp>();
        const bool ok = app->initInstance(
            args,
            [this](MainFrame& frame) -> IMainFrameView* {
                window = new MainFrameWindow(frame, [this] {
                    window = nullptr;
                    if (documents) documents->frameGone();
                    if (app) app->frameDestroyed();
                });
                wxTheApp->SetTopWindow(window);
                documents = std::make_unique<WxDocumentHost>(*window, *app);
                setDocumentHost(documents.get());
                return window;
            },
            SW_SHOWNORMAL);
        guitest::settle(300);
        return ok;
    }
    wxStyledTextCtrl* editor() {
        SourceView* view = documents ? documents->activeSourceView() : nullptr;
        return view ? dynamic_cast<wxStyledTextCtrl*>(view->control()) : nullptr;
    }
    std::string position() { return std8(window->statusWindow()->positionBox()->GetValue()); }
    std::string title() { return std8(window->GetTitle()); }
    std::string buildText() {
        OutputPaneWindow* pane = window->outputWindow()->paneWindow(PANE_BUILD);
        return pane ? std8(pane->GetText()) : std::string();
    }
    // Without a window manager the keyboard follows the pointer.
    void pointAt(wxWindow* w) {
        wxUIActionSimulator sim;
        const wxRect r = w->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        guitest::settle(150);
    }
    void key(int code, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(code, modifiers);
        guitest::settle(150);
    }
    void type(const std::string& text) {
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        guitest::settle(200);
    }
    // The source window of sum.asm, opened from the Project Workspace.
    void openFromTree() {
        FileTreeWindow* tree = window->workspaceWindow()->tree();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(guitest::waitFor([tree] { return tree->GetCount() >= 4; }, 20000));
        wxTreeItemIdValue cookie, inner;
        const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
        const wxTreeItemId item = tree->GetFirstChild(group, inner);
        ASSERT_EQ(std8(tree->GetItemText(item)), "sum.asm");
        wxRect r;
        ASSERT_TRUE(tree->GetBoundingRect(item, r, true));
        const wxPoint at = tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        guitest::settle(100);
        sim.MouseDblClick();
        ASSERT_TRUE(guitest::waitFor([this] { return editor() != nullptr; }, 20000));
        guitest::settle(400);
    }
    // Keys reach the window through the display server: on a loaded machine
    // their effect shows after a while, which the checks wait for.
    static bool soon(const std::function<bool()>& condition) { return guitest::waitFor(condition, 20000); }
    long caretLine() { return editor()->LineFromPosition(editor()->GetCurrentPos()); }

    coretest::FileDir dir;
    fs::path user, project;
    AnsweringToolkit toolkit;
    std::unique_ptr<IDEApp> app;
    std::unique_ptr<WxDocumentHost> documents;
    MainFrameWindow* window = nullptr;
};

TEST_F(EditorWindowTest, ASourceOpensColouredIsEditedBuiltAndItsLinesFound) {
    ASSERT_TRUE(start({(project / "sum.velmoraproj").string()}));
    ASSERT_TRUE(guitest::waitFor([this] { return title() == "sum -- Velmora - Draxi"; }, 20000)) << title();
    openFromTree();
    wxStyledTextCtrl* stc = editor();
    ASSERT_NE(stc, nullptr);
    EXPECT_EQ(title(), "sum -- Velmora - Draxi -- sum.asm");
    EXPECT_EQ(position(), "Ln 1, Col 1");
    // Coloured: comments, keywords, numbers.
    const std::string text = std8(stc->GetText());
    stc->Colourise(0, -1);
    EXPECT_EQ(stc->GetStyleAt(0), 1);
    EXPECT_EQ(stc->GetStyleAt(static_cast<int>(text.find("        LDIR\n")) + 8), 6);
    EXPECT_EQ(stc->GetStyleAt(static_cast<int>(text.find("EQU     15")) + 8), 2);
    EXPECT_EQ(stc->GetStyleAt(static_cast<int>(text.find("EQU     15"))), 9);
    guitest::saveScreenshot("editor-01-sum-opened");

    // Ctrl+G to the line after LDIR, " DB 256" typed, Ctrl+S.
    int line = 1;
    for (std::size_t i = 0; i < text.find("        LDIR\n") + 13; ++i) line += text[i] == '\n';
    GotoDlg::setRunner([&](GotoDlg& dialog) {
        GotoWindow goto_(window, dialog);
        dialog.onInitDialog(&goto_);
        goto_.CallAfter([&] {
            // A loaded machine may show the box late: the keys wait for it.
            guitest::waitFor([&] { return goto_.IsShownOnScreen(); }, 20000);
            pointAt(goto_.lineBox());
            type(std::to_string(line));
            guitest::waitFor([&] { return std8(goto_.lineBox()->GetValue()) == std::to_string(line); }, 20000);
            guitest::saveScreenshot("editor-02-go-to-line");
            key(WXK_RETURN);
        });
        return goto_.ShowModal() == wxID_OK;
    });
    pointAt(stc);
    key('G', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::waitFor([&] { return caretLine() == line - 1; }, 20000)) << caretLine();
    EXPECT_TRUE(soon([&] { return position() == "Ln " + std::to_string(line) + ", Col 1"; })) << position();
    type(" DB 256");
    ASSERT_TRUE(soon([&] { return std8(stc->GetLine(line - 1)).find(" DB 256") == 0; })) << std8(stc->GetLine(line - 1));
    key(WXK_RETURN);
    EXPECT_TRUE(soon([&] { return std8(stc->GetLine(line - 1)) == " DB 256\n"; })) << std8(stc->GetLine(line - 1));
    EXPECT_EQ(title(), "sum -- Velmora - Draxi -- sum.asm*");
    key('S', wxMOD_CONTROL);
    EXPECT_TRUE(soon([&] { return title() == "sum -- Velmora - Draxi -- sum.asm"; })) << title();
    EXPECT_NE(coretest::readFile((project / "sum.asm").string()).find("        LDIR\n DB 256\n"), std::string::npos);

    // F7: the Build page names the file and line.
    pointAt(stc);
    key(WXK_F7);
    ASSERT_TRUE(guitest::waitFor([this] { return buildText().find("Build failed.") != std::string::npos; }, 90000))
        << buildText();
    const std::string expected =
        (project / "sum.asm").string() + "(" + std::to_string(line) + ") : ERROR (535) Range error";
    ASSERT_NE(buildText().find(expected), std::string::npos) << buildText();
    guitest::saveScreenshot("editor-03-build-error");

    // A double-click on the error line opens line N selected.
    stc->GotoPos(0);
    OutputPaneWindow* pane = window->outputWindow()->paneWindow(PANE_BUILD);
    const int errorLine = pane->LineFromPosition(static_cast<int>(pane->GetText().Find(wxString::FromUTF8(expected))));
    pane->ScrollToLine(std::max(0, errorLine - 1));
    guitest::settle(200);
    const wxPoint at = pane->PointFromPosition(pane->PositionFromLine(errorLine)) +
                       wxPoint(40, pane->TextHeight(errorLine) / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(pane->ClientToScreen(at));
    guitest::settle(100);
    sim.MouseDblClick();
    ASSERT_TRUE(guitest::waitFor([&] { return caretLine() == line - 1; }, 5000));
    EXPECT_EQ(std8(stc->GetSelectedText()), " DB 256");
    guitest::saveScreenshot("editor-04-error-line-opened");

    // F4 does the same.
    stc->GotoPos(0);
    pointAt(stc);
    key(WXK_F4);
    ASSERT_TRUE(guitest::waitFor([&] { return caretLine() == line - 1; }, 5000));
    EXPECT_EQ(std8(stc->GetSelectedText()), " DB 256");
    guitest::saveScreenshot("editor-05-f4");

    // Ctrl+G with 3: "Ln 3, Col 1".
    line = 3;
    pointAt(stc);
    key('G', wxMOD_CONTROL);
    EXPECT_TRUE(soon([&] { return position() == "Ln 3, Col 1"; })) << position();
    guitest::saveScreenshot("editor-06-line-3");

    // Ctrl+I and "LDIR": its first match from the caret is selected.
    key('I', wxMOD_CONTROL);
    IncSearchBox* box = window->statusWindow()->incSearchBox();
    ASSERT_TRUE(soon([&] { return box->IsShownOnScreen(); }));
    pointAt(box->textBox());
    type("LDIR");
    EXPECT_TRUE(soon([&] { return std8(box->textBox()->GetValue()) == "LDIR"; })) << std8(box->textBox()->GetValue());
    EXPECT_TRUE(soon([&] { return std8(stc->GetSelectedText()) == "LDIR"; })) << std8(stc->GetSelectedText());
    EXPECT_EQ(stc->LineFromPosition(stc->GetSelectionStart()), 2);
    guitest::saveScreenshot("editor-07-incremental-search");
    // Escape: back to the editor, the box hidden.
    key(WXK_ESCAPE);
    EXPECT_TRUE(soon([&] { return !box->IsShown(); }));
}

TEST_F(EditorWindowTest, AReadOnlyFileAsksBeforeTypingAndRefusesToBeSaved) {
    const fs::path path = project / "sum.asm";
    ::chmod(path.c_str(), 0444);
    const std::string before = coretest::readFile(path.string());
    ASSERT_TRUE(start({}));
    ASSERT_NE(app->OpenDocumentFile(path.string()), nullptr);
    ASSERT_TRUE(guitest::waitFor([this] { return editor() != nullptr; }, 5000));
    wxStyledTextCtrl* stc = editor();
    SourceView* view = documents->activeSourceView();
    EXPECT_EQ(std8(view->frame()->GetTitle()), "sum.asm   (read only)");
    pointAt(stc);
    toolkit.answers = {IDNO};
    type("X");
    ASSERT_TRUE(soon([&] { return !toolkit.boxes.empty(); }));
    EXPECT_EQ(toolkit.boxes, std::vector<std::string>({"Do want to modify read only file"}));
    EXPECT_EQ(std8(stc->GetText()), before);
    toolkit.answers = {IDYES};
    type("X");
    ASSERT_TRUE(soon([&] { return toolkit.boxes.size() == 2u && std8(stc->GetText()) == "X" + before; }))
        << toolkit.boxes.size();
    EXPECT_EQ(std8(view->frame()->GetTitle()), "sum.asm*");
    guitest::saveScreenshot("editor-08-read-only-typed");
    key('S', wxMOD_CONTROL);
    ASSERT_TRUE(soon([&] { return toolkit.boxes.size() == 3u; })) << toolkit.boxes.size();
    EXPECT_EQ(toolkit.boxes[2], "The file " + path.string() + " is read-only.  \nPlease save it to a different filename");
    EXPECT_EQ(coretest::readFile(path.string()), before);
    EXPECT_TRUE(documents->activeDocument()->isModified());
    ::chmod(path.c_str(), 0644);
}

}  // namespace
