// Frames, calls, returns and interrupt vectors. IX is the frame pointer:
// after the prologue it holds the stack pointer at entry minus the saved
// IX, the first stack parameter lies at IX+6 and the locals below IX. The
// per-function pipeline places ENTER and LEAVE (IENTER and ILEAVE for an
// interrupt function) once allocation is done, so the local area already
// holds the spill locations and the registers used are known. Without
// debug information the frame is set up by the run-time routines
// __frameset and __frameset0; with it (and with speed), inline, so that the
// debugger sees the frame built.
#include "routines.h"

namespace velmora::cg::expand {

namespace {

// How the local area is reserved, by its size: a few PUSH BC (three bytes
// each) and DEC SP; LEA from IX; or an addition to SP.
enum class Reserve : uint8_t { None, Pushes, Lea, Add };
struct ReserveRow {
  int32_t upTo;  // the largest size of the row
  Reserve how;
};
constexpr ReserveRow kReserve[] = {
    {0, Reserve::None},
    {10, Reserve::Pushes},
    {127, Reserve::Lea},
    {INT32_MAX, Reserve::Add},
};

// The bytes reserve_locals takes for a local area of the size.
int32_t reserve_bytes(int32_t size) {
  if (size <= 0) return 0;
  if (size <= 10) return size / 3 + size % 3;
  return size <= 127 ? 4 : 6;
}

// The local area below the new IX; through carries the address (HL for an
// ordinary function, IY for an interrupt function, which must keep HL).
void reserve_locals(CgContext& cx, int32_t size, int through) {
  Reserve how = Reserve::Add;
  for (const ReserveRow& r : kReserve)
    if (size <= r.upTo) {
      how = r.how;
      break;
    }
  Op sp = fixed(cx, reg::SP), t = fixed(cx, through);
  switch (how) {
    case Reserve::None: return;
    case Reserve::Pushes: {
      Op bc = fixed(cx, reg::BC);
      for (int32_t n = size; n >= 3; n -= 3) emit(cx, ins::PUSH, {&bc});
      for (int32_t n = size % 3; n > 0; --n) emit(cx, ins::DEC, {&sp});
      return;
    }
    case Reserve::Lea: {
      Op below = fixed(cx, reg::IX, am::REG_PLUS, -size);
      emit(cx, ins::LEA, {&t, &below});
      emit(cx, ins::LD, {&sp, &t});
      return;
    }
    case Reserve::Add: {
      Op minus = imm(cx, -size);
      emit(cx, ins::LD, {&t, &minus});
      emit(cx, ins::ADD, {&t, &sp});
      emit(cx, ins::LD, {&sp, &t});
      return;
    }
  }
}

void frame_pointer(CgContext& cx) {
  Op ix = fixed(cx, reg::IX), sp = fixed(cx, reg::SP), zero = imm(cx, 0);
  emit(cx, ins::PUSH, {&ix});
  emit(cx, ins::LD, {&ix, &zero});
  emit(cx, ins::ADD, {&ix, &sp});
}

void drop_frame(CgContext& cx) {
  Op ix = fixed(cx, reg::IX), sp = fixed(cx, reg::SP);
  emit(cx, ins::LD, {&sp, &ix});
  emit(cx, ins::POP, {&ix});
}

bool debug_on(CgContext& cx) { return cx.sw.debug != 0; }

// The registers an interrupt function saves, in push order, each with the
// registers whose use makes a leaf function save it.
struct SavedRow {
  int reg;
  int uses[3];
};
constexpr SavedRow kSaved[] = {
    {reg::IY, {28, 29, reg::IY}},  // IYH, IYL, IY
    {reg::BC, {reg::B, reg::C, reg::BC}},
    {reg::DE, {reg::D, reg::E, reg::DE}},
    {reg::HL, {reg::H, reg::L, reg::HL}},
};

bool saves(CgContext& cx, const SavedRow& row) {
  if (machine(cx).frame.callsFunctions) return true;
  for (int n : row.uses)
    if (bitset_test(cx.used_registers, n)) return true;
  return false;
}

bool needs_frame(CgContext& cx) {
  const CgMachine::Frame& f = machine(cx).frame;
  return f.callsFunctions || f.localOffset != 0 || debug_on(cx);
}

}  // namespace

void RETURN(CgContext& cx) { emit(cx, ins::RET, {nullptr}); }

void IRETURN(CgContext& cx, int32_t nmi) { emit(cx, nmi ? ins::RETN : ins::RETI); }

void CALL(CgContext& cx, Op target) {
  if (target.mode == am::SYMADDR) {
    emit(cx, ins::CALL, {nullptr, &target});
    return;
  }
  // The target designates the function through memory: without the memory
  // bit it names the function's address, which goes to IY.
  target.mode &= ~kMemoryBit;
  move24(cx, fixed(cx, reg::IY), target);
  call_routine(cx, "__indcall");
}

void JUMP(CgContext& cx, Op target) {
  if (target.mode == am::SYMADDR) {
    emit(cx, ins::JMP, {&target});
    return;
  }
  Op hl = fixed(cx, reg::HL), at = fixed(cx, reg::HL, am::REGIND);
  move24(cx, hl, target);
  emit(cx, ins::JP, {nullptr, &at});
}

void ei(CgContext& cx) { emit(cx, ins::EI); }
void di(CgContext& cx) { emit(cx, ins::DI); }

void SET_VECTOR(CgContext& cx, const Op& vector, const Op& handler) {
  const char* name = handler.symbol && handler.symbol->name ? handler.symbol->name : "";
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tsegment __VECTORS\n"});
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tORG %06xh\n", vector.value});
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tJP\t%s\n", name});
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tsegment TEXT\n"});
}

}  // namespace velmora::cg::expand

namespace velmora::cg {

using namespace expand;

void ENTER(CgContext& cx) {
  const CgMachine::Frame& f = machine(cx).frame;
  if (f.paramOffset == 6 && f.localOffset == 0 && !debug_on(cx)) return;
  // With speed the frame is built inline too: the call of the routine and
  // its exchange with the stack cost some twenty cycles more a call, for
  // five bytes fewer. For size, inline while the module's inline frames
  // cost no more than the routine itself (PUSH IX, LD IX,0, ADD IX,SP and
  // the reservation against LD HL,n and the call).
  // A function that calls nothing takes the inline frame always when the
  // optimisers run: they move it to IY or onto the stack, or drop it,
  // which they can only do with an inline frame.
  const bool leaf = !f.callsFunctions && !cx.sw.noOpt;
  if (!debug_on(cx) && !leaf &&
      !inline_form(cx, f.localOffset != 0 ? "__frameset" : "__frameset0",
                   9 + reserve_bytes(-f.localOffset) - (f.localOffset != 0 ? 8 : 4))) {
    if (f.localOffset != 0) {
      Op hl = fixed(cx, reg::HL), size = imm(cx, f.localOffset);
      emit(cx, ins::LD, {&hl, &size});
      call_routine(cx, "__frameset");
    } else {
      call_routine(cx, "__frameset0");
    }
    return;
  }
  frame_pointer(cx);
  reserve_locals(cx, -f.localOffset, reg::HL);
}

void LEAVE(CgContext& cx) {
  const CgMachine::Frame& f = machine(cx).frame;
  if (f.paramOffset == 6 && f.localOffset == 0 && !debug_on(cx)) return;
  // Without locals the stack pointer is back at IX when the function
  // returns (every push of its code has its pop), so only IX is restored;
  // inline assembly may leave it anywhere, and a debug build keeps the
  // frame the debugger expects.
  bool inlineAssembly = false;
  for (const CgInstr* e = cx.sections[cx.current].first; e && !inlineAssembly; e = e->next)
    inlineAssembly = is_inline_asm(e);
  if (f.localOffset == 0 && !debug_on(cx) && !inlineAssembly) {
    Op ix = fixed(cx, reg::IX);
    emit(cx, ins::POP, {&ix});
    return;
  }
  drop_frame(cx);
}

void IENTER(CgContext& cx, int saving) {
  Op af = fixed(cx, reg::AF);
  if (saving) {
    emit(cx, ins::PUSH, {&af});
    for (const SavedRow& row : kSaved)
      if (saves(cx, row)) {
        Op r = fixed(cx, row.reg);
        emit(cx, ins::PUSH, {&r});
      }
  } else {
    Op iy = fixed(cx, reg::IY), alternate{};
    alternate.isOperand = 1;
    alternate.mode = am::ALT_PAIR;
    emit(cx, ins::PUSH, {&iy});
    emit(cx, ins::EXX);
    emit(cx, ins::EX, {&af, &alternate});
  }
  if (needs_frame(cx)) {
    frame_pointer(cx);
    reserve_locals(cx, -machine(cx).frame.localOffset, reg::IY);
  }
}

void ILEAVE(CgContext& cx, int saving) {
  const CgMachine::Frame& f = machine(cx).frame;
  Op af = fixed(cx, reg::AF), iy = fixed(cx, reg::IY);
  if (!saving) {
    Op alternate{};
    alternate.isOperand = 1;
    alternate.mode = am::ALT_PAIR;
    emit(cx, ins::EXX);
    emit(cx, ins::EX, {&af, &alternate});
  }
  if (needs_frame(cx)) drop_frame(cx);
  if (saving) {
    for (int i = int(std::size(kSaved)) - 1; i >= 0; --i)
      if (saves(cx, kSaved[i])) {
        Op r = fixed(cx, kSaved[i].reg);
        emit(cx, ins::POP, {&r});
      }
    emit(cx, ins::POP, {&af});
  } else {
    emit(cx, ins::POP, {&iy});
  }
  if (!(f.procedure && (f.procedure->flags & ir::pf::NMI))) emit(cx, ins::EI);
}

bool is_interrupt_function(const CgMachine::Frame& frame) {
  const uint32_t flags = frame.procedure ? frame.procedure->flags : 0;
  return (flags & (ir::pf::INTERRUPT | ir::pf::INTERRUPT2)) != 0 || (flags & ir::pf::NMI) != 0;
}

int interrupt_saving(const CgMachine::Frame& frame) {
  return frame.procedure && (frame.procedure->flags & ir::pf::INTERRUPT2) ? 1 : 0;
}

}  // namespace velmora::cg
