// Large-displacement memory access: the moves' loads and stores of an
// indexed operand whose displacement lies outside the signed byte of the
// (IX+d) forms. Three means: a short walk of IY towards the target with LEA;
// address arithmetic in registers (REFER's, the normal path, not here); or
// a run-time routine that takes the displacement in BC and the base in IX or
// IY. After register allocation no pseudo register may be made, and every
// register a sequence uses is saved and restored around it (the saving
// path); with optimise for size the shortest sequence is taken (the size
// path). The tables below choose the path and the routine.
#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum class Path : uint8_t { Normal, Saving, Size };

// The path of a move of each width: after allocation (with and without
// optimise for size), and before it with optimise for size; before it
// otherwise the normal path (REFER computes the address).
struct PathRow {
  int width;
  Path after;
  Path afterForSize;
  Path beforeForSize;
};
constexpr PathRow kPaths[] = {
    {8, Path::Saving, Path::Saving, Path::Size},
    {16, Path::Normal, Path::Size, Path::Size},
    {24, Path::Saving, Path::Saving, Path::Size},
    {32, Path::Normal, Path::Size, Path::Size},
};

// The run-time routines by width: displacement in BC, base in IX or IY.
struct RoutineRow {
  int width;
  const char* loadIx;
  const char* loadIy;
  const char* storeIx;
  const char* storeIy;
};
constexpr RoutineRow kRoutines[] = {
    {8, "__bldix", "__bldiy", "__bstix", "__bstiy"},
    {16, "__sldix", "__sldiy", "__sstix", "__sstiy"},
    {24, "__ildix", "__ildiy", "__istix", "__istiy"},
    {32, "__lldix", "__lldiy", "__lstix", "__lstiy"},
};

// The displacements an index walk reaches with at most one LEA: steps of
// -128 downward and +127 upward, the extremes of the signed byte. A
// two-byte store also reaches the byte after the target, so its upper
// bound is one less.
constexpr int32_t kWalkLowest = -256, kWalkHighest = 254;

bool is_large(const CgOperand& o) { return o.mode == am::INDEXED && !fits8(o.value); }

bool walkable(const CgOperand& big, int32_t bytesAfter = 0) {
  return is_index_base(big.reg) && big.value >= kWalkLowest && big.value + bytesAfter <= kWalkHighest;
}

// LEA IY steps from the base towards the displacement; the access then
// uses (IY+k), whose k this answers.
int32_t index_walk(CgContext& cx, const CgOperand& big) {
  CgOperand x = with_mode(big, am::REGDIR);
  CgOperand iy = fixed(cx, reg::IY);
  int32_t k = big.value;
  while (k < -128) {
    CgOperand step = with_mode(x, am::REG_PLUS);
    step.value = -128;
    emit(cx, ins::LEA, {&iy, &step});
    x = iy;
    k += 128;
  }
  while (k > 127) {
    CgOperand step = with_mode(x, am::REG_PLUS);
    step.value = 127;
    emit(cx, ins::LEA, {&iy, &step});
    x = iy;
    k -= 127;
  }
  return k;
}

const RoutineRow& routines_of(int width) {
  for (const RoutineRow& r : kRoutines)
    if (r.width == width) return r;
  return kRoutines[0];
}

// LD BC,d and the call of the routine; a base other than IX goes in IY.
void call_with_displacement(CgContext& cx, const CgOperand& big, const char* ix, const char* iy) {
  CgOperand bc = fixed(cx, reg::BC), d = imm(cx, big.value);
  emit(cx, ins::LD, {&bc, &d});
  if (is_reg(big, reg::IX)) {
    call_routine(cx, ix);
    return;
  }
  if (!is_reg(big, reg::IY)) {
    CgOperand iyReg = fixed(cx, reg::IY), base = with_mode(big, am::REGDIR);
    emit(cx, ins::LD, {&iyReg, &base});
  }
  call_routine(cx, iy);
}

void move_width(CgContext& cx, int width, const CgOperand& d, const CgOperand& s) {
  switch (width) {
    case 8: move8(cx, d, s); break;
    case 16: move16(cx, d, s); break;
    case 24: move24(cx, d, s); break;
    default: move32(cx, d, s); break;
  }
}

// After allocation: an 8- or 24-bit load or store with a register, every
// register it uses saved around it, and the flags kept: spill code may
// stand between a comparison and the jump that reads it. A byte within an
// index walk's reach goes through it (LEA leaves the flags alone); one
// beyond, in A, through the run-time routine, which keeps them; any other
// byte keeps them on the stack around the address arithmetic.
void saving_path(CgContext& cx, int width, bool load, const CgOperand& big, const CgOperand& other) {
  CgOperand iy = fixed(cx, reg::IY);
  if ((optimise_for_size(cx) || width == 8) && walkable(big) && !is_reg(other, reg::IY)) {
    emit(cx, ins::PUSH, {&iy});
    CgOperand at = fixed(cx, reg::IY, am::INDEXED, index_walk(cx, big));
    if (load) emit(cx, ins::LD, {&other, &at});
    else emit(cx, ins::LD, {&at, &other});
    emit(cx, ins::POP, {&iy});
    return;
  }
  if (width == 8 && is_reg(other, reg::A) && is_index_base(big.reg)) {
    CgOperand bc = fixed(cx, reg::BC);
    const RoutineRow& r = routines_of(8);
    emit(cx, ins::PUSH, {&bc});
    call_with_displacement(cx, big, load ? r.loadIx : r.storeIx, load ? r.loadIy : r.storeIy);
    emit(cx, ins::POP, {&bc});
    return;
  }
  if (width == 8) {
    CgOperand q = fixed(cx, is_reg(other, reg::B) || is_reg(other, reg::C) ? reg::DE : reg::BC);
    CgOperand d = imm(cx, big.value), base = with_mode(big, am::REGDIR), at = fixed(cx, reg::IY, am::REGIND);
    CgOperand af = fixed(cx, reg::AF);
    emit(cx, ins::PUSH, {&af});
    emit(cx, ins::PUSH, {&iy});
    emit(cx, ins::PUSH, {&q});
    emit(cx, ins::LD, {&iy, &d});
    emit(cx, ins::LD, {&q, &base});
    emit(cx, ins::ADD, {&iy, &q});
    if (load) emit(cx, ins::LD, {&other, &at});
    else emit(cx, ins::LD, {&at, &other});
    emit(cx, ins::POP, {&q});
    emit(cx, ins::POP, {&iy});
    emit(cx, ins::POP, {&af});
    return;
  }
  CgOperand bc = fixed(cx, reg::BC), hl = fixed(cx, reg::HL), d = imm(cx, big.value);
  const bool ix = is_reg(big, reg::IX);
  const bool isHl = is_reg(other, reg::HL);
  if (load) {
    const bool isBc = is_reg(other, reg::BC);
    if (!isBc) emit(cx, ins::PUSH, {&bc});
    emit(cx, ins::LD, {&bc, &d});
    if (!isHl) emit(cx, ins::PUSH, {&hl});
    call_routine(cx, ix ? "__ildix" : "__ildiy");
    if (!isHl) {
      move24(cx, other, hl);
      emit(cx, ins::POP, {&hl});
    }
    if (!isBc) emit(cx, ins::POP, {&bc});
    return;
  }
  emit(cx, ins::PUSH, {&bc});
  if (!isHl) {
    emit(cx, ins::PUSH, {&hl});
    move24(cx, hl, other);
  }
  emit(cx, ins::LD, {&bc, &d});
  call_routine(cx, ix ? "__istix" : "__istiy");
  if (!isHl) emit(cx, ins::POP, {&hl});
  emit(cx, ins::POP, {&bc});
}

// The shortest sequences: an index walk when it reaches, else the run-time
// routine. The fixed registers they change are not saved: before
// allocation the allocator sees them defined.
void size_path(CgContext& cx, int width, bool load, const CgOperand& big, const CgOperand& other) {
  const RoutineRow& r = routines_of(width);
  CgOperand a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), e = fixed(cx, reg::E);
  // The register the routine takes or gives the value in.
  const CgOperand& value = width == 8 ? a : width == 32 ? e : hl;
  if (width == 32) {
    if (load) {
      call_with_displacement(cx, big, r.loadIx, r.loadIy);
      move32(cx, other, e);
    } else {
      move32(cx, e, other);
      call_with_displacement(cx, big, r.storeIx, r.storeIy);
    }
    return;
  }
  if (load) {
    if (!walkable(big)) {
      call_with_displacement(cx, big, r.loadIx, r.loadIy);
      move_width(cx, width, other, value);
      return;
    }
    CgOperand at = fixed(cx, reg::IY, am::INDEXED, index_walk(cx, big));
    if (width == 8) {
      emit(cx, ins::LD, {&a, &at});
      move8(cx, other, a);
    } else {
      CgOperand t = temp(cx, width == 16 ? PC_PTR24 : PC_TEMP24);
      emit(cx, ins::LD, {&t, &at});
      move_width(cx, width, other, t);
    }
    return;
  }
  if (!walkable(big, width == 16 ? 1 : 0)) {
    move_width(cx, width, value, other);
    call_with_displacement(cx, big, r.storeIx, r.storeIy);
    return;
  }
  switch (width) {
    case 8: {
      move8(cx, a, other);
      CgOperand at = fixed(cx, reg::IY, am::INDEXED, index_walk(cx, big));
      emit(cx, ins::LD, {&at, &a});
      return;
    }
    case 16: {
      CgOperand w = temp(cx, PC_TEMP24), lo{};
      CgOperand hi = make_sons(cx, w, &lo);
      move16(cx, w, other);
      int32_t k = index_walk(cx, big);
      CgOperand at = fixed(cx, reg::IY, am::INDEXED, k), next = fixed(cx, reg::IY, am::INDEXED, k + 1);
      emit(cx, ins::LD, {&at, &lo});
      emit(cx, ins::LD, {&next, &hi});
      return;
    }
    default: {
      CgOperand t = temp(cx, PC_TEMP24);
      move24(cx, t, other);
      CgOperand at = fixed(cx, reg::IY, am::INDEXED, index_walk(cx, big));
      emit(cx, ins::LD, {&at, &t});
      return;
    }
  }
}

}  // namespace

bool large_move(CgContext& cx, int width, const CgOperand& destination, const CgOperand& source) {
  const bool load = is_large(source);
  if (!load && !is_large(destination)) return false;
  const PathRow* row = nullptr;
  for (const PathRow& r : kPaths)
    if (r.width == width) row = &r;
  if (!row) return false;
  const bool size = optimise_for_size(cx);
  Path path = allocation_done(cx) ? (size ? row->afterForSize : row->after) : size ? row->beforeForSize : Path::Normal;
  if (path == Path::Normal) return false;
  const CgOperand& big = load ? source : destination;
  const CgOperand& other = load ? destination : source;
  if (path == Path::Saving) saving_path(cx, width, load, big, other);
  else size_path(cx, width, load, big, other);
  return true;
}

}  // namespace velmora::cg::expand
