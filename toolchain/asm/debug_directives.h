// The compiler's debug-information directives (.DEFINE, .TYPE, .CLASS,
// .LINE, .BEGFUNC and the rest). They are not interpreted while the source
// is read: each is kept as a directive statement record (kind 20, its code
// in words[0], its name in text, its operand in expr). When the source held
// any, the object writer writes its debug part from them (debuginfo.h).
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

enum DebugDirective : int32_t {
  DBG_DIM = 1,
  DBG_ENDEF = 2,
  DBG_CLASS = 3,
  DBG_LINE = 4,
  DBG_REG = 5,
  DBG_SIZE = 6,
  DBG_DEFINE = 7,
  DBG_TAG = 8,
  DBG_TYPE = 9,
  DBG_VALUE = 10,
  DBG_BEGFUNC = 11,
  DBG_ENDFUNC = 12,
  DBG_BEGREC = 13,
  DBG_BEGUNION = 14,
  DBG_ENDREC = 15,
  DBG_BASE = 16,
  DBG_ALIAS = 17,
  DBG_LENGTH = 18,
  DBG_SPACE = 19,
  DBG_GREG = 20,
  DBG_GBIT = 21,
};

// Keeps one directive as a statement record of the current segment; the
// grammar's debug-directive actions call it (name, operand and second name
// as the directive has them).
StatementRecord* record_debug_directive(AsmContext& cx, int code, const std::string& name, const ExprRef& value,
                                        const std::string& second_name = {});
// .DEBUG: the source carries the compiler's debug information.
void note_compiler_debug(AsmContext& cx);
