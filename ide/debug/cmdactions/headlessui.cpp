// The headless user interface of command scripts (headlessui.h).
#include "headlessui.h"

#include <exception>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debugger.h"
#include "xuexception.h"

namespace velmora::cmdactions {

struct HeadlessCommandUi::Item {
    bool isLine = false;
    std::string line;
    std::function<void()> before, after;
    uint32_t message = 0;
    bool done = false;
};

HeadlessCommandUi::HeadlessCommandUi() : m_owner(std::this_thread::get_id()) {}

HeadlessCommandUi::~HeadlessCommandUi() {
    // No hand-over starts any more; those under way return before the
    // queue goes.
    unregisterGuiListener(this);
    stop();
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_done.wait(lock, [&] { return m_waiters == 0; });
}

bool HeadlessCommandUi::postMessage(uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    // The run-state text is the receiver's to free; there is no status bar.
    if (message == Debugger::WM_DEBUG_RUNSTATE && lparam != 0) delete reinterpret_cast<std::string*>(lparam);
    auto item = std::make_shared<Item>();
    item->message = message;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(item));
    }
    m_queued.notify_all();
    return true;
}

bool HeadlessCommandUi::runCommandText(const std::string& line) { return runCommandText(line, nullptr, nullptr); }

bool HeadlessCommandUi::runCommandText(const std::string& line, std::function<void()> before,
                                       std::function<void()> after) {
    auto item = std::make_shared<Item>();
    item->isLine = true;
    item->line = line;
    item->before = std::move(before);
    item->after = std::move(after);
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (m_stopped) return false;
    m_queue.push_back(item);
    m_queued.notify_all();
    // The owner would wait for itself: its own lines run after the one it runs.
    if (std::this_thread::get_id() == m_owner) return true;
    ++m_waiters;
    m_done.wait(lock, [&] { return item->done || m_stopped; });
    --m_waiters;
    const bool done = item->done;
    lock.unlock();
    m_done.notify_all();
    return done;
}

bool HeadlessCommandUi::exitApplication() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_exit = true;
        handler = m_exitHandler;
    }
    if (handler) handler();
    return true;
}

bool HeadlessCommandUi::getActiveDocumentPath(std::string&) { return false; }

bool HeadlessCommandUi::getActiveLine(uint32_t&) { return false; }

void HeadlessCommandUi::run(Item& item) {
    try {
        if (item.isLine) {
            if (item.before) item.before();
            struct After {
                const std::function<void()>& call;
                ~After() {
                    if (call) call();
                }
            } after{item.after};
            if (!isCommandAbortRequested()) interpretCommand(item.line.c_str());
        } else if (item.message == Debugger::WM_DEBUG_TARGETSTOPPED && Debugger::exists()) {
            Debugger::instance().showStopLocation(true, true);
        }
    } catch (const XuException& e) {
        commandPrintf(COMMAND_ERROR, "%s", e.getMessage().c_str());
    } catch (const std::exception& e) {
        commandPrintf(COMMAND_ERROR, "%s", e.what());
    }
}

bool HeadlessCommandUi::runPending(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (!m_queued.wait_for(lock, timeout, [&] { return !m_queue.empty() || m_stopped; }) || m_stopped) return false;
    }
    bool ran = false;
    for (;;) {
        std::shared_ptr<Item> item;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty() || m_stopped) break;
            item = m_queue.front();
            m_queue.pop_front();
        }
        run(*item);
        ran = true;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            item->done = true;
        }
        m_done.notify_all();
        // EXIT ends the run after its line.
        if (exitRequested()) break;
    }
    return ran;
}

void HeadlessCommandUi::stop() {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopped = true;
    }
    m_queued.notify_all();
    m_done.notify_all();
}

bool HeadlessCommandUi::stopped() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_stopped;
}

bool HeadlessCommandUi::exitRequested() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_exit;
}

void HeadlessCommandUi::setExitHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_exitHandler = std::move(handler);
}

std::size_t HeadlessCommandUi::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

}  // namespace velmora::cmdactions
