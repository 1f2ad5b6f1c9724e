// simrun: runs a linked image on the simulator; see simrun.h.
#include <iostream>

#include "simrun.h"

int main(int argc, char** argv) { return velmora::simrun::simrunMain(argc, argv, std::cout, std::cerr); }
