// Token codes of the assembly language as C++ constants, from asm_tokens.def.
// T_<NAME> is the code of row NAME; token_name(code) gives a printable name.
//
// Layer: core (README.md).
#pragma once
#include <string_view>

enum Token : int {
#define TOKEN(code, name, ...) T_##name = code,
#include "asm_tokens.def"
#undef TOKEN
};

// Codes the parse tables are sized for.
inline constexpr int kTokenCount = 796;
inline constexpr int kFirstPredicate = T_PRED_0;
inline constexpr int kPredicateCount = 31;

// The row name of a code ("" for codes without a row).
std::string_view token_name(int code);
// The first written form of a code ("" when it has none).
std::string_view token_text(int code);
