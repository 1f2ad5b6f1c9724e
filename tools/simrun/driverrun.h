// simrun -driver: the run of an image under the simulator driver, the way
// the IDE runs a debug session on the simulator.
//
// bin/obVexaSim.so of the installation is loaded by path and opened with
// the IDE's open text (the bin folder, vexasim.so, Tuart.so, Ttimer.so);
// the simulator is connected with the CPU and a 20 MHz clock, the image is
// written into its memory, the breakpoints set that are asked for, and the CPU reset
// and let go on the driver's run thread. The run ends in the simulator at
// the breakpoint, at the first instruction boundary at or past the cycle
// bound, or after the first pass of a HALT with interrupts disabled (the
// driver's run limits), or on Ctrl-C; then the registers, the cycle count
// (the engine's own, read once it has stopped) and the dumps asked for are
// reported.
//
// Each UART channel either goes to the standard output or, with -uartN pty,
// is bridged both ways to a pseudo-terminal in raw mode whose path is
// printed at once ("UART0: /dev/pts/N"): what a terminal on that path types
// reaches the program's receiver, what the program transmits appears there.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "simrun.h"

namespace velmora::simrun {

// The cycle bound a run under the driver has when none is given: a program
// that waits for input that never comes still ends.
constexpr uint64_t kDefaultDriverCycles = 1000000000;

struct DriverRunOptions {
    std::string cpu = "VexaR26";
    bool uartPty[2] = {false, false};
    std::vector<uint32_t> breakAddresses;
    uint64_t maxCycles = kDefaultDriverCycles;
    bool maxCyclesGiven = false;
    // The driver's cycle counter and run limit are 32 bits: the run goes in
    // spans of at most this many cycles, each ended by the run limit, and
    // the count is carried on between them in 64 bits (see driverrun.cpp).
    uint32_t span = 0x80000000u;
    std::vector<std::pair<uint32_t, uint32_t>> dumps;
    std::string image;
};

// The run also ends when the program stops at a HALT with interrupts
// disabled (as the C start-up's exit does): the exit status is then the
// program's status, HL's low byte. Otherwise the exit status is 0 at a
// breakpoint, 1 at the cycle bound or when the driver cannot be used, 130
// after Ctrl-C. UART0's input is the standard input unless that is a
// terminal (or UART0 has a pseudo-terminal); input, from there or from a
// pseudo-terminal, reaches the UART as fast as the program reads it, and
// none is lost.
int runUnderDriver(const DriverRunOptions& options, const std::vector<ImageBlock>& blocks, std::ostream& out,
                   std::ostream& err);

}  // namespace velmora::simrun
