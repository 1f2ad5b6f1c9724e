// Programs end to end, each built as a user builds it (vexacc -asm -link
// -map) at each optimisation level and with arguments in registers, and
// run to its HALT on the simulator: each leaves in `out` what the host
// computes from the same file.
// - tests/pairs/pairs.c, register-pair copies: the defaults exchange DE and
//   HL where a copy's source dies, and HL with the stack where a copy to BC
//   meets the POP of HL, count loops down in B and test frame bits in place;
//   fib reads its parameter from the stack pointer without a frame, and
//   returns its byte widened in HL itself.
// - tests/compares/compares.c, signed byte compares with constants and
//   16-bit frame values beside bytes: the defaults compare signed bytes as
//   unsigned ones with their sign bits flipped, and store a 16-bit value
//   with one instruction.
// - tests/frames/frames.c, frame values written through their address
//   (a union's bytes) between a store of the whole and its reload, and
//   values stored and at once passed on: the defaults push the pair that
//   holds such a value instead of loading it back, and a function that
//   calls nothing keeps its frame (a union written at a computed index) in
//   IY.
// - tests/divides/divides.c, quotients and remainders by constants, with
//   and without a reciprocal, of values narrowed and not: the defaults
//   multiply by the reciprocal.
// - tests/outline/outline.c, calls and stores main repeats: the defaults
//   call one copy of each repeated run.
// - tests/locals/locals.c, static functions only the file calls: the
//   defaults pass the arguments of the leaves in registers, and push those
//   of the function whose address is taken; a leaf that spills an argument
//   keeps it on the stack, with no frame, across its loop too; a CRC's
//   step shifts before it branches on the bit the shift dropped.
// - tests/temporaries/temporaries.c, the value a call returns held in one
//   temporary and used two to six times in one expression, in 8, 16 and 32
//   bits, by static functions written out at their calls: a value whose
//   register is taken for a while is reloaded before every later use, also
//   where its pair is read whole or shuffled through the stack.
// - tests/slots/slots.c, 32 loops in one function, each walking array
//   elements through an address of its own that the loop does not change:
//   the pointer temporaries the optimisers keep those addresses in share
//   frame slots, so no optimising level reaches its frame through the
//   run-time routines that go beyond IX's displacement.
// - tests/calls/calls.c, static functions that call without looping: the
//   defaults pass the argument of one of one argument in a register, keep
//   a value across its next call with a push and a pop instead of a frame
//   slot and leave it without a frame; the arguments of a call of four
//   come off the stack in one step where nothing after reads HL.
// - tests/results/results.c, functions that return what a call gave them
//   (in HL, E with HL, A) and store a parameter after the call: the
//   defaults read the parameter through the stack pointer, without a
//   frame, only where that leaves the returned registers alone.
// - tests/scans/scans.c, loops that walk bytes up to a zero: the defaults
//   keep A zero through the loop and compare each byte with it.
// - tests/longs/longs.c, 32-bit sums with carries across every byte,
//   24-bit values widened with their sign, and 16-bit arguments made of a
//   byte: the defaults add and widen in place where A (HL) is free after,
//   store a sum's high byte from A without copying it back, and load the
//   bytes into the argument's pair.
// - tests/kept/kept.c, hashes kept across runs of calls in loops, stored
//   after each call and loaded back for the next, read twice on one way
//   and once after the loop: the defaults keep them on the stack from each
//   call to the next with a push and a pop instead of the frame slot, and
//   save no byte around a call whose value after it only goes onto the
//   stack to be stepped past, or is cleared; a 32-bit shift's count goes
//   to L for the routine without being widened; a hash stays on the stack
//   across a word moved down a byte through it (PUSH HL; INC SP; POP HL;
//   DEC SP), whose upper byte is read nowhere.
// - tests/elements/elements.c, element counts between pointers into arrays
//   of structures of 3 to 20 bytes, shifts by counts the program computes
//   cut to 8 and 16 bits, bytes divided by constant bytes, 16-bit values
//   widened times constant bytes and shifted right by 12 to 15: no level
//   divides a pointer difference, and the defaults divide the bytes with
//   MLT.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string_view>
#include <tuple>
#include <vector>

#include "tool_folder.h"

namespace velmora::cg {
namespace {

namespace host {
#define main pairs_main
#include "pairs/pairs.c"
#undef main
}  // namespace host

namespace compares {
#define main compares_main
#include "compares/compares.c"
#undef main
}  // namespace compares

namespace frames {
#define main frames_main
#include "frames/frames.c"
#undef main
}  // namespace frames

namespace elements {
#define main elements_main
#include "elements/elements.c"
#undef main
}  // namespace elements

namespace divides {
#define main divides_main
#include "divides/divides.c"
#undef main
}  // namespace divides

namespace locals {
#define main locals_main
#include "locals/locals.c"
#undef main
}  // namespace locals

namespace temporaries {
#define main temporaries_main
#include "temporaries/temporaries.c"
#undef main
}  // namespace temporaries

namespace slots {
#define main slots_main
#include "slots/slots.c"
#undef main
}  // namespace slots

namespace calls {
#define main calls_main
#include "calls/calls.c"
#undef main
}  // namespace calls

namespace results {
#define main results_main
#include "results/results.c"
#undef main
}  // namespace results

namespace scans {
#define main scans_main
#include "scans/scans.c"
#undef main
}  // namespace scans

namespace longs {
#define main longs_main
#include "longs/longs.c"
#undef main
}  // namespace longs

namespace kept {
#define main kept_main
#include "kept/kept.c"
#undef main
}  // namespace kept

namespace outline {
#define main outline_main
#include "outline/outline.c"
#undef main
}  // namespace outline

struct Program {
  const char* name;
  int (*host_main)();
  volatile uint32_t* out;
  std::vector<const char*> defaultsShow;        // text the defaults' assembly holds
  std::vector<const char*> optimisedLack = {};  // text no optimising level's assembly holds
};

const Program kPrograms[] = {
    {"pairs",
     host::pairs_main,
     host::out,
     {"\tEX\tDE,HL\n", "\tEX\t(SP),HL\n\tPOP\tBC\n", "\tLD\tB,%FF\n", "\tDJNZ\t", "\tBIT\t%2,(IX+",
      "_fib:\n;   35\t    if (n < 2)\n\tLD\tHL,3\n\tADD\tHL,SP\n\tLD\tA,(HL)\n", "\tLD\tL,A\n\tLD\tH,%0\n"}},
    {"compares",
     compares::compares_main,
     compares::out,
     {"\tXOR\tA,%80\n\tCP\tA,%E1\n", "\tXOR\tA,%80\n\tCP\tA,%FB\n", "),HL\n"}},
    {"frames",
     frames::frames_main,
     frames::out,
     {"\tPUSH\tBC\n\tPUSH\tHL\n\tCALL\t_mix\n", "_int_bytes:\n\tLD\tIY,0\n\tADD\tIY,SP\n"}},
    {"divides", divides::divides_main, divides::out, {"\tCALL\t__sremu_k\n", "\tCALL\t__sdivu_k\n"}},
    {"elements", elements::elements_main, elements::out, {"\tMLT\t", "\tRLCA"}, {"__idivs"}},
    {"outline", outline::outline_main, outline::out, {"\tCALL\tL__"}},
    {"locals",
     locals::locals_main,
     locals::out,
     {"BC,4660\n\tCALL\t_twist\n", "\tPUSH\tBC\n\tCALL\t_through\n", "_spin:\n\tPUSH\tDE\n", "_length:\n\tPUSH\tBC\n",
      "\tRR\t(HL)\n\tJR\tNC,", "\tADD\tA,A\n\tJR\tNC,"}},
    {"temporaries", temporaries::temporaries_main, temporaries::out, {}},
    {"slots", slots::slots_main, slots::out, {}, {"__istix", "__ildix"}},
    {"calls",
     calls::calls_main,
     calls::out,
     {"_climb:\n\tLD\tD,B\n", "\tCALL\t_climb\n\tPOP\tDE\n\tPUSH\tHL\n",
      "\tCALL\t_towers\n\tLD\tHL,12\n\tADD\tHL,SP\n\tLD\tSP,HL\n"}},
    {"results", results::results_main, results::out, {}},
    {"scans", scans::scans_main, scans::out, {"\tCP\tA,(HL)\n\tJR\tNZ,"}},
    {"longs",
     longs::longs_main,
     longs::out,
     {"\tADD\tHL,BC\n\tADC\tA,E\n\tLD\tE,A\n", "\tLD\tE,(HL)\n\tLD\tD,%0\n", "\tLD\tHL,BC\n\tADD\tHL,HL\n\tSBC\tA,A\n",
      "\tLD\tE,A\n\tLD\t(_seed),HL\n\tLD\t(_seed+3),A\n"}},
    {"kept",
     kept::kept_main,
     kept::out,
     {"\tCALL\t_fold\n\tPUSH\tHL\n", "\tPOP\tBC\n\tCALL\t_fold\n", "\tPUSH\tBC\n\tCALL\t_wide\n",
      "x << 3);\n\tLD\tL,A\n\tLD\tBC,(IX+%6)\n", "\tDEC\tSP\n\tPOP\tBC\n\tEX\tDE,HL\n\tCALL\t_fold\n"}},
};

namespace fs = std::filesystem;

struct EndToEnd : ::testing::TestWithParam<std::tuple<const Program*, const char*>> {};

TEST_P(EndToEnd, GiveTheHostsResults) {
  const auto [program, level] = GetParam();
  for (const char* tool : {"vexacc", "vexafe", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!testing::ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(testing::ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "no run-time library yet";
  program->host_main();

  const std::string name = program->name, source = name + ".c";
  testing::ToolFolder folder(name.c_str());
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / name / source, folder.dir / source);
  std::vector<std::string> args = {"-asm", "-link", "-map", "-keepasm"};
  if (*level) args.push_back(level);
  args.push_back(source);
  platform::RunResult cc = folder.run("vexacc", args);
  ASSERT_TRUE(fs::exists(folder.dir / (name + ".lod"))) << cc.output;
  std::smatch at;
  const std::string map = folder.read(name + ".map");
  ASSERT_TRUE(std::regex_search(map, at, std::regex("\n_out\\s+D:([0-9A-F]+)"))) << map;
  platform::RunResult run = folder.run("simrun", {"-dump", at[1].str() + ",40", name + ".lod"});
  ASSERT_EQ(run.status.code, 0) << run.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(run.output);
  ASSERT_EQ(got.size(), 64u) << run.output;
  const std::string assembly = folder.read(name + ".src");
  for (size_t k = 0; k < 16; ++k) {
    uint32_t value = got[4 * k] | got[4 * k + 1] << 8 | got[4 * k + 2] << 16 | uint32_t(got[4 * k + 3]) << 24;
    EXPECT_EQ(value, program->out[k]) << "out[" << k << "] with \"" << level << "\"\n" << assembly;
  }
  if (!*level) {
    for (const char* text : program->defaultsShow) EXPECT_NE(assembly.find(text), std::string::npos) << text;
  }
  if (std::string_view(level) != "-noopt") {
    for (const char* text : program->optimisedLack) EXPECT_EQ(assembly.find(text), std::string::npos) << text;
  }
}

// The accesses of a function's assembly to one frame byte, as the listing
// writes its displacement from IX: the same byte of a frame in IY (a
// function that calls nothing) is 3 lower for a parameter.
int accesses(const std::string& assembly, const std::string& function, int displacement) {
  const size_t from = assembly.find("\n_" + function + ":");
  if (from == std::string::npos) return -1;
  const size_t to = assembly.find("\tRET", from);
  auto text = [](const char* r, int d) {
    char t[32];
    std::snprintf(t, sizeof t, "(%s+%%%X)", r, unsigned(d));
    return std::string(t);
  };
  int n = 0;
  for (const std::string& slot :
       {text("IX", displacement), text("IY", displacement >= 6 ? displacement - 3 : displacement)})
    for (size_t at = assembly.find(slot, from); at < to; at = assembly.find(slot, at + 1)) ++n;
  return n;
}

// The optimisers leave every access of a volatile local or parameter in the
// frame: one store and two loads of each local, two loads of each parameter.
TEST(VolatileFrame, EachAccessIsMadeAtEveryLevel) {
  for (const char* tool : {"vexacc", "vexafe", "vexacg", "vexaasm"})
    if (!testing::ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  testing::ToolFolder folder("volatile");
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / "volatile" / "volatile.c", folder.dir / "volatile.c");
  for (const char* level : {"", "-optsize", "-optspeed", "-globalopt", "-noopt"}) {
    std::vector<std::string> args = {"-asm", "-nolink", "-keepasm"};
    if (*level) args.push_back(level);
    args.push_back("volatile.c");
    platform::RunResult cc = folder.run("vexacc", args);
    const std::string assembly = folder.read("volatile.src");
    ASSERT_FALSE(assembly.empty()) << cc.output;
    EXPECT_EQ(accesses(assembly, "locals", -1), 3) << level << "\n" << assembly;
    EXPECT_EQ(accesses(assembly, "locals", -4), 3) << level << "\n" << assembly;
    EXPECT_EQ(accesses(assembly, "parameters", 6), 2) << level << "\n" << assembly;
    EXPECT_EQ(accesses(assembly, "parameters", 9), 2) << level << "\n" << assembly;
  }
}

const char* const kLevels[] = {"", "-optsize", "-optspeed", "-globalopt", "-noopt", "-fastcall"};
const char* const kLevelNames[] = {"Defaults", "OptSize", "OptSpeed", "GlobalOpt", "NoOpt", "FastCall"};

// Every program of the table, at every level.
std::vector<const Program*> every_program() {
  std::vector<const Program*> all;
  for (const Program& p : kPrograms) all.push_back(&p);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd,
                         ::testing::Combine(::testing::ValuesIn(every_program()), ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           const char* level = std::get<1>(info.param);
                           size_t k = 0;
                           while (std::string_view(kLevels[k]) != level) ++k;
                           return std::string(std::get<0>(info.param)->name) + "_" + kLevelNames[k];
                         });

}  // namespace
}  // namespace velmora::cg
