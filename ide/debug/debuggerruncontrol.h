// DebuggerRunControl: the debugger's run control.
//
// The run state that follows the application state "target running", Go,
// Halt, Run to Cursor, Reset, the program-counter write, the step requests
// with the worker thread that carries them out (debugrun.cpp), the source
// steps the worker runs (stepping.cpp), and the stop location with its
// display after every stop. Debugger owns one and hands these operations to
// it; the session flags, the run state and haltRequested stay the
// debugger's, read by the windows and the command actions.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Debugger;
class DebuggerStepWorker;

class DebuggerRunControl {
public:
    explicit DebuggerRunControl(Debugger& debugger);
    ~DebuggerRunControl();
    DebuggerRunControl(const DebuggerRunControl&) = delete;
    DebuggerRunControl& operator=(const DebuggerRunControl&) = delete;

    // --- run state ---
    // "STOP" or "RUN".
    std::string getRunStateText() const;
    void postRunStateText();
    // Views in or out of debug mode.
    void notifyRunControl(bool on);
    // The run-state change of the application state "target running".
    void onTargetRunningChanged(bool running);

    // --- go, run to cursor, reset, halt, set PC ---
    bool go();
    // An address text, or null for the editor's or disassembly's cursor.
    bool runToCursor(const std::string* addressText);
    bool reset();
    // Stops the target and ends a step under way.
    bool halt();
    void setPC(const std::string& addressText);

    // --- steps ---
    // Queues a step (a Debugger::StepKind) for the step worker; false when
    // refused (no session, the target runs, a step is under way, a rebuild
    // was refused).
    bool requestStep(int kind);
    // True while a queued step has not finished.
    bool isStepPending() const;
    // The result of the last step the worker ran.
    bool lastStepSucceeded() const;
    // The step worker's body.
    void runStepWorker();
    // Halts a step under way and ends the worker.
    void stopStepWorker();
    // The source steps (on the step worker).
    bool stepInto(bool instructionOnly);
    bool stepOver(bool instructionOnly);
    bool stepOut();

    // --- the stop location ---
    // What showStopLocation last read from the target: the program counter
    // as a debug address (0xFFFFFFFF when none) and as an address text, and
    // the frame pointer's text. Copies, safe on any thread.
    uint32_t stopAddress() const;
    std::string stopPcText() const;
    std::string stopFramePointerText() const;
    void setStopLocation(uint32_t address, const std::string& pcText, const std::string& framePointerText);
    // Shows the stop location: with readTarget the program counter and
    // frame pointer are read again (the evaluation scope follows them while
    // it is set to); the source line, or the disassembly, is shown. post is
    // handed to the user-interface operations. False when nothing was shown
    // (no session, a session opening, no connected target).
    bool showStopLocation(bool readTarget, bool post);

private:
    Debugger& m_debugger;

    // The step worker: woken by a manual-reset event; a request tests and
    // sets the event under m_stepMutex.
    mutable std::mutex m_stepMutex;
    std::unique_ptr<DebuggerStepWorker> m_stepWorker;
    std::atomic<int> m_stepKind{-1};  // Debugger::kStepNothing
    std::atomic<bool> m_lastStepResult{true};

    mutable std::mutex m_stopMutex;
    uint32_t m_stopAddress = 0xFFFFFFFFu;
    std::string m_stopPcText;
    std::string m_stopFramePointerText;
};
