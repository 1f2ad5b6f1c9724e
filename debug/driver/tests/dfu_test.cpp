// The DFU firmware download against a small cable in its DFU mode, served
// as a USB backend in this process: the waits a cable asks for between the
// status polls of a block (bwPollTimeout, 24 bits of milliseconds) are
// honoured up to the link's response time-out for the block, never as long
// as the cable says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "dfu.h"
#include "usb.h"
#include "usbaccess.h"

namespace velmora::driver {
namespace {

const std::string kGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";

// A cable in DFU mode (dfuIDLE) with one bulk pipe. After each block it is
// busy (dfuDNBUSY) for `busyPolls` status requests, for ever when negative,
// and asks for `pollMs` before each next request.
struct DfuCable : platform::UsbBackend, std::enable_shared_from_this<DfuCable> {
  uint32_t pollMs = 0;
  int busyPolls = 0;
  std::mutex guard;
  std::vector<std::pair<uint16_t, uint32_t>> blocks;
  uint8_t state = 2;
  int busyLeft = 0;

  bool list(std::vector<platform::UsbDeviceInfo>& out) override {
    out = {{0x1234, 0x0015, 0x0100, "VEYL0001", kGuid, "dfu-cable"}};
    return true;
  }
  std::unique_ptr<platform::UsbHandle> open(const std::string&) override;

  platform::UsbResult control(const platform::UsbSetup& s, uint8_t* data, uint32_t* transferred) {
    std::lock_guard<std::mutex> g(guard);
    *transferred = 0;
    auto answer = [&](const std::vector<uint8_t>& bytes) {
      const uint32_t n = std::min<uint32_t>(s.length, uint32_t(bytes.size()));
      std::memcpy(data, bytes.data(), n);
      *transferred = n;
      return platform::UsbResult::Ok;
    };
    if (s.requestType == 0x80 && s.request == 6) {
      if (s.value >> 8 == 1) return answer({18, 1, 0, 2, 0, 0, 0, 64, 0x34, 0x12, 0x15, 0, 0, 1, 0, 0, 0, 1});
      if (s.value >> 8 == 2)
        return answer({9, 2, 25, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 1, 0xFE, 1, 2, 0, 7, 5, 0x81, 2, 64, 0, 0});
      return platform::UsbResult::Stalled;
    }
    if (s.requestType == 0x20 && s.request == 1) {  // DFU_DNLOAD
      blocks.emplace_back(s.value, s.length);
      *transferred = s.length;
      busyLeft = s.length ? busyPolls : 0;
      state = s.length ? (busyLeft ? 4 : 5) : 2;
      return platform::UsbResult::Ok;
    }
    if (s.requestType == 0xA0 && s.request == 3) {  // DFU_GETSTATUS
      std::vector<uint8_t> status = {0, uint8_t(pollMs), uint8_t(pollMs >> 8), uint8_t(pollMs >> 16), state, 0};
      if (state == 4 && busyLeft > 0 && --busyLeft == 0) state = 5;
      return answer(status);
    }
    if (s.requestType == 0x20 && s.request == 4) return platform::UsbResult::Ok;  // DFU_CLRSTATUS
    return platform::UsbResult::Stalled;
  }
};

struct DfuHandle : platform::UsbHandle {
  explicit DfuHandle(std::shared_ptr<DfuCable> c) : cable(std::move(c)) {}
  platform::UsbResult control(const platform::UsbSetup& s, uint8_t* data, uint32_t* transferred, uint32_t) override {
    return cable->control(s, data, transferred);
  }
  platform::UsbResult bulk(uint8_t, uint8_t*, uint32_t, uint32_t* transferred, uint32_t) override {
    *transferred = 0;
    return platform::UsbResult::Failed;
  }
  void abort() override {}
  platform::UsbResult setConfiguration(int) override { return platform::UsbResult::Ok; }
  platform::UsbResult reset() override { return platform::UsbResult::Ok; }
  std::shared_ptr<DfuCable> cable;
};

std::unique_ptr<platform::UsbHandle> DfuCable::open(const std::string&) {
  return std::make_unique<DfuHandle>(shared_from_this());
}

using Blocks = std::vector<std::pair<uint16_t, uint32_t>>;

struct Dfu : ::testing::Test {
  void SetUp() override {
    saved = dfuTiming();
    dfuTiming() = DfuTiming{0, 0, 0, 0, 0, true};
    cable = std::make_shared<DfuCable>();
    platform::setUsbBackend(cable);
  }
  void TearDown() override {
    platform::setUsbBackend(nullptr);
    dfuTiming() = saved;
  }
  // Downloads 100 bytes; the result and how long it took.
  uint32_t download(std::chrono::duration<double>& took) {
    std::vector<uint8_t> image(100, 0x5A);
    UsbDevice device;
    uint32_t progress = 0;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t rc = dfuDownload(device, kGuid, "VEYL0001", image.data(), uint32_t(image.size()), &progress,
                                    &message, nullptr, 32767);
    took = std::chrono::steady_clock::now() - start;
    return rc;
  }
  DfuTiming saved;
  std::shared_ptr<DfuCable> cable;
};

TEST_F(Dfu, TheWaitsOfABlockEndAtTheResponseTimeOut) {
  EXPECT_EQ(DfuTiming{}.longestBlockWaitMs, 10000u);
  // The longest poll time-out there is, and a cable that stays busy: each
  // of the 21 tries of the block waits 40 ms in all, not 4.6 hours a poll.
  cable->pollMs = 0xFFFFFF;
  cable->busyPolls = -1;
  dfuTiming().longestBlockWaitMs = 40;
  std::chrono::duration<double> took{};
  EXPECT_EQ(download(took), kDfuNeverReady);
  EXPECT_EQ(cable->blocks, Blocks(21, {0, 100}));
  EXPECT_LT(took.count(), 5.0);
  EXPECT_GE(took.count(), 21 * 0.040);
}

TEST_F(Dfu, ACableAskingForShortWaitsGetsThem) {
  cable->pollMs = 30;
  cable->busyPolls = 2;  // busy at the status right after the block and at the first poll
  std::chrono::duration<double> took{};
  EXPECT_EQ(download(took), 0u);
  EXPECT_EQ(cable->blocks, (Blocks{{0, 100}, {1, 0}}));
  EXPECT_GE(took.count(), 0.060);
}

}  // namespace
}  // namespace velmora::driver
