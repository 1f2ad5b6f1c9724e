// What the image-reader fuzz targets share: the block capacity and split
// addresses a reader is asked for, taken from the input, and the two passes
// the downloader and the flash programmer make over a hex or S-record file
// (records one by one, then blocks with the progress asked between them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "imagehex.h"

namespace velmora::fuzz {

struct BlockRequest {
    int capacity = 0;
    uint32_t split1 = 0, split2 = 0;
};

// Bits 0-2 of choice pick the capacity; with bit 3 two 3-byte split
// addresses follow in the input.
inline BlockRequest blockRequest(InputReader& in, uint8_t choice, const int (&capacities)[8]) {
    BlockRequest r;
    r.capacity = capacities[choice & 7];
    if (choice & 8) {
        r.split1 = in.number(3);
        r.split2 = in.number(3);
    }
    return r;
}

template <class ImageFile>
void readRecordsAndBlocks(const std::string& path, const BlockRequest& request) {
    {
        ImageFile file(path);
        uint8_t record[255];
        uint32_t address = 0, count = 0;
        while (file.readRecord(address, record, count) == ImageData) {
        }
    }
    ImageFile file(path);
    std::vector<uint8_t> buffer(request.capacity > 0 ? request.capacity : 1);
    uint32_t start = 0, length = 0;
    while (file.readBlock(start, buffer.data(), length, request.capacity, request.split1, request.split2) == ImageData)
        (void)file.progressPercent();
}

}  // namespace velmora::fuzz
