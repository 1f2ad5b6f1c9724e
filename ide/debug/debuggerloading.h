// DebuggerLoading: the debugger's loading of the executable and the checks
// before a run.
//
// Loading, verifying and the reset to main (loading.cpp): the built
// executable put into the target, after the question whether an out-of-date
// one should be rebuilt first; compared with target memory on request; the
// target brought from reset to the program's _main; and the test whether the
// executable is out of date. The rebuild checks (rebuildchecks.cpp): the
// questions whether an out-of-date executable or a project modified during
// the session should be rebuilt, the rebuild itself, and the check of the
// connected silicon against the project's CPU. Debugger owns one and hands
// these operations to it; the flags the questions' answers set stay the
// debugger's session state.
//
// Messages that would be dialogs become "Debugger" lines while command
// scripts run, and questions not forced keep the caller's preset answer.
#pragma once
#include <cstdint>
#include <string>

class Debugger;

class DebuggerLoading {
public:
    explicit DebuggerLoading(Debugger& debugger) : m_debugger(debugger) {}
    DebuggerLoading(const DebuggerLoading&) = delete;
    DebuggerLoading& operator=(const DebuggerLoading&) = delete;

    // --- loading ---
    // An empty name: the debug information's load file; format 0 is 3.
    bool loadExecutable(const std::string& fileName, int format, bool showStopLocationAfter);
    bool verifyExecutable(const std::string& fileName, int format);
    bool resetToMain();
    bool isExecutableOutOfDate(const std::string& fileName);
    // The end of a session: the next test reads the executable's time again.
    void forgetExecutableWriteTime() { m_executableWriteTime = 0; }

    // --- before a run ---
    // False when the run must not start (a rebuild was refused or restarted
    // the session).
    bool prepareRun();

    // --- rebuild checks ---
    // 2 current, 1 missing, 0 out of date and accepted, -1 cancelled,
    // -2 no main window.
    int checkExecutableCurrent();
    // 2 nothing modified, 3 rebuild declined, 4 rebuilt, -2 no main window.
    int checkModifiedFiles();
    bool rebuildProject(bool rebuildEverything);
    bool checkSiliconRevision();

private:
    Debugger& m_debugger;
    // The executable's last-write time when it was last tested (0 none).
    int64_t m_executableWriteTime = 0;
};
