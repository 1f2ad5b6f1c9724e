// cmdrun: see cmdrun.h.
#include <iostream>

#include "cmdrun.h"

int main() { return projtool::runCommandLines(std::cin, std::cout); }
