// The Call Stack window.
#include "callstackbar.h"

#include <cctype>

#include "debugaccess.h"
#include "debugstate.h"
#include "stackmanager.h"

namespace {

// Text of nothing but white space gives an empty string, since a stops at b.
std::string trimBoth(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

CallStackBar::CallStackBar(DebugBarManager& manager, const std::string& title)
    : BaseDebugBar(manager, title, "CallStackBar") {
    m_toolTip = "Call Stack";
    // The frames live in the call-stack singleton as long as the window
    // does.
    StackManager::acquire();
}

CallStackBar::~CallStackBar() { StackManager::release(); }

// This empties only the shared stack; the pane keeps its text until the next redisplay.
void CallStackBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    DebugAccess::current().clearCallStack();
}

// While the target runs or the session ends, the frames fetched last stay as they were.
void CallStackBar::fetchData(bool) {
    if (debugwin::sessionEnding() || debugwin::targetRunning()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    DebugAccess::current().refreshCallStack();
}

void CallStackBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    DebugAccess& access = DebugAccess::current();
    if (m_frameSelected) {
        // The user's choice stays highlighted; its source line comes forward.
        m_frameSelected = false;
        const int frame = access.currentFrame();
        if (frame >= 0) access.showSourceLine(access.framePath(frame), access.frameLine(frame));
        return;
    }
    std::string text = trimBoth(access.callStackText(2 | 4 | 8));
    // Lines end with CR LF; the pane holds LF.
    std::string pane;
    for (char c : text)
        if (c != '\r') pane += c;
    // Unchanged text leaves the caret, the arrow and a chosen highlight alone.
    if (pane == m_text) return;
    m_text = pane;
    ++m_replacements;
    m_arrow.clear();
    m_highlight.clear();
    if (!m_text.empty()) {
        // One more than the number of line feeds: two frames have one line feed between them. The
        // trim above keeps a trailing line end from counting as an empty frame.
        std::size_t lines = 1;
        for (char c : m_text)
            if (c == '\n') ++lines;
        for (std::size_t i = 0; i < lines; ++i) {
            m_arrow.push_back(i == 0);
            m_highlight.push_back(i == 0);
        }
    }
    m_caretLine = 0;
    invalidateWindow();
}

// Pane line and frame index are the same number. The stack is asked as well as the pane, because
// after clearData the pane can still show old lines.
void CallStackBar::doubleClick(int line) {
    DebugAccess& access = DebugAccess::current();
    if (access.callStackEmpty() || line < 0 || line >= lineCount()) return;
    for (int i = 0; i < lineCount(); ++i) m_highlight[i] = i == line;
    // Makes the next redisplay show this frame's source line and return before it touches the
    // pane's text.
    m_frameSelected = true;
    access.selectFrame(line);
    access.openSourceLocation(access.framePath(line));
    invalidateWindow();
}
