// projtool debug: the debugger's actions on a project, without a display.
//
// "projtool debug <project> <action>..." opens the project and runs the
// actions in order on the debug information of the executable the project
// names (the Linker's output name with ".lod"), read as a debug session
// reads it; what the output broker and the prompt router receive is
// printed as the session's console prints it. The first action that fails
// prints "<action>: failed" (after "<action>: <cause>" where it knows why:
// no session, a malformed operand, the driver's error text, a wait that ran
// out) and ends the run with exit code 1.
//
// Actions (files relative to the project's folder, addresses as the
// debugger writes address texts):
//   line <file>:<n>   "<file>:<n> <address>", or "<file>:<n> no code"
//   addr <text>       "<text> <path>:<n>", "<text> no line" or "<text> invalid"
//   symbol <name>     "<name> <address>", or "<name> undefined"
//   codelines <file>  "<file>: <n> <n> ..." (the lines that have code)
// and the Debug menu, as the IDE's debugger runs it on the project's target
// and debug tool (the simulator, a board):
//   connect, download, go, halt, reset, run-to <file>:<n>,
//   step-into, step-over, step-out (each waits for its stop), wait (the
//   target stopped within 10 s, else it is halted and the action fails),
//   break <file>:<n>|<address>|<symbol> (with the debug information at
//   hand a line is refused when neither it nor the two after it hold code;
//   before a build, line 0 or one beyond the end of the source),
//   delete <n>, breaks (the list), regs [<group>] (default "standard"),
//   read <address> <kind> <count>, write <address> <kind> <count> <values>
//   (kinds by name, "char" to "ioptr", or number 0-10; values as
//   writevalues.h checks them).
// Each stop the debugger shows prints "stop <PC text> <path>:<n>" (or "stop
// <PC text>" where no source line lies). Changed breakpoints are saved with
// the project.
// The call stack and target memory (spaces by their prefix letter,
// addresses in hexadecimal, files relative to the project's folder):
//   stack             the call stack walked again, a frame a line:
//                     "<function>(<arguments>) line:<n>, file:<path>"
//   frame <n>         frame n (0 the innermost) becomes the scope of
//                     expressions: "frame <n> <PC text> <FP text>"
//   fill <prefix> <value> <start> <end>
//   save text|binary|hex <prefix> <file> <start> <end>   (text: five
//                     values a line)
//   load text|binary|hex <prefix> <file> <start> <end>   (binary: an end of
//                     -1 loads the whole file; hex: only blocks within start
//                     to end)
// The command language, with the debugger's command actions:
//   print <expression>  the captured text of "? <expression>" (what the
//                     watches and data tips read), as it stands; it fails
//                     when the expression did (a symbol not found, a
//                     syntax error)
//   command <line>    one command line, its output on the Command page; it
//                     fails when the line had a syntax error, an action
//                     ended it as failed, an error was posted or a build
//                     failed
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace projtool {

class Session;

// args: "debug", the project, the actions with their operands.
bool runDebugActions(Session& session, const std::vector<std::string>& args, std::ostream& out);

}  // namespace projtool
