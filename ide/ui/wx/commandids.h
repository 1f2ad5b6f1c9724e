// The window library's ids of the frame's commands. The command tables keep
// the commands' own numbers (most above what the library takes as an id),
// so each command gets one id of the library's range, the same both ways.
#pragma once

// The library's id of a command (made on first use).
int wxIdOfCommand(int command);
// The command of a library id; -1 for an id that is no command's.
int commandOfWxId(int id);
