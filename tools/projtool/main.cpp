// projtool: see projtool.h.
#include <iostream>

#include "projtool.h"

// Hands run the arguments without the program name; its result becomes the exit status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return projtool::run(args, std::cout);
}
