// Fuzz target: an object module or library read through the object-module
// library, with the linker as its host: the header (a library's directory),
// then every part of a module, its data loaded and handed on.
#include <sstream>

#include "fuzz_support.h"
#include "link.h"

using namespace velmora::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("f.obj", std::string_view(reinterpret_cast<const char*>(data), size));
    std::ostringstream console;
    LinkContext host(console);
    host.lib.set_data_buffer_size(64);
    host.output_data = [](LinkContext&, const DataRun&) {};
    try {
        velmora::objlib::OmModule* m = host.lib.open_module(1, path, "rb");
        if (!m) return 0;
        host.lib.set_part(9, m);
        if (!m->is_library())
            for (int part = 0; part <= 6; ++part) host.lib.set_part(part, m);
        host.lib.flush_data();
        host.lib.close_module(m);
    } catch (const LinkExit&) {
        // A fatal message of the library ends the run, as it ends the linker.
    }
    return 0;
}
