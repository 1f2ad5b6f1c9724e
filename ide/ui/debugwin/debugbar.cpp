// The debug window base and the manager of the debug windows.
#include "debugbar.h"

#include <algorithm>
#include <atomic>

#include "debugstate.h"
#include "docklayout.h"
#include "mainframe.h"
#include "workspacemanager.h"

// ---------------------------------------------------------------------------
// BaseDebugBar

BaseDebugBar::BaseDebugBar(DebugBarManager& manager, std::string title, std::string className)
    : m_manager(manager), m_title(std::move(title)), m_className(std::move(className)) {
    // The list gets the pointer while the derived class is not yet built, so addBar must only
    // store it and call no virtual method.
    m_manager.addBar(this);
}

BaseDebugBar::~BaseDebugBar() { m_manager.removeBar(this); }

// Every visible bar is redrawn, not just the one resized.
void BaseDebugBar::resize(int, int) { m_manager.redisplayVisibleBars(); }

void BaseDebugBar::attachWindow(std::unique_ptr<IDebugBarWindow> window, int barId) {
    m_window = std::move(window);
    m_barId = barId;
}

void BaseDebugBar::onRedisplayMessage() {
    // The bar may have been hidden between the post and its delivery, so visibility is tested at
    // delivery.
    if (isVisible()) redisplay();
}

void BaseDebugBar::postRedisplay() {
    if (!m_window) return;
    // The posted call holds a bare this, so the bar must still exist when the window delivers it.
    m_window->post([this] { onRedisplayMessage(); });
}

std::string BaseDebugBar::unavailableText(const std::string& kind) {
    // kind is joined without a separator and must bring its own blank: "Memory " gives "Memory
    // data unavailable".
    std::string text = kind + "data unavailable";
    if (debugwin::targetRunning() && !debugwin::presentingStop()) text += " (processor running)";
    return text;
}

// ---------------------------------------------------------------------------
// The kinds of debug window

const std::vector<DebugBarKind>& debugBarKinds() {
    // createDebugBars walks this table in order, so it also sets the order of creation. A kind
    // with count 10 uses ten ids in a row from its barId, and no other kind's ids may fall in that
    // range.
    static const std::vector<DebugBarKind> kinds = {
        {"Disassembly", "DisasmBar", 38008, 32922, 1},
        {"Call Stack", "CallStackBar", 38005, 32978, 1},
        {"Clock", "ClockBar", 38000, 32915, 1},
        {"Locals", "LocalsBar", 38002, 32921, 1},
        {"Registers", "RegisterBar", 38004, 32916, 1},
        {"Symbols", "SymbolsBar", 38003, 32925, 1},
        {"Watch", "WatchBar", 38001, 32920, 1},
        {"Memory", "MemoryBar", 38100, 32982, 10},
        {"Special Function Registers", "SpecialFunctionRegBar", 38120, 32950, 10},
        {"Trace", "TraceBar", 38007, 32928, 1},
        {"Simulated UART Output", "UartBar", 38006, 33038, 1},
    };
    return kinds;
}

// The first bar of a kind keeps the plain class name, as do kinds with a single bar; further ones
// add their id, so that each pane has a name of its own.
std::string debugPaneName(const std::string& className, int barId) {
    for (const DebugBarKind& kind : debugBarKinds())
        if (className == kind.className && kind.count > 1 && barId != kind.barId)
            return className + std::to_string(barId);
    return className;
}

int nextDebugControlId() {
    static std::atomic<int> next{11765};
    // Ids run from 11765 to 31999. The call after that draws 32000, answers 11765 instead and
    // stores 11766 for the next one; from then on ids repeat.
    int id = next.fetch_add(1);
    if (id > 31999) {
        next.store(11766);
        id = 11765;
    }
    return id;
}

// ---------------------------------------------------------------------------
// DebugBarManager

DebugBarManager::DebugBarManager() {
    // The hooks look up the main frame at each call instead of capturing it, so the manager can be
    // built before the frame. hasMainWindow is called without a test and must stay set.
    hasMainWindow = [] { return mainFrame() != nullptr; };
    saveLayout = [] {
        if (MainFrame* frame = mainFrame())
            if (WorkspaceManager* workspace = frame->getWorkspaceManager()) workspace->saveDebugDockBars();
    };
    loadLayout = [] {
        if (MainFrame* frame = mainFrame())
            if (WorkspaceManager* workspace = frame->getWorkspaceManager()) workspace->loadDebugDockBars();
    };
}

DebugBarManager::~DebugBarManager() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_destroying = true;
    // The bars go with the manager; a bar's destructor finds the list
    // already empty.
    m_bars.clear();
    // Each bar's destructor calls back into removeBar, which takes m_lock again on this thread.
    // The recursive mutex allows that, and clearing here rather than in member destruction means
    // all members still exist.
    m_owned.clear();
}

void DebugBarManager::registerBarClass(const std::string& className, BarMaker maker) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto& entry : m_makers)
        if (entry.first == className) {
            // A later registration replaces the maker; bars already made stay as they are.
            entry.second = std::move(maker);
            return;
        }
    m_makers.emplace_back(className, std::move(maker));
}

void DebugBarManager::addBar(BaseDebugBar* bar) {
    if (!bar) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_bars.push_back(bar);
}

bool DebugBarManager::removeBar(BaseDebugBar* bar) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = std::find(m_bars.begin(), m_bars.end(), bar);
    if (it == m_bars.end()) return false;
    m_bars.erase(it);
    return true;
}

void DebugBarManager::removeBarAt(int index) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index >= 0 && index < static_cast<int>(m_bars.size())) m_bars.erase(m_bars.begin() + index);
}

std::size_t DebugBarManager::barCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_bars.size();
}

// A title matches live bars only, while findBarById also finds bars without a live window, which
// createDebugBars relies on.
int DebugBarManager::indexOfBar(const std::string& title) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isLive() && m_bars[i]->title() == title) return static_cast<int>(i);
    return -1;
}

BaseDebugBar* DebugBarManager::findBar(const std::string& title) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The lock is held across both steps, so the index still fits the list when it is used.
    const int i = indexOfBar(title);
    return i < 0 ? nullptr : m_bars[i];
}

BaseDebugBar* DebugBarManager::findBarById(int id) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (BaseDebugBar* bar : m_bars)
        if (bar->barId() == id) return bar;
    return nullptr;
}

BaseDebugBar* DebugBarManager::findBarByCommandId(int id) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (BaseDebugBar* bar : m_bars)
        if (bar->isLive() && bar->getCommandId() == id) return bar;
    return nullptr;
}

bool DebugBarManager::showBar(BaseDebugBar* bar, bool show) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!hasMainWindow() || !bar || !bar->window()) return false;
    // The window is shown first because onRedisplayMessage drops the redraw of a hidden bar. Data
    // is fetched before the redraw is posted, so that the drawing finds it.
    bar->window()->show(show);
    if (show) {
        bar->fetchData(false);
        bar->postRedisplay();
    }
    return true;
}

bool DebugBarManager::toggleDebugBar(const std::string& title) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    BaseDebugBar* bar = findBar(title);
    if (!hasMainWindow() || !bar) return false;
    return showBar(bar, !bar->isVisible());
}

bool DebugBarManager::isBarVisible(const std::string& title) {
    BaseDebugBar* bar = findBar(title);
    return bar && bar->isVisible();
}

bool DebugBarManager::isBarIdVisible(int id) {
    BaseDebugBar* bar = findBarById(id);
    return bar && bar->isVisible();
}

void DebugBarManager::showBarById(int id, bool show) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (BaseDebugBar* bar = findBarById(id)) showBar(bar, show);
}

bool DebugBarManager::isCommandBarVisible(int commandId) {
    BaseDebugBar* bar = findBarByCommandId(commandId);
    return bar && bar->isVisible();
}

void DebugBarManager::clearAllBars() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Loops by index and rereads the size, because the recursive lock lets a bar's callback change
    // the list on this thread.
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isLive()) m_bars[i]->clearData();
}

void DebugBarManager::fetchVisibleBars(bool flag) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isVisible()) {
            m_bars[i]->fetchData(flag);
            m_bars[i]->postRedisplay();
        }
}

void DebugBarManager::redisplayVisibleBars() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isVisible()) m_bars[i]->postRedisplay();
}

void DebugBarManager::resetAllBars() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isLive()) m_bars[i]->resetData();
}

void DebugBarManager::saveDebugLayout() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_bars.empty() || !hasMainWindow()) return;
    if (saveLayout) saveLayout();
}

void DebugBarManager::restoreDebugLayout() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    try {
        if (loadLayout) loadLayout();
    } catch (...) {
        // The session starts with whatever layout is in place.
    }
}

void DebugBarManager::hideAllBars() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_bars.empty()) return;
    // This has to come before the loop, so that the layout is saved while the windows are still
    // shown.
    saveDebugLayout();
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i]->isLive()) showBar(m_bars[i], false);
}

void DebugBarManager::onDebugStart() {
    clearAllBars();
    restoreDebugLayout();
}

void DebugBarManager::onDebugEnd() {
    // Hiding comes first, so the layout is saved and the windows are out of view before their data
    // is reset.
    hideAllBars();
    resetAllBars();
}

// May be called again: bars already there are skipped, and only what is missing is made.
bool DebugBarManager::createDebugBars(bool) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!hasMainWindow()) return false;
    if (m_bars.empty()) {
        // The editing layout leaves the debug windows out by these names.
        m_classes.clear();
        m_classes.push_back("BaseDebugBar");
        DockState::clearExcludedBarClasses();
        DockState::excludeBarClass("BaseDebugBar");
    }
    for (const DebugBarKind& kind : debugBarKinds()) {
        // Points into m_makers, so a maker must not register classes while this loop runs.
        const BarMaker* maker = nullptr;
        for (auto& entry : m_makers)
            if (entry.first == kind.className) maker = &entry.second;
        if (!maker) continue;
        for (int n = 1; n <= kind.count; ++n) {
            // The first is "Memory", the next "Memory (2)", and so on up to "Memory (10)".
            const std::string title =
                n == 1 ? std::string(kind.title) : std::string(kind.title) + " (" + std::to_string(n) + ")";
            const int id = kind.barId + n - 1;
            // Single kinds are looked up by title, which finds live bars only, so one that lost
            // its window gets past this test to the step below. Kinds with several bars go by id.
            const bool exists = kind.count > 1 ? hasBarId(id) : findBar(title) != nullptr;
            if (exists) continue;
            // A bar of a single kind that was made but has no live window
            // gets its window again rather than a second object.
            BaseDebugBar* bar = kind.count == 1 ? findBarById(id) : nullptr;
            if (!bar) {
                std::unique_ptr<BaseDebugBar> made = (*maker)(*this, title);
                if (!made) continue;
                bar = made.get();
                // The base constructor has already put the bar into m_bars; this adds only the
                // ownership.
                m_owned.push_back(std::move(made));
            }
            if (std::find(m_classes.begin(), m_classes.end(), kind.className) == m_classes.end()) {
                m_classes.push_back(kind.className);
                DockState::excludeBarClass(kind.className);
            }
            DockState::excludeBarClass(debugPaneName(kind.className, id));
            if (m_windowMaker) {
                if (auto window = m_windowMaker(*bar)) {
                    window->show(false);
                    bar->attachWindow(std::move(window), id);
                }
            } else if (bar->barId() == 0) {
                // With no window maker the bar gets just its id, so that later lookups by id find
                // it.
                bar->attachWindow(nullptr, id);
            }
            bar->setCommandId(kind.commandId);
            // Called last, when the id, the command id and any window are in place.
            bar->onCreated();
        }
    }
    return true;
}
