// Operand referencing and I/O objects: REFER makes an operand one that a
// single instruction can name (an indexed operand within the signed byte of
// the (IX+d) forms, an address computed into a register, an I/O object as a
// port), REFERNEXT and REFERNEXT32 name the next part of a 16- or 32-bit
// operand, REFER32 splits a 32-bit operand, GETREG32 makes a 32-bit
// temporary, ISINTIO and ISEXTIO tell I/O objects, the IOCHECKs load one
// into a temporary, and LOADARGS32 and LOADARGS32_ARITH load the two
// operands of a 32-bit run-time routine.
//
// Internal I/O is reached with IN0/OUT0 through an 8-bit port number;
// external I/O with IN/OUT through (BC) holding the 16-bit port address.
// What REFER does is chosen from the tables below by the operand's mode and
// its base register and displacement.
#include "routines.h"

namespace velmora::cg::expand {

namespace {

// The base and displacement an operand's row is chosen by.
enum class When : uint8_t {
  Any,
  IndexSmall,  // base IX or IY, displacement -128..127
  IndexLarge,  // base IX or IY, other displacement
  OtherSmall,  // another base, displacement -128..127
  OtherLarge,  // another base, other displacement
  Small,       // any base, displacement -128..127
  Large,       // any base, other displacement
  HlOrIy,      // the register is HL or IY
  NotHlOrIy,
  Temp32Son,    // a 32-bit temporary register that has its high byte
  Temp32NoSon,  // one that has not yet
};

enum class Do : uint8_t {
  Keep,           // the operand as it is
  LeaTemp,        // LEA r,base+d (r PC_TEMP24): r
  BasePlusD,      // LD r,base; LD q,d; ADD r,q: r
  DPlusBase,      // LD r,d; LD q,base; ADD r,q: r
  DPlusBaseInd,   // the same: (r)
  MoveIyLea,      // IY := base (24-bit move); LEA r,IY+d: r
  SymbolPlusReg,  // LD r,symbol+value; ADD r,reg: (r)
  CopyToHlIy,     // r := register (24-bit move): (r)
  LoadIyLea,      // LD IY,base; LEA IY,IY+d: (IY)
  HighSon,        // the register's high-order son
  NewHighSon,     // a new 8-bit son attached to a new 24-bit register
  // external I/O: the port address into BC
  LeaBc,            // LEA BC,reg+d: BC
  SumIntoHl,        // LD HL,reg; PUSH BC; LD BC,d; ADD HL,BC; POP BC: HL
  SymbolPlusRegBc,  // LD HL,symbol+value; ADD HL,reg; LD BC,HL: (BC)
  LoadBc,           // LD BC,reg: (BC)
  LeaBcInd,         // LEA BC,reg+d: (BC)
  PortAddress,      // LD.SIS BC,address: (BC)
};

struct Row {
  uint32_t mode;  // 0: any other mode
  When when;
  Do action;
};

// REFER of an operand that is no I/O object.
constexpr Row kRefer[] = {
    {am::REG_PLUS, When::IndexSmall, Do::LeaTemp},     {am::REG_PLUS, When::IndexLarge, Do::BasePlusD},
    {am::REG_PLUS, When::OtherSmall, Do::MoveIyLea},   {am::REG_PLUS, When::OtherLarge, Do::DPlusBase},
    {am::SYM_PLUS_REG, When::Any, Do::SymbolPlusReg},  {am::REGIND, When::HlOrIy, Do::Keep},
    {am::REGIND, When::NotHlOrIy, Do::CopyToHlIy},     {am::INDEXED, When::IndexSmall, Do::Keep},
    {am::INDEXED, When::IndexLarge, Do::DPlusBaseInd}, {am::INDEXED, When::OtherSmall, Do::LoadIyLea},
    {am::INDEXED, When::OtherLarge, Do::DPlusBaseInd}, {am::REGDIR, When::Temp32Son, Do::HighSon},
    {am::REGDIR, When::Temp32NoSon, Do::NewHighSon},   {0, When::Any, Do::Keep},
};

// REFER of an external-I/O object.
constexpr Row kExternal[] = {
    {am::REG_PLUS, When::Small, Do::LeaBc},
    {am::REG_PLUS, When::Large, Do::SumIntoHl},
    {am::SYM_PLUS_REG, When::Any, Do::SymbolPlusRegBc},
    {am::REGIND, When::Any, Do::LoadBc},
    {am::INDEXED, When::Any, Do::LeaBcInd},
    {am::IMMSCALAR, When::Any, Do::PortAddress},
    {am::SYMADDR, When::Any, Do::PortAddress},
    {am::ABSADDR, When::Any, Do::PortAddress},
    {0, When::Any, Do::Keep},
};

bool is_temp32(const CgRegister* r) { return in_class(r, PC_TEMP32); }
bool has_son(const CgRegister* r) { return find_relation(r, SON) != nullptr; }

bool holds(When w, const CgOperand& o) {
  const bool index = is_index_base(o.reg);
  const bool small = fits8(o.value);
  switch (w) {
    case When::Any: return true;
    case When::IndexSmall: return index && small;
    case When::IndexLarge: return index && !small;
    case When::OtherSmall: return !index && small;
    case When::OtherLarge: return !index && !small;
    case When::Small: return small;
    case When::Large: return !small;
    case When::HlOrIy: return is_reg(o, reg::HL) || is_reg(o, reg::IY);
    case When::NotHlOrIy: return !(is_reg(o, reg::HL) || is_reg(o, reg::IY));
    case When::Temp32Son: return is_temp32(o.reg) && has_son(o.reg);
    case When::Temp32NoSon: return is_temp32(o.reg) && !has_son(o.reg);
  }
  return false;
}

template <size_t N>
Do choose(const Row (&table)[N], const CgOperand& o) {
  for (const Row& r : table)
    if ((r.mode == 0 || r.mode == o.mode) && holds(r.when, o)) return r.action;
  return Do::Keep;
}

bool is_direct(const CgOperand& o) { return o.mode == am::ABSADDR || o.mode == am::SYMADDR || o.mode == am::IMMSCALAR; }

// The register itself and the displacement alone, from an operand.
CgOperand base_of(const CgOperand& o) { return with_mode(o, am::REGDIR); }
CgOperand displacement_of(CgContext& cx, const CgOperand& o) { return imm(cx, o.value); }

void act(CgContext& cx, Do action, CgOperand& result, const CgOperand& o) {
  switch (action) {
    case Do::Keep: result = o; return;
    case Do::LeaTemp: {
      CgOperand r = temp(cx, PC_TEMP24);
      emit(cx, ins::LEA, {&r, &o});
      result = r;
      return;
    }
    case Do::BasePlusD: {
      CgOperand r = temp(cx, PC_HL_IY), q = temp(cx, PC_BC_DE_IY);
      CgOperand base = base_of(o), d = displacement_of(cx, o);
      emit(cx, ins::LD, {&r, &base});
      emit(cx, ins::LD, {&q, &d});
      emit(cx, ins::ADD, {&r, &q});
      result = r;
      return;
    }
    case Do::DPlusBase:
    case Do::DPlusBaseInd: {
      CgOperand r = temp(cx, PC_HL_IY), q = temp(cx, PC_BC_DE_IY);
      CgOperand base = base_of(o), d = displacement_of(cx, o);
      emit(cx, ins::LD, {&r, &d});
      emit(cx, ins::LD, {&q, &base});
      emit(cx, ins::ADD, {&r, &q});
      result = action == Do::DPlusBaseInd ? with_mode(r, am::REGIND) : r;
      return;
    }
    case Do::MoveIyLea: {
      CgOperand iy = fixed(cx, reg::IY);
      move24(cx, iy, base_of(o));
      CgOperand r = temp(cx, PC_TEMP24);
      CgOperand source = fixed(cx, reg::IY, am::REG_PLUS, o.value);
      emit(cx, ins::LEA, {&r, &source});
      result = r;
      return;
    }
    case Do::SymbolPlusReg: {
      CgOperand r = temp(cx, PC_HL_IY);
      CgOperand address = with_mode(o, am::SYMADDR), index = base_of(o);
      emit(cx, ins::LD, {&r, &address});
      emit(cx, ins::ADD, {&r, &index});
      result = with_mode(r, am::REGIND);
      return;
    }
    case Do::CopyToHlIy: {
      CgOperand r = temp(cx, PC_HL_IY);
      move24(cx, r, base_of(o));
      result = with_mode(r, am::REGIND);
      return;
    }
    case Do::LoadIyLea: {
      CgOperand iy = fixed(cx, reg::IY);
      CgOperand base = base_of(o), source = fixed(cx, reg::IY, am::REG_PLUS, o.value);
      emit(cx, ins::LD, {&iy, &base});
      emit(cx, ins::LEA, {&iy, &source});
      result = fixed(cx, reg::IY, am::REGIND);
      return;
    }
    case Do::HighSon:
      result = o;
      result.reg = leading_son(cx, o.reg);
      return;
    case Do::NewHighSon: {
      CgOperand s = temp32(cx);
      relate(cx, SON, o, s);
      result = s;
      return;
    }
    case Do::LeaBc:
    case Do::LeaBcInd: {
      CgOperand bc = fixed(cx, reg::BC);
      CgOperand source = with_mode(o, am::REG_PLUS);
      emit(cx, ins::LEA, {&bc, &source});
      result = action == Do::LeaBcInd ? fixed(cx, reg::BC, am::REGIND) : bc;
      return;
    }
    case Do::SumIntoHl: {
      CgOperand hl = fixed(cx, reg::HL), bc = fixed(cx, reg::BC);
      CgOperand base = base_of(o), d = displacement_of(cx, o);
      emit(cx, ins::LD, {&hl, &base});
      emit(cx, ins::PUSH, {&bc});
      emit(cx, ins::LD, {&bc, &d});
      emit(cx, ins::ADD, {&hl, &bc});
      emit(cx, ins::POP, {&bc});
      result = hl;
      return;
    }
    case Do::SymbolPlusRegBc: {
      CgOperand hl = fixed(cx, reg::HL), bc = fixed(cx, reg::BC);
      CgOperand address = with_mode(o, am::SYMADDR), index = base_of(o);
      emit(cx, ins::LD, {&hl, &address});
      emit(cx, ins::ADD, {&hl, &index});
      emit(cx, ins::LD, {&bc, &hl});
      result = fixed(cx, reg::BC, am::REGIND);
      return;
    }
    case Do::LoadBc: {
      CgOperand bc = fixed(cx, reg::BC), base = base_of(o);
      emit(cx, ins::LD, {&bc, &base});
      result = fixed(cx, reg::BC, am::REGIND);
      return;
    }
    case Do::PortAddress: {
      CgOperand bc = fixed(cx, reg::BC), address = with_mode(o, am::SYMADDR);
      emit(cx, ins::LD_SIS, {&bc, &address});
      result = fixed(cx, reg::BC, am::REGIND);
      return;
    }
  }
}

}  // namespace

}  // namespace velmora::cg::expand

namespace velmora::cg {

using namespace expand;

bool ISINTIO(CgContext&, const CgOperand& o) { return is_direct(o) && is_near_or_bank0_space(o); }

bool ISEXTIO(CgContext& cx, const CgOperand& o) {
  return o.mode != am::REGDIR && (is_far_access(cx, o) || (!is_direct(o) && is_near_or_bank0_space(o)));
}

void REFER(CgContext& cx, CgOperand& result, const CgOperand& operand) {
  const bool external = ISEXTIO(cx, operand);
  CgOperand o = operand;
  o.isOperand = 1;
  if (o.mode == am::FLOAT_IMM) {
    uint32_t w = 0;
    float_to_single_bits(&o.floatValue, &w);
    make_int_immediate(cx, result, int32_t(float_ieee_single(w)));
    return;
  }
  // An object of the internal-I/O space is reached by its port number; a
  // pointer cannot reach one.
  if (o.mode != am::REGDIR && is_near_or_bank0_space(o)) {
    if (!is_direct(o)) {
      report(cx, "Pointers to __INTIO objects are not allowed. Use (unsigned volatile char*)(0xnn)");
      throw Abandon{};
    }
    result = with_mode(o, am::ABSADDR);
    result.value = o.value & 0xFF;
    return;
  }
  act(cx, external ? choose(kExternal, o) : choose(kRefer, o), result, o);
}

void REFERNEXT(CgContext& cx, CgOperand& result, const CgOperand& o) {
  switch (o.mode) {
    case am::INDEXED: REFER(cx, result, plus(o, 1)); return;
    case am::REG_PLUS:
    case am::ABSADDR: result = plus(o, 1); return;
    case am::REGIND:
      result = with_mode(o, am::INDEXED);
      result.value = 1;
      return;
    case am::REGDIR:
      result = o;
      result.reg = find_relation(o.reg, SON) ? leading_son(cx, o.reg) : make_sons(cx, o).reg;
      return;
    case am::IMMSCALAR: result = with_value(o, (o.value >> 8) & 0xFF); return;
    default: report(cx, "FATAL - REFERNEXT %08x", o.mode);
  }
}

void REFERNEXT32(CgContext& cx, CgOperand& result, const CgOperand& o) {
  switch (o.mode) {
    case am::REG_PLUS:
    case am::INDEXED:
    case am::ABSADDR: result = plus(o, 3); return;
    case am::REGIND:
      result = with_mode(o, am::INDEXED);
      result.value = 3;
      return;
    case am::REGDIR:
      result = o;
      result.reg = attached_register(cx, o.reg);
      return;
    case am::IMMSCALAR: result = with_value(o, (o.value >> 24) & 0xFF); return;
    default: report(cx, "FATAL - REFERNEXT32 %08x", o.mode);
  }
}

void REFER32(CgContext& cx, CgOperand& low, CgOperand& high, const CgOperand& operand) {
  CgOperand r{};
  REFER(cx, r, operand);
  if (r.mode == am::REGDIR) {
    high = r;
    REFERNEXT32(cx, low, r);
  } else {
    low = r;
    REFERNEXT32(cx, high, r);
  }
}

void GETREG32(CgContext& cx, CgOperand& operand) { operand = temp32(cx); }

namespace {
// An I/O object replaced by a new temporary loaded from it; the temporary
// is made only when needed.
void io_check(CgContext& cx, CgOperand& operand, int width) {
  if (!ISEXTIO(cx, operand) && !ISINTIO(cx, operand)) return;
  CgOperand t = width == 8    ? temp(cx, PC_TEMP8)
                : width == 16 ? temp(cx, PC_TEMP16)
                : width == 24 ? temp(cx, PC_TEMP24)
                              : temp32(cx);
  switch (width) {
    case 8: move8(cx, t, operand); break;
    case 16: move16(cx, t, operand); break;
    case 24: move24(cx, t, operand); break;
    default: move32(cx, t, operand); break;
  }
  operand = t;
}
}  // namespace

void IOCHECK8(CgContext& cx, CgOperand& o) { io_check(cx, o, 8); }
void IOCHECK16(CgContext& cx, CgOperand& o) { io_check(cx, o, 16); }
void IOCHECK24(CgContext& cx, CgOperand& o) { io_check(cx, o, 24); }
void IOCHECK32(CgContext& cx, CgOperand& o) { io_check(cx, o, 32); }

namespace {
// Loaded through a run-time routine that answers in E:HL and uses BC.
bool large(const CgOperand& o) { return o.mode == am::INDEXED && !fits8(o.value); }
}  // namespace

void LOADARGS32(CgContext& cx, const CgOperand& a, const CgOperand& b) {
  CgOperand e = fixed(cx, reg::E), ab = fixed(cx, reg::A);
  if (large(a) && large(b)) {
    CgOperand hl = fixed(cx, reg::HL), t8 = temp(cx, PC_TEMP8);
    move32(cx, e, a);
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::LD, {&t8, &e});
    move32(cx, ab, b);
    emit(cx, ins::LD, {&e, &t8});
    emit(cx, ins::POP, {&hl});
  } else if (!large(a) && large(b)) {
    move32(cx, ab, b);
    move32(cx, e, a);
  } else {
    move32(cx, e, a);
    move32(cx, ab, b);
  }
}

void LOADARGS32_ARITH(CgContext& cx, const CgOperand& a, const CgOperand& b) {
  CgOperand e = fixed(cx, reg::E), ab = fixed(cx, reg::A);
  if (large(a) && large(b)) {
    CgOperand bc = fixed(cx, reg::BC);
    move32(cx, ab, a);
    emit(cx, ins::PUSH, {&bc});
    move32(cx, e, b);
    emit(cx, ins::POP, {&bc});
  } else if (large(a)) {
    move32(cx, ab, a);
    move32(cx, e, b);
  } else {
    move32(cx, e, b);
    move32(cx, ab, a);
  }
}

}  // namespace velmora::cg
