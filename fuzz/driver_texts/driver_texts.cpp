// Fuzz target: the texts the debug driver takes from outside.
//
// The input is, at once, a reply packet of the debug cable (its status
// characters read and its data decoded, as the USB link does) and a command
// template from a script file (formatted with a fixed set of values, as an
// operation formats it). The decoder must never read past its input; the
// formatter must format or refuse with XuException, never write past what
// it returns.
#include <cstdint>
#include <string>

#include "protocol.h"
#include "usblink.h"
#include "utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    velmora::driver::replyStatusOf(input);
    std::string reply = velmora::driver::replyData(input);
    velmora::driver::decodeReplyData(reply);
    try {
        std::string out;
        velmora::driver::format(out, input, 0x1234u, "text", -5, 2.5, static_cast<const char*>(nullptr), 7u);
    } catch (const velmora::driver::XuException&) {
    }
    return 0;
}
