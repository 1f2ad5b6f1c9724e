// The static register table and its flattening into storage accesses.
#include "registers.h"

namespace vexa {

namespace {
// A shift by 32 would be undefined in C++, hence the separate case; a width of 8 gives 0xFF.
constexpr uint32_t maskOf(int w) { return w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1; }
#define ROOT(id, w) \
  { #id, id, w, maskOf(w), 0, 0, nullptr, nullptr }
// pos counts from the top bit of the parent, as flattenRegister reads it: HLU at 0 is bits 23 to
// 16 of HL, L at 16 is bits 7 to 0, and CF at 7 is bit 0 of F.
#define FIELD(id, w, pos, par) \
  { #id, id, w, maskOf(w), pos, 0, &registerTable[par], nullptr }
#define ALIAS(id, w, of) \
  { #id, id, w, maskOf(w), 0, 0, nullptr, &registerTable[of] }
}  // namespace

// Rows stand in RegisterId order, because the table is indexed by id. Widths, positions and
// parents must agree with kRegisterShapes, from which the accesses are derived.
const SimRegister registerTable[kRegisterCount] = {
    {"", 0, 0, 0, 0, 0, nullptr, nullptr},
    ROOT(SRC1, 24),
    ROOT(SRC0, 24),
    ROOT(WR, 1),
    ROOT(RD, 1),
    ROOT(MREQ, 1),
    ROOT(IOREQ, 1),
    ROOT(INSTRD, 1),
    ROOT(DATA_OUT, 8),
    ROOT(DATA_IN, 8),
    ROOT(ADDR, 24),
    ROOT(ADL, 1),
    ROOT(DEST, 24),
    ROOT(HL_P, 24),
    ROOT(DE_P, 24),
    ROOT(BC_P, 24),
    ROOT(F_P, 8),
    ROOT(A_P, 8),
    ROOT(IM, 1),
    ROOT(HL, 24),
    ROOT(MB, 8),
    ROOT(SPS, 16),
    FIELD(HLU, 8, 0, HL),
    FIELD(DEU, 8, 0, DE),
    FIELD(BCU, 8, 0, BC),
    ROOT(SPL, 24),
    FIELD(IYU, 8, 0, IY),
    FIELD(IXU, 8, 0, IX),
    ALIAS(MBASE, 8, MB),
    ROOT(IEF2, 1),
    ROOT(IEF1, 1),
    ROOT(MADL, 1),
    FIELD(IYL, 8, 16, IY),
    FIELD(IYH, 8, 8, IY),
    FIELD(IXL, 8, 16, IX),
    FIELD(IXH, 8, 8, IX),
    ROOT(P, 1),
    ROOT(AF, 16),
    ROOT(PC, 24),
    ROOT(SP, 24),
    ROOT(IY, 24),
    ROOT(IX, 24),
    ROOT(R, 8),
    ROOT(I, 16),
    FIELD(CF, 1, 7, F),
    FIELD(N, 1, 6, F),
    FIELD(HC, 1, 3, F),
    FIELD(V, 1, 5, F),
    FIELD(Z, 1, 1, F),
    FIELD(S, 1, 0, F),
    FIELD(F, 8, 8, AF),
    ROOT(DE, 24),
    ROOT(BC, 24),
    FIELD(L, 8, 16, HL),
    FIELD(H, 8, 8, HL),
    FIELD(E, 8, 16, DE),
    FIELD(D, 8, 8, DE),
    FIELD(C, 8, 16, BC),
    FIELD(B, 8, 8, BC),
    FIELD(A, 8, 0, AF),
};

// Only the words of root registers are used; a field or alias reads and writes its root's word.
uint32_t registerStorage[kRegisterCount];

namespace {

// The position is the register-API index, so reordering changes what callers get: 0 is A, 21 is
// PC.
constexpr RegisterId apiRegisters[22] = {A,  F, BC, DE,  HL,   A_P,   F_P,  BC_P, DE_P, HL_P, IX,
                                         IY, I, R,  ADL, MADL, MBASE, IEF1, IEF2, SPL,  SPS,  PC};

}  // namespace

RegisterId registerOfApiIndex(uint32_t i) { return i < 22 ? apiRegisters[i] : kNoRegister; }

void resetRegisters() {
  // Row 0 stands for no register and is skipped.
  for (int i = 1; i < kRegisterCount; ++i) writeRegister(registerTable[i], registerTable[i].resetValue);
}

}  // namespace vexa
