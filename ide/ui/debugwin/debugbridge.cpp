// The debug windows' listener and their installation.
#include "debugbridge.h"

#include <memory>

#include "callstackbar.h"
#include "debugstate.h"
#include "disasmbar.h"
#include "ideoptions.h"
#include "localsbar.h"
#include "memorydisplay.h"
#include "registerbar.h"
#include "sfrbar.h"
#include "symbolsbar.h"
#include "tracebar.h"
#include "uartbar.h"
#include "uitoolkit.h"
#include "watchbar.h"

namespace {

bool toolkitUiThread() { return !uiToolkit() || uiToolkit()->isUiThread(); }

void toolkitRunOnUi(std::function<void()> work) {
    if (uiToolkit()) uiToolkit()->callAfter(std::move(work));
    else work();
}

}  // namespace

bool DebugWindowsListener::refreshDebugWindows(int) {
    if (!m_manager.hasMainWindow()) return false;
    const bool here = onUiThread ? onUiThread() : toolkitUiThread();
    if (here) {
        WaitCursor wait;
        m_manager.fetchVisibleBars(false);
    } else {
        // The debugger asks from its threads when the target starts
        // running. By the time the user-interface thread gets to it a short
        // step may have stopped again; that stop brings its own refresh,
        // and a fetch here would take its values as already seen.
        DebugBarManager* manager = &m_manager;
        auto work = [manager] {
            if (!debugwin::targetRunning()) return;
            WaitCursor wait;
            manager->fetchVisibleBars(false);
        };
        if (runOnUi) runOnUi(work);
        else toolkitRunOnUi(work);
    }
    return true;
}

bool DebugWindowsListener::onSessionChanged(bool started) {
    if (!m_manager.hasMainWindow()) return false;
    const bool here = onUiThread ? onUiThread() : toolkitUiThread();
    if (!here) {
        // The bars are windows: a session switched from another thread is
        // switched on the user-interface thread, before the frame's part,
        // which its listener queues after this.
        DebugWindowsListener* self = this;
        auto work = [self, started] { self->switchBars(started); };
        if (runOnUi) runOnUi(work);
        else toolkitRunOnUi(work);
        return false;
    }
    switchBars(started);
    return false;
}

void DebugWindowsListener::switchBars(bool started) {
    if (started) {
        // The frame saves the editing layout first; the debugging layout
        // comes back once it has.
        m_manager.createDebugBars(false);
        m_manager.clearAllBars();
        DebugBarManager* manager = &m_manager;
        auto work = [manager] { manager->restoreDebugLayout(); };
        if (runOnUi) runOnUi(work);
        else toolkitRunOnUi(work);
    } else {
        m_manager.onDebugEnd();
    }
}

bool DebugWindowsListener::onBreakpointsChanged() {
    if (!m_manager.hasMainWindow()) return false;
    // The breakpoint list tells while it holds its lock; the marks are read
    // afterwards, on the user-interface thread.
    DebugBarManager* manager = &m_manager;
    auto work = [manager] {
        if (auto* bar = dynamic_cast<DisasmBar*>(manager->findBar("Disassembly"))) bar->breakpointsChanged();
    };
    if (runOnUi) runOnUi(work);
    else toolkitRunOnUi(work);
    return false;
}

void registerDebugWindowClasses(DebugBarManager& manager) {
    manager.registerBarClass("CallStackBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<CallStackBar>(m, title);
    });
    manager.registerBarClass(
        "ClockBar", [](DebugBarManager& m, const std::string& title) { return std::make_unique<ClockBar>(m, title); });
    manager.registerBarClass("RegisterBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<RegisterBar>(m, title);
    });
    manager.registerBarClass(
        "WatchBar", [](DebugBarManager& m, const std::string& title) { return std::make_unique<WatchBar>(m, title); });
    manager.registerBarClass("MemoryBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<MemoryBar>(m, title);
    });
    manager.registerBarClass("SymbolsBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<SymbolsBar>(m, title);
    });
    manager.registerBarClass(
        "UartBar", [](DebugBarManager& m, const std::string& title) { return std::make_unique<UartBar>(m, title); });
    manager.registerBarClass("LocalsBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<LocalsBar>(m, title);
    });
    manager.registerBarClass("SpecialFunctionRegBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<SpecialFunctionRegBar>(m, title);
    });
    manager.registerBarClass(
        "TraceBar", [](DebugBarManager& m, const std::string& title) { return std::make_unique<TraceBar>(m, title); });
    manager.registerBarClass("DisasmBar", [](DebugBarManager& m, const std::string& title) {
        return std::make_unique<DisasmBar>(m, title);
    });
}

namespace {
std::unique_ptr<DebugBarManager> g_manager;
std::unique_ptr<DebugWindowsListener> g_listener;
}  // namespace

DebugBarManager* installDebugWindows() {
    if (g_manager) return g_manager.get();
    g_manager = std::make_unique<DebugBarManager>();
    registerDebugWindowClasses(*g_manager);
    g_listener = std::make_unique<DebugWindowsListener>(*g_manager);
    // Before the frame's listener, which leaves the debug windows to it.
    registerGuiListener(g_listener.get());
    setDebugBarManager(g_manager.get());
    // The options page asks the watch windows for the radix it stored.
    DebugBarManager* manager = g_manager.get();
    setDebugRadixShower([manager](const std::string& title, bool hexadecimal) {
        BaseDebugBar* bar = manager->findBar(title);
        if (auto* watch = dynamic_cast<WatchBar*>(bar)) watch->showValuesInRadix(hexadecimal ? 16 : 10);
        if (auto* locals = dynamic_cast<LocalsBar*>(bar)) locals->showValuesInRadix(hexadecimal ? 16 : 10);
    });
    return g_manager.get();
}

void removeDebugWindows() {
    if (!g_manager) return;
    unregisterGuiListener(g_listener.get());
    if (debugBarManager() == g_manager.get()) setDebugBarManager(nullptr);
    setDebugRadixShower(nullptr);
    g_listener.reset();
    g_manager.reset();
}
