// The source windows of velmoraide, opened in the test's own process on its
// virtual display as the program opens them: the example's sum.asm from the
// Project Workspace, coloured, its title and caret pane, a range error typed
// in, saved with Ctrl+S and built with F7, its Build page line opened by a
// double-click and by F4, Go to Line and the incremental search; a
// read-only file's question and refusal; the hello example's scale.asm in
// columns; Ctrl+M and Ctrl+Shift+M on two lines of sum.asm; the source
// window split into four panes and back. Pictures of each step.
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
        // The item's point, only while the row there is the item's.
        const auto onItem = [tree, item](int& x, int& y) {
            wxRect r;
            if (!tree->GetBoundingRect(item, r, true)) return false;
            const wxPoint inside(r.x + r.width / 2, r.y + r.height / 2);
            int flags = 0;
            return tree->HitTest(inside, flags) == item && guitest::onWindow(tree, inside.x, inside.y)(x, y);
        };
        ASSERT_TRUE(guitest::doubleClickUntil(
            onItem, [this] { return editor() != nullptr; }, 30000));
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
    ASSERT_TRUE(soon([&] { return std8(stc->GetLine(line - 1)).find(" DB 256") == 0; }))
        << std8(stc->GetLine(line - 1));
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
    const wxPoint at =
        pane->PointFromPosition(pane->PositionFromLine(errorLine)) + wxPoint(40, pane->TextHeight(errorLine) / 2);
    ASSERT_TRUE(guitest::doubleClickUntil(
        guitest::onWindow(pane, at.x, at.y), [&] { return caretLine() == line - 1; }, 20000));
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
    EXPECT_EQ(toolkit.boxes[2],
              "The file " + path.string() + " is read-only.  \nPlease save it to a different filename");
    EXPECT_EQ(coretest::readFile(path.string()), before);
    EXPECT_TRUE(documents->activeDocument()->isModified());
    ::chmod(path.c_str(), 0644);
}

// The operands of an assembly source in one column, and its comments in
// another: a mnemonic drawn in the keyword's bold, a register in its own
// colour, take the width of the plain text around them.
TEST_F(EditorWindowTest, TheOperandsAndCommentsOfAnAssemblySourceStandInColumns) {
    const fs::path hello = fs::path(dir.path()) / "hello";
    fs::create_directories(hello);
    fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/hello/scale.asm", hello / "scale.asm");
    ASSERT_TRUE(start({}));
    ASSERT_NE(app->OpenDocumentFile((hello / "scale.asm").string()), nullptr);
    ASSERT_TRUE(guitest::waitFor([this] { return editor() != nullptr; }, 20000));
    wxStyledTextCtrl* stc = editor();
    stc->Colourise(0, -1);
    const std::string text = std8(stc->GetText());
    // The x of a text's column on its line.
    const auto xOf = [&](const std::string& line, const std::string& part) {
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        return stc->PointFromPosition(static_cast<int>(at + line.find(part))).x;
    };
    const int operand = xOf("LD      HL,3", "HL");
    EXPECT_EQ(xOf("ADD     HL,SP", "HL"), operand);
    EXPECT_EQ(xOf("PUSH    HL", "HL"), operand);
    EXPECT_EQ(xOf("POP     DE", "DE"), operand);
    // The mnemonics are bold keywords, the registers of another style: the
    // columns hold across styles.
    EXPECT_EQ(stc->GetStyleAt(static_cast<int>(text.find("PUSH    HL"))), 6);
    EXPECT_NE(stc->GetStyleAt(static_cast<int>(text.find("PUSH    HL") + 8)), 6);
    EXPECT_EQ(xOf("LD      HL,(HL)                 ; x", ";"), xOf("ADD     HL,DE                   ; 3x", ";"));
    // The label, the bold mnemonic and the blanks: sixteen columns are
    // sixteen times one.
    const std::size_t line = text.find("_scale: LD      HL,3");
    ASSERT_NE(line, std::string::npos);
    const int start = stc->PointFromPosition(static_cast<int>(line)).x;
    const int one = stc->PointFromPosition(static_cast<int>(line + 1)).x - start;
    EXPECT_GT(one, 0);
    EXPECT_EQ(operand - start, 16 * one);
    guitest::saveScreenshot("editor-09-scale-columns");
}

// Ctrl+M on two lines of sum.asm comments them with the assembler's own
// ";" (the file still assembles), Ctrl+Shift+M gives the lines back as
// they were, byte for byte.
TEST_F(EditorWindowTest, BlockCommentOfAssemblyUsesItsLineCommentAndComesBackByteForByte) {
    const fs::path source = project / "sum.asm";
    const std::string original = coretest::readFile(source.string());
    ASSERT_TRUE(start({(project / "sum.velmoraproj").string()}));
    ASSERT_TRUE(guitest::waitFor([this] { return title() == "sum -- Velmora - Draxi"; }, 20000)) << title();
    openFromTree();
    wxStyledTextCtrl* stc = editor();
    ASSERT_NE(stc, nullptr);
    const int first = stc->PositionFromLine(20), last = stc->PositionFromLine(22);
    ASSERT_EQ(std8(stc->GetTextRange(first, last)),
              "        LD      HL, squares             ; copy the table into RAM\n"
              "        LD      DE, copy\n");
    stc->SetSelection(first, last);
    pointAt(stc);
    key('M', wxMOD_CONTROL);
    ASSERT_TRUE(soon([&] { return std8(stc->GetLine(21)) == ";        LD      DE, copy\n"; }))
        << std8(stc->GetLine(21));
    EXPECT_EQ(std8(stc->GetLine(20)), ";        LD      HL, squares             ; copy the table into RAM\n");
    EXPECT_EQ(std8(stc->GetSelectedText()), std8(stc->GetLine(20)) + std8(stc->GetLine(21)));
    guitest::saveScreenshot("editor-10-block-comment");
    key('S', wxMOD_CONTROL);
    ASSERT_TRUE(soon([&] {
        return coretest::readFile(source.string()).find("\n;        LD      DE, copy\n") != std::string::npos;
    }));
    // The commented file builds.
    key(WXK_F7);
    ASSERT_TRUE(guitest::waitFor(
        [this] {
            return buildText().find("Build succeeded.") != std::string::npos ||
                   buildText().find("Build failed.") != std::string::npos;
        },
        90000))
        << buildText();
    EXPECT_NE(buildText().find("Build succeeded."), std::string::npos) << buildText();
    EXPECT_EQ(buildText().find("ERROR"), std::string::npos) << buildText();
    EXPECT_TRUE(fs::exists(project / "Debug" / "sum.hex"));
    // Ctrl+Shift+M on the same selection takes exactly those back.
    pointAt(stc);
    key('M', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(soon([&] { return std8(stc->GetText()) == original; }));
    key('S', wxMOD_CONTROL);
    ASSERT_TRUE(soon([&] { return coretest::readFile(source.string()) == original; }));
    guitest::saveScreenshot("editor-11-block-uncomment");
}

// The source window's splitter: the split box along the top dragged down
// makes two rows, the one along the left dragged right two columns; the
// four panes show the one text, typing in one shows in all; the bars
// dragged back to the edge take the splits away.
TEST_F(EditorWindowTest, ASourceWindowSplitsIntoFourPanesOfOneTextAndBack) {
    ASSERT_TRUE(start({(project / "sum.velmoraproj").string()}));
    ASSERT_TRUE(guitest::waitFor([this] { return title() == "sum -- Velmora - Draxi"; }, 20000)) << title();
    openFromTree();
    wxStyledTextCtrl* stc = editor();
    ASSERT_NE(stc, nullptr);
    SourceView* view = documents->activeSourceView();
    SourceSplitter* splitter = view->frame()->splitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->pane(0, 0), stc);
    EXPECT_EQ(splitter->rows(), 1);
    EXPECT_EQ(splitter->columns(), 1);
    // A drag with the left button from one place of the splitter to another.
    const auto drag = [&](const wxPoint& from, const wxPoint& to) {
        wxUIActionSimulator sim;
        sim.MouseMove(splitter->ClientToScreen(from));
        guitest::settle(100);
        sim.MouseDown();
        guitest::settle(100);
        sim.MouseMove(splitter->ClientToScreen((from + to) / 2));
        guitest::settle(100);
        sim.MouseMove(splitter->ClientToScreen(to));
        guitest::settle(100);
        sim.MouseUp();
        guitest::settle(200);
    };
    const wxSize size = splitter->GetClientSize();
    const wxRect rowBox = splitter->rowBox(), columnBox = splitter->columnBox();
    ASSERT_FALSE(rowBox.IsEmpty());
    ASSERT_FALSE(columnBox.IsEmpty());
    drag(wxPoint(rowBox.x + rowBox.width / 2, rowBox.y + rowBox.height / 2), wxPoint(size.x / 2, size.y / 2));
    ASSERT_TRUE(soon([&] { return splitter->rows() == 2; }));
    drag(wxPoint(columnBox.x + columnBox.width / 2, size.y / 4), wxPoint(size.x / 2, size.y / 4));
    ASSERT_TRUE(soon([&] { return splitter->columns() == 2; }));
    const std::string text = std8(stc->GetText());
    std::vector<wxStyledTextCtrl*> panes;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* pane = dynamic_cast<wxStyledTextCtrl*>(splitter->pane(r, c));
            ASSERT_NE(pane, nullptr) << r << "," << c;
            EXPECT_EQ(std8(pane->GetText()), text);
            EXPECT_GE(pane->GetSize().x, SourceSplitter::kMinPane);
            EXPECT_GE(pane->GetSize().y, SourceSplitter::kMinPane);
            panes.push_back(pane);
        }
    // The panes lie side by side, two above two.
    EXPECT_LT(panes[0]->GetPosition().x, panes[1]->GetPosition().x);
    EXPECT_LT(panes[0]->GetPosition().y, panes[2]->GetPosition().y);
    // Each pane takes the language: the comment's style on the first line.
    panes[3]->Colourise(0, -1);
    EXPECT_EQ(panes[3]->GetStyleAt(0), 1);
    EXPECT_EQ(panes[3]->StyleGetForeground(1), stc->StyleGetForeground(1));
    // Typed in the last pane, the text shows in the first.
    panes[3]->GotoPos(0);
    pointAt(panes[3]);
    wxUIActionSimulator sim;
    sim.MouseClick();
    guitest::settle(200);
    panes[3]->GotoPos(0);
    type("X");
    ASSERT_TRUE(soon([&] { return std8(stc->GetText()) == "X" + text; })) << std8(stc->GetText()).substr(0, 40);
    EXPECT_EQ(title(), "sum -- Velmora - Draxi -- sum.asm*");
    guitest::saveScreenshot("editor-12-four-panes");
    // The bars back to the edges: one pane again, the typed text kept.
    const wxRect rowBar = splitter->rowBar(), columnBar = splitter->columnBar();
    drag(wxPoint(rowBar.x + 20, rowBar.y + rowBar.height / 2), wxPoint(rowBar.x + 20, 2));
    ASSERT_TRUE(soon([&] { return splitter->rows() == 1; }));
    drag(wxPoint(columnBar.x + columnBar.width / 2, size.y / 2), wxPoint(2, size.y / 2));
    ASSERT_TRUE(soon([&] { return splitter->columns() == 1; }));
    EXPECT_EQ(splitter->pane(0, 0), stc);
    EXPECT_EQ(splitter->pane(1, 0), nullptr);
    EXPECT_EQ(std8(stc->GetText()), "X" + text);
    EXPECT_TRUE(documents->activeSourceView()->paneControls().empty());
    guitest::saveScreenshot("editor-13-unsplit");
}

}  // namespace
