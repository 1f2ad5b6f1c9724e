// Fuzz target: the files the simulator reads while a host drives it. An
// image through upload_target's readers (S-records, Intel hex, the IEEE 695
// absolute file), or an input and an interrupt stimulus file defined,
// enabled and stepped through some hundreds of clocks and a reset. Any
// crash, hang or sanitizer report is a fault; messages are dropped.
//
// Input: a byte choosing the reader (0-2 the image kinds, 3 the stimulus
// files) and, for the stimulus files, their once flags (bits 2 and 3) and
// whether the input targets memory (bit 4); then the file. The stimulus
// files share the text: the input file is all of it, the interrupt file the
// part after its first line.
#include <cstring>
#include <string>

#include "core.h"
#include "engine.h"
#include "fuzz_support.h"
#include "loaders.h"
#include "memory.h"
#include "stimulus.h"

using namespace vexa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    allocateMemory();
    initPortMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    const std::string_view text = in.rest();
    const int reader = choice & 3;
    if (reader < 3) {
        const std::string path = velmora::fuzz::writeFile("image", text);
        uploadImage(path.c_str(), uint32_t(reader));
    } else {
        const std::string input = velmora::fuzz::writeFile("input.txt", text);
        const size_t line = text.find('\n');
        const std::string irq =
            velmora::fuzz::writeFile("irq.txt", line == std::string_view::npos ? "" : text.substr(line + 1));
        // JR $ keeps the engine clocking; the files do the rest.
        const uint8_t loop[] = {0x18, 0xFE};
        writeMemory(0, loop, 2);
        resetTarget();
        defineInputFile(input.c_str(), (choice >> 2) & 1, (choice & 0x10) ? "D#002000" : "3B", (choice >> 4) & 1);
        defineInterruptFile(irq.c_str(), (choice >> 3) & 1, 2);
        enableInputFile(input.c_str());
        enableInterruptFile(irq.c_str());
        runState = 1;
        stepInto(300);
        resetTarget();
        runState = 1;
        stepInto(300);
        runState = 0;
        deleteInputFile(input.c_str());
        deleteInterruptFile(irq.c_str());
    }
    velmora::fuzz::clearScratch();
    return 0;
}
