// Lowering: the checked translation unit becomes the intermediate module.
//
// File-scope objects are declared where first needed (their initialisers
// folded to constants and addresses by C's rules), every record through a
// tag symbol at the start, functions each in blocks of their own: the
// procedure, its parameters, labels and variables declared in the first
// block, then BEGIN, the body in basic blocks, and the one exit
// "LABEL_DEF exit; RETURN [value]; END" that every return branches to.
// Conditions, &&, ||, ?:, comma, ++ and -- become branches, labels and
// temporaries; every conversion is an explicit CONVERT.
#pragma once

#include "ast.h"
#include "context.h"
#include "irtypes.h"
#include "types.h"

namespace velmora::fe {

// With out, each function's blocks (and the file-scope blocks before it)
// are written as soon as they are finished and their code is released, so
// the module is never held whole; the module must then take its code from
// the reader pool (IrModule::set_code_pool). Without, the blocks stay in
// the module.
void lowerUnit(FeContext& cx, TranslationUnit& tu, TypeTable& tt, IrTypeMap& types, ir::IrStreamWriter* out = nullptr);

}  // namespace velmora::fe
