// Fuzz target: a UART channel fed from an input file and the host's ring
// while a program works its registers and the simulator clocks it.
//
// Input: two bytes giving the length of the input file's contents, those
// contents, then operations: write a register, read one, peek at one,
// clock, push a byte into the host ring. Throughout, the FIFO holds at most
// 16 bytes and IIR bit 0 is set exactly when the channel requests its
// interrupt. At the end the FIFO is drained at the slowest divisor the
// test allows: every byte of the file and every byte the ring took came
// out, each in its own order, and the output file holds every byte the
// program transmitted. Anything else is a fault (a report and an abort).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "uart.h"

using namespace velmora::peripherals;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "uart_input: %s\n", what);
    std::abort();
}

std::string transmitted;
void onTransmit(uint32_t, uint32_t, uint32_t byte) { transmitted.push_back(static_cast<char>(byte)); }

// True when part appears in whole in order (not necessarily together).
bool inOrder(const std::string& part, const std::string& whole) {
    size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c) ++at;
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const size_t fileLength = std::min<size_t>(in.number(2) % 1024, in.left());
    std::string contents;
    for (size_t i = 0; i < fileLength; ++i) contents.push_back(static_cast<char>(in.byte()));
    const std::string inputPath = velmora::fuzz::writeFile("input.bin", contents);
    const std::string outputPath = velmora::fuzz::scratchFolder() + "/output.bin";

    transmitted.clear();
    uint8_t requests = 0;
    std::string pushed, received;
    {
        UartChannel uart(0, onTransmit, &requests);
        const bool fileOpen = uart.api(UART_API_OPEN_INPUT, reinterpret_cast<intptr_t>(inputPath.c_str())) == 1;
        if (fileOpen != !contents.empty()) fail("the input file opened when empty or not when it had bytes");
        if (uart.api(UART_API_OPEN_OUTPUT, reinterpret_cast<intptr_t>(outputPath.c_str())) != 1)
            fail("the output file did not open");

        auto check = [&] {
            const UartRegisters& r = uart.registers();
            if (r.count > 16 || r.head > 15) fail("the FIFO overflowed");
            if (((r.iir & 1) != 0) != ((requests & 0x10) != 0)) fail("IIR bit 0 and the request disagree");
            if (((r.lsr & 1) != 0) != (r.count != 0)) fail("LSR bit 0 and the FIFO disagree");
        };
        // A data read that takes a received byte.
        auto readData = [&] {
            const bool byte = !(uart.registers().lctl & 0x80) && uart.registers().count;
            const uint8_t v = uart.read(UART_DATA);
            if (byte) received.push_back(static_cast<char>(v));
        };
        for (int ops = 0; in.left() && ops < 4000; ++ops) {
            const uint8_t op = in.byte();
            switch (op % 5) {
                case 0: uart.write(in.byte() & 7, in.byte()); break;
                case 1: {
                    const uint32_t offset = in.byte() & 7;
                    if (offset == UART_DATA) readData();
                    else uart.read(offset);
                    break;
                }
                case 2: uart.peek(in.byte() & 7); break;
                case 3: {
                    const uint32_t clocks = in.byte() + 1u, step = op / 5 % 4 + 1;
                    for (uint32_t i = 0; i < clocks; ++i) uart.clock(step);
                    break;
                }
                default: {
                    const uint8_t b = in.byte();
                    if (uart.api(UART_API_RECEIVE_BYTE, b) == 1) pushed.push_back(static_cast<char>(b));
                    break;
                }
            }
            check();
        }
        // Drain at a divisor of 1.
        uart.write(UART_LCTL, 0x80);
        uart.write(UART_DATA, 0);
        uart.write(UART_IER, 0);
        uart.write(UART_LCTL, 0);
        const size_t expected = contents.size() + pushed.size();
        for (size_t c = 0; c < expected + 20 && received.size() < expected; ++c) {
            for (uint32_t i = 0; i < uart.characterTime(); ++i) uart.clock(1);
            while (uart.registers().count) readData();
            check();
        }
        if (received.size() != expected) fail("bytes were lost or made up");
        if (!inOrder(contents, received)) fail("the file's bytes came out of order");
        if (!inOrder(pushed, received)) fail("the ring's bytes came out of order");
        if (uart.hasInputFile()) fail("the input file stayed open after its end");
        uart.api(UART_API_CLOSE_OUTPUT, 0);
    }
    std::ifstream output(outputPath, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(output), {}) != transmitted)
        fail("the output file differs from what was transmitted");
    velmora::fuzz::clearScratch();
    return 0;
}
