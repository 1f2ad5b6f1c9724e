// DebuggerSession: the debugger's debug session.
//
// Its start with every check in order, the session body that connects,
// downloads, loads debug information, resets and sets up the emulator, its
// end and its tear-down (debugsession.cpp); the listener on the application
// state registry and the one that copies simulated UART output into the
// session log, the run-time helper functions the source steps run over, the
// connected tool's versions, and the work the end of a session runs.
// Debugger owns one and hands these operations to it. The session flags and
// the session and state mutexes stay the debugger's: run control, loading
// and the windows share them.
//
// The start, the body's steps and the end are serialised by the session
// mutex; the start releases it before the body, which takes it again for
// each step, so an end from another thread can come between two steps (the
// remaining steps then skip).
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Debugger;
class DebuggerStateListener;
class DebuggerUartListener;
class XStateGuard;

class DebuggerSession {
public:
    explicit DebuggerSession(Debugger& debugger);
    ~DebuggerSession();
    DebuggerSession(const DebuggerSession&) = delete;
    DebuggerSession& operator=(const DebuggerSession&) = delete;

    // --- start ---
    // Mode Debugger::kConnectOnly or kDownload. True when a session is
    // active afterwards (also when one already was).
    bool startSession(int mode);
    // The configuration checks of a session start.
    bool validateSessionSetup();
    bool initUserInterface();

    // --- end ---
    // Ends the active session; harmless when none is active.
    void endSession();
    void notifySessionEnded();
    // Releases everything a session built.
    void tearDownSession();
    // Clears the session flags (not haltRequested nor siliconWarningShown).
    void resetState();
    // The debugger's end: the listeners taken off the state registry and
    // the simulated UARTs, the state "debugging" left.
    void removeListeners();

    // --- what a session keeps ---
    // The run-time helper functions of "helpers.ini" that source steps run
    // over (loaded at each session start).
    std::vector<std::string> helperFunctions() const;
    // The connected tool's versions, filled by the firmware check.
    std::string toolHardwareVersion() const;
    std::string toolFirmwareVersion() const;
    // Asks the link for the tool's versions; the firmware's text.
    std::string checkToolFirmware();

    // --- tear-down ---
    // Work that the end of a session runs, in the order added (the
    // evaluator frees its record of unknown registers there).
    void addTearDownHook(std::function<void()> hook);
    void runTearDownHooks();

private:
    // The session body: the steps after a start, each under the session
    // mutex.
    void openSession(int mode);
    void loadHelperFunctions();

    Debugger& m_debugger;

    // Defined in debuggerparts.h.
    std::unique_ptr<DebuggerStateListener> m_stateListener;
    std::unique_ptr<DebuggerUartListener> m_uartListener;
    std::unique_ptr<XStateGuard> m_debuggingGuard;

    mutable std::mutex m_textMutex;
    std::vector<std::string> m_helperFunctions;
    std::string m_toolHardwareVersion;
    std::string m_toolFirmwareVersion;

    std::mutex m_hookMutex;
    std::vector<std::function<void()>> m_tearDownHooks;
};
