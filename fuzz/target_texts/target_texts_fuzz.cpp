// Fuzz target: the texts target communication takes from a debug tool and
// from the disassembler library.
//
// The input is, at once, a tool's version text (taken apart as both version
// readers do, the in-circuit programmer's form included) and a listing (its
// lines parsed in both line forms, and rebased to another address). Every
// cut must stay inside the text and a rebased listing keeps its length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disassembler.h"
#include "versiontext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string hardware, firmware, rest;
    velmora::target::splitVersionText(input, hardware, firmware);
    velmora::target::parseVersionText(input, false, hardware, firmware, rest);
    velmora::target::parseVersionText(input, true, hardware, firmware, rest);

    velmora::target::DisasmRecord record;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\r', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        velmora::target::parseDisassemblyLineFor(1, line, record);
        velmora::target::parseDisassemblyLineFor(0, line, record);
        start = end + 1;
    }
    std::string listing = input;
    velmora::target::rebaseListing("C#FFE000", listing);
    if (listing.size() != input.size()) std::abort();
    return 0;
}
