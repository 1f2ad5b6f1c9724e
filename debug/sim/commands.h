// Command records: a host packs a command code and its arguments into a
// SimCommand (the boundary record shared with the debug drivers) and hands
// it to doCommand, or starts commandThread with a record whose events let
// it post one command after another. The codes and their arguments are the
// table in commands.txt; text, buffer and word arguments are tokens of the
// process-wide table.
#pragma once

#include <cstdint>

#include "obrecords.h"

#pragma GCC visibility push(hidden)
namespace vexa {

// The arguments of one command as read from its record, in table order.
struct CommandArguments {
  uint32_t value[8];
  // The argument as an input text, a text buffer or a result word (each
  // resolved from its token).
  const char* text(int i) const;
  char* buffer(int i) const;
  uint32_t* word(int i) const;
};

struct CommandEntry {
  const char* kinds;              // argument kinds, "WDTOP"
  const char* disassemblerKinds;  // the same in the disassembler build
  void (*operation)(const CommandArguments&);
};

void doCommand(SimCommand* record);
int commandThread(SimCommand* record);

}  // namespace vexa
#pragma GCC visibility pop
