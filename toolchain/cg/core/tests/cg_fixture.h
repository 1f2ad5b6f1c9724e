// A code-generator context whose console and assembly output are texts the
// tests read, with the built-in types made and the sections entered, as the
// start-up leaves them.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>

#include "context.h"
#include "module.h"

namespace velmora::cg::testing {

struct CgFixture : ::testing::Test {
  char* consoleText = nullptr;
  size_t consoleSize = 0;
  char* outText = nullptr;
  size_t outSize = 0;
  std::FILE* consoleFile = open_memstream(&consoleText, &consoleSize);
  std::unique_ptr<CgContext> owned = std::make_unique<CgContext>(consoleFile);
  CgContext& cx = *owned;
  ir::IrModule m{"t.c"};

  CgFixture() {
    cx.out = open_memstream(&outText, &outSize);
    cx.outName = "t.src";
    cx.file = "t.c";
    cx.sw.intSrc = 0;  // no source file to interleave
    make_builtin_types(cx);
    cx.codeSegment = cx.spaces[find_space(cx, sec::CODE_SECT)].name = "CODE";
    enter_all_sections(cx);
  }
  ~CgFixture() override {
    owned.reset();  // closes the output
    std::fclose(consoleFile);
    std::free(consoleText);
    std::free(outText);
  }
  // What was written to the assembly file / the console so far.
  std::string output() {
    std::fflush(cx.out);
    return std::string(outText, outSize);
  }
  std::string console() {
    std::fflush(consoleFile);
    return std::string(consoleText, consoleSize);
  }
  // The pending lines of all sections, written out, and the sections
  // entered again, as after a static object.
  std::string flushed() {
    flush_all_sections(cx);
    enter_all_sections(cx);
    return output();
  }
  // The exit status a call ends the run with; -999 when it returns.
  template <class F>
  int exit_status(F&& f) {
    try {
      f();
    } catch (const CgExit& e) {
      return e.status;
    }
    return -999;
  }
};

}  // namespace velmora::cg::testing
