// cmdrun: the Command page without a display. Each line of the input goes
// to the command language as the IDE's main frame hands it one (the
// interpreter's runCommandFromUi), in the headless session that projtool's
// commands use, with the application state "commands running" held for the
// whole run (so unforced questions keep their preset answers).
//
// Every line the output broker receives is printed, the pieces a build
// writes joined into lines: "Command" lines as they stand, others as
// "<category>: <text>"; the "Notice" copies of the command language's
// errors and of a build's status line are not printed again. Each printed
// line goes to the session log as the output panes hand theirs (with the
// pane's tab). Messages of the prompt router go to the Command page, as the
// main frame's handler sends them while scripts run.
#pragma once
#include <iosfwd>

namespace projtool {

// Runs every line of in (empty lines are skipped); 1 when a line ended in a
// lexical or syntax error or an error (broker kind 3 or 8) was posted, else
// 0.
int runCommandLines(std::istream& in, std::ostream& out);

}  // namespace projtool
