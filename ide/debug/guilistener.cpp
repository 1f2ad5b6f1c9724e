// The listener list and the broadcasts to the user interface.
#include "guilistener.h"

#include <algorithm>
#include <mutex>

#include "debugger.h"
#include "immortal.h"

namespace {

// The mutex guards the vector only, not the listeners it points to; the list does not own them.
struct ListenerList {
    std::mutex mutex;
    std::vector<IDebuggerGUIListener*> listeners;
};

// Hosts unregister in destructors that may run while the process exits:
// the list outlives them all.
ListenerList& list() {
    static ListenerList* l = velmora::platform::makeImmortal<ListenerList>();
    return *l;
}

// The copy lets listeners be called with the mutex free, so one may register or unregister from
// inside a call without deadlock. Such a change takes effect from the next broadcast.
std::vector<IDebuggerGUIListener*> snapshot() {
    ListenerList& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.listeners;
}

// Offers the call to each listener until one handles it.
template <class F>
bool broadcast(F call) {
    // Listeners are asked in the order of registration. If the first returns false and the second
    // true, a third is not called, and that holds for notices as well as requests. An empty list
    // gives false.
    bool handled = false;
    for (IDebuggerGUIListener* listener : snapshot()) {
        handled = call(listener);
        if (handled) break;
    }
    return handled;
}

// A flag operation: the answer is the flag the listener left, not whether
// one handled the call.
template <class F>
bool broadcastFlag(F call) {
    // One flag is passed along the chain: a listener that sets it but returns false leaves it for
    // the next, which may overwrite it. With no listeners the answer is false.
    bool flag = false;
    for (IDebuggerGUIListener* listener : snapshot())
        if (call(listener, flag)) break;
    return flag;
}

}  // namespace

// Registering the same listener again changes nothing and still returns true, so one unregister is
// enough. Only null is refused.
bool registerGuiListener(IDebuggerGUIListener* listener) {
    if (!listener) return false;
    ListenerList& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (std::find(l.listeners.begin(), l.listeners.end(), listener) == l.listeners.end())
        l.listeners.push_back(listener);
    return true;
}

// Returns true for null and for a listener that is not in the list too, so a host can call it
// without knowing whether it was registered. The others keep their order.
bool unregisterGuiListener(IDebuggerGUIListener* listener) {
    if (!listener) return true;
    ListenerList& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.listeners.erase(std::remove(l.listeners.begin(), l.listeners.end(), listener), l.listeners.end());
    return true;
}

// Gives a position, with the list size meaning not found. Among three listeners the second gives
// 1, while an unknown one or null gives 3. The position holds only until the list next changes.
std::size_t findGuiListenerNode(IDebuggerGUIListener* listener) {
    ListenerList& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!listener) return l.listeners.size();
    return static_cast<std::size_t>(std::find(l.listeners.begin(), l.listeners.end(), listener) - l.listeners.begin());
}

std::size_t guiListenerCount() {
    ListenerList& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.listeners.size();
}

bool broadcastShowSourceFile(const std::string& path, bool post) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->showSourceFile(path, post); });
}
bool broadcastShowDisassemblyAt(uint32_t address, bool post) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->showDisassemblyAt(address, post); });
}
bool broadcastSessionChanged(bool started) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->onSessionChanged(started); });
}
bool broadcastStatusText(const std::string& text, bool post) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->showStatusText(text, post); });
}
bool broadcastSaveAllDocuments() {
    return broadcast([](IDebuggerGUIListener* x) { return x->saveAllDocuments(); });
}
bool broadcastPostMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->postMessage(message, wparam, lparam); });
}
// The path comes back through the argument and is meaningful only when the result is true; the
// same goes for the line and address queries below.
bool broadcastGetActiveDocumentPath(std::string& path) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->getActiveDocumentPath(path); });
}
bool broadcastActivateSourceFile(const std::string& path) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->activateSourceFile(path); });
}
bool broadcastGetActiveLine(uint32_t& line) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->getActiveLine(line); });
}
bool broadcastGotoLine(uint32_t line) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->gotoLine(line); });
}
bool broadcastGetDisassemblyAddress(uint32_t& address) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->getDisassemblyAddress(address); });
}
bool broadcastRefreshDebugWindows(int flag) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->refreshDebugWindows(flag); });
}
bool broadcastUpdateDebugViews(bool post) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->updateDebugViews(post); });
}
bool broadcastBreakpointsChanged() {
    return broadcast([](IDebuggerGUIListener* x) { return x->onBreakpointsChanged(); });
}
bool broadcastRefreshCommandHistory() {
    return broadcast([](IDebuggerGUIListener* x) { return x->refreshCommandHistory(); });
}
// Refused while a session is being torn down, so the windows do not react to a configuration
// change halfway through.
bool broadcastConfigurationChanged() {
    if (Debugger::tearingDown()) return false;
    return broadcast([](IDebuggerGUIListener* x) { return x->onConfigurationChanged(); });
}
bool broadcastSaveCommandHistory(const std::vector<std::string>& history, int limit) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->saveCommandHistory(history, limit); });
}
bool broadcastLoadCommandHistory(std::vector<std::string>& history, int& limit) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->loadCommandHistory(history, limit); });
}
// With no listener registered this is false, and validateSessionSetup then refuses to start.
bool broadcastIsMainWindowAvailable() {
    return broadcastFlag([](IDebuggerGUIListener* x, bool& flag) { return x->isMainWindowAvailable(flag); });
}
bool broadcastIsFileModified(std::vector<std::string>& paths) {
    return broadcastFlag([&](IDebuggerGUIListener* x, bool& flag) { return x->isFileModified(flag, paths); });
}
bool broadcastSetDebugMode(bool on) {
    return broadcast([&](IDebuggerGUIListener* x) { return x->setDebugMode(on); });
}
bool broadcastQueryEditorLine(const std::string& path, int& count) {
    return broadcast([&](IDebuggerGUIListener* x) {
        // The copy is made anew for each listener, whereas count is shared: what one listener
        // writes is seen by the next if it did not handle the call.
        const std::string copy = path;
        return x->queryEditorLine(copy, count);
    });
}
// Two gates: the general check comes first and spares the listeners the question; after that a
// listener still has to set the flag.
bool broadcastIsIceSupported() {
    if (!isIceSupported(true)) return false;
    return broadcastFlag([](IDebuggerGUIListener* x, bool& flag) { return x->isIceSupported(flag); });
}
// False without listeners, so tearDownSession then carries out its breakpoint and display steps.
bool broadcastIsShuttingDown() {
    return broadcastFlag([](IDebuggerGUIListener* x, bool& flag) { return x->isShuttingDown(flag); });
}
bool broadcastExitApplication() {
    return broadcast([](IDebuggerGUIListener* x) { return x->exitApplication(); });
}
// Command text is dropped during a tear-down, and the caller sees the same false as when no
// listener handled it.
bool broadcastRunCommandText(const std::string& line) {
    if (Debugger::tearingDown()) return false;
    return broadcast([&](IDebuggerGUIListener* x) { return x->runCommandText(line); });
}
