// The main frame and the debugger core, both ways.
//
// CoreDebuggerState answers the shell's questions about the debugger (a
// session, its start and end, a running target, emulator trace) and carries
// out the Debug menu's run control, over the process's Debugger object. The
// start-up installs it as the shell's debugger state and takes it away again
// before the core configuration goes (the Debugger object goes with it).
//
// MainFrameDebuggerListener is the frame's side of the debugger's user
// interface: what the debugger asks of the main window (whether there is
// one, the run-state pane, the stop location, the source windows and their
// caret, the command box's history and the command lines a batch file hands
// over, the exit a script asks for). The debug windows' side (their data,
// the disassembly's caret) is left to the listener of the debug windows,
// which a listener registered before this one answers first.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "guilistener.h"
#include "uiseams.h"

class MainFrame;

class CoreDebuggerState : public IDebuggerState {
public:
    bool isSessionActive() override;
    bool isStartingSession() override;
    bool isEndingSession() override;
    bool isTearingDown() override;
    bool isTargetRunning() override;
    bool isIceSupportedByFamily() override;
    bool isIceSupported(bool checkTool) override;
    void endSession() override;
    void clearAllBreakpoints() override;
    bool startSession(int mode) override;
    bool go() override;
    bool runToCursor() override;
    bool requestStep(int kind) override;
    bool halt() override;
    bool reset() override;
    bool loadExecutable(int mode) override;
    bool verifyExecutable(int mode) override;
    void disableAllBreakpoints() override;
    void applyIceEventControl() override;
    void downloadIceEvents() override;
};

class MainFrameDebuggerListener : public IDebuggerGUIListener {
public:
    bool showSourceFile(const std::string& path, bool post) override;
    bool showDisassemblyAt(uint32_t address, bool post) override;
    bool onSessionChanged(bool started) override;
    bool showStatusText(const std::string& text, bool post) override;
    bool saveAllDocuments() override;
    bool postMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
    bool createMessageTarget() override { return true; }
    bool postResetCommand() override;
    bool openSourceFile(const std::string& path) override;
    bool getActiveDocumentPath(std::string& path) override;
    bool activateSourceFile(const std::string& path) override;
    bool getActiveLine(uint32_t& line) override;
    bool gotoLine(uint32_t line) override;
    bool getDisassemblyAddress(uint32_t&) override { return false; }
    bool refreshDebugWindows(int) override { return false; }
    bool updateDebugViews(bool post) override;
    bool onBreakpointsChanged() override;
    bool refreshCommandHistory() override;
    bool onConfigurationChanged() override;
    bool saveCommandHistory(const std::vector<std::string>& history, int limit) override;
    bool loadCommandHistory(std::vector<std::string>& history, int& limit) override;
    bool isMainWindowAvailable(bool& available) override;
    bool isFileModified(bool& modified, std::vector<std::string>& paths) override;
    bool setDebugMode(bool on) override;
    bool queryEditorLine(const std::string& path, int& count) override;
    bool isIceSupported(bool& supported) override;
    bool isShuttingDown(bool& shuttingDown) override;
    bool exitApplication() override;
    bool runCommandText(const std::string& line) override;
    bool saveWorkspace() override;

private:
    // The tool bars, the docking layout and the views switched with the
    // session, on the user-interface thread.
    static void showSessionChange(MainFrame& frame, bool started);
};

// The start-up's pieces of the debugger: the debugger parts, the trace and
// programming parts, the command actions, the debugger state and the
// frame's listener. Installed once; removed before the core configuration
// goes (the Debugger object is destroyed then).
void installFrameDebugger();
void removeFrameDebugger();
