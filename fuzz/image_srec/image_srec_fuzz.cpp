// Fuzz target: the core's S-record reader, as the downloader and the flash
// programmer read an image: records one by one, then blocks of a chosen
// capacity kept apart at chosen split addresses, with the progress between
// blocks.
//
// Input: a byte choosing the capacity (bits 0-2) and whether split addresses
// follow (bit 3: two 3-byte addresses); then the file.
#include "fuzz_support.h"
#include "image_reading.h"
#include "imagehex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    static const int capacities[] = {0, 1, 16, 255, 256, 1024, 4096, 10240};
    const velmora::fuzz::BlockRequest request = velmora::fuzz::blockRequest(in, choice, capacities);
    const std::string path = velmora::fuzz::writeFile("f.srec", in.rest());
    velmora::fuzz::readRecordsAndBlocks<SRecordFile>(path, request);
    return 0;
}
