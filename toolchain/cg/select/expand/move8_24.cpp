// The 8-bit and 24-bit moves, the workhorses of every other expansion: each
// first handles a large displacement, makes the source directly usable
// (REFER), and chooses its instructions by the pair of addressing modes in
// the tables below. The 8-bit move also reads and writes I/O objects:
// internal I/O with IN0 and OUT0, external I/O with IN and OUT through (BC);
// the 24-bit move refuses them. A byte at an absolute address always moves
// through A.
#include "moves.h"
#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum class Move8 : uint8_t {
  LoadAStoreA,     // load A from s; store A
  ImmThroughA,     // s to 8 bits; LD A,s; store A
  LdAStoreA,       // LD A,s; store A
  LoadAToMemory,   // load A from s; OUT or LD into the destination
  IndexedSource,   // through A for I/O, else through t
  IndirectSource,  // the same, IN for an external source
  ImmToMemory,     // LD directly when the destination allows, else through t
  RegToMemory,     // OUT or LD d,s
  LdToReg,         // LD d,s
  LoadAToReg,      // load A from s; LD d,A
  InOrLdToReg,     // IN d,(s) or LD d,s
  ImmToReg,        // s to 8 bits; LD d,s
  SymbolToReg,     // the address as an immediate; LD d,s
  Error,
};

struct Row8 {
  uint16_t destination;
  uint16_t source;
  Move8 action;
};
constexpr Row8 kMove8[] = {
    {ABS, IDX | IND | ABS, Move8::LoadAStoreA},
    {ABS, IMM, Move8::ImmThroughA},
    {ABS, ANY, Move8::LdAStoreA},
    {IND | IDX, ABS, Move8::LoadAToMemory},
    {IND | IDX, IDX, Move8::IndexedSource},
    {IND | IDX, IND, Move8::IndirectSource},
    {IND | IDX, IMM, Move8::ImmToMemory},
    {IND | IDX, ANY, Move8::RegToMemory},
    {REG, IDX, Move8::LdToReg},
    {REG, ABS, Move8::LoadAToReg},
    {REG, IND, Move8::InOrLdToReg},
    {REG, IMM, Move8::ImmToReg},
    {REG, SYM, Move8::SymbolToReg},
    {REG, ANY, Move8::LdToReg},
    {ANY, ANY, Move8::Error},
};

enum class Move24 : uint8_t {
  ThroughTemp,    // t := s; d := t (t a new PC_TEMP24)
  Store,          // LD d,s
  Load,           // LD d,s (SP: LD r,0; ADD r,SP; LD d,r)
  SourceError,    // message 1
  RegisterError,  // message 2
  Error,          // message 3
};

struct Row24 {
  uint16_t destination;
  uint16_t source;
  Move24 action;
};
constexpr Row24 kMove24[] = {
    {MEMORY, IMM | IND | IDX | SYM | ABS, Move24::ThroughTemp},
    {MEMORY, REG, Move24::Store},
    {MEMORY, ANY, Move24::SourceError},
    {REG, IMM | IND | IDX | SYM | ABS, Move24::Load},
    {REG, REG, Move24::Load},
    {REG, ANY, Move24::RegisterError},
    {ANY, ANY, Move24::Error},
};

}  // namespace

void move8(CgContext& cx, Op d, Op source) {
  if (large_move(cx, 8, d, source)) return;
  Op s{};
  REFER(cx, s, source);
  const bool intS = ISINTIO(cx, source), extS = ISEXTIO(cx, source);
  const bool intD = ISINTIO(cx, d), extD = ISEXTIO(cx, d);
  const bool io = intS || extS || intD || extD;
  Op a = fixed(cx, reg::A);
  auto load_a = [&] { emit(cx, intS ? ins::IN0 : extS ? ins::IN : ins::LD, {&a, &s}); };
  auto store_a = [&] {
    if (intD || extD) {
      Op port{};
      REFER(cx, port, d);
      emit(cx, intD ? ins::OUT0 : ins::OUT, {&port, &a});
    } else {
      emit(cx, ins::LD, {&d, &a});
    }
  };
  // The destination made usable, then OUT into it for external I/O or LD.
  auto into_memory = [&](const Op& value) {
    Op m{};
    REFER(cx, m, d);
    emit(cx, extD ? ins::OUT : ins::LD, {&m, &value});
  };
  // An indirect source goes through A, or through a temporary when its base
  // is a pointer register of the HL or IY class.
  auto through_temp = [&] {
    Op t = in_class(source.reg, PC_HL_IY) ? temp(cx, PC_TEMP8) : a;
    emit(cx, ins::LD, {&t, &s});
    Op m{};
    REFER(cx, m, d);
    emit(cx, ins::LD, {&m, &t});
  };
  switch (move_row(kMove8, d.mode, s.mode).action) {
    case Move8::LoadAStoreA:
      load_a();
      store_a();
      return;
    case Move8::ImmThroughA:
      s.value &= 0xFF;
      emit(cx, ins::LD, {&a, &s});
      store_a();
      return;
    case Move8::LdAStoreA:
      emit(cx, ins::LD, {&a, &s});
      store_a();
      return;
    case Move8::LoadAToMemory:
      load_a();
      into_memory(a);
      return;
    case Move8::IndexedSource:
      if (io) {
        load_a();
        into_memory(a);
      } else {
        through_temp();
      }
      return;
    case Move8::IndirectSource:
      if (io) {
        emit(cx, extS ? ins::IN : ins::LD, {&a, &s});
        into_memory(a);
      } else {
        through_temp();
      }
      return;
    case Move8::ImmToMemory: {
      s.value &= 0xFF;
      // Only the fixed HL takes a constant through (HL): no form stores one
      // through a register that may be either HL or IY.
      if (!extD && ((is_index_base(d.reg) && fits8(d.value)) || (is_reg(d, reg::HL) && d.value == 0))) {
        Op m = is_reg(d, reg::HL) ? with_mode(d, am::REGIND) : d;
        emit(cx, ins::LD, {&m, &s});
        return;
      }
      Op t = temp(cx, PC_TEMP8);
      emit(cx, ins::LD, {&t, &s});
      into_memory(t);
      return;
    }
    case Move8::RegToMemory: into_memory(s); return;
    case Move8::LdToReg: {
      Op r{};
      REFER(cx, r, d);
      emit(cx, ins::LD, {&r, &s});
      return;
    }
    case Move8::LoadAToReg: {
      load_a();
      Op r{};
      REFER(cx, r, d);
      emit(cx, ins::LD, {&r, &a});
      return;
    }
    case Move8::InOrLdToReg: {
      Op r{};
      REFER(cx, r, d);
      emit(cx, extS ? ins::IN : ins::LD, {&r, &s});
      return;
    }
    case Move8::ImmToReg: {
      Op r{};
      REFER(cx, r, d);
      s.value &= 0xFF;
      emit(cx, ins::LD, {&r, &s});
      return;
    }
    case Move8::SymbolToReg: {
      Op r{};
      REFER(cx, r, d);
      s.mode = am::IMMSCALAR;
      emit(cx, ins::LD, {&r, &s});
      return;
    }
    case Move8::Error:
      report(cx, "scalarMOVE8 - unexpected dest mask=%08lx", static_cast<unsigned long>(d.mode));
      return;
  }
}

void move24(CgContext& cx, Op d, Op source) {
  if (ISINTIO(cx, source) || ISEXTIO(cx, source) || ISINTIO(cx, d) || ISEXTIO(cx, d)) {
    report(cx, "IO variables of 'int/long' type are not supported");
    return;
  }
  if (large_move(cx, 24, d, source)) return;
  Op s{};
  REFER(cx, s, source);
  if (s.mode == am::IMMSCALAR) s.value &= 0xFFFFFF;
  switch (move_row(kMove24, d.mode, s.mode).action) {
    case Move24::ThroughTemp: {
      Op t = temp(cx, PC_TEMP24);
      move24(cx, t, s);
      Op m{};
      REFER(cx, m, d);
      move24(cx, m, t);
      return;
    }
    case Move24::Store:
    case Move24::Load: {
      Op r{};
      REFER(cx, r, d);
      if (is_regdir(s, reg::SP)) {
        Op t = temp(cx, PC_HL_IY), zero = imm(cx, 0), sp = fixed(cx, reg::SP);
        emit(cx, ins::LD, {&t, &zero});
        emit(cx, ins::ADD, {&t, &sp});
        emit(cx, ins::LD, {&r, &t});
        return;
      }
      emit(cx, ins::LD, {&r, &s});
      return;
    }
    case Move24::SourceError:
      report(cx, "FATAL - scalarMOVE24(ABSADDR, REGIND|IMMSCALAR, REGIND, %08x)", source.mode);
      return;
    case Move24::RegisterError: {
      Op r{};
      REFER(cx, r, d);
      report(cx, "FATAL - scalarMOVE24(REGDIR, %08x)", source.mode);
      return;
    }
    case Move24::Error: report(cx, "FATAL - scalarMOVE24(%08x, %08x)", d.mode, source.mode); return;
  }
}

}  // namespace velmora::cg::expand
