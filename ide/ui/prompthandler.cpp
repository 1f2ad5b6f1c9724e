// The main frame's prompt handler.
#include "prompthandler.h"

#include "dialogs.h"
#include "progressdlg.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"
#include "xustring.h"

namespace {

// Asked first by every request, so nothing is shown, posted or changed while the session ends.
bool declined() { return debuggerState()->isEndingSession(); }

// The windows belong to the user-interface thread. A request from another
// thread (a firmware upgrade's connection, say) must not make or pump one
// there: a message is handed over to be shown, the rest are declined, so the
// caller's preset answer, or its own progress display, stands.
bool offUiThread() { return !uiToolkit()->isUiThread(); }

}  // namespace

// Constructor and destructor are defined here, not in the header, because the unique_ptr member
// needs the complete ProgressDlg to delete it and the header only declares that class.
MainFramePromptRouterHandler::MainFramePromptRouterHandler() = default;
MainFramePromptRouterHandler::~MainFramePromptRouterHandler() = default;

bool MainFramePromptRouterHandler::showMessage(const std::string& text, int kind) {
    if (declined()) return false;
    // This test comes before the thread test, so during a script a message from either kind of
    // thread goes to the output page and no box opens.
    if (isCommandsRunning()) {
        const int outputKind = kind == XPROMPT_WARNING ? 2 : kind == XPROMPT_ERROR ? 3 : 1;
        CoreRef core;
        core->getOutputBroker()->postLine("Command", text, outputKind);
        return true;
    }
    const int icon = kind == XPROMPT_WARNING ? MB_ICONEXCLAMATION
                     : kind == XPROMPT_ERROR ? MB_ICONSTOP
                                             : MB_ICONINFORMATION;
    if (offUiThread()) {
        // Text and icon are captured by value, since this call returns without waiting for the
        // box. True therefore means the message was handed over, not that the user has seen it.
        uiToolkit()->callAfter([text, icon] { uiToolkit()->messageBox(text, MB_OK | icon); });
        return true;
    }
    uiToolkit()->messageBox(text, MB_OK | icon);
    return true;
}

// False means the question was not handled. True means *answer holds the user's choice or, while
// commands run, still the value the caller put there, so the caller must set it beforehand. The
// force flag overrides only the running commands, not the end of a session or the thread rule.
bool MainFramePromptRouterHandler::askQuestion(const std::string& text, int kind, int* answer, bool force) {
    if (declined() || offUiThread()) return false;
    int buttons = 0;
    switch (kind) {
        case XPROMPT_OK_CANCEL: buttons = MB_OKCANCEL; break;
        case XPROMPT_YES_NO: buttons = MB_YESNO; break;
        case XPROMPT_YES_NO_CANCEL: buttons = MB_YESNOCANCEL; break;
        case XPROMPT_RETRY_CANCEL: buttons = MB_RETRYCANCEL; break;
        // An unknown kind is refused before the running commands are looked at, so it never passes
        // for a preset answer.
        default: return false;
    }
    if (!force && isCommandsRunning()) return true;  // the caller's preset answer stands
    switch (uiToolkit()->messageBox(text, buttons | MB_ICONQUESTION)) {
        case IDOK: *answer = XPROMPT_ANSWER_OK; return true;
        case IDCANCEL:
        case IDABORT: *answer = XPROMPT_ANSWER_CANCEL; return true;
        case IDRETRY: *answer = XPROMPT_ANSWER_RETRY; return true;
        case IDYES: *answer = XPROMPT_ANSWER_YES; return true;
        case IDNO: *answer = XPROMPT_ANSWER_NO; return true;
        // A result outside the list leaves *answer as it was and counts as not handled.
        default: return false;
    }
}

bool MainFramePromptRouterHandler::promptText(const std::string& prompt, std::string& text, bool& canceled) {
    if (declined() || offUiThread() || isCommandsRunning()) return false;
    BrowseDialog dialog;
    dialog.initialFolder = prompt;
    // Both outcomes return true, because the prompt was handled; the caller tells them apart by
    // canceled. After a cancel the text keeps its former value.
    if (dialog.run()) {
        text = XuString::trimmed(dialog.result, " \t\r\n");
        canceled = false;
    } else {
        canceled = true;
    }
    return true;
}

std::string MainFramePromptRouterHandler::filterText(const XPromptFileFilters& filters) {
    std::string text;
    for (const XPromptFileFilter& f : filters) {
        // An entry lacking one half is left out, since in the common dialogs' filter form an empty
        // string marks the end of the list.
        if (f.description.empty() || f.patterns.empty()) continue;
        text += f.description;
        // The zero is appended as a single character; inside a literal appended as a C string it
        // would end the text there. The result holds several zeros, so its length must come from
        // size().
        text += '\0';
        text += f.patterns;
        text += '\0';
    }
    if (text.empty()) {
        text = "All Files (*.*)";
        text += '\0';
        text += "*.*;*";
        text += '\0';
    }
    return text;
}

bool MainFramePromptRouterHandler::promptFileName(const std::string& title, bool mustExist, bool save,
                                                  const XPromptFileFilters& filters, std::string& path,
                                                  bool& canceled) {
    if (declined() || offUiThread() || isCommandsRunning()) return false;
    unsigned flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (save) flags |= OFN_OVERWRITEPROMPT;
    if (mustExist) flags |= OFN_FILEMUSTEXIST;
    // The default extension: the first pattern of the first entry that
    // qualifies, when it names one (".ttgt" of "*.ttgt").
    std::string extension;
    // The entries are skipped by the same test as in filterText(), so the extension belongs to the
    // first entry the dialog offers. The loop stops at that entry even when it yields no
    // extension.
    for (const XPromptFileFilter& f : filters) {
        if (f.description.empty() || f.patterns.empty()) continue;
        const std::string first = f.patterns.substr(0, f.patterns.find(';'));
        const std::size_t dot = first.rfind('.');
        // A wildcard after the last dot means there is no fixed extension: "*.ttgt;*.bak" gives
        // "ttgt", while "*.*" and "*" leave it empty.
        if (dot != std::string::npos && first.find_first_of("*?", dot) == std::string::npos)
            extension = first.substr(dot + 1);
        break;
    }
    FileDialog dialog(!save, extension, std::string(), flags, filterText(filters));
    dialog.title = title;
    // The path is written only when the dialog is accepted; a cancel returns true with canceled
    // set and the path untouched.
    if (dialog.doModal()) {
        path = dialog.getPathName();
        canceled = false;
    } else {
        canceled = true;
    }
    return true;
}

bool MainFramePromptRouterHandler::beginProgress(int, int low, int high, const std::string& title,
                                                 const std::string& text, bool cancelable, bool) {
    // There is one progress dialog at a time and the ids are ignored: a second begin is refused
    // until endProgress(). The thread test stands before the member, so other threads do not touch
    // the dialog.
    if (declined() || offUiThread() || m_progressDialog) return false;
    auto dialog = std::make_unique<ProgressDlg>(title, cancelable);
    // The member is still empty here, so a dialog without a window is dropped and later progress
    // calls answer false.
    if (!dialog->view()) return false;
    dialog->show(true);
    // A range whose low end is not below its high end is refused by the dialog, which then keeps 0
    // to 100.
    dialog->setRange(low, high);
    dialog->setText(text);
    m_progressDialog = std::move(dialog);
    return true;
}

bool MainFramePromptRouterHandler::setProgressStep(int, int step) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    m_progressDialog->setStep(step);
    return true;
}

bool MainFramePromptRouterHandler::stepProgress(int, const std::string& text) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    m_progressDialog->stepIt();
    // An empty text here means that the shown line stays; setProgressText() passes an empty text
    // on.
    if (!text.empty()) m_progressDialog->setText(text);
    return true;
}

bool MainFramePromptRouterHandler::setProgressPos(int, int position, const std::string& text) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    // A position outside the range leaves the bar where it is, and the call still answers true
    // because a dialog is open.
    m_progressDialog->setPos(position);
    if (!text.empty()) m_progressDialog->setText(text);
    return true;
}

bool MainFramePromptRouterHandler::setProgressText(int, const std::string& text) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    m_progressDialog->setText(text);
    return true;
}

bool MainFramePromptRouterHandler::isProgressCanceled(int, bool& canceled) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    // Asking also pumps the pending messages, so a long operation has to call this regularly for
    // Cancel to be noticed. When the request is refused, canceled is left untouched.
    canceled = m_progressDialog->isCancelled();
    return true;
}

bool MainFramePromptRouterHandler::resetProgressCancel(int) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    // Clearing the flag also lets the dialog pump messages again, which it stops doing once
    // cancelled.
    m_progressDialog->resetCancel();
    return true;
}

bool MainFramePromptRouterHandler::endProgress(int) {
    if (declined() || offUiThread() || !m_progressDialog) return false;
    m_progressDialog->show(false);
    // Emptying the member is what allows the next beginProgress().
    m_progressDialog.reset();
    return true;
}
