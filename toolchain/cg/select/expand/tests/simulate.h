// Runs expanded sequences on the simulator: each case's lines (its set-up,
// the expansion with its pseudo registers assigned fixed registers, and the
// stores of its results) go into one assembly program that ends with HALT;
// the build's vexaasm and vexalink make an image of it, simrun runs it and
// dumps the RAM, and each case's bytes are read back from its own block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "expand_fixture.h"

namespace velmora::cg::testing {

// What a run of the build's programs printed.
struct ToolOutput {
  int status = -1;
  std::string text;
};

// Assembles the program text (which must end with HALT) in a new temporary
// folder, links it for the evaluation board (code from 0, RAM at FFA000)
// and runs it on simrun, which dumps `dumpBytes` bytes of RAM from FFA000.
// The bytes come back in `ram`; the report of simrun in `report`.
bool run_program(const std::string& program, uint32_t dumpBytes, std::vector<uint8_t>* ram, std::string* report);

// The start of a program: the reset jump into 24-bit mode, the stack at the
// top of the RAM.
std::string program_start();
inline constexpr uint32_t kRamBase = 0xFFA000;
inline constexpr uint32_t kStackTop = 0xFFC000;

// A fixture whose cases become one program. A case has a block of RAM of
// its own: bytes 0-7 hold its memory inputs, 8-11 its result, 12-14 the
// stack pointer it ended with, 16-23 whatever else it stores; IX points into it, displaced by the case's shift
// so that its operands' displacements are the shift plus the offset.
struct SimFixture : ExpandFixture {
  static constexpr uint32_t kBlock = 24;
  std::string program = program_start();
  std::vector<std::vector<uint8_t>> expected;  // per case: the block as it must end
  std::vector<std::string> names;
  std::vector<std::vector<bool>> compared;  // which bytes of the block are checked
  std::vector<uint8_t> init;                // the current case's memory inputs
  int32_t shift = 0;
  CgInstr* caseStart = nullptr;

  uint32_t block(size_t i) const { return kRamBase + uint32_t(i) * kBlock; }
  uint32_t current_block() const { return block(names.size()); }

  // A line of assembly text among the case's instructions.
  void raw(const std::string& text);
  void begin_case(const std::string& name, int32_t displacement = 0);
  // An input: a new pseudo register of the width's class loaded with the
  // value, memory input k at the case's displacement, or an immediate.
  // PTR: memory at a pointer register plus 5; IND: memory at a pointer
  // register.
  enum Where { REG, MEM, IMM, PTR, IND };
  CgOperand input(int bits, Where where, uint32_t value, int k = 0);
  // A destination of the width: a new pseudo register, or memory at offset
  // 8 (MEM, PTR or IND).
  CgOperand output(int bits, Where where);
  CgOperand memory_at(int offset, Where where, IrType* type);
  // A line as the finished function writes it.
  std::string assembly_line(const CgInstr* e);
  // Stores a register result at offset 8, records the bytes expected there
  // and the stack pointer, assigns the registers and appends the case's
  // lines to the program.
  // False when the case's pseudo registers cannot all be given registers
  // (too many values live at once for the assigner, which does not spill):
  // the case's lines are dropped and the caller tries other places.
  bool end_case(const CgOperand& destination, int bits, uint32_t value);
  // Ends a case whose results the caller stored; the expected bytes by
  // offset in the block.
  bool finish_case(const std::vector<std::pair<int, uint8_t>>& bytes);
  // Runs the program and compares every case's bytes; a failure names the
  // case and shows its lines.
  void run_and_check();

  std::vector<std::string> caseText;
  std::string currentName;
};

}  // namespace velmora::cg::testing
