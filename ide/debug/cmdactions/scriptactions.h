// The command actions of command scripts: projects, files and builds; the
// debug session, run control, breakpoints and waits; the download, line
// breakpoints, the program counter and frame pointer; the emulator's
// trigger events.
//
// Every action holds the application state "commands running" for its
// whole run (CommandsRunningGuard), so that the main frame, the editor and
// the debugger refuse conflicting work meanwhile. Actions tell the user
// everything on the output broker's "Command" category (kind 1 plain, 2
// warning, 3 error) or through the prompt router, and return nothing a
// script could test: a script goes on with its next line.
//
// The waits (WAIT, WAIT BP, BUILD, CLOSE PROJECT) sleep in passes on the
// command clock (commandclock.h) and end early when the interpreter's abort
// request is set; a build is cancelled then.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::cmdactions {

// --- shared reports ---
// "No project is currently open.  Please open a project and try again."
void reportNoProjectOpen();

// --- projects, files and builds ---
void cmdProjectNew(const char* name, const char* displayTarget, const char* projectType, const char* buildType,
                   const char* cpu, bool replace);
// Also the start-up's way to open the project named on the command line.
void cmdProjectOpen(const char* file);
void cmdProjectClose();
void cmdFileAdd(const char* path);
void cmdFileRemove(const char* path);
void cmdBuild();
void cmdRebuild();
void cmdWriteMakefile(const char* file);
void cmdPrintWorkingDirectory();
void cmdChangeDirectory(const char* directory);
void cmdExit();

// --- debug session and run control ---
void cmdStartDebugSession();
void cmdEndDebugSession();
void cmdReset();
void cmdStop();
void cmdStepOver();
void cmdStepInto();
void cmdStepOut();
void cmdListBreakpoints();
void cmdDeleteAllBreakpoints();
// ms below 0 is 0; passes of 250 ms (a single yield for less than 250).
void cmdWait(int32_t milliseconds);
// Until the target stopped (or no session is active), at most ms / 250
// passes of 250 ms; -1 without limit, other negative values not at all.
void cmdWaitForStop(int32_t milliseconds);

// --- download, line breakpoints, PC and frame pointer ---
void cmdLoadProgram();
// file: the module's path (MOD), else the active editor document's. A
// breakpoint already on that line is removed instead. True when a path
// was found.
bool cmdToggleLineBreakpoint(const char* file, uint32_t address, int32_t line, bool temporary, int32_t count,
                             const char* condition, const char* command);
void cmdShowPc();
void cmdShowFramePointer();
bool cmdIsDebugSessionActive();

// --- emulator trigger events ---
void cmdEventsSetup();
void cmdEventsEnable(bool enable);
void cmdEventsReset();
void cmdEventReset(int32_t index);

}  // namespace velmora::cmdactions
