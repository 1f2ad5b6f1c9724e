// simrun's report: hexadecimal texts, the register lines and memory dumps,
// shared by the direct run and the run under the simulator driver.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::simrun {

// The value in upper-case hexadecimal, zero-filled to digits.
std::string hex(uint32_t value, int digits);
// The registers in the simulator's register-file order (A, F, BC, DE, HL,
// A', F', BC', DE', HL', IX, IY, I, R, ADL, MADL, MBASE, IEF1, IEF2, SPL,
// SPS, PC), four lines.
void printRegisters(std::ostream& out, const uint32_t (&registers)[22]);
// Bytes read from address, sixteen a line.
void printDump(std::ostream& out, uint32_t address, const std::vector<uint8_t>& bytes);

}  // namespace velmora::simrun
