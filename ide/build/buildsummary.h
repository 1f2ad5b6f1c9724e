// The error count of a build's summary ("<n> error(s)").
//
// The tools mark their own messages ("ERROR (<n>)"), which the build's pipe
// counts as they pass. Two kinds of error come without that mark: the
// linker's closing lines that say an output was deleted or not written
// ("ERROR: ..." at the start of a line), and make's own errors ("make: ***
// No rule to make target ..."). BuildErrorLines reads the output a line at a
// time and counts those. A line of make's that only says a recipe failed
// ("make: *** [<file>:<line>: <target>] Error <n>") repeats what its tool
// said; it counts only when nothing else told of an error, so a build that
// failed never ends with "0 error(s)".
#pragma once
#include <string>

class BuildErrorLines {
public:
    // A piece of the output as it arrives; lines may span pieces.
    void feed(const std::string& piece);
    // The last line, when the output ended without its line end.
    void finish();
    // The linker's unmarked errors and make's own.
    int errors() const { return m_errors; }
    // make's lines that say a recipe failed.
    int failedRecipes() const { return m_failedRecipes; }

private:
    void line(const std::string& text);

    std::string m_pending;
    int m_errors = 0;
    int m_failedRecipes = 0;
};

// The summary's count: the marked errors and the unmarked ones; a build
// that failed without either counts make's failed recipes, and at least
// one error.
int summaryErrorCount(int markedErrors, const BuildErrorLines& lines, bool failed);
