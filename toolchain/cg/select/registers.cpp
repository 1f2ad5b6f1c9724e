// Where code selection puts values in registers: the pseudo-register class
// of a register argument, parameter or local; the register a function's
// result comes back in; the memory-space id a pointer points into.
#include "select.h"

namespace velmora::cg {

namespace {

// The result kinds with their return registers and widths, in the order
// the value's type is tested.
struct ReturnKind {
  const char* registers[2];  // in register-number order; none for a kind without one
  int32_t bits;
};

enum : int {
  kNearPointer,
  kFarPointer,
  kConstPointer,
  kBank0Pointer,
  kBank1Pointer,
  kPointer,
  kBit,
  kInt8,
  kInt16,
  kInt24,
  kInt32,
  kFloat,
  kDouble,
  kNoKind,
};

constexpr ReturnKind kReturnKinds[] = {
    {{nullptr, nullptr}, 24},  // near pointer
    {{nullptr, nullptr}, 24},  // far pointer
    {{"HL", nullptr}, 24},     // const pointer
    {{nullptr, nullptr}, 24},  // bank 0 pointer
    {{nullptr, nullptr}, 24},  // bank 1 pointer
    {{"HL", nullptr}, 24},     // generic pointer
    {{nullptr, nullptr}, 1},   // one bit
    {{"A", nullptr}, 8},      {{"HL", nullptr}, 16}, {{"HL", nullptr}, 24},
    {{"E", "HL"}, 32},        {{"E", "HL"}, 32},  // float
    {{nullptr, nullptr}, 64},                     // double
};

int return_kind(const CgOperand& v) {
  if (is_near_space(v)) return kNearPointer;
  if (is_far_space(v)) return kFarPointer;
  if (is_rom_space(v)) return kConstPointer;
  if (is_bank0_space(v)) return kBank0Pointer;
  if (is_bank1_space(v)) return kBank1Pointer;
  if (is_pointer_type(v)) return kPointer;
  if (is_bit_type(v)) return kBit;
  if (is_int8_type(v)) return kInt8;
  if (is_int16_type(v)) return kInt16;
  if (is_int24_type(v)) return kInt24;
  if (is_int32_type(v)) return kInt32;
  if (is_float_type(v)) return kFloat;
  if (is_double_type(v)) return kDouble;
  return kNoKind;
}

bool in_set(const CgRegister* r, const ReturnKind& k) {
  for (const char* name : k.registers)
    if (name && r && r->name && std::string_view(r->name) == name) return true;
  return false;
}

}  // namespace

int32_t unit_bits(const CgContext& cx, std::initializer_list<int> kinds) {
  for (int k : kinds) {
    int i = find_space(cx, k);
    if (i >= 0 && cx.spaces[i].unitBits > 0) return cx.spaces[i].unitBits;
  }
  return 8;
}

CgRegisterClass* register_class_for_type(CgContext& cx, int storageKind, IrType* type, CgRegisterClass* after,
                                         int temporaryFlag) {
  CgMachine& m = machine(cx);
  const uint32_t kind = type_kind_of(typed_operand(type));
  for (int i = after ? after->index + 1 : 0; i < kRegisterClasses; ++i) {
    CgRegisterClass& c = m.classes[i];
    switch (storageKind) {
      case kArgumentStorage:
        if ((c.argumentMask & kind) && (c.argumentMask & tkind::kOutgoingArguments)) return &c;
        break;
      case kParameterStorage:
        if ((c.argumentMask & kind) && (c.argumentMask & tkind::kIncomingParameters)) return &c;
        break;
      case kLocalStorage:
        if (temporaryFlag) {
          if (c.temporaryMask & kind) return &c;
        } else if (c.localMask & kind) {
          // A class takes as many register locals per function as its limit.
          if (++c.localsUsed <= c.localLimit) return &c;
        }
        break;
      default:
        if (c.temporaryMask & kind) return &c;
        break;
    }
  }
  return nullptr;
}

void return_register_for(CgContext& cx, CgOperand& record, const CgOperand& value) {
  const int kind = return_kind(value);
  if (kind == kNoKind) internal_error(cx, 30, 4);
  const ReturnKind& k = kReturnKinds[kind];
  for (int n = 1; n < kFixedRegisters; ++n) {
    CgRegister* r = &cx.registers[n];
    if (!in_set(r, k)) continue;
    set_register_operand(cx, record, n);
    int32_t left = k.bits - r->width;
    // A wide value goes on in the register's NEXT parts within the set.
    for (const CgRegister* part = r; left > 0;) {
      const CgRelation* next = find_relation(part, NEXT);
      if (!next || !in_set(next->target, k)) break;
      part = next->target;
      left -= part->width;
    }
    if (left <= 0) return;
  }
  internal_error(cx, 30, 4);
}

CgOperand bind_register_variable(CgContext& cx, IrSymbol* v, CgRegisterClass* c) {
  const int32_t bits = cx.layout.type_bits(v->type);
  CgOperand first{}, previous{};
  int32_t covered = 0;
  do {
    CgOperand part{};
    part.isOperand = 1;
    part.mode = am::REGDIR;
    part.reg = new_pseudo_register(cx, c);
    CONSTRAN(cx, VARIABLE_REG, part);
    if (covered == 0) first = part;
    else CONSTRAN(cx, NEXT, previous, &part);
    previous = part;
    covered += c->width > 0 ? c->width : 24;
  } while (covered < bits);
  first.type = v->type;
  auto* binding = cx.pools.make<ir::IrRegisterBinding>(ir::IrPool::Main);
  binding->operand = first;
  v->registerBindings = binding;
  auto* link = cx.pools.make<CgVariableLink>(ir::IrPool::Main);
  link->symbol = v;
  link->next = first.reg->variables;
  first.reg->variables = link;
  return first;
}

CgOperand* space_id_operand(CgContext& cx, const CgOperand& operand) {
  struct SpaceId {
    const char* name;
    int32_t id;
    uint32_t mask;
  };
  static constexpr SpaceId kSpaceIds[] = {{"RAM", 0, 1}, {"ROM", 1, 1}, {"EXTIO", 2, 16}, {"INTIO", 3, 8}};
  uint32_t bits = 1;  // generic
  if (is_near_space(operand)) bits += 2;
  if (is_far_space(operand)) bits += 4;
  if (is_rom_space(operand)) bits += 32;
  if (is_bank0_space(operand)) bits += 8;
  if (is_bank1_space(operand)) bits += 16;
  for (const SpaceId& s : kSpaceIds)
    if (s.mask & bits) {
      CgOperand* id = new_operand(cx, 0);
      make_int_immediate(cx, *id, s.id);
      return id;
    }
  internal_error(cx, 30, 0);
}

}  // namespace velmora::cg
