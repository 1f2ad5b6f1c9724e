// irview: prints an intermediate file of the compiler (.ir1, .ir2) as text.
//
// The file is read block by block through the compiler's own reader
// (velmora_ir); each statement is printed with its expression tree, its
// declarations with their symbols and types, optionally interleaved with the
// C source lines it came from, and at the end optional usage statistics of
// node classes, type classes and integer sizes. A damaged file is reported
// with the offset the reader names, and the run fails.
#pragma once
#include <cstdio>
#include <string>

#include "ir.h"

namespace velmora::tools {

struct IrViewContext {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool sourceListing = true;  // /B turns it off
  bool english = true;        // /E on, /G off
  bool indent = true;         // /I on, /U off
  bool lines = false;         // /L
  bool valueNumbers = false;  // /l
  bool nextUse = false;       // /N
  bool statistics = false;    // /S
  bool pages = false;         // /Quarn; also turned on by the first near qualifier with a page
  int level = -1;
  std::string sourceName;  // the source file being listed
  std::FILE* source = nullptr;
  int sourceLine = -1;
  long nodeStats[ir::nk::kCount] = {};
  long typeStats[ir::tk::kCount] = {};
  long intStats[7] = {};
  ~IrViewContext();
};

// The whole program: answers the exit status.
int irview_main(IrViewContext& cx, int argc, char** argv);

void print_block(IrViewContext& cx, const ir::IrBlock* block);
void print_node(IrViewContext& cx, const ir::IrNode* node);
void print_type(IrViewContext& cx, const ir::IrType* type);
void print_statistics(IrViewContext& cx);

}  // namespace velmora::tools
