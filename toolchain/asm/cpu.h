// The CPU the source is assembled for: chosen by the -cpu switch or the CPU
// directive (the first choice stands), it defines its name, "_VEXAP53" and
// the like, as an equate of 1.
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

struct CpuEntry {
  const char* name;
  int number;
};

void select_cpu(AsmContext& cx, const std::string& name);
// The CPU directive: its operand must be a plain name.
void cpu_directive(AsmContext& cx, const TokenValue& operand, bool plain_name);
