// Register model of the simulated Vexa CPU.
//
// Every architectural register, register half, flag, internal latch and bus
// signal is one SimRegister of a single static table. A register is a root
// with storage of its own, a bit field of a parent, or an alias. The only way
// to read or write a value is readRegister/writeRegister; both run through a
// flattened form of the table (storage word, shift, mask) so that the clock
// path stays cheap while the parent/field relations stay the source of truth.
#pragma once

#include <bit>
#include <cstdint>

#pragma GCC visibility push(hidden)
namespace vexa {

struct SimRegister {
  const char* name;
  int index;
  int width;
  uint32_t mask;
  int position;
  uint32_t resetValue;
  const SimRegister* parent;
  const SimRegister* alias;
};

// Register indices (positions in the register table).
enum RegisterId : uint8_t {
  kNoRegister = 0,
  SRC1 = 1,
  SRC0,
  WR,
  RD,
  MREQ,
  IOREQ,
  INSTRD,
  DATA_OUT,
  DATA_IN,
  ADDR,
  ADL,
  DEST,
  HL_P,
  DE_P,
  BC_P,
  F_P,
  A_P,
  IM,
  HL,
  MB,
  SPS,
  HLU,
  DEU,
  BCU,
  SPL,
  IYU,
  IXU,
  MBASE,
  IEF2,
  IEF1,
  MADL,
  IYL,
  IYH,
  IXL,
  IXH,
  P,
  AF,
  PC,
  SP,
  IY,
  IX,
  R,
  I,
  CF,
  N,
  HC,
  V,
  Z,
  S,
  F,
  DE,
  BC,
  L,
  H,
  E,
  D,
  C,
  B,
  A,
  kRegisterCount = 61
};

extern const SimRegister registerTable[kRegisterCount];

// Shape of each register as the table gives it: width, position in its
// parent's container, parent and alias (kNoRegister when none).
struct RegisterShape {
  uint8_t width;
  uint8_t position;
  RegisterId parent;
  RegisterId alias;
};

constexpr RegisterShape kRegisterShapes[kRegisterCount] = {
    {0, 0, kNoRegister, kNoRegister},
    {24, 0, kNoRegister, kNoRegister},  // SRC1
    {24, 0, kNoRegister, kNoRegister},  // SRC0
    {1, 0, kNoRegister, kNoRegister},   // WR
    {1, 0, kNoRegister, kNoRegister},   // RD
    {1, 0, kNoRegister, kNoRegister},   // MREQ
    {1, 0, kNoRegister, kNoRegister},   // IOREQ
    {1, 0, kNoRegister, kNoRegister},   // INSTRD
    {8, 0, kNoRegister, kNoRegister},   // DATA_OUT
    {8, 0, kNoRegister, kNoRegister},   // DATA_IN
    {24, 0, kNoRegister, kNoRegister},  // ADDR
    {1, 0, kNoRegister, kNoRegister},   // ADL
    {24, 0, kNoRegister, kNoRegister},  // DEST
    {24, 0, kNoRegister, kNoRegister},  // HL_P
    {24, 0, kNoRegister, kNoRegister},  // DE_P
    {24, 0, kNoRegister, kNoRegister},  // BC_P
    {8, 0, kNoRegister, kNoRegister},   // F_P
    {8, 0, kNoRegister, kNoRegister},   // A_P
    {1, 0, kNoRegister, kNoRegister},   // IM
    {24, 0, kNoRegister, kNoRegister},  // HL
    {8, 0, kNoRegister, kNoRegister},   // MB
    {16, 0, kNoRegister, kNoRegister},  // SPS
    {8, 0, HL, kNoRegister},            // HLU
    {8, 0, DE, kNoRegister},            // DEU
    {8, 0, BC, kNoRegister},            // BCU
    {24, 0, kNoRegister, kNoRegister},  // SPL
    {8, 0, IY, kNoRegister},            // IYU
    {8, 0, IX, kNoRegister},            // IXU
    {8, 0, kNoRegister, MB},            // MBASE
    {1, 0, kNoRegister, kNoRegister},   // IEF2
    {1, 0, kNoRegister, kNoRegister},   // IEF1
    {1, 0, kNoRegister, kNoRegister},   // MADL
    {8, 16, IY, kNoRegister},           // IYL
    {8, 8, IY, kNoRegister},            // IYH
    {8, 16, IX, kNoRegister},           // IXL
    {8, 8, IX, kNoRegister},            // IXH
    {1, 0, kNoRegister, kNoRegister},   // P
    {16, 0, kNoRegister, kNoRegister},  // AF
    {24, 0, kNoRegister, kNoRegister},  // PC
    {24, 0, kNoRegister, kNoRegister},  // SP
    {24, 0, kNoRegister, kNoRegister},  // IY
    {24, 0, kNoRegister, kNoRegister},  // IX
    {8, 0, kNoRegister, kNoRegister},   // R
    {16, 0, kNoRegister, kNoRegister},  // I
    {1, 7, F, kNoRegister},             // CF
    {1, 6, F, kNoRegister},             // N
    {1, 3, F, kNoRegister},             // HC
    {1, 5, F, kNoRegister},             // V
    {1, 1, F, kNoRegister},             // Z
    {1, 0, F, kNoRegister},             // S
    {8, 8, AF, kNoRegister},            // F
    {24, 0, kNoRegister, kNoRegister},  // DE
    {24, 0, kNoRegister, kNoRegister},  // BC
    {8, 16, HL, kNoRegister},           // L
    {8, 8, HL, kNoRegister},            // H
    {8, 16, DE, kNoRegister},           // E
    {8, 8, DE, kNoRegister},            // D
    {8, 16, BC, kNoRegister},           // C
    {8, 8, BC, kNoRegister},            // B
    {8, 0, AF, kNoRegister},            // A
};

// Flattened access path of each register: the storage word of its root and
// the field's place in it, derived from the shapes at compile time so that
// an access to a named register is a single masked load or store.
struct RegisterAccess {
  uint8_t root;
  uint8_t shift;
  uint32_t mask;
};

constexpr int containerWidth(int width) { return width <= 8 ? 8 : width <= 16 ? 16 : width; }

constexpr RegisterAccess flattenRegister(RegisterId id) {
  RegisterId r = id;
  while (kRegisterShapes[r].alias != kNoRegister) r = kRegisterShapes[r].alias;
  const RegisterShape& s = kRegisterShapes[r];
  const uint32_t mask = s.width >= 32 ? 0xFFFFFFFFu : (1u << s.width) - 1;
  if (s.parent == kNoRegister) return {uint8_t(r), uint8_t(containerWidth(s.width) - s.width), mask};
  RegisterAccess p = flattenRegister(s.parent);
  int low = containerWidth(kRegisterShapes[s.parent].width) - s.position - s.width;
  return {p.root, uint8_t(p.shift + low), mask};
}

struct RegisterAccessTable {
  RegisterAccess entry[kRegisterCount];
  constexpr RegisterAccessTable() : entry() {
    for (int i = 1; i < kRegisterCount; ++i) entry[i] = flattenRegister(RegisterId(i));
  }
};
inline constexpr RegisterAccessTable registerAccess{};

extern uint32_t registerStorage[kRegisterCount];

// Always inlined: with a named register each access folds to one masked
// load or store, and the stage actions' file is large enough that the
// compiler's per-file inlining budget would otherwise leave some of them
// calls (a third of the replay's time in the loops of short instructions).
__attribute__((always_inline)) inline uint32_t readRegister(RegisterId r) {
  const RegisterAccess& a = registerAccess.entry[r];
  return (registerStorage[a.root] >> a.shift) & a.mask;
}

__attribute__((always_inline)) inline void writeRegister(RegisterId r, uint32_t v) {
  const RegisterAccess& a = registerAccess.entry[r];
  uint32_t& w = registerStorage[a.root];
  w = (w & ~(a.mask << a.shift)) | ((v & a.mask) << a.shift);
}

// The same as one store of the whole storage word. A byte register written
// as a byte store (what the compiler makes of the write above) and read next
// through its word (B of BC, say, after a load into C) makes the load wait
// until the store has left for the cache, where a load of the word just
// stored takes its value straight from the store.
__attribute__((always_inline)) inline void writeRegisterWhole(RegisterId r, uint32_t v) {
  const RegisterAccess& a = registerAccess.entry[r];
  uint32_t w = (registerStorage[a.root] & ~(a.mask << a.shift)) | ((v & a.mask) << a.shift);
  asm("" : "+r"(w));  // the compiler may not narrow the store to the field's byte
  registerStorage[a.root] = w;
}

// A byte register's own byte of its storage word (the host is
// little-endian), for a path that reads and writes it alone: a load of the
// byte takes its value from a store of the byte just before, where a load
// of the word would wait for every store into it (see writeRegisterWhole).
template <RegisterId r>
__attribute__((always_inline)) inline uint8_t& registerByte() {
  static_assert(std::endian::native == std::endian::little, "a field's byte is found by its shift");
  static_assert(registerAccess.entry[r].mask == 0xFF && registerAccess.entry[r].shift % 8 == 0);
  return reinterpret_cast<uint8_t*>(&registerStorage[registerAccess.entry[r].root])[registerAccess.entry[r].shift / 8];
}

// A bus signal: a one-bit register that is a root of its own, so that its
// storage word holds nothing else (every write above keeps to the field).
// It is written whole, a store with no load of the word first: a signal is
// driven low by an instruction's memory cycle and released at the next
// clock, and loads of neighbouring signals merged into one wide load would
// wait for those narrower stores to drain.
constexpr bool isBusSignal(RegisterId r) {
  if (kRegisterShapes[r].width != 1 || kRegisterShapes[r].parent != kNoRegister ||
      kRegisterShapes[r].alias != kNoRegister || registerAccess.entry[r].root != r)
    return false;
  for (const RegisterShape& s : kRegisterShapes)
    if (s.parent == r || s.alias == r) return false;
  return true;
}
static_assert(isBusSignal(MREQ) && isBusSignal(RD) && isBusSignal(WR));

inline void writeBusSignal(RegisterId r, uint32_t v) {
  const RegisterAccess& a = registerAccess.entry[r];
  registerStorage[a.root] = (v & a.mask) << a.shift;
}

// The storage word of a register that is a root of its own and fills it
// from bit 0 (PC): a test of the whole word against a value of the
// register is one comparison (and fails, never wrongly passes, should bits
// above the field ever be set), a store of such a value one store.
constexpr bool ownsItsWord(RegisterId r) {
  return kRegisterShapes[r].parent == kNoRegister && kRegisterShapes[r].alias == kNoRegister &&
         registerAccess.entry[r].root == r && registerAccess.entry[r].shift == 0;
}
template <RegisterId r>
inline uint32_t& registerWord() {
  static_assert(ownsItsWord(r));
  return registerStorage[r];
}

inline uint32_t readRegister(const SimRegister& r) { return readRegister(RegisterId(r.index)); }
inline void writeRegister(const SimRegister& r, uint32_t v) { writeRegister(RegisterId(r.index), v); }

// The register behind a register-API index (0..21); kNoRegister otherwise.
RegisterId registerOfApiIndex(uint32_t i);

// Every register to its reset value, in index order.
void resetRegisters();

}  // namespace vexa
#pragma GCC visibility pop
