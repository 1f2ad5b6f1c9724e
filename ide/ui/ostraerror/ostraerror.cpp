// OstraError.so: the message formatter the assembler hands each of its
// messages to when the installation ships it. It writes them in the form
// "<file>(<line>) : <severity> (<number>) <text>", the form the IDE's Build
// page and editors open at the named line, as the compiler's front end
// prints its own messages. A message that names no file keeps the
// assembler's "<severity> (<number>) <text>".
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int OstraErrorFormat(char* out, const char* file, int line,
                                                                       int /*zero*/, const char* severity, int number,
                                                                       const char* text) {
    if (!out) return -1;
    const char* const name = file ? file : "";
    const char* const kind = severity ? severity : "";
    const char* const message = text ? text : "";
    // The buffer is the caller's 256 bytes; a longer message is cut.
    const int n = *name ? std::snprintf(out, 256, "%s(%d) : %s (%d) %s", name, line, kind, number, message)
                        : std::snprintf(out, 256, "%s (%d) %s", kind, number, message);
    return n < 0 ? -1 : 0;
}
