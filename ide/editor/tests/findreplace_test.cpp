// The editor view's find, replace and mark actions through the control in
// memory: F3 and Shift+F3 wrapping, the selected-text search, Replace with
// its last message, Replace All over the text and in a selection as one
// undo step, patterns matching no characters, Mark All, and Replace All
// against a plain model on random texts.
#include <random>

#include "editor_fixture.h"
#include "findreplacedlg.h"

namespace {

using namespace edtest;

class CountingView : public IDEView {
public:
    void showFindDialog(bool findOnly) override { dialogs.push_back(findOnly); }
    std::vector<bool> dialogs;
};

class FindReplaceTest : public EditorTest {
protected:
    // A window over the text, its view counting the dialogs it opens.
    void TearDown() override {
        CEditorView::closeFindDialog();
        CEditorFindReplaceDlg::setWindowMaker(nullptr, nullptr);
        EditorTest::TearDown();
    }
    SourceWindow& window(const std::string& text, bool counting = true) {
        w = std::make_unique<SourceWindow>();
        if (counting) w->view = std::make_unique<CountingView>();
        EXPECT_TRUE(w->open(dir.write("f.asm", text)));
        return *w;
    }
    CountingView& view() { return static_cast<CountingView&>(*w->view); }
    int windows = 0, closed = 0;
    std::unique_ptr<SourceWindow> w;
};

TEST_F(FindReplaceTest, F3AndShiftF3WrapWithTheLastTextAndOptions) {
    SourceWindow& s = window("LD A\nld b\nLDIR\n");
    FindState& state = FindState::instance();
    s.view->findAgain(true);
    EXPECT_EQ(view().dialogs, std::vector<bool>({true}));  // no text yet: the Find dialog
    EXPECT_TRUE(s.view->findNext("ld", true, false, true, false));
    EXPECT_EQ(s.host.anchor(), 0);
    EXPECT_EQ(state.findText, "ld");
    EXPECT_TRUE(state.wholeWord);
    s.view->findAgain(true);
    EXPECT_EQ(s.host.anchor(), 5);
    s.view->findAgain(true);  // LDIR is no whole word: back to the first
    EXPECT_EQ(s.host.anchor(), 0);
    s.view->findAgain(false);  // up from the first wraps to the last
    EXPECT_EQ(s.host.anchor(), 5);
    EXPECT_TRUE(frame.boxes.empty());
    EXPECT_FALSE(s.view->findNext("JP", true, false, false, false));
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"Cannot find the string 'JP'."}));
}

TEST_F(FindReplaceTest, TheSelectedTextOrTheWordAtTheCaretIsSearchedAndRecorded) {
    SourceWindow& s = window("count: LD count\ncount\n");
    s.host.send(edithost::SETSEL, 8, 8);  // the caret inside LD
    s.view->findSelectedText(true);
    EXPECT_EQ(FindState::instance().findText, "LD");
    s.host.send(edithost::SETSEL, 0, 5);
    s.view->findSelectedText(true);
    EXPECT_EQ(s.host.anchor(), 10);
    s.view->findSelectedText(true);
    EXPECT_EQ(s.host.anchor(), 16);
    EXPECT_EQ(FindState::instance().findHistory.front(), "count");
}

TEST_F(FindReplaceTest, ReplaceSkipsToTheNextMatchAndSaysWhenItIsTheLast) {
    SourceWindow& s = window("LD A\nLD B\n");
    s.host.send(edithost::SETSEL, 0, 2);
    s.view->replaceCurrent("LD", true, true, false, false, "ld");
    EXPECT_EQ(s.host.text(), "ld A\nLD B\n");
    EXPECT_EQ(s.host.anchor(), 5);
    s.view->replaceCurrent("LD", true, true, false, false, "ld");
    EXPECT_EQ(s.host.text(), "ld A\nld B\n");
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"Finished searching for 'LD'."}));
    EXPECT_EQ(FindState::instance().replaceText, "ld");
}

TEST_F(FindReplaceTest, ReplaceAllInASelectionCountsMovesItsEndAndUndoesInOneStep) {
    const std::string text = "LD A\nLD B\nLD C\nLD D\n";
    SourceWindow& s = window(text);
    const std::size_t steps = s.host.undoSteps();
    s.host.send(edithost::SETSEL, 5, 15);  // the lines of B and C
    EXPECT_TRUE(s.view->replaceAllInSelection("LD", "load", true, false, false));
    EXPECT_EQ(s.host.text(), "LD A\nload B\nload C\nLD D\n");
    EXPECT_EQ(s.view->lastReplacements, 2);
    EXPECT_EQ(s.host.anchor(), 5);
    EXPECT_EQ(s.host.caret(), 19);  // the end moved by 2 for each
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"The document has been searched and 2 replacements were made."}));
    EXPECT_EQ(s.host.undoSteps(), steps + 1);
    s.host.send(edithost::UNDO, 0, 0);
    EXPECT_EQ(s.host.text(), text);
    // The whole text, back at the caret.
    s.host.send(edithost::GOTOPOS, 7, 0);
    EXPECT_TRUE(s.view->replaceAll("ld", "LOAD", false, false, false));
    EXPECT_EQ(s.host.text(), "LOAD A\nLOAD B\nLOAD C\nLOAD D\n");
    EXPECT_EQ(s.view->lastReplacements, 4);
    EXPECT_EQ(s.host.caret(), 7);
    EXPECT_FALSE(s.view->replaceAll("JP", "x", false, false, false));
    EXPECT_EQ(frame.boxes.back(), "Finished searching for 'JP'.");
}

TEST_F(FindReplaceTest, PatternsMatchingNoCharactersEnd) {
    SourceWindow& s = window("ab\ncd\n\nx\n");
    EXPECT_TRUE(s.view->replaceAll("^", "", true, false, true));
    EXPECT_EQ(s.host.text(), "ab\ncd\n\nx\n");
    EXPECT_GE(s.view->lastReplacements, 4);
    EXPECT_TRUE(s.view->replaceAll("x*", "", true, false, true));
    EXPECT_EQ(s.host.text(), "ab\ncd\n\n\n");
    s.host.send(edithost::SETSEL, 0, 5);
    EXPECT_TRUE(s.view->replaceAllInSelection("x*", "", true, false, true));
    EXPECT_EQ(s.host.text(), "ab\ncd\n\n\n");
    EXPECT_TRUE(s.view->markAll("^", true, false, true));
}

TEST_F(FindReplaceTest, MarkAllMarksEachMatchsLineOrSaysThereIsNone) {
    SourceWindow& s = window("LD A\nJP x\nLDIR\n");
    EXPECT_TRUE(s.view->markAll("JP", true, false, false));
    EXPECT_EQ(s.host.send(edithost::MARKERGET, 1, 0) & 1, 1);
    EXPECT_EQ(s.host.send(edithost::MARKERGET, 0, 0) & 1, 0);
    ASSERT_EQ(s.host.indicatorFills.size(), 1u);
    EXPECT_EQ(s.host.indicatorFills[0].position, 5);
    EXPECT_EQ(s.host.indicatorFills[0].length, 2);
    EXPECT_TRUE(s.view->hasMarks());
    EXPECT_TRUE(s.view->markAll("LD", true, false, false));
    EXPECT_EQ(s.host.send(edithost::MARKERGET, 2, 0) & 1, 1);
    EXPECT_FALSE(s.view->markAll("CALL", true, false, false));
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"Cannot find the string 'CALL'."}));
}

TEST(FindReplaceDialog, OptionsHistoriesAndButtons) {
    std::deque<std::string> finds, replaces;
    for (int i = 0; i < 15; ++i) finds.push_back("f" + std::to_string(i));
    CEditorFindReplaceDlg find;
    find.findHistory = &finds;
    find.replaceHistory = &replaces;
    find.regularExpression = false;
    find.create(true, "f7", "", CEditorFindReplaceDlg::OPTION_WHOLE_WORD, nullptr);
    // Up is chosen (no Down bit); a regular expression clears whole word and
    // forces Down.
    EXPECT_TRUE(find.controls.upChecked);
    EXPECT_TRUE(find.controls.wholeWordChecked);
    find.onRegularExpression(true);
    EXPECT_FALSE(find.wholeWord);
    EXPECT_FALSE(find.controls.wholeWordEnabled);
    EXPECT_TRUE(find.searchDown);
    EXPECT_FALSE(find.controls.upChecked);
    EXPECT_FALSE(find.controls.upEnabled);
    // An entry already listed moves to the head; never more than 15.
    EXPECT_EQ(finds.front(), "f7");
    EXPECT_EQ(finds.size(), 15u);
    find.onFindTextEdited("new");
    EXPECT_TRUE(find.onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT));
    EXPECT_EQ(finds.front(), "new");
    EXPECT_EQ(finds.size(), 15u);
    find.onFindTextEdited("");
    EXPECT_FALSE(find.controls.actionsEnabled);
    find.onFindTextEdited(std::string(129, 'x'));
    EXPECT_FALSE(find.onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT));

    // The Replace dialog without a selection: the whole file only; an empty
    // replacement is an entry of its own, apart from the search texts.
    CEditorFindReplaceDlg replace;
    replace.findHistory = &finds;
    replace.replaceHistory = &replaces;
    replace.create(false, "new", "", CEditorFindReplaceDlg::OPTION_DOWN, nullptr);
    EXPECT_FALSE(replace.controls.selectionEnabled);
    replace.onReplaceIn(true);
    EXPECT_FALSE(replace.replaceInSelection);
    EXPECT_EQ(replaces, std::deque<std::string>({""}));
    replace.replaceText = "old";
    replace.onButton(CEditorFindReplaceDlg::ACTION_REPLACE);
    EXPECT_EQ(replaces, std::deque<std::string>({"old", ""}));
    EXPECT_EQ(finds.front(), "new");
}

TEST_F(FindReplaceTest, TheDialogsActionsReachTheViewAndASuccessClosesThem) {
    CEditorFindReplaceDlg::setWindowMaker([&](CEditorFindReplaceDlg&) { return ++windows > 0; },
                                          [&](CEditorFindReplaceDlg&) { ++closed; });
    SourceWindow& s = window("LD A\nLD B\nLD C\n", false);
    s.host.send(edithost::SETSEL, 5, 14);
    s.view->onCmdMsg(editorcmd::EDIT_REPLACE);
    CEditorFindReplaceDlg* dialog = CEditorView::findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->findOnly);
    EXPECT_TRUE(dialog->controls.selectionEnabled);
    dialog->findText = "LD";
    dialog->replaceText = "ld";
    dialog->onReplaceIn(true);
    EXPECT_FALSE(dialog->controls.findNextEnabled);
    EXPECT_TRUE(dialog->onButton(CEditorFindReplaceDlg::ACTION_REPLACE_ALL));
    EXPECT_EQ(s.host.text(), "LD A\nld B\nld C\n");
    EXPECT_EQ(CEditorView::findDialog(), nullptr);
    EXPECT_EQ(closed, 1);
    // The Find dialog: a found text closes it; one not found keeps it.
    s.view->onCmdMsg(editorcmd::EDIT_FIND);
    dialog = CEditorView::findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findText, "LD");  // a selection of two lines: the last text instead
    dialog->findText = "JP";
    dialog->onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT);
    EXPECT_EQ(CEditorView::findDialog(), dialog);
    dialog->findText = "ld";
    dialog->onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT);
    EXPECT_EQ(CEditorView::findDialog(), nullptr);
    EXPECT_EQ(windows, 2);
}

// Replacing "ld" by a text that cannot form it again, left to right, letters
// in any case.
std::string model(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (i + 1 < text.size() && (text[i] == 'l' || text[i] == 'L') && (text[i + 1] == 'd' || text[i + 1] == 'D')) {
            out += "X";
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

TEST_F(FindReplaceTest, ReplaceAllAgreesWithAPlainModelOnRandomTexts) {
    std::mt19937 random(66);
    const std::string letters = "lLdD a\n";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        SourceWindow& s = window(text);
        s.host.send(edithost::GOTOPOS, random() % (text.size() + 1), 0);
        frame.boxes.clear();
        s.view->replaceAll("ld", "X", false, false, false);
        ASSERT_EQ(s.host.text(), model(text)) << "[" << text << "]";
    }
}

}  // namespace

namespace {

TEST(FindDialogPlacement, MovesAboveOrBelowAPointItCovers) {
    struct Case {
        int pointX, pointY;
        bool moved;
        int top;
    } cases[] = {
        {450, 250, true, 250 - 20 - 200},  // room above: bottom 20 above the point
        {450, 150, true, 150 + 40},        // no room above: top 40 below it
        {50, 250, false, 0},               // not under the dialog
        {450, 350, false, 0},
        {450, 120, true, 160},
    };
    for (const Case& c : cases) {
        int top = 0;
        // A dialog of 300 x 200 at (400, 100) on a screen 768 high.
        EXPECT_EQ(findDialogTopOffPoint(400, 100, 300, 200, c.pointX, c.pointY, 768, top), c.moved) << c.pointY;
        if (c.moved) EXPECT_EQ(top, c.top) << c.pointY;
    }
    int top = 0;
    // Tall as the screen: neither side takes it.
    EXPECT_FALSE(findDialogTopOffPoint(0, 0, 300, 700, 10, 500, 768, top));
}

TEST_F(FindReplaceTest, TheDialogFollowsTheActiveViewMovesOffTheCaretAndGoesWithTheLastView) {
    std::vector<std::pair<int, int>> moves;
    CEditorFindReplaceDlg::setWindowMaker([&](CEditorFindReplaceDlg&) { return true; },
                                          [&](CEditorFindReplaceDlg&) { ++closed; });
    CEditorFindReplaceDlg::setWindowMover(
        [&](CEditorFindReplaceDlg&, CEditorView&, int x, int y) { moves.emplace_back(x, y); });
    SourceWindow& first = window("LD A\nLD B\n", false);
    auto second = std::make_unique<SourceWindow>();
    ASSERT_TRUE(second->open(dir.write("g.asm", "  JP x\n")));
    second->view->onCmdMsg(editorcmd::EDIT_FIND);
    CEditorFindReplaceDlg* dialog = CEditorView::findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->targetView, second->view.get());
    first.view->onActivateView(true);
    EXPECT_EQ(dialog->targetView, first.view.get());
    dialog->findText = "B";
    dialog->onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT);
    // The found text's start: line 1, column 3 (the control in memory puts
    // 8 units to a column).
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, 3 * 8);
    CEditorFindReplaceDlg::setWindowMover(nullptr);

    // A view that goes hands the dialog to one still open; the last closes it.
    first.view->onCmdMsg(editorcmd::EDIT_FIND);
    dialog = CEditorView::findDialog();
    ASSERT_NE(dialog, nullptr);
    const int closedBefore = closed;
    w.reset();
    EXPECT_EQ(CEditorView::findDialog(), dialog);
    EXPECT_EQ(dialog->targetView, second->view.get());
    second->view->onDestroy();
    EXPECT_EQ(CEditorView::findDialog(), nullptr);
    EXPECT_EQ(closed, closedBefore + 1);

    // A dialog with no source window to search in says so.
    CEditorFindReplaceDlg orphan;
    orphan.create(true, "LD", "", CEditorFindReplaceDlg::OPTION_DOWN, nullptr);
    frame.boxes.clear();
    orphan.onButton(CEditorFindReplaceDlg::ACTION_FIND_NEXT);
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"Command failed."}));
}

}  // namespace
