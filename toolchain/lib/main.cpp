// vexalib: builds and maintains IEEE 695 libraries of object modules.
#include <iostream>

#include "librarian.h"

int main(int argc, char** argv) {
    velmora::lib::install_interrupt_handler();
    velmora::lib::LibContext librarian(std::cout);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        librarian.lbr_main(args);
    } catch (const velmora::lib::LibExit& e) {
        std::cout.flush();
        return velmora::lib::exit_code(e.status);
    }
}
