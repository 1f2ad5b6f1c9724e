// Fuzz target: an answer to the Ethernet discovery's "scan" as the debug-tool
// registry reads it (at most 511 bytes a datagram, as it receives them).
//
// Input: the datagram. What it takes must keep the documented bounds: a
// name of at most 63 characters and a MAC address of at most 19, both of
// printable characters only (they end up in settings and on screen), and a
// port from 0 to 65535 (0: the port field held no number); a refused answer
// leaves the record untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xdebugtoolregistry.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& answer) {
    std::fprintf(stderr, "discovery_answer: %s for \"%s\"\n", what, answer.c_str());
    std::abort();
}

bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size < 511 ? size : 511);
    EthernetDeviceInfo info;
    info.name = "untouched";
    if (!parseDiscoveryAnswer(answer, "192.168.100.200", info)) {
        if (info.name != "untouched" || info.port != 4040) fault("a refused answer changed the record", answer);
        return 0;
    }
    if (answer.compare(0, 3, "100") != 0) fault("an answer not beginning with 100 was taken", answer);
    if (info.name.size() > 63 || info.macAddress.size() > 19 || info.ipAddress.size() > 15)
        fault("a field is longer than its bound", answer);
    if (!printable(info.name) || !printable(info.macAddress)) fault("a field holds a control character", answer);
    if (info.port < 0 || info.port > 65535) fault("the port is out of range", answer);
    if (info.ipAddress != "192.168.100.200") fault("the sender's address is not the one kept", answer);
    return 0;
}
