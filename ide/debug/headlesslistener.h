// HeadlessDebuggerListener: the user interface of a host without windows
// (the tests, projtool, cmdrun).
//
// Documents are the files on disk: a file's line count is read from it, a
// file can be activated when it exists, and the active document and its
// caret are whatever the host set or the debugger last activated. Window
// messages posted from any thread are queued for the host's own thread,
// which takes them with takeMessage or waitMessage. Everything else the
// debugger asks a user interface to do is noted in the order it came
// (notes()), and handed to the host's note sink when one is set; each stop
// location the debugger shows goes to the stop sink as one line.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "guilistener.h"

struct PostedUiMessage {
    uint32_t message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    // The run-state message's text: the listener takes the posted text over
    // (lparam is then 0), so nothing is left to free.
    std::string text;
};

class HeadlessDebuggerListener : public IDebuggerGUIListener {
public:
    // Registers itself; unregisters in the destructor.
    HeadlessDebuggerListener();
    ~HeadlessDebuggerListener() override;
    HeadlessDebuggerListener(const HeadlessDebuggerListener&) = delete;
    HeadlessDebuggerListener& operator=(const HeadlessDebuggerListener&) = delete;

    // --- what the host sets ---
    // The active document (empty: none) and its caret line.
    void setActiveDocument(const std::string& path, uint32_t line = 1);
    void setDisassemblyAddress(std::optional<uint32_t> address);
    void setMainWindowAvailable(bool available);
    void setShuttingDown(bool shuttingDown);
    // Called with each note as it is made (on the caller's thread).
    void setNoteSink(std::function<void(const std::string&)> sink);
    // Called with "stop <PC text> <path>:<line>" (or "stop <PC text>" at an
    // address without a source line) each time the debugger shows its stop
    // location.
    void setStopSink(std::function<void(const std::string&)> sink);

    // --- what the host reads ---
    std::string activeDocument() const;
    uint32_t activeLine() const;
    std::vector<std::string> notes() const;
    void clearNotes();
    // Messages posted so far, oldest first.
    std::optional<PostedUiMessage> takeMessage();
    // Waits up to the time for a posted message.
    std::optional<PostedUiMessage> waitMessage(std::chrono::milliseconds timeout);
    // Command lines handed over for the host's command interpreter.
    std::vector<std::string> takeCommandLines();

    // --- IDebuggerGUIListener ---
    bool showSourceFile(const std::string& path, bool post) override;
    bool showDisassemblyAt(uint32_t address, bool post) override;
    bool onSessionChanged(bool started) override;
    bool showStatusText(const std::string& text, bool post) override;
    bool saveAllDocuments() override;
    bool postMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
    bool createMessageTarget() override;
    bool postResetCommand() override;
    bool openSourceFile(const std::string& path) override;
    bool getActiveDocumentPath(std::string& path) override;
    bool activateSourceFile(const std::string& path) override;
    bool getActiveLine(uint32_t& line) override;
    bool gotoLine(uint32_t line) override;
    bool getDisassemblyAddress(uint32_t& address) override;
    bool refreshDebugWindows(int flag) override;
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
    bool isShuttingDown(bool& shuttingDown) override;
    bool exitApplication() override;
    bool runCommandText(const std::string& line) override;
    bool saveWorkspace() override;

    // The number of lines of a text file (a last line without a line end
    // counts); -1 when it cannot be read.
    static int countFileLines(const std::string& path);

private:
    void note(const std::string& text);
    void reportStop(const std::string& path);

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::string m_activeDocument;
    uint32_t m_activeLine = 0;
    std::optional<uint32_t> m_disassemblyAddress;
    bool m_mainWindow = true;
    bool m_shuttingDown = false;
    std::vector<std::string> m_notes;
    std::function<void(const std::string&)> m_sink;
    std::function<void(const std::string&)> m_stopSink;
    std::deque<PostedUiMessage> m_messages;
    std::vector<std::string> m_commandLines;
    std::vector<std::string> m_history;
    // Until a runner hands its own back, the command runner's default.
    int m_historyLimit = 15;
};
