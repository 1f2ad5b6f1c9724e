// The Find and Replace dialogs' presenter.
#include "findreplacedlg.h"

#include "editorframe.h"
#include "editorview.h"
#include "findstate.h"

namespace {

// A static inside a function is made at first use, so a setter called during start-up finds it
// ready. It starts empty, and the callers test it before they call.
CEditorFindReplaceDlg::WindowMaker& maker() {
    static CEditorFindReplaceDlg::WindowMaker m;
    return m;
}

std::function<void(CEditorFindReplaceDlg&)>& closer() {
    static std::function<void(CEditorFindReplaceDlg&)> c;
    return c;
}

CEditorFindReplaceDlg::WindowMover& mover() {
    static CEditorFindReplaceDlg::WindowMover m;
    return m;
}

}  // namespace

void CEditorFindReplaceDlg::setWindowMover(WindowMover m) { mover() = std::move(m); }

void CEditorFindReplaceDlg::moveOffPoint(CEditorView& view, int x, int y) {
    if (mover()) mover()(*this, view, x, y);
}

bool findDialogTopOffPoint(int left, int top, int width, int height, int pointX, int pointY, int screenHeight,
                           int& newTop) {
    // The right and bottom edges lie outside: with top 100 and height 200, a point at y 300 is
    // clear of the dialog, and newTop stays untouched.
    if (pointX < left || pointX >= left + width || pointY < top || pointY >= top + height) return false;
    // Above is tried first: height 200 and pointY 300 give top 80, so the bottom is at 280. With
    // pointY 150 on a screen 600 high it goes below, to top 190.
    if (height < pointY) newTop = pointY - 20 - height;
    else if (pointY + height < screenHeight) newTop = pointY + 40;
    else return false;
    return true;
}

void CEditorFindReplaceDlg::setWindowMaker(WindowMaker m, std::function<void(CEditorFindReplaceDlg&)> c) {
    maker() = std::move(m);
    closer() = std::move(c);
}

void CEditorFindReplaceDlg::closeWindow() {
    if (closer()) closer()(*this);
}

// Sets the fields and control states before the maker runs, so the window can show them at once.
// regularExpression and replaceInSelection are not arguments and keep their earlier values;
// without a maker the result is false, though the fields are set.
bool CEditorFindReplaceDlg::create(bool only, const std::string& find, const std::string& replace, unsigned options,
                                   CEditorView* target) {
    findOnly = only;
    findText = find.substr(0, kTextLimit);
    replaceText = replace.substr(0, kTextLimit);
    searchDown = (options & OPTION_DOWN) != 0;
    wholeWord = (options & OPTION_WHOLE_WORD) != 0;
    matchCase = (options & OPTION_MATCH_CASE) != 0;
    selectionAvailable = (options & OPTION_SELECTION) != 0;
    targetView = target;
    onInitDialog();
    return maker() && maker()(*this);
}

void CEditorFindReplaceDlg::onInitDialog() {
    // A regular expression rules out whole-word and upward search, so both the check boxes and the
    // fields behind them are forced here.
    controls.wholeWordChecked = wholeWord && !regularExpression;
    controls.wholeWordEnabled = !regularExpression;
    if (regularExpression) wholeWord = false;
    if (findOnly) {
        controls.upChecked = !searchDown && !regularExpression;
        controls.upEnabled = !regularExpression;
        if (regularExpression) searchDown = true;
    } else {
        controls.selectionEnabled = selectionAvailable;
        // A choice left from an earlier opening must go when there is no selection, or
        // updateButtons would disable Find Next and Replace.
        if (!selectionAvailable) replaceInSelection = false;
    }
    updateButtons();
    fillBoxes();
}

void CEditorFindReplaceDlg::updateButtons() {
    const bool any = !findText.empty();
    controls.actionsEnabled = any;
    controls.findNextEnabled = any;
    controls.replaceEnabled = any;
    controls.findNextDefault = true;
    // Replacing in the selection works only as Replace All, which stays enabled while there is a
    // find text and becomes the default.
    if (!findOnly && replaceInSelection) {
        controls.findNextEnabled = false;
        controls.replaceEnabled = false;
        controls.findNextDefault = false;
    }
}

void CEditorFindReplaceDlg::updateHistories() {
    if (findHistory) {
        // Erasing from a deque invalidates its iterators, so the loop goes on from the one erase
        // returns.
        for (auto it = findHistory->begin(); it != findHistory->end();)
            it = *it == findText ? findHistory->erase(it) : it + 1;
        if (!findText.empty()) findHistory->push_front(findText);
        while (findHistory->size() > kHistoryLimit) findHistory->pop_back();
    }
    // An empty replacement is an entry of its own.
    if (!findOnly && replaceHistory) {
        for (auto it = replaceHistory->begin(); it != replaceHistory->end();)
            it = *it == replaceText ? replaceHistory->erase(it) : it + 1;
        replaceHistory->push_front(replaceText);
        while (replaceHistory->size() > kHistoryLimit) replaceHistory->pop_back();
    }
}

void CEditorFindReplaceDlg::fillBoxes() {
    updateHistories();
    // An empty find text is not recorded, so the newest earlier search takes its place here; the
    // buttons are updated after that.
    if (findHistory && !findHistory->empty()) findText = findHistory->front();
    updateButtons();
    if (!findOnly && replaceHistory && !replaceHistory->empty()) replaceText = replaceHistory->front();
}

bool CEditorFindReplaceDlg::onButton(Action action) {
    // Closing skips the length check and leaves the histories alone.
    if (action == ACTION_CLOSE) {
        lastAction = ACTION_CLOSE;
        if (targetView) targetView->onFindDialogAction(*this);
        return true;
    }
    // Tested before fillBoxes, so a refused text never reaches the histories; 128 bytes still
    // pass.
    if (findText.size() > kTextLimit || replaceText.size() > kTextLimit) return false;
    fillBoxes();
    lastAction = action;
    if (targetView) targetView->onFindDialogAction(*this);
    else if (IEditorFrame* frame = editorFrame())  // no source window to search in
        frame->messageBox("Command failed.", EDITOR_MB_OK | EDITOR_MB_ICONEXCLAMATION);
    return true;
}

// Switching off enables the controls again but does not bring back the whole-word or upward choice
// that switching on cleared.
void CEditorFindReplaceDlg::onRegularExpression(bool on) {
    regularExpression = on;
    controls.wholeWordEnabled = !on;
    if (findOnly) controls.upEnabled = !on;
    if (on) {
        wholeWord = false;
        controls.wholeWordChecked = false;
        if (findOnly) {
            controls.upChecked = false;
            searchDown = true;
        }
    }
}

void CEditorFindReplaceDlg::onReplaceIn(bool selection) {
    replaceInSelection = selection && selectionAvailable;
    updateButtons();
}

void CEditorFindReplaceDlg::onFindTextEdited(const std::string& text) {
    findText = text;
    updateButtons();
}
