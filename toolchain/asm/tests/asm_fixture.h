// Shared set-up of the assembler's own tests: a context with the predefined
// spaces, segments and keywords, its console output captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asm_context.h"
#include "driver.h"
#include "scanner.h"

class AsmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::tmpfile();
    cx_.out = out_;
    cx_.hooks = AsmHooks{};
    cx_.settings.cpu = 1;
    set_output_names(cx_);
  }
  void TearDown() override { std::fclose(out_); }

  // Console output since the last call.
  std::string output() {
    std::fflush(out_);
    std::string s;
    long end = std::ftell(out_);
    std::fseek(out_, read_, SEEK_SET);
    for (long i = read_; i < end; ++i) s += char(std::fgetc(out_));
    read_ = end;
    std::fseek(out_, end, SEEK_SET);
    return s;
  }

  // Makes `text` the current line and positions the scanner at its start.
  void set_line(const std::string& text) {
    cx_.line = text + "\r\n";
    reset_scanner(cx_);
  }

  AsmContext cx_;
  std::FILE* out_ = nullptr;
  long read_ = 0;
};
