// Small routines shared across the assembler: range checks, the
// single-precision layout, the address mode and the usage counts.
//
// Layer: core (README.md).
#pragma once
#include <string>
#include <string_view>

#include "asm_context.h"

// A constant's value node: the context's shared node for the value when its
// entry holds this value, else a new one that takes the entry over. Constant
// nodes are never changed once made, so any number of tokens and fields may
// hold the same one.
inline const ExprRef& shared_const(AsmContext& cx, int32_t value) {
  ExprRef& node = cx.settled_constants[(uint32_t(value) * 0x9E3779B1u) >> 20];
  if (!node || node->value != value) node = make_const(value);
  return node;
}

bool constant_in_range(const AsmExpr* e, int32_t low, int32_t high);
void check_field_range(AsmContext& cx, const AsmExpr* e, int width);
// The same for a constant field value held as a number.
void check_constant_field_range(AsmContext& cx, int32_t value, int width);
uint32_t float_word_to_ieee(uint32_t word);
int adl_mode(AsmContext& cx);
// Counts one use of a register, addressing mode or instruction form for
// the metrics file (metrics.h), with -metrics.
void count_metric(AsmContext& cx, int kind, const std::string& name);
