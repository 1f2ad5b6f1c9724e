// The recorded traces of the bundled example: the sum program stepped on
// the simulator (bin/vexasim.so), one instruction at a time to its HALT,
// and written as the raw trace files the two emulators would give.
//
// Pella (16-byte frames): per instruction an opcode-fetch frame (core state
// 1, the address on the address bus and as program counter, the opcode
// byte as data, the cycle count before the instruction as stamp) and a
// code-memory read frame one cycle later. Tirra (8-byte frames): per
// instruction an instruction frame and an idle frame, with a time-stamp
// frame (the cycle count) after every 32 frames.
//
// pella_sum.trace and tirra_sum.trace beside these tests come from it
// (generate_sum_traces); the tests step the program again for the steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tracetest {

struct SumStep {
    std::uint32_t pc;
    std::uint32_t cycles;  // before the instruction
    std::uint8_t opcode;
};

// Assembles and links the example in folder with the build's vexaasm and
// vexalink; the image's path, empty (error set) on failure.
std::string buildSumImage(const std::string& folder, std::string& error);
// Steps the image on the simulator library; false with error set when it
// cannot be loaded or the program does not halt.
bool stepImage(const std::string& simulator, const std::string& image, std::vector<SumStep>& steps, std::string& error);
std::string pellaTraceText(const std::vector<SumStep>& steps);
std::string tirraTraceText(const std::vector<SumStep>& steps);

}  // namespace tracetest
