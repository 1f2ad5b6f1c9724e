// A small instruction-level model of the Vexa instruction set, for the
// differential test against the simulator's engine.
//
// It is written from the instruction set's documented results (registers,
// flags and memory after each instruction), one switch over the opcode
// bytes, and shares nothing with the engine: no form table, no stage
// schedule, no ALU, no register table. It knows no clocks and no pipeline;
// it executes one instruction (one pass of a repeating block instruction)
// per step. It covers the instructions the differential test generates and
// reports anything else as unsupported rather than guessing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace isa {

struct Model {
  // Architectural registers. Word registers hold 24 bits; SPS 16.
  uint32_t a = 0, f = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
  uint32_t a2 = 0, f2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
  uint32_t spl = 0, sps = 0, pc = 0, i = 0, r = 0, mbase = 0;
  bool adl = false, madl = false, ief1 = false, ief2 = false;
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x1000000, 0);

  // Executes the instruction at pc. False (with why set) when the
  // instruction is outside what the model covers; the state is then
  // undefined.
  bool step();
  std::string why;

 private:
  // The instruction being executed: where it starts, where its bytes are
  // read from, its long-mode flag, its immediate width and its suffix.
  uint32_t start_ = 0, at_ = 0;
  bool long_ = false, longImmediate_ = false, suffixed_ = false, jumped_ = false;

  uint8_t fetch();
  uint32_t immediate();  // two or three bytes by the immediate width
  uint8_t read(uint32_t address) const { return memory[address & 0xFFFFFF]; }
  void write(uint32_t address, uint8_t v) { memory[address & 0xFFFFFF] = v; }
  uint32_t wordMask() const { return long_ ? 0xFFFFFF : 0xFFFF; }

  uint32_t& pair(int code);  // 0 BC, 1 DE, 2 HL (or the index register), 3 SP by mode
  uint32_t readPair(int code);
  void writePair(int code, uint32_t v);
  uint32_t readByteRegister(int code);  // 0-7: B C D E H L (HL) A
  void writeByteRegister(int code, uint32_t v);
  uint32_t memoryAddress();  // (HL) or (IX/IY+d) of the current prefix

  void push(bool onLong, uint8_t v);
  uint8_t pop(bool onLong);
  void pushWord(uint32_t v, bool onLong, int bytes);
  void setPcByMode(uint32_t v);
  void jumpTo(uint32_t v) {
    pc = v & 0xFFFFFF;
    jumped_ = true;
  }
  bool condition(int cc) const;

  uint32_t add8(uint32_t x, uint32_t y, uint32_t carry);
  uint32_t sub8(uint32_t x, uint32_t y, uint32_t carry, bool store);
  void logic8(uint32_t r, bool half);
  void alu(int op, uint32_t v);
  uint32_t rotate(int op, uint32_t v, bool full);
  void daa();
  void trap();

  bool mainPage(uint8_t op);
  bool edPage(uint8_t op);
  bool cbPage(uint8_t op, bool indexed, uint32_t address);
  bool suffixedOp(uint8_t op);
  void mixedReturn();

  int index_ = 0;  // 0 HL, 1 IX, 2 IY
  int8_t displacement_ = 0;
  bool haveDisplacement_ = false;
};

}  // namespace isa
