// The makefile of one configuration, for GNU make and the POSIX shell, with
// the command file of its last step (the linker's for an executable, the
// librarian's for a library).
//
// Every text taken from the project reaches make and the shell as the text
// it is: a word of a command is quoted for the shell and its '$' doubled
// for make (the makefile's own variables stay references), and a path in a
// rule's targets or prerequisites has make's special characters escaped. A
// text holding a line end cannot be written and fails the makefile.
#pragma once
#include <string>

bool writeMakefile(const std::string& projectPath, const std::string& makefilePath,
                   const std::string& configurationName);
// Writes text to path, replacing the file; false (and no file left) when it
// cannot be written.
bool writeTextFile(const std::string& path, const std::string& text);

// The forms of a text in a makefile: one word of a shell command, and a path
// in make's rule syntax.
std::string makeShellWord(const std::string& text);
std::string makeRulePath(const std::string& path);
