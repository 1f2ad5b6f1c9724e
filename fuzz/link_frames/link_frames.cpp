// Fuzz target: what the network and serial debug links read from their
// cable.
//
// The input is a byte stream as it arrives from the cable, handed over in
// pieces whose sizes come from the stream itself (as reads of any size
// would bring it). The network link's reader (frames up to 8448 bytes,
// each handled as a reply or a message of the cable, as the cable's and the
// pod's link do) and the serial link's (frames up to 65535 bytes, their
// status read and data decoded) must keep to the bytes they were given and
// end every frame they start.
#include <cstdint>
#include <string>

#include "ethernetlink.h"
#include "frames.h"
#include "protocol.h"
#include "usblink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    static links::EthernetLink cableLink(false), podLink(true);
    links::FrameAssembler network(links::kMaxNetworkFrame), serial;
    std::string frame;
    for (size_t at = 0; at < size;) {
        size_t piece = 1 + data[at] % 97;
        if (piece > size - at) piece = size - at;
        network.append(reinterpret_cast<const char*>(data) + at, piece);
        serial.append(reinterpret_cast<const char*>(data) + at, piece);
        at += piece;
        while (network.next(frame)) {
            cableLink.processFrame(frame);
            podLink.processFrame(frame);
        }
        while (serial.next(frame)) {
            driver::replyStatusOf(frame);
            std::string reply = driver::replyData(frame);
            driver::decodeReplyData(reply);
        }
    }
    return 0;
}
