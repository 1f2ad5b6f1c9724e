// Fuzz target: a packet as the ICMP echo socket receives it, read for the
// reply to a request: from a raw socket with its IP header first (whose
// length the packet gives), from a datagram socket without.
//
// Input: a byte whose bit 0 says the packet has its IP header, the request's
// identifier and sequence number (2 bytes each), then the packet. A packet
// taken as the reply must be one: its data lies within the packet, after a
// header of at least 20 bytes and the 8 of the echo reply, whose type,
// identifier (from a raw socket) and sequence number are the request's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "netsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const bool withHeader = in.byte() & 1;
    const uint16_t identifier = static_cast<uint16_t>(in.number(2));
    const uint16_t sequence = static_cast<uint16_t>(in.number(2));
    const std::string_view rest = in.rest();
    // A buffer of the packet's own size, so a read past it is caught.
    std::string packet(rest);
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
    std::string reply = "before";
    if (!velmora::platform::echoReplyData(bytes, packet.size(), withHeader, identifier, sequence, reply)) {
        if (reply != "before") std::abort();  // a refused packet gives no data
        return 0;
    }
    const size_t header = withHeader ? size_t{static_cast<uint8_t>(bytes[0] & 0x0F)} * 4 : 0;
    if (withHeader && header < 20) std::abort();
    if (packet.size() < header + 8 || reply.size() != packet.size() - header - 8) std::abort();
    const uint8_t* icmp = bytes + header;
    if (icmp[0] != 0 || (icmp[6] << 8 | icmp[7]) != sequence) std::abort();
    if (withHeader && (icmp[4] << 8 | icmp[5]) != identifier) std::abort();
    if (reply != packet.substr(header + 8)) std::abort();
    return 0;
}
