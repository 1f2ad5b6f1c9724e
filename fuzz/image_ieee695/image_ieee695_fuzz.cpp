// Fuzz target: the core's IEEE 695 absolute image reader, as the downloader
// and the flash programmer read an image: the header, then blocks of a
// chosen capacity kept apart at chosen split addresses, asking for the
// address range of a section kind and the progress between blocks, then the
// checksum of the file.
//
// Input: a byte choosing the capacity (bits 0-2) and whether split addresses
// follow (bit 3: two 3-byte addresses); a byte naming the section kind whose
// range is asked for (255: every kind); then the file.
#include <vector>

#include "fuzz_support.h"
#include "image695.h"
#include "image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    static const int capacities[] = {0, -1, 1, 16, 255, 1024, 4096, 65536};
    const velmora::fuzz::BlockRequest request = velmora::fuzz::blockRequest(in, choice, capacities);
    const int capacity = request.capacity;
    const uint8_t kind = in.byte();
    const std::string path = velmora::fuzz::writeFile("f.lod", in.rest());
    IeeeAbsFile file(path);
    uint32_t low = 0, high = 0;
    (void)file.getAddressRange(low, high, kind);
    std::vector<uint8_t> buffer(capacity > 0 ? capacity : 1);
    for (;;) {
        uint8_t sectionKind = 0;
        uint32_t start = 0, length = 0;
        int r = file.readBlock(sectionKind, start, capacity > 0 ? buffer.data() : nullptr, length, capacity,
                               request.split1, request.split2);
        if (r != IeeeAbsFile::Ok) break;
        (void)file.progressPercent();
        (void)file.getAddressRange(low, high, kind);
    }
    uint32_t sum = 0;
    IeeeAbsFile::checksumOfFile(path, sum);
    return 0;
}
