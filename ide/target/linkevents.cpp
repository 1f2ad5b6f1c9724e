// XtProgressAgent and XtOtpStatus.
#include "linkevents.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "coreref.h"
#include "xpromptrouter.h"

namespace velmora::target {

XtProgressAgent::XtProgressAgent() = default;

XtProgressAgent::~XtProgressAgent() { end(); }

bool XtProgressAgent::begin(const std::string& title, const std::string& text) {
    m_cancelled = false;
    if (m_progress) return true;
    m_percent = 0;
    try {
        CoreRef core;
        std::unique_ptr<XPromptProgress> progress = core->getPromptRouter()->createProgress();
        // A router without a handler shows nothing: the agent goes on
        // without a display.
        if (!progress || !progress->begin(0, 100, title, text, true, false)) return false;
        m_progress = std::move(progress);
        return true;
    } catch (...) {
        return false;
    }
}

bool XtProgressAgent::setProgress(int percent, const std::string& text) {
    if (!m_progress) return true;
    m_percent = std::clamp(percent, 0, 100);
    m_progress->setPos(m_percent, text);
    bool cancelled = false;
    if (m_progress->isCanceled(cancelled) && cancelled) m_cancelled = true;
    return !m_cancelled;
}

void XtProgressAgent::setText(const std::string& text) {
    if (m_progress) m_progress->setText(text);
}

void XtProgressAgent::step() {
    if (!m_progress) return;
    m_progress->step("");
    bool cancelled = false;
    if (m_progress->isCanceled(cancelled) && cancelled) m_cancelled = true;
}

void XtProgressAgent::end() {
    if (!m_progress) return;
    m_progress->end();
    m_progress.reset();
}

bool XtOtpStatus::reset(XtProgressAgent* agent, const std::string& title, const std::string& text, uint32_t total) {
    {
        std::lock_guard<std::mutex> lock(m_guard);
        if (m_agent == nullptr) m_agent = agent;
        m_progress = m_acknowledged = m_done = false;
        m_total = total;
        m_percent = 0;
        m_outcome = kOtpCompleted;
    }
    if (m_agent) m_agent->begin(title, text);
    return true;
}

void XtOtpStatus::onDriverStatus(const ObDriverStatus* record) {
    if (record == nullptr) return;
    std::unique_lock<std::mutex> lock(m_guard);
    m_record = *record;
    switch (record->status) {
        case 1:
            m_outcome = kOtpFailed;
            m_done = true;
            m_changed.notify_all();
            break;
        case 2:
            // With fewer than two steps there is no fraction to show: the one
            // step is all of it.
            m_percent = m_total < 2
                            ? 100
                            : static_cast<int>(std::min<uint64_t>(uint64_t{record->step} * 100 / (m_total - 1), 100));
            m_progress = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_acknowledged; });
            break;
        case 3:
            m_outcome = kOtpCompleted;
            m_done = true;
            m_changed.notify_all();
            break;
        default: break;
    }
}

int XtOtpStatus::waitForCompletion() {
    std::unique_lock<std::mutex> lock(m_guard);
    while (m_outcome == kOtpCompleted) {
        if (m_agent && m_agent->isCancelled()) {
            m_progress = false;
            m_acknowledged = true;
            m_outcome = kOtpCancelled;
            m_changed.notify_all();
            break;
        }
        m_changed.wait(lock, [this] { return m_done || m_progress; });
        if (m_done) {
            if (m_outcome == kOtpCompleted) {
                lock.unlock();
                if (m_agent) m_agent->setProgress(100, "");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                lock.lock();
            }
            break;
        }
        const int percent = m_percent;
        lock.unlock();
        if (m_agent) m_agent->setProgress(percent, "");
        lock.lock();
        m_progress = false;
        m_acknowledged = true;
        m_changed.notify_all();
    }
    const int outcome = m_outcome;
    lock.unlock();
    if (m_agent) m_agent->end();
    return outcome;
}

void XtOtpStatus::abandon() {
    std::lock_guard<std::mutex> lock(m_guard);
    if (!m_done && m_outcome == kOtpCompleted) m_outcome = kOtpWaitFailed;
    m_done = true;
    m_acknowledged = true;
    m_changed.notify_all();
}

ObDriverStatus XtOtpStatus::record() const {
    std::lock_guard<std::mutex> lock(m_guard);
    return m_record;
}

int XtOtpStatus::outcome() const {
    std::lock_guard<std::mutex> lock(m_guard);
    return m_outcome;
}

int XtOtpStatus::percent() const {
    std::lock_guard<std::mutex> lock(m_guard);
    return m_percent;
}

}  // namespace velmora::target
