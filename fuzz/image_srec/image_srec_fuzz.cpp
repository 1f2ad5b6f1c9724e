// Fuzz target: the core's S-record reader, as the downloader and the flash
// programmer read an image: records one by one, then blocks of a chosen
// capacity kept apart at chosen split addresses, with the progress between
// blocks.
//
// Input: a byte choosing the capacity (bits 0-2) and whether split addresses
// follow (bit 3: two 3-byte addresses); then the file.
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
    static const int capacities[] = {0, 1, 16, 255, 256, 1024, 4096, 10240};
    const int capacity = capacities[choice & 7];
    uint32_t split1 = 0, split2 = 0;
    if (choice & 8) {
        split1 = in.number(3);
        split2 = in.number(3);
    }
    const std::string path = velmora::fuzz::writeFile("f.srec", in.rest());
    {
        SRecordFile file(path);
        uint8_t record[255];
        uint32_t address = 0, count = 0;
        while (file.readRecord(address, record, count) == ImageData) {
        }
        (void)file.entryAddress();
    }
    {
        SRecordFile file(path);
        std::vector<uint8_t> buffer(capacity > 0 ? capacity : 1);
        uint32_t start = 0, length = 0;
        while (file.readBlock(start, buffer.data(), length, capacity, split1, split2) == ImageData)
            (void)file.progressPercent();
    }
    return 0;
}
