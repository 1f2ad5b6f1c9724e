// velmoraide: the IDE.
//
//   velmoraide [@<command script> | <project file>]
#include "velmoraapp.h"

int main(int argc, char** argv) { return runVelmoraIde(argc, argv); }
