// A code-generator context with the machine description installed (or a
// state that derives from it, as the optimiser's), and the operands the
// tests build instructions from.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cg_fixture.h"
#include "machine.h"

namespace velmora::cg::testing {

template <class Machine>
struct MachineFixtureOf : CgFixture {
  std::unique_ptr<Machine> owned_machine = std::make_unique<Machine>(cx);
  Machine& m = *owned_machine;

  ~MachineFixtureOf() override { owned_machine.reset(); }

  CgRegister* R(const char* name) { return &cx.registers[fixed_register_number(name)]; }

  CgOperand reg(const char* name) {
    CgOperand o{};
    o.isOperand = 1;
    o.mode = am::REGDIR;
    o.reg = R(name);
    o.type = cx.int24_type;
    return o;
  }
  CgOperand reg(CgRegister* r) {
    CgOperand o{};
    o.isOperand = 1;
    o.mode = am::REGDIR;
    o.reg = r;
    return o;
  }
  CgOperand ind(const char* name) {
    CgOperand o = reg(name);
    o.mode = am::REGIND;
    return o;
  }
  CgOperand idx(const char* name, int32_t d) {
    CgOperand o = reg(name);
    o.mode = am::INDEXED;
    o.value = d;
    return o;
  }
  CgOperand plus(const char* name, int32_t d) {
    CgOperand o = reg(name);
    o.mode = am::REG_PLUS;
    o.value = d;
    return o;
  }
  CgOperand imm(int32_t v) {
    CgOperand o{};
    o.isOperand = 1;
    o.mode = am::IMMSCALAR;
    o.value = v;
    o.type = cx.int24_type;
    return o;
  }
  ir::IrSymbol* symbol(const char* name, int kind = ir::sk::VARIABLE) {
    auto* s = cx.pools.make<ir::IrSymbol>(ir::IrPool::Main);
    s->symbolKind = kind;
    s->name = cx.pools.pool_strdup(name);
    return s;
  }
  CgOperand addr(ir::IrSymbol* s, int32_t v = 0) {
    CgOperand o{};
    o.isOperand = 1;
    o.mode = am::SYMADDR;
    o.symbol = s;
    o.value = v;
    return o;
  }
  CgOperand mem(ir::IrSymbol* s, int32_t v = 0) {
    CgOperand o = addr(s, v);
    o.mode = am::ABSADDR;
    return o;
  }
  CgOperand cond(int c) {
    CgOperand o{};
    o.isOperand = 1;
    o.mode = am::condition(c);
    return o;
  }
  CgOperand pseudo(int classIndex) {
    CgOperand o{};
    set_register_operand(cx, o, 69 + classIndex);
    return o;
  }

  // A machine instruction with these operands, not appended anywhere: what
  // the forms and semantic routines are asked about.
  CgInstr* probe(int number, std::initializer_list<const CgOperand*> operands) {
    auto* instr = cx.pools.make<CgInstr>(ir::IrPool::Main);
    instr->kind = CgInstr::Instruction;
    instr->instruction = instruction_descriptor(number);
    instr->operandCount = instr->instruction->operandCount;
    for (auto& slot : instr->operands) slot = empty_operand(cx);
    int i = 0;
    for (const CgOperand* o : operands) {
      if (o) {
        auto* copy = cx.pools.make<CgOperandImage>(ir::IrPool::Main);
        *copy = *o;
        instr->operands[i] = copy;
      }
      ++i;
    }
    return instr;
  }
  // The form the instruction's semantic routine chooses; -1 when it refuses.
  int form_of(int number, std::initializer_list<const CgOperand*> operands) {
    int form = -1;
    return semantic_routine(cx, probe(number, operands), nullptr, nullptr, nullptr, &form) == 0 ? form : -1;
  }
  // The last line of the current section.
  CgInstr* last() { return cx.sections[cx.current].last; }
  // A line as print_instr writes it to the assembly file.
  std::string printed(const CgInstr* e) {
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buf, &size);
    print_instr(cx, f, e);
    std::fclose(f);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
  std::string names(const RegisterSet& set) {
    std::string out;
    for (int n = 0; n < set.bytes() * 8; ++n)
      if (set.test(n)) {
        if (!out.empty()) out += ",";
        out += n < kFixedRegisters ? cx.registers[n].name : register_by_number(cx, n)->name;
      }
    return out;
  }
};
using MachineFixture = MachineFixtureOf<CgMachine>;

}  // namespace velmora::cg::testing
