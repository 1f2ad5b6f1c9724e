// A code-generator context with the machine description and the
// expansions installed, as the start-up leaves it, and the helpers the
// tests expand operations with: operands by mode and register (fixed or a
// new pseudo register of a class), and the lines an expansion appended, as
// the assembly file shows them ("LD A,(IX+%5)", "PC_TEMP8_0").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand.h"
#include "machine_fixture.h"

namespace velmora::cg::testing {

struct ExpandFixture : MachineFixture {
  CgInstr* mark = nullptr;  // the last line before the expansion under test

  ExpandFixture() {
    make_fixed_operands(cx);
    install_expansions(cx);
    refresh_register_classes(cx);
    mark = last();
  }

  // A register operand typed by its width (8, 16, 24 or 32 bits).
  CgOperand r(const char* name, int bits = 0) {
    CgOperand o = reg(name);
    int w = bits ? bits : o.reg->width;
    o.type = w <= 8 ? cx.int8_type : w <= 16 ? cx.int16_type : w <= 24 ? cx.int24_type : cx.int32_type;
    return o;
  }
  CgOperand typed(CgOperand o, IrType* t) {
    o.type = t;
    return o;
  }
  // A new pseudo register of the class the selector names.
  CgOperand p(int selector) {
    CgOperand o{};
    set_register_operand(cx, o, selector);
    return o;
  }

  // The lines appended since the mark (or since the last call), each as
  // "MNEMONIC operands" with the tabs of the assembly text made single
  // blanks; labels as "name:".
  std::vector<std::string> take() {
    std::vector<std::string> out;
    CgInstr* e = mark ? mark->next : cx.sections[cx.current].first;
    for (; e; e = e->next) {
      std::string t = printed(e);
      while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
      size_t start = t.find_first_not_of('\t');
      t = start == std::string::npos ? "" : t.substr(start);
      for (char& c : t)
        if (c == '\t') c = ' ';
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out.push_back(t);
    }
    mark = last();
    return out;
  }
  std::string joined() {
    std::string s;
    for (const std::string& l : take()) s += (s.empty() ? "" : "; ") + l;
    return s;
  }

  int op_number(const char* name) {
    const CgOperationDescriptor* rows = operation_rows();
    for (int n = 0; n < op::kCount; ++n)
      if (rows[n].name && std::string(rows[n].name) == name) return n;
    ADD_FAILURE() << "no operation " << name;
    return 0;
  }
  // Expands one operation through its installed routine.
  std::string expand(const char* name, std::vector<CgOperand> operands, int32_t n0 = 0, int32_t n1 = 0) {
    CgOperand* items[4] = {};
    for (size_t i = 0; i < operands.size() && i < 4; ++i) items[i] = &operands[i];
    expand_operation(cx, op_number(name), items[0], items[1], items[2], items[3], n0, n1);
    return joined();
  }
};

}  // namespace velmora::cg::testing
