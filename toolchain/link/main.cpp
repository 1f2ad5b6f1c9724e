// vexalink: links IEEE 695 object modules and libraries into located images.
#include <iostream>

#include "link.h"
#include "heap.h"

int main(int argc, char** argv) {
    // A link of many modules builds up megabytes of small objects: taken
    // in large pages, not a small page at a time.
    velmora::platform::preferLargePages(size_t(32) << 20);
    // The context owns every module, variable and binding of the link. The
    // end of the process gives all of that memory back at once, so it is not
    // taken apart piece by piece first: the context is never destroyed (it
    // stays reachable from here), and the files it still has open are
    // flushed and closed by the program's normal exit.
    static velmora::link::LinkContext* const link = new velmora::link::LinkContext(std::cout);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        velmora::link::link_main(*link, args);
    } catch (const velmora::link::LinkExit& e) {
        // A link that ends early may still be reading its objects ahead:
        // those threads end before the program does.
        link->lib.end_prefetch();
        link->lib.close_pass_stream();
        std::cout.flush();
        return velmora::link::exit_code(e.status);
    }
}
