// cmdrun: the command language without a display.
//
// "cmdrun <file>" runs a command file as the IDE runs one named on its
// command line: a name that is not found is looked for in the
// installation's bin folder ("Unable to run command file [<file>] - file
// not found" when it is in neither), and the line batch "<path>" starts it
// as a batch file, whose thread hands each line to this program's main
// thread. "cmdrun" alone runs the lines of standard input the same way, as
// a batch file without its echo (and with its continuation lines): a
// thread reads them and hands each to the main thread in turn; the first
// error of a line is preceded by "standard input, line <n>: <line>".
// Lines run one after another without the pause the IDE's Command page
// makes for its window between them.
//
// The run is the headless IDE that projtool's commands use (the project
// model, the debugger, the build), with the application state "commands
// running" held throughout, and a user interface without windows: every
// line the output broker receives is printed, the pieces a build writes
// joined into lines ("Command" lines as they stand, others as
// "<category>: <text>"; the "Notice" copies of the command language's
// errors and of a build's errors and status line are not printed again); each stop the
// debugger shows as "stop <PC text> <path>:<n>"; each line a simulated UART
// sends as "UART0: <text>" (or "UART1: "). Messages of the prompt router go
// to the Command page. Questions that must be answered are asked on the
// terminal when standard input is one, else answered No; the others keep
// their preset answers. Ctrl-C stops the running command (a build is
// cancelled) and ends the run.
//
// The run ends with the file (and the batch files it started), at EXIT, or
// at Ctrl-C: the debug session is ended and the active project saved when
// it was modified.
#pragma once
#include <iosfwd>
#include <string>

#include "batch.h"

namespace projtool {

// The characters of this program's standard input; the end of the input
// also comes when batch files are stopped (Ctrl-C, EXIT).
velmora::cmdactions::BatchCharacters standardInput();

// Runs every line of the input (empty lines are skipped); 1 when any line
// failed: it ended in a lexical or syntax error, an action ended it as
// failed (a symbol not found, an expression error), an error (broker kind
// 3 or 8) was posted (a wait for a stop that ran out, a download of a
// missing file), a build failed or was cancelled, or the run was
// interrupted; else 0. The lines after a failure still run.
int runCommandLines(const velmora::cmdactions::BatchCharacters& input, std::ostream& out);

// Runs the command file; the same exit status.
int runCommandFile(const std::string& path, std::ostream& out);

}  // namespace projtool
