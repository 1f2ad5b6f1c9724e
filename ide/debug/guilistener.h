// The debugger's way to the user interface.
//
// The debugger core never touches a window. What the user interface must do
// for it goes through IDebuggerGUIListener, which the user interface (or a
// headless host) implements and registers in one process-wide list. Each
// broadcast offers its call to the listeners in registration order until
// one answers that it handled it.
//
// The list changes only when a host's listener comes and goes; a broadcast
// works on a copy taken under the list's lock, so a listener may register or
// unregister from inside a call and broadcasts may run on any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IDebuggerGUIListener {
public:
    virtual ~IDebuggerGUIListener() = default;

    // Every operation answers whether it handled the call.
    virtual bool showSourceFile(const std::string& path, bool post) = 0;
    virtual bool showDisassemblyAt(uint32_t address, bool post) = 0;
    virtual bool onSessionChanged(bool started) = 0;
    // An empty text clears the status-bar pane of the target connection.
    virtual bool showStatusText(const std::string& text, bool post) = 0;
    virtual bool saveAllDocuments() = 0;
    // Posts the window message to the user-interface thread.
    virtual bool postMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
    virtual bool createMessageTarget() = 0;
    virtual bool postResetCommand() = 0;
    virtual bool openSourceFile(const std::string& path) = 0;
    virtual bool getActiveDocumentPath(std::string& path) = 0;
    virtual bool activateSourceFile(const std::string& path) = 0;
    // Caret line of the active editor view, counted from 1.
    virtual bool getActiveLine(uint32_t& line) = 0;
    virtual bool gotoLine(uint32_t line) = 0;
    // Handled only while the disassembly window is the active view.
    virtual bool getDisassemblyAddress(uint32_t& address) = 0;
    virtual bool refreshDebugWindows(int flag) = 0;
    virtual bool updateDebugViews(bool post) = 0;
    virtual bool onBreakpointsChanged() = 0;
    virtual bool refreshCommandHistory() = 0;
    virtual bool onConfigurationChanged() = 0;
    virtual bool saveCommandHistory(const std::vector<std::string>& history, int limit) = 0;
    virtual bool loadCommandHistory(std::vector<std::string>& history, int& limit) = 0;
    virtual bool isMainWindowAvailable(bool& available) {
        (void)available;
        return false;
    }
    // Appends the paths of modified documents of the project's files.
    virtual bool isFileModified(bool& modified, std::vector<std::string>& paths) {
        (void)modified;
        paths.clear();
        return false;
    }
    virtual bool setDebugMode(bool on) = 0;
    // Number of lines of the file's editor view.
    virtual bool queryEditorLine(const std::string& path, int& count) = 0;
    virtual bool isIceSupported(bool& supported) {
        (void)supported;
        return false;
    }
    virtual bool isShuttingDown(bool& shuttingDown) {
        (void)shuttingDown;
        return false;
    }
    virtual bool exitApplication() = 0;
    virtual bool runCommandText(const std::string& line) {
        (void)line;
        return false;
    }
    virtual bool saveWorkspace() = 0;
};

// False for null; a listener already registered stays registered once.
bool registerGuiListener(IDebuggerGUIListener* listener);
// Always true; a null or absent listener changes nothing.
bool unregisterGuiListener(IDebuggerGUIListener* listener);
// The position of the listener in the list, guiListenerCount() when it is
// absent or null.
std::size_t findGuiListenerNode(IDebuggerGUIListener* listener);
std::size_t guiListenerCount();

bool broadcastShowSourceFile(const std::string& path, bool post);
bool broadcastShowDisassemblyAt(uint32_t address, bool post);
bool broadcastSessionChanged(bool started);
bool broadcastStatusText(const std::string& text, bool post);
bool broadcastSaveAllDocuments();
bool broadcastPostMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
bool broadcastGetActiveDocumentPath(std::string& path);
bool broadcastActivateSourceFile(const std::string& path);
bool broadcastGetActiveLine(uint32_t& line);
bool broadcastGotoLine(uint32_t line);
bool broadcastGetDisassemblyAddress(uint32_t& address);
bool broadcastRefreshDebugWindows(int flag);
bool broadcastUpdateDebugViews(bool post);
bool broadcastBreakpointsChanged();
bool broadcastRefreshCommandHistory();
// Silent (false) while a session is being torn down.
bool broadcastConfigurationChanged();
bool broadcastSaveCommandHistory(const std::vector<std::string>& history, int limit);
bool broadcastLoadCommandHistory(std::vector<std::string>& history, int& limit);
// The flag broadcasts answer the flag, not whether a listener handled it.
bool broadcastIsMainWindowAvailable();
bool broadcastIsFileModified(std::vector<std::string>& paths);
bool broadcastSetDebugMode(bool on);
bool broadcastQueryEditorLine(const std::string& path, int& count);
// False without asking while emulator events are not supported.
bool broadcastIsIceSupported();
bool broadcastIsShuttingDown();
bool broadcastExitApplication();
// Silent (false) while a session is being torn down.
bool broadcastRunCommandText(const std::string& line);
