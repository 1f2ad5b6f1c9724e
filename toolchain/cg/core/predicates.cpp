// The queries over operands and their IR types: constant or address, width,
// signedness, floating, pointer or record, and the memory space of the object
// a value designates. Each answers non-zero for true and changes nothing; a
// walk that meets a missing type (only a damaged file has one) answers false.
#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

// No walk along qualifiers, arrays or pointers takes more than this many steps, so a damaged file
// whose type links form a ring cannot hang the run.
constexpr int kGuard = 256;
constexpr uint32_t kSpaceBits = qa::NEAR | qa::BANK0 | qa::FAR | qa::BANK1 | qa::CONST;
// A function designator is as wide as a pointer into the code space.
constexpr int kFunctionBits = 24;

// A null type is accepted and answers false, so the callers can pass on the result of another walk
// untested.
bool is_kind(const IrType* t, int32_t kind) { return t && t->typeKind == kind; }

// Past the qualifier chain: the first record that is not an AUX_TYPE.
IrType* base_of(IrType* t) {
  for (int g = 0; t && t->typeKind == tk::AUX_TYPE && g < kGuard; ++g) t = t->aux_qualified();
  // Still on a qualifier after the last permitted step means the chain is damaged; null makes
  // every later is_kind test answer false.
  return t && t->typeKind == tk::AUX_TYPE ? nullptr : t;
}

// The attribute is compared as a whole value, not as a bit: a record that held two attributes at
// once would match neither.
bool chain_has(IrType* t, uint32_t attribute) {
  for (int g = 0; t && t->typeKind == tk::AUX_TYPE && g < kGuard; ++g, t = t->aux_qualified())
    if (t->aux_attribute() == attribute) return true;
  return false;
}

// Goes down to the innermost element, so an array of arrays of integers gives the integer. A
// qualifier record between two array levels ends the walk there, because only ARRAY records are
// stepped through.
IrType* element_of(IrType* t) {
  for (int g = 0; t && t->typeKind == tk::ARRAY && g < kGuard; ++g) t = t->array_element();
  return t;
}

// The first space qualifier of the chain; 0 when there is none.
uint32_t first_space(IrType* t) {
  for (int g = 0; t && t->typeKind == tk::AUX_TYPE && g < kGuard; ++g, t = t->aux_qualified())
    if (t->aux_attribute() & kSpaceBits) {
      // The mask lets through a record with any space bit; this test then demands exactly one
      // known space. A record that fails it is passed over and the walk goes on to the next.
      uint32_t a = t->aux_attribute();
      if (a == qa::NEAR || a == qa::BANK0 || a == qa::FAR || a == qa::BANK1 || a == qa::CONST) return a;
    }
  return 0;
}

// `known` says that `bits` holds a width. `kind` is filled in for any type found, so a pointer has
// its kind but no known width, and callers must test the kind for it. A kind of -1 means that no
// type was found.
struct Width {
  bool known = false;
  int32_t kind = -1;
  int bits = 0;
  IrType* base = nullptr;
};

// The value type reduced for the size tests.
Width width_of(const CgOperand& op, bool resolveForward) {
  Width w;
  IrType* t = base_of(value_type(op));
  if (resolveForward && is_kind(t, tk::FORWARD_REF)) t = base_of(resolve_forward(t));
  // A bit vector is measured by its base type, not by the number of bits of the field.
  if (is_kind(t, tk::BIT_VECTOR)) t = base_of(t->bitvector_base());
  if (!t) return w;
  w.kind = t->typeKind;
  w.base = t;
  if (t->typeKind == tk::INTEGER) {
    // The width comes from the span of the range, so signedness does not change it: -127 to 127
    // spans 254 and 0 to 255 spans 255, both 8 bits, while -8388608 to 8388607 spans 16777215, 24
    // bits.
    w.bits = bits_needed(t->word[1] - t->word[0]);
    w.known = true;
  } else if (t->typeKind == tk::FIXED_POINT) {
    w.bits = bits_needed(t->word[3] - t->word[2]);
    w.known = true;
  } else if (t->typeKind == tk::FUNCTION) {
    w.bits = kFunctionBits;
    w.known = true;
  }
  return w;
}

// The designated object's first space qualifier; -1 for a FUNCTION.
int64_t designated_space(const CgOperand& op) {
  // Follows one pointer, then arrays, to the object itself: for a pointer to CONST characters the
  // answer is CONST. Qualifiers of the pointer are not stripped first, so a pointer that is itself
  // qualified answers with its own chain. The wide result keeps -1 apart from every attribute
  // value.
  IrType* t = value_type(op);
  if (is_kind(t, tk::FUNCTION)) return -1;
  if (is_kind(t, tk::FORWARD_REF)) t = resolve_forward(t);
  if (is_kind(t, tk::POINTER)) t = t->pointer_target();
  t = element_of(t);
  if (is_kind(t, tk::FUNCTION)) return -1;
  return first_space(t);
}

// Unlike designated_space this never follows a pointer: a pointer to NEAR characters, with no
// qualifier of its own, gives 0 here and NEAR there.
uint32_t own_space(const CgOperand& op) {
  IrType* t = op.type;
  if (is_kind(t, tk::FORWARD_REF)) t = resolve_forward(t);
  t = element_of(t);
  if (is_kind(t, tk::FUNCTION)) return 0;
  return first_space(t);
}

}  // namespace

// The same structure can stand for an operand or wrap a node of the tree; only the former carries
// its type in `type`.
IrType* value_type(const CgOperand& op) { return op.isOperand == 1 ? op.type : node_type(op.node); }

// Dresses a bare type as an operand, so that the type queries here can be asked of it.
CgOperand typed_operand(IrType* t) {
  CgOperand op{};
  op.isOperand = 1;
  op.type = t;
  return op;
}

int is_const_operand(const CgOperand& op) {
  // The bit-field flag is set aside first, so a constant that is also marked as a bit field still
  // counts. Apart from that flag the mode must match exactly.
  uint32_t m = op.mode & ~am::BITFIELD;
  return m == am::IMMSCALAR || m == am::FLOAT_IMM || m == am::SYMADDR;
}
// Here other mode bits may accompany SYMADDR, where is_const_operand allows the bit-field flag
// alone.
int is_address_operand(const CgOperand& op) { return (op.mode & am::SYMADDR) == am::SYMADDR; }
int is_integer_immediate(const CgOperand& op) { return ((op.mode & 0xFFFF) & ~am::BITFIELD) == am::IMMSCALAR; }
int is_immediate_value(const CgOperand& op, int32_t n) { return is_integer_immediate(op) && op.value == n; }
int is_float_immediate(const CgOperand& op) { return op.mode == am::FLOAT_IMM; }
int is_float_immediate_value(const CgOperand& op, const char* text) {
  if (op.mode != am::FLOAT_IMM) return 0;
  SoftFloat f;
  float_from_text(text, &f);
  // Both sides are compared as converted numbers, so how the text spells the value does not
  // matter.
  return float_compare(&op.floatValue, &f) == 0;
}
int is_bitfield_operand(const CgOperand& op) { return (op.mode & am::BITFIELD) != 0; }
int is_member_offset(const CgOperand& op) { return (op.opFlags & 0x100) != 0; }
int is_constant_relation(const CgOperand& op) { return op.relation_kind == 1; }
int is_jump_relation(const CgOperand& op) { return op.relation_kind == 2; }
int pred_true(const CgOperand&) { return 1; }

int is_array_type(const CgOperand& op) { return is_kind(base_of(op.type), tk::ARRAY); }
int is_pointer_type(const CgOperand& op) {
  IrType* t = base_of(value_type(op));
  // An unresolved FORWARD_REF counts as a pointer here and is_record_type accepts it as well, so
  // these two queries alone do not tell such an operand's kind. is_aggregate_type resolves the
  // reference before it answers.
  return is_kind(t, tk::POINTER) || is_kind(t, tk::ARRAY) || is_kind(t, tk::FORWARD_REF);
}
int is_record_type(const CgOperand& op) {
  IrType* t = base_of(op.type);
  return is_kind(t, tk::RECORD) || is_kind(t, tk::FORWARD_REF);
}
int is_aggregate_type(const CgOperand& op) {
  IrType* t = base_of(op.type);
  if (is_kind(t, tk::FORWARD_REF)) t = base_of(resolve_forward(t));
  return is_kind(t, tk::ARRAY) || is_kind(t, tk::RECORD);
}
int is_void_qualified(const CgOperand& op) { return op.type && op.type->word[0] == qa::VOID; }
int is_const_target(const CgOperand& op) {
  IrType* t = element_of(op.type);
  if (is_kind(t, tk::POINTER)) t = t->pointer_target();
  return chain_has(t, qa::CONST);
}

int is_bit_type(const CgOperand& op) {
  Width w = width_of(op, false);
  // The range must span exactly one bit, as 0 to 1 does. Such an operand also satisfies
  // is_int8_type, which has no lower limit, so code that treats bits specially must ask this
  // first.
  return w.kind == tk::INTEGER && w.bits == 1;
}
int is_int8_type(const CgOperand& op) {
  Width w = width_of(op, false);
  return w.known && w.bits <= 8;
}
int is_int16_type(const CgOperand& op) {
  Width w = width_of(op, true);
  return w.known && w.bits > 8 && w.bits <= 16;
}
int is_int24_type(const CgOperand& op) {
  // A VOID qualifier anywhere in the chain settles the answer before any width is looked at.
  // Pointers, arrays and functions then count as 24 bits wide too.
  if (chain_has(value_type(op), qa::VOID)) return 1;
  Width w = width_of(op, true);
  if (w.kind == tk::POINTER || w.kind == tk::ARRAY) return 1;
  return w.known && w.bits > 16 && w.bits <= 24;
}
int is_int32_type(const CgOperand& op) {
  Width w = width_of(op, false);
  if (w.kind == tk::FUNCTION) return w.bits > 24;
  return w.known && w.bits > 24 && w.bits <= 32;
}
int is_signed_type(const CgOperand& op) {
  IrType* t = base_of(value_type(op));
  // Signed means that the low bound of the range is below zero; pointers and floating types
  // therefore answer 0.
  if (is_kind(t, tk::INTEGER)) return t->a() < 0;
  if (is_kind(t, tk::FIXED_POINT)) return t->c() < 0;
  return 0;
}
int is_float_type(const CgOperand& op) {
  IrType* t = base_of(value_type(op));
  return is_kind(t, tk::FLOAT_POINT) && t->float_digits() <= 15;
}
int is_double_type(const CgOperand& op) {
  IrType* t = base_of(value_type(op));
  return is_kind(t, tk::FLOAT_POINT) && t->float_digits() >= 15;
}
int is_fixed_or_float_immediate(const CgOperand& op) {
  if (chain_has(value_type(op), qa::NONREENTRANT)) return 1;
  IrType* t = base_of(value_type(op));
  if (is_kind(t, tk::FIXED_POINT)) return 1;
  return is_kind(t, tk::FLOAT_POINT) && op.mode == am::IMMSCALAR;
}

int is_near_space(const CgOperand& op) { return designated_space(op) == qa::NEAR; }
int is_far_space(const CgOperand& op) { return designated_space(op) == qa::FAR; }
int is_bank0_space(const CgOperand& op) { return designated_space(op) == qa::BANK0; }
int is_bank1_space(const CgOperand& op) { return designated_space(op) == qa::BANK1; }
int is_rom_space(const CgOperand& op) {
  int64_t s = designated_space(op);
  // Functions (-1) live in the code space, so they count as ROM along with CONST objects.
  return s == -1 || s == qa::CONST;
}
int is_near_or_bank0_space(const CgOperand& op) {
  uint32_t s = own_space(op);
  return s == qa::NEAR || s == qa::BANK0;
}
int is_bank1_object(const CgOperand& op) { return own_space(op) == qa::BANK1; }

namespace {
// near or far met on the operand's own type: 1 near, 2 far, 0 neither.
int access_qualifier(IrType* t, bool allForwards) {
  // A function is neither near nor far; both callers turn this -1 into a plain 0 before they
  // consult the memory model.
  if (is_kind(t, tk::FUNCTION)) return -1;
  // The two walks differ: the far test follows a whole run of forward references but enters one
  // array level, the near test resolves one reference and goes down to the innermost element.
  if (allForwards) {
    for (int g = 0; is_kind(t, tk::FORWARD_REF) && g < kGuard; ++g) t = resolve_forward(t);
    if (is_kind(t, tk::ARRAY)) t = t->array_element();
  } else {
    if (is_kind(t, tk::FORWARD_REF)) t = resolve_forward(t);
    t = element_of(t);
  }
  for (int g = 0; t && t->typeKind == tk::AUX_TYPE && g < kGuard; ++g, t = t->aux_qualified()) {
    // The outermost qualifier wins: near above far gives 1, and the far below it is never reached.
    if (t->aux_attribute() == qa::NEAR) return 1;
    if (t->aux_attribute() == qa::FAR) return 2;
  }
  return 0;
}
bool static_symbol_memory(const CgOperand& op) {
  return (op.mode & am::ABSADDR) == am::ABSADDR && op.symbol && op.symbol->symbolKind == sk::VARIABLE &&
         op.symbol->staticLevel == 0;
}
}  // namespace

int is_far_access(const CgContext& cx, const CgOperand& op) {
  int q = access_qualifier(op.type, true);
  if (q < 0) return 0;
  // An explicit qualifier decides alone. Without one the memory model speaks, and only for
  // variables of static level 0 addressed directly: model 3 makes them far, model 0 near
  // (is_near_access), and any other model neither.
  if (q) return q == 2;
  return static_symbol_memory(op) && cx.sw.model == 3;
}

int is_near_access(const CgContext& cx, const CgOperand& op) {
  int q = access_qualifier(op.type, false);
  if (q < 0) return 0;
  if (q) return q == 1;
  return static_symbol_memory(op) && cx.sw.model == 0;
}

bool takes_register_arguments(const CgContext& cx, const IrSymbol* procedure) {
  if (cx.sw.fastCalls) return true;
  // Only its own module calls it: optimised code may pass its arguments in
  // registers. Code built for the debugger keeps them where it reads them.
  return procedure && procedure->symbolKind == sk::PROCEDURE && (procedure->flags & pf::LOCAL_CALLS) && !cx.sw.noOpt &&
         !cx.sw.debug;
}

int uses_stack_arguments(const CgContext& cx, const IrSymbol* s) {
  // Without register arguments everything goes on the stack. Past this point the stack is the
  // exception, needed for variable arguments or a FUNC0 mark; an unknown callee (null) uses
  // registers.
  if (!takes_register_arguments(cx, s)) return 1;
  if (!s) return 0;
  IrType* result = nullptr;
  if (s->symbolKind == sk::PROCEDURE) {
    if (s->flags & pf::VAR_ARGS) return 1;
    result = s->type;
  } else if (s->symbolKind == sk::VARIABLE && is_kind(s->type, tk::FUNCTION)) {
    result = s->type->function_result();
  } else {
    return 0;
  }
  // The FUNC0 mark sits beneath the pointers of the result type, so for a function returning a
  // pointer to characters it is looked for on the character type.
  for (int g = 0; is_kind(result, tk::POINTER) && g < kGuard; ++g) result = result->pointer_target();
  return chain_has(result, qa::FUNC0);
}

int is_reserved_register(const CgContext& cx, int number) {
  // The range is checked before the table is indexed; a number outside the fixed registers is
  // simply not reserved.
  if (number < 0 || number >= kFixedRegisters) return 0;
  return cx.registers[number].special != 0;
}

}  // namespace velmora::cg
