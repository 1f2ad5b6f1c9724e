// The command actions of command scripts over the active project's build
// options, its configurations, the define lists of the compiler and the
// assembler and its CPU (OPTION, OPTION GET, SET CONFIG, DEL CONFIG,
// DEFINES, OPTION General cpu=).
//
// They work on the active project's active configuration, hold "commands
// running" like every command action (but the DEFINES actions), and tell
// the user everything on the Command page. A change keeps the data that
// hangs on it in step: the target and debug tool after their options, the
// peripheral library's and the kernel's files and defines after theirs or
// the memory model, the CPU defines after a CPU change.
#pragma once
#include <cstdint>

class Option;

namespace velmora::cmdactions {

void cmdOptionSetText(const char* tool, const char* key, const char* value);
void cmdOptionSetNumber(const char* tool, const char* key, int32_t value);
void cmdOptionShow(const char* tool, const char* key);
// The look-up the three share; it reports its own failures.
bool findCommandOption(const char* tool, const char* key, Option*& option);
// "The option [<tool>:<key>] requires a <type> value type."
void reportOptionTypeMismatch(const char* tool, const char* key, int optionType);
void applyOptionSideEffects(const char* tool, const char* key);

void cmdConfigurationSet(const char* name, const char* baseName);
void cmdConfigurationDelete(const char* name);

// toolWord: "COMPILER" or "ASSEMBLER" (any case).
void cmdDefineAdd(const char* toolWord, const char* define);
void cmdDefineReplace(const char* toolWord, const char* oldDefine, const char* newDefine);
void cmdDefineRemove(const char* toolWord, const char* define);

void cmdChangeCpu(const char* cpuName);

}  // namespace velmora::cmdactions
