// Shared set-up of the directive tests: a source text is assembled by the
// real driver in a temporary folder (no listing, no object), then the
// symbols, the bytes the run placed and the console output are examined.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "asm_context.h"
#include "asm_test_util.h"
#include "data.h"
#include "driver.h"
#include "items.h"
#include "symbols.h"

class DirectiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("asm_directive");
    saved_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    out_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out_);
    std::filesystem::current_path(saved_dir_);
    std::filesystem::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  // Assembles `source` (lines joined with line feeds); the driver's result.
  int assemble(const std::string& source, std::vector<std::string> extra = {}) {
    write("t.asm", source);
    cx_ = std::make_unique<AsmContext>();
    cx_->out = out_;
    if (prepare) prepare(*cx_);
    std::vector<std::string> args = {"vexaasm", "-quiet", "-nolist", "-nogenobj", "-cpu:VEXAP53"};
    for (auto& e : extra) args.push_back(e);
    args.push_back("t.asm");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return asm_main(*cx_, int(argv.size()), argv.data());
  }

  // Runs on each new context before the driver starts (settings no switch reaches).
  std::function<void(AsmContext&)> prepare;

  // Console output of the last run.
  std::string output() { return stream_text(out_); }

  AsmContext& cx() { return *cx_; }
  SymbolEntry* symbol(const std::string& name) { return sym_lookup(*cx_, name, SYM_UNDEFINED); }

  // The folded value of a label (offset) or an expression equate.
  int64_t value(const std::string& name) {
    SymbolEntry* s = symbol(name);
    if (!s) return -1;
    if (s->kind == SYM_LABEL) return s->offset;
    if ((s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) && s->expr) {
      ExprRef v = eval_expr(*cx_, s->expr);
      if (is_const(v.get())) return v->value;
      if (SymbolEntry* l = first_symbol(v.get()))
        return l->offset + (v->op == OP_ADD && is_const(v->right) ? v->right->value : 0);
    }
    return -2;
  }

  // The bytes of every item and data statement of the run, in source order.
  std::vector<uint8_t> bytes() {
    std::vector<uint8_t> all;
    for (StatementRecord* r = cx_->first_statement; r; r = r->next_in_run) {
      if (r->owner && r->owner->kind != SYM_SEGMENT) continue;  // structure layouts place nothing
      std::vector<uint8_t> b;
      if (r->kind == STMT_ITEM) {
        bool constant = true;
        b = fields_to_bytes(r->fields, &constant);
      } else if (r->kind == STMT_DATA) {
        b = data_to_bytes(r->data);
      }
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }

  std::unique_ptr<AsmContext> cx_;
  std::filesystem::path dir_, saved_dir_;
  std::FILE* out_ = nullptr;
};

using Bytes = std::vector<uint8_t>;
