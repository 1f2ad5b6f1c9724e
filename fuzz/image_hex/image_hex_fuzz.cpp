// Fuzz target: the core's Intel hex reader, as the downloader and the flash
// programmer read an image: records one by one, then blocks of a chosen
// capacity kept apart at chosen split addresses, with the progress between
// blocks, then the checksums of the file.
//
// Input: a byte choosing the capacity (bits 0-2) and whether split addresses
// follow (bit 3: two 3-byte addresses) and whether the checksum fills a
// region (bit 4); then the file.
#include <vector>

#include "fuzz_support.h"
#include "imagehex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    static const int capacities[] = {0, 1, 16, 255, 256, 1024, 4096, IntelHexFile::kMaxCapacity};
    const int capacity = capacities[choice & 7];
    uint32_t split1 = 0, split2 = 0;
    if (choice & 8) {
        split1 = in.number(3);
        split2 = in.number(3);
    }
    const std::string path = velmora::fuzz::writeFile("f.hex", in.rest());
    {
        IntelHexFile file(path);
        uint8_t record[255];
        uint32_t address = 0, count = 0;
        while (file.readRecord(address, record, count) == ImageData) {
        }
    }
    {
        IntelHexFile file(path);
        std::vector<uint8_t> buffer(capacity > 0 ? capacity : 1);
        uint32_t start = 0, length = 0;
        while (file.readBlock(start, buffer.data(), length, capacity, split1, split2) == ImageData)
            (void)file.progressPercent();
    }
    uint32_t sum = 0;
    IntelHexFile::checksumOfFile(path, sum, (choice & 16) != 0, 0x10000, 0xFF);
    return 0;
}
