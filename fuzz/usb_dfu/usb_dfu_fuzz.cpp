// Fuzz target: a USB debug cable as the driver reads it while it downloads
// firmware: the device and configuration descriptors read when the cable
// is opened, and every DFU status it answers (state, status, its 24-bit
// poll time-out) through the detach, the blocks and the end.
//
// Input: a byte giving the image's length in 64-byte units; then, for each
// control transfer the driver makes, in order, a byte of the answer (its
// low 3 bits: 0-4 done, 5 stalled, 6 failed, 7 timed out; bit 7 on a
// transfer to the cable: a short data stage) and, for a transfer from the
// cable, a count and that many bytes of data (never more than asked for).
// When the input ends every transfer fails. The download must end, within
// its bounds: progress never past the image, the message within the
// caller's buffer, success only with the whole image sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dfu.h"
#include "fuzz_support.h"
#include "usb.h"
#include "usbaccess.h"

namespace {

using velmora::platform::UsbResult;
const std::string kGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";

velmora::fuzz::InputReader* answers = nullptr;

UsbResult result(uint8_t answer) {
    switch (answer & 7) {
        case 5: return UsbResult::Stalled;
        case 6: return UsbResult::Failed;
        case 7: return UsbResult::Timeout;
        default: return UsbResult::Ok;
    }
}

struct Cable : velmora::platform::UsbHandle {
    UsbResult control(const velmora::platform::UsbSetup& setup, uint8_t* data, uint32_t* transferred,
                      uint32_t) override {
        *transferred = 0;
        if (!answers || answers->left() == 0) return UsbResult::Failed;
        const uint8_t answer = answers->byte();
        if (setup.requestType & 0x80) {
            const std::string_view bytes = answers->take(std::min<size_t>(answers->byte(), setup.length));
            std::memcpy(data, bytes.data(), bytes.size());
            *transferred = static_cast<uint32_t>(bytes.size());
        } else {
            *transferred = answer & 0x80 ? setup.length / 2 : setup.length;
        }
        return result(answer);
    }
    UsbResult bulk(uint8_t, uint8_t*, uint32_t, uint32_t* transferred, uint32_t) override {
        *transferred = 0;
        return UsbResult::Failed;
    }
    void abort() override {}
    UsbResult setConfiguration(int) override { return UsbResult::Ok; }
    UsbResult reset() override { return UsbResult::Ok; }
};

struct Bus : velmora::platform::UsbBackend {
    bool list(std::vector<velmora::platform::UsbDeviceInfo>& out) override {
        out = {{0x1234, 0x0015, 0x0100, "VEYL0001", kGuid, "cable"}};
        return true;
    }
    std::unique_ptr<velmora::platform::UsbHandle> open(const std::string&) override {
        return std::make_unique<Cable>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    velmora::platform::setUsbBackend(std::make_shared<Bus>());
    // No pauses of the host's own; the cable's poll time-outs are cut to
    // nothing (the test of the download checks their bound in time).
    velmora::driver::DfuTiming& t = velmora::driver::dfuTiming();
    t = velmora::driver::DfuTiming{0, 0, 0, 0, 0, true};
    t.longestBlockWaitMs = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::driver;
    velmora::fuzz::InputReader in(data, size);
    const uint32_t length = uint32_t{in.byte()} * 64;
    std::vector<uint8_t> image(length);
    for (uint32_t i = 0; i < length; ++i) image[i] = static_cast<uint8_t>(i * 7);
    answers = &in;
    uint32_t progress = 0;
    std::string message;
    uint32_t rc;
    {
        UsbDevice device;
        rc = dfuDownload(device, kGuid, "VEYL0001", image.data(), length, &progress, &message, nullptr, 32767);
    }
    answers = nullptr;
    if (progress > length || message.size() >= kDfuMessageSize || (rc == 0 && progress != length)) {
        std::fprintf(stderr, "usb_dfu: result %u, progress %u of %u, message of %zu bytes\n", rc, progress, length,
                     message.size());
        std::abort();
    }
    return 0;
}
