// Fuzz target: the core's Intel hex reader, as the downloader and the flash
// programmer read an image: records one by one, then blocks of a chosen
// capacity kept apart at chosen split addresses, with the progress between
// blocks, then the checksums of the file.
//
// Input: a byte choosing the capacity (bits 0-2), whether split addresses
// follow (bit 3: two 3-byte addresses) and whether the checksum fills a
// region (bit 4); then the file.
#include "fuzz_support.h"
#include "image_reading.h"
#include "imagehex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    static const int capacities[] = {0, 1, 16, 255, 256, 1024, 4096, IntelHexFile::kMaxCapacity};
    const velmora::fuzz::BlockRequest request = velmora::fuzz::blockRequest(in, choice, capacities);
    const std::string path = velmora::fuzz::writeFile("f.hex", in.rest());
    velmora::fuzz::readRecordsAndBlocks<IntelHexFile>(path, request);
    uint32_t sum = 0;
    IntelHexFile::checksumOfFile(path, sum, (choice & 16) != 0, 0x10000, 0xFF);
    return 0;
}
