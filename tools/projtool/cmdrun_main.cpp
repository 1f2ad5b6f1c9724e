// cmdrun: see cmdrun.h.
#include <iostream>
#include <string>

#include "cmdrun.h"

int main(int argc, char** argv) {
    if (argc == 1) return projtool::runCommandLines(std::cin, std::cout);
    if (argc == 2 && argv[1][0] != '\0') return projtool::runCommandFile(argv[1], std::cout);
    std::cerr << "usage: cmdrun [<command file>]\n"
                 "       (without a file, each line of standard input runs as a command)\n";
    return 1;
}
