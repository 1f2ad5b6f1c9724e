// The assembler's stages depend on each other one way only: a file includes
// the headers of its own layer and of the layers before it in layers.txt,
// never those of a later one, and every file of the assembler has a layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"

namespace fs = std::filesystem;

namespace {

struct LayerTable {
  std::vector<std::string> layers;                   // earliest first
  std::map<std::string, size_t> layer_of;            // file (as listed) -> layer
  std::map<std::string, std::string> by_base;        // base name -> file
  std::vector<std::string> problems;                 // of the table itself
};

// Reads the table: "name: files", a line starting with a blank going on
// the line before, "#" starting a comment line.
LayerTable read_table(const std::string& text) {
  LayerTable t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    if (line[0] != ' ' && line[0] != '\t') {
      std::string name;
      std::getline(words, name, ':');
      t.layers.push_back(name);
    } else if (t.layers.empty()) {
      t.problems.push_back("a continued line before the first layer: " + line);
      continue;
    }
    for (std::string file; words >> file;) {
      std::string base = fs::path(file[0] == '@' ? file.substr(1) : file).filename().string();
      if (!t.layer_of.emplace(file, t.layers.size() - 1).second || !t.by_base.emplace(base, file).second)
        t.problems.push_back("named twice: " + file);
    }
  }
  return t;
}

// The quoted names a file includes.
std::vector<std::string> included(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    size_t open = line.find('"', i + 7);
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

// Every include of a file of the table that names a file of a later layer
// (by its base name; other headers are outside the assembler). `read`
// answers a listed file's text, or nothing when it is missing.
std::vector<std::string> layer_violations(const LayerTable& t,
                                          const std::function<std::optional<std::string>(const std::string&)>& read) {
  std::vector<std::string> out;
  for (const auto& [file, layer] : t.layer_of) {
    std::optional<std::string> text = read(file);
    if (!text) {
      out.push_back(file + " is missing");
      continue;
    }
    for (const std::string& name : included(*text)) {
      auto it = t.by_base.find(fs::path(name).filename().string());
      if (it == t.by_base.end()) continue;
      size_t other = t.layer_of.at(it->second);
      if (other > layer)
        out.push_back(file + " (" + t.layers[layer] + ") includes " + name + " (" + t.layers[other] + ")");
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

const fs::path kSources = VELMORA_TEST_DATA;
const fs::path kGenerated = VELMORA_ASM_BUILD_DIR;

std::optional<std::string> read_listed(const std::string& file) {
  fs::path p = file[0] == '@' ? kGenerated / file.substr(1) : kSources / file;
  if (!fs::exists(p)) return std::nullopt;
  return read_file(p);
}

TEST(Layers, NoFileIncludesALaterLayer) {
  LayerTable t = read_table(read_file(kSources / "layers.txt"));
  EXPECT_EQ(joined(t.problems), "");
  EXPECT_GE(t.layers.size(), 6u);
  EXPECT_EQ(joined(layer_violations(t, read_listed)), "");
}

TEST(Layers, EveryFileOfTheAssemblerHasALayer) {
  LayerTable t = read_table(read_file(kSources / "layers.txt"));
  std::vector<std::string> unlisted;
  for (auto it = fs::recursive_directory_iterator(kSources); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "tests") {
      it.disable_recursion_pending();
      continue;
    }
    std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
    std::string rel = fs::relative(it->path(), kSources).generic_string();
    if (!t.layer_of.count(rel)) unlisted.push_back(rel);
  }
  EXPECT_EQ(joined(unlisted), "");
}

// The check itself, on a small table: a header of an earlier layer that
// includes one of a later layer is found, an include of a header outside
// the table or of the same layer is not, and a file named twice is.
TEST(Layers, TheCheckFindsAnIncludeAgainstTheOrder) {
  LayerTable t = read_table("# two layers\nlow: a.h a.cpp\n  b.h\nhigh: c.h @gen/c.cpp\nlow2: b.h\n");
  ASSERT_EQ(t.layers, (std::vector<std::string>{"low", "high", "low2"}));
  EXPECT_EQ(joined(t.problems), "named twice: b.h\n");
  std::map<std::string, std::string> files = {
      {"a.h", "#include \"b.h\"\n#include <vector>\n"},
      {"a.cpp", "#include \"a.h\"\n  #  include \"dir/c.h\" // a later layer\n#include \"outside.h\"\n"},
      {"b.h", "#pragma once\n"},
      {"c.h", "#include \"a.h\"\n"},
  };
  auto read = [&](const std::string& f) -> std::optional<std::string> {
    auto it = files.find(f);
    return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  EXPECT_EQ(joined(layer_violations(t, read)), "@gen/c.cpp is missing\na.cpp (low) includes dir/c.h (high)\n");
}

}  // namespace
