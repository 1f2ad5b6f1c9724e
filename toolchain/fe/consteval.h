// Constants of static initialisers: an integer, a floating value, or an
// address (a static object, function or string literal, plus a byte
// offset). The parser folds integer and floating arithmetic as it goes;
// this evaluator adds the address constants.
#pragma once
#include <cstdint>

#include "ast.h"

namespace velmora::fe {

struct ConstValue {
  enum class Kind { None, Int, Float, Address } kind = Kind::None;
  uint32_t ival = 0;
  SoftFloat fval;
  Symbol* sym = nullptr;     // the address of this symbol ...
  StringLit* str = nullptr;  // ... or of this string literal
  int32_t offset = 0;        // plus this many bytes
};

// False when e is not a constant that a static object can hold.
bool evalConstant(const Expr* e, ConstValue& v);

}  // namespace velmora::fe
