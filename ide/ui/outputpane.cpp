// The output panes.
#include "outputpane.h"

#include <cstdlib>
#include <filesystem>

#include "idestatus.h"
#include "mainframe.h"
#include "outputbar.h"
#include "project.h"
#include "sessionlog.h"
#include "uiproject.h"
#include "uiseams.h"
#include "xcoreconfig.h"
#include "xpipedoutput.h"
#include "xpromptrouter.h"
#include "xupath.h"

namespace {

// The longest part of a line that takes part in opening a location.
constexpr std::size_t kLineLimit = 2047;

// Only the text used for parsing is cut. visit() takes the full line from the model again when it
// marks it.
std::string lineForLocation(const BaseEdit& model, int line) {
    std::string text = model.lineText(line);
    if (text.size() > kLineLimit) text.resize(kLineLimit);
    return text;
}

// Compares plain ASCII ranges on an unsigned value, so the locale plays no part and bytes from
// 0x80 up do not count as alphanumeric.
bool isAlphaNumeric(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Only the end is trimmed, so "main.cpp  " becomes "main.cpp". A leading '.' survives, and
// BuildOutputCtrl::parseLocation tests for it afterwards. A name without letters or digits ends up
// empty.
void trimToAlphaNumeric(std::string& name) {
    while (!name.empty() && !isAlphaNumeric(name.back())) name.pop_back();
}

// The active configuration's output folder ("outputdir" of tool "General");
// false without a project, configuration or option.
bool outputFolder(std::string& folder) {
    Project* project = activeProject();
    if (!project) return false;
    Configuration* cfg = project->getActiveConfiguration();
    if (!cfg) return false;
    return cfg->getOption("General", "outputdir", folder);
}

}  // namespace

// Hands the search program's output to the output bar's current Find in
// Files pane, on the user-interface thread.
class BaseOutputCtrlPipedOutputListener final : public IPipedOutputListener {
public:
    // Runs on the pipe's reader thread, so it only queues the text through the bar. Frame and bar
    // are looked up for every piece of text; without either, the text is dropped.
    void onOutput(const std::string& text) override {
        if (MainFrame* frame = mainFrame())
            if (OutputBar* bar = frame->getOutputBar()) bar->postPipedOutput(text);
    }
};

// The model stays read-only between calls. appendText() and clear() lift that just for their own
// change.
BaseOutputCtrl::BaseOutputCtrl(int index) : paneIndex(index) { m_model.setReadOnly(true); }

// Members are destroyed in reverse order of declaration, which would take the listener before the
// reader that holds a plain pointer to it. The explicit resets turn that order round.
BaseOutputCtrl::~BaseOutputCtrl() {
    // The pipe's reader goes first (it may still hand on text), then its
    // listener.
    m_pipedOutput.reset();
    m_pipedListener.reset();
}

// The view is borrowed, not owned. A null view fails before any field changes, and appendText()
// drops text until a view is set.
bool BaseOutputCtrl::createPane(IOutputPaneView* view, const std::string& caption, unsigned childId) {
    if (!view) return false;
    m_view = view;
    m_paneName = caption + " Output";
    m_childId = childId;
    return true;
}

std::string BaseOutputCtrl::displayText(const std::string& text) {
    // The text ends at its first NUL. Without one, find() gives npos and substr() copies
    // everything.
    std::string copy = text.substr(0, text.find('\0'));
    // Bytes a page cannot show as text become blanks: those above 0x7F,
    // and the control characters other than tab and the line ends (the
    // linker's form feed between pages drew as a black box).
    for (char& c : copy) {
        // char may be signed, so the range tests need the unsigned value. Each replaced byte gives
        // exactly one blank, which keeps the length and the columns unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0x7F || (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')) c = ' ';
    }
    return copy;
}

// Without a view the text is dropped altogether: it reaches neither the model nor the session log.
// The model and the view receive the same cleaned copy, so line numbers from the view can index
// the model.
void BaseOutputCtrl::appendText(const std::string& text) {
    if (text.empty() || !m_view) return;
    const std::string copy = displayText(text);
    m_model.setReadOnly(false);
    m_model.insertAtEnd(copy);
    m_model.setReadOnly(true);
    m_model.setModified(false);
    // Every text a page shows goes to the session log when it takes that
    // page (commands typed or run from a script reach the log this way).
    logOutputText(paneIndex, copy);
    // The view breaks lines where the model does (LF, CR LF, a CR alone).
    const std::string& shown = copy;
    m_view->appendText(shown);
}

// Unlike appendText(), this also works without a view: the model is emptied either way.
void BaseOutputCtrl::clear() {
    m_model.setReadOnly(false);
    m_model.clear();
    m_model.setReadOnly(true);
    if (m_view) m_view->clear();
}

void BaseOutputCtrl::onEditClear() { clear(); }

// The plain panes keep this version, so openLineLocation() fails on each of their lines and F4
// moves nothing.
bool BaseOutputCtrl::parseLocation(const std::string&, std::string&, int&, int&) { return false; }

bool BaseOutputCtrl::resolveFile(std::string& file) {
    if (XuPath::isAbsolute(file, true, true, true)) {
        // With the error_code overload exists() does not throw on a file system error; the file
        // then counts as not found.
        std::error_code ec;
        return std::filesystem::exists(file, ec);
    }
    Project* project = activeProject();
    if (!project) return false;
    // The project folder is tried first, so it wins when the output folder holds a file of the
    // same name. The caller's name is replaced only once a candidate exists.
    std::string candidate = project->getDirectory(true);
    XuPath::addTrailingSeparator(candidate);
    candidate += file;
    if (XuFile::exists(candidate)) {
        file = candidate;
        return true;
    }
    Configuration* cfg = project->getActiveConfiguration();
    if (!cfg) return false;
    std::string outdir;
    if (!cfg->getOption("General", "outputdir", outdir)) return false;
    std::string absolute;
    // The output folder may be given relative to the project folder. If it cannot be made
    // absolute, it is used as written.
    if (XuPath::makeAbsolute(outdir, project->getDirectory(true), absolute)) outdir = absolute;
    XuPath::addTrailingSeparator(outdir);
    candidate = outdir + file;
    if (!XuFile::exists(candidate)) return false;
    file = candidate;
    return true;
}

bool BuildOutputCtrl::parseLocation(const std::string& line, std::string& file, int& column, int& lineNumber) {
    const std::size_t p = line.find(") :");
    if (p == std::string::npos) return false;
    // Searching backwards from p finds the bracket that opens the line number, so in "a
    // (x86)\b.c(3) :" the earlier brackets stay part of the name.
    const std::size_t q = line.rfind('(', p);
    if (q == std::string::npos) return false;
    std::string name = line.substr(0, q);
    trimToAlphaNumeric(name);
    if (name.empty()) return false;
    // A name starting with '.' is taken relative to the output folder. Without an active project
    // or configuration such a line is refused; without the option the name stays as written.
    if (name[0] == '.') {
        std::string folder;
        if (!activeProject() || !activeProject()->getActiveConfiguration()) return false;
        if (outputFolder(folder) && !folder.empty()) {
            std::string absolute;
            if (XuPath::makeAbsolute(name, folder, absolute)) name = absolute;
        }
    }
    if (!XuFile::exists(name)) return false;
    // A comma counts only between the brackets; one in the message lies beyond p and is ignored.
    const std::size_t comma = line.find(',', q);
    if (comma != std::string::npos && comma < p) {
        lineNumber = std::atoi(line.substr(q + 1, comma - q - 1).c_str());
        column = std::atoi(line.substr(comma + 1, p - comma - 1).c_str());
    } else {
        lineNumber = std::atoi(line.substr(q + 1, p - q - 1).c_str());
        column = 0;
    }
    file = name;
    return true;
}

// In "C:\src\a.cpp:42:int x;" the first colon is followed by a backslash, so c1 moves on to 12, c2
// is 15 and the line number is 42. "a.cpp:42:int x;" gets searchFolder in front instead.
bool FindOutputCtrl::parseLocation(const std::string& line, std::string& file, int& column, int& lineNumber) {
    std::size_t c1 = line.find(':');
    if (c1 == std::string::npos) return false;
    std::string name;
    if (c1 + 1 < line.size() && line[c1 + 1] == '\\') {
        // A drive letter ("C:\"): the name is the whole path up to the next ":".
        c1 = line.find(':', c1 + 1);
        if (c1 == std::string::npos) return false;
    } else {
        name = searchFolder;
        XuPath::addTrailingSeparator(name);
    }
    name += line.substr(0, c1);
    trimToAlphaNumeric(name);
    if (name.empty()) return false;
    const std::size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string::npos) return false;
    lineNumber = std::atoi(line.substr(c1 + 1, c2 - c1 - 1).c_str());
    // atoi() gives 0 for text that is no number, so a message that merely contains two colons is
    // refused here.
    if (lineNumber == 0) return false;
    column = 0;
    file = name;
    return true;
}

bool BaseOutputCtrl::openLineLocation(int line) {
    const std::string text = lineForLocation(m_model, line);
    if (text.empty()) return false;
    std::string file;
    int column = 0, lineNumber = 0;
    if (!parseLocation(text, file, column, lineNumber)) return false;
    // The letter case and long names stored on disk.
    std::string longForm;
    if (XuPath::longPathName(file, longForm) > 0) file = longForm;
    if (!resolveFile(file)) return false;
    IDocument* document = documentHost()->openDocumentFile(file);
    if (!document) return false;
    IView* view = document->firstView();
    if (!view) return false;
    if (lineNumber != 0) view->gotoLine(lineNumber, true);
    if (view->isMinimized()) view->restore();
    view->focus();
    return true;
}

void BaseOutputCtrl::onDoubleClick(int line) {
    // Only an empty line brings the message. A line with text but no location is just selected.
    if (lineForLocation(m_model, line).empty()) {
        CoreRef core;
        core->getPromptRouter()->showMessage("Unable to determine file to open", XPROMPT_ERROR);
        return;
    }
    if (m_view) m_view->selectLine(line);
    openLineLocation(line);
}

bool BaseOutputCtrl::visit(int line) {
    // Marking comes after a successful open, so lines tried in vain leave the selection alone.
    if (!openLineLocation(line)) return false;
    const std::string& text = m_model.lineText(line);
    const std::size_t firstNonBlank = text.find_first_not_of(" \t");
    const int start = firstNonBlank == std::string::npos ? 0 : static_cast<int>(firstNonBlank);
    if (m_view) m_view->markLine(line, start, static_cast<int>(text.size()));
    return true;
}

void BaseOutputCtrl::gotoNextLocation() {
    const int n = m_model.lineCount();
    if (n == 0) return;
    int s;
    // visit() leaves its line selected, so the next search must start one line below or F4 would
    // find the same line again. With only a caret, the caret's own line is tried first.
    if (m_view && m_view->hasSelection()) {
        s = m_view->selectionFirstLine() + 1;
    } else {
        s = m_view ? m_view->caretLine() : 0;
        if (s < 0 || s >= n) s = 0;
    }
    if (s < 0 || s >= n) s = 0;
    for (int i = 0; i < n; ++i)
        if (visit((s + i) % n)) return;
}

void BaseOutputCtrl::gotoPreviousLocation() {
    const int n = m_model.lineCount();
    if (n == 0) return;
    int s;
    if (m_view && m_view->hasSelection()) s = m_view->selectionFirstLine() - 1;
    else s = m_view ? m_view->caretLine() : 0;
    // Stepping back from the first line gives -1, which continues at the last line.
    if (s < 0 || s >= n) s = n - 1;
    // In C++ % keeps the sign, hence the added n: with n = 5, s = 1 and i = 3, -2 becomes 3.
    for (int i = 0; i < n; ++i)
        if (visit(((s - i) % n + n) % n)) return;
}

void BaseOutputCtrl::gotoLocation(bool forward) {
    if (forward) gotoNextLocation();
    else gotoPreviousLocation();
}

void BaseOutputCtrl::onKey(int key) {
    if (key == PANE_KEY_F4) gotoNextLocation();
}

void BaseOutputCtrl::updateCaretStatus() {
    MainFrame* frame = mainFrame();
    if (!frame || !frame->getStatusBar() || !m_view) return;
    // The view counts from 0, the status bar display from 1; the column is passed first.
    frame->getStatusBar()->setLineCol(m_view->caretColumn() + 1, m_view->caretLine() + 1);
}

std::vector<PaneMenuItem> BaseOutputCtrl::contextMenu() {
    // Only a pane that holds text has a menu.
    if (m_model.lineCount() <= 1 && m_model.lineText(0).empty()) return {};
    const bool selected = m_view && m_view->hasSelection();
    return {{"&Copy", PANE_COPY, selected}, {"C&lear", PANE_CLEAR, true}, {"&Print", PANE_PRINT, true}};
}

// The listener is attached before the handle is given out, so no child can write before there is
// someone to receive the text. Later calls reuse the same pipe.
int BaseOutputCtrl::getPipeWriteHandle() {
    if (!m_pipedOutput) {
        m_pipedListener = std::make_unique<BaseOutputCtrlPipedOutputListener>();
        m_pipedOutput = std::make_unique<PipedOutput>();
        m_pipedOutput->setListener(m_pipedListener.get());
    }
    return m_pipedOutput->getWriteHandle();
}
