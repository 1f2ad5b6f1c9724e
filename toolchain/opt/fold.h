// Constants of the intermediate code and the evaluation of operators on
// them, exactly as the target computes: integers wrap at their type's width
// with C's signed and unsigned rules (the signedness of an operation is its
// left operand's), floats are IEEE single, computed through the soft-float
// library. Nothing is folded that the target would not compute the same way
// or that could trap: a division by 0, the most negative value divided by
// -1, a shift by a negative count or one not below the width, a float
// result outside the normal single range, a float that does not fit the
// integer it is converted to.
#pragma once
#include <optional>

#include "exprs.h"
#include "irbuilder.h"

namespace velmora::opt {

struct Const {
  enum Kind : uint8_t { Int, Float } kind = Int;
  int64_t v = 0;  // Int: the value in its type (sign- or zero-extended)
  int width = 0;
  bool isSigned = false;
  SoftFloat f;  // Float: an IEEE single value
};

// v reduced to the width and read with the signedness.
int64_t normalize(int64_t v, int width, bool isSigned);

// The constant a node stands for: CONVERT(integer type, integer DATUM) or a
// float DATUM. Any other node: none.
std::optional<Const> constant_of(const IrNode* n);
// The value of an operator node whose operands are the constants given
// (b only for binary operators); none when it is not to be folded.
std::optional<Const> evaluate(const IrNode* n, const Const& a, const Const* b);
// The truth of a comparison of two constants.
std::optional<bool> compare(int32_t relation, const Const& a, const Const& b);
// The truth of a branch condition whose operands are constants.
std::optional<bool> condition_value(const IrNode* cond);
bool is_true(const Const& c);

// The node of a constant of an integer or float type (type: the type the
// value has where the node goes; its qualifiers are dropped).
IrNode* make_constant(fe::IrBuilder& b, IrType* type, const Const& c);

// The node that replaces n once its operands are folded: a constant, or
// its left operand by an identity that keeps it (x + 0, x * 1, ...), or a
// constant when an operand without effects drops out (x * 0, x & 0); null
// when n stays.
IrNode* fold_node(IrNode* n, fe::IrBuilder& b);
// Folds every value below the statement, operands before operators. Calls
// note(before, after) for each replacement. Answers whether anything changed.
using FoldNote = std::function<void(const IrNode* before, const IrNode* after)>;
bool fold_tree(IrNode* statement, fe::IrBuilder& b, const FoldNote& note);

}  // namespace velmora::opt
