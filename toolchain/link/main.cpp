// vexalink: links IEEE 695 object modules and libraries into located images.
#include <iostream>

#include "link.h"

int main(int argc, char** argv) {
    velmora::link::LinkContext link(std::cout);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        velmora::link::link_main(link, args);
    } catch (const velmora::link::LinkExit& e) {
        std::cout.flush();
        return velmora::link::exit_code(e.status);
    }
}
