// A code-generator context with the optimiser installed, a function's
// instruction list written as Vexa assembly text, and the phases run over
// it in the pipeline's order (until the per-function pipeline of the core
// runs them, this is the one driver of the phases).
//
// Text of the builder, one instruction or label a line:
//   L1:                 a label
//   LD %a, 5            %a is a pseudo register made with pseudo("a", class)
//   LD (IX-3), A        (IX+d) (IY+d) (HL) registers, indexed and indirect
//   LEA IY, IY+20       a register plus a displacement
//   LD (@x), A          memory at symbol x; @x alone is its address
//   JR NZ, L1           conditions on JR, JP, CALL and RET; a plain name is a label
//   CALL _f             a call of a function (of the symbol made by callee())
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "optim.h"

namespace velmora::cg::testing {

struct OptimFixture : MachineFixtureOf<CgOptimizer> {
  std::map<std::string, CgOperand> pseudos;
  std::map<std::string, ir::IrSymbol*> symbols;
  int code = 0;  // the code section

  OptimFixture() {
    code = select_space(cx, sec::CODE_SECT);
    refresh_register_classes(cx);
  }

  CgOperand& pseudo(const std::string& name, int classIndex) {
    CgOperand o{};
    set_register_operand(cx, o, 69 + classIndex);
    return pseudos[name] = o;
  }
  ir::IrSymbol* sym(const std::string& name, int kind = ir::sk::LABEL) {
    auto found = symbols.find(name);
    if (found != symbols.end()) return found->second;
    return symbols[name] = symbol(name.c_str(), kind);
  }
  // A function symbol returning a value of the type (null: void).
  ir::IrSymbol* callee(const std::string& name, ir::IrType* result) {
    ir::IrSymbol* s = sym(name, ir::sk::PROCEDURE);
    s->type = result;
    return s;
  }

  static std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
  }
  int condition_of(const std::string& t) {
    static const char* const names[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
    for (int c = 0; c < 8; ++c)
      if (t == names[c]) return c;
    return -1;
  }
  CgOperand operand(const std::string& t, bool conditions) {
    if (conditions && condition_of(t) >= 0) return cond(condition_of(t));
    if (t[0] == '%') return pseudos.at(t.substr(1));
    if (t[0] == '(') {
      std::string inner = t.substr(1, t.size() - 2);
      if (inner[0] == '@') {
        size_t plus = inner.find('+');
        int32_t offset = plus == std::string::npos ? 0 : std::stoi(inner.substr(plus + 1));
        return mem(sym(inner.substr(1, plus == std::string::npos ? std::string::npos : plus - 1), ir::sk::VARIABLE),
                   offset);
      }
      size_t sign = inner.find_first_of("+-");
      if (sign != std::string::npos) return idx(inner.substr(0, sign).c_str(), std::stoi(inner.substr(sign)));
      if (inner[0] == '%') {
        CgOperand o = pseudos.at(inner.substr(1));
        o.mode = am::REGIND;
        return o;
      }
      return ind(inner.c_str());
    }
    if (t[0] == '@') return addr(sym(t.substr(1), ir::sk::VARIABLE));
    if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-') return imm(std::stoi(t, nullptr, 0));
    size_t sign = t.find_first_of("+-", 1);
    if (sign != std::string::npos) return plus(t.substr(0, sign).c_str(), std::stoi(t.substr(sign)));
    if (fixed_register_number(t) > 0) {
      CgOperand o = reg(t.c_str());
      if (cx.registers[fixed_register_number(t)].width <= 8) o.type = cx.int8_type;
      return o;
    }
    return addr(sym(t));
  }
  // Appends the lines to the code section.
  void emit(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      line = trim(line);
      if (line.empty()) continue;
      if (line.back() == ':') {
        CgOperand l = addr(sym(line.substr(0, line.size() - 1)));
        EMIT(cx, ".DEFINE_LABEL", {l.symbol->name, &l});
        continue;
      }
      size_t space = line.find_first_of(" \t");
      std::string mnemonic = line.substr(0, space);
      const CgInstrDescriptor* d = find_instruction_descriptor(mnemonic);
      ASSERT_NE(d, nullptr) << mnemonic;
      int number = instruction_number(d);
      std::vector<std::string> texts;
      if (space != std::string::npos) {
        std::stringstream rest(line.substr(space));
        for (std::string t; std::getline(rest, t, ',');) texts.push_back(trim(t));
      }
      bool conditional = number == ins::JR || number == ins::JP || number == ins::CALL || number == ins::RET;
      std::vector<CgOperand> ops;
      for (size_t i = 0; i < texts.size(); ++i) ops.push_back(operand(texts[i], conditional && i == 0));
      // A jump, call or return without a condition leaves its first slot empty.
      if (conditional && (texts.empty() || condition_of(texts[0]) < 0)) ops.insert(ops.begin(), CgOperand{});
      std::vector<const CgOperand*> ptrs;
      for (const CgOperand& o : ops) ptrs.push_back(o.mode ? &o : nullptr);
      int status = exit_status([&] {
        switch (ptrs.size()) {
          case 0: gen_instr(cx, number, {}); break;
          case 1: gen_instr(cx, number, {ptrs[0]}); break;
          case 2: gen_instr(cx, number, {ptrs[0], ptrs[1]}); break;
          default: gen_instr(cx, number, {ptrs[0], ptrs[1], ptrs[2]}); break;
        }
      });
      ASSERT_EQ(status, -999) << "no form for " << line << "\n" << console();
    }
  }

  // Lists the run-time routines as the start-up does, so that calls of them
  // read and write what their contracts say.
  void list_runtime_routines() {
    size_t count = 0;
    const RuntimeRoutine* table = runtime_routine_table(&count);
    for (size_t k = 0; k < count; ++k) {
      CgOperand* o = new_operand(cx, am::SYMADDR);
      o->symbol = sym(table[k].name, ir::sk::VARIABLE);
      cx.runtimeRoutines.push_back(o);
    }
  }

  // --- the phases, in the pipeline's order
  void number() {
    size_register_sets(cx);
    number_instructions(cx, code);
  }
  void before_allocation() {
    m.coloringStarted = false;
    number();
    velmora::cg::mdiopt(cx, code);
  }
  void allocate() {
    m.free_instr_list(cx);
    velmora::cg::gcolor(cx);
    number();
    velmora::cg::mdiopt(cx, code);
  }
  void finish() {
    velmora::cg::allocate_spill_locations(cx, m.graph);
    velmora::cg::peephole(cx, code);
  }
  void all_phases() {
    before_allocation();
    allocate();
    finish();
  }

  // The instructions and labels of the code section as the assembly file
  // has them, one a line, without the leading tab.
  std::string listing() {
    std::string out;
    for (CgInstr* e = cx.sections[code].first; e; e = e->next) {
      if (e->kind == CgInstr::Directive && !is_label(e)) continue;
      std::string line = printed(e);
      while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.erase(line.begin());
      while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      if (is_label(e)) line = std::string(e->extra.label->name) + ":";
      out += line + "\n";
    }
    return out;
  }
  // The entries of the section that are instructions.
  std::vector<CgInstr*> instructions() {
    std::vector<CgInstr*> out;
    for (CgInstr* e = cx.sections[code].first; e; e = e->next)
      if (e->kind == CgInstr::Instruction) out.push_back(e);
    return out;
  }
  std::string reg_name(const std::string& pseudo) { return pseudos.at(pseudo).reg->name; }
};

}  // namespace velmora::cg::testing
