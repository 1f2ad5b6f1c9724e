// Expressions of the intermediate code as the optimiser sees them: the type
// of a value as the code generator derives it, its scalar class (integer of
// a width and signedness, float, pointer), structural equality and hashing
// of trees and types, the places in a statement where values stand, and the
// properties that decide what may be moved, merged or dropped (calls,
// volatile and I/O accesses, memory reads, what may trap).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ir.h"

namespace velmora::opt {

using namespace velmora::ir;

// The scalar class of a type.
struct Scalar {
  enum Kind : uint8_t { None, Int, Float, Pointer } kind = None;
  int width = 0;  // bits
  bool isSigned = false;
  bool operator==(const Scalar&) const = default;
};

// Qualifiers that make an object special: its accesses are never merged,
// moved or dropped (volatile, and the I/O spaces).
constexpr uint32_t kSpecialQualifiers = qa::VOLATILE | qa::IO | qa::NEAR | qa::FAR | qa::NEAR2;
// Variable flags with the same meaning.
constexpr uint32_t kSpecialVariableFlags = vf::VOLATILE | vf::NEAR | vf::FAR | vf::NEAR2;

// The type past its AUX_TYPE qualifiers and a resolved FORWARD_REF (null
// when there is none); quals collects the qualifier attributes passed.
const IrType* strip_type(const IrType* t, uint32_t* quals = nullptr);
// The type without the qualifiers that only describe the value (const,
// volatile, typedef name, enum) at its top: what a temporary holding the
// value is declared with. Null when a top qualifier names a memory space.
IrType* value_declaration_type(IrType* t);
// The INTEGER record under the qualifiers, or null.
IrType* integer_base(IrType* t);

Scalar scalar_of(const IrType* t);
// A FLOAT_POINT the optimiser computes with: IEEE single (6 digits).
bool is_single_float(const IrType* t);
bool is_record_or_array(const IrType* t);

// The type of an expression's value as the code generator derives it; null
// where it has none the optimiser could use (an integer DATUM without its
// CONVERT, an address, a call, a relation).
IrType* value_type(const IrNode* n);
Scalar value_scalar(const IrNode* n);

// The variable a DATUM names, or null.
IrSymbol* datum_variable(const IrNode* n);
// The label a DATUM names, or null.
IrSymbol* datum_label(const IrNode* n);
// The function a call (FCALL or CALL) names directly, or null.
IrSymbol* called_procedure(const IrNode* call);
// value_scalar, and for a call of a named function that function's result
// type (a call itself carries none).
Scalar value_or_result_scalar(const IrNode* n);

bool types_equal(const IrType* a, const IrType* b);
bool trees_equal(const IrNode* a, const IrNode* b);
size_t tree_hash(const IrNode* n);
// Nodes in the tree (stops counting at limit).
int tree_size(const IrNode* n, int limit = 1 << 30);

// Where a node stands in its statement.
enum class Place : uint8_t {
  Value,        // its value is used: it may be replaced by another value
  Condition,    // a branch condition: a relation, BOOL_NOT or a value
  Destination,  // the object an ASSIGN stores into
  Object,       // the object of an ADDRESS (not read)
  Callee,       // the function a call names
  Fixed,        // a label, member, case value, slice size: left alone
};

// Calls f(slot, place, parent) for every child slot below the statement,
// children before their parent, in the order the code generator evaluates
// them (an ASSIGN's source before its destination). f may replace *slot.
template <class F>
void visit_slots(IrNode* statement, F&& f);
// The same below one node.
template <class F>
void visit_below(IrNode* node, F&& f) {
  visit_slots(node, f);
}

// Calls and accesses the optimiser may not touch.
bool is_special_variable(const IrSymbol* s);
// A DEREFERENCE or REF whose object is volatile or in an I/O space, or a
// DATUM of such a variable.
bool is_special_access(const IrNode* n);
struct TreeFacts {
  bool call = false;     // an FCALL somewhere below
  bool special = false;  // a volatile or I/O access
  bool memory = false;   // a read of memory through a pointer or member
  bool string = false;   // a string constant (each one is its own object)
  bool unknown = false;  // a node the optimiser does not understand
};
TreeFacts tree_facts(const IrNode* n);
// Whether evaluating the tree can fault or give an undefined result that a
// move could expose: a division or remainder by anything but a non-zero
// constant, a shift by a count that is not a constant below the width.
bool may_trap(const IrNode* n);

// Whether the node class is an arithmetic, bitwise or shift operator.
bool operator_class(int32_t c);

// The tree as C-like text, for the trace.
std::string tree_text(const IrNode* n);

// --- the walk behind visit_slots

namespace detail {

template <class F>
void walk(IrNode* n, F& f, int depth);

template <class F>
void child(IrNode* n, int i, Place place, F& f, int depth) {
  IrNode** slot = &n->child[i];
  if (!*slot) return;
  walk(*slot, f, depth + 1);
  f(slot, place, n);
}

template <class F>
void walk(IrNode* n, F& f, int depth) {
  if (!n || depth > 4096) return;
  int count = n->operandCount < 0 ? 0 : n->operandCount > 3 ? 3 : n->operandCount;
  switch (n->nodeClass) {
    case nk::DATUM:
    case nk::DECLARATION:
    case nk::LABEL_DEF:
    case nk::LIST:
    case nk::SIZEOF: return;
    case nk::ASSIGN:
      if (count > 1) child(n, 1, Place::Value, f, depth);
      if (count > 0) child(n, 0, Place::Destination, f, depth);
      return;
    case nk::CALL:
    case nk::FCALL:
      if (count > 0) child(n, 0, Place::Callee, f, depth);
      for (int i = 1; i < count; ++i) child(n, i, Place::Fixed, f, depth);
      return;
    case nk::LINK:
      child(n, 0, Place::Value, f, depth);
      child(n, 1, Place::Fixed, f, depth);
      return;
    case nk::BRANCH:
      if (count > 0) child(n, 0, Place::Fixed, f, depth);
      if (count > 1) child(n, 1, Place::Condition, f, depth);
      return;
    case nk::CASE:
      if (count > 0) child(n, 0, Place::Value, f, depth);
      for (int i = 1; i < count; ++i) child(n, i, Place::Fixed, f, depth);
      return;
    case nk::BOOL_NOT:
      if (count > 0) child(n, 0, Place::Condition, f, depth);
      return;
    case nk::ADDRESS:
      if (count > 0) child(n, 0, Place::Object, f, depth);
      return;
    case nk::REF:
    case nk::SLICE:
      if (count > 0) child(n, 0, Place::Value, f, depth);
      for (int i = 1; i < count; ++i) child(n, i, Place::Fixed, f, depth);
      return;
    case nk::RETURN:
    case nk::DEREFERENCE:
    case nk::CONVERT:
    case nk::NEGATE:
    case nk::COMP:
    case nk::ADD:
    case nk::SUB:
    case nk::MUL:
    case nk::DIV:
    case nk::REM:
    case nk::AND:
    case nk::OR:
    case nk::XOR:
    case nk::SHL:
    case nk::SHR:
    case nk::EQ:
    case nk::NEQ:
    case nk::LEQ:
    case nk::LT:
    case nk::GEQ:
    case nk::GT:
    case nk::ULEQ:
    case nk::ULT:
    case nk::UGEQ:
    case nk::UGT:
      for (int i = 0; i < count; ++i) child(n, i, Place::Value, f, depth);
      return;
    default:
      for (int i = 0; i < count; ++i) child(n, i, Place::Fixed, f, depth);
      return;
  }
}

}  // namespace detail

template <class F>
void visit_slots(IrNode* statement, F&& f) {
  detail::walk(statement, f, 0);
}

}  // namespace velmora::opt
