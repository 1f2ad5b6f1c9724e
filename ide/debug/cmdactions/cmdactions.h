// The command actions above the debugger: what the command language's
// rule actions reach through CommandOperations that needs the debugger and
// its debug information.
//
// addExpressionOperations fills the entries of C expressions (the
// evaluator, identifiers, registers, address and module operands, the
// operand loader) and of the value display; addScriptOperations those of
// command scripts (the debugger command executor, IF, QUIT, PC and FP,
// batch files, projects, files, builds and waits);
// installDebuggerCommandActions makes the table of every entry this library
// fills and installs it in the process's interpreter, as the IDE, cmdrun
// and projtool do at start.
#pragma once
#include "cmdoperations.h"

namespace velmora::cmdactions {

void addExpressionOperations(CommandOperations& operations);
void addScriptOperations(CommandOperations& operations);
void installDebuggerCommandActions();

}  // namespace velmora::cmdactions
