// Fuzz target: the release number of a firmware file and a tool's version
// text. The input is written as a ".dfu" file: one of 16 bytes or more reads
// as the little-endian number 16 bytes before its end, a shorter one is
// unreadable; the same bytes as a ".bin" file are no firmware file at all.
// The input as text is also read as a tool's version, which must only end.
// A broken check is reported and aborts.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "firmwareupgradedlg.h"
#include "fuzz_support.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "firmware_file: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    uint16_t version = 0;
    const auto result = FirmwareUpgradeDlg::readVersion(velmora::fuzz::writeFile("f.dfu", bytes), version);
    if (size < 16) {
        if (result != FirmwareUpgradeDlg::Unreadable) fail("a short file was read");
    } else {
        const uint16_t expected = static_cast<uint16_t>(data[size - 16] | (data[size - 15] << 8));
        if (result != FirmwareUpgradeDlg::VersionRead || version != expected)
            fail("the release number is not the suffix's");
    }
    if (FirmwareUpgradeDlg::readVersion(velmora::fuzz::writeFile("f.bin", bytes), version) !=
        FirmwareUpgradeDlg::NotDfu)
        fail("a file not named .dfu was taken as firmware");
    (void)FirmwareUpgradeDlg::parseToolVersion(bytes);
    velmora::fuzz::clearScratch();
    return 0;
}
