// A small register assigner for the tests that run expansions on the
// simulator: it gives every pseudo register of a straight run of
// instructions a fixed register of its class, so that the sequence can be
// assembled. It is no allocator: no spills, no flow (a sequence's branches
// only go forward to labels inside it), and it is conservative: a pseudo
// register never shares a byte with a fixed register any instruction of its
// live range names, nor with another pseudo register live at the same time.
// Relations hold as the allocator keeps them: sons are bytes of their
// parent, NEXT and ATTACH partners follow each other (A:BC, C:DE, E:HL).
#pragma once
#include <string>
#include <vector>

#include "context.h"

namespace velmora::cg::testing {

// Assigns the pseudo registers of the instructions after `from` (the whole
// section when null) and rewrites them as fixed registers; false when no
// assignment exists. The instructions are matched to their forms again.
bool assign_fixed_registers(CgContext& cx, CgInstr* from, std::string* why = nullptr);

}  // namespace velmora::cg::testing
