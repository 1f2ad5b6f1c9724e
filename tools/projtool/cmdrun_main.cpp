// cmdrun: see cmdrun.h.
#include <cstring>
#include <iostream>
#include <string>

#include "cmdrun.h"

namespace {

const char kUsage[] =
    "usage: cmdrun [<command file>]\n"
    "Runs lines of the IDE's command language without its windows.\n"
    "  cmdrun <file>   runs the command file as a batch file (looked for in the\n"
    "                  current folder, then in the installation's bin folder)\n"
    "  cmdrun          runs each line of standard input in turn\n"
    "  cmdrun --help   shows this text\n"
    "What the commands show is printed. Every line runs; the exit status is 1\n"
    "when any of them failed (a syntax error, an error it reported, a build that\n"
    "failed, a wait for a stop that ran out) or the run was interrupted (Ctrl-C).\n";

// Matches the whole argument, case included, so "--Help" is not a request for help.
bool asksForHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-help") == 0 ||
           std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-?") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return projtool::runCommandLines(projtool::standardInput(), std::cout);
    // Must come before the file case, which would otherwise take "-h" as a command file's name; a
    // file really called that can be given as "./-h".
    if (argc == 2 && asksForHelp(argv[1])) {
        std::cout << kUsage;
        return 0;
    }
    // An unknown option such as "--quiet" also lands here and is looked up as a file.
    if (argc == 2 && argv[1][0] != '\0') return projtool::runCommandFile(argv[1], std::cout);
    // Reached with two or more arguments or an empty name; status 1 is also what a failed run
    // returns.
    std::cerr << kUsage;
    return 1;
}
