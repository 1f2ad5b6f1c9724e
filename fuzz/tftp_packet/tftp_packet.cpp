// Fuzz target: the TFTP packets the firmware upgrade reads from a server.
//
// The input is one datagram. Read as a packet, every field must come from
// within it; a packet read back from its own writing must read the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tftp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::links;
    TftpPacket p;
    if (!parseTftpPacket(std::string(reinterpret_cast<const char*>(data), size), p)) return 0;
    tftpErrorText(p.number);
    std::string again;
    switch (p.opcode) {
        case TftpPacket::Data: again = tftpData(p.number, p.data); break;
        case TftpPacket::Ack: again = tftpAck(p.number); break;
        default: return 0;
    }
    TftpPacket q;
    if (!parseTftpPacket(again, q) || q.opcode != p.opcode || q.number != p.number ||
        (p.opcode == TftpPacket::Data && q.data != p.data))
        std::abort();
    return 0;
}
