// Literals: the characters of character constants and string literals with
// their escape sequences, and the value and type of numeric constants, as
// the preprocessor's #if and the parser both need them.
#pragma once
#include <cstdint>
#include <vector>

#include "softfloat.h"
#include "token.h"

namespace velmora::fe {

class FeContext;

// The code units between the quotes of a character constant or string
// literal (bytes, or 16-bit units for the wide forms); messages for bad
// escapes. False when the token is unusable.
bool decodeQuoted(FeContext& cx, const Token& t, std::vector<uint32_t>& units);

// The int value of a character constant: a plain char is signed or
// unsigned as the CHARTYPE switch says; a wide one is a wchar_t.
int32_t charConstantValue(FeContext& cx, const Token& t);

enum class NumberKind { Invalid, Int, UInt, Long, ULong, Float, Double, LongDouble };

struct NumberValue {
  NumberKind kind = NumberKind::Invalid;
  uint32_t integer = 0;  // the value of an integer constant (32 bits)
  SoftFloat floating;    // the value of a floating constant
};

// Reads a pp-number as a C constant, reporting what is wrong with it.
NumberValue parseNumber(FeContext& cx, const Token& t);

}  // namespace velmora::fe
