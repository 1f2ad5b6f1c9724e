// The CPU the source is assembled for.
//
// Layer: statements (README.md).
#include "cpu.h"

#include <strings.h>

#include "expr.h"
#include "messages.h"
#include "symbols.h"

namespace {

const CpuEntry kCpus[] = {
    {"VEXAN44", 0}, {"VEXAP53", 1}, {"VEXAR26", 2}, {"VEXAR17", 3}, {"VEXAR35", 4},
};

}  // namespace

void select_cpu(AsmContext& cx, const std::string& name) {
  bool chosen_before = cx.cpu_chosen();
  const CpuEntry* match = nullptr;
  for (const auto& c : kCpus)
    if (strcasecmp(c.name, name.c_str()) == 0) {
      match = &c;
      break;
    }
  if (match) cx.settings.cpu = match->number;
  if (!cx.cpu_chosen()) {
    asm_error(cx, 54, "ASM: Unsupported CPU %s", name.c_str());
    return;
  }
  if (chosen_before || !match) return;
  std::string symbol = std::string("_") + match->name;
  if (sym_lookup(cx, symbol, SYM_EXPR_EQU)) return;
  SymbolEntry* s = sym_add(cx, symbol, SYM_EXPR_EQU);
  if (!s) return;
  s->expr = make_const(1);
  s->is_public = 0;
  s->origin = kEquateOrigin;
  s->segment = nullptr;
}

void cpu_directive(AsmContext& cx, const TokenValue& operand, bool plain_name) {
  if (!plain_name) {
    asm_error(cx, 54, "ASM: Unsupported CPU");
    return;
  }
  select_cpu(cx, operand.symbol ? operand.symbol->name : operand.text);
}
