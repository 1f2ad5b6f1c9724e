// HeadlessCommandUi: the user-interface thread of a host without windows
// that runs command scripts (cmdrun, the tests of batch files).
//
// It is the debugger's headless listener with one queue on the thread that
// made it (the owner): the command lines other threads hand over (a batch
// file's lines, through cmdRunCommandText and the listeners' slot that runs
// a command line) and the window messages the debugger posts (the stop,
// WM_DEBUG_TARGETSTOPPED, whose stop location it then shows; the run-state
// text). The owner runs the queue in its order with runPending, a line as
// the main frame's message does (runCommandFromUi) but without the pause
// after it, which is there for a window to repaint. A thread that hands a
// line over waits until the owner has run it, or until stop(); a line
// handed over on the owner's own thread is queued without waiting.
//
// There is no editor: no document is active, and line breakpoints need the
// module named. EXIT asks the owner to end (exitRequested).
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "headlesslistener.h"

namespace velmora::cmdactions {

class HeadlessCommandUi : public HeadlessDebuggerListener {
public:
    HeadlessCommandUi();
    ~HeadlessCommandUi() override;

    // Runs what is queued, waiting up to the timeout for the first item;
    // false when nothing came (or the queue is stopped).
    bool runPending(std::chrono::milliseconds timeout);
    // Every hand-over waiting returns false, and later ones too.
    void stop();
    bool stopped() const;
    // EXIT was run.
    bool exitRequested() const;
    // Called on the thread that ran EXIT.
    void setExitHandler(std::function<void()> handler);
    // Command lines and messages queued and not yet run.
    std::size_t pendingCount() const;

    // --- IDebuggerGUIListener ---
    bool postMessage(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
    bool runCommandText(const std::string& line) override;
    // The same, with calls on the owner's thread right before and right
    // after the line runs (the host's note of where the line came from).
    bool runCommandText(const std::string& line, std::function<void()> before, std::function<void()> after);
    bool exitApplication() override;
    bool getActiveDocumentPath(std::string& path) override;
    bool getActiveLine(uint32_t& line) override;

private:
    struct Item;
    void run(Item& item);

    const std::thread::id m_owner;
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Item>> m_queue;
    int m_waiters = 0;
    bool m_stopped = false;
    bool m_exit = false;
    std::function<void()> m_exitHandler;
};

}  // namespace velmora::cmdactions
