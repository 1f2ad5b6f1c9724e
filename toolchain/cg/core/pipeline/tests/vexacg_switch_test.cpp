// vexacg as a user runs it, its parts put together in-process as the
// program puts them: a function with a char switch on 1, 2, 3 and 10 and
// an int switch on 0 to 3, written by the shared builder. The assembly file
// holds the whole function, allocated, and vexaasm assembles it.
#include "process.h"
#include "select_fixture.h"
#include "vexacg_in_process.h"

namespace velmora::cg::testing {
namespace {

namespace nk = ir::nk;

struct VexacgSwitches : SelectFixture {
  // vexacg t.ir2 t.src 0 [options]: the exit status, the messages.
  std::pair<int, std::string> vexacg(const std::string& options = "", const std::vector<std::string>& linked = {}) {
    std::ofstream(dir / "Vexa.ini") << read_text(fs::path(VELMORA_SOURCE_DIR) / "toolchain/cg/Vexa.ini");
    return vexacg_in_process(dir, "t.ir2", "t.src", options, linked);
  }

  platform::RunResult run_tool(const char* tool, std::vector<std::string> args) {
    platform::SpawnOptions o;
    o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    o.mergeErrors = true;
    return platform::runProcess(o, 60000);
  }

  // f(char c, int i) { switch (c) {...} switch (i) {...} }
  void write_module() {
    ModuleBuilder b;
    IrSymbol* r = b.global("r", b.i24);
    b.function("f");
    IrSymbol* c = b.parameter("c", b.i8);
    IrSymbol* i = b.parameter("i", b.i24);
    IrSymbol* d1 = b.label("D1");
    IrSymbol* d2 = b.label("D2");
    std::vector<std::pair<int32_t, IrSymbol*>> first, second;
    for (int32_t v : {1, 2, 3, 10}) first.emplace_back(v, b.label("A" + std::to_string(v)));
    for (int32_t v : {0, 1, 2, 3}) second.emplace_back(v, b.label("B" + std::to_string(v)));
    b.begin();
    auto chain = [&](const std::vector<std::pair<int32_t, IrSymbol*>>& cases) {
      IrNode* n = nullptr;
      for (auto it = cases.rbegin(); it != cases.rend(); ++it)
        n = b.m.link(b.op(nk::SELECT, {b.k(it->first), b.id(it->second)}), n);
      return n;
    };
    b.statement(nk::CASE, {b.id(c), b.id(d1), chain(first)});
    for (auto& [v, l] : first) {
      b.m.define_label(b.block, l, "t.c", ++b.line);
      b.assign(b.id(r), b.k(v));
    }
    b.m.define_label(b.block, d1, "t.c", ++b.line);
    b.statement(nk::CASE, {b.id(i), b.id(d2), chain(second)});
    for (auto& [v, l] : second) {
      b.m.define_label(b.block, l, "t.c", ++b.line);
      b.assign(b.id(r), b.k(v + 100));
    }
    b.m.define_label(b.block, d2, "t.c", ++b.line);
    b.end();
    std::string error;
    ASSERT_TRUE(write_ir_file(b.m, (dir / "t.ir2").string(), &error)) << error;
    std::ofstream(dir / "t.c") << std::string(30, '\n');
  }
};

TEST_F(VexacgSwitches, TheFunctionIsWrittenWholeAndAssembles) {
  write_module();
  auto [status, messages] = vexacg();
  ASSERT_EQ(status, 0) << messages;
  const std::string src = read_text(dir / "t.src");
  auto at = [&](const std::string& text) { return src.find(text); };
  // Entry label and prologue (f calls nothing: its frame is in IY, with
  // nothing to restore), the tree of the first switch with its inline
  // table, the bounds check of the second, the RET, then the symbol table,
  // which places the parameter in that frame.
  ASSERT_NE(at("_f:\n\tLD\tIY,0\n\tADD\tIY,SP\n"), std::string::npos) << src;
  EXPECT_LT(at("_f:"), at("\tJP\t(HL)\n"));
  const size_t table = at("\tDW24\tA1\t\n\tDW24\tA2\t\n\tDW24\tA3\t\n");
  ASSERT_NE(table, std::string::npos) << src;
  EXPECT_NE(at("\tDW24\tB0\t\n\tDW24\tB1\t\n\tDW24\tB2\t\n\tDW24\tB3\t\n"), std::string::npos) << src;
  EXPECT_EQ(at("\tPOP\tIX\n"), std::string::npos) << src;
  EXPECT_LT(at("\tRET\t\n"), at(";Name                         Addr/Register   Size   Type\n"));
  EXPECT_NE(at(";c                                     IY+3      1   parameter\n"), std::string::npos) << src;
  EXPECT_NE(at("; Stack Frame Size: "), std::string::npos) << src;
  EXPECT_EQ(at("PC_"), std::string::npos) << "a pseudo register is left\n" << src;

  platform::RunResult r = run_tool("vexaasm", {"t.src"});
  EXPECT_EQ(r.status.code, 0) << r.output;
  EXPECT_NE(r.output.find("Errors: 0"), std::string::npos) << r.output;
}

// For size two small switches take their compare trees: together they cost
// fewer bytes than the search routines would add to the program.
TEST_F(VexacgSwitches, ForSizeSmallSwitchesTakeTheirTreesAndLinkNoSearchRoutine) {
  write_module();
  auto [status, messages] = vexacg("13,");
  ASSERT_EQ(status, 0) << messages;
  const std::string src = read_text(dir / "t.src");
  EXPECT_EQ(src.find("__case"), std::string::npos) << src;
  EXPECT_EQ(src.find("__seqcase"), std::string::npos) << src;
  EXPECT_NE(src.find("\tDW24\tB0\t\n\tDW24\tB1\t\n\tDW24\tB2\t\n\tDW24\tB3\t\n"), std::string::npos) << src;
  platform::RunResult r = run_tool("vexaasm", {"t.src"});
  EXPECT_EQ(r.status.code, 0) << r.output;
}

// In a module that links the search routines anyway, the switches call them.
TEST_F(VexacgSwitches, ForSizeADenseSwitchCallsTheSequentialSearchOverItsTable) {
  write_module();
  auto [status, messages] = vexacg("13,", {"__case8", "__seqcase"});
  ASSERT_EQ(status, 0) << messages;
  const std::string src = read_text(dir / "t.src");
  // The count as a word, the minimum in 24 bits, four slots, the default.
  const std::string table =
      "\tCALL\t__seqcase\nL__1:\n\tDW\t4\n\tDW\t0\n\tDB\t0\n"
      "\tDW24\tB0\t\n\tDW24\tB1\t\n\tDW24\tB2\t\n\tDW24\tB3\t\n\tDW24\tD2\t\n";
  EXPECT_NE(src.find(table), std::string::npos) << src;
  // The sparse first switch: byte values paired with their labels.
  EXPECT_NE(src.find("\tCALL\t__case8\nL__0:\n\tDW\t4\n\tDB\t1\n\tDW24\tA1\t\n"), std::string::npos) << src;
  EXPECT_NE(src.find("\tXREF __seqcase:ROM\n"), std::string::npos) << src;
  platform::RunResult r = run_tool("vexaasm", {"t.src"});
  EXPECT_EQ(r.status.code, 0) << r.output;
}

// A dense run of negative cases on a signed byte, as vexacg may be given it
// (the front end widens a selector to int first): the table is indexed by
// the selector's distance from the run's start, so the byte is widened with
// its sign. f is linked with a C main that calls it with -8 to 3 and folds
// what it stores; the program runs on the simulator.
TEST_F(VexacgSwitches, ASignedByteIndexesItsTableOfNegativeCases) {
  ModuleBuilder b;
  IrSymbol* r = b.global("r", b.i24);
  b.function("f");
  IrSymbol* c = b.parameter("c", b.i8);
  IrSymbol* d = b.label("OTHER");
  std::vector<std::pair<int32_t, IrSymbol*>> cases;
  for (int32_t v : {-6, -5, -4, -3, -2, -1}) cases.emplace_back(v, b.label("N" + std::to_string(-v)));
  b.begin();
  IrNode* chain = nullptr;
  for (auto it = cases.rbegin(); it != cases.rend(); ++it)
    chain = b.m.link(b.op(nk::SELECT, {b.k(it->first), b.id(it->second)}), chain);
  b.assign(b.id(r), b.k(0));
  b.statement(nk::CASE, {b.id(c), b.id(d), chain});
  for (auto& [v, l] : cases) {
    b.m.define_label(b.block, l, "t.c", ++b.line);
    b.assign(b.id(r), b.k(20 - v));
    b.statement(nk::BRANCH, {b.id(d)});
  }
  b.m.define_label(b.block, d, "t.c", ++b.line);
  b.end();
  std::string error;
  ASSERT_TRUE(write_ir_file(b.m, (dir / "t.ir2").string(), &error)) << error;
  std::ofstream(dir / "t.c") << std::string(30, '\n');
  auto [status, messages] = vexacg();
  ASSERT_EQ(status, 0) << messages;
  fs::rename(dir / "t.src", dir / "t.asm");
  std::ofstream(dir / "m.c") << "extern int r;\nvoid f(signed char c);\n"
                                "int main(void) { int i, t = 0; for (i = -8; i <= 3; i++) { f((signed char)i); "
                                "t = t * 3 + r; } return t & 0x7fffff; }\n";
  platform::RunResult cc = run_tool("vexacc", {"-asm", "-link", "-of:intel", "m.c", "t.asm"});
  ASSERT_EQ(cc.status.code, 0) << cc.output << read_text(dir / "t.asm");
  platform::RunResult run = run_tool("simrun", {"m.hex"});
  int expected = 0;
  for (int i = -8; i <= 3; ++i) expected = expected * 3 + (i >= -6 && i <= -1 ? 20 - i : 0);
  char hl[16];
  std::snprintf(hl, sizeof hl, "HL=%06X", unsigned(expected & 0x7fffff));
  EXPECT_NE(run.output.find(hl), std::string::npos) << hl << "\n" << run.output << read_text(dir / "t.asm");
}

// With source lines among the instructions (-intsrc), a source that is not
// there only loses its lines (it stopped with Internal Error(2600)).
TEST_F(VexacgSwitches, AMissingSourceOnlyLosesItsLines) {
  write_module();
  auto [status, messages] = vexacg("16,");
  ASSERT_EQ(status, 0) << messages;
  const std::string with = read_text(dir / "t.src");
  fs::remove(dir / "t.c");
  std::tie(status, messages) = vexacg("16,");
  ASSERT_EQ(status, 0) << messages;
  EXPECT_EQ(messages.find("Internal Error"), std::string::npos) << messages;
  const std::string without = read_text(dir / "t.src");
  EXPECT_NE(without.find("_f:"), std::string::npos) << without;
  EXPECT_LT(without.size(), with.size());
}

// The target's sizes come from Vexa.ini beside the program: without it the
// run stops, naming the file, rather than compiling with 16-bit pointers.
TEST_F(VexacgSwitches, WithoutItsConfigurationFileTheRunStops) {
  write_module();
  fs::create_directories(dir / "bin");
  fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexacg", dir / "bin" / "vexacg");
  platform::SpawnOptions o;
  o.argv = {(dir / "bin" / "vexacg").string(), "t.ir2", "t.src", "0"};
  o.workDir = dir.string();
  o.environment = {"OSTRAARG"};
  o.mergeErrors = true;
  platform::RunResult r = platform::runProcess(o, 60000);
  EXPECT_NE(r.status.code, 0) << r.output;
  EXPECT_NE(r.output.find("Fatal Error: Could not open file " + (dir / "bin" / "Vexa.ini").string()), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace velmora::cg::testing
