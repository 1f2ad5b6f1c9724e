// The routines the reduction actions share: the type and indirection level
// of an address computation, comparisons with their backpatch lists, the
// folding of constant comparisons and float operations, integer-to-float
// conversion, multiplication by a constant as shifts and adds, and the
// merge of switch selections.
#include <cstring>
#include <vector>

#include "select.h"

namespace velmora::cg {

using namespace ir;

namespace {

// Bounds each walk along a qualifier chain, so a chain that loops back on itself ends the walk
// instead of hanging the selection.
constexpr int kGuard = 256;

// Stops at a qualifier whose attribute is exactly VOID; one that combines VOID with another
// attribute is passed like the rest.
IrType* skip_qualifiers_but_void(IrType* t) {
  for (int g = 0; is_kind(t, tk::AUX_TYPE) && t->aux_attribute() != qa::VOID && g < kGuard; ++g) t = t->aux_qualified();
  return t;
}

// The indirection level of a mode (0, 1 or 2) and the mode with another.
int level_of(uint32_t mode) { return (mode & 3) == 0 ? 0 : (mode & 3) == 1 ? 1 : 2; }
// Levels 0, 1 and 2 are written as low bits 0, 1 and 3, so level 2 is not the number 2. Going from
// level 1 to 2 turns a mode ending in 1 into one ending in 3; the other mode bits stay.
uint32_t with_level(uint32_t mode, int level) { return (mode & ~3u) | (level <= 0 ? 0u : level == 1 ? 1u : 3u); }

// The zero length is a mark that derive_type reads: its REF walk takes a second pass through a
// type of length 0, such as the pointer its ADDRESS case makes here.
IrType* new_type(CgContext& cx, int32_t kind) {
  IrType* t = cx.pools.make<IrType>(IrPool::Main);
  t->typeKind = kind;  // length 0: a type made during code selection
  return t;
}

// A new chain of copies of the chain's qualifiers that carry one of the
// attributes, in their order, over the base.
IrType* requalify(CgContext& cx, IrType* chain, uint32_t keep, IrType* base) {
  // `link` is the place where the next copy, or in the end the base, is hung. If no qualifier
  // matches, `first` becomes the base itself.
  IrType* first = nullptr;
  IrType** link = &first;
  for (int g = 0; is_kind(chain, tk::AUX_TYPE) && g < kGuard; ++g, chain = chain->aux_qualified()) {
    // One matching attribute is enough, and the node is then copied whole, with its other
    // attributes.
    if (!(chain->aux_attribute() & keep)) continue;
    auto* copy = static_cast<IrType*>(cx.pools.mem_alloc(sizeof(IrType)));
    *copy = *chain;
    *link = copy;
    // ref[2] is the slot that leads to the qualified type, so the next copy goes below this one
    // and the order is kept.
    link = &copy->ref[2];
  }
  *link = base;
  return first;
}

// Any type that is not an 8, 16 or 24-bit integer answers 32, bits and floats included; a caller
// that may hold one of those has to ask first, as gen_int_to_float does for bits.
int width_of(const CgOperand& op) {
  if (is_int8_type(op)) return 8;
  if (is_int16_type(op)) return 16;
  if (is_int24_type(op)) return 24;
  return 32;
}

// The class mask new_temp_register takes for a width. The 24-bit mask lies out of sequence, so the
// masks cannot be had by shifting.
uint32_t temp_mask(int bits) { return bits <= 8 ? 0x2 : bits <= 16 ? 0x4 : bits <= 24 ? 0x1000 : 0x8; }

// Emits a jump-form operation to the placeholder label and puts it on a list.
void emit_pending(CgSelector& s, int operation, const CgOperand* tested, void*& list) {
  // The jump goes out with the shared placeholder as its target; the list entry made below is what
  // lets the real label be set later.
  const CgOperand* target = &s.cx.placeholder_label_operand;
  if (tested) gen_op(s.cx, operation, {tested, target});
  else gen_op(s.cx, operation, {target});
  // patch_list_new is not told which operation the entry is for, so nothing may be appended
  // between the jump above and this call. The merge keeps the entries the list already has.
  void* one = nullptr;
  patch_list_new(s, one);
  patch_list_merge(list, one);
}

// The compare of the operands' width and kind; false for any other type.
bool emit_compare(CgSelector& s, const CgOperand& a, const CgOperand& b) {
  // The left operand's type alone picks the width and kind, so the operands must be brought to a
  // common type, or put in the right order, before the call.
  int operation;
  if (is_int8_type(a)) operation = opn::scalar(opn::CMP, 8);
  else if (is_int16_type(a)) operation = opn::scalar(opn::CMP, 16);
  else if (is_int24_type(a)) operation = opn::scalar(opn::CMP, 24);
  else if (is_int32_type(a)) operation = opn::scalar(opn::CMP, 32);
  else if (is_float_type(a)) operation = opn::floating(opn::FCMP, 32);
  else if (is_double_type(a)) operation = opn::floating(opn::FCMP, 64);
  else return false;
  gen_op(s.cx, operation, {&a, &b});
  return true;
}

bool is_float_or_double(const CgOperand& a) { return is_float_type(a) || is_double_type(a); }

}  // namespace

// Each copy is put in front of what is there, so the qualifiers end up in reverse: const over
// near, copied onto T, gives near over const over T. The source chain is not changed, and an
// unqualified or null source leaves `type` as it was.
void copy_qualifiers(CgContext& cx, IrType** type, IrType* qualified) {
  for (int g = 0; is_kind(qualified, tk::AUX_TYPE) && g < kGuard; ++g, qualified = qualified->aux_qualified()) {
    auto* copy = static_cast<IrType*>(cx.pools.mem_alloc(sizeof(IrType)));
    *copy = *qualified;
    copy->ref[2] = *type;
    *type = copy;
  }
}

// Refines a result the caller has already begun: each case sets some fields and leaves the others,
// and several read result.mode before changing it. `b` may be null where the case tests for it.
void derive_type(CgSelector& s, CgOperand& result, int nodeClass, const CgOperand& a, const CgOperand* b) {
  CgContext& cx = s.cx;
  switch (nodeClass) {
    case nk::REF:
    case nk::SLICE: {
      // What a reference yields lies in storage, so a result of level 0 is raised to 1; levels 1
      // and 2 stay.
      if (level_of(result.mode) == 0) result.mode = with_level(result.mode, 1);
      if (b && (b->mode & am::BITFIELD)) {
        result.mode |= am::BITFIELD;
        result.bitWidth = b->bitWidth;
        result.bitOffset = b->bitOffset;
      }
      // `t` walks to the type referred to, while `q` keeps the qualifier chain that belongs on the
      // element. Stepping through a pointer replaces `q` with the target's chain: for a const
      // pointer to near int, the result is near int and the pointer's own const is left behind.
      IrType* t = a.type;
      IrType* q = is_kind(t, tk::AUX_TYPE) ? t : nullptr;
      for (int pass = 0; pass < 2; ++pass) {
        t = past_qualifiers(t);
        if (is_kind(t, tk::POINTER)) {
          t = t->pointer_target();
          q = t;
        }
        t = skip_qualifiers_but_void(t);
        t = resolve_forward(t);
        t = skip_qualifiers_but_void(t);
        // A type made here (an address's pointer) may hide one more level.
        if (!t || is_kind(t, tk::ARRAY) || is_kind(t, tk::RECORD) || t->length != 0) break;
      }
      IrType* element = t;
      if (is_kind(t, tk::ARRAY)) {
        // The element, bare when the array's qualifiers go on it (the
        // array's own record is left as it is).
        element = t->array_element();
        if (q && is_kind(q, tk::AUX_TYPE)) element = past_qualifiers(element);
        element = resolve_forward(element);
      } else if (is_kind(t, tk::RECORD)) {
        // With flag 0x100 on `b`, the member's type is the element, and the record's qualifiers in
        // `q` go over it below, so a member of a const record comes out const.
        if (nodeClass == nk::REF && b && (b->opFlags & 0x100)) {
          element = b->type;
        } else if (is_kind(a.type, tk::AUX_TYPE)) {
          q = a.type;
        }
      }
      if (q) copy_qualifiers(cx, &element, q);
      constexpr uint32_t kKept = qa::CONST | qa::BANK0 | qa::BANK1 | qa::NEAR | qa::FAR | qa::VOID;
      // Drops leading qualifiers that carry none of the kept attributes. The walk ends at the
      // first one that does, so whatever lies below that one stays.
      for (int g = 0; is_kind(element, tk::AUX_TYPE) && !(element->aux_attribute() & kKept) && g < kGuard; ++g)
        element = element->aux_qualified();
      element = resolve_forward(element);
      if (is_kind(element, tk::BIT_VECTOR)) element = element->bitvector_base();
      result.type = element;
      return;
    }
    case nk::ADD: {
      // The two bits 0xC000 are set afresh from `b`: both if `b` has both, else 0x4000 for a value
      // from -32766 to 32766, and 0x8000 beyond that. Without `b` they stay clear, and value and
      // symbol are not touched.
      result.mode |= am::IMMSCALAR;
      result.mode &= ~0xC000u;
      if (b) {
        if ((b->mode & 0xC000u) == 0xC000u) result.mode |= 0xC000u;
        else if (b->value > -0x7FFF && b->value < 0x7FFF) result.mode |= 0x4000u;
        else result.mode |= 0x8000u;
        result.value = b->value;
        result.symbol = b->symbol;
      }
      return;
    }
    case nk::MUL:
      // The result becomes the register of `a`, with 0x80 set for a factor other than 1. The
      // factor itself is not stored here, so the caller has to keep it.
      result.isOperand = 1;
      result.mode = am::REGDIR | (b && b->value != 1 ? 0x80u : 0u);
      result.reg = a.reg;
      return;
    case nk::DEREFERENCE: {
      IrType* p = resolve_forward(past_qualifiers(a.type));
      p = past_qualifiers(p);
      // For anything but a pointer the result is left exactly as it came in.
      if (!is_kind(p, tk::POINTER)) return;
      IrType* target = p->pointer_target();
      IrType* bare = past_qualifiers(target);
      // Goes down through nested arrays to the innermost element: the target of a pointer to
      // int[3][4] ends as int. The qualifiers put back below come from the target's outer chain,
      // not from the elements.
      for (int g = 0; (is_kind(bare, tk::ARRAY) || is_kind(bare, tk::FORWARD_REF)) && g < kGuard; ++g)
        bare = past_qualifiers(is_kind(bare, tk::ARRAY) ? bare->array_element() : resolve_forward(bare));
      result.type = requalify(cx, target, qa::CONST | qa::NEAR | qa::BANK0 | qa::BANK1 | qa::FAR, bare);
      // One more level of indirection, held at 2. A function target keeps its mode, since a
      // function is called and not loaded.
      if (!is_kind(bare, tk::FUNCTION)) result.mode = with_level(a.mode, level_of(a.mode) == 0 ? 1 : 2);
      return;
    }
    case nk::ADDRESS: {
      IrType* t = resolve_forward(a.type);
      // The address of an array is typed as a pointer to its element, not to the array.
      if (is_kind(t, tk::ARRAY)) t = t->array_element();
      const bool function = is_kind(t, tk::FUNCTION);
      // Taking the address undoes one level. A function named directly by its symbol is already an
      // address, so its mode is left alone, as is a mode of level 0.
      if (!(a.mode == am::SYMADDR && function) && level_of(a.mode) != 0)
        result.mode = with_level(a.mode, level_of(a.mode) - 1);
      if (function) {
        result.type = t;
      } else {
        IrType* pointer = new_type(cx, tk::POINTER);
        pointer->ref[0] = t;
        result.type = pointer;
      }
      return;
    }
    default: internal_error(cx, 0, 5);
  }
}

void reorder_space_qualifiers(CgContext& cx, CgOperand& result, const CgOperand& source) {
  IrType* chain = value_type(source);
  constexpr uint32_t kMoved = qa::CONST | qa::BANK0 | qa::BANK1;
  IrType* base = past_qualifiers(chain);
  // The source's chain with the const and bank qualifiers in front; the
  // result takes it from the first other qualifier on. The chain is built
  // anew, so types that share the old one are left as they are.
  IrType* others = requalify(cx, chain, ~kMoved, base);
  // For near over const over T, `others` is near over T and `reordered` is const over near over T;
  // the second chain shares the nodes of the first.
  IrType* reordered = requalify(cx, chain, kMoved, others);
  // The source is changed in place in spite of its const reference: the operand itself, or the
  // type of its CONVERT node, which anything else reading that node then sees too.
  if (source.isOperand == 1) const_cast<CgOperand&>(source).type = reordered;
  else if (source.node && source.node->nodeClass == nk::CONVERT) source.node->type = reordered;
  result.type = others;
}

// Gives the value the conversion's type while its old qualifiers are laid over the new one. They
// go onto the local `t`, so the type in `convert` stays as it is.
void retype_operand(CgContext& cx, CgOperand& value, const CgOperand& convert) {
  IrType* old = value.type;
  IrType* t = value_type(convert);
  copy_qualifiers(cx, &t, old);
  value.type = t;
}

// --- comparisons

// The value of a constant as the intermediate code writes it, an integer
// DATUM under conversions, each conversion wrapping it to its type's width
// and sign; false for any other tree. The operands the selection made of
// it may hold it narrowed (-2 as a short is FFFEh) and typed narrower than
// the other operand's value needs.
bool tree_constant(const IrNode* n, int64_t& v) {
  if (!n) return false;
  if (n->nodeClass == nk::DATUM) {
    if (!n->datum || n->datum->datumKind != dk::INTEGER) return false;
    v = n->datum->intValue;
    return true;
  }
  // The recursion comes first, so the innermost constant is wrapped by each conversion from the
  // inside out. `v` may have been written even when the answer is false, so it counts only on
  // true.
  if (n->nodeClass != nk::CONVERT || n->operandCount < 1 || !tree_constant(n->child[0], v)) return false;
  const IrType* t = past_qualifiers(n->type);
  if (!is_kind(t, tk::INTEGER)) return false;
  const int64_t low = int32_t(t->a());
  const uint64_t high = uint32_t(t->b());
  // Finds the smallest width that holds the type's bounds: low -128 gives 8 bits, and so does 0 to
  // 255. With those widths, -2 becomes 254 under an unsigned char and -2 again under a signed char
  // around that.
  int bits = 1;
  if (low < 0) {
    while (bits < 32 && -(int64_t(1) << (bits - 1)) > low) ++bits;
  } else {
    while (bits < 32 && (uint64_t(1) << bits) <= high) ++bits;
  }
  const uint64_t m = bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bits) - 1;
  uint64_t u = uint64_t(v) & m;
  if (low < 0 && ((u >> (bits - 1)) & 1u)) u |= ~m;
  v = int64_t(u);
  return true;
}

void fold_int_compare(CgContext& cx, CgOperand& relation, const CgOperand& a, const CgOperand& b) {
  int32_t x = a.value, y = b.value;
  const IrNode* r = relation.node;
  int64_t vx = 0, vy = 0;
  // The tree's values replace the operands' only if the node is still the very comparison being
  // folded, with two children that both reduce to constants; otherwise the operand values stand.
  if (r && r->operandCount == 2 && r->nodeClass == relation.block_size && tree_constant(r->child[0], vx) &&
      tree_constant(r->child[1], vy)) {
    x = int32_t(vx);
    y = int32_t(vy);
  }
  // The unsigned classes compare the same 32 bits read as unsigned: -1 is less than 1 under LT,
  // but under ULT it is 4294967295 and the relation is false.
  const uint32_t ux = uint32_t(x), uy = uint32_t(y);
  bool holds = false;
  switch (relation.block_size) {
    case nk::EQ: holds = x == y; break;
    case nk::NEQ: holds = x != y; break;
    case nk::LEQ: holds = x <= y; break;
    case nk::LT: holds = x < y; break;
    case nk::GEQ: holds = x >= y; break;
    case nk::GT: holds = x > y; break;
    case nk::ULEQ: holds = ux <= uy; break;
    case nk::ULT: holds = ux < uy; break;
    case nk::UGEQ: holds = ux >= uy; break;
    case nk::UGT: holds = ux > uy; break;
    default: break;
  }
  make_int_immediate(cx, relation, holds ? 1 : 0);
}

void fold_float_compare(CgContext& cx, CgOperand& relation, const CgOperand& a, const CgOperand& b) {
  const int c = float_compare(&a.floatValue, &b.floatValue);
  bool holds = false;
  switch (relation.block_size) {
    case nk::EQ: holds = c == 0; break;
    case nk::NEQ: holds = c != 0; break;
    case nk::LEQ: holds = c <= 0; break;
    case nk::LT: holds = c < 0; break;
    case nk::GEQ: holds = c >= 0; break;
    case nk::GT: holds = c > 0; break;
    default: break;
  }
  make_int_immediate(cx, relation, holds ? 1 : 0);
}

void to_scalar1(CgSelector& s, CgOperand& x) {
  // A constant is cut to its low bit without any code, so 3 becomes 1 and 2 becomes 0. Its type is
  // not changed here.
  if (is_const_operand(x)) {
    x.value &= 1;
    x.value2 &= 1;
    return;
  }
  CgOperand t{};
  new_temp_register(s.cx, t, 0x1);
  int operation = is_int8_type(x)    ? opn::scalar8TOscalar1
                  : is_int16_type(x) ? opn::scalar16TOscalar1
                  : is_int24_type(x) ? opn::scalar24TOscalar1
                  : is_int32_type(x) ? opn::scalar32TOscalar1
                                     : -1;
  if (operation >= 0) gen_op(s.cx, operation, {&t, &x});
  x = t;
}

// Leaves relation_kind 1 when the answer was folded into the relation as an immediate, and 2 when
// jumps were emitted and wait on its lists. The operands are copied first, because they may be
// swapped, narrowed or retyped below.
void gen_compare(CgSelector& s, CgOperand& relation, const CgOperand& left, const CgOperand& right) {
  CgContext& cx = s.cx;
  relation.true_list = relation.false_list = nullptr;
  CgOperand a = left, b = right;
  // A symbol's address counts as constant but its number is not known yet, so a comparison with
  // one is not folded.
  if (is_const_operand(a) && is_const_operand(b) && a.mode != am::SYMADDR && b.mode != am::SYMADDR) {
    if (is_float_immediate(a)) fold_float_compare(cx, relation, a, b);
    else fold_int_compare(cx, relation, a, b);
    relation.relation_kind = 1;
    return;
  }
  if (is_bit_type(b) && !is_bit_type(a)) {
    to_scalar1(s, a);
    // to_scalar1 leaves a constant with its own type, so the bit type has to be given here for the
    // test below to see it.
    a.type = b.type;
  } else if (is_bit_type(a) && !is_bit_type(b)) {
    to_scalar1(s, b);
    a.type = b.type;
  }
  const int relop = relation.block_size;
  if (is_bit_type(a)) {
    const bool zero = is_immediate_value(a, 0) || is_immediate_value(b, 0);
    const bool one = is_immediate_value(a, 1) || is_immediate_value(b, 1);
    const bool holdsOnSet =
        relop == nk::EQ || relop == nk::LEQ || relop == nk::GEQ || relop == nk::ULEQ || relop == nk::UGEQ;
    int test = -1;
    // A relation to 0 or 1 becomes a test of the bit itself: `bit == 0` jumps when it is reset,
    // `bit != 0` when it is set, and against 1 the two change places.
    if (zero) test = holdsOnSet ? opn::scalarTESTReset1 : opn::scalarTESTSet1;
    else if (one) test = holdsOnSet ? opn::scalarTESTSet1 : opn::scalarTESTReset1;
    if (test >= 0) {
      emit_pending(s, test, &a, relation.true_list);
      relation.relation_kind = 2;
      return;
    }
  }
  if (relop == nk::EQ || relop == nk::NEQ) {
    // Puts a constant on the right, so that emit_compare takes its width from the other operand.
    // Equality reads the same both ways, so the branch needs no change.
    if (is_const_operand(a)) std::swap(a, b);
    emit_compare(s, a, b);
    emit_pending(s, relop == nk::EQ ? opn::scalarBRANCHEQ : opn::scalarBRANCHNE, nullptr, relation.true_list);
    // Both outcomes leave by a pending jump, so code appended after this is reached through a
    // label that one of the lists is resolved to, not by falling through.
    emit_pending(s, opn::JUMP, nullptr, relation.false_list);
    relation.relation_kind = 2;
    return;
  }
  // Bytes compare as signed only when both sides are: a byte comparison
  // of an unsigned char with a small constant (signed char) is unsigned on
  // either side of the constant. Asked before the swap below, which gives
  // the operand that comes first the other's type.
  const bool signedBytes = is_signed_type(a) && is_signed_type(b);
  // a > b is tested as b < a, a <= b as b >= a.
  if (relop == nk::GT || relop == nk::LEQ || relop == nk::UGT || relop == nk::ULEQ) {
    std::swap(static_cast<CgOperandImage&>(a), static_cast<CgOperandImage&>(b));
    // Now `a` is the original right operand; with b's type the compare keeps the width of the
    // original left one. The type also carries the space qualifiers, so it is not overwritten when
    // either operand lies in a special space.
    if (!is_near_or_bank0_space(a) && !is_near_or_bank0_space(b) && !is_far_access(cx, a) && !is_far_access(cx, b))
      a.type = b.type;
  }
  emit_compare(s, a, b);
  // The names are those of the relation before the swap: 7 > 5 is compared as 5 with 7, so GT
  // needs the "less" branch, and LEQ likewise the "greater or equal" one.
  const bool greaterOrEqual = relop == nk::LEQ || relop == nk::GEQ;
  const bool less = relop == nk::LT || relop == nk::GT;
  int branch;
  if (greaterOrEqual || less) {
    // A signed relation on bytes still takes the unsigned branch unless both sides were signed;
    // wider integers go by the relation alone.
    const bool byteUnsigned = is_int8_type(a) && !signedBytes;
    if (is_float_or_double(a)) branch = greaterOrEqual ? opn::floatBRANCHGE : opn::floatBRANCHLT;
    else if (byteUnsigned) branch = greaterOrEqual ? opn::scalarBRANCHUGE : opn::scalarBRANCHULT;
    else branch = greaterOrEqual ? opn::scalarBRANCHGE : opn::scalarBRANCHLT;
  } else {
    branch = relop == nk::ULEQ || relop == nk::UGEQ ? opn::scalarBRANCHUGE : opn::scalarBRANCHULT;
  }
  emit_pending(s, branch, nullptr, relation.true_list);
  emit_pending(s, opn::JUMP, nullptr, relation.false_list);
  relation.relation_kind = 2;
}

void gen_bit_relation(CgSelector& s, CgOperand& relation, const CgOperand& left, const CgOperand& b) {
  // The direct bit test needs a constant on the right and a bit operand with all the ABSADDR mode
  // bits; everything else goes the general way.
  if (!(is_const_operand(b) && is_bit_type(left) && (left.mode & am::ABSADDR) == am::ABSADDR)) {
    gen_compare(s, relation, left, b);
    return;
  }
  relation.true_list = relation.false_list = nullptr;
  CgOperand a = left;
  // The bit number is counted from the other end of the byte: offset 0 gives 7, and offset 10
  // gives 7 - 2 = 5.
  if (is_bitfield_operand(a)) a.value2 = 7 - a.bitOffset % 8;
  const bool resetOnZero = relation.block_size == nk::EQ;
  const bool zero = b.value == 0;
  // EQ with 0 and a relation other than EQ with nonzero test for reset; the other two pairings
  // test for set. Any nonzero constant counts as 1.
  const int test = zero == resetOnZero ? opn::scalarTESTReset1 : opn::scalarTESTSet1;
  emit_pending(s, test, &a, relation.true_list);
  emit_pending(s, opn::JUMP, nullptr, relation.false_list);
  relation.relation_kind = 2;
}

// Answers the old flag so that a caller can set its own for a while and put the old one back
// afterwards.
int32_t swap_zero_test_flag(CgSelector& s, int32_t value) {
  int32_t previous = s.zeroTestFlag;
  s.zeroTestFlag = value;
  return previous;
}

// --- floating constants

namespace {
IrType* float_constant_type(CgContext& cx, const SoftFloat& v) {
  // Zero lies below float_min and would otherwise be typed double. The choice goes by range, not
  // precision: 1.1 is a float although it has to be rounded.
  if (float_is_zero(v)) return cx.float_type;
  SoftFloat m = v;
  float_abs(&m);
  return float_compare(&m, &cx.float_min) >= 0 && float_compare(&m, &cx.float_max) <= 0 ? cx.float_type
                                                                                        : cx.double_type;
}
}  // namespace

void make_float_constant(CgContext& cx, CgOperand& x, uint32_t w1, uint32_t w2) {
  x.isOperand = 1;
  x.floatValue = SoftFloat{{w1, w2}};
  x.mode = am::FLOAT_IMM;
  x.type = float_constant_type(cx, x.floatValue);
}

void float_immediate_bits(CgContext& cx, CgOperand& result, const CgOperand& x) {
  uint32_t w = 0;
  // For 1.0 the packed word is FEh, exponent 127 from bit 1 up, and the line below turns it into
  // 3F800000h.
  float_to_single_bits(&x.floatValue, &w);
  // The packed order (sign, exponent, fraction 22-16, fraction 15-0 from
  // bit 0 up) into the IEEE 754 order.
  const uint32_t bits = (w & 1u) << 31 | ((w >> 1) & 0xFFu) << 23 | ((w >> 9) & 0x7Fu) << 16 | (w >> 16);
  make_int_immediate(cx, result, int32_t(bits));
}

void fold_float(CgContext& cx, CgOperand& result, int nodeClass, const CgOperand& a, const CgOperand* b) {
  // The answer is built apart and stored at the end, so `result` may be the same operand as `a` or
  // `b`. A missing `b` reads as zero.
  SoftFloat r{};
  const SoftFloat zero{};
  const SoftFloat& bv = b ? b->floatValue : zero;
  switch (nodeClass) {
    case nk::NEGATE: float_negate(&a.floatValue, &r); break;
    case nk::ADD: float_add(&a.floatValue, &bv, &r); break;
    case nk::SUB: float_subtract(&a.floatValue, &bv, &r); break;
    case nk::MUL: float_multiply(&a.floatValue, &bv, &r); break;
    case nk::DIV: float_divide(&a.floatValue, &bv, &r); break;
    case nk::EQ:
    case nk::NEQ:
    case nk::LEQ:
    case nk::LT:
    case nk::GEQ:
    case nk::GT: {
      const int c = float_compare(&a.floatValue, &bv);
      const bool holds = nodeClass == nk::EQ    ? c == 0
                         : nodeClass == nk::NEQ ? c != 0
                         : nodeClass == nk::LEQ ? c <= 0
                         : nodeClass == nk::LT  ? c < 0
                         : nodeClass == nk::GEQ ? c >= 0
                                                : c > 0;
      // Here a comparison yields the float 1.0 or 0.0, whereas fold_float_compare yields an
      // integer immediate.
      r = holds ? kFloatOne : kFloatZero;
      break;
    }
    default: internal_error(cx, 25, 0);
  }
  // Overflow is reported, but the infinity is still stored as the result and selection goes on.
  if (r == kFloatPosInf) diagnostic(cx, 1, 1);
  if (r == kFloatNegInf) diagnostic(cx, 2, 1);
  result.isOperand = 1;
  result.floatValue = r;
  result.mode = am::FLOAT_IMM;
  result.type = float_constant_type(cx, r);
}

void gen_int_to_float(CgSelector& s, CgOperand& result, const CgOperand& x) {
  CgContext& cx = s.cx;
  if (x.mode == am::IMMSCALAR) {
    result = x;
    // The signedness decides what the 32 bits mean: all ones is -1.0 if signed and 4294967295.0 if
    // unsigned.
    if (is_signed_type(x)) float_from_int(x.value, &result.floatValue);
    else float_from_unsigned(uint32_t(x.value), &result.floatValue);
    result.mode = am::FLOAT_IMM;
    return;
  }
  if (is_float_type(x)) {
    result = x;
    return;
  }
  new_temp_register(cx, result, 0x10);
  const bool isSigned = is_signed_type(x);
  // A bit is converted as a byte; width_of would answer 32 for it.
  const int bits = is_bit_type(x) ? 8 : width_of(x);
  int operation;
  if (is_fixed_or_float_immediate(x) && bits <= 24) {
    static constexpr int kFract[2][3] = {{opn::fractU8TOfloat32, opn::fractU16TOfloat32, opn::fractU24TOfloat32},
                                         {opn::fractS8TOfloat32, opn::fractS16TOfloat32, opn::fractS24TOfloat32}};
    operation = kFract[isSigned][opn::width_index(bits)];
  } else {
    // scalarU8TOfloat32 ... scalarS32TOfloat32: U and S of each width in turn.
    operation = opn::scalarU8TOfloat32 + 2 * opn::width_index(bits) + (isSigned ? 1 : 0);
  }
  gen_op(cx, operation, {&result, &x});
}

// --- multiplication by a constant

int count_run(CgSelector& s, int bit) {
  // Eats the run of `bit` at the low end of the shared multiplier and answers its length: from 12,
  // a run of 0 gives 2 and leaves 3. The limit of 32 ends the count of zeros once the multiplier
  // is 0.
  int n = 0;
  uint32_t& m = s.multiply.multiplier;
  while (n < 32 && (m & 1u) == uint32_t(bit)) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Answers 1 when the product has been put in `d`, and 0 when the caller must multiply some other
// way, as for a 32-bit result or a limit of 0.
int gen_multiply_by_constant(CgSelector& s, CgOperand& d, const CgOperand& x, const CgOperand& c) {
  CgContext& cx = s.cx;
  const int32_t limit = cx.keys[key::Starchaining];
  if (limit == 0 || is_int32_type(d)) return 0;
  const bool signedConstant = is_signed_type(c);
  uint32_t m = uint32_t(c.value);
  // The steps are built for the magnitude, and the sign is applied by one NEG at the end.
  // Subtracting unsigned also handles the most negative value.
  if (signedConstant && c.value < 0) m = 0u - m;
  const bool powerOfTwo = m >= 2 && (m & (m - 1)) == 0;
  const int W = width_of(d);
  const int shl = opn::scalar(opn::SHL, W), add = opn::scalar(opn::ADD, W), sub = opn::scalar(opn::SUB, W);
  const int move = opn::scalar(opn::MOVE, W);

  CgOperand sCopy{}, tCopy{};
  const CgOperand* src = &x;
  CgOperand* t = &d;
  // The source is added or subtracted again at each step, so it must outlive the writes to `t`
  // and, if volatile, be read once. A power of two reads it in the first move alone, so there `d`
  // may be the same as `x`.
  if (is_volatile_operand(x) || (same_operand(d, x) && !powerOfTwo)) {
    new_temp_register(cx, sCopy, temp_mask(W));
    gen_op(cx, move, {&sCopy, &x});
    strip_volatile(cx, sCopy);
    src = &sCopy;
  }
  // A volatile destination is written once, with the finished product; the partial ones stay in a
  // temporary.
  const bool copyD = is_volatile_operand(d);
  if (copyD) {
    new_temp_register(cx, tCopy, temp_mask(W));
    tCopy.type = d.type;
    strip_volatile(cx, tCopy);
    t = &tCopy;
  }
  auto immediate = [&](int32_t n) {
    CgOperand k{};
    make_int_immediate(cx, k, n);
    return k;
  };

  if (m == 0) {
    CgOperand zero = immediate(0);
    gen_op(cx, move, {t, &zero});
  } else {
    // The multiplier as runs: a step k >= 0 is "shift by k, add", k < 0
    // "shift by -k, subtract" (a run of ones as 2^r - 1).
    s.multiply.multiplier = m;
    // For 10 (1010b), z is 1 and the rest, 101b, gives the step 2: x shifted by 2 plus x is 5x,
    // and the last shift by z makes it 10x.
    const int z = count_run(s, 0);
    std::vector<int> steps;
    int gap = 0;
    for (;;) {
      const int r = count_run(s, 1);
      const int single = r < 2 ? 1 : 0;
      if (!single) {
        // A run of ones just one zero above another run merges with the pending shift by 1: 27
        // (11011b) gives -2 and -3, so x*8 - x = 7x, then 7x*4 - x = 27x, instead of three steps.
        if (gap == 1 && !steps.empty()) steps.back() = -(r + 1);
        else steps.push_back(-r);
      }
      if (s.multiply.multiplier == 0) break;
      // A single one is no subtraction, so its own place is added to the gap. A gap of 1 can
      // therefore come only after a run of two or more ones.
      gap = count_run(s, 0) + single;
      steps.push_back(gap);
    }
    // Each step costs its shift count plus one for the add or subtract, and the final shift counts
    // 1 whatever its length. For 10 that is 1 + 3 = 4, which at 16 bits is weighed as 8 against
    // the limit, and only when optimising for size.
    int cost = z > 0 ? 1 : 0;
    for (int k : steps) cost += (k < 0 ? -k : k) + 1;
    if (cx.keys[key::OptimizeForSize] != 0 && cost * (W / 8) > limit) return 0;
    gen_op(cx, move, {t, src});
    // The steps were gathered from the low bits up but must run from the top down, because each
    // shift scales all that has been built so far.
    for (auto k = steps.rbegin(); k != steps.rend(); ++k) {
      CgOperand count = immediate(*k < 0 ? -*k : *k);
      gen_op(cx, shl, {t, t, &count});
      gen_op(cx, *k >= 0 ? add : sub, {t, t, src});
    }
    if (z > 0) {
      CgOperand count = immediate(z);
      gen_op(cx, shl, {t, t, &count});
    }
  }
  if (signedConstant && c.value < 0) gen_op(cx, opn::scalar(opn::NEG, W), {t, t});
  if (copyD) gen_op(cx, move, {&d, t});
  return 1;
}

// --- switches, blocks, labels

void merge_selection(CgSelector& s, CgOperand& result, const CgOperand& selections, const CgOperand& selection) {
  // Keeps the case list sorted by unsigned value, so -1 comes last. One entry is taken from
  // `selection`, since its `next` is overwritten on insertion.
  result.isOperand = 1;
  result.mode = 0;
  CgCaseEntry* first = selections.case_list;
  CgCaseEntry* entry = selection.case_list;
  result.case_list = first;
  if (!entry) return;
  const uint32_t v = uint32_t(entry->value);
  CgCaseEntry** link = &first;
  for (; *link; link = &(*link)->next) {
    if (uint32_t((*link)->value) == v) {
      // The entry met first keeps the value; the duplicate is reported and left out of the list.
      diagnostic(s.cx, 3, 0, std::to_string(long(entry->value)).c_str());
      result.case_list = first;
      return;
    }
    if (uint32_t((*link)->value) > v) break;
  }
  entry->next = *link;
  *link = entry;
  result.case_list = first;
}

void align_to(int32_t* v, int32_t a, int32_t d) {
  // Grows the magnitude to a multiple of `a` by moving in direction `d`, which must match the sign
  // of the value: -5 with a = 2 and d = -1 becomes -6, and 1 with a = 4 and d = 1 becomes 4. Zero
  // stays zero.
  if (*v == 0 || a == 0) return;
  const int32_t m = *v < 0 ? -*v : *v;
  if (m > a && m % a != 0) *v += d * (a - m % a);
  else if (m <= a) *v += d * (a - m);
}

void gen_block_move(CgSelector& s, const CgOperand& d, const CgOperand& src, const CgOperand& n) {
  gen_op(s.cx, opn::BLOCKMOVE, {&d, &src, &n});
}

void set_label_block(CgContext& cx, const CgOperand& label) {
  // Ties the label to the block being filled by way of the current section's first item; a label
  // without a symbol is passed over.
  if (label.symbol) label.symbol->definingItem = cx.sections[cx.current].first;
}

void place_label(CgSelector& s, CgOperand& label) {
  // The number is brought up to date before the operand goes into the LABEL operation, and
  // label_at_tail comes last because it works on the end of the list, where that operation now
  // stands.
  sync_label_number(label);
  gen_op(s.cx, opn::LABEL, {&label});
  label_at_tail(s, label);
}

}  // namespace velmora::cg
