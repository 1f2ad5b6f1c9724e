// vexaasm: the macro assembler for the Vexa family.
#include "driver.h"

int main(int argc, char** argv) { return program_entry(argc, argv); }
