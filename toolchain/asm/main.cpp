// vexaasm: the macro assembler for the Vexa family.
//
// Layer: program (README.md).
#include "driver.h"

int main(int argc, char** argv) { return program_entry(argc, argv); }
