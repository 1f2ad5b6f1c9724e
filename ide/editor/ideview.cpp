// The source view and its controller's editing part.
#include "ideview.h"

#include "bookmarkmap.h"
#include "editorframe.h"
#include "editorlangconfig.h"
#include "idedoc.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xupath.h"

// Keeps a source window in step with its document: the view handles focus, title, caret display
// and notifications from the edit control, and passes document hints on to its controller. The
// controller does the work on the text and markers, reaching control and document through its back
// pointer to the view. Two pieces of state outlive a single view: the white space flag, which new
// views copy, and the bookmark table, keyed by the document's path. Code that loads or prepares
// text sets the control's event mask to 0 first and restores it last, so that its own changes are
// not handled as the user's typing.
bool IDEView::showWhitespace = false;

namespace {

IEditorFrame* frame() { return editorFrame(); }

// Without a core the answer is false. The option is copied into a local before the release that
// pairs with acquire, because it is reached through the core.
bool showFullPathInTitle() {
    if (!XuSingleton<Core>::exists()) return false;
    Core* core = Core::acquire();
    const bool on = core->getAppOptions() && core->getAppOptions()->showFullPathInTitle;
    Core::release();
    return on;
}

}  // namespace

// ---------------------------------------------------------------------------
// IdeEditController

IDEDoc* IdeEditController::document() const { return m_view ? m_view->getIdeDoc() : nullptr; }

void IdeEditController::gotoLine(int line, bool select) {
    if (!document()) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    if (line < 1 || line > c.getLineCount()) return;
    c.ensureVisible(line - 1);
    c.gotoLine(line - 1);
    if (c.getWrapMode() != 1) c.lineScroll(0, line - c.linesOnScreen() / 2 - c.getFirstVisibleLine() - 1);
    if (select) c.setSel(c.getCurrentPos(), c.getLineEndPosition(line - 1));
}

bool IdeEditController::wordAt(long position, std::string& word) {
    if (!document()) return false;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long start = c.wordStartPosition(position, true), end = c.wordEndPosition(position, true);
    // Equal bounds mean that no word touches the position. On this and the other false returns the
    // caller's string keeps its old content.
    if (start >= end) return false;
    // The style of the word's first character decides for the whole word.
    switch (c.getStyleAt(start)) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 15: return false;
        default: break;
    }
    word = c.getTextRange(start, end);
    return true;
}

void IdeEditController::initialise() {
    if (!document()) return;
    lineCountSeen = m_view->getEditHostCtrl().getLineCount();
    refreshBreakpointMarkers();
    restoreBookmarks();
    updatePcMarker();
}

// Replaces the file's whole set in the table, so bookmarks removed in the view disappear there
// too. Lines are counted from 0. An empty control leaves the stored set as it was.
void IdeEditController::storeBookmarks() {
    IDEDoc* doc = document();
    if (!doc) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long lines = c.getLineCount();
    if (lines <= 0) return;
    std::set<int32_t> marked;
    for (long line = 0; line < lines; ++line)
        if (c.markerGet(line) & (1u << EDITHOST_MARKER_BOOKMARK)) marked.insert(static_cast<int32_t>(line));
    BookmarkMapRef bookmarks;
    bookmarks->linesOf(doc->getPathName()) = marked;
}

void IdeEditController::restoreBookmarks() {
    IDEDoc* doc = document();
    if (!doc) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long lines = c.getLineCount();
    if (lines <= 0) return;
    // The table is the authority here: marks set in the view but not stored beforehand are lost.
    c.markerDeleteAll(EDITHOST_MARKER_BOOKMARK);
    BookmarkMapRef bookmarks;
    for (int32_t line : bookmarks->linesOf(doc->getPathName())) {
        // The lines come in ascending order, so the first one past the end finishes the loop. With
        // 50 lines and 10, 49 and 60 stored, 10 and 49 are marked and 60 just stays in the table.
        if (line >= lines) break;
        if (line >= 0) c.markerAdd(line, EDITHOST_MARKER_BOOKMARK);
    }
}

void IdeEditController::reloadDocument() {
    IDEDoc* doc = document();
    if (!doc) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const int mask = c.getModEventMask();
    // Replacing the text would otherwise reach onModified as if the user had edited it.
    c.setModEventMask(0);
    const std::string path = doc->getPathName();
    doc->onOpenDocument(path);
    initialise();
    c.setModEventMask(mask);
    updatePcMarker();
    gotoLine(2, false);
}

void IdeEditController::onDwellEnd() {
    if (m_view) m_view->getEditHostCtrl().callTipCancel();
}

// Flips this control's own state and then copies the result to the static flag, so views opened
// later start the same way. When several views get the hint, the last one to handle it sets the
// flag.
void IdeEditController::toggleWhitespace() {
    EditHostCtrl& c = m_view->getEditHostCtrl();
    c.setViewWs(c.getViewWs() == 0 ? 1 : 0);
    IDEView::showWhitespace = c.getViewWs() == 1;
}

// ---------------------------------------------------------------------------
// IDEView

namespace {
IDEView::ControllerFactory g_controllerFactory = nullptr;
}

void IDEView::setControllerFactory(ControllerFactory factory) { g_controllerFactory = factory; }

// The factory runs while the view is still being constructed, so a controller should do no more
// than keep the pointer at this point. A factory installed later does not affect existing views.
IDEView::IDEView()
    : m_controller(g_controllerFactory ? g_controllerFactory(this) : std::make_unique<IdeEditController>(this)) {}

void IDEView::onDwellStart(const EditHostNotification& n) {
    if (m_controller) m_controller->onDwellStart(static_cast<long>(n.position));
}

void IDEView::onDwellEnd(const EditHostNotification&) { m_editHostCtrl.callTipCancel(); }

// The controller goes first, while the view it points back to is still whole.
IDEView::~IDEView() { m_controller.reset(); }

// Null without a document, and also when the document is of another class.
IDEDoc* IDEView::getIdeDoc() const { return dynamic_cast<IDEDoc*>(m_document); }

void IDEView::gotoLine(int line, bool select) {
    if (m_controller) m_controller->gotoLine(line, select);
}

// An empty canonical path falls back to the document's title. A modified, locked file shows as
// "main.c*   (read only)". The modified state is also noted in the controller.
void IDEView::updateTitle() {
    IDEDoc* doc = getIdeDoc();
    if (!doc) return;
    std::string title;
    if (showFullPathInTitle()) title = XuPath::canonical(doc->getPathName());
    if (title.empty()) title = doc->getTitle();
    if (doc->isModified()) title += "*";
    if (m_editHostCtrl.getReadOnly()) title += "   (read only)";
    if (m_window) m_window->setFrameTitle(title);
    if (m_controller) m_controller->modifiedSeen = doc->isModified();
    if (IEditorFrame* f = frame()) f->updateTitle();
}

bool IDEView::findForward(const std::string& text) { return searchWrapping(text, true, false, false, true) >= 0; }

void IDEView::updatePositionPane() {
    IEditorFrame* f = frame();
    if (!f || !m_editHostCtrl.hasWindow()) return;
    const long caret = m_editHostCtrl.getCurrentPos();
    f->setLineCol(static_cast<int>(m_editHostCtrl.getColumn(caret)) + 1,
                  static_cast<int>(m_editHostCtrl.lineFromPosition(caret)) + 1);
}

void IDEView::onInitialUpdate() {
    EditHostCtrl& c = m_editHostCtrl;
    const int mask = c.getModEventMask();
    c.setModEventMask(0);
    c.cancel();
    // Nothing done while the view is being set up should become an undo step.
    c.setUndoCollection(false);
    c.setViewWs(showWhitespace ? 1 : 0);
    // Insert mode: the keyboard's Insert toggle is not the window system's
    // to tell here.
    c.setOvertype(false);
    updateTitle();
    if (m_controller) m_controller->initialise();
    c.setUndoCollection(true);
    c.gotoPos(0);
    c.setModEventMask(mask);
}

void IDEView::onUpdate(CEditorView*, int hint, void* data) {
    // For hints other than a reload, data points to the program counter. It is stored before the
    // switch so that updatePcMarker already sees the new address; null keeps the old one.
    if (hint != HINT_RELOAD && data && m_controller) m_controller->pcAddress = *static_cast<const int32_t*>(data);
    if (!m_controller) return;
    switch (hint) {
        case HINT_STOP_LOCATION: m_controller->updatePcMarker(); break;
        case HINT_BREAKPOINTS: m_controller->refreshBreakpointMarkers(); break;
        case HINT_TITLE: updateTitle(); break;
        case HINT_DEBUG_ON: m_controller->markCodeLines(); break;
        case HINT_DEBUG_OFF: m_controller->clearCodeLines(); break;
        case HINT_RELOAD: m_controller->reloadDocument(); break;
        case HINT_STORE_BOOKMARKS: m_controller->storeBookmarks(); break;
        case HINT_RESTORE_BOOKMARKS: m_controller->restoreBookmarks(); break;
        case HINT_WHITESPACE: m_controller->toggleWhitespace(); break;
        case HINT_LANGUAGE:
            if (IDEDoc* doc = getIdeDoc()) {
                const std::string extension = XuPath::extensionOf(doc->getPathName());
                IEditorApplication* app = editorApplication();
                // The section is looked up again from the file's extension, so a changed
                // assignment of extensions takes effect as well. Without an application the
                // default section is used.
                doc->configureEditor(app ? app->getEditorSection(extension) : EditorLangConfig::SECTION_DEFAULT,
                                     extension);
            }
            break;
        default: break;
    }
}

void IDEView::onActivateView(bool activate) {
    CEditorView::onActivateView(activate);
    if (activate && m_controller) m_controller->onActivate();
}

void IDEView::onDestroy() {
    if (IEditorFrame* f = frame()) {
        f->resetLineCol();
        f->updateTitle();
    }
    CEditorView::onDestroy();
}

bool IDEView::onCmdMsg(int command) {
    if (m_controller && m_controller->onCmdMsg(command)) return true;
    return CEditorView::onCmdMsg(command);
}

bool IDEView::onCmdUi(int command, CmdUiState& state) {
    if (m_controller && m_controller->onCmdUi(command, state)) return true;
    return CEditorView::onCmdUi(command, state);
}

void IDEView::onSetFocus() {
    m_editHostCtrl.grabFocus();
    updateTitle();
    m_editHostCtrl.callTipCancel();
    updatePositionPane();
}

void IDEView::onKillFocus() {
    if (IEditorFrame* f = frame()) f->resetLineCol();
    m_editHostCtrl.callTipCancel();
    updateCompletionDatabase(false);
}

void IDEView::onModifyAttemptReadOnly(const EditHostNotification&) {
    IEditorFrame* f = frame();
    if (!f) return;
    if (f->messageBox("Do want to modify read only file", EDITOR_MB_YESNO | EDITOR_MB_ICONQUESTION) == EDITOR_IDYES)
        m_editHostCtrl.setReadOnly(false);
}

void IDEView::onModified(const EditHostNotification& n) {
    // Other kinds of modification end here, because they change neither the title nor the line
    // numbers.
    if (!(n.modificationType & (EDITHOST_MOD_INSERTTEXT | EDITHOST_MOD_DELETETEXT))) return;
    updateTitle();
    if (m_controller) m_controller->onTextLinesChanged(n);
    if (hasMarks()) clearMarks();
}

void IDEView::onContextClick(const EditHostNotification& n) {
    if (n.margin == EDITHOST_MARGIN_FOLD) {
        onMarginClick(n);
        return;
    }
    // toggleBreakpoint takes no position, so the caret has to be on the clicked line first.
    m_editHostCtrl.gotoPos(static_cast<long>(n.position));
    if (m_controller) m_controller->toggleBreakpoint();
}

void IDEView::onUpdateUi(const EditHostNotification&) {
    // A view in the background must not overwrite the position shown for the active one.
    if (m_window && m_window->isActiveView()) updatePositionPane();
}
