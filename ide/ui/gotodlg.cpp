// The go-to-line dialog and the incremental search.
#include "gotodlg.h"

#include <cstdlib>

#include "ideview.h"
#include "mainframe.h"
#include "uiseams.h"

namespace {

// The function-local static is built on first use, so a runner can be installed before this file's
// other code has run.
GotoDlg::Runner& runner() {
    static GotoDlg::Runner r;
    return r;
}

// With no main frame, the document host's active view stands in. The result is null when no view
// is active or the view has no source editor, so callers test it before use.
IDEView* activeSourceView() {
    MainFrame* frame = mainFrame();
    IView* view = frame ? frame->getActiveView() : documentHost()->activeView();
    return view ? view->sourceView() : nullptr;
}

}  // namespace

void GotoDlg::setRunner(Runner r) { runner() = std::move(r); }

// With no runner installed the answer is false, the same as a dialog closed without going
// anywhere.
bool GotoDlg::doModal() { return runner() ? runner()(*this) : false; }

void GotoDlg::onInitDialog(IGotoDlgWindow* window) {
    m_window = window;
    long number = 1;
    if (IDEView* view = activeSourceView()) {
        EditHostCtrl& c = view->getEditHostCtrl();
        // Editor lines count from 0 and the dialog's from 1: a caret on line index 41 is offered
        // as 42.
        number = c.hasWindow() ? c.lineFromPosition(c.getCurrentPos()) + 1 : 0;
    }
    initialText = std::to_string(number);
    if (m_window) {
        m_window->setLineText(initialText);
        m_window->selectLineText();
    }
}

void GotoDlg::onLineChanged() {
    if (!m_window) return;
    const std::string text = m_window->lineText();
    if (!text.empty() && text[0] == '0') {
        // A leading "0" puts back the number the dialog opened with, selected, so the next key
        // typed replaces it.
        m_window->setLineText(initialText);
        m_window->selectLineText();
    }
}

void GotoDlg::onOK() {
    if (!m_window) return;
    const std::string text = m_window->lineText();
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // The end pointer must reach the terminator, so "12x" is refused. The minus sign needs its own
    // test because strtoul accepts "-5" and wraps it to a huge value.
    if (text.empty() || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFul) {
        if (uiToolkit()) uiToolkit()->messageBox("Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
        m_window->selectLineText();
        return;
    }
    lineNumber = static_cast<unsigned>(value);
    // Zero keeps the box open without a message.
    if (lineNumber == 0) return;
    if (IDEView* view = activeSourceView()) {
        const long count = view->getEditHostCtrl().getLineCount();
        view->gotoLine(static_cast<int>(std::min<long>(lineNumber, count)), false);
    }
    m_window->endDialog(true);
}

// ---------------------------------------------------------------------------
// IncSearchDlg

void IncSearchDlg::setWindow(IIncSearchWindow* window) {
    m_window = window;
    // Binding hands the window this presenter, so the presenter has to outlive the window's use of
    // it.
    if (m_window) m_window->bind(this);
}

void IncSearchDlg::activate() {
    if (!m_window) return;
    m_window->showBox(true);
    m_window->focusBox();
}

void IncSearchDlg::search(bool next) {
    IDocument* document = documentHost()->activeDocument();
    IView* first = document ? document->firstView() : nullptr;
    IDEView* view = first ? first->sourceView() : nullptr;
    if (!view) {
        if (uiToolkit()) uiToolkit()->messageBox("Command failed.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string text = m_window ? m_window->searchText() : std::string();
    if (text.empty()) return;
    EditHostCtrl& c = view->getEditHostCtrl();
    c.incrementalSearch(text, next);
    // Only a step to the next match that leaves a selection goes into the find history. Searches
    // made while the text is still being typed would fill it with fragments.
    if (next && c.getSelectionStart() != c.getSelectionEnd())
        if (MainFrame* frame = mainFrame()) frame->addFindText(text);
}

void IncSearchDlg::onEscape() {
    MainFrame* frame = mainFrame();
    IView* view = frame ? frame->getActiveView() : nullptr;
    if (view && view->sourceView()) view->focus();
    if (m_window) m_window->showBox(false);
}
