// The Locals window.
#include "localsbar.h"

#include <set>

#include "cmdinterpreter.h"
#include "debugaccess.h"
#include "debugstate.h"
#include "watchelement.h"
#include "xappoptions.h"
#include "xcore.h"

LocalsBar::LocalsBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "LocalsBar") {
    m_toolTip = "Locals";
    m_control.afterWrite = [this] { this->manager().fetchVisibleBars(false); };
    m_control.changed = [this] { invalidateWindow(); };
}

LocalsBar::~LocalsBar() { m_control.list = nullptr; }

void LocalsBar::fetchData(bool) {
    if (debugwin::sessionEnding() || debugwin::targetRunning()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // The command's text is wanted here, not on the Command page.
    setCommandOutputToWindow(false);
    const std::string text = DebugAccess::current().runCommand("SHOW WATCH FUNCTION");
    setCommandOutputToWindow(true);
    syncLocals(text);
    // Values come from a session's target; without one there are names only.
    const bool evaluated = debugwin::sessionActive();
    if (evaluated) m_control.evaluateAll();
    DebugAccess::current().refreshCallStack();
    // A value is changed only against the last display of the same
    // function: the first display of a scope (after the session started,
    // or in another frame or function) has nothing to compare with.
    DebugAccess& access = DebugAccess::current();
    const std::string context = evaluated ? frameFunction(access.callStackText(0), access.currentFrame()) : "";
    if (context.empty() || context != m_context) m_control.clearChanges();
    m_context = context;
}

std::string LocalsBar::frameFunction(const std::string& stackText, int frame) {
    if (frame < 0) return "";
    std::size_t from = 0;
    for (int n = 0; n < frame; ++n) {
        from = stackText.find('\n', from);
        if (from == std::string::npos) return "";
        ++from;
    }
    const std::size_t end = stackText.find_first_of("(\r\n", from);
    return stackText.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool LocalsBar::syncLocals(const std::string& text) {
    if (!m_locals) {
        m_locals = std::make_unique<WatchElementList>();
        m_control.list = m_locals.get();
    }
    std::set<std::string> gone;
    const int rows = m_locals->countRows();
    for (int row = 0; row < rows; ++row)
        if (const WatchElement* e = m_locals->findByRow(row))
            if (e->getDepth() == 0) gone.insert(e->getExpression());

    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n' || text[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n' && text[end] != '\t')
            ++end;
        if (end == at) break;
        std::string word = text.substr(at, end - at);
        at = end;
        const std::size_t hash = word.find('#');
        if (hash != std::string::npos) {
            // "#name(module)": the name alone.
            const std::size_t open = word.find('(', hash + 1);
            word = word.substr(hash + 1, open == std::string::npos ? std::string::npos : open - hash - 1);
        }
        if (word.empty()) continue;
        if (!m_locals->containsExpression(word)) m_locals->append(WatchElement(word, std::string()));
        gone.erase(word);
    }
    for (const std::string& name : gone) m_locals->removeByExpression(name);
    m_locals->countRows();
    return true;
}

void LocalsBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    const std::string text = DebugAccess::current().callStackText(0);
    m_frames.clear();
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            m_frames.push_back(text.substr(from));
            break;
        }
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_frames.push_back(line);
        from = end + 1;
    }
    const int current = DebugAccess::current().currentFrame();
    m_selectedFrame = current >= 0 && current < static_cast<int>(m_frames.size()) ? current : -1;
    invalidateWindow();
}

void LocalsBar::onFrameSelected(int index) {
    if (index < 0) return;
    DebugAccess::current().selectFrame(index);
    m_selectedFrame = index;
}

void LocalsBar::showValuesInRadix(int radix) {
    if (XuSingleton<Core>::exists()) {
        Core* core = Core::acquire();
        if (AppOptions* options = core->getAppOptions()) options->hexadecimalDisplay = radix == 16;
        Core::release();
    }
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!debugwin::targetRunning() && m_locals) m_control.evaluateAll(false);
    invalidateWindow();
}
