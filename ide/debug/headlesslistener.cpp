// The user interface of hosts without windows.
#include "headlesslistener.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "debugger.h"
#include "debuginfo.h"
#include "xupath.h"

// Stands in for a user interface by keeping its state in members behind one mutex: the host sets
// or drains them while debugger calls read or change them from any thread. Many requests go
// through note, which records a line and passes it to the host's sink; posted messages and command
// lines are queued until the host takes them. The sinks run after the mutex is released, because
// it is not recursive and a sink may call back into the listener.
HeadlessDebuggerListener::HeadlessDebuggerListener() { registerGuiListener(this); }

HeadlessDebuggerListener::~HeadlessDebuggerListener() { unregisterGuiListener(this); }

// The path is taken as given, without the existence test of activateSourceFile. An empty path
// forces the line to 0, whatever line was passed, and getActiveLine then answers false.
void HeadlessDebuggerListener::setActiveDocument(const std::string& path, uint32_t line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeDocument = path;
    m_activeLine = path.empty() ? 0 : line;
}

// An empty optional stands for a disassembly window that is not the active view;
// getDisassemblyAddress then answers false.
void HeadlessDebuggerListener::setDisassemblyAddress(std::optional<uint32_t> address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_disassemblyAddress = address;
}

void HeadlessDebuggerListener::setMainWindowAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mainWindow = available;
}

void HeadlessDebuggerListener::setShuttingDown(bool shuttingDown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shuttingDown = shuttingDown;
}

void HeadlessDebuggerListener::setNoteSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

void HeadlessDebuggerListener::setStopSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopSink = std::move(sink);
}

// What a host without windows shows of a stop: the program counter and the
// source line it lies on. Only the debugger's own display of its stop
// location counts; other requests to show a file are no stop.
void HeadlessDebuggerListener::reportStop(const std::string& path) {
    // Without a debugger there is no stop to report, and the test keeps instance() from being
    // called just to find that out.
    if (!Debugger::exists()) return;
    Debugger& debugger = Debugger::instance();
    if (!debugger.showingStopLocation) return;
    const std::string pc = debugger.stopPcText();
    std::string line = "stop " + pc;
    // The path only decides whether a source position is looked for; the file name in the line
    // comes from the debug information.
    if (!path.empty()) {
        uint32_t within = 0;
        int space = -1;
        std::string file;
        uint32_t number = 0;
        // The PC is text, so it is parsed back into an offset and a space, and the space's bits
        // are joined to the offset for the lookup. If either step fails, the line keeps only the
        // PC.
        if (debugger.parseAddressText(pc, within, space) &&
            getSourceLineOfAddress(spaceBitsOfSpace(space) | within, file, number))
            line += " " + file + ":" + std::to_string(number);
    }
    // The sink is copied under the lock and called outside it, so it may use the listener or even
    // replace itself without a deadlock.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_stopSink;
    }
    if (sink) sink(line);
}

std::string HeadlessDebuggerListener::activeDocument() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activeDocument;
}

uint32_t HeadlessDebuggerListener::activeLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activeLine;
}

std::vector<std::string> HeadlessDebuggerListener::notes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notes;
}

void HeadlessDebuggerListener::clearNotes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notes.clear();
}

std::optional<PostedUiMessage> HeadlessDebuggerListener::takeMessage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty()) return std::nullopt;
    PostedUiMessage m = m_messages.front();
    m_messages.pop_front();
    return m;
}

std::optional<PostedUiMessage> HeadlessDebuggerListener::waitMessage(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before the first wait and after each wake-up, so a message queued
    // earlier returns at once and a spurious wake-up does not end the wait. The mutex is given up
    // while waiting, which lets postMessage add to the queue.
    if (!m_posted.wait_for(lock, timeout, [&] { return !m_messages.empty(); })) return std::nullopt;
    PostedUiMessage m = m_messages.front();
    m_messages.pop_front();
    return m;
}

std::vector<std::string> HeadlessDebuggerListener::takeCommandLines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    // The swap hands each line over once and leaves the member empty for the next ones.
    lines.swap(m_commandLines);
    return lines;
}

// The text is stored before the sink runs, so a sink that reads notes() finds it there. When
// several threads make notes, the sink calls may overlap or come in another order than the stored
// list.
void HeadlessDebuggerListener::note(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.push_back(text);
        sink = m_sink;
    }
    if (sink) sink(text);
}

int HeadlessDebuggerListener::countFileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    int lines = 0;
    char buffer[65536];
    // Starting with a line end makes an empty file count 0 lines.
    char last = '\n';
    // The last partial block makes read fail while gcount is still above zero: 70000 bytes arrive
    // as 65536 and then 4464. The gcount test also keeps n at 1 or more, which buffer[n - 1]
    // needs.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i)
            if (buffer[i] == '\n') ++lines;
        last = buffer[n - 1];
    }
    // The bytes a, line feed, b hold one line feed and end in b, so they count as 2 lines; with a
    // closing line feed the count is also 2.
    if (last != '\n') ++lines;
    return lines;
}

bool HeadlessDebuggerListener::showSourceFile(const std::string& path, bool) {
    if (!XuFile::exists(path)) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_activeDocument != path) m_activeLine = 1;
        m_activeDocument = path;
    }
    // note and reportStop lock the mutex themselves, so the block above has to end first.
    note("show source " + path);
    reportStop(path);
    return true;
}

bool HeadlessDebuggerListener::showDisassemblyAt(uint32_t address, bool) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", address);
    note(std::string("show disassembly ") + text);
    // The empty path makes reportStop give the PC alone.
    reportStop(std::string());
    return true;
}

bool HeadlessDebuggerListener::onSessionChanged(bool started) {
    note(started ? "session started" : "session ended");
    return true;
}

bool HeadlessDebuggerListener::showStatusText(const std::string& text, bool) {
    note("status " + text);
    return true;
}

bool HeadlessDebuggerListener::saveAllDocuments() { return true; }

bool HeadlessDebuggerListener::postMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    PostedUiMessage posted{message, wparam, lparam, std::string()};
    if (message == Debugger::WM_DEBUG_RUNSTATE && lparam != 0) {
        // For this message lparam is a heap string whose ownership passes to the listener. The
        // unique_ptr frees it at the end of the block, even if the copy throws.
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lparam));
        posted.text = *text;
        // The string is about to be freed, so the queued message must not carry its address.
        posted.lparam = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(std::move(posted));
    }
    m_posted.notify_all();
    return true;
}

bool HeadlessDebuggerListener::createMessageTarget() { return true; }

bool HeadlessDebuggerListener::postResetCommand() {
    note("reset command");
    return true;
}

bool HeadlessDebuggerListener::openSourceFile(const std::string& path) { return XuFile::exists(path); }

bool HeadlessDebuggerListener::getActiveDocumentPath(std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_activeDocument.empty()) return false;
    path = m_activeDocument;
    return true;
}

bool HeadlessDebuggerListener::activateSourceFile(const std::string& path) {
    if (!XuFile::exists(path)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_activeDocument != path) m_activeLine = 1;
    m_activeDocument = path;
    return true;
}

bool HeadlessDebuggerListener::getActiveLine(uint32_t& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_activeDocument.empty()) return false;
    line = m_activeLine;
    return true;
}

// The number is stored without comparing it with the file's line count.
bool HeadlessDebuggerListener::gotoLine(uint32_t line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_activeDocument.empty()) return false;
    m_activeLine = line;
    return true;
}

bool HeadlessDebuggerListener::getDisassemblyAddress(uint32_t& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_disassemblyAddress) return false;
    address = *m_disassemblyAddress;
    return true;
}

bool HeadlessDebuggerListener::refreshDebugWindows(int) { return true; }

bool HeadlessDebuggerListener::updateDebugViews(bool) { return true; }

bool HeadlessDebuggerListener::onBreakpointsChanged() {
    note("breakpoints changed");
    return true;
}

bool HeadlessDebuggerListener::refreshCommandHistory() { return true; }

bool HeadlessDebuggerListener::onConfigurationChanged() {
    note("configuration changed");
    return true;
}

// The history lives in memory as long as this object. A load before the first save gives an empty
// list and the limit 15.
bool HeadlessDebuggerListener::saveCommandHistory(const std::vector<std::string>& history, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_history = history;
    m_historyLimit = limit;
    return true;
}

bool HeadlessDebuggerListener::loadCommandHistory(std::vector<std::string>& history, int& limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    history = m_history;
    limit = m_historyLimit;
    return true;
}

bool HeadlessDebuggerListener::isMainWindowAvailable(bool& available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    available = m_mainWindow;
    return true;
}

bool HeadlessDebuggerListener::isFileModified(bool& modified, std::vector<std::string>&) {
    // The documents are the files on disk: nothing is ever unsaved.
    modified = false;
    return true;
}

bool HeadlessDebuggerListener::setDebugMode(bool on) {
    note(on ? "debug mode on" : "debug mode off");
    return true;
}

// The -1 of an unreadable file becomes an unhandled call, and count is then left as it was.
bool HeadlessDebuggerListener::queryEditorLine(const std::string& path, int& count) {
    const int lines = countFileLines(path);
    if (lines < 0) return false;
    count = lines;
    return true;
}

bool HeadlessDebuggerListener::isShuttingDown(bool& shuttingDown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    shuttingDown = m_shuttingDown;
    return true;
}

bool HeadlessDebuggerListener::exitApplication() {
    note("exit application");
    return true;
}

bool HeadlessDebuggerListener::runCommandText(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The line is only queued here; the host collects it with takeCommandLines and decides
        // when to run it.
        m_commandLines.push_back(line);
    }
    note("command " + line);
    return true;
}

bool HeadlessDebuggerListener::saveWorkspace() { return true; }
