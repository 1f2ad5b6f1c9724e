// How the command language tells the user things: every message goes to the
// output broker's category "Command" (the Command page); errors go to
// "Notice" a second time.
//
// commandPrintf formats in the manner of printf. A text that comes from
// outside (a value, an echoed line, a file's line) is always the argument of
// "%s", never the format.
#pragma once

enum : int {
    COMMAND_ERROR = 7,   // "Command" and "Notice", broker kind 3, trailing blanks removed
    COMMAND_OUTPUT = 9,  // "Command", broker kind 1; to the session log while no commands run
};

// At most 4095 characters of formatted text; a longer text is cut.
void commandPrintf(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Posts "Command not supported." as an error; the text is ignored. Returns 0.
int cmdNotSupported(const char* text);
// Posts the text to "Command" as an error or as plain output; nothing for a
// null text.
void cmdPostResult(const char* text, bool isError);
// "The command entered is not supported by this software." (an error on
// "Command").
void reportUnsupportedCommand();
// True while the application state "commands running" is active.
bool isCommandsRunning();
