// Operands whose value comes from a name defined further on: each range
// check an operand class makes of a value known when its line is read is
// made of the same value once the name is defined, with the same messages,
// and a failed one leaves no object file. Each case runs the real vexaasm
// twice, the equate written before the instruction and after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "asm_test_util.h"

namespace fs = std::filesystem;

namespace {

class OperandRangeTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("operand_range"); }
  void TearDown() override { fs::remove_all(dir_); }

  struct Run {
    int status = 0;
    bool object = false;
    std::vector<std::string> errors;  // "ERROR (n) text", in the order printed
    std::string code;                 // the listing's address and code of the instruction's line, unspaced
  };

  // Assembles `text` as name.asm with a listing.
  Run assemble(const std::string& name, const std::string& text, std::vector<std::string> switches = {}) {
    std::ofstream(dir_ / (name + ".asm")) << text;
    fs::remove(dir_ / (name + ".obj"));
    std::vector<std::string> args{"-cpu:vexap53", "-quiet", "-list"};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(name + ".asm");
    Run r;
    std::string out;
    r.status = run_vexaasm(dir_, args, &out);
    r.object = fs::exists(dir_ / (name + ".obj"));
    static const std::regex kError("ERROR \\([0-9]+\\) [^\n]*");
    for (std::sregex_iterator it(out.begin(), out.end(), kError), end; it != end; ++it) r.errors.push_back(it->str());
    std::string listing = read_file(dir_ / (name + ".lst"));
    size_t at = listing.find(" OP ");  // the instruction's line ends in its source text
    while (at != std::string::npos && at > 0 && listing[at - 1] != '\n') --at;
    if (at != std::string::npos)
      for (char ch : listing.substr(at, 26))
        if (ch != ' ') r.code += ch;
    return r;
  }

  fs::path dir_;
};

struct Case {
  const char* instruction;  // "v" stands for the name
  const char* value;
  int shown;  // the class check's message number (0: the value is in range)
};

// Every class check of the encoder: index offsets (plus and minus forms,
// both index registers, loads and LEA), 8-bit immediates, ports, bit
// numbers, restart vectors and interrupt modes, each just outside its range
// and, for the edges, just inside.
const Case kCases[] = {
    {"LD A,(IX+v)", "200", 602}, {"LD A,(IX+v)", "-129", 602}, {"LD A,(IX+v)", "127", 0},  {"LD A,(IY-v)", "128", 602},
    {"LD A,(IX-v)", "-128", 0},  {"LD (IX+v),5", "200", 602},  {"LD A,(IX+-v)", "128", 0}, {"LD A,(IX+-v)", "129", 602},
    {"LD A,(IY-(v))", "127", 0}, {"LEA IX,IY+v", "200", 602},  {"PEA IX-v", "-200", 602},  {"BIT 3,(IY+v)", "129", 602},
    {"LD A,v", "300", 601},      {"LD A,v", "-300", 601},      {"LD A,v", "-256", 0},      {"LD (IX+2),v", "256", 601},
    {"ADD A,v", "300", 601},     {"TST A,v", "999", 601},      {"IN A,(v)", "300", 601},   {"OUT (v),A", "256", 601},
    {"IN0 A,(v)", "300", 601},   {"BIT v,A", "9", 602},        {"SET v,(HL)", "-1", 602},  {"BIT v,B", "7", 0},
    {"RST v", "9", 603},         {"RST v", "56", 0},           {"IM v", "3", 602},         {"IM v", "2", 0},
};

TEST_F(OperandRangeTest, ForwardNamesAreCheckedAsBackwardOnes) {
  for (const Case& c : kCases) {
    std::string instruction = std::regex_replace(c.instruction, std::regex("v"), "fwd");
    // The marker comment finds the instruction's listing line.
    std::string line = " " + instruction + " ; OP \n";
    std::string equate = "fwd EQU " + std::string(c.value) + "\n";
    std::string head = " .ASSUME ADL=1\n";
    Run backward = assemble("b", head + equate + line);
    Run forward = assemble("f", head + line + equate);
    SCOPED_TRACE(std::string(c.instruction) + " with " + c.value);
    EXPECT_EQ(forward.errors, backward.errors);
    EXPECT_EQ(forward.code, backward.code);
    if (c.shown == 0) {
      EXPECT_EQ(backward.status, 0);
      EXPECT_EQ(forward.status, 0);
      EXPECT_TRUE(forward.object);
      continue;
    }
    ASSERT_FALSE(forward.errors.empty());
    EXPECT_EQ(forward.errors[0].substr(0, 11), "ERROR (" + std::to_string(c.shown) + ")");
    EXPECT_NE(forward.status, 0);
    EXPECT_NE(backward.status, 0);
    EXPECT_FALSE(forward.object);
    EXPECT_FALSE(backward.object);
  }
}

// The issue's own case, on a source long enough that finished lines leave
// while it is read, with a label of an absolute segment far ahead as a
// second forward operand: both refused, the listing shows both messages.
TEST_F(OperandRangeTest, LongSourceAndLabels) {
  std::string nops;
  for (int i = 0; i < 300; ++i) nops += " NOP\n";
  Run r = assemble("long", " .ASSUME ADL=1\n DEFINE abs,ORG=100H\n SEGMENT abs\n LD A,(IX+fwd)\n LD A,far ; OP \n" +
                               nops + "far: NOP\nfwd EQU 200\n" + nops);
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(r.object);
  std::vector<std::string> expected{"ERROR (602) Offset in operand 2 is out of range",
                                    "ERROR (601) Value is out of range for operand 2", "ERROR (535) Range error"};
  for (const std::string& e : expected) EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), e), r.errors.end()) << e;
  std::string listing = read_file(dir_ / "long.lst");
  EXPECT_NE(listing.find("LD A,(IX+fwd)\n-----ERROR (602) Offset in operand 2 is out of range"), std::string::npos)
      << listing.substr(0, 2000);
  // The same source with the name in range assembles.
  Run ok = assemble("ok", " .ASSUME ADL=1\n LD A,(IX+fwd)\n RST vec ; OP \n" + nops + "fwd EQU -5\nvec EQU 38H\n");
  EXPECT_EQ(ok.status, 0);
  EXPECT_TRUE(ok.object);
  EXPECT_TRUE(ok.errors.empty());
  EXPECT_NE(ok.code.find("FF"), std::string::npos) << ok.code;  // RST 38H
}

// Relative jumps to a value out of reach: with -nosdiopt both twins are
// refused alike.
TEST_F(OperandRangeTest, RelativeJumpsWithoutSizing) {
  for (const char* jump : {"JR fwd", "JR Z,fwd", "DJNZ fwd"}) {
    std::string line = std::string(" ") + jump + " ; OP \n", equate = "fwd EQU 300\n";
    Run backward = assemble("b", equate + line, {"-nosdiopt"});
    Run forward = assemble("f", line + equate, {"-nosdiopt"});
    EXPECT_EQ(forward.errors, backward.errors) << jump;
    EXPECT_EQ(forward.errors, std::vector<std::string>{"ERROR (535) Range Error"}) << jump;
    EXPECT_FALSE(forward.object) << jump;
    EXPECT_NE(forward.status, 0) << jump;
  }
}

}  // namespace
