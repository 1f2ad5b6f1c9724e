// The assembler's stages depend on each other one way only: a file includes
// the headers of its own layer and of the layers before it in layers.txt,
// never those of a later one, and every file of the assembler has a layer.
// Nor does a file promise what only a later layer defines: a function or
// object a header declares, a member of a class it holds, or a function a
// source declares for itself, is defined in a file of its own layer or an
// earlier one, so that no call can run back up through a declaration.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"

namespace fs = std::filesystem;

namespace {

struct LayerTable {
  std::vector<std::string> layers;             // earliest first
  std::map<std::string, size_t> layer_of;      // file (as listed) -> layer
  std::map<std::string, std::string> by_base;  // base name -> file
  std::vector<std::string> problems;           // of the table itself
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

// What a file declares for definition elsewhere and what it defines, read
// from its text as the sources are laid out: a declaration or a definition
// at namespace scope starts at the left margin, its further lines and the
// members of a class are indented, a function's body opens at the end of its
// first line or of its parameter list, and a namespace closes with
// "}  // namespace". What an anonymous namespace holds, what is static,
// inline or a template is left out: it is no promise to other files.
struct Names {
  std::set<std::string> declared;    // functions declared without a body, extern objects
  std::set<std::string> classes;     // classes defined
  std::vector<std::string> defined;  // functions ("Class::name" for a member) and objects
};

Names names_of(const std::string& text) {
  static const std::regex called(R"(([A-Za-z_][\w:~]*)\s*\($)");
  static const std::regex object(R"(([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*(=.*|;)$)");
  static const std::regex class_head(R"(^(struct|class)\s+(\w+))");
  static const std::regex attribute(R"(^__attribute__\(\([^)]*\)\)\s*)");
  static const std::set<std::string> skipped = {"template", "using", "typedef", "static", "static_assert",
                                                "enum",     "union", "friend",  "inline", "constexpr"};
  Names n;
  std::vector<bool> anonymous;  // the open namespaces, innermost last
  std::string statement;
  auto finish = [&](std::string st) {
    st = std::regex_replace(st, attribute, "");
    std::string first = st.substr(0, st.find_first_of(" <("));
    if (skipped.count(first)) return;
    bool body = st.back() == '{' || st.back() == '}' || st.ends_with("= default;");
    if (first == "struct" || first == "class") {
      std::smatch m;
      if (body && std::regex_search(st, m, class_head)) n.classes.insert(m[2]);
      return;
    }
    std::string head = st.substr(0, st.find('{'));
    size_t paren = head.find('(');
    bool is_extern = first == "extern";
    if (paren != std::string::npos && !is_extern && head.find('=') > paren) {
      std::string before = head.substr(0, paren + 1);
      std::smatch m;
      if (!std::regex_search(before, m, called)) return;
      std::string name = m[1];
      if (!body) n.declared.insert(name.substr(name.rfind(':') + 1));  // npos + 1: the whole name
      else if (!anonymous.empty() && anonymous.back()) return;
      else n.defined.push_back(name);
      return;
    }
    std::string decl = body ? head.substr(0, head.find_last_not_of(" {") + 1) : st;
    std::smatch m;
    if (!std::regex_search(decl, m, object)) return;
    if (is_extern) n.declared.insert(m[1]);
    else if (anonymous.empty() || !anonymous.back()) n.defined.push_back(m[1]);
  };
  std::istringstream in(text);
  bool in_comment = false;
  for (std::string line; std::getline(in, line);) {
    if (in_comment) {
      in_comment = line.find("*/") == std::string::npos;
      continue;
    }
    if (line.rfind("/*", 0) == 0) {
      in_comment = line.find("*/") == std::string::npos;
      continue;
    }
    if (statement.empty()) {
      if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#' || line.rfind("//", 0) == 0) continue;
      if (line[0] == '}') {
        if (line.find("// namespace") != std::string::npos && !anonymous.empty()) anonymous.pop_back();
        continue;
      }
      if (line.rfind("namespace", 0) == 0) {
        if (line.back() == '{') anonymous.push_back(line == "namespace {");
        continue;
      }
      if (line.rfind("extern \"C\"", 0) == 0) continue;
    }
    std::string code = line.substr(0, line.find("//"));
    size_t begin = code.find_first_not_of(" \t");
    if (begin == std::string::npos) continue;
    code = code.substr(begin, code.find_last_not_of(" \t") + 1 - begin);
    statement += (statement.empty() ? "" : " ") + code;
    if (statement.back() == ';' || statement.back() == '{' || statement.back() == '}') {
      finish(statement);
      statement.clear();
    }
  }
  return n;
}

// Every function or object a file of the table defines that a header of an
// earlier layer declares (a name no header of the file's own layer or a
// later one declares), every member it defines of a class a header of an
// earlier layer holds, and every function a source declares for itself that
// only a file of a later layer defines. `allowed` names the definitions
// that may: "file: name".
std::vector<std::string> definition_violations(
    const LayerTable& t, const std::function<std::optional<std::string>(const std::string&)>& read,
    const std::set<std::string>& allowed) {
  std::map<std::string, size_t> declared_last, class_layer;  // name -> the latest layer of a header naming it
  std::map<std::string, Names> names;
  for (const auto& [file, layer] : t.layer_of) {
    std::optional<std::string> text = read(file);
    if (!text) continue;
    Names& n = names[file] = names_of(*text);
    if (fs::path(file).extension() != ".h") continue;
    for (const std::string& d : n.declared)
      if (!declared_last.count(d) || declared_last[d] < layer) declared_last[d] = layer;
    for (const std::string& c : n.classes)
      if (!class_layer.count(c) || class_layer[c] < layer) class_layer[c] = layer;
  }
  std::map<std::string, std::vector<std::string>> definers;  // base name -> files
  for (const auto& [file, n] : names)
    for (const std::string& name : n.defined) definers[name.substr(name.rfind(':') + 1)].push_back(file);
  std::vector<std::string> out;
  for (const auto& [file, layer] : t.layer_of) {
    if (fs::path(file).extension() == ".cpp") {
      for (const std::string& d : names[file].declared) {
        const std::vector<std::string>& by = definers[d];
        if (std::find(by.begin(), by.end(), file) != by.end()) continue;
        for (const std::string& other : by)
          if (t.layer_of.at(other) > layer)
            out.push_back(file + " (" + t.layers[layer] + ") declares " + d + ", which " + other + " (" +
                          t.layers[t.layer_of.at(other)] + ") defines");
      }
    }
    for (const std::string& name : names[file].defined) {
      size_t colon = name.rfind("::");
      std::string owner = colon == std::string::npos ? "" : name.substr(0, colon);
      owner = owner.substr(owner.rfind(':') + 1);
      const std::map<std::string, size_t>& by = owner.empty() ? declared_last : class_layer;
      auto it = by.find(owner.empty() ? name : owner);
      if (it == by.end() || it->second >= layer || allowed.count(file + ": " + name)) continue;
      out.push_back(file + " (" + t.layers[layer] + ") defines " + name + ", which " +
                    (owner.empty() ? "a header of " : "the class of ") + t.layers[it->second] + " declares");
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

// The context's constructor is the assembler's: it installs every stage's
// hooks on the new context, so it is defined where the stages are put
// together.
const std::set<std::string> kDefinedLater = {"assembly.cpp: AsmContext::AsmContext"};

TEST(Layers, NoHeaderDeclaresWhatALaterLayerDefines) {
  LayerTable t = read_table(read_file(kSources / "layers.txt"));
  EXPECT_EQ(joined(definition_violations(t, read_listed, kDefinedLater)), "");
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

// The check of definitions, on a small table: a function, an object and a
// member a header of the earlier layer promises and the later layer
// defines are found; what the later layer declares itself, what an
// anonymous namespace holds, an inline function and an allowed definition
// are not.
TEST(Layers, TheCheckFindsADefinitionInALaterLayer) {
  LayerTable t = read_table("low: low.h low.cpp\nhigh: high.h high.cpp\n");
  std::map<std::string, std::string> files = {
      {"low.h",
       "// a note\nstruct Box {\n  Box();\n  int size() const;\n};\nclass Later;\n"
       "void promised(int a,\n              int b = {});\nvoid later(int);\nint kept(Box& b);\nint both(int);\n"
       "extern const int kTable[];\ninline int quick() { return 1; }\nnamespace inner {\nvoid deep();\n}  // namespace "
       "inner\n"},
      {"low.cpp",
       "#include \"low.h\"\nint helper();\nvoid local();\nint kept(Box& b) {\n  return b.size() + helper();\n}\n"
       "void local() {}\n"},
      {"high.h", "#include \"low.h\"\nint both(long);\n"},
      {"high.cpp",
       "#include \"high.h\"\nnamespace {\nint kept(int) { return 0; }\n}  // namespace\n"
       "void promised(int a,\n              int b) {\n}\nint Box::size() const { return 0; }\n"
       "Box::Box() {}\n__attribute__((noinline)) void later(int) {}\nint both(long) { return 2; }\nconst int kTable[] "
       "= {\n  1, 2,\n};\n"
       "namespace inner {\nvoid deep() {}\n}  // namespace inner\nint quick2() { return 3; }\nint helper() { return 4; "
       "}\n"},
  };
  auto read = [&](const std::string& f) -> std::optional<std::string> {
    auto it = files.find(f);
    return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  EXPECT_EQ(joined(definition_violations(t, read, {"high.cpp: Box::Box"})),
            "high.cpp (high) defines promised, which a header of low declares\n"
            "high.cpp (high) defines Box::size, which the class of low declares\n"
            "high.cpp (high) defines later, which a header of low declares\n"
            "high.cpp (high) defines kTable, which a header of low declares\n"
            "high.cpp (high) defines deep, which a header of low declares\n"
            "low.cpp (low) declares helper, which high.cpp (high) defines\n");
}

}  // namespace
