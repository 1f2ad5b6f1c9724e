// webembed: turns one file (a web page, a picture, a style sheet) into a C
// source holding its bytes as a constant array and a `staticpage` record
// that points to it, for the embedded web server of the target's TCP/IP
// stack. The program (webembed_main.cpp) only hands its arguments here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::tools {

// Exit codes of webembed.
enum WebEmbedStatus { kEmbedOk = 0, kEmbedUsage = 1, kEmbedNoInput = 2, kEmbedNoOutput = 3, kEmbedNoDot = 4 };

// The names derived from the input argument (with '\' read as '/').
struct EmbedNames {
  std::string extension;   // after the argument's last '.'
  std::string stem;        // the argument up to that '.'
  std::string identifier;  // the stem's file part, '_', the extension
  std::string output;      // the C file to write
};

// The names for an input, the C file beside it or, with a folder, in that
// folder; none when the argument has no '.'.
std::optional<EmbedNames> embed_names(const std::string& input, const std::optional<std::string>& folder);

// The C source for the bytes under the identifier.
std::string embed_source(const std::string& identifier, const std::string& bytes);

// The whole program: arguments without the program's name; messages go to
// `messages`. Returns the exit code.
int webembed_main(const std::vector<std::string>& args, std::ostream& messages);

}  // namespace velmora::tools
