// simrun -driver: the run of an image under the simulator driver, the way
// the IDE runs a debug session on the simulator.
//
// bin/obVexaSim.so of the installation is loaded by path and opened with
// the IDE's open text (the bin folder, vexasim.so, Tuart.so, Ttimer.so);
// the simulator is connected with the CPU and a 20 MHz clock, the image is
// written into its memory, a breakpoint set when asked, and the CPU reset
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

struct DriverRunOptions {
    std::string cpu = "VexaR26";
    bool uartPty[2] = {false, false};
    bool hasBreak = false;
    uint32_t breakAddress = 0;
    uint32_t maxCycles = 0;  // 0: no bound
    std::vector<std::pair<uint32_t, uint32_t>> dumps;
    std::string image;
};

// The run also ends when the program stops at a HALT with interrupts
// disabled (as the C start-up's exit does): the exit status is then the
// program's status, HL's low byte. Otherwise the exit status is 0 at the
// breakpoint, 1 at the cycle bound or when the driver cannot be used, 130
// after Ctrl-C.
int runUnderDriver(const DriverRunOptions& options, const std::vector<ImageBlock>& blocks, std::ostream& out,
                   std::ostream& err);

}  // namespace velmora::simrun
