// The editor view and document bases.
#include "editorview.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editorframe.h"
#include "files.h"
#include "findreplacedlg.h"
#include "findstate.h"
#include "xupath.h"
#include "xustring.h"

namespace vp = velmora::platform;
using namespace editorcmd;

bool isReadOnlyFile(const std::string& path) { return vp::isOwnerReadOnly(path); }

namespace {

// The application is set from outside and not owned here; it stays null until setEditorApplication
// is called, so users of it test for null, as onGotoDefinition does.
IEditorApplication* g_application = nullptr;

void status(const std::string& text) {
    if (IEditorFrame* frame = editorFrame()) frame->setStatusMessage(text, false);
}

// Without a frame there is nobody to ask, so a question answers itself with Yes and any other box
// with OK. The low four bits of the style pick the button set; icon flags such as
// EDITOR_MB_ICONEXCLAMATION must not disturb that test. For saveModified this means that a changed
// document is saved when no frame exists.
int box(const std::string& text, int style) {
    if (IEditorFrame* frame = editorFrame()) return frame->messageBox(text, style);
    return (style & 0xF) == EDITOR_MB_YESNO || (style & 0xF) == EDITOR_MB_YESNOCANCEL ? EDITOR_IDYES : EDITOR_IDOK;
}

// A function-local static is built on first use, so a document constructed during static
// initialisation still finds a valid list.
std::vector<CEditorDoc*>& documentList() {
    static std::vector<CEditorDoc*> list;
    return list;
}

// The length of the character whose first byte is lead (UTF-8); 1 for a
// byte that starts none.
long characterLength(unsigned char lead) {
    // Lead bytes 0xF8 and above fail this test, reach the next line and count as 1 there, as
    // continuation bytes (0x80 to 0xBF) do at the end. For example 0xC3 gives 2, 0xE2 gives 3 and
    // 0xF0 gives 4.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

IEditorApplication* editorApplication() { return g_application; }
void setEditorApplication(IEditorApplication* application) { g_application = application; }

// ---------------------------------------------------------------------------
// CEditorView

CEditorView::CEditorView() = default;

namespace {

// The views whose window exists, in the order they were made.
std::vector<CEditorView*>& liveViews() {
    static std::vector<CEditorView*> views;
    return views;
}

}  // namespace

CEditorView::~CEditorView() {
    // Runs before the view leaves its document, so that the find dialog no longer targets a view
    // being destroyed. After onDestroy the view is already off the live list and the call returns
    // at once.
    windowGone();
    if (m_document) m_document->removeView(this);
}

bool CEditorView::onCreate(IEditorViewWindow* window) {
    m_window = window;
    if (!window) return false;
    if (!m_editHostCtrl.create(*window)) return false;
    // The view is registered after its control exists, since the find dialog may be retargeted to
    // any view on this list. The search of the list keeps a repeated onCreate from entering the
    // view twice.
    if (std::find(liveViews().begin(), liveViews().end(), this) == liveViews().end()) liveViews().push_back(this);
    return true;
}

void CEditorView::onDestroy() {
    windowGone();
    m_editHostCtrl.detach();
    m_window = nullptr;
}

// Takes the view off the live list and settles what becomes of the shared find dialog. Both
// onDestroy and the destructor call it; the second call finds nothing and changes nothing.
void CEditorView::windowGone() {
    std::vector<CEditorView*>& views = liveViews();
    const auto at = std::find(views.begin(), views.end(), this);
    if (at == views.end()) return;
    // Erased before the dialog is looked after, so that views.back() below is another view and
    // empty() really means that the last one went.
    views.erase(at);
    CEditorFindReplaceDlg* dialog = findDialog();
    if (!dialog) return;
    // The find dialog lives as long as an editor view does; one whose view
    // went searches in another.
    if (views.empty()) closeFindDialog();
    else if (dialog->targetView == this) dialog->targetView = views.back();
}

void CEditorView::onActivateView(bool activate) {
    // Deactivation is ignored on purpose of this test: the dialog keeps searching in the view that
    // was active last, even while the dialog itself has the focus.
    if (CEditorFindReplaceDlg* dialog = findDialog(); activate && dialog && m_window) dialog->targetView = this;
}

// After a successful search the selection is the match, so its start is the point that the dialog
// must not cover.
void CEditorView::moveFindDialogOffCaret() {
    CEditorFindReplaceDlg* dialog = findDialog();
    if (!dialog) return;
    const long start = m_editHostCtrl.getSelectionStart();
    dialog->moveOffPoint(*this, m_editHostCtrl.pointXFromPosition(start), m_editHostCtrl.pointYFromPosition(start));
}

// Fills the control with the bytes of a file. The text is inserted at the caret and nothing is
// cleared here, so the caller empties the control first, as onOpenDocument does with
// deleteContents.
void CEditorView::loadText(const std::string& bytes, bool readOnly) {
    EditHostCtrl& c = m_editHostCtrl;
    const int mask = c.getModEventMask();
    // With an event mask of 0 the insertion sends no modification notifications to the view; the
    // old mask is put back as the last step.
    c.setModEventMask(0);
    c.cancel();
    // Loading must not become an undoable step, or Undo would take the file's text away.
    c.setUndoCollection(false);
    constexpr std::size_t kBlock = 4096;
    // The text goes in by blocks with an explicit length, so zero bytes within it survive. 10000
    // bytes make blocks of 4096, 4096 and 1808; an empty file makes none.
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, bytes.size() - at);
        c.addText(static_cast<long>(n), bytes.data() + at);
    }
    // Set after the text is in, because a read-only control would refuse the insertion. The file's
    // attribute counts only while useReadOnlyAttribute is on.
    c.setReadOnly(useReadOnlyAttribute && readOnly);
    c.setUndoCollection(true);
    c.emptyUndoBuffer();
    // The save point comes after the insertion, so that the freshly loaded text counts as
    // unmodified.
    c.setSavePoint();
    c.gotoPos(0);
    c.setModEventMask(mask);
}

// Collects the whole text of the control by blocks. A length of 10000 is read as 0 to 4095, 4095
// to 8190 and 8190 to 10000.
std::string CEditorView::storeText() const {
    const EditHostCtrl& c = m_editHostCtrl;
    const long length = c.getLength();
    std::string out;
    out.reserve(static_cast<std::size_t>(std::max(0L, length)));
    constexpr long kBlock = 4095;
    // One byte more than a block, for the zero that the control writes after the text it copies.
    char buffer[kBlock + 1];
    for (long start = 0; start < length; start += kBlock) {
        EditHostTextRange range{{start, std::min(start + kBlock, length)}, buffer};
        const intptr_t n = c.getTextRange(range);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// True means that the command belongs to the view, not that it had an effect: the incremental
// search, for instance, is taken even when there is no frame to show it.
bool CEditorView::onCmdMsg(int command) {
    EditHostCtrl& c = m_editHostCtrl;
    switch (command) {
        case EDIT_CUT: c.cut(); return true;
        case EDIT_COPY: c.copy(); return true;
        case EDIT_PASTE: c.paste(); return true;
        case EDIT_CLEAR: c.clear(); return true;
        case EDIT_UNDO: c.undo(); return true;
        case EDIT_REDO: c.redo(); return true;
        case EDIT_SELECT_ALL: c.selectAll(); return true;
        case INCREMENTAL_SEARCH:
            if (IEditorFrame* frame = editorFrame()) frame->activateIncrementalSearch();
            return true;
        case UPDATE_COMPLETION_DATABASE: updateCompletionDatabase(true); return true;
        case GOTO_DEFINITION: onGotoDefinition(); return true;
        case EDIT_FIND: showFindDialog(true); return true;
        case EDIT_REPLACE: showFindDialog(false); return true;
        case FIND_AGAIN: findAgain(true); return true;
        case FIND_PREVIOUS: findAgain(false); return true;
        case FIND_NEXT_SELECTED: findSelectedText(true); return true;
        case FIND_PREVIOUS_SELECTED: findSelectedText(false); return true;
        default: return false;
    }
}

bool CEditorView::onCmdUi(int command, CmdUiState& state) {
    const EditHostCtrl& c = m_editHostCtrl;
    switch (command) {
        case EDIT_CUT:
        case EDIT_COPY: state.enabled = c.getSelectionStart() != c.getSelectionEnd(); return true;
        case EDIT_PASTE: state.enabled = c.canPaste(); return true;
        case EDIT_CLEAR: {
            const long length = c.getTextLength();
            // Clear is off for an empty text and when the selection starts at the very end, where
            // nothing follows to delete. With 10 bytes, a caret at 10 disables it, while a
            // selection from 5 to 10 leaves it on.
            state.enabled = length != 0 && length != c.getSelectionStart();
            return true;
        }
        case EDIT_UNDO: state.enabled = c.canUndo(); return true;
        case EDIT_REDO: state.enabled = c.canRedo(); return true;
        case EDIT_SELECT_ALL: state.enabled = c.getTextLength() != 0; return true;
        case INCREMENTAL_SEARCH:
        case UPDATE_COMPLETION_DATABASE:
        case GOTO_DEFINITION:
        case EDIT_REPLACE: state.enabled = c.getTextLength() != 0; return true;
        case EDIT_FIND:
        case FIND_AGAIN:
        case FIND_PREVIOUS:
        case FIND_NEXT_SELECTED:
        // These stay enabled even without a text to look for, because findAgain and
        // findSelectedText then open the find dialog instead.
        case FIND_PREVIOUS_SELECTED: state.enabled = true; return true;
        default: return false;
    }
}

void CEditorView::onNotify(const EditHostNotification& n) {
    using namespace edithost;
    switch (n.code) {
        case N_STYLENEEDED: onStyleNeeded(n); break;
        case N_CHARADDED: onCharAdded(n); break;
        case N_SAVEPOINTREACHED: onSavePointReached(n); break;
        case N_SAVEPOINTLEFT: onSavePointLeft(n); break;
        case N_MODIFYATTEMPTRO: onModifyAttemptReadOnly(n); break;
        case N_DOUBLECLICK: onDoubleClick(n); break;
        case N_UPDATEUI: onUpdateUi(n); break;
        case N_MODIFIED: onModified(n); break;
        case N_MACRORECORD: onMacroRecord(n); break;
        case N_MARGINCLICK: onMarginClick(n); break;
        case N_NEEDSHOWN: onNeedShown(n); break;
        case N_PAINTED: onPainted(n); break;
        case N_USERLISTSELECTION: onUserListSelection(n); break;
        case N_DWELLSTART: onDwellStart(n); break;
        case N_DWELLEND: onDwellEnd(n); break;
        case N_ZOOM: onZoom(n); break;
        case N_HOTSPOTCLICK: onHotSpotClick(n); break;
        case N_HOTSPOTDOUBLECLICK: onHotSpotDoubleClick(n); break;
        case N_CALLTIPCLICK: onCallTipClick(n); break;
        case N_AUTOCSELECTION: onAutoCSelection(n); break;
        case N_CONTEXTCLICK: onContextClick(n); break;
        case N_LANGUAGEREQUEST: onLanguageRequest(n); break;
        default: break;
    }
}

void CEditorView::onIndexReport(int code, const std::string& path) {
    switch (code) {
        case EDITHOST_INDEXING_FILE: {
            std::string name = path;
            XuPath::toSlashes(name);
            // A path without a slash works too: find_last_of gives npos, adding 1 wraps it to 0,
            // and the whole path is taken as the name.
            name = name.substr(name.find_last_of('/') + 1);
            status("Indexing the file '" + name + "' for Auto Completion");
            break;
        }
        case EDITHOST_INDEXES_CREATED: status("Creating the Indexes - Done"); break;
        case EDITHOST_INDEXES_UPDATED: status("Updating the Indexes - Done"); break;
        default: break;
    }
}

void CEditorView::onMarginClick(const EditHostNotification& n) {
    if (n.margin != EDITHOST_MARGIN_FOLD) return;
    EditHostCtrl& c = m_editHostCtrl;
    const long line = c.lineFromPosition(static_cast<long>(n.position));
    // The fold queries below need an existing line, so a position that maps outside the document
    // is dropped.
    if (line < 0 || line >= c.getLineCount()) return;
    // A collapsed line can be opened whatever its level says; an expanded one is toggled only if
    // its fold level has the bit 0x2000.
    if (!c.getFoldExpanded(line) || (c.getFoldLevel(line) & 0x2000)) c.toggleFold(line);
}

int CEditorView::searchFlags(bool matchCase, bool wholeWord, bool regularExpression) {
    return (wholeWord ? EDITHOST_FIND_WHOLEWORD : 0) | (matchCase ? EDITHOST_FIND_MATCHCASE : 0) |
           (regularExpression ? EDITHOST_FIND_REGEXP : 0);
}

// The control writes the bounds of the match into find.chrgText. Selecting them is how the match
// reaches the callers: replaceSelected works on the selection, and the loops read the end of the
// match from it.
long CEditorView::findInRange(int flags, EditHostTextToFind& find, bool select) {
    const long at = m_editHostCtrl.findText(flags, find);
    if (at >= 0 && select) m_editHostCtrl.setSel(find.chrgText.cpMin, find.chrgText.cpMax);
    return at;
}

// One search from the selection to the end of the text, or to its start when going up, without
// wrapping. It returns the position of the match, which is then selected, or a negative number and
// leaves the selection alone. With nothing selected it starts at the caret itself, which the
// replace loops rely on after they have placed the caret.
long CEditorView::searchOnce(const std::string& text, bool down, bool matchCase, bool wholeWord,
                             bool regularExpression) {
    EditHostCtrl& c = m_editHostCtrl;
    const long s = c.getSelectionStart(), e = c.getSelectionEnd();
    long start = s, end = e;
    if (s != e) {
        // From just after the selection's first character (a whole character,
        // however many bytes it takes), so the selected match is skipped.
        char lead[2] = {0, 0};
        EditHostTextRange range{{s, s + 1}, lead};
        // One byte is enough, since the first byte of a UTF-8 character tells its length; the
        // second byte of the buffer takes the closing zero.
        c.send(edithost::RICHEDIT_GETTEXTRANGE, 0, reinterpret_cast<intptr_t>(&range));
        if (down) start = s + characterLength(static_cast<unsigned char>(lead[0]));
        else end = s - 1;
    }
    if (down) {
        end = c.getLength();
    } else {
        start = 0;
        // An upward search is given as a range whose start lies above its end. With a selection at
        // 10 to 13 the range is 9 to 0; going down in single-byte text it is 11 to the end.
        std::swap(start, end);
        // A selection that starts at 0 has nothing before it: the range would begin at -1.
        if (start < 0) return -1;
    }
    EditHostTextToFind find{{start, end}, text.c_str(), {0, 0}};
    return findInRange(searchFlags(matchCase, wholeWord, regularExpression), find, true);
}

// Searches on from the selection and then, if that fails, through the whole document from the
// other end. The second pass includes the place it started from, so the sole match in a text is
// found again and again; a loop over this method has to recognise the first match itself, as
// markAll does.
long CEditorView::searchWrapping(const std::string& text, bool down, bool matchCase, bool wholeWord,
                                 bool regularExpression) {
    const long at = searchOnce(text, down, matchCase, wholeWord, regularExpression);
    if (at >= 0) return at;
    const long length = m_editHostCtrl.getLength();
    EditHostTextToFind find{{down ? 0 : length, down ? length : 0}, text.c_str(), {0, 0}};
    return findInRange(searchFlags(matchCase, wholeWord, regularExpression), find, true);
}

void CEditorView::saveSharedFindState() {
    if (IEditorFrame* frame = editorFrame()) frame->fillFindCombo();
}

// ---------------------------------------------------------------------------
// Find, replace and mark

namespace {

// The bookmarks changed (the document's views update their tables).
constexpr int kHintBookmarks = 107;

}  // namespace

// Puts the search into the one FindState that the views share, so that Find Again in another view,
// or a dialog opened later, carries on with it. The replacement text is not part of it and is
// stored by the replace methods.
void CEditorView::storeFind(const std::string& text, bool down, bool matchCase, bool wholeWord,
                            bool regularExpression) {
    FindState& state = FindState::instance();
    state.findText = text;
    state.searchDown = down;
    state.matchCase = matchCase;
    state.wholeWord = wholeWord;
    state.regularExpression = regularExpression;
}

void CEditorView::showTextNotFound(const std::string& text) {
    if (IEditorFrame* frame = editorFrame())
        frame->messageBox(XuString::format("Cannot find the string '%s'.", text.c_str()),
                          EDITOR_MB_OK | EDITOR_MB_ICONEXCLAMATION);
}

void CEditorView::showFinishedSearching(const std::string& text) {
    if (IEditorFrame* frame = editorFrame())
        frame->messageBox(XuString::format("Finished searching for '%s'.", text.c_str()),
                          EDITOR_MB_OK | EDITOR_MB_ICONEXCLAMATION);
}

bool CEditorView::findNext(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression) {
    // Stored before the search, so Find Again can repeat a search that found nothing.
    storeFind(text, down, matchCase, wholeWord, regularExpression);
    if (searchWrapping(text, down, matchCase, wholeWord, regularExpression) >= 0) {
        moveFindDialogOffCaret();
        return true;
    }
    showTextNotFound(text);
    return false;
}

// Repeats the stored search in the direction of the command; the stored direction is left as it
// was.
void CEditorView::findAgain(bool down) {
    const FindState& state = FindState::instance();
    if (state.findText.empty()) {
        showFindDialog(true);
        return;
    }
    if (searchWrapping(state.findText, down, state.matchCase, state.wholeWord, state.regularExpression) < 0)
        showTextNotFound(state.findText);
}

// Searches for the selection if it lies within one line, otherwise for the word around its start.
// The match options are the stored ones; the text becomes the new search text.
void CEditorView::findSelectedText(bool down) {
    EditHostCtrl& c = m_editHostCtrl;
    const long s = c.getSelectionStart(), e = c.getSelectionEnd();
    std::string text;
    if (s == e || c.lineFromPosition(s) != c.lineFromPosition(e)) {
        const long from = c.wordStartPosition(s, true), to = c.wordEndPosition(s, true);
        // Equal bounds mean that no word is there; the text stays empty and the find dialog opens
        // below.
        if (to > from) text = c.getTextRange(from, to);
    } else {
        text = c.getSelectedText();
    }
    FindState& state = FindState::instance();
    state.findText = text;
    if (text.empty()) {
        showFindDialog(true);
        return;
    }
    if (searchWrapping(text, down, state.matchCase, state.wholeWord, state.regularExpression) < 0)
        showTextNotFound(text);
    FindState::pushFront(state.findHistory, text, 15);
    saveSharedFindState();
}

bool CEditorView::selectionMatches(const std::string& text, bool matchCase, bool wholeWord, bool regularExpression) {
    EditHostCtrl& c = m_editHostCtrl;
    const long s = c.getSelectionStart(), e = c.getSelectionEnd();
    // A cheap first test for plain text, comparing byte counts. A regular expression can match a
    // length other than its own, so it has to be tried.
    if (!regularExpression && static_cast<long>(text.size()) != e - s) return false;
    c.setSearchFlags(searchFlags(matchCase, wholeWord, regularExpression));
    c.targetFromSelection();
    // A match somewhere within the selection is not enough; it must cover it exactly. With "xaa"
    // selected at 5 to 8, the expression "a+" matches 6 to 8 and is refused because 6 is not 5.
    return c.searchInTarget(text) >= 0 && c.getTargetStart() == s && c.getTargetEnd() == e;
}

// Replaces the selection and returns how many bytes went in, which callers need to shift their
// positions. It trusts the caller that the selection is a match.
long CEditorView::replaceSelected(const std::string& replacement, bool regularExpression) {
    EditHostCtrl& c = m_editHostCtrl;
    const long s = c.getSelectionStart();
    long inserted = static_cast<long>(replacement.size());
    if (regularExpression) {
        c.targetFromSelection();
        // References to groups in the replacement are filled from the control's latest regular
        // expression search, so no other search may come between finding the match and this call.
        // The inserted length can differ from the size of the replacement and is taken from the
        // control.
        inserted = c.replaceTargetRe(replacement);
    } else {
        c.replaceSel(replacement);
    }
    // The search goes on after the inserted text.
    c.setSel(s + inserted, s + inserted);
    return inserted;
}

void CEditorView::replaceCurrent(const std::string& text, bool down, bool matchCase, bool wholeWord,
                                 bool regularExpression, const std::string& replacement) {
    storeFind(text, down, matchCase, wholeWord, regularExpression);
    FindState::instance().replaceText = replacement;
    // A selection that is no match is left untouched and the call just moves to the next match.
    // The user thus sees a match selected before the next call replaces it.
    if (selectionMatches(text, matchCase, wholeWord, regularExpression))
        replaceSelected(replacement, regularExpression);
    if (searchWrapping(text, down, matchCase, wholeWord, regularExpression) < 0) showFinishedSearching(text);
    else moveFindDialogOffCaret();
}

// Replaces from the start of the document, then wraps once for matches that the replacements
// created before the first one. It returns false when nothing was found, which keeps the dialog
// open.
bool CEditorView::replaceAll(const std::string& text, const std::string& replacement, bool matchCase, bool wholeWord,
                             bool regularExpression) {
    storeFind(text, true, matchCase, wholeWord, regularExpression);
    FindState::instance().replaceText = replacement;
    EditHostCtrl& c = m_editHostCtrl;
    const long caret = c.getCurrentPos();
    c.setSel(0, 0);
    c.hideSelection(true);
    // Groups the replacements, so that one Undo takes them all back; each path below must reach
    // endUndoAction.
    c.beginUndoAction();
    int count = 0;
    bool wrapped = false;
    const long first = searchOnce(text, true, matchCase, wholeWord, regularExpression);
    if (first >= 0) {
        while (true) {
            const long at = c.getSelectionStart();
            const bool empty = c.getSelectionEnd() == at;
            const long inserted = replaceSelected(replacement, regularExpression);
            ++count;
            // An empty match would be found again at the same place for ever, as the caret stands
            // right behind the inserted text; hence the extra step.
            if (empty) {
                // A match of no characters: one character on, or the end.
                if (at + inserted >= c.getLength()) break;
                c.setSel(at + inserted + 1, at + inserted + 1);
            }
            long next = searchOnce(text, true, matchCase, wholeWord, regularExpression);
            if (next < 0) {
                if (wrapped) break;
                c.setSel(0, 0);
                next = searchOnce(text, true, matchCase, wholeWord, regularExpression);
                if (next < 0) break;
                wrapped = true;
            }
            // After the wrap only matches before the first one count, which keeps the loop from
            // working on its own output. Replacing "a" by "aa" in "xa" gives "xaa"; the wrapped
            // search finds 1, which is not below first (1), and the loop ends with a count of 1.
            if (wrapped && next >= first) break;
        }
    }
    c.endUndoAction();
    c.hideSelection(false);
    // Anchor and caret at the same offset leave nothing selected, whatever the last search had
    // selected.
    c.setAnchor(caret);
    c.setCurrentPos(caret);
    c.scrollCaret();
    lastReplacements = count;
    if (first < 0) {
        showFinishedSearching(text);
        return false;
    }
    if (IEditorFrame* frame = editorFrame())
        frame->messageBox(XuString::format("The document has been searched and %d replacements were made.", count),
                          EDITOR_MB_OK);
    return true;
}

bool CEditorView::replaceAllInSelection(const std::string& text, const std::string& replacement, bool matchCase,
                                        bool wholeWord, bool regularExpression) {
    storeFind(text, true, matchCase, wholeWord, regularExpression);
    FindState::instance().replaceText = replacement;
    EditHostCtrl& c = m_editHostCtrl;
    const long s = c.getSelectionStart();
    long e = c.getSelectionEnd();
    lastReplacements = 0;
    // An empty selection counts as done with no replacements, so the Replace dialog closes without
    // a message.
    if (s == e) return true;
    // The search starts at the caret, so the selection is reduced to its start; its end lives on
    // in e.
    c.setSel(s, s);
    c.beginUndoAction();
    int count = 0;
    while (true) {
        const long at = searchOnce(text, true, matchCase, wholeWord, regularExpression);
        if (at < 0) break;
        // searchOnce looks as far as the end of the document, so the bounds are checked here. With
        // e at 20 a match from 18 to 21 ends the loop, as does an empty match at 20.
        const long matchEnd = c.getSelectionEnd();
        // Only matches wholly inside the selection.
        if (matchEnd > e || (at == matchEnd && at >= e)) break;
        const long inserted = replaceSelected(replacement, regularExpression);
        ++count;
        // The selection's end moves with each replacement.
        e += inserted - (matchEnd - at);
        if (matchEnd == at) {
            if (at + inserted >= e) break;
            c.setSel(at + inserted + 1, at + inserted + 1);
        }
    }
    c.endUndoAction();
    // Selects the same stretch again, now with its moved end, so that the user can go on working
    // with it.
    c.setSel(s, e);
    lastReplacements = count;
    if (count == 0) {
        showFinishedSearching(text);
        return false;
    }
    if (IEditorFrame* frame = editorFrame())
        frame->messageBox(XuString::format("The document has been searched and %d replacements were made.", count),
                          EDITOR_MB_OK);
    return true;
}

// Highlights the matches with an indicator and puts marker 0 on their lines. The search wraps, so
// the loop ends on meeting the first match again: matches at 3, 9 and 20 are marked in turn, and
// the next search returns 3.
bool CEditorView::markAll(const std::string& text, bool matchCase, bool wholeWord, bool regularExpression) {
    storeFind(text, true, matchCase, wholeWord, regularExpression);
    EditHostCtrl& c = m_editHostCtrl;
    const long caret = c.getCurrentPos();
    c.setSel(0, 0);
    c.hideSelection(true);
    c.indicSetStyle(markIndicator, 7);
    c.indicSetFore(markIndicator, 16711680);
    c.setIndicatorCurrent(markIndicator);
    // Takes away the highlight of the previous search first; otherwise old and new matches would
    // be shown together.
    clearMarks();
    bool marked = false;
    const long first = searchWrapping(text, true, matchCase, wholeWord, regularExpression);
    long at = first;
    while (at >= 0) {
        const long end = c.getSelectionEnd();
        c.markerAdd(c.lineFromPosition(at), 0);
        // The fill works on the current indicator, which is therefore chosen again before each
        // range.
        c.setIndicatorCurrent(markIndicator);
        c.indicatorFillRange(at, end - at);
        marked = true;
        // A match of no characters: the next search starts one on.
        if (end == at) {
            // An empty match at the very end finishes the loop. Nothing is missed, because the
            // search began at 0.
            if (at + 1 > c.getLength()) break;
            c.setSel(at + 1, at + 1);
        }
        at = searchWrapping(text, true, matchCase, wholeWord, regularExpression);
        if (at == first) break;
    }
    // A null sender means that no view is left out, this one included.
    if (m_document) m_document->updateAllViews(nullptr, kHintBookmarks);
    c.hideSelection(false);
    c.setAnchor(caret);
    c.setCurrentPos(caret);
    c.scrollCaret();
    if (!marked) {
        showTextNotFound(text);
        return false;
    }
    m_marksShown = true;
    return true;
}

namespace {

// Holds the one find dialog of the process, or null while none is open. The editor views share it
// through its targetView.
std::unique_ptr<CEditorFindReplaceDlg>& openDialog() {
    static std::unique_ptr<CEditorFindReplaceDlg> dialog;
    return dialog;
}

}  // namespace

CEditorFindReplaceDlg* CEditorView::findDialog() { return openDialog().get(); }

void CEditorView::closeFindDialog() {
    // The pointer is moved out before the window closes, so findDialog() is already null if
    // closing reports back to onFindDialogAction. That call then finds no dialog to reset, and the
    // object lives until this method returns.
    std::unique_ptr<CEditorFindReplaceDlg> dialog = std::move(openDialog());
    if (dialog) dialog->closeWindow();
}

// Opens the Find dialog, or the Replace dialog if findOnly is false. An open dialog of the same
// kind is merely pointed at this view and keeps its contents; one of the other kind is closed and
// a new one built.
void CEditorView::showFindDialog(bool findOnly) {
    if (CEditorFindReplaceDlg* open = findDialog()) {
        if (open->findOnly == findOnly) {
            open->targetView = this;
            return;
        }
        closeFindDialog();
    }
    const FindState& state = FindState::instance();
    EditHostCtrl& c = m_editHostCtrl;
    std::string text = c.getSelectedText();
    // A selection is offered as the search text if it stays on one line; otherwise the last search
    // is offered again.
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos) text = state.findText;
    unsigned options = 0;
    if (state.searchDown) options |= CEditorFindReplaceDlg::OPTION_DOWN;
    if (state.wholeWord) options |= CEditorFindReplaceDlg::OPTION_WHOLE_WORD;
    if (state.matchCase) options |= CEditorFindReplaceDlg::OPTION_MATCH_CASE;
    if (c.getSelectionStart() != c.getSelectionEnd()) options |= CEditorFindReplaceDlg::OPTION_SELECTION;
    auto dialog = std::make_unique<CEditorFindReplaceDlg>();
    dialog->regularExpression = state.regularExpression;
    // The dialog gets pointers to the shared histories, not copies, so what it changes there is
    // seen by the next dialog.
    dialog->findHistory = &FindState::instance().findHistory;
    dialog->replaceHistory = &FindState::instance().replaceHistory;
    CEditorFindReplaceDlg* made = dialog.get();
    // Put in place before create, so that findDialog() already answers with it while the window is
    // being made. If that fails, the reset below drops it again.
    openDialog() = std::move(dialog);
    if (!made->create(findOnly, text, state.replaceText, options, this)) openDialog().reset();
}

void CEditorView::onFindDialogAction(CEditorFindReplaceDlg& dialog) {
    const bool findOnly = dialog.findOnly;
    // Copies, because the dialog and its strings may be gone before this method ends.
    const std::string text = dialog.findText, replacement = dialog.replaceText;
    // The Replace dialog searches downward whatever direction it holds.
    const bool down = findOnly ? dialog.searchDown : true;
    bool done = false;
    switch (dialog.lastAction) {
        case CEditorFindReplaceDlg::ACTION_CLOSE:
            // The window goes by itself.
            if (findDialog() == &dialog) openDialog().reset();
            saveSharedFindState();
            return;
        case CEditorFindReplaceDlg::ACTION_FIND_NEXT:
            // Needs both a hit and the Find dialog: Replace stays open, since the match found is
            // usually to be replaced next.
            done = findNext(text, down, dialog.matchCase, dialog.wholeWord, dialog.regularExpression) && findOnly;
            break;
        case CEditorFindReplaceDlg::ACTION_MARK_ALL:
            done = markAll(text, dialog.matchCase, dialog.wholeWord, dialog.regularExpression) && findOnly;
            break;
        case CEditorFindReplaceDlg::ACTION_REPLACE:
            replaceCurrent(text, true, dialog.matchCase, dialog.wholeWord, dialog.regularExpression, replacement);
            break;
        case CEditorFindReplaceDlg::ACTION_REPLACE_ALL:
            done = (dialog.replaceInSelection ? replaceAllInSelection(text, replacement, dialog.matchCase,
                                                                      dialog.wholeWord, dialog.regularExpression)
                                              : replaceAll(text, replacement, dialog.matchCase, dialog.wholeWord,
                                                           dialog.regularExpression)) &&
                   !findOnly;
            break;
        default: break;
    }
    // A successful search of the Find dialog, or Replace All, closes it.
    if (done && findDialog() == &dialog) closeFindDialog();
    saveSharedFindState();
}

void CEditorView::clearMarks() {
    // Without marks the pass over the whole text is spared. Only the highlight is removed here;
    // the line markers that markAll sets stay.
    if (!m_marksShown) return;
    m_editHostCtrl.setIndicatorCurrent(markIndicator);
    m_editHostCtrl.indicatorClearRange(0, m_editHostCtrl.getLength());
    m_marksShown = false;
}

void CEditorView::updateCompletionDatabase(bool force) {
    // Unless it is forced, as by the command, the update runs only when the control reports that
    // completion has work to do.
    if (!force && !m_editHostCtrl.hasCompletionWork()) return;
    m_editHostCtrl.updateCompletionFile(m_document ? m_document->getPathName() : std::string());
    IEditorFrame* frame = editorFrame();
    // Set afresh on each update, because the project may have changed; without a frame it is
    // turned off.
    m_editHostCtrl.setKernelCompletion(frame && frame->isTavikUsedByProject());
}

// Asks the control for the definition and jumps there, opening its file if necessary.
// record.position goes in as the place asked about and is used afterwards as the place to jump to.
void CEditorView::onGotoDefinition() {
    EditHostDefinitionRecord record;
    std::memset(&record, 0, sizeof record);
    record.position = static_cast<int32_t>(definitionPosition);
    if (!m_editHostCtrl.findDefinition(record)) return;
    // Ends the path within its array whatever the lookup left there, so that the conversion to a
    // string cannot run past it.
    record.path[sizeof record.path - 1] = '\0';
    const std::string path = record.path;
    if (path.empty()) return;
    CEditorDoc* document = CEditorDoc::findDocument(path);
    if (document) {
        if (IEditorFrame* frame = editorFrame()) frame->openSourceLocation(path, true);
    } else if (IEditorApplication* app = editorApplication()) {
        // The application opens the file; the document is then looked up by its path, and stays
        // null if the opening failed.
        if (app->openDocumentFile(path)) document = CEditorDoc::findDocument(path);
    }
    if (document && document->getView()) document->getView()->getEditHostCtrl().gotoPos(record.position);
}

void CEditorView::clearContents() {
    m_editHostCtrl.clearAll();
    // Without this, Undo could bring the cleared text back into what is now another document.
    m_editHostCtrl.emptyUndoBuffer();
}

// ---------------------------------------------------------------------------
// CEditorDoc

CEditorDoc::CEditorDoc() { documentList().push_back(this); }

CEditorDoc::~CEditorDoc() {
    auto& list = documentList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The views outlive the document here. Cutting the link keeps a view's destructor from calling
    // removeView on a document that is gone.
    for (CEditorView* view : m_views) view->setDocument(nullptr);
}

// This is the live list: it changes as documents come and go, so a caller that closes documents
// while walking it needs a copy.
const std::vector<CEditorDoc*>& CEditorDoc::openDocuments() { return documentList(); }

CEditorDoc* CEditorDoc::findDocument(const std::string& path) {
    for (CEditorDoc* document : documentList())
        if (!document->getPathName().empty() && XuPath::isSameFile(document->getPathName(), path)) return document;
    return nullptr;
}

void CEditorDoc::setPathName(const std::string& path, bool addToRecentFiles) {
    m_pathName = path;
    XuPath::toSlashes(m_pathName);
    m_title = XuPath::fileNameOf(m_pathName);
    if (addToRecentFiles)
        if (IEditorFrame* frame = editorFrame()) frame->addRecentFile(m_pathName);
    // The site is told last, when the path and the title both have their new values.
    if (m_site) m_site->pathChanged();
}

void CEditorDoc::setTitle(const std::string& title) {
    m_title = title;
    if (m_site) m_site->pathChanged();
}

void CEditorDoc::addView(CEditorView* view) {
    // A second entry would deliver each hint twice to the same view.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->setDocument(this);
}

void CEditorDoc::removeView(CEditorView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    // A view that has meanwhile been given to another document keeps that link.
    if (view && view->getDocument() == this) view->setDocument(nullptr);
}

void CEditorDoc::updateAllViews(CEditorView* sender, int hint, void* data) {
    // A view may go while the hint runs (a reload that fails): walk a copy.
    const std::vector<CEditorView*> views = m_views;
    // Each view is looked up in the current list before it is called. A pointer whose view has
    // gone is thus only compared, not followed.
    for (CEditorView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->onUpdate(sender, hint, data);
}

// The first view stands for the document: its control holds the text that is loaded, saved and
// tested for changes.
CEditorView* CEditorDoc::getView() const { return m_views.empty() ? nullptr : m_views.front(); }

bool CEditorDoc::isModified() {
    CEditorView* view = getView();
    return view && view->getEditHostCtrl().getModify();
}

// Only clearing has an effect. The modified state is kept by the control, relative to its save
// point, so true has nothing to set here.
void CEditorDoc::setModifiedFlag(bool modified) {
    if (modified) return;
    if (CEditorView* view = getView()) view->getEditHostCtrl().setSavePoint();
}

void CEditorDoc::deleteContents() {
    CEditorView* view = getView();
    if (!view) return;
    EditorWaitCursor wait;
    // A read-only text would refuse to be cleared.
    view->getEditHostCtrl().setReadOnly(false);
    view->clearContents();
}

bool CEditorDoc::onNewDocument() {
    static int untitled = 0;
    deleteContents();
    setModifiedFlag(false);
    // With an empty path the first Save asks for a name, see doSave. The counter is shared by the
    // documents of the process, so they are titled IDE1, IDE2 and so on.
    m_pathName.clear();
    setTitle("IDE" + std::to_string(++untitled));
    return true;
}

bool CEditorDoc::onOpenDocument(const std::string& path) {
    std::string bytes;
    // The file is read before the old text is cleared, so a file that cannot be read leaves the
    // view as it was. The path is not recorded here; setPathName does that.
    if (!vp::readFile(path, bytes)) {
        m_lastError = "Unable to read the file " + path + ".";
        return false;
    }
    CEditorView* view = getView();
    if (!view) return false;
    deleteContents();
    view->loadText(bytes, isReadOnlyFile(path));
    setModifiedFlag(false);
    return true;
}

bool CEditorDoc::onSaveDocument(const std::string& path) {
    CEditorView* view = getView();
    if (!view) return false;
    std::string error;
    // Written beside the file and renamed over it: a failed save leaves the
    // file as it was.
    if (!vp::writeFileAtomic(path, view->storeText(), &error)) {
        m_lastError = error;
        box("Failed to save document \"" + path + "\".\n\n" + error, EDITOR_MB_OK | EDITOR_MB_ICONEXCLAMATION);
        return false;
    }
    // Reached after a successful write only, so that a failed save still leaves the document
    // modified.
    view->getEditHostCtrl().setSavePoint();
    // A text that was loaded as read-only can be edited once it has been saved.
    view->getEditHostCtrl().setReadOnly(false);
    return true;
}

void CEditorDoc::onCloseDocument() {
    if (m_site) m_site->destroy();
}

// Saves under the path, or asks for a name if it is empty. With replace the document takes over
// the new name; without it the file is a copy and the document keeps its own. False means that the
// user cancelled, that there was no frame to ask with, or that writing failed.
bool CEditorDoc::doSave(const std::string& path, bool replace) {
    std::string name = path;
    if (name.empty()) {
        name = m_pathName;
        if (replace && name.empty()) {
            name = m_title;
            const std::size_t bad = name.find_first_of(" #%;/\\");
            // The title may hold characters unwanted in a proposed file name, so it is cut at the
            // first of them: "My File" becomes "My", while "IDE3" stays whole.
            if (bad != std::string::npos) name.resize(bad);
        }
        IEditorFrame* frame = editorFrame();
        if (!frame || !frame->promptSaveFileName(name, replace ? "Save As" : std::string())) return false;
    }
    {
        EditorWaitCursor wait;
        // A failed save leaves the chosen file as it was (the text goes to a
        // file beside it first): nothing to remove.
        if (!onSaveDocument(name)) return false;
    }
    if (replace) setPathName(name);
    return true;
}

bool CEditorDoc::doFileSave() { return doSave(m_pathName, true); }

// True means that closing may go on: nothing was changed, the save succeeded, or the user declined
// to save. Cancel and a failed save both return false, so the text is not lost.
bool CEditorDoc::saveModified() {
    if (!isModified()) return true;
    switch (box("Save changes to " + (m_pathName.empty() ? m_title : m_pathName) + "?",
                EDITOR_MB_YESNOCANCEL | EDITOR_MB_ICONEXCLAMATION)) {
        case EDITOR_IDCANCEL: return false;
        case EDITOR_IDYES: return doFileSave();
        default: return true;
    }
}

bool CEditorDoc::onCmdMsg(int command) {
    switch (command) {
        case FILE_SAVE: doFileSave(); return true;
        // The empty path makes doSave ask for a name even if the document has one.
        case FILE_SAVE_AS: doSave(std::string(), true); return true;
        case FILE_CLOSE:
            // The document goes only if saveModified allows it; the command counts as handled
            // either way.
            if (saveModified()) onCloseDocument();
            return true;
        default: return false;
    }
}

bool CEditorDoc::onCmdUi(int command, CmdUiState& state) {
    switch (command) {
        case FILE_SAVE:
        case FILE_SAVE_AS:
        case FILE_CLOSE: state.enabled = true; return true;
        default: return false;
    }
}
