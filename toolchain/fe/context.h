// The one context object of a vexafe run: the options of the command line,
// the source files, the diagnostics, the identifier table and the storage
// for texts that tokens point into. main creates it; tests make their own.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diag.h"
#include "source.h"
#include "token.h"

namespace velmora::fe {

// The options of pass 1 (the driver's switch identifiers with the bit of
// pass 1; every other identifier is accepted and has no effect here).
struct FeOptions {
  std::string source;                                        // the C file
  std::string listing;                                       // the C listing to write when `list` is on
  std::string ir1;                                           // the intermediate file
  std::vector<std::pair<std::string, std::string>> defines;  // in the order given
  std::vector<std::string> userInclude;                      // USRINC folders
  std::vector<std::string> systemInclude;                    // STDINC folders
  bool list = false;
  bool listIncludes = false;
  bool expandMacros = false;
  bool listPages = false;
  bool keepPreprocessed = false;
  bool strict = false;
  bool ansiPrototypes = false;
  bool debug = false;
  bool intrinsics = true;
  bool fastCalls = false;
  bool warnings = true;
  bool charSigned = true;
  int maxErrors = 0;
  int bitfieldSize = 24;
  std::string cpu;
  std::string tempFolder;
  std::string memoryModel;
  // Switches of passes 2 and 3 that "#pragma <switch>" may set, by name.
};

class IdentTable {
 public:
  Ident* get(std::string_view name);

 private:
  std::deque<Ident> store_;
  std::unordered_map<std::string_view, Ident*> map_;
};

class FeContext {
 public:
  FeContext() : diag(sources) {}

  FeOptions options;
  SourceManager sources;
  Diagnostics diag;
  IdentTable idents;
  // The folder of the installation's headers (<install>/include).
  std::string installInclude;

  // Keeps a text alive for the whole run and answers a view of it.
  std::string_view keep(std::string text) {
    texts_.push_back(std::move(text));
    return texts_.back();
  }

 private:
  std::deque<std::string> texts_;
};

}  // namespace velmora::fe
