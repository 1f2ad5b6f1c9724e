// How the project model reaches the core: a counted reference on the core
// configuration for the length of an operation, and the few messages and
// questions every part of the model sends the same way.
#pragma once
#include <string>

#include "xcoreconfig.h"

class XCpuRegistry;
class XtTargetRegistry;
class XDebugToolRegistry;
class XOutputBroker;
class XPromptRouter;
class XProjectRegistry;

namespace projectservices {

// Posts a line to an output category (kind 1 plain, 2 warning, 3 error).
void post(const std::string& category, const std::string& text, int kind);
inline void notice(const std::string& text, int kind) { post("Notice", text, kind); }
// True while command scripts run (the application state "commands running").
bool commandsRunning();
// Shows a message through the prompt router (kind 0 information, 1 warning,
// 2 error).
void showMessage(const std::string& text, int kind);
// Asks a question without force; answer holds the preset answer and
// receives the user's.
int ask(const std::string& text, int kind, int presetAnswer);
// The current CPU family group's number (0 Pella Tirra, 1 Draxi, 2 Pella,
// 3 Morva, 4 Quarn, 99 other).
int familyNumber();

}  // namespace projectservices
