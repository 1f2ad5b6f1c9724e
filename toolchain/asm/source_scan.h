// The look at the source files before assembly: the main source and every
// file it includes, read as text. A streamed run asks it before its first
// record whether the sources name a structure (it then keeps its records),
// and, once a relative jump looks like growing early, for the facts below.
//
// Layer: input (README.md).
#pragma once
#include <string>
#include <unordered_set>

#include "asm_context.h"

// What the look at the sources before the first record found that decides
// whether a relative jump may be sized while the source is read: a jump
// that cannot reach its target as things stand is absolute in the end too,
// unless the address mode changes (the absolute form's size follows it),
// an alignment or origin lies between (they can take back growth), or the
// target's name turns out to be something other than a label.
struct SourceFacts {
  // The word ADL appears otherwise than in a plain ".ASSUME ADL=0" or
  // ".ASSUME ADL=1": the address mode may change in ways not known here.
  bool mode_changes = false;
  // The modes the plain .ASSUME lines set (bit 0: ADL=0, bit 1: ADL=1).
  // While the mode is the only one they set, it is the mode at the end.
  uint8_t modes_assumed = 0;
  bool moves = false;                           // an alignment or origin directive appears
  bool names_unknown = false;                   // a definition's name is made as the source is read
  std::unordered_set<std::string> other_names;  // names (lower case) defined as anything but a label
};

// Whether the mode at the end of assembly may differ from the mode now (the
// absolute form of a jump made now would then differ from the one the end
// makes).
inline bool mode_may_change(const SourceFacts& facts, bool adl_now) {
  return facts.mode_changes || (facts.modes_assumed & ~(adl_now ? 2u : 1u)) != 0;
}

// Whether the source at `path` or a file it includes names a structure or
// union, or has an include that cannot be followed before assembly (the run
// then keeps its records). Files are read `block` bytes at a time.
// `includes` (when given) is set when a source names a file to include.
bool sources_name_structures(const AsmContext& cx, const std::string& path, size_t block = size_t(1) << 16,
                             SourceFacts* facts = nullptr, bool* includes = nullptr);
// The facts of a source that was looked at already and names neither a
// structure nor a file to include: its lines are looked at for the facts
// alone. Answers true when it can no longer be read whole (nothing is then
// known of it).
bool facts_of_plain_source(const AsmContext& cx, const std::string& path, size_t block, SourceFacts* facts);
