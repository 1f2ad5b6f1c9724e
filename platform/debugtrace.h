// The debug trace: diagnostic lines a developer can follow while the IDE
// runs, where a Windows program would send them to an attached debugger.
//
// The lines go nowhere unless the environment variable VELMORA_DEBUG_TRACE
// names a file to append them to ("-" for the standard error stream).
#pragma once
#include <string>

namespace velmora::platform {

// Writes the text as it is (callers end their lines with '\n').
void debugTrace(const std::string& text);

}  // namespace velmora::platform
