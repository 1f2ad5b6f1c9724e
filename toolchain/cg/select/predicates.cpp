// The selection predicates: the type distinctions the token string does not
// carry (is this memory operand 8 or 24 bits wide, is it a bit field, must
// this value be narrowed to its sibling's width). Predicate n is the token
// pred<n>; the parser inserts the first of a state's predicates that holds.
//
// A predicate reads the value on top of the parse stack or the one below it
// and changes nothing. The consumer of an operand, the pending operator
// token that takes it, is found by walking down the stack
// (find_call_operand).
#include <array>

#include "select.h"

namespace velmora::cg {

namespace {

enum class Test : uint8_t {
  MemberOffset,
  Bitfield,
  Bit,
  Int8,
  Int16,
  Int24,
  Int32,
  Float,
  Double,
  Record,
  JumpRelation,
  ConstantRelation,
  UsedAsCondition,
  Needs8,
  Needs16,
  Needs24,
  Needs32,
  NeedsFloat32,
  NeedsFloat64,
  Int8Read,
  Int16Read,
  Int24Read,
  Int32Read,  // the type, and the value is read (not stored into)
};
enum : uint8_t { TOP = 0, BELOW = 1 };
struct PredicateRow {
  uint8_t value;
  Test test;
};

using T = Test;
// The predicates by number. Within each target family (scalar8 29-43,
// scalar16 44-58, scalar24 59-73, scalar32 74-86, float32 87-99, float64
// 100-112) a CONVERT form tests the CONVERT token below, an implicit form
// the family's needs test of the value on top, a bit-field load the type and
// a read position, a call's value its type.
constexpr PredicateRow kPredicates[113] = {
    {TOP, T::MemberOffset},
    {TOP, T::Bitfield},
    {TOP, T::Bit},
    {TOP, T::Int8},
    {TOP, T::Int16},  // 0-4
    {TOP, T::Int24},
    {TOP, T::Int32},
    {TOP, T::Float},
    {TOP, T::Double},
    {TOP, T::Record},        // 5-9
    {TOP, T::JumpRelation},  // 10
    {TOP, T::UsedAsCondition},
    {TOP, T::UsedAsCondition},
    {TOP, T::UsedAsCondition},  // 11-13
    {TOP, T::UsedAsCondition},
    {TOP, T::UsedAsCondition},
    {TOP, T::UsedAsCondition},  // 14-16
    {TOP, T::UsedAsCondition},  // 17
    {BELOW, T::Bit},
    {BELOW, T::Bit},
    {BELOW, T::Bit},  // 18-20
    {BELOW, T::Bit},
    {BELOW, T::Bit},
    {BELOW, T::Bit},
    {BELOW, T::Bit},  // 21-24
    {BELOW, T::Bit},
    {BELOW, T::Bit},
    {BELOW, T::Bit},
    {TOP, T::Bit},  // 25-28
    // scalar8
    {BELOW, T::Int8},
    {TOP, T::Needs8},
    {BELOW, T::Int8},
    {BELOW, T::Int8},
    {TOP, T::Needs8},  // 29-33
    {BELOW, T::Int8},
    {TOP, T::Needs8},
    {BELOW, T::Int8},
    {TOP, T::Needs8},
    {BELOW, T::Int8},  // 34-38
    {BELOW, T::Int8},
    {TOP, T::Int8Read},
    {TOP, T::Int8},
    {TOP, T::ConstantRelation},  // 39-42
    {BELOW, T::Int8},            // 43
    // scalar16
    {BELOW, T::Int16},
    {TOP, T::Needs16},
    {BELOW, T::Int16},
    {TOP, T::Needs16},
    {BELOW, T::Int16},  // 44-48
    {BELOW, T::Int16},
    {TOP, T::Needs16},
    {BELOW, T::Int16},
    {TOP, T::Needs16},
    {BELOW, T::Int16},  // 49-53
    {BELOW, T::Int16},
    {TOP, T::Int16Read},
    {TOP, T::Int16},
    {TOP, T::ConstantRelation},  // 54-57
    {BELOW, T::Int16},           // 58
    // scalar24
    {BELOW, T::Int24},
    {TOP, T::Needs24},
    {BELOW, T::Int24},
    {TOP, T::Needs24},
    {BELOW, T::Int24},  // 59-63
    {TOP, T::Needs24},
    {BELOW, T::Int24},
    {BELOW, T::Int24},
    {TOP, T::Needs24},
    {BELOW, T::Int24},  // 64-68
    {BELOW, T::Int24},
    {TOP, T::Int24Read},
    {TOP, T::Int24},
    {TOP, T::ConstantRelation},  // 69-72
    {BELOW, T::Int24},           // 73
    // scalar32
    {BELOW, T::Int32},
    {TOP, T::Needs32},
    {BELOW, T::Int32},
    {TOP, T::Needs32},
    {BELOW, T::Int32},  // 74-78
    {TOP, T::Needs32},
    {BELOW, T::Int32},
    {TOP, T::Needs32},
    {BELOW, T::Int32},
    {BELOW, T::Int32},  // 79-83
    {BELOW, T::Int32},
    {TOP, T::Int32Read},
    {TOP, T::Int32},  // 84-86
    // float32
    {BELOW, T::Float},
    {TOP, T::NeedsFloat32},
    {BELOW, T::Float},
    {TOP, T::NeedsFloat32},  // 87-90
    {BELOW, T::Float},
    {TOP, T::NeedsFloat32},
    {BELOW, T::Float},
    {TOP, T::NeedsFloat32},  // 91-94
    {BELOW, T::Float},
    {TOP, T::NeedsFloat32},
    {BELOW, T::Float},
    {BELOW, T::Float},  // 95-98
    {TOP, T::Float},    // 99
    // float64
    {BELOW, T::Double},
    {TOP, T::NeedsFloat64},
    {BELOW, T::Double},
    {TOP, T::NeedsFloat64},  // 100-103
    {BELOW, T::Double},
    {TOP, T::NeedsFloat64},
    {BELOW, T::Double},
    {TOP, T::NeedsFloat64},  // 104-107
    {BELOW, T::Double},
    {TOP, T::NeedsFloat64},
    {BELOW, T::Double},
    {BELOW, T::Double},  // 108-111
    {TOP, T::Double},    // 112
};

// Type tests that answer false for an entry without a value.
template <int (*F)(const CgOperand&)>
int on(const CgOperand* v) {
  return v ? F(*v) : 0;
}

bool is_token(const CgOperand* v, int token) { return v && v->isOperand != 1 && int(v->opFlags) == token; }

struct Consumer {
  const CgOperand* token;  // the consumer's token record
  const CgOperand* first;  // its first operand (position 0)
  int position;
};

Consumer consumer_of(CgSelector& s, const CgOperand* record) {
  int index = 0, position = 0;
  find_call_operand(s, &index, &position, record);
  return {s.stack[size_t(index)].value, s.stack[size_t(index + 1)].value, position};
}

bool consumer_is(const Consumer& c, std::initializer_list<int> tokens) {
  for (int t : tokens)
    if (is_token(c.token, t)) return true;
  return false;
}

}  // namespace

void find_call_operand(CgSelector& s, int* consumer, int* position, const CgOperand* record) {
  int i = s.depth;
  while (i >= 1 && s.stack[size_t(i)].value != record) --i;
  if (i < 1) internal_error(s.cx, 23, 0);
  int c = 0;
  for (; i >= 1; --i) {
    const CgOperand* v = s.stack[size_t(i)].value;
    if (!v) continue;  // a predicate token
    if (v->isOperand == 1 || c == 0) {
      ++c;
      continue;
    }
    const int token = int(v->opFlags);
    const int k = int(v->mode);
    if (token == ir::nk::CALL || token == ir::nk::CASE || token == ir::nk::FCALL || c <= k) {
      *consumer = i;
      *position = c - 1;
      return;
    }
    c = c - k + 1;  // the operator and its operands make one operand
  }
  internal_error(s.cx, 23, 1);
}

int is_rvalue_position(CgSelector& s, const CgOperand* record) {
  Consumer c = consumer_of(s, record);
  if (c.position == 1 && is_token(c.token, ir::nk::ASSIGN)) return 0;
  if (c.position == 0 && consumer_is(c, {ir::nk::CALL, ir::nk::FCALL})) return 0;
  return 1;
}

int used_as_condition(CgSelector& s, const CgOperand* top) {
  if (!top) return 0;
  Consumer c = consumer_of(s, top);
  return consumer_is(c, {ir::nk::BOOL_NOT, ir::nk::BRANCH}) ? 1 : 0;
}

namespace {

// The needs tests: the consumer's first operand has the type and the
// operand has not, unless one of the test's exclusions holds.
struct NeedsTest {
  int (*type)(const CgOperand&);
  bool readOnly;              // only an operand that is read is converted
  std::array<int, 5> never;   // consumers under which it is never converted (0: none)
  bool notUnderSelect;        // nor as a selection value (that is not of the type)
  bool notAfterFirstOfSlice;  // nor as a SLICE's displacement or size
  bool notFirstOperand;       // nor in position 0 (for float64: except under ASSIGN)
};

int needs(CgSelector& s, const CgOperand* top, const NeedsTest& t) {
  if (!top) return 0;
  Consumer c = consumer_of(s, top);
  if (!c.first || !t.type(*c.first) || t.type(*top)) return 0;
  if (t.readOnly && !is_rvalue_position(s, top)) return 0;
  for (int token : t.never)
    if (token && is_token(c.token, token)) return 0;
  if (t.notUnderSelect && is_token(c.token, ir::nk::SELECT)) return 0;
  if (t.notAfterFirstOfSlice && is_token(c.token, ir::nk::SLICE) && c.position >= 1) return 0;
  if (t.notFirstOperand && c.position == 0 && (t.type != is_double_type || !is_token(c.token, ir::nk::ASSIGN)))
    return 0;
  return 1;
}

using namespace ir::nk;
// A REF displacement is widened to its 24-bit base, never narrowed.
const NeedsTest kNeeds8{is_int8_type, false, {FCALL, CALL, ASSIGN, REF}, false, true, false};
const NeedsTest kNeeds16{is_int16_type, true, {FCALL, CALL, ASSIGN, REF}, true, true, false};
const NeedsTest kNeeds24{is_int24_type, true, {FCALL, CALL, ASSIGN}, true, true, false};
const NeedsTest kNeeds32{is_int32_type, true, {SELECT, FCALL, CALL, REF, ASSIGN}, false, true, false};
const NeedsTest kNeedsFloat32{is_float_type, false, {FCALL, CALL, ASSIGN, REF}, false, true, true};
const NeedsTest kNeedsFloat64{is_double_type, false, {FCALL, CALL, SLICE, ASSIGN, REF}, false, false, true};

}  // namespace

int needs_scalar8(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeeds8); }
int needs_scalar16(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeeds16); }
int needs_scalar24(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeeds24); }
int needs_scalar32(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeeds32); }
int needs_float32(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeedsFloat32); }
int needs_float64(CgSelector& s, const CgOperand* top) { return needs(s, top, kNeedsFloat64); }

int eval_predicate(CgSelector& s, int n) {
  if (n < 0 || n >= 113) return 0;
  const PredicateRow& row = kPredicates[n];
  const CgOperand* v = row.value == TOP ? s.stack[size_t(s.depth)].value
                       : s.depth >= 1   ? s.stack[size_t(s.depth - 1)].value
                                        : nullptr;
  switch (row.test) {
    case T::MemberOffset: return on<is_member_offset>(v);
    case T::Bitfield: return on<is_bitfield_operand>(v);
    case T::Bit: return on<is_bit_type>(v);
    case T::Int8: return on<is_int8_type>(v);
    case T::Int16: return on<is_int16_type>(v);
    case T::Int24: return on<is_int24_type>(v);
    case T::Int32: return on<is_int32_type>(v);
    case T::Float: return on<is_float_type>(v);
    case T::Double: return on<is_double_type>(v);
    case T::Record: return on<is_record_type>(v);
    case T::JumpRelation: return on<is_jump_relation>(v);
    case T::ConstantRelation: return on<is_constant_relation>(v);
    case T::UsedAsCondition: return used_as_condition(s, v);
    case T::Needs8: return needs_scalar8(s, v);
    case T::Needs16: return needs_scalar16(s, v);
    case T::Needs24: return needs_scalar24(s, v);
    case T::Needs32: return needs_scalar32(s, v);
    case T::NeedsFloat32: return needs_float32(s, v);
    case T::NeedsFloat64: return needs_float64(s, v);
    case T::Int8Read: return on<is_int8_type>(v) && is_rvalue_position(s, v);
    case T::Int16Read: return on<is_int16_type>(v) && is_rvalue_position(s, v);
    case T::Int24Read: return on<is_int24_type>(v) && is_rvalue_position(s, v);
    case T::Int32Read: return on<is_int32_type>(v) && is_rvalue_position(s, v);
  }
  return 0;
}

}  // namespace velmora::cg
