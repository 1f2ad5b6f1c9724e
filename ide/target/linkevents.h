// The waiting and the user feedback of a target link: XtEvent, the signal
// one thread sets and another waits on (the link's stop event);
// XtProgressAgent, the link's progress display, opened through the prompt
// router so that no model code touches a window; and XtOtpStatus, which
// couples a long driver operation that reports through status events (OTP
// programming, verifying and the like) to the thread that waits for it and
// shows its progress.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "event.h"
#include "obrecords.h"

class XPromptProgress;

namespace velmora::target {

// A manual-reset event, created not signalled.
class XtEvent {
public:
    XtEvent() : m_event(velmora::platform::Event::Reset::Manual) {}
    virtual ~XtEvent() = default;
    void set() { m_event.set(); }
    void reset() { m_event.reset(); }
    // True when the event was signalled within the time (-1: no limit).
    bool wait(int milliseconds) { return m_event.wait(milliseconds); }
    bool isSet() const { return m_event.isSet(); }

private:
    velmora::platform::Event m_event;
};

class XtProgressAgent {
public:
    XtProgressAgent();
    virtual ~XtProgressAgent();

    // Clears the cancelled flag; opens a display from 0 to 100 unless one is
    // open. False when no display could be opened; the agent then shows
    // nothing and every later call succeeds.
    bool begin(const std::string& title, const std::string& text);
    // Shows the percent (clamped to 0..100) and text and notices a cancel;
    // false once the user has cancelled.
    bool setProgress(int percent, const std::string& text);
    void setText(const std::string& text);
    // Advances the display by one step; notices a cancel.
    void step();
    void end();

    bool isOpen() const { return m_progress != nullptr; }
    bool isCancelled() const { return m_cancelled; }
    int percent() const { return m_percent; }

private:
    std::unique_ptr<XPromptProgress> m_progress;
    // Read by the connect worker while the calling thread shows progress.
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_percent{0};
};

// Outcomes of waitForCompletion.
enum OtpOutcome : int { kOtpCompleted = 0, kOtpCancelled = 1, kOtpFailed = 2, kOtpWaitFailed = 3 };

class XtOtpStatus {
public:
    XtOtpStatus() = default;
    virtual ~XtOtpStatus() = default;

    // Before the command that starts an operation: takes the agent when it
    // holds none yet, clears the three events, keeps the total and opens
    // the progress display.
    bool reset(XtProgressAgent* agent, const std::string& title, const std::string& text, uint32_t total);
    // On the event thread, for each status event of the driver. A progress
    // report waits until the waiting thread has shown it, or until the link
    // is given up.
    void onDriverStatus(const ObDriverStatus* record);
    // On the thread that started the operation, after the driver took the
    // command; ends the progress display.
    int waitForCompletion();
    // The link's session ended: a waiting operation fails as "waiting
    // failed" and a progress report waiting for its acknowledgement goes on.
    void abandon();

    ObDriverStatus record() const;
    int outcome() const;
    int percent() const;

private:
    mutable std::mutex m_guard;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_progress = false;
    bool m_acknowledged = false;
    XtProgressAgent* m_agent = nullptr;
    int m_percent = 0;
    uint32_t m_total = 0;
    int m_outcome = kOtpCompleted;
    ObDriverStatus m_record{};
};

}  // namespace velmora::target
