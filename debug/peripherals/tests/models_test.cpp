// The model libraries loaded as the simulator loads them, their eight
// exports bound by name: port ranges, channel tables, refused instances and
// the interrupt request bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynlib.h"
#include "peripheralmodel.h"
#include "test_util.h"

namespace {

using velmora::platform::DynamicLibrary;
using velmora::platform::test::binPath;

struct Model {
  DynamicLibrary library;
  PeripheralOpenFn open = nullptr;
  PeripheralInstanceFn close = nullptr, reset = nullptr;
  PeripheralClockFn clk = nullptr;
  PeripheralReadFn read = nullptr, getsfr = nullptr;
  PeripheralWriteFn write = nullptr;
  PeripheralApiFn api = nullptr;

  explicit Model(const std::string& name) {
    EXPECT_TRUE(library.open(binPath(name + ".so"))) << library.error();
    open = library.function<PeripheralOpenFn>(name + "_open");
    close = library.function<PeripheralInstanceFn>(name + "_close");
    reset = library.function<PeripheralInstanceFn>(name + "_reset");
    clk = library.function<PeripheralClockFn>(name + "_clk");
    read = library.function<PeripheralReadFn>(name + "_read");
    write = library.function<PeripheralWriteFn>(name + "_write");
    getsfr = library.function<PeripheralReadFn>(name + "_getsfr");
    api = library.function<PeripheralApiFn>(name + "_api");
    EXPECT_TRUE(open && close && reset && clk && read && write && getsfr && api);
  }
  // What the simulator does on open: the model's range, then a reset.
  std::pair<uint32_t, uint32_t> openInstance(uint32_t instance, void* callback, uint8_t* requests) {
    uint32_t ports[2] = {0xAAAA, 0xBBBB};
    open(instance, callback, ports, requests, 2);
    reset(instance);
    return {ports[0], ports[1]};
  }
};

std::vector<uint32_t> transmitted;
void onTransmit(uint32_t channel, uint32_t, uint32_t byte) { transmitted.push_back(channel << 8 | byte); }

TEST(TuartModel, ChannelsPortsAndRequests) {
  Model uart("Tuart");
  uint8_t requests[6] = {};
  transmitted.clear();
  EXPECT_EQ(uart.openInstance(0, reinterpret_cast<void*>(onTransmit), requests), std::make_pair(0xC0u, 0xC7u));
  EXPECT_EQ(uart.openInstance(1, reinterpret_cast<void*>(onTransmit), requests), std::make_pair(0xD0u, 0xD7u));
  // An instance past the table is refused: its range maps no port.
  auto refused = uart.openInstance(2, reinterpret_cast<void*>(onTransmit), requests);
  EXPECT_GT(refused.first, refused.second);

  // Port D5 is channel 1's LSR whatever the other high bits are.
  EXPECT_EQ(uart.read(0xD5), 0x60u);
  EXPECT_EQ(uart.read(0x1FD5), 0x60u);
  uart.write(0xD3, 0x80);  // channel 1 only
  EXPECT_EQ(uart.read(0xD0), 2u);
  EXPECT_EQ(uart.getsfr(0xC3), 0u);

  uart.write(0xC0, 'A');
  uart.write(0xD3, 0x03);
  uart.write(0xD0, 'B');
  EXPECT_EQ(transmitted, (std::vector<uint32_t>{'A', 0x100 | 'B'}));

  // Host input to channel 1 raises its receive interrupt: bit 5 of the
  // second request byte (source 13).
  uart.write(0xD1, 0x01);
  uart.api(1, 0, 'q');
  for (int i = 0; i < 160; ++i) {
    uart.clk(1, 0);
    uart.clk(1, 1);
  }
  EXPECT_EQ(requests[1], 0x20);
  EXPECT_EQ(uart.read(0xD0), static_cast<uint32_t>('q'));
  EXPECT_EQ(requests[1], 0);

  // Closed channels and instances out of range reach nothing.
  uart.close(1);
  EXPECT_EQ(uart.read(0xD5), 0u);
  EXPECT_EQ(uart.getsfr(0xD5), 0u);
  uart.write(0xD0, 'C');
  EXPECT_EQ(uart.api(1, 0, 'x'), 0u);
  EXPECT_EQ(uart.api(7, 0, 'x'), 0u);
  uart.clk(1, 1);
  uart.clk(1, 9);
  uart.reset(9);
  uart.close(9);
  EXPECT_EQ(transmitted.size(), 2u);
  uart.close(0);
}

TEST(TtimerModel, ChannelsPortsAndRequests) {
  Model timer("Ttimer");
  uint8_t requests[6] = {};
  const std::pair<uint32_t, uint32_t> ranges[4] = {{0x60, 0x64}, {0x65, 0x69}, {0x6F, 0x73}, {0x74, 0x78}};
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(timer.openInstance(n, nullptr, requests), ranges[n]);
  auto refused = timer.openInstance(4, nullptr, requests);
  EXPECT_GT(refused.first, refused.second);

  // Each channel's reload 1, one-shot, interrupt on; expiring after four
  // clocks requests sources 5, 6, 7 and 8.
  const uint8_t bits[4][2] = {{0x20, 0}, {0x40, 0}, {0x80, 0}, {0, 0x01}};
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t first = ranges[n].first;
    timer.write(first + 3, 1);
    timer.write(first + 1, 1);
    timer.write(first, 0x03);
    for (int i = 0; i < 4; ++i) timer.clk(1, n);
    EXPECT_EQ(requests[0], bits[n][0]) << n;
    EXPECT_EQ(requests[1], bits[n][1]) << n;
    EXPECT_EQ(timer.getsfr(first + 2), 1u);
    EXPECT_EQ(timer.read(first + 2), 1u);
    EXPECT_EQ(requests[0] | requests[1], 0);
  }
  // Ports between the channels' blocks, and closed channels, read 0.
  EXPECT_EQ(timer.read(0x6A), 0u);
  timer.write(0x70, 0x55);
  EXPECT_EQ(timer.read(0x70), 0x55u);
  timer.close(2);
  EXPECT_EQ(timer.read(0x70), 0u);
  timer.write(0x70, 0x55);
  timer.clk(1, 2);
  EXPECT_EQ(timer.api(0, 0, 0), 0u);
  for (uint32_t n : {0u, 1u, 3u}) timer.close(n);
}

}  // namespace
