// Micro-operations of the instruction families: the stage actions that the
// form table names. Each is one small step of an instruction (a latch, a
// bus cycle, a unit operation, a write-back, an engine request); the table
// decides at which pipeline stage it runs. Operands come from the decoded
// record and the instruction bytes; widths follow the long-mode flag of the
// instruction.
#include "ops.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vexa::ops {

namespace {

using Rec = InstructionRecord;
using Bytes = const uint8_t*;

inline const OperandSpec* specs() { return slot().form->encoding->operands; }

bool isSuffixed(Bytes b) { return b[0] == 0x40 || b[0] == 0x49 || b[0] == 0x52 || b[0] == 0x5B; }

// The operand position that names memory (indirect, indexed or direct).
int memoryOperand() {
  const OperandSpec* s = specs();
  for (int k = 0; k < 3; ++k)
    if (s[k].kind == OperandKind::Indirect || s[k].kind == OperandKind::Indexed || s[k].kind == OperandKind::Address)
      return k;
  return 0;
}

uint32_t sext8(uint32_t v) { return uint32_t(int32_t(int8_t(uint8_t(v)))); }

// The memory address of operand k: a register (word under the long-mode
// flag) plus the sign-extended displacement, or a direct address.
inline uint32_t operandAddress(const Rec& r, Bytes b, int k) {
  const OperandSlot& s = r.operand[k];
  if (specs()[k].kind == OperandKind::Address) {
    if (isSuffixed(b)) return s.address & 0xFFFFFF;
    return s.address & (readRegister(ADL) ? 0xFFFFFFu : 0xFFFFu);
  }
  return (readWord(s.indirect) + sext8(s.displacement)) & 0xFFFFFF;
}

uint32_t memAddress(const Rec& r, Bytes b) { return operandAddress(r, b, memoryOperand()); }

// An 8-bit source operand: a register or an immediate byte.
inline uint32_t sourceByte(const Rec& r, int k) {
  const OperandSlot& s = r.operand[k];
  if (specs()[k].kind == OperandKind::Register || specs()[k].kind == OperandKind::RegisterField)
    return s.reg == kNoRegister ? 0 : readRegister(s.reg) & 0xFF;
  return s.value & 0xFF;
}

void writeByteRegister(RegisterId reg, uint32_t v) {
  if (reg != kNoRegister) writeRegister(reg, v & 0xFF);
}

uint32_t& dest() { return registerStorage[DEST]; }

// DEST into the byte register that operand k's register code names (B, C,
// D, E, H, L or A; the code of (HL) names none and writes nothing), and
// into the pair that its pair code names (BC, DE, HL, or the stack pointer
// of the instruction's mode), as a word under the long-mode flag. The
// decoder turned the code into the operand's register.
inline void writeRegisterByCode(const Rec& r, int k) { writeByteRegister(r.operand[k].reg, dest()); }
inline void writePairByCode(const Rec& r, int k) { writeWord(r.operand[k].reg, dest()); }

// The condition code of an instruction with a cc operand (0 when none).
unsigned conditionCode(const OperandSpec* s, Bytes b) {
  unsigned cc = 0;
  for (int k = 0; k < 3; ++k)
    if (s[k].kind == OperandKind::Condition) cc = (b[s[k].fieldByte] >> 3) & 7;
  return cc;
}

bool conditionHoldsFor(unsigned cc) {
  switch (cc) {
    case 0: return readRegister(Z) == 0;
    case 1: return readRegister(Z) == 1;
    case 2: return readRegister(CF) == 0;
    case 3: return readRegister(CF) == 1;
    case 4: return readRegister(V) == 0;
    case 5: return readRegister(V) == 1;
    case 6: return readRegister(S) == 0;
    default: return readRegister(S) == 1;
  }
}

bool conditionHolds(Bytes b) { return conditionHoldsFor(conditionCode(specs(), b)); }

// JR cc's own two-bit field: NZ, Z, NC, C, as the first four codes.
unsigned jrConditionCode(Bytes b) { return (b[0] >> 3) & 3; }

// PC := value by an ADL mode: all 24 bits in ADL mode, else only bits 15-0.
inline void setPcIn(uint32_t v, unsigned adl) {
  if (adl) writeRegister(PC, v & 0xFFFFFF);
  else writeRegister(PC, (readRegister(PC) & 0xFF0000) | (v & 0xFFFF));
}

void setPcByAdl(uint32_t v) { setPcIn(v, readRegister(ADL)); }

uint32_t returnAddress() { return slot().address + uint32_t(slot().length); }

// The immediate operand as the instruction's bytes hold it, low byte first:
// after a one-byte opcode from byte 1, after a prefix or a two-byte opcode
// from byte 2; three bytes in ADL mode, else two.
inline uint32_t immediateFrom(Bytes b, int first) {
  uint32_t v = b[first] | (uint32_t(b[first + 1]) << 8);
  if (readRegister(ADL)) v |= uint32_t(b[first + 2]) << 16;
  return v;
}
inline uint32_t immediateFrom1(Bytes b) { return immediateFrom(b, 1); }
inline uint32_t immediateFrom2(Bytes b) { return immediateFrom(b, 2); }

// The stack pointers are SPL and SPS; inlined where the pointer is known,
// a push or pop is a plain load and store of its word (the instruction's
// mode picks between two such copies in push and pop).
__attribute__((always_inline)) inline void pushCycle(RegisterId sp, uint32_t byte) {
  uint32_t v = (readRegister(sp) - 1) & registerAccess.entry[sp].mask;
  writeRegister(sp, v);
  writeRegister(ADDR, v);
  writeRegister(DATA_OUT, byte & 0xFF);
  busWriteCycle(v, byte);
}

__attribute__((always_inline)) inline void pushOn(RegisterId sp, uint32_t byte) {
  pushCycle(sp, byte);
  holdFetch();
}

void push(uint32_t byte) {
  if (longMode()) pushOn(SPL, byte);
  else pushOn(SPS, byte);
}

__attribute__((always_inline)) inline uint32_t popCycle(RegisterId sp) {
  uint32_t v = readRegister(sp);
  writeRegister(ADDR, v);
  busReadCycle(v);
  writeRegister(sp, (v + 1) & registerAccess.entry[sp].mask);
  return readRegister(DATA_IN);
}

__attribute__((always_inline)) inline uint32_t popFrom(RegisterId sp) {
  const uint32_t v = popCycle(sp);
  holdFetch();
  return v;
}

uint32_t pop() { return longMode() ? popFrom(SPL) : popFrom(SPS); }

__attribute__((always_inline)) inline void aluOnA(int code, uint32_t a, uint32_t b, bool writeBack) {
  aluOperate(a, b, dest(), code);
  if (writeBack) writeRegister(A, dest());
}

}  // namespace

// clang-format off
#define OP(name) void mo_##name(const Rec& r, Bytes b, uint8_t phase)
#define UNUSED (void)r, (void)b, (void)phase

OP(nop) { UNUSED; }
OP(hold) { UNUSED; holdFetch(); }
OP(skipShort) { UNUSED; skipStageInShortMode(); }
OP(skipShort2) { UNUSED; skipStageInShortMode(); skipStageInShortMode(); }
OP(advance) { UNUSED; adjustStage(1); }
OP(redirect) { UNUSED; redirectToPC(); }

// 8-bit accumulator operations.

#define ALU_OPS(Name, code, wb)                                                      \
  OP(alu##Name) {                                                                    \
    UNUSED;                                                                          \
    writeRegister(SRC1, sourceByte(r, 1));                                           \
    writeRegister(SRC0, readRegister(A));                                            \
    aluOnA(code, readRegister(SRC0), readRegister(SRC1), wb);                        \
  }                                                                                  \
  OP(alu##Name##Mem) {                                                               \
    UNUSED;                                                                          \
    if (code == 7 || code == 9) writeRegister(SRC1, readRegister(DATA_IN));          \
    aluOnA(code, readRegister(SRC0), readRegister(DATA_IN), wb);                     \
  }
ALU_OPS(Add, 1, true)
ALU_OPS(Adc, 2, true)
ALU_OPS(Sub, 7, true)
ALU_OPS(Sbc, 9, true)
ALU_OPS(And, 14, true)
ALU_OPS(Or, 15, true)
ALU_OPS(Xor, 16, true)
ALU_OPS(Cp, 8, false)
ALU_OPS(Tst, 14, false)

OP(aluLatch) {
  UNUSED;
  writeRegister(SRC0, readRegister(A));
  writeRegister(SRC1, sourceByte(r, 1));
}
OP(aluOrLatched) { UNUSED; aluOnA(15, readRegister(SRC0), readRegister(SRC1), true); }
OP(aluMemRead) {
  UNUSED;
  writeRegister(SRC0, readRegister(A));
  uint32_t a = memAddress(r, b);
  writeRegister(ADDR, a);
  memoryRead(a);
}

// Increment and decrement.

OP(incByte) {
  UNUSED;
  writeRegister(SRC0, sourceByte(r, 0));
  aluOperate(readRegister(SRC0), 1, dest(), 20);
  writeRegisterByCode(r, 0);
}
OP(decByte) {
  UNUSED;
  writeRegister(SRC0, sourceByte(r, 0));
  aluOperate(readRegister(SRC0), 1, dest(), 17);
  writeRegisterByCode(r, 0);
}
OP(memRead) {
  UNUSED;
  uint32_t a = memAddress(r, b);
  writeRegister(ADDR, a);
  memoryRead(a);
}
OP(memReadSource) {
  UNUSED;
  uint32_t a = operandAddress(r, b, 1);
  writeRegister(ADDR, a);
  memoryRead(a);
}
OP(incMem) { UNUSED; aluOperate(readRegister(DATA_IN), 1, dest(), 20); holdFetch(); }
OP(decMem) { UNUSED; aluOperate(readRegister(DATA_IN), 1, dest(), 17); holdFetch(); }
OP(memWriteDest) {
  UNUSED;
  writeRegister(DATA_OUT, dest());
  memoryWrite(readRegister(ADDR), readRegister(DATA_OUT));
}
OP(memWriteDataIn) {
  UNUSED;
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  memoryWrite(readRegister(ADDR), readRegister(DATA_OUT));
}
OP(incWord) {
  UNUSED;
  writeRegister(SRC1, readWord(r.operand[0].reg));
  aluOperate(readRegister(SRC1), 1, dest(), 22);
  writePairByCode(r, 0);
}
OP(decWord) {
  UNUSED;
  writeRegister(SRC1, readWord(r.operand[0].reg));
  aluOperate(readRegister(SRC1), 1, dest(), 19);
  writePairByCode(r, 0);
}

// Word arithmetic.

#define WORD_OP(name, code)                                \
  OP(name) {                                               \
    UNUSED;                                                \
    writeRegister(SRC1, readWord(r.operand[1].reg));       \
    writeRegister(SRC0, readWord(r.operand[0].reg));       \
    aluOperate(readRegister(SRC0), readRegister(SRC1), dest(), code); \
    writePairByCode(r, 0);                                 \
  }
WORD_OP(addWord, 5)
WORD_OP(adcWord, 6)
WORD_OP(sbcWord, 13)

OP(mltStart) {
  UNUSED;
  writeRegister(SRC1, readWord(r.operand[0].reg));
  uint32_t v = readRegister(SRC1);
  multiply8(v >> 8, v, dest(), 1);
  holdFetch();
}
OP(mltWrite) { UNUSED; writePairByCode(r, 0); }

// Accumulator and flag operations; CPU control.

OP(neg) {
  UNUSED;
  writeRegister(SRC1, readRegister(A));
  aluOnA(7, 0, readRegister(SRC1), true);
}
OP(cplLatch) { UNUSED; writeRegister(SRC0, readRegister(A)); }
OP(cpl) {
  UNUSED;
  writeRegister(A, ~readRegister(SRC0) & 0xFF);
  writeRegister(HC, 1);
  writeRegister(N, 1);
}
OP(daa) { UNUSED; decimalAdjust(); }
OP(scf) {
  UNUSED;
  writeRegister(CF, 1);
  writeRegister(HC, 0);
  writeRegister(N, 0);
}
OP(ccf) {
  UNUSED;
  uint32_t c = readRegister(CF);
  writeRegister(HC, c);
  writeRegister(N, 0);
  writeRegister(CF, c ^ 1);
}
OP(ei) {
  UNUSED;
  setInterruptEnable(1, 1);
  delayInterrupts();
}
OP(di) {
  UNUSED;
  setInterruptEnable(0, 0);
}
OP(stmix) { UNUSED; writeRegister(MADL, 1); }
OP(rsmix) { UNUSED; writeRegister(MADL, 0); }

// Rotates, shifts and bit operations.

#define ROT_OPS(Name, code)                                       \
  OP(rot##Name##Reg) {                                            \
    UNUSED;                                                       \
    writeRegister(SRC0, sourceByte(r, 0));                        \
    rotateShift(readRegister(SRC0) & 0xFF, dest(), code);         \
    writeRegisterByCode(r, 0);                                    \
  }                                                               \
  OP(rot##Name##Mem) {                                            \
    UNUSED;                                                       \
    rotateShift(readRegister(DATA_IN), dest(), code);             \
    holdFetch();                                                  \
  }
ROT_OPS(Rlc, 3)
ROT_OPS(Rl, 1)
ROT_OPS(Rrc, 7)
ROT_OPS(Rr, 5)
ROT_OPS(Sla, 9)
ROT_OPS(Sra, 10)
ROT_OPS(Srl, 11)

#define ROT_A(Name, code)                           \
  OP(rot##Name##A) {                                \
    UNUSED;                                         \
    writeRegister(SRC0, readRegister(A));           \
    rotateShift(readRegister(A), dest(), code);     \
    writeRegister(A, dest());                       \
  }
ROT_A(Rlca, 4)
ROT_A(Rla, 2)
ROT_A(Rrca, 8)
ROT_A(Rra, 6)

namespace {
void bitTest(uint32_t v, uint32_t bit) {
  writeRegister(Z, ((v >> bit) & 1) ^ 1);
  writeRegister(HC, 1);
  writeRegister(N, 0);
}
}  // namespace

OP(bitReg) {
  UNUSED;
  writeRegister(SRC0, sourceByte(r, 1));
  bitTest(readRegister(SRC0), r.operand[0].value & 7);
}
OP(bitMem) { UNUSED; bitTest(readRegister(DATA_IN), r.operand[0].value & 7); }
OP(setReg) {
  UNUSED;
  writeRegister(SRC0, sourceByte(r, 1));
  dest() = readRegister(SRC0) | (1u << (r.operand[0].value & 7));
  writeByteRegister(r.operand[1].reg, dest());
}
OP(resReg) {
  UNUSED;
  writeRegister(SRC0, sourceByte(r, 1));
  dest() = readRegister(SRC0) & ~(1u << (r.operand[0].value & 7));
  writeByteRegister(r.operand[1].reg, dest());
}
OP(setMem) {
  UNUSED;
  writeRegister(DATA_OUT, readRegister(DATA_IN) | (1u << (r.operand[0].value & 7)));
  memoryWrite(readRegister(ADDR), readRegister(DATA_OUT));
}
OP(resMem) {
  UNUSED;
  writeRegister(DATA_OUT, readRegister(DATA_IN) & ~(1u << (r.operand[0].value & 7)));
  memoryWrite(readRegister(ADDR), readRegister(DATA_OUT));
}

namespace {
void digitFlags() {
  uint32_t a = readRegister(A);
  writeRegister(S, a >> 7);
  writeRegister(N, 0);
  writeRegister(HC, 0);
  writeRegister(Z, a == 0);
  dest() = a;
  writeRegister(V, evenParity(a));
  holdFetch();
}
}  // namespace

OP(rld) {
  UNUSED;
  uint32_t a = readRegister(A), m = readRegister(DATA_IN);
  writeRegister(A, (a & 0xF0) | (m >> 4));
  writeRegister(DATA_IN, ((m << 4) & 0xF0) | (a & 0x0F));
  digitFlags();
}
OP(rrd) {
  UNUSED;
  uint32_t a = readRegister(A), m = readRegister(DATA_IN);
  writeRegister(A, (a & 0xF0) | (m & 0x0F));
  writeRegister(DATA_IN, ((a & 0x0F) << 4) | (m >> 4));
  digitFlags();
}

// 8-bit loads.

OP(ldRR) {
  (void)b;
  if (phase == 0) {
    if (specs()[1].kind != OperandKind::Immediate) writeRegister(SRC1, sourceByte(r, 1));
    dest() = sourceByte(r, 1);
    writeRegisterByCode(r, 0);
  } else {
    writeRegister(SRC0, sourceByte(r, 0));
  }
}
OP(ldByte) { UNUSED; writeByteRegister(r.operand[0].reg, sourceByte(r, 1)); }
OP(ldRegFromHL) {
  if (phase == 0) {
    uint32_t a = operandAddress(r, b, 1);
    writeRegister(ADDR, a);
    memoryRead(a);
    dest() = readRegister(DATA_IN);
  } else {
    writeRegister(SRC0, sourceByte(r, 0));
  }
}
OP(writeDestReg) { UNUSED; writeRegisterByCode(r, 0); }
OP(ldByteFromMem) {
  UNUSED;
  uint32_t a = operandAddress(r, b, 1);
  writeRegister(ADDR, a);
  memoryRead(a);
  writeByteRegister(r.operand[0].reg, readRegister(DATA_IN));
}
OP(ldByteFromDataIn) { UNUSED; writeByteRegister(r.operand[0].reg, readRegister(DATA_IN)); }
OP(stByte) {
  UNUSED;
  uint32_t a = operandAddress(r, b, 0);
  writeRegister(ADDR, a);
  writeRegister(DATA_OUT, sourceByte(r, 1));
  memoryWrite(a, readRegister(DATA_OUT));
}
OP(latchByteSrc0) { UNUSED; writeRegister(SRC0, sourceByte(r, 1)); }
OP(stByteSrc0) {
  UNUSED;
  uint32_t a = operandAddress(r, b, 0);
  writeRegister(ADDR, a);
  writeRegister(DATA_OUT, readRegister(SRC0) & 0xFF);
  memoryWrite(a, readRegister(DATA_OUT));
}

// Word loads.

OP(ldWordImm) {
  UNUSED;
  const OperandSlot& s = r.operand[1];
  RegisterId reg = r.operand[0].reg;
  if (specs()[1].dataBytes == 2 && reg != SP) {
    // A two-byte immediate writes only the low 16 bits.
    writeRegister(reg, (readRegister(reg) & ~0xFFFFu) | (s.value & 0xFFFF));
  } else {
    writeWord(reg, s.value);
  }
}
// The unsuffixed loads: LD rr,nn and LD SP,nn take the immediate after the
// opcode, LD IX,nn and LD IY,nn after the index prefix.
OP(ldWordImm1) { UNUSED; writeWord(r.operand[0].reg, immediateFrom1(b)); }
OP(ldWordImm2) { UNUSED; writeWord(r.operand[0].reg, immediateFrom2(b)); }
OP(ldSpFromReg) { UNUSED; writeWord(SP, readWord(r.operand[1].reg)); }

OP(rdWord0) {
  UNUSED;
  uint32_t a = operandAddress(r, b, 1);
  writeRegister(ADDR, a);
  memoryRead(a);
  writeByteOf(r.operand[0].reg, 0, readRegister(DATA_IN));
}
namespace {
void readNext(const Rec& r, int k) {
  uint32_t a = (readRegister(ADDR) + 1) & 0xFFFFFF;
  writeRegister(ADDR, a);
  memoryRead(a);
  writeByteOf(r.operand[0].reg, k, readRegister(DATA_IN));
}
void writeNext(int k) {
  uint32_t a = (readRegister(ADDR) + 1) & 0xFFFFFF;
  writeRegister(ADDR, a);
  writeRegister(DATA_OUT, byteOf(readRegister(SRC1), k));
  memoryWrite(a, readRegister(DATA_OUT));
}
}  // namespace
OP(rdWord1) { UNUSED; readNext(r, 1); }
OP(rdWord1Short) { UNUSED; readNext(r, 1); skipStageInShortMode(); }
OP(rdWord2) { UNUSED; readNext(r, 2); }
OP(latchWord) { UNUSED; writeRegister(SRC1, readWord(r.operand[1].reg)); }
OP(wrWord0) {
  UNUSED;
  writeRegister(SRC1, readWord(r.operand[1].reg));
  uint32_t a = operandAddress(r, b, 0);
  writeRegister(ADDR, a);
  writeRegister(DATA_OUT, byteOf(readRegister(SRC1), 0));
  memoryWrite(a, readRegister(DATA_OUT));
}
OP(wrWord1) { UNUSED; writeNext(1); }
OP(wrWord1Short) { UNUSED; writeNext(1); skipStageInShortMode(); }
OP(wrWord2) { UNUSED; writeNext(2); }

// Special registers.

namespace {
void transferFlags(bool zero, bool sign) {
  writeRegister(Z, zero);
  writeRegister(S, sign);
  writeRegister(HC, 0);
  writeRegister(V, readRegister(IEF2));
  writeRegister(N, 0);
}
}  // namespace

OP(ldAI) {
  UNUSED;
  uint32_t i = readRegister(I);
  writeRegister(A, i & 0xFF);
  transferFlags(i == 0, (i >> 7) & 1);
}
OP(ldAR) {
  UNUSED;
  uint32_t v = readRegister(R);
  writeRegister(A, v);
  transferFlags(v == 0, v >> 7);
}
OP(ldHLI) {
  UNUSED;
  uint32_t i = readRegister(I);
  writeWord(HL, i);
  transferFlags(i == 0, (i >> 15) & 1);
}
OP(ldIA) { UNUSED; writeRegister(I, readRegister(A)); }
OP(ldIHL) { UNUSED; writeRegister(I, readRegister(HL) & 0xFFFF); }
OP(ldRA) { UNUSED; writeRegister(R, readRegister(A)); }
OP(ldAMB) {
  UNUSED;
  if (readRegister(ADL)) writeRegister(A, readRegister(MB));
}
OP(ldMBA) { UNUSED; writeRegister(MBASE, readRegister(A)); }

// Exchanges.

OP(exAF) {
  UNUSED;
  uint32_t a = readRegister(A), f = readRegister(F);
  writeRegister(A, readRegister(A_P));
  writeRegister(F, readRegister(F_P));
  writeRegister(A_P, a);
  writeRegister(F_P, f);
}
OP(exDEHL) {
  UNUSED;
  writeRegister(SRC0, readWord(DE));
  writeRegister(SRC1, readWord(HL));
  writeWord(HL, readRegister(SRC0));
  writeWord(DE, readRegister(SRC1));
}
OP(exx) {
  UNUSED;
  const RegisterId pairs[3][2] = {{BC, BC_P}, {DE, DE_P}, {HL, HL_P}};
  for (const auto& p : pairs) {
    writeRegister(SRC0, readWord(p[0]));
    writeWord(p[0], readRegister(p[1]));
    writeRegister(p[1], readRegister(SRC0));
  }
}
namespace {
void exReadAt(uint32_t a) {
  writeRegister(ADDR, a);
  memoryRead(a);
}
void exSwap(const Rec& r, int k) {
  RegisterId reg = r.operand[1].reg;
  writeRegister(DATA_OUT, byteOf(readRegister(reg), k));
  writeByteOf(reg, k, readRegister(DATA_IN));
  memoryWrite(readRegister(ADDR), readRegister(DATA_OUT));
}
}  // namespace
OP(exRead0) { UNUSED; exReadAt(readRegister(stackPointer())); }
OP(exRead1) { UNUSED; exReadAt((readRegister(ADDR) + 1) & 0xFFFFFF); }
OP(exRead2) { UNUSED; exReadAt((readRegister(ADDR) + 1) & 0xFFFFFF); }
OP(exSwap0) { UNUSED; exSwap(r, 0); }
OP(exSwap1Short) {
  UNUSED;
  exSwap(r, 1);
  skipStageInShortMode();
  skipStageInShortMode();
}
OP(exSwap1) { UNUSED; exSwap(r, 1); }
OP(exSwap1S) {
  UNUSED;
  exSwap(r, 1);
  adjustStage(2);
}
OP(exSwap2) { UNUSED; exSwap(r, 2); }

// Address loads.

OP(leaSame) {
  UNUSED;
  RegisterId reg = r.operand[0].reg;
  uint32_t d = sext8(r.operand[1].offset);
  if (longMode())
    writeRegister(reg, (readRegister(reg) + d) & 0xFFFFFF);
  else
    writeRegister(reg, (readRegister(reg) & 0xFF0000) | ((readRegister(reg) + d) & 0xFFFF));
}
OP(leaCross) {
  UNUSED;
  writeWord(r.operand[0].reg, readWord(r.operand[1].reg) + sext8(r.operand[1].offset));
}
OP(leaPair) {
  UNUSED;
  dest() = (readWord(r.operand[1].reg) + sext8(r.operand[1].offset)) & 0xFFFFFF;
  writePairByCode(r, 0);
}

// Stack: push, pop, push effective address.

OP(pushLatch) { UNUSED; writeRegister(SRC0, readWord(r.operand[0].reg)); }
OP(pushLatchAdvance) {
  UNUSED;
  writeRegister(SRC0, readWord(r.operand[0].reg));
  adjustStage(1);
}
OP(pushUpperLatch) {
  UNUSED;
  writeRegister(SRC0, readWord(r.operand[0].reg));
  push(byteOf(readRegister(SRC0), 2));
}
OP(pushHigh) { UNUSED; push(byteOf(readRegister(SRC0), 1)); }
// In 16-bit mode the step that latches the source was skipped: latch it
// here, as PEA does, so the two low bytes pushed are the register's.
OP(pushHighLatchShort) {
  UNUSED;
  if (!longMode()) writeRegister(SRC0, readWord(r.operand[0].reg));
  push(byteOf(readRegister(SRC0), 1));
}
OP(pushLow) { UNUSED; push(byteOf(readRegister(SRC0), 0)); }
OP(popLow) { UNUSED; writeByteOf(r.operand[0].reg, 0, pop()); }
OP(popHigh) { UNUSED; writeByteOf(r.operand[0].reg, 1, pop()); }
OP(popHighShort) {
  UNUSED;
  writeByteOf(r.operand[0].reg, 1, pop());
  skipStageInShortMode();
}
OP(popHighAdvance) {
  UNUSED;
  writeByteOf(r.operand[0].reg, 1, pop());
  adjustStage(1);
}
OP(popUpper) { UNUSED; writeByteOf(r.operand[0].reg, 2, pop()); }
namespace {
void latchEffectiveAddress(const Rec& r) {
  writeRegister(SRC0, (readWord(r.operand[0].reg) + sext8(r.operand[0].offset)) & wordMask());
}
}  // namespace
OP(peaUpper) {
  UNUSED;
  latchEffectiveAddress(r);
  push(byteOf(readRegister(SRC0), 2));
}
OP(peaHigh) {
  UNUSED;
  if (!longMode()) latchEffectiveAddress(r);
  push(byteOf(readRegister(SRC0), 1));
}

// Jumps.

OP(condition) {
  UNUSED;
  if (!conditionHolds(b)) retireToNext();
}
OP(conditionSkipShort) {
  UNUSED;
  if (!conditionHolds(b)) {
    retireToNext();
    return;
  }
  skipStageInShortMode();
}
OP(jpConditionShort) {
  UNUSED;
  if (readRegister(ADL)) return;
  if (!conditionHolds(b)) {
    retireToNext();
    return;
  }
  skipStageInShortMode();
}
OP(jpImm) {
  UNUSED;
  setPcByAdl(immediateFrom1(b));
  redirectToPC();
}
OP(jpReg) {
  UNUSED;
  RegisterId reg = r.operand[1].indirect;
  if (readRegister(ADL))
    writeRegister(PC, readWord(reg) & 0xFFFFFF);
  else
    writeRegister(PC, (readRegister(PC) & 0xFF0000) | (readRegister(reg) & 0xFFFF));
  redirectToPC();
}
OP(jpLilImm) {
  UNUSED;
  writeRegister(ADL, 1);
  writeRegister(PC, r.operand[1].value & 0xFFFFFF);
  redirectToPC();
}
OP(jpLilReg) {
  UNUSED;
  writeRegister(ADL, 1);
  writeRegister(PC, readRegister(r.operand[1].indirect) & 0xFFFFFF);
  redirectToPC();
}
namespace {
void jumpShort(uint32_t low16) {
  writeRegister(PC, (readRegister(MBASE) << 16) | (low16 & 0xFFFF));
  writeRegister(ADL, 0);
}
}  // namespace
OP(jpSisImm) {
  UNUSED;
  jumpShort(r.operand[1].value);
  redirectToPC();
}
OP(jpSisReg) {
  UNUSED;
  jumpShort(readRegister(r.operand[1].indirect));
  redirectToPC();
}
OP(jrCondition) {
  UNUSED;
  if (!conditionHoldsFor(jrConditionCode(b))) retireToNext();
}
OP(jrJump) {
  UNUSED;
  setPcByAdl(r.operand[1].value);
  redirectToPC();
}
OP(djnz) {
  UNUSED;
  uint32_t v = (readRegister(B) - 1) & 0xFF;
  writeRegister(B, v);
  if (v != 0) {
    setPcByAdl(r.operand[0].value);
    redirectToPC();
  }
}

// Calls, returns, restarts.

OP(callPushUpper) { UNUSED; push(byteOf(returnAddress(), 2)); }
OP(callPushUpperCondition) {
  UNUSED;
  if (!conditionHolds(b)) {
    retireToNext();
    return;
  }
  push(byteOf(returnAddress(), 2));
}
OP(callPushHigh) { UNUSED; push(byteOf(returnAddress(), 1)); }
OP(callPushHighCondition) {
  UNUSED;
  if (!readRegister(ADL) && !conditionHolds(b)) {
    retireToNext();
    return;
  }
  push(byteOf(returnAddress(), 1));
}
OP(callPushLowJump) {
  UNUSED;
  push(byteOf(returnAddress(), 0));
  setPcByAdl(immediateFrom1(b));
  redirectToPC();
}
OP(mixedPushUpper) {
  UNUSED;
  pushOn(SPL, byteOf(returnAddress(), 2));
  dest() = 3;
}
OP(mixedPushHighSpl) {
  UNUSED;
  if (!readRegister(ADL)) dest() = 2;
  pushOn(SPL, byteOf(returnAddress(), 1));
}
OP(mixedPushHighSps) {
  UNUSED;
  if (!readRegister(ADL)) dest() = 2;
  pushOn(SPS, byteOf(returnAddress(), 1));
}
OP(mixedPushLowSpl) { UNUSED; pushOn(SPL, byteOf(returnAddress(), 0)); }
OP(mixedPushLowSps) { UNUSED; pushOn(SPS, byteOf(returnAddress(), 0)); }
OP(callMixedJumpLong) {
  UNUSED;
  pushOn(SPL, dest() & 0xFF);
  writeRegister(ADL, 1);
  writeRegister(PC, r.operand[1].value & 0xFFFFFF);
  redirectToPC();
}
OP(callMixedJumpShort) {
  UNUSED;
  pushOn(SPL, dest() & 0xFF);
  jumpShort(r.operand[1].value);
  redirectToPC();
}
OP(rstPushUpper) { UNUSED; push(byteOf(returnAddress(), 2)); }
OP(rstPushHigh) { UNUSED; push(byteOf(returnAddress(), 1)); }
OP(rstPushLowJump) {
  UNUSED;
  push(byteOf(returnAddress(), 0));
  setPcByAdl(b[0] & 0x38);
  redirectToPC();
}
OP(rstMixedJumpLong) {
  UNUSED;
  pushOn(SPL, dest() & 0xFF);
  writeRegister(ADL, 1);
  writeRegister(PC, b[1] & 0x38);
  redirectToPC();
}
// A restart into 16-bit mode stays in the page MBASE names, as every other
// transfer into that mode does; clearing bits 23-16 would leave the program
// for page 0, where its restart handlers are not.
OP(rstMixedJumpShort) {
  UNUSED;
  pushOn(SPL, dest() & 0xFF);
  jumpShort(b[1] & 0x38);
  redirectToPC();
}
OP(retCondition) {
  UNUSED;
  if (!conditionHolds(b)) {
    holdFetch();
    retireToNext();
  }
}
OP(retPopLow) { UNUSED; writeByteOf(PC, 0, pop()); }
OP(retPopHighShort) {
  UNUSED;
  writeByteOf(PC, 1, pop());
  skipStageInShortMode();
}
OP(retPopUpper) { UNUSED; writeByteOf(PC, 2, pop()); }
OP(retnRedirect) {
  UNUSED;
  setInterruptEnable(readRegister(IEF2), readRegister(IEF2));
  redirectToPC();
}
OP(retMixedPopMarker) { UNUSED; dest() = popFrom(SPL); }
OP(retMixedPopLowSpl) { UNUSED; writeByteOf(PC, 0, popFrom(SPL)); }
OP(retMixedPopLowSps) { UNUSED; writeByteOf(PC, 0, popFrom(SPS)); }
namespace {
void mixedHigh(RegisterId sp) {
  writeByteOf(PC, 1, popFrom(sp));
  writeByteOf(PC, 2, readRegister(MBASE));
  writeRegister(ADL, (dest() & 0xFF) == 3 ? 1 : 0);
  skipStageInShortMode();
}
}  // namespace
OP(retMixedPopHighSpl) { UNUSED; mixedHigh(SPL); }
OP(retMixedPopHighSps) { UNUSED; mixedHigh(SPS); }
OP(retMixedPopUpper) { UNUSED; writeByteOf(PC, 2, popFrom(SPL)); }

// Block transfer and search.

namespace {
void stepPointer(RegisterId reg, int by) { writeWord(reg, readWord(reg) + uint32_t(by)); }
void blockRead(int dir) {
  uint32_t a = readWord(HL);
  writeRegister(ADDR, a);
  stepPointer(HL, dir);
  memoryRead(a);
}
void blockWrite(int dir, bool repeat) {
  uint32_t a = readWord(DE);
  writeRegister(ADDR, a);
  stepPointer(DE, dir);
  stepPointer(BC, -1);
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  memoryWrite(a, readRegister(DATA_OUT));
  bool more = readWord(BC) != 0;
  if (repeat && more) adjustStage(-3);
  writeRegister(V, more);
  writeRegister(HC, 0);
  writeRegister(N, 0);
}
void blockCompare() {
  stepPointer(BC, -1);
  uint32_t c = readRegister(CF);
  aluOperate(readRegister(A), readRegister(DATA_IN), dest(), 8);
  writeRegister(CF, c);
  writeRegister(V, readWord(BC) != 0);
}
}  // namespace
OP(ldxReadInc) { UNUSED; blockRead(1); }
OP(ldxReadDec) { UNUSED; blockRead(-1); }
OP(ldxWriteInc) { UNUSED; blockWrite(1, false); }
OP(ldxWriteDec) { UNUSED; blockWrite(-1, false); }
OP(ldxWriteIncRepeat) { UNUSED; blockWrite(1, true); }
OP(ldxWriteDecRepeat) { UNUSED; blockWrite(-1, true); }
OP(cpxReadInc) { UNUSED; blockRead(1); }
OP(cpxReadDec) { UNUSED; blockRead(-1); }
OP(cpxCompare) { UNUSED; blockCompare(); }
OP(cpxCompareHold) {
  UNUSED;
  blockCompare();
  holdFetch();
}
OP(cpxRepeat) {
  UNUSED;
  if (readWord(BC) != 0 && readRegister(Z) == 0) adjustStage(-3);
  holdFetch();
}

// Port instructions.

OP(inAnStart) {
  UNUSED;
  uint32_t n = r.operand[1].address & 0xFF;
  writeRegister(SRC1, n);
  uint32_t port = readRegister(A) * 256 + n;
  writeRegister(ADDR, port);
  ioCycle(port, 0, DATA_IN, PortCycle::Read);
}
OP(inAnFinish) { UNUSED; writeRegister(A, readRegister(DATA_IN)); }
OP(inRCStart) {
  UNUSED;
  writeRegister(SRC1, readRegister(B) * 256 + readRegister(C));
  writeRegister(ADDR, readRegister(SRC1));
  ioCycle(readRegister(SRC1), 0, DATA_IN, PortCycle::Read);
  dest() = readRegister(DATA_IN);
}
OP(in0Start) { UNUSED; writeRegister(SRC1, r.operand[1].address & 0xFF); }
OP(in0Finish) {
  UNUSED;
  writeRegister(ADDR, readRegister(SRC1));
  ioCycle(readRegister(SRC1), 0, DATA_IN, PortCycle::Read);
  dest() = readRegister(DATA_IN);
  writeRegisterByCode(r, 0);
}
OP(outNA) {
  UNUSED;
  writeRegister(SRC0, readRegister(A) * 256 + (r.operand[0].address & 0xFF));
  writeRegister(ADDR, readRegister(SRC0));
  writeRegister(DATA_OUT, readRegister(A));
  ioCycle(readRegister(SRC0), readRegister(DATA_OUT), DATA_IN, PortCycle::Write);
}
OP(outCR) {
  UNUSED;
  writeRegister(SRC1, sourceByte(r, 1));
  writeRegister(SRC0, readRegister(B) * 256 + readRegister(C));
  writeRegister(ADDR, readRegister(SRC0));
  writeRegister(DATA_OUT, readRegister(SRC1) & 0xFF);
  ioCycle(readRegister(SRC0), readRegister(DATA_OUT), DATA_IN, PortCycle::Write);
}
OP(out0) {
  UNUSED;
  writeRegister(ADDR, r.operand[0].address & 0xFF);
  writeRegister(DATA_OUT, sourceByte(r, 1));
  ioCycle(readRegister(ADDR), readRegister(DATA_OUT), DATA_IN, PortCycle::Write);
}
OP(tstio) {
  UNUSED;
  writeRegister(SRC0, readRegister(C));
  writeRegister(SRC1, r.operand[0].value & 0xFF);
  aluOperate(readRegister(SRC0), readRegister(SRC1), dest(), 14);
}

// Block input and output.

namespace {
uint32_t portBC() { return readRegister(B) * 256 + readRegister(C); }
uint32_t portDE() { return readRegister(D) * 256 + readRegister(E); }
uint32_t portC() { return readRegister(C); }

void bioPortRead(uint32_t port) {
  writeRegister(ADDR, port);
  ioCycle(port, 0, DATA_IN, PortCycle::Read);
}
void bioPortWrite(uint32_t port) {
  writeRegister(ADDR, port);
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  ioCycle(port, readRegister(DATA_OUT), DATA_IN, PortCycle::Write);
}

// Counter and pointer step of a block I/O form: which counter (B or BC),
// whether C or DE moves with HL, and the direction.
enum Counter { kByteB, kWordBC };
void bioCount(Counter counter, int dir, bool stepC, bool stepDE) {
  bool zero;
  if (counter == kByteB) {
    uint32_t b = (readRegister(B) - 1) & 0xFF;
    writeRegister(B, b);
    zero = b == 0;
  } else {
    stepPointer(BC, -1);
    zero = readWord(BC) == 0;
  }
  if (stepC) writeRegister(C, (readRegister(C) + uint32_t(dir)) & 0xFF);
  if (stepDE) stepPointer(DE, dir);
  stepPointer(HL, dir);
  writeRegister(N, readRegister(DATA_OUT) >> 7);
  writeRegister(Z, zero);
}
}  // namespace

OP(bioPortReadBC) { UNUSED; bioPortRead(portBC()); }
OP(bioPortReadDE) { UNUSED; bioPortRead(portDE()); }
OP(bioPortReadC) { UNUSED; bioPortRead(portC()); }
OP(bioPortWriteBC) { UNUSED; bioPortWrite(portBC()); }
OP(bioPortWriteDE) { UNUSED; bioPortWrite(portDE()); }
OP(bioPortWriteC) { UNUSED; bioPortWrite(portC()); }
OP(bioMemRead) {
  UNUSED;
  uint32_t a = readWord(HL);
  writeRegister(ADDR, a);
  memoryRead(a);
}
OP(bioMemWrite) {
  UNUSED;
  uint32_t a = readWord(HL);
  writeRegister(ADDR, a);
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  memoryWrite(a, readRegister(DATA_OUT));
}
OP(indLatch) {
  UNUSED;
  writeRegister(SRC0, readWord(HL));
  writeRegister(SRC1, portBC());
}
OP(indPortRead) { UNUSED; bioPortRead(readRegister(SRC1)); }
OP(indMemWrite) {
  UNUSED;
  writeRegister(ADDR, readRegister(SRC0));
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  memoryWrite(readRegister(SRC0), readRegister(DATA_OUT));
}
// clang-format on

#define BIO_COUNT(M, counter, dir, c, de) \
  OP(bioCount##M) {                       \
    UNUSED;                               \
    bioCount(counter, dir, c, de);        \
  }
BIO_COUNT(INI, kByteB, 1, false, false)
BIO_COUNT(INIR, kByteB, 1, false, false)
BIO_COUNT(OUTI, kByteB, 1, false, false)
BIO_COUNT(OTIR, kByteB, 1, false, false)
BIO_COUNT(IND, kByteB, -1, false, false)
BIO_COUNT(INDR, kByteB, -1, false, false)
BIO_COUNT(OUTD, kByteB, -1, false, false)
BIO_COUNT(OTDR, kByteB, -1, false, false)
BIO_COUNT(INI2, kByteB, 1, true, false)
BIO_COUNT(OUTI2, kByteB, 1, true, false)
BIO_COUNT(INIM, kByteB, 1, true, false)
BIO_COUNT(INIMR, kByteB, 1, true, false)
BIO_COUNT(OTIM, kByteB, 1, true, false)
BIO_COUNT(OTIMR, kByteB, 1, true, false)
BIO_COUNT(IND2, kByteB, -1, true, false)
BIO_COUNT(OUTD2, kByteB, -1, true, false)
BIO_COUNT(INDM, kByteB, -1, true, false)
BIO_COUNT(INDMR, kByteB, -1, true, false)
BIO_COUNT(OTDM, kByteB, -1, true, false)
BIO_COUNT(OTDMR, kByteB, -1, true, false)
BIO_COUNT(INI2R, kWordBC, 1, false, true)
BIO_COUNT(OTI2R, kWordBC, 1, false, true)
BIO_COUNT(IND2R, kWordBC, -1, false, true)
BIO_COUNT(OTD2R, kWordBC, -1, false, true)
BIO_COUNT(INIRX, kWordBC, 1, false, false)
BIO_COUNT(OTIRX, kWordBC, 1, false, false)
BIO_COUNT(INDRX, kWordBC, -1, false, false)
BIO_COUNT(OTDRX, kWordBC, -1, false, false)

// ---------------------------------------------------------------------------
// Bound actions for the segment replay.
//
// A replayed segment runs the stage actions of instructions whose units,
// address and mode its fetch tests have shown to be the recorded ones, so
// what an action works out from its instruction alone (the byte a call
// pushes, a jump's target, a condition code, an operand's register) is the
// same at every replay, and so is the ADL mode it runs in. For the actions
// of branches, calls and returns and of the register operations that loop
// bodies are made of, the binding works that out once, when the segment is
// compiled, and the replay runs the bound action instead of the action: the
// same register and memory work, and of the engine services only what they
// do beyond the request block (a replay leaves the block, and with it the
// hold and the stage adjustments, to the recording). A bound action of a
// conditional operation tests the condition first; where it does not go
// the recorded way, the bound action changes nothing and returns false, and
// the replay calls the action itself, whose request log tells the
// difference.

namespace {

constexpr uint64_t logOf(std::initializer_list<uint64_t> codes) {
  uint64_t log = 1;
  for (const uint64_t c : codes) log = log << 4 | c;
  return log;
}
constexpr uint64_t kAskedNothing = 1;
constexpr uint64_t kAskedHold = logOf({kLogHold});
constexpr uint64_t kAskedSkip = logOf({kLogSkipStage});
constexpr uint64_t kAskedRetireToNext = logOf({kLogRetireToNext});
constexpr uint64_t kAskedRedirect = logOf({kLogFlush, kLogRedirect});

// What an action asks for that only skips stages in 16-bit mode.
constexpr uint64_t skipsIn(unsigned adl, uint64_t then, int skips) {
  if (adl) return then;
  for (int i = 0; i < skips; ++i) then = then << 4 | kLogSkipStage;
  return then;
}

bool boundRedirect(const BoundAction&) {
  redirectBeyondRequests();
  return true;
}

// The jump's PC and boundary address from one value (PC owns its word, so
// the new PC needs no reading back). With ThenPc, where the replay's next
// step would only set the PC to a.next (a fetch whose test an earlier one
// made, see the replay's known fetches), the PC is that step's at once.
template <unsigned Adl, bool ThenPc = false>
bool boundJump(const BoundAction& a) {
  uint32_t& pc = registerWord<PC>();
  const uint32_t to = Adl ? a.value & 0xFFFFFF : (pc & 0xFF0000) | (a.value & 0xFFFF);
  pc = ThenPc ? a.next : to;
  ++engine.flushes;
  engine.archPc = to;
  ++engine.boundaries;
  return true;
}

template <unsigned Adl, bool ThenPc = false>
bool boundDjnzTaken(const BoundAction& a) {
  const uint32_t v = (readRegister(B) - 1) & 0xFF;
  if (v == 0) return false;
  writeRegister(B, v);
  return boundJump<Adl, ThenPc>(a);
}

bool boundDjnzNotTaken(const BoundAction&) {
  if (readRegister(B) != 1) return false;
  writeRegister(B, 0);
  return true;
}

bool boundConditionHolds(const BoundAction& a) { return conditionHoldsFor(a.condition); }

bool boundConditionFails(const BoundAction& a) {
  if (conditionHoldsFor(a.condition)) return false;
  retireToNextBeyondRequests(a.next);
  return true;
}

template <RegisterId Sp>
bool boundPush(const BoundAction& a) {
  pushCycle(Sp, a.byte);
  return true;
}

template <RegisterId Sp>
bool boundPushIfHolds(const BoundAction& a) {
  if (!conditionHoldsFor(a.condition)) return false;
  return boundPush<Sp>(a);
}

template <RegisterId Sp, unsigned Adl>
bool boundPushAndJump(const BoundAction& a) {
  pushCycle(Sp, a.byte);
  return boundJump<Adl>(a);
}

template <RegisterId Sp, int K>
bool boundPopIntoPc(const BoundAction&) {
  writeByteOf(PC, K, popCycle(Sp));
  return true;
}

template <int Code, bool WriteBack, bool FromRegister>
bool boundAluOnA(const BoundAction& a) {
  writeRegister(SRC1, FromRegister ? readRegister(a.source) & 0xFF : a.value);
  writeRegister(SRC0, readRegister(A));
  aluOnA(Code, readRegister(SRC0), readRegister(SRC1), WriteBack);
  return true;
}

// The byte registers an operand code names (B, C, D, E, H, L, A): the
// bound actions of the operations loop bodies are made of come in one
// version per register, so that the register's storage is a fixed place,
// not one looked up through the action (two loads that the instruction's
// work would wait for).
constexpr RegisterId kByteRegisters[] = {B, C, D, E, H, L, A};
constexpr size_t kByteRegisterCount = std::size(kByteRegisters);
using BoundRun = bool (*)(const BoundAction&);

// The position of a register among them, or kByteRegisterCount.
size_t byteRegisterIndex(RegisterId r) {
  for (size_t i = 0; i < kByteRegisterCount; ++i)
    if (kByteRegisters[i] == r) return i;
  return kByteRegisterCount;
}

// (The latches own their words: a byte is stored as the whole word.)
template <int Code, bool WriteBack, RegisterId Source>
bool boundAluOnAFrom(const BoundAction&) {
  const uint32_t b = Source == A ? registerByte<A>() : readRegister(Source) & 0xFF;
  const uint32_t a = registerByte<A>();
  registerWord<SRC1>() = b;
  registerWord<SRC0>() = a;
  aluOperate<true>(a, b, dest(), Code);
  if (WriteBack) registerByte<A>() = uint8_t(dest());
  return true;
}

template <int Code, bool WriteBack, size_t... I>
constexpr std::array<BoundRun, kByteRegisterCount> aluFromTable(std::index_sequence<I...>) {
  return {boundAluOnAFrom<Code, WriteBack, kByteRegisters[I]>...};
}
template <int Code, bool WriteBack>
constexpr auto kAluFrom = aluFromTable<Code, WriteBack>(std::make_index_sequence<kByteRegisterCount>());

template <int Code>
bool boundIncDecByte(const BoundAction& a) {
  writeRegister(SRC0, readRegister(a.target) & 0xFF);
  aluOperate(readRegister(SRC0), 1, dest(), Code);
  writeRegister(a.target, dest() & 0xFF);
  return true;
}

template <int Code, unsigned Long>
bool boundIncDecWord(const BoundAction& a) {
  aluLongMode = Long;
  writeRegister(SRC1, readWordIn(a.target, Long));
  aluOperate(readRegister(SRC1), 1, dest(), Code);
  writeWordIn(a.target, dest(), Long);
  return true;
}

// Both phases of LD r,r' and LD r,n.
template <bool FromRegister>
bool boundLoadByte(const BoundAction& a) {
  uint32_t v = a.value;
  if (FromRegister) {
    v = readRegister(a.source) & 0xFF;
    writeRegister(SRC1, v);
  }
  dest() = v;
  writeRegister(a.target, v);
  writeRegister(SRC0, readRegister(a.target) & 0xFF);
  return true;
}

// The same between two of the byte registers, one version per pair.
template <RegisterId Target, RegisterId Source>
bool boundLoadByteBetween(const BoundAction&) {
  const uint32_t v = readRegister(Source) & 0xFF;
  registerWord<SRC1>() = v;
  dest() = v;
  writeRegisterWhole(Target, v);
  registerWord<SRC0>() = v;
  return true;
}

template <RegisterId Target, size_t... I>
constexpr std::array<BoundRun, kByteRegisterCount> loadIntoTable(std::index_sequence<I...>) {
  return {boundLoadByteBetween<Target, kByteRegisters[I]>...};
}
template <size_t... T>
constexpr std::array<std::array<BoundRun, kByteRegisterCount>, kByteRegisterCount> loadTable(
    std::index_sequence<T...>) {
  return {loadIntoTable<kByteRegisters[T]>(std::make_index_sequence<kByteRegisterCount>())...};
}
constexpr auto kLoadBetween = loadTable(std::make_index_sequence<kByteRegisterCount>());

// A pass of a block instruction (LDI, LDIR, CPI, CPIR and their
// decrementing forms): its pointers and its count are words in the
// instruction's mode (Long); HL steps by Dir as the source, DE as the
// destination. A repeating pass asks for the stage adjustment that repeats
// it only where the count leaves more to do (More, and for a search no
// match yet), and its bound form changes nothing where that goes the other
// way than recorded (the last pass of a run recorded in the middle of one).
constexpr uint32_t wordMaskIn(unsigned longMode) { return longMode ? 0xFFFFFFu : 0xFFFFu; }

template <unsigned Long, int Dir>
bool boundBlockRead(const BoundAction&) {
  const uint32_t at = readWordIn(HL, Long);
  writeRegister(ADDR, at);
  writeWordIn(HL, at + uint32_t(Dir), Long);
  busReadCycle(at);
  return true;
}

template <unsigned Long, int Dir, bool Repeats, bool More>
bool boundBlockWrite(const BoundAction& a) {
  const bool more = ((readWordIn(BC, Long) - 1) & wordMaskIn(Long)) != 0;
  if (Repeats && more != More) return false;
  const uint32_t at = readWordIn(DE, Long);
  writeRegister(ADDR, at);
  writeWordIn(DE, at + uint32_t(Dir), Long);
  writeWordIn(BC, readWordIn(BC, Long) - 1, Long);
  writeRegister(DATA_OUT, readRegister(DATA_IN));
  busWriteCycle(at, readRegister(DATA_OUT));
  // The stage adjustment's boundary address: the instruction's own.
  if (Repeats && More) engine.archPc = a.value;
  writeRegister(V, more);
  writeRegister(HC, 0);
  writeRegister(N, 0);
  return true;
}

template <unsigned Long>
bool boundBlockCompare(const BoundAction&) {
  writeWordIn(BC, readWordIn(BC, Long) - 1, Long);
  const uint32_t carry = readRegister(CF);
  aluOperate(readRegister(A), readRegister(DATA_IN), dest(), 8);
  writeRegister(CF, carry);
  writeRegister(V, readWordIn(BC, Long) != 0);
  return true;
}

template <unsigned Long, bool More>
bool boundSearchRepeat(const BoundAction& a) {
  const bool more = readWordIn(BC, Long) != 0 && readRegister(Z) == 0;
  if (more != More) return false;
  if (More) engine.archPc = a.value;
  return true;
}

// What a binder reads: the instruction as fetched (null for one in flight
// where the segment starts, whose record and units the segment does not
// keep), its address and long-mode flag (known either way), the ADL mode
// its action ran in and the services it asked for.
struct Recorded {
  const PipelineSlot* slot;
  uint32_t address;
  unsigned longMode;
  unsigned adl;
  uint64_t log;
  const OperandSpec& spec(int k) const { return slot->form->encoding->operands[k]; }
  const OperandSlot& operand(int k) const { return slot->record->operand[k]; }
  // The stack pointer of the instruction's pushes and pops.
  bool longStack() const { return longMode != 0; }
};
using Binder = bool (*)(const Recorded&, BoundAction&);

bool isRegisterKind(OperandKind k) { return k == OperandKind::Register || k == OperandKind::RegisterField; }

template <int Skips>
bool bindSkip(const Recorded& r, BoundAction& out) {
  out.run = nullptr;
  return r.log == skipsIn(r.adl, kAskedNothing, Skips);
}

bool bindRedirect(const Recorded& r, BoundAction& out) {
  out.run = boundRedirect;
  return r.log == kAskedRedirect;
}

template <int K>
bool bindJump(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedRedirect) return false;
  out.value = r.operand(K).value;
  out.run = r.adl ? boundJump<1> : boundJump<0>;
  return true;
}

bool bindDjnz(const Recorded& r, BoundAction& out) {
  if (!r.slot) return false;
  out.value = r.operand(0).value;
  if (r.log == kAskedRedirect) {
    out.run = r.adl ? boundDjnzTaken<1> : boundDjnzTaken<0>;
    return true;
  }
  out.run = boundDjnzNotTaken;
  return r.log == kAskedNothing;
}

// A condition that held as recorded (the action then asked for `holding`)
// or failed (it asked for `failing`, a retirement to the next instruction).
bool bindConditionCode(const Recorded& r, unsigned cc, uint64_t holding, uint64_t failing, BoundAction& out) {
  out.condition = uint8_t(cc);
  out.next = addressAfter(*r.slot, r.adl);
  out.run = r.log == holding ? boundConditionHolds : boundConditionFails;
  return r.log == holding || r.log == failing;
}

bool bindJrCondition(const Recorded& r, BoundAction& out) {
  return r.slot && bindConditionCode(r, jrConditionCode(r.slot->bytes), kAskedNothing, kAskedRetireToNext, out);
}

template <int Skips>
bool bindCondition(const Recorded& r, BoundAction& out) {
  return r.slot && bindConditionCode(r, conditionCode(r.slot->form->encoding->operands, r.slot->bytes),
                                     skipsIn(r.adl, kAskedNothing, Skips), kAskedRetireToNext, out);
}

bool bindJpConditionShort(const Recorded& r, BoundAction& out) {
  if (r.adl) return bindSkip<0>(r, out);
  return bindCondition<1>(r, out);
}

bool bindRetCondition(const Recorded& r, BoundAction& out) {
  return r.slot && bindConditionCode(r, conditionCode(r.slot->form->encoding->operands, r.slot->bytes), kAskedNothing,
                                     logOf({kLogHold, kLogRetireToNext}), out);
}

// Byte K of the return address, pushed.
template <int K>
bool bindPush(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedHold) return false;
  out.byte = uint8_t(byteOf(r.slot->address + uint32_t(r.slot->length), K));
  out.run = r.longStack() ? boundPush<SPL> : boundPush<SPS>;
  return true;
}

// The same when the condition holds (in 16-bit mode only when Short).
template <int K, bool Short>
bool bindPushIfHolds(const Recorded& r, BoundAction& out) {
  if (Short && r.adl) return bindPush<K>(r, out);
  if (!r.slot) return false;
  if (r.log == kAskedRetireToNext) {
    out.condition = uint8_t(conditionCode(r.slot->form->encoding->operands, r.slot->bytes));
    out.next = addressAfter(*r.slot, r.adl);
    out.run = boundConditionFails;
    return true;
  }
  if (!bindPush<K>(r, out)) return false;
  out.condition = uint8_t(conditionCode(r.slot->form->encoding->operands, r.slot->bytes));
  out.run = r.longStack() ? boundPushIfHolds<SPL> : boundPushIfHolds<SPS>;
  return true;
}

// The low byte of the return address pushed, then a jump to the call's
// target (K: the operand) or to the restart's (Restart).
template <int K, bool Restart>
bool bindPushAndJump(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != logOf({kLogHold, kLogFlush, kLogRedirect})) return false;
  out.byte = uint8_t(byteOf(r.slot->address + uint32_t(r.slot->length), 0));
  out.value = Restart ? r.slot->bytes[0] & 0x38u : r.operand(K).value;
  if (r.longStack()) out.run = r.adl ? boundPushAndJump<SPL, 1> : boundPushAndJump<SPL, 0>;
  else out.run = r.adl ? boundPushAndJump<SPS, 1> : boundPushAndJump<SPS, 0>;
  return true;
}

// A byte popped into byte K of PC (the action then skips Skips stages in
// 16-bit mode).
template <int K, int Skips>
bool bindPopIntoPc(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != skipsIn(r.adl, kAskedHold, Skips)) return false;
  out.run = r.longStack() ? boundPopIntoPc<SPL, K> : boundPopIntoPc<SPS, K>;
  return true;
}

// An 8-bit source operand as sourceByte reads it: a register (true, into
// out.source) or a value (false, into out.value).
bool bindSourceByte(const Recorded& r, int k, BoundAction& out) {
  const OperandSlot& o = r.operand(k);
  if (isRegisterKind(r.spec(k).kind)) {
    out.source = o.reg;
    out.value = 0;
    return o.reg != kNoRegister;
  }
  out.value = o.value & 0xFF;
  return false;
}

template <int Code, bool WriteBack>
bool bindAluOnA(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedNothing) return false;
  if (!bindSourceByte(r, 1, out)) {
    out.run = boundAluOnA<Code, WriteBack, false>;
  } else if (const size_t i = byteRegisterIndex(out.source); i < kByteRegisterCount) {
    out.run = kAluFrom<Code, WriteBack>[i];
  } else {
    out.run = boundAluOnA<Code, WriteBack, true>;
  }
  return true;
}

// An 8-bit register operand K that is read and written back.
bool bindByteRegister(const Recorded& r, int k, BoundAction& out) {
  out.target = r.operand(k).reg;
  return isRegisterKind(r.spec(k).kind) && out.target != kNoRegister;
}

template <int Code>
bool bindIncDecByte(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedNothing || !bindByteRegister(r, 0, out)) return false;
  out.run = boundIncDecByte<Code>;
  return true;
}

template <int Code>
bool bindIncDecWord(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedNothing) return false;
  out.target = r.operand(0).reg;
  out.run = r.slot->longMode ? boundIncDecWord<Code, 1> : boundIncDecWord<Code, 0>;
  return true;
}

bool bindLoadByte(const Recorded& r, BoundAction& out) {
  if (!r.slot || r.log != kAskedNothing || !bindByteRegister(r, 0, out)) return false;
  const OperandKind from = r.spec(1).kind;
  if (from != OperandKind::Immediate && !isRegisterKind(from)) return false;
  if (bindSourceByte(r, 1, out)) {
    const size_t t = byteRegisterIndex(out.target), s = byteRegisterIndex(out.source);
    out.run = t < kByteRegisterCount && s < kByteRegisterCount ? kLoadBetween[t][s] : boundLoadByte<true>;
    return true;
  }
  out.run = boundLoadByte<false>;
  return from == OperandKind::Immediate;
}

// A hold alone asks for nothing beyond the request block.
bool bindHold(const Recorded& r, BoundAction& out) {
  out.run = nullptr;
  return r.log == kAskedHold;
}

template <int Dir>
bool bindBlockRead(const Recorded& r, BoundAction& out) {
  out.run = r.longMode ? boundBlockRead<1, Dir> : boundBlockRead<0, Dir>;
  return r.log == kAskedHold;
}

template <int Dir, bool Repeats>
bool bindBlockWrite(const Recorded& r, BoundAction& out) {
  const bool more = Repeats && r.log == logOf({kLogHold, adjustLogCode(-3)});
  if (!more && r.log != kAskedHold) return false;
  out.value = r.address;
  if (more) out.run = r.longMode ? boundBlockWrite<1, Dir, true, true> : boundBlockWrite<0, Dir, true, true>;
  else out.run = r.longMode ? boundBlockWrite<1, Dir, Repeats, false> : boundBlockWrite<0, Dir, Repeats, false>;
  return true;
}

template <bool Holds>
bool bindBlockCompare(const Recorded& r, BoundAction& out) {
  out.run = r.longMode ? boundBlockCompare<1> : boundBlockCompare<0>;
  return r.log == (Holds ? kAskedHold : kAskedNothing);
}

bool bindSearchRepeat(const Recorded& r, BoundAction& out) {
  out.value = r.address;
  if (r.log == logOf({adjustLogCode(-3), kLogHold})) {
    out.run = r.longMode ? boundSearchRepeat<1, true> : boundSearchRepeat<0, true>;
    return true;
  }
  out.run = r.longMode ? boundSearchRepeat<1, false> : boundSearchRepeat<0, false>;
  return r.log == kAskedHold;
}

struct Binding {
  StageAction action;
  bool bothPhases;  // the action runs in both phases of its stage
  Binder bind;
};

const Binding bindings[] = {
    {mo_skipShort, false, bindSkip<1>},
    {mo_skipShort2, false, bindSkip<2>},
    {mo_redirect, false, bindRedirect},
    {mo_jrCondition, false, bindJrCondition},
    {mo_jrJump, false, bindJump<1>},
    {mo_jpConditionShort, false, bindJpConditionShort},
    {mo_condition, false, bindCondition<0>},
    {mo_conditionSkipShort, false, bindCondition<1>},
    {mo_jpImm, false, bindJump<1>},
    {mo_djnz, false, bindDjnz},
    {mo_callPushUpper, false, bindPush<2>},
    {mo_callPushHigh, false, bindPush<1>},
    {mo_callPushUpperCondition, false, bindPushIfHolds<2, false>},
    {mo_callPushHighCondition, false, bindPushIfHolds<1, true>},
    {mo_callPushLowJump, false, bindPushAndJump<1, false>},
    {mo_rstPushUpper, false, bindPush<2>},
    {mo_rstPushHigh, false, bindPush<1>},
    {mo_rstPushLowJump, false, bindPushAndJump<0, true>},
    {mo_retCondition, false, bindRetCondition},
    {mo_retPopLow, false, bindPopIntoPc<0, 0>},
    {mo_retPopHighShort, false, bindPopIntoPc<1, 1>},
    {mo_retPopUpper, false, bindPopIntoPc<2, 0>},
    {mo_aluAdd, false, bindAluOnA<1, true>},
    {mo_aluAdc, false, bindAluOnA<2, true>},
    {mo_aluSub, false, bindAluOnA<7, true>},
    {mo_aluSbc, false, bindAluOnA<9, true>},
    {mo_aluAnd, false, bindAluOnA<14, true>},
    {mo_aluOr, false, bindAluOnA<15, true>},
    {mo_aluXor, false, bindAluOnA<16, true>},
    {mo_aluCp, false, bindAluOnA<8, false>},
    {mo_aluTst, false, bindAluOnA<14, false>},
    {mo_incByte, false, bindIncDecByte<20>},
    {mo_decByte, false, bindIncDecByte<17>},
    {mo_incWord, false, bindIncDecWord<22>},
    {mo_decWord, false, bindIncDecWord<19>},
    {mo_ldRR, true, bindLoadByte},
    {mo_hold, false, bindHold},
    {mo_ldxReadInc, false, bindBlockRead<1>},
    {mo_ldxReadDec, false, bindBlockRead<-1>},
    {mo_cpxReadInc, false, bindBlockRead<1>},
    {mo_cpxReadDec, false, bindBlockRead<-1>},
    {mo_ldxWriteInc, false, bindBlockWrite<1, false>},
    {mo_ldxWriteDec, false, bindBlockWrite<-1, false>},
    {mo_ldxWriteIncRepeat, false, bindBlockWrite<1, true>},
    {mo_ldxWriteDecRepeat, false, bindBlockWrite<-1, true>},
    {mo_cpxCompare, false, bindBlockCompare<false>},
    {mo_cpxCompareHold, false, bindBlockCompare<true>},
    {mo_cpxRepeat, false, bindSearchRepeat},
};

}  // namespace

bool bindForReplay(StageAction action, const PipelineSlot* slot, uint32_t address, unsigned longMode, unsigned adl,
                   uint64_t log, bool bothPhases, BoundAction& out) {
  for (const Binding& b : bindings)
    if (b.action == action) {
      out = BoundAction{};
      return b.bothPhases == bothPhases && b.bind(Recorded{slot, address, longMode, adl, log}, out);
    }
  return false;
}

namespace {
template <int Code, bool WriteBack>
void addAluRuns(std::vector<BoundRun>& out) {
  out.push_back(boundAluOnA<Code, WriteBack, true>);
  out.push_back(boundAluOnA<Code, WriteBack, false>);
  for (BoundRun r : kAluFrom<Code, WriteBack>) out.push_back(r);
}

std::vector<BoundRun> registerOnlyRuns() {
  std::vector<BoundRun> out;
  addAluRuns<1, true>(out);
  addAluRuns<2, true>(out);
  addAluRuns<7, true>(out);
  addAluRuns<9, true>(out);
  addAluRuns<14, true>(out);
  addAluRuns<15, true>(out);
  addAluRuns<16, true>(out);
  addAluRuns<8, false>(out);
  addAluRuns<14, false>(out);
  for (const auto& row : kLoadBetween)
    for (BoundRun r : row) out.push_back(r);
  for (BoundRun r : {boundLoadByte<true>, boundLoadByte<false>, boundIncDecByte<20>, boundIncDecByte<17>,
                     boundIncDecWord<22, 0>, boundIncDecWord<22, 1>, boundIncDecWord<19, 0>, boundIncDecWord<19, 1>})
    out.push_back(r);
  return out;
}
}  // namespace

bool readsAndWritesRegistersOnly(const BoundAction& a) {
  static const std::vector<BoundRun> runs = registerOnlyRuns();
  return a.run && std::find(runs.begin(), runs.end(), a.run) != runs.end();
}

bool keepsMemoryAndPcAsRecorded(const BoundAction& a) {
  static constexpr BoundRun kMovesPcAsGiven[] = {
      boundJump<0>,       boundJump<1>,        boundDjnzTaken<0>,       boundDjnzTaken<1>,
      boundJump<0, true>, boundJump<1, true>,  boundDjnzTaken<0, true>, boundDjnzTaken<1, true>,
      boundDjnzNotTaken,  boundConditionHolds, boundConditionFails};
  return std::find(std::begin(kMovesPcAsGiven), std::end(kMovesPcAsGiven), a.run) != std::end(kMovesPcAsGiven) ||
         readsAndWritesRegistersOnly(a);
}

bool setsPcAfter(BoundAction& a, uint32_t pc) {
  struct Then {
    BoundRun run, thenPc;
  };
  static constexpr Then kThen[] = {{boundJump<0>, boundJump<0, true>},
                                   {boundJump<1>, boundJump<1, true>},
                                   {boundDjnzTaken<0>, boundDjnzTaken<0, true>},
                                   {boundDjnzTaken<1>, boundDjnzTaken<1, true>}};
  for (const Then& t : kThen)
    if (a.run == t.run) {
      a.run = t.thenPc;
      a.next = pc;
      return true;
    }
  return false;
}

bool blockMoveHalf(const BoundAction& a, BlockMoveHalf& out) {
  struct Half {
    bool (*run)(const BoundAction&);
    BlockMoveHalf half;
  };
  static constexpr Half halves[] = {
      {boundBlockRead<0, 1>, {false, 0, 1}},
      {boundBlockRead<1, 1>, {false, 1, 1}},
      {boundBlockRead<0, -1>, {false, 0, -1}},
      {boundBlockRead<1, -1>, {false, 1, -1}},
      {boundBlockWrite<0, 1, true, true>, {true, 0, 1}},
      {boundBlockWrite<1, 1, true, true>, {true, 1, 1}},
      {boundBlockWrite<0, -1, true, true>, {true, 0, -1}},
      {boundBlockWrite<1, -1, true, true>, {true, 1, -1}},
  };
  for (const Half& h : halves)
    if (a.run == h.run) {
      out = h.half;
      return true;
    }
  return false;
}

void moveBlockPasses(unsigned longMode, int dir, uint32_t passes) {
  uint8_t* const storage = codeStorage();
  const uint32_t mask = wordMaskIn(longMode), step = uint32_t(dir) & mask;
  uint32_t from = readWordIn(HL, longMode), to = readWordIn(DE, longMode);
  for (uint32_t i = 0; i < passes; ++i) {
    storage[to] = storage[from];
    from = (from + step) & mask;
    to = (to + step) & mask;
  }
  writeWordIn(HL, from, longMode);
  writeWordIn(DE, to, longMode);
  writeWordIn(BC, readWordIn(BC, longMode) - passes, longMode);
}

}  // namespace vexa::ops
