// The TARGET and DEBUGTOOL commands of command scripts: read and write one
// value of the active target or debug tool by its value word, show them
// whole, list, select, create, copy, save and delete targets and debug
// tools, and the two command summaries.
//
// Results and refusals go to the Command page (kind 1 and 3), a result of
// several lines as one message. A refusal changes no target, debug tool or
// file. A default target (its file in the installation's targets folder) is
// read-only here. The placement flag (a trailing text beginning with t or
// T) puts the target file in the active project's folder.
#pragma once

namespace velmora::cmdactions {

void cmdTargetSet(const char* valueName, const char* value);
void cmdTargetGet(const char* valueName);
void cmdTargetSetup();
void cmdTargetSave(const char* name, const char* flag);
void cmdTargetCopy(const char* newName, const char* source, const char* flag);
void cmdTargetCreate(const char* name, const char* cpu, const char* flag);
void cmdTargetDelete(const char* name);
void cmdTargetList(const char* family, const char* cpu);
void cmdTargetSelect(const char* name);
void cmdTargetHelp();

void cmdDebugToolSave(const char* name);
void cmdDebugToolCreate(const char* name, const char* commType);
void cmdDebugToolSetValue(const char* valueName, const char* value);
void cmdDebugToolGetValue(const char* valueName);
void cmdDebugToolSetup();
void cmdDebugToolList(const char* commType);
void cmdDebugToolSelect(const char* name);
void cmdDebugToolHelp();

}  // namespace velmora::cmdactions
