// Finding in velmoraide's windows, in the test's own process on its virtual
// display: Find in Files over the example's folder into its page and a hit
// opened, Replace All within a selection undone in one step, Mark All and
// F3 and Shift+F3 wrapping. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "commandids.h"
#include "commandtable.h"
#include "core_test_util.h"
#include "editordialogs.h"
#include "editorwindows.h"
#include "findinfileswindow.h"
#include "findreplacewindow.h"
#include "framewindow.h"
#include "guitest.h"
#include "ideapp.h"
#include "outputwindow.h"
#include "sourceprintout.h"
#include "uiseams.h"
#include "wxtoolkit.h"

namespace {

namespace fs = std::filesystem;

// utf8_str() yields a temporary buffer, so the bytes are copied into a std::string before it goes.
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// Answers every message box with IDOK at once and keeps its text in boxes, so a test runs on
// without a user and can check the wording afterwards.
class AnsweringToolkit : public WxToolkit {
public:
    int messageBox(const std::string& text, int) override {
        boxes.push_back(text);
        return IDOK;
    }
    std::vector<std::string> boxes;
};

// The dialog of a kind among the top-level windows.
template <class T>
T* topDialog() {
    // The first top-level window whose dynamic type fits T wins. With none open the result is
    // null, which callers have to check.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w)) return d;
    return nullptr;
}

// Sends the button event straight to the button's handler, without the mouse. ProcessEvent is
// synchronous, so the handlers have run by the time this returns; the button must not be null.
void click(wxWindow* button) {
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
}

// Each test works on its own copy of the sum example with the IDE running in-process. A fatal
// failure in SetUp skips the test body but still runs TearDown, which is why TearDown checks
// window and app before using them.
class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = fs::path(dir.path()) / "user";
        fs::create_directories(user);
        ::setenv("VELMORA_CONFIG_HOME", user.c_str(), 1);
        project = fs::path(dir.path()) / "sum";
        fs::create_directories(project);
        for (const char* f : {"sum.asm", "sum.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum" / f, project / f);
        // The toolkit and the dialogs are installed before the app is made, so that anything it
        // asks while starting already meets the answering toolkit.
        setUiToolkit(&toolkit);
        installEditorDialogs();
        app = std::make_unique<IDEApp>();
        ASSERT_TRUE(app->initInstance(
            {(project / "sum.velmoraproj").string()},
            [this](MainFrame& frame) -> IMainFrameView* {
                // The frame is deleted by wxWidgets, not by the fixture. This callback clears the
                // raw pointer when the frame goes, so TearDown does not destroy it twice, and
                // passes the news to the document host and the app while they exist.
                window = new MainFrameWindow(frame, [this] {
                    window = nullptr;
                    if (documents) documents->frameGone();
                    if (app) app->frameDestroyed();
                });
                wxTheApp->SetTopWindow(window);
                // The document host needs the frame, so it is built here inside the factory, and
                // registered before the view is handed back to initInstance.
                documents = std::make_unique<WxDocumentHost>(*window, *app);
                setDocumentHost(documents.get());
                return window;
            },
            SW_SHOWNORMAL));
        guitest::settle(300);
        ASSERT_NE(app->OpenDocumentFile((project / "sum.asm").string()), nullptr);
        ASSERT_TRUE(guitest::waitFor([this] { return editor() != nullptr; }, 20000));
        guitest::settle(300);
    }
    void TearDown() override {
        // Destroy() on a top-level window only queues the deletion. The settle after it lets the
        // event loop carry it out, so the frame's callback runs while app and documents are still
        // alive.
        if (window) window->Destroy();
        guitest::settle(100);
        if (app) app->exitInstance();
        app.reset();
        // The global pointer is cleared before the host it points to is freed; the toolkit below
        // is unhooked likewise before the fixture's member dies.
        setDocumentHost(nullptr);
        documents.reset();
        setUiToolkit(nullptr);
    }
    // Follows whichever source view is active at the time of the call. Null means no host, no
    // active view, or a control that is not a styled text control.
    wxStyledTextCtrl* editor() {
        SourceView* view = documents ? documents->activeSourceView() : nullptr;
        return view ? dynamic_cast<wxStyledTextCtrl*>(view->control()) : nullptr;
    }
    // A pane that does not exist reads as empty text, so a wait polling this simply keeps waiting.
    std::string pageText(int pane) {
        OutputPaneWindow* p = window->outputWindow()->paneWindow(pane);
        return p ? std8(p->GetText()) : std::string();
    }
    // Translates the command id to its wx id, runs the menu handler synchronously, then lets
    // pending events drain before returning.
    void command(int id) {
        wxCommandEvent e(wxEVT_MENU, wxIdOfCommand(id));
        window->GetEventHandler()->ProcessEvent(e);
        guitest::settle(200);
    }
    // Lines count from 0 here, so the line shown as 36 is 35.
    long caretLine() { return editor()->LineFromPosition(editor()->GetCurrentPos()); }

    coretest::FileDir dir;
    fs::path user, project;
    AnsweringToolkit toolkit;
    std::unique_ptr<IDEApp> app;
    std::unique_ptr<WxDocumentHost> documents;
    MainFrameWindow* window = nullptr;
};

TEST_F(FindWindowTest, FindInFilesFillsItsPageAndAHitOpensItsLine) {
    // Queued before command(), because the dialog only comes up while command() is running; the
    // queued call then fills it in and presses OK from inside the event loop.
    wxTheApp->CallAfter([this] {
        FindInFilesWindow* d = topDialog<FindInFilesWindow>();
        if (!d) return;
        d->findBox()->SetValue("ld");
        d->typesBox()->SetValue("*.asm;*.inc");
        d->folderBox()->SetValue(project.string());
        d->subFoldersBox()->SetValue(true);
        guitest::saveScreenshot("find-01-find-in-files-dialog");
        click(d->FindWindow(wxID_OK));
    });
    command(ID_FIND_IN_FILES);
    ASSERT_TRUE(guitest::waitFor([this] { return pageText(2).find("sum.asm:36:") != std::string::npos; }, 30000))
        << pageText(2);
    const std::string text = pageText(2);
    // rfind with position 0 can match only at the very start, so this is a "begins with" check.
    EXPECT_EQ(text.rfind("Searching for \"ld\" ...", 0), 0u) << text;
    guitest::saveScreenshot("find-02-find-in-files-page");
    // A double-click on a hit opens its line.
    OutputPaneWindow* pane = window->outputWindow()->paneWindow(2);
    const int line = pane->LineFromPosition(static_cast<int>(pane->GetText().Find("sum.asm:36:")));
    pane->ScrollToLine(std::max(0, line - 1));
    guitest::settle(200);
    const wxPoint at = pane->PointFromPosition(pane->PositionFromLine(line)) + wxPoint(30, pane->TextHeight(line) / 2);
    ASSERT_TRUE(guitest::doubleClickUntil(
        guitest::onWindow(pane, at.x, at.y), [this] { return caretLine() == 35; }, 20000))
        << caretLine();
    guitest::saveScreenshot("find-03-hit-opened");
}

TEST_F(FindWindowTest, OutputToPane2FillsTheSecondPageAndAQuoteIsSearchedAsWritten) {
    {
        std::ofstream out(project / "quote.inc");
        out << "; no match here\n        DB 'a\" -v \"b'\n";
    }
    wxTheApp->CallAfter([this] {
        FindInFilesWindow* d = topDialog<FindInFilesWindow>();
        if (!d) return;
        // The text holds quotes, blanks and something shaped like an option, so it is found only
        // if it travels to the search as a single piece.
        d->findBox()->SetValue("a\" -v \"b");
        d->typesBox()->SetValue("*.asm;*.inc");
        d->folderBox()->SetValue(project.string());
        d->pane2Box()->SetValue(true);
        guitest::saveScreenshot("find-04-output-to-pane-2-dialog");
        click(d->FindWindow(wxID_OK));
    });
    command(ID_FIND_IN_FILES);
    ASSERT_TRUE(guitest::waitFor([this] { return pageText(3).find("quote.inc:2:") != std::string::npos; }, 30000))
        << pageText(3);
    EXPECT_EQ(pageText(3).rfind("Searching for \"a\" -v \"b\" ...", 0), 0u) << pageText(3);
    // Only the matching line is listed, and the first results page (pane 2) stays free of this
    // search's hits.
    EXPECT_EQ(pageText(3).find("quote.inc:1:"), std::string::npos);
    EXPECT_EQ(pageText(2).find("quote.inc"), std::string::npos);
    guitest::settle(200);
    guitest::saveScreenshot("find-05-find-in-files-2-page");

    // The page moves by its own words: Ctrl+Right from the start skips
    // "Searching" and the blank after it; with Shift it selects "for ";
    // Ctrl+Left goes back over the blank to the word's start.
    OutputPaneWindow* pane = window->outputWindow()->paneWindow(3);
    pane->SetFocus();
    pane->GotoPos(0);
    const auto key = [pane](int code, bool shift) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetControlDown(true);
        e.SetShiftDown(shift);
        e.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(e);
    };
    key(WXK_RIGHT, false);
    // "Searching" takes positions 0 to 8 and its blank 9, so the next word starts at 10.
    EXPECT_EQ(pane->GetCurrentPos(), 10);
    key(WXK_RIGHT, true);
    EXPECT_EQ(pane->GetAnchor(), 10);
    EXPECT_EQ(pane->GetCurrentPos(), 14);  // "for" and its blank
    key(WXK_LEFT, false);
    // Without Shift the selection collapses: caret and anchor both end at 10.
    EXPECT_EQ(pane->GetCurrentPos(), 10);
    EXPECT_EQ(pane->GetAnchor(), 10);
    // Shift+Tab from column 12 goes back to the tab stop at 8.
    pane->SetTabWidth(8);
    // On the first line position and column are the same, so 12 steps back to 8, the nearest lower
    // multiple of the tab width.
    pane->GotoPos(12);
    wxKeyEvent backTab(wxEVT_KEY_DOWN);
    backTab.m_keyCode = WXK_TAB;
    backTab.SetShiftDown(true);
    backTab.SetEventObject(pane);
    pane->GetEventHandler()->ProcessEvent(backTab);
    EXPECT_EQ(pane->GetCurrentPos(), 8);
    EXPECT_EQ(pageText(3).rfind("Searching for", 0), 0u);
}

TEST_F(FindWindowTest, ReplaceAllInASelectionUndoesInOneStepAndMarkAllAndF3Follow) {
    wxStyledTextCtrl* stc = editor();
    const std::string before = std8(stc->GetText());
    stc->SetSelection(stc->PositionFromLine(19), stc->PositionFromLine(29));
    command(ID_EDIT_REPLACE);
    // This dialog is still open when command() returns, so it is driven directly instead of from a
    // queued call.
    FindReplaceWindow* dialog = FindReplaceWindow::current();
    ASSERT_NE(dialog, nullptr);
    dialog->findBox()->SetValue("LD");
    dialog->replaceBox()->SetValue("ld");
    auto* selection = dynamic_cast<wxRadioButton*>(dialog->FindWindow(1746));
    ASSERT_NE(selection, nullptr);
    // SetValue() sends no event in wxWidgets, so the radio button's event is made by hand for the
    // dialog to learn of the choice.
    selection->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, 1746);
    chosen.SetEventObject(selection);
    selection->GetEventHandler()->ProcessEvent(chosen);
    guitest::saveScreenshot("find-04-replace-in-selection");
    click(dialog->FindWindow(1025));
    guitest::settle(200);
    EXPECT_EQ(toolkit.boxes.back(), "The document has been searched and 8 replacements were made.");
    // Replace All closes the dialog, so the old pointer is not used again; it is fetched anew for
    // Mark All below.
    EXPECT_EQ(FindReplaceWindow::current(), nullptr);
    const std::string after = std8(stc->GetText());
    EXPECT_NE(after.find("start:  ld      SP"), std::string::npos) << after;
    EXPECT_NE(after.find("next:   LD"), std::string::npos);  // outside the selection
    guitest::saveScreenshot("find-05-replaced");
    // A single Undo has to bring back all 8 replacements, which holds only if they form one undo
    // action.
    stc->Undo();
    EXPECT_EQ(std8(stc->GetText()), before);

    // Mark All of HL: a bookmark on each line holding it.
    stc->GotoPos(0);
    command(ID_EDIT_FIND);
    dialog = FindReplaceWindow::current();
    ASSERT_NE(dialog, nullptr);
    dialog->findBox()->SetValue("HL");
    click(dialog->FindWindow(3));
    guitest::settle(200);
    EXPECT_EQ(FindReplaceWindow::current(), nullptr);
    int marked = 0;
    for (int l = 0; l < stc->GetLineCount(); ++l) {
        const bool holds = std8(stc->GetLine(l)).find("HL") != std::string::npos;
        // MarkerGet() returns a bit mask, and bit 0 is the bookmark. Both directions are checked:
        // a line without HL must carry no mark.
        EXPECT_EQ((stc->MarkerGet(l) & 1) != 0, holds) << l;
        marked += holds;
    }
    // Keeps the loop from passing on a text in which hardly any line matches.
    EXPECT_GT(marked, 3);
    guitest::saveScreenshot("find-06-mark-all");

    // F3 from the top to the first, Shift+F3 from the top wraps to the last.
    stc->GotoPos(0);
    // No text is entered for F3: it searches on with the HL left from Mark All.
    command(45041);
    EXPECT_EQ(std8(stc->GetSelectedText()), "HL");
    EXPECT_EQ(caretLine(), 4);
    stc->GotoPos(0);
    // Nothing lies before position 0, so a hit going backwards can only come from wrapping to the
    // end.
    command(45043);
    EXPECT_EQ(std8(stc->GetSelectedText()), "HL");
    const std::string text = std8(stc->GetText());
    // Editor positions count UTF-8 bytes, as do offsets in the std8() string, so the two compare
    // directly.
    EXPECT_EQ(stc->GetSelectionStart(), static_cast<int>(text.rfind("HL")));
    guitest::saveScreenshot("find-07-shift-f3-wrapped");
}

TEST_F(FindWindowTest, TheSourcePrintsWithItsNamePageNumberDateAndPath) {
    const std::string path = (project / "sum.asm").string();
    PrintPageSetup setup;
    SourcePrintout printout(editor(), "sum.asm", path, setup);
    // 850 by 1100 dots at 100 per inch is a letter page, 8.5 by 11 inches.
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    // Resolution and page size are set before OnPreparePrinting(), since the page count is read
    // right after it.
    printout.SetPPIPrinter(100, 100);
    printout.SetPageSizePixels(850, 1100);
    printout.OnPreparePrinting();
    ASSERT_GE(printout.pageCount(), 1);
    ASSERT_TRUE(printout.OnPrintPage(1));
    const std::vector<std::string>& parts = printout.lastPartTexts();
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "sum.asm");
    EXPECT_EQ(parts[1], "Page 1");
    // Only the first two characters are compared, as the full text carries a time that may move on
    // between printing and checking.
    EXPECT_EQ(parts[2].substr(0, 2), std::string(wxDateTime::Now().Format("%c").utf8_str()).substr(0, 2));
    EXPECT_EQ(parts[3], path);
    // A bitmap has to be deselected from its memory DC before it is saved.
    dc.SelectObject(wxNullBitmap);
    EXPECT_TRUE(page.SaveFile(wxString::FromUTF8((guitest::screenshotFolder() + "/print-sum-page-1.png").c_str()),
                              wxBITMAP_TYPE_PNG));
    printout.SetDC(nullptr);

    // Only the selection: lines 20 to 24 begin the first page and fill one.
    wxStyledTextCtrl* c = editor();
    const int from = c->PositionFromLine(19), to = c->PositionFromLine(24);
    SourcePrintout selected(c, "sum.asm", path, setup);
    selected.setRange(from, to);
    dc.SelectObject(page);
    selected.SetDC(&dc);
    selected.SetPPIPrinter(100, 100);
    selected.SetPageSizePixels(850, 1100);
    selected.OnPreparePrinting();
    ASSERT_EQ(selected.pageCount(), 1);
    EXPECT_EQ(selected.pageStarts().front(), from);
    // The bitmap still holds the first printout's page, so it is wiped before the selection is
    // drawn.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    ASSERT_TRUE(selected.OnPrintPage(1));
    dc.SelectObject(wxNullBitmap);
    EXPECT_TRUE(page.SaveFile(wxString::FromUTF8((guitest::screenshotFolder() + "/print-sum-selection.png").c_str()),
                              wxBITMAP_TYPE_PNG));
    selected.SetDC(nullptr);

    // The preview window of File > Print Preview.
    wxFrame* preview = printSource(c, "sum.asm", path, true);
    // A missing preview skips rather than fails; the printing checks above have already run by
    // then.
    if (!preview) GTEST_SKIP() << "no print preview on this display";
    guitest::settle(800);
    guitest::saveScreenshot("print-preview-sum");
    // Close(true) forces the window shut, so a close handler cannot veto it.
    preview->Close(true);
    guitest::settle(200);
}

}  // namespace
