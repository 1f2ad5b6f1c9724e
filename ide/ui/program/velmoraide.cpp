// velmoraide: the IDE.
//
//   velmoraide [@<command script> | <project file>]
#include "debugwinwx.h"
#include "flashtoolswx.h"
#include "velmoraapp.h"

int main(int argc, char** argv) {
    // The debug windows answer the debugger before the main frame does.
    installProgramDebugWindows();
    installFlashTools();
    return runVelmoraIde(argc, argv);
}
