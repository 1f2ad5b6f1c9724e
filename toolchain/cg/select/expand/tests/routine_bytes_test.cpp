// Optimising for size against the run-time library as it is built: the
// byte table the choice between a routine and its inline forms reads must
// hold each routine's bytes as vexalink links them, and a module's choice,
// made once for the whole module by vexacc -optsize, must call the routine
// at every use once the inline forms together would cost more than it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "tool_run.h"
#include "support.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;

using test::read;
using test::run;
using test::Scratch;
using test::ToolRun;

// What the library's modules add in a link map: per module's file name
// (its source's stem), the bytes of all its segments.
std::vector<std::pair<std::string, long>> library_modules(const std::string& map) {
  std::vector<std::pair<std::string, long>> modules;
  static const std::regex module(R"(^Module: (\S+) \((File|Library): [^)]*\))");
  static const std::regex segment(R"(^\s+Segment: \S+\s+\S+\s+\S+\s+([0-9A-Fa-f]+)h)");
  std::istringstream in(map.substr(std::min(map.size(), map.find("SEGMENTS WITHIN MODULES:"))));
  bool library = false;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, module)) {
      library = m[2] == "Library";
      if (library) modules.emplace_back(fs::path(m[1].str()).stem().string(), 0);
    } else if (library && std::regex_search(line, m, segment)) {
      modules.back().second += std::stol(m[1], nullptr, 16);
    }
  }
  return modules;
}

TEST(RoutineBytes, EachRoutineOfTheTableAddsItsBytesWhenLinked) {
  Scratch s("routine-bytes");
  ASSERT_FALSE(s.dir.empty());
  const std::string library = (fs::path(VELMORA_BUILD_DIR) / "lib/std/crt.lib").string();
  ASSERT_FALSE(expand::routine_byte_table().empty());
  for (const expand::RoutineBytes& r : expand::routine_byte_table()) {
    SCOPED_TRACE(r.name);
    // A program that calls only this routine, linked against the library.
    std::ofstream(s.dir / "r.asm") << "\tSEGMENT CODE\n\t.ASSUME ADL=1\n\tXREF " << r.name << "\nstart:\tCALL\t"
                                   << r.name << "\n\tHALT\n\tEND\n";
    std::ofstream(s.dir / "r.lnk") << "-FORMAT=INTEL\n-MAP\nRANGE ROM $000000 : $01FFFF\n"
                                      "RANGE RAM $FFA000 : $FFBFFF\nLOCATE CODE AT $000000\n"
                                      "r = r.obj, \""
                                   << library << "\"\n";
    fs::remove(s.dir / "r.map");
    ToolRun a = run(s.dir, "vexaasm", {"-cpu:VexaR26", "-quiet", "r.asm"});
    ASSERT_EQ(a.status, 0) << a.text;
    ToolRun l = run(s.dir, "vexalink", {"@r.lnk"});
    ASSERT_EQ(l.status, 0) << l.text;
    const auto modules = library_modules(read(s.dir / "r.map"));
    long bytes = 0;
    bool own = false;
    for (const auto& [name, n] : modules) {
      bytes += n;
      own = own || name == r.module;
    }
    EXPECT_TRUE(own) << "the routine is not in the library's " << r.module << " module";
    EXPECT_EQ(bytes, r.bytes) << "bytes linked in for " << r.name;
  }
}

// A module of `uses` signed compares of shorts with a constant other than
// 0 (each one's inline branch costs six bytes more than its call of
// __setflag; against 0 the sign bit alone decides, with no routine).
std::string signed_compares(int uses) {
  std::string text = "volatile short r;\n";
  for (int i = 0; i < uses; ++i) text += "volatile short v" + std::to_string(i) + ";\n";
  text += "int main(void) {\n";
  for (int i = 0; i < uses; ++i) text += "  if (v" + std::to_string(i) + " < 5) r = " + std::to_string(i + 1) + ";\n";
  return text + "  return 0;\n}\n";
}

int count(const std::string& text, const std::regex& what) {
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), what), std::sregex_iterator()));
}

// The places that reach `routine`: its calls, where a call stands in a
// run the function repeats and calls once per place, those places.
int places_calling(const std::string& text, const std::string& routine) {
  const std::regex call("CALL\\s+" + routine + "\\b");
  int places = count(text, call);
  static const std::regex run(R"(\n(L__\d+):\n((?:\t[^\n]*\n)*?)\tRET\t?\n)");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), run); m != std::sregex_iterator(); ++m) {
    const int inside = count((*m)[2].str(), call);
    if (inside) places += inside * (count(text, std::regex("CALL\\s+" + (*m)[1].str() + "\\b")) - 1);
  }
  return places;
}

TEST(RoutineBytes, OptsizeCallsTheRoutineAtEveryUseOnlyWhenTheInlineFormsWouldCostMore) {
  const expand::RoutineBytes* routine = expand::routine_bytes("__setflag");
  ASSERT_NE(routine, nullptr);
  // The most uses whose inline forms together cost no more than the routine.
  const int inlineUses = routine->bytes / 6;
  const struct {
    int uses;
    int calls;  // of __setflag
  } cases[] = {{1, 0}, {inlineUses, 0}, {inlineUses + 1, inlineUses + 1}, {8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.uses) + " compares");
    Scratch s("routine-bytes");
    ASSERT_FALSE(s.dir.empty());
    std::ofstream(s.dir / "m.c") << signed_compares(c.uses);
    ToolRun cc = run(s.dir, "vexacc", {"-asm", "-link", "-map", "-keepasm", "-quiet", "-optsize", "m.c"});
    ASSERT_TRUE(fs::exists(s.dir / "m.lod")) << cc.text;
    const std::string source = read(s.dir / "m.src");
    EXPECT_EQ(places_calling(source, "__setflag"), c.calls) << source;
    bool linked = false;
    for (const auto& [name, n] : library_modules(read(s.dir / "m.map"))) linked = linked || name == routine->module;
    EXPECT_EQ(linked, c.calls > 0);
  }
}

}  // namespace
}  // namespace velmora::cg

namespace velmora::cg {
namespace {

// A module of `switches` functions, each a switch of an int over `cases`
// values `step` apart from 1 (a step of 1: a dense run).
std::string switches_of(int switches, int cases, int step) {
  std::string text = "volatile int v, r;\n";
  for (int s = 0; s < switches; ++s) {
    text += "void f" + std::to_string(s) + "(void) {\n  switch (v) {\n";
    for (int i = 0; i < cases; ++i)
      text += "  case " + std::to_string(1 + i * step) + ": r = " + std::to_string(s * 100 + i) + "; break;\n";
    text += "  default: r = 0;\n  }\n}\n";
  }
  text += "int main(void) {\n";
  for (int s = 0; s < switches; ++s) text += "  f" + std::to_string(s) + "();\n";
  return text + "  return 0;\n}\n";
}

// Optimising for size a switch takes its compare tree, which links no
// routine, while the module's trees together cost fewer bytes than the
// search routine it would call; else every switch calls the routine.
TEST(RoutineBytes, OptsizeSwitchesCallTheSearchRoutineOnlyWhereTheirTreesWouldCostMore) {
  const struct {
    int switches, cases, step;
    const char* routine;  // the routine the table form calls
    int calls;
  } cases[] = {
      {1, 4, 7, "__case8", 0},                             // a few sparse cases: the tree is smaller than the routine
      {1, 8, 1, "__seqcase", 0},                           // a dense run: the tree's jump table costs little more
      {1, 6, 7, "__case8", 0},   {3, 6, 7, "__case8", 3},  // each tree alone pays, the three together not
      {1, 20, 7, "__case8", 1},                            // one large sparse switch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.switches) + " switches of " + std::to_string(c.cases) + " cases " +
                 std::to_string(c.step) + " apart");
    const expand::RoutineBytes* routine = expand::routine_bytes(c.routine);
    ASSERT_NE(routine, nullptr);
    Scratch s("routine-bytes");
    ASSERT_FALSE(s.dir.empty());
    std::ofstream(s.dir / "m.c") << switches_of(c.switches, c.cases, c.step);
    ToolRun cc = run(s.dir, "vexacc", {"-asm", "-link", "-map", "-keepasm", "-quiet", "-optsize", "m.c"});
    ASSERT_TRUE(fs::exists(s.dir / "m.lod")) << cc.text;
    const std::string source = read(s.dir / "m.src");
    EXPECT_EQ(count(source, std::regex(std::string(R"(CALL\s+)") + c.routine + R"(\b)")), c.calls) << source;
    bool linked = false;
    for (const auto& [name, n] : library_modules(read(s.dir / "m.map"))) linked = linked || name == routine->module;
    EXPECT_EQ(linked, c.calls > 0);
  }
}

}  // namespace
}  // namespace velmora::cg
