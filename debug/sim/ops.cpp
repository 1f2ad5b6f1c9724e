// Micro-operations of the instruction families: the stage actions that the
// form table names. Each reads and writes registers through the register
// accessors, uses the arithmetic units and makes bus cycles through the
// shared services below.
#include "ops.h"

namespace vexa::ops {

void mo_pending(const InstructionRecord&, const uint8_t*, uint8_t) {}

}  // namespace vexa::ops
