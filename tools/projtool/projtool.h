// projtool: a developer tool that does without a display what the IDE's
// project and build menus do: create, open (converting older and legacy
// files), save and export projects, list a project's files with their
// dependencies, and build, rebuild, clean or compile one file of a project,
// waiting for the build to end.
//
// It runs as a command script would: the application state "commands
// running" is active, every line the output broker receives and every
// message of the prompt router is printed, and questions keep their preset
// answers. A project that becomes active gets its target, debug tool and
// dependencies as in the IDE; a project still modified at the end is saved.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace projtool {

// Runs one command line (without the program name); the exit code: 0 on
// success, else 1. Output goes to out.
int run(const std::vector<std::string>& args, std::ostream& out);

}  // namespace projtool
