// Fuzz target: a memory file the user loads into target memory, as the
// memory window and the command language's LOAD load it.
//
// Input: a byte choosing the format (0 text, 1 binary, 2 Intel hex, by its
// value modulo 3), two bytes of the range's start and two of its length
// (in units of 16 bytes, of the 24-bit data space of a Vexa CPU), then the
// file's bytes. The target is a memory of the target's own kept in the
// process; a write outside the range (for Intel hex: outside low to high)
// is a fault (a report and an abort).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "basictypes.h"
#include "composer.h"
#include "fuzz_support.h"
#include "headless.h"
#include "memoryfiles.h"
#include "projectfactory.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xprojectregistry.h"

namespace {

class BoundedMemory : public MemoryUnitAccess {
public:
    bool readUnits(int, const std::string&, std::string&, unsigned) override { return false; }
    bool writeUnits(int, const std::string& addressText, const std::string& valueText, unsigned count) override {
        const std::size_t hash = addressText.find('#');
        const uint32_t at = static_cast<uint32_t>(std::strtoul(addressText.c_str() + hash + 1, nullptr, 16));
        if (count == 0 || at < low || uint64_t{at} + count - 1 > high) {
            std::fprintf(stderr, "memory_files: %u units written at %s, outside %X to %X\n", count, addressText.c_str(),
                         low, high);
            std::abort();
        }
        // A write of values that are no hexadecimal digits fails, as the
        // typed write fails.
        return valueText.find_first_not_of("0123456789abcdefABCDEF ") == std::string::npos;
    }
    uint32_t low = 0, high = 0;
};

BoundedMemory memory;
int dataSpace = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& scratch = velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    ProjectParams params("Executable", "Assembly Only");
    projects->createProject(scratch + "/p", "VexaR26", true, true, false, &params);
    XCpuMemorySpace space;
    if (XCpu* cpu = ide->config()->getCpuRegistry()->getCurrentCpu())
        if (cpu->findMemorySpace("D", space)) dataSpace = space.getId();
    if (dataSpace < 0) {
        std::fprintf(stderr, "memory_files: the installation's VexaR26 has no data space D\n");
        std::abort();
    }
    MemoryFiles::setAccess(&memory);
    MemoryFiles::setClosingPause(0);
    MemoryFiles::setCancelQuestion([] { return true; });
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const int format = input.byte() % 3;
    const uint32_t start = static_cast<uint32_t>(input.byte()) << 16 | static_cast<uint32_t>(input.byte()) << 8;
    const uint32_t length = (static_cast<uint32_t>(input.byte()) << 8 | input.byte()) * 16 + 1;
    const std::string_view rest = input.rest();
    const std::string path = velmora::fuzz::writeFile("m.mem", rest);
    memory.low = start;
    memory.high = std::min<uint32_t>(start + length - 1, 0xFFFFFF);
    switch (format) {
        case 0: MemoryFiles::loadMemoryText(dataSpace, path, memory.low, memory.high); break;
        case 1: MemoryFiles::loadMemoryBinary(dataSpace, path, memory.low, memory.high); break;
        default: MemoryFiles::loadMemoryHex(dataSpace, path, memory.low, memory.high); break;
    }
    velmora::fuzz::clearScratch();
    return 0;
}
