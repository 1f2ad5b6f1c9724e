// Installation and settings folders.
//
// The installation is the parent of the folder that holds the running program;
// tests and tools may point elsewhere with VELMORA_HOME. Per-user settings live
// under VELMORA_CONFIG_HOME, else $XDG_CONFIG_HOME/Velmora, else ~/.config/Velmora.
#pragma once
#include <string>

namespace velmora::platform {

// Absolute path of the running program (from /proc/self/exe).
std::string executablePath();
// Installation folder, without a trailing '/'.
std::string installDir();
// <install>/<sub>, e.g. installSubdir("config").
std::string installSubdir(const std::string& sub);
// Per-user application-data folder (created on demand by callers that write).
std::string userConfigDir();

}  // namespace velmora::platform
