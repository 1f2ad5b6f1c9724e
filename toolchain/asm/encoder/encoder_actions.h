// Grammar actions of the generated instruction rules that are not one of the
// parser's encoder adapters: the operand separator, which counts the operands
// of a statement for the operand messages ("... in operand %d").
//
// Layer: statements (README.md).
#pragma once

struct AsmContext;

void enc_operand_separator(AsmContext& cx, int arg);
