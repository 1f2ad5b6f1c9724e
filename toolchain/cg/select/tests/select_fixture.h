// Runs code selection as vexacg runs it, in-process: an intermediate file
// (from the shared builder, or from vexafe) in a temporary folder, the pass
// options and "Vexa.ini" keys a test asks for, and every function's
// operation list captured as text, with the switches it dispatched.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "machine.h"
#include "module.h"
#include "select.h"

namespace velmora::cg::testing {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one run left.
struct Selection {
  int status = 0;
  std::string console;                 // the run's messages
  std::vector<std::string> functions;  // each function's operations, one per line
  std::vector<std::string> switches;   // "selector default: value label, ..." per switch
  std::string all() const {
    std::string text;
    for (const std::string& f : functions) text += f;
    return text;
  }
};

// A module under construction with the shapes vexafe writes: file-scope
// declarations in block 0, then per function a block of declarations that
// ends with BEGIN and blocks of statements that end with END.
struct ModuleBuilder {
  ir::IrModule m{"t.c"};
  ir::IrBlock* globals = m.add_block(0);
  ir::IrBlock* block = nullptr;  // the function's statements
  int32_t line = 1;

  ir::IrType* i8 = m.integer_type(-128, 127);
  ir::IrType* u8 = m.integer_type(0, 255);
  ir::IrType* i16 = m.integer_type(-32768, 32767);
  ir::IrType* u16 = m.integer_type(0, 65535);
  ir::IrType* i24 = m.integer_type(-8388608, 8388607);
  ir::IrType* u24 = m.integer_type(0, 16777215);
  ir::IrType* i32 = m.integer_type(INT32_MIN, INT32_MAX);
  ir::IrType* voidType = m.void_type();

  ir::IrSymbol* global(std::string_view name, ir::IrType* t, uint32_t flags = ir::vf::EXPORT) {
    ir::IrSymbol* v = m.variable(name, t, flags);
    m.declare(globals, v, "t.c", line);
    return v;
  }
  // An external function of that result type.
  ir::IrSymbol* external(std::string_view name, ir::IrType* result, uint32_t flags = ir::vf::IMPORT) {
    return global(name, m.function_type(result), flags);
  }

  ir::IrBlock* declarations = nullptr;
  ir::IrSymbol* function(std::string_view name, ir::IrType* result = nullptr, uint32_t flags = ir::pf::EXPORT) {
    declarations = m.add_block(1);
    ir::IrSymbol* p = m.procedure(name, result ? result : voidType, flags);
    m.declare(declarations, p, "t.c", line);
    return p;
  }
  ir::IrSymbol* frame(std::string_view name, ir::IrType* t, uint32_t flags = 0, int32_t uses = 1) {
    ir::IrSymbol* v = m.variable(name, t, flags);
    v->lexicalLevel = v->staticLevel = 1;
    v->uses = v->useCount = v->rawUses = uses;
    m.declare(declarations, v, "t.c", line);
    return v;
  }
  ir::IrSymbol* parameter(std::string_view name, ir::IrType* t, int32_t uses = 1) {
    return frame(name, t, ir::vf::IN_PARAMETER, uses);
  }
  ir::IrSymbol* label(std::string_view name) {
    ir::IrSymbol* l = m.label(name);
    l->lexicalLevel = 1;
    m.declare(declarations, l, "t.c", line);
    return l;
  }
  void begin() {
    m.add_statement(declarations, ir::nk::BEGIN, {}, "t.c", line);
    block = m.add_block(1);
  }
  ir::IrNode* statement(int32_t nodeClass, std::initializer_list<ir::IrNode*> children) {
    return m.add_statement(block, nodeClass, children, "t.c", ++line);
  }
  ir::IrNode* assign(ir::IrNode* destination, ir::IrNode* source) {
    return statement(ir::nk::ASSIGN, {destination, source});
  }
  void end() { m.add_statement(block, ir::nk::END, {}, "t.c", ++line); }

  ir::IrNode* id(ir::IrSymbol* s) { return m.ident(s); }
  ir::IrNode* k(int32_t v) { return m.int_datum(v); }
  ir::IrNode* op(int32_t nodeClass, std::initializer_list<ir::IrNode*> children) { return m.node(nodeClass, children); }
  // A call's argument chain as vexafe lists it: the last argument first.
  ir::IrNode* arguments(std::initializer_list<ir::IrNode*> args) {
    ir::IrNode* chain = m.node(ir::nk::EOA);
    for (ir::IrNode* a : args) chain = m.link(a, chain);
    return chain;
  }
};

struct SelectFixture : ::testing::Test {
  fs::path dir;
  // Lines added to the shipped "Vexa.ini" for the next run.
  std::string extraKeys;
  // Called with the run's context before the run starts.
  std::function<void(CgContext&)> prepare;

  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "select-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs vexacg's translation over an intermediate file in the folder.
  Selection run_file(const fs::path& ir, const std::string& options = "") {
    std::ofstream(dir / "Vexa.ini") << read_text(fs::path(VELMORA_SOURCE_DIR) / "toolchain/cg/Vexa.ini") << extraKeys;
    Selection result;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    {
      CgContext cx(console);
      CgMachine machine(cx);
      CgSelector selector(cx);
      cx.programDir = dir.string();
      selector.on_function_end = [&](CgSelector&, CgOperation* head) {
        result.functions.push_back(operations_dump(head));
      };
      selector.on_case_dispatch = [&](CgSelector&, const CgOperand& value, const CgOperand& otherwise,
                                      CgCaseEntry* cases) {
        std::string line = operand_dump(value) + " " + operand_dump(otherwise) + ":";
        for (CgCaseEntry* c = cases; c; c = c->next)
          line += " " + std::to_string(c->value) + " " + (c->label && c->label->name ? c->label->name : "?");
        result.switches.push_back(line);
      };
      std::string irPath = ir.string(), srcPath = (dir / "t.src").string(), list = "17," + options;
      char program[] = "vexacg", count[] = "0";
      char* argv[] = {program, irPath.data(), srcPath.data(), count, list.data(), nullptr};
      unsetenv("OSTRAARG");
      if (prepare) prepare(cx);
      result.status = cg_main(cx, 5, argv);
    }
    std::fclose(console);
    result.console.assign(text, size);
    std::free(text);
    return result;
  }

  Selection run(const ir::IrModule& m, const std::string& options = "") {
    std::string error;
    EXPECT_TRUE(ir::write_ir_file(m, (dir / "t.ir2").string(), &error)) << error;
    return run_file(dir / "t.ir2", options);
  }
};

}  // namespace velmora::cg::testing
