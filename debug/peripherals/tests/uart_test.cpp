// The UART channel on its own: registers, divisor latch, the host's input
// ring and files, receive timing and the interrupt sources.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "test_util.h"
#include "uart.h"

namespace {

using namespace velmora::peripherals;
using velmora::platform::test::TempDir;

struct Sent {
  uint32_t channel, kind, byte;
};
std::vector<Sent> sent;
void onTransmit(uint32_t channel, uint32_t kind, uint32_t byte) { sent.push_back({channel, kind, byte}); }

struct Uart : ::testing::Test {
  void SetUp() override { sent.clear(); }
  uint8_t requests = 0;  // the second interrupt request byte: channel 1 requests through bit 5
  UartChannel uart{1, onTransmit, &requests};

  bool requesting() const { return requests & 0x20; }
  void clockCharacters(uint32_t n) {
    for (uint32_t i = 0; i < n * uart.characterTime(); ++i) uart.clock(1);
  }
  void push(const std::string& text) {
    for (char c : text) uart.api(UART_API_RECEIVE_BYTE, static_cast<uint8_t>(c));
  }
  // Everything the program could read: clocks the line and drains the FIFO.
  std::string drain(uint32_t characters) {
    std::string got;
    for (uint32_t i = 0; i < characters; ++i) {
      clockCharacters(1);
      while (uart.read(UART_LSR) & 1) got.push_back(static_cast<char>(uart.read(UART_DATA)));
    }
    return got;
  }
};

TEST_F(Uart, PowerOnState) {
  EXPECT_EQ(uart.read(UART_LSR), 0x60);
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0);
  uart.write(UART_LCTL, 0x80);
  EXPECT_EQ(uart.read(UART_DATA), 2);     // divisor latch low
  EXPECT_EQ(uart.characterTime(), 160u);  // the divisor itself is still 0, counted as 1
}

TEST_F(Uart, DivisorLatchAndTransmit) {
  uart.write(UART_LCTL, 0x83);
  uart.write(UART_DATA, 0x0C);
  uart.write(UART_IER, 0x01);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(uart.registers().dll, 0x0C);
  EXPECT_EQ(uart.registers().dlm, 0x01);
  EXPECT_EQ(uart.registers().divisor, 0x010C);
  EXPECT_EQ(uart.registers().ier, 0);  // the latch took the write, not IER
  EXPECT_EQ(uart.characterTime(), 160u * 0x10C);

  uart.write(UART_LCTL, 0x03);
  uart.write(UART_DATA, 0x41);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].channel, 1u);
  EXPECT_EQ(sent[0].kind, 0u);
  EXPECT_EQ(sent[0].byte, 0x41u);
  EXPECT_EQ(uart.read(UART_LSR), 0x60);  // a transmit leaves the registers alone
  // With the latch off, offset 1 is IER again, not the latch's high byte.
  EXPECT_EQ(uart.read(UART_IER), 0);
}

TEST_F(Uart, RegisterMasks) {
  uart.write(UART_IER, 0xFF);
  EXPECT_EQ(uart.read(UART_IER), 0x1F);
  uart.write(UART_IIR_FCTL, 0xFF);
  EXPECT_EQ(uart.registers().fctl, 0xC7);
  uart.write(UART_MCTL, 0xFF);
  EXPECT_EQ(uart.read(UART_MCTL), 0x7F);
  uart.write(UART_SPR, 0x5A);
  EXPECT_EQ(uart.read(UART_SPR), 0x5A);
  uart.write(UART_LSR, 0);
  uart.write(UART_MSR, 0xFF);
  EXPECT_EQ(uart.read(UART_LSR), 0x60);
  EXPECT_EQ(uart.read(UART_MSR), 0);
}

TEST_F(Uart, LineStatusErrorBitsReadOnce) {
  uart.registers().lsr = 0xFF;
  EXPECT_EQ(uart.peek(UART_LSR), 0xFF);  // no side effect
  EXPECT_EQ(uart.read(UART_LSR), 0xFF);
  EXPECT_EQ(uart.read(UART_LSR), 0x61);
}

TEST_F(Uart, HostByteArrivesAfterOneCharacterTime) {
  push("Z");
  for (uint32_t i = 1; i < uart.characterTime(); ++i) uart.clock(1);
  EXPECT_EQ(uart.read(UART_LSR) & 1, 0);
  uart.clock(1);
  EXPECT_EQ(uart.peek(UART_LSR), 0x61);
  EXPECT_EQ(uart.peek(UART_DATA), 'Z');
  EXPECT_EQ(uart.peek(UART_LSR), 0x61);  // peeking consumed nothing
  EXPECT_EQ(uart.read(UART_DATA), 'Z');
  EXPECT_EQ(uart.read(UART_LSR), 0x60);
}

TEST_F(Uart, RingKeeps127Of128) {
  std::string all;
  for (int i = 0; i < 128; ++i) all.push_back(static_cast<char>(i));
  push(all);
  std::string got = drain(140);
  EXPECT_EQ(got, all.substr(0, 127));
}

TEST_F(Uart, FullFifoHoldsTheLineWithoutLoss) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  push(text);
  clockCharacters(40);  // more than the FIFO holds
  EXPECT_EQ(uart.registers().count, 16);
  EXPECT_EQ(drain(40), text);
}

TEST_F(Uart, ReceiveDataInterruptWithTheFifoOff) {
  uart.write(UART_IER, 0x01);
  push("ab");
  clockCharacters(1);
  EXPECT_TRUE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x05);  // receive data, pending
  EXPECT_EQ(uart.read(UART_DATA), 'a');
  EXPECT_FALSE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL) & 1, 0);
  clockCharacters(1);
  EXPECT_TRUE(requesting());  // each byte raises it with the FIFO off
}

TEST_F(Uart, TriggerLevelAndCharacterTimeout) {
  uart.write(UART_IIR_FCTL, 0x41);  // FIFO on, trigger at 4 bytes
  uart.write(UART_IER, 0x01);
  push("abc");
  clockCharacters(3);
  EXPECT_FALSE(requesting());
  // Three bytes nobody reads: after four idle character times, the time-out.
  clockCharacters(4);
  EXPECT_TRUE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x0D);
  EXPECT_EQ(uart.read(UART_DATA), 'a');
  EXPECT_FALSE(requesting());

  push("defg");
  clockCharacters(2);  // two left + two new = the trigger level
  EXPECT_TRUE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x05);
}

TEST_F(Uart, TransmitSourcesRiseOneCharacterTimeAfterATransmit) {
  uart.write(UART_IER, 0x02);  // transmit buffer empty only
  uart.write(UART_DATA, 'x');
  for (uint32_t i = 1; i < uart.characterTime(); ++i) uart.clock(1);
  EXPECT_FALSE(requesting());
  uart.clock(1);
  EXPECT_TRUE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x03);
  uart.write(UART_DATA, 'y');  // the next byte takes it back
  EXPECT_FALSE(requesting());

  // Both enabled: transmission complete has the higher priority.
  uart.write(UART_IER, 0x12);
  clockCharacters(1);
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x0B);
  // Disabling it keeps it pending and shows the other.
  uart.write(UART_IER, 0x02);
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x03);
  uart.write(UART_IER, 0x00);
  EXPECT_FALSE(requesting());
  EXPECT_EQ(uart.read(UART_IIR_FCTL) & 1, 0);
  uart.write(UART_IER, 0x10);  // still pending: presented again at once
  EXPECT_EQ(uart.read(UART_IIR_FCTL), 0x0B);
  EXPECT_TRUE(requesting());
}

TEST_F(Uart, ResetKeepsFilesAndDropsWaitingInput) {
  TempDir dir;
  std::ofstream(dir / "in.txt") << "fi";
  ASSERT_EQ(uart.api(UART_API_OPEN_INPUT, reinterpret_cast<intptr_t>((dir / "in.txt").c_str())), 1u);
  push("ring");
  uart.write(UART_SPR, 0x11);
  uart.reset();
  EXPECT_EQ(uart.read(UART_SPR), 0);
  uart.write(UART_LCTL, 0x80);
  EXPECT_EQ(uart.read(UART_DATA), 2);
  uart.write(UART_LCTL, 0x03);
  EXPECT_TRUE(uart.hasInputFile());
  EXPECT_EQ(drain(4), "fi");
  EXPECT_FALSE(uart.hasInputFile());  // closed at its end
  EXPECT_EQ(uart.inputCount(), 2u);
}

TEST_F(Uart, InputAndOutputFiles) {
  TempDir dir;
  std::ofstream(dir / "empty.txt");
  std::ofstream(dir / "in.txt") << "xyz";
  std::deque<std::string> names;  // kept alive while the channel may use them
  auto name = [&](const std::string& n) {
    names.push_back(dir / n);
    return reinterpret_cast<intptr_t>(names.back().c_str());
  };

  // An empty input file is closed again at once.
  EXPECT_EQ(uart.api(UART_API_OPEN_INPUT, name("empty.txt")), 0u);
  EXPECT_FALSE(uart.hasInputFile());
  EXPECT_EQ(uart.api(UART_API_OPEN_INPUT, name("missing.txt")), 0u);
  EXPECT_FALSE(uart.hasInputFile());

  ASSERT_EQ(uart.api(UART_API_OPEN_OUTPUT, name("out.txt")), 1u);
  ASSERT_EQ(uart.api(UART_API_OPEN_INPUT, name("in.txt")), 1u);
  push("r");  // the ring goes first
  EXPECT_EQ(drain(5), "rxyz");
  for (char c : std::string("OUT")) uart.write(UART_DATA, static_cast<uint8_t>(c));
  EXPECT_EQ(uart.outputCount(), 3u);

  ASSERT_EQ(uart.api(UART_API_OPEN_INPUT, name("in.txt")), 1u);
  uart.api(UART_API_CLOSE_INPUT, 0);
  EXPECT_FALSE(uart.hasInputFile());
  EXPECT_TRUE(uart.hasOutputFile());
  uart.api(UART_API_CLOSE_OUTPUT, 0);
  EXPECT_FALSE(uart.hasOutputFile());
  std::ifstream in(dir / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OUT");
  EXPECT_EQ(uart.api(99, 0), 0u);
}

}  // namespace
