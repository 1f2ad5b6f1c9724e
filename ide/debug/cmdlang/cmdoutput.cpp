// The command language's reporter and its two small report actions.
#include "cmdoutput.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sessionlog.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"
#include "xustring.h"

namespace {

// Sends the command language's messages to the output broker, with kind 3 for errors and 1 for
// plain output. All of them pass through post; commandPrintf formats first and also decides on the
// second "Notice" copy and the session log, while the fixed reports go to "Command" alone.
const char* const kCommand = "Command";

void post(const std::string& category, const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(category, text, kind);
}

}  // namespace

void commandPrintf(int kind, const char* format, ...) {
    if (kind != COMMAND_ERROR && kind != COMMAND_OUTPUT) {
        // Recurses just once, since COMMAND_ERROR passes the check above; the caller's arguments
        // are never read.
        commandPrintf(COMMAND_ERROR, "%s", "Invalid case defined in scrndrvr");
        return;
    }
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text = buffer;
    if (kind == COMMAND_ERROR) {
        XuString::trimRight(text, " ");
        post(kCommand, text, 3);
        post(XOutputBroker::NOTICE, text, 3);
        return;
    }
    post(kCommand, text, 1);
    // While commands run, the Command page's panes hand what they show to
    // the log themselves.
    if (!isCommandsRunning()) writeSessionLog(text);
}

int cmdNotSupported(const char*) {
    post(kCommand, "Command not supported.", 3);
    return 0;
}

// The text is not a format, so a percent sign in it is shown as it stands.
void cmdPostResult(const char* text, bool isError) {
    if (!text) return;
    post(kCommand, text, isError ? 3 : 1);
}

void reportUnsupportedCommand() { post(kCommand, "The command entered is not supported by this software.", 3); }

bool isCommandsRunning() {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    // Read before the release, after which the registry pointer is no longer used.
    const bool running = states->isStateActive("commands running");
    XuSingleton<XStateRegistry>::release();
    return running;
}
