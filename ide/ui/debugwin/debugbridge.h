// The debug windows' side of the debugger's user interface.
//
// DebugWindowsListener answers what the debugger asks of the debug windows
// (refresh them after a stop, switch them with the session) and leaves
// everything else to the main frame's listener, registered after it. The
// fetches run on the user-interface thread: a call from another thread is
// forwarded there, and each bar repaints later by a posted redisplay.
//
// installDebugWindows makes the manager with the bar classes of the debug
// windows, hands it to the shell and registers the listener;
// removeDebugWindows undoes it.
#pragma once
#include "debugbar.h"
#include "guilistener.h"

class DebugWindowsListener : public IDebuggerGUIListener {
public:
    explicit DebugWindowsListener(DebugBarManager& manager) : m_manager(manager) {}

    bool refreshDebugWindows(int flag) override;
    // Does its part and lets the frame's listener do its own (false).
    bool onSessionChanged(bool started) override;

    bool showSourceFile(const std::string&, bool) override { return false; }
    bool showDisassemblyAt(uint32_t, bool) override { return false; }
    bool showStatusText(const std::string&, bool) override { return false; }
    bool saveAllDocuments() override { return false; }
    bool postMessage(uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
    bool createMessageTarget() override { return false; }
    bool postResetCommand() override { return false; }
    bool openSourceFile(const std::string&) override { return false; }
    bool getActiveDocumentPath(std::string&) override { return false; }
    bool activateSourceFile(const std::string&) override { return false; }
    bool getActiveLine(uint32_t&) override { return false; }
    bool gotoLine(uint32_t) override { return false; }
    bool getDisassemblyAddress(uint32_t&) override { return false; }
    bool updateDebugViews(bool) override { return false; }
    // The Disassembly window marks the breakpoints again, whoever changed
    // them; the frame's listener still does its part (false).
    bool onBreakpointsChanged() override;
    bool refreshCommandHistory() override { return false; }
    bool onConfigurationChanged() override { return false; }
    bool saveCommandHistory(const std::vector<std::string>&, int) override { return false; }
    bool loadCommandHistory(std::vector<std::string>&, int&) override { return false; }
    bool setDebugMode(bool) override { return false; }
    bool queryEditorLine(const std::string&, int&) override { return false; }
    bool exitApplication() override { return false; }
    bool saveWorkspace() override { return false; }

    // Whether the caller runs on the user-interface thread, and the way to
    // it (the shell's toolkit unless a test sets others).
    std::function<bool()> onUiThread;
    std::function<void(std::function<void()>)> runOnUi;

private:
    void switchBars(bool started);

    DebugBarManager& m_manager;
};

// The bar classes of this library registered with a manager.
void registerDebugWindowClasses(DebugBarManager& manager);
DebugBarManager* installDebugWindows();
void removeDebugWindows();
