// Fuzz target: the texts the simulator's commands take from the debugger:
// address texts ("D#001234"), memory units written and read as hexadecimal
// text, and 32-bit floating values as decimal text.
//
// Input: a byte giving the unit size (bits 0-1: 1 to 4 bytes), a byte giving
// the count of units, then the address text, a zero byte, and the values
// text.
//
// An address of one of the four spaces, written as text and read back, must
// be written as the same text (one of no space is written without its space
// bits, so it reads back in another).
// In the code and data spaces, memory read as text and written back from
// that text must read the same again (a report and an abort otherwise).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "disasm.h"
#include "fuzz_support.h"
#include "memory.h"

using namespace vexa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    allocateMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const int unitBytes = (in.byte() & 3) + 1;
    const int count = in.byte();
    const std::string text(in.rest());
    const size_t zero = text.find('\0');
    const std::string address = text.substr(0, zero);
    const std::string values = zero == std::string::npos ? std::string() : text.substr(zero + 1);

    const uint32_t parsed = parseAddressText(address.c_str());
    const std::string written = formatAddressText(parsed);
    if (exactSpaceOfAddress(parsed) && formatAddressText(parseAddressText(written.c_str())) != written) {
        std::fprintf(stderr, "sim_texts: address text \"%s\" reads back as another address\n", written.c_str());
        std::abort();
    }
    addAddressTexts(address.c_str(), values.c_str());
    subtractAddressTexts(address.c_str(), values.c_str());

    fillMemory(address.c_str(), values.c_str(), unitBytes, count);
    fillFloats(address.c_str(), values.c_str(), count);
    readPointer(address.c_str(), unitBytes, count);
    dumpFloats(address.c_str(), count);
    const std::string dump = dumpMemory(address.c_str(), unitBytes, count);
    const uint32_t space = parsed & 0xE0000000u;
    if (space == memorySpaces[kCodeSpace].spaceBits || space == memorySpaces[kDataSpace].spaceBits) {
        fillMemory(address.c_str(), dump.c_str(), unitBytes, count);
        if (dumpMemory(address.c_str(), unitBytes, count) != dump) {
            std::fprintf(stderr, "sim_texts: memory at %s written from its own text reads otherwise\n",
                         written.c_str());
            std::abort();
        }
    }
    return 0;
}
