// A line met again word for word is assembled from what its first parse
// left. Each source here repeats lines across what could change their
// meaning (the address mode, the CPU, a macro of the mnemonic's name,
// conditional assembly, range errors, branch padding, a structure
// declaration, macro expansions); the check is the same source with every
// line made unlike the others by a comment of its own, which the assembler
// parses line by line: both give the same object and the same messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"

namespace fs = std::filesystem;

namespace {

class LineMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    dir_ = make_temp_dir("line_memo");
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Run {
    int status = 0;
    std::string object;
    std::vector<std::string> messages;  // "ERROR (n) text" and "WARNING (n) text", in order
  };

  // Assembles the text as t.asm in a folder of its own.
  Run assemble(const std::string& folder, const std::string& text, const std::vector<std::string>& switches) {
    const fs::path dir = dir_ / folder;
    fs::create_directories(dir);
    std::ofstream(dir / "t.asm") << text;
    std::vector<std::string> args = switches;
    args.push_back("-quiet");
    args.push_back("t.asm");
    Run r;
    std::string out;
    r.status = run_vexaasm(dir, args, &out);
    r.object = read_file(dir / "t.obj");
    static const std::regex kMessage("(ERROR|WARNING) \\([0-9]+\\) [^\n]*");
    for (std::sregex_iterator it(out.begin(), out.end(), kMessage), end; it != end; ++it)
      r.messages.push_back(it->str());
    return r;
  }

  // The source with a comment of its own on every line.
  static std::string unlike(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    for (int n = 0; std::getline(in, line); ++n) {
      // A comment would become part of a macro body's or a directive's text.
      bool keep = line.find("MACRO") != std::string::npos || line.find("ENDM") != std::string::npos ||
                  line.find(';') != std::string::npos;
      out += keep ? line + "\n" : line + " ; " + std::to_string(n) + "\n";
    }
    return out;
  }

  fs::path dir_;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> switches;
};

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Lines whose operands start at every offset from 1 to 17.
std::string word_places() {
  static const char* const kLines[] = {
      "LD A,5",          "LD A,%12",      "LD A,'Z'",       "LD HL,1234H ; \xE9t\xE9 5",
      "LD HL,lab12",     "LD HL,lab12+3", "ADD A,(IX+120)", "LD A,3&6",
      "LD BC,0ABCDH",    "NOP",           "LD A,(IX+-7)",   "AND 7FH ; a: b",
      "LD HL,q2x9+q2x9", "LD A,\x01",     "LD A,\x02+1",
  };
  std::string out;
  for (int pad = 1; pad <= 11; ++pad)
    for (const char* line : kLines) out += std::string(size_t(pad), pad % 3 == 2 ? '\t' : ' ') + line + "\n";
  return out;
}

TEST_F(LineMemoTest, RepeatedLinesAssembleAsLinesOfTheirOwn) {
  const std::string plain = " LD HL,1234H\n LD A,(IX+5)\n PUSH IX\n SET 7,A\n RST 38H\n IM 2\n";
  const std::vector<Case> cases = {
      {"modes", times(plain, 2) + " .ASSUME ADL=1\n" + times(plain, 2) + " .ASSUME ADL=0\n" + plain, {"-cpu:vexap53"}},
      // MLT is refused on the first CPU: the error comes at every line.
      {"cpus", " MLT BC\n NOP\n CPU VEXAP53\n MLT BC\n NOP\n", {"-cpu:vexan44"}},
      {"late_macro",
       times(" NOP\n INC A\n", 3) + "NOP MACRO\n DB 9\n ENDM\n" + times(" NOP\n INC A\n", 3),
       {"-cpu:vexap53"}},
      {"conditional", plain + " IF 0\n" + plain + " ELSE\n" + plain + " ENDIF\n" + plain, {"-cpu:vexap53"}},
      {"out_of_range", times(" LD A,300\n LD B,2\n", 3), {"-cpu:vexap53"}},
      {"padding",
       times(" JP (HL)\n LDIR\n", 2) + " .PADBRANCH ON\n" + times(" JP (HL)\n LDIR\n", 2) + " .PADBRANCH OFF\n" +
           times(" JP (HL)\n LDIR\n", 2),
       {"-cpu:vexap53"}},
      {"structure", " NOP\nREC STRUCT\nfa DS 2\n NOP\nrecsz ENDSTRUCT\n NOP\n", {"-cpu:vexap53"}},
      {"expansions", "TWICE MACRO\n INC A\n INC A\n ENDM\n INC A\n TWICE\n TWICE\n INC A\n", {"-cpu:vexap53"}},
      {"pending_labels", "a:\n NOP\nb:\n NOP\n DW a,b\n", {"-cpu:vexap53"}},
      {"segments", " NOP\n SEGMENT DATA\n NOP\n SEGMENT CODE\n NOP\n", {"-cpu:vexap53", "-list"}},
      {"metrics", times(plain, 2), {"-cpu:vexap53", "-metrics"}},
      // Lines of one shape with other numbers, in range and out of it (the
      // line then gives its parse's messages), in both address modes.
      {"numbers",
       times(" LD A,(IX+5)\n LD A,(IX+-3)\n LD A,(IX+127)\n LD A,(IX+128)\n LD A,(IX-128)\n LD A,(IX+-129)\n"
             " LD A,(IX-5+3)\n LD HL,1234H\n LD HL,0FFFFH\n LD HL,10000H\n LD HL,1000000H\n ADD A,5\n"
             " ADD A,255\n ADD A,256\n ADD A,-256\n ADD A,-257\n BIT 0,A\n BIT 7,A\n BIT 8,A\n IM 0\n IM 2\n"
             " IM 3\n RST 0\n RST 38H\n RST 9\n IN A,(0FFH)\n IN A,(100H)\n LD A,2147483647+1\n"
             " LD (IX+2),200\n LD (IX+200),2\n SET 3,(IY-7)\n LD A,%12\n LD A,1010B\n LD A,12Q\n LD A,12D\n",
             2) +
           " .ASSUME ADL=1\n" + times(" LD HL,1234H\n LD HL,10000H\n LD HL,1000000H\n LD BC,(1234H)\n", 2),
       {"-cpu:vexap53"}},
      {"items", times(plain, 2), {"-cpu:vexap53", "-items", "-list"}},
      // Lines of numbers that wait behind a jump ahead whose size is not
      // known yet, in range and out of it, their output made once it is.
      {"waiting_numbers",
       " JR later\n" + times(" LD A,(IX+5)\n LD HL,1234H\n ADD A,256\n LD A,(IX+128)\n ADD A,7\n", 40) +
           "later: NOP\n DS 200\n JR later\n" + times(" LD A,(IX-5)\n ADD A,-257\n LD BC,0FFFFH\n", 40),
       {"-cpu:vexap53", "-list", "-debug"}},
      // The shape is read eight characters at a time: numbers, quotes, a
      // comment, names with digits and characters next to those looked at
      // ("&", ":", beyond 7FH in a comment), and bytes that stand for a
      // number or a name in a shape (the line then has none), at every place in a word of the
      // text and past it, in lines shorter and longer than a word.
      {"word_places", "q2x9 EQU 1\n" + times(word_places(), 2) + "lab12: NOP\n", {"-cpu:vexap53"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run repeated = assemble(std::string(c.name) + "_repeated", c.text, c.switches);
    Run apart = assemble(std::string(c.name) + "_apart", unlike(c.text), c.switches);
    EXPECT_EQ(repeated.status, apart.status);
    EXPECT_EQ(repeated.messages, apart.messages);
    EXPECT_EQ(repeated.object, apart.object);
  }
}

// Lines of one shape with other names: names not defined yet, labels
// behind and ahead in a segment whose offsets move, a label of an absolute
// segment (a number there), equates, an external, names that start like
// register names, a jump at a segment's start (its offsets settled) and
// relative jumps that do not reach.
TEST_F(LineMemoTest, LinesOfNamesAssembleAsLinesOfTheirOwn) {
  const std::string jumps =
      " JR top\n JP fwd\n CALL ext\n LD HL,eq1\n LD HL,fwd+2\n LD A,(IX+eq1)\n JP atabs\n LD HL,IXTAB\n"
      " LD A,(IXTAB)\n LD HL,(HLX)\n LD A,(IX+HLX)\n DJNZ back\n JR fwd\n JP NZ,fwd\n LD BC,top-back\n"
      " LD HL,fwd-$\n JR far\n LD DE,Dq\n LD A,Dq\n JP later\n";
  const std::string text = " XREF ext\n DEFINE ABS1, SPACE=ROM, ORG=1000H\n SEGMENT CODE\ntop: JR top\n" +
                           times(jumps, 2) + " SEGMENT ABS1\natabs: NOP\n SEGMENT CODE\nback: NOP\n" + times(jumps, 2) +
                           "fwd: NOP\nIXTAB: DB 1\nHLX: DB 2\neq1 EQU 5\nDq EQU fwd\n" + times(jumps, 2) +
                           " DS 300\nfar: NOP\n" + times(jumps, 2) + "later EQU 1234H\n" + times(jumps, 1);
  // The shapes are first met with a name not defined yet, then with a label
  // of a settled absolute segment (a number the parse checks at once) and
  // of a segment that holds no statement yet.
  auto uses = [](const std::string& name) {
    std::string out;
    for (const char* line : {" JP @\n", " LD HL,@+1\n", " LD A,(IX+@)\n", " LD A,@\n", " JR @\n"}) {
      std::string l = line;
      out += l.replace(l.find('@'), 1, name);
    }
    return out;
  };
  const std::string settled =
      " DEFINE ABS2, SPACE=ROM, ORG=2000H\n DEFINE DSEG, SPACE=RAM\n SEGMENT ABS2\nearly:\n"
      " SEGMENT DSEG\ndlab:\n SEGMENT CODE\n NOP\n" +
      uses("later") + uses("early") + uses("dlab") + " SEGMENT ABS2\n NOP\n SEGMENT CODE\n" + uses("early") +
      "later: NOP\n";
  // Names first met on their line, one or two of them, the same one twice:
  // each is given its entry as the line's parse would give it.
  std::string first_met, defined;
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k);
    first_met += " JP f" + n + "\n LD DE,u" + n + "+u" + n + "\n LD BC,u" + n + "-w" + n + "\n LD HL,w" + n +
                 "\n CALL v" + n + "\n LD BC,x" + n + "-y" + n + "\n";
    defined += "f" + n + ": NOP\nu" + n + ": NOP\nw" + n + ": NOP\nv" + n + ": NOP\nx" + n + ": NOP\ny" + n + ": NOP\n";
  }
  const std::vector<Case> cases = {
      {"names", text, {"-cpu:vexap53"}},
      {"names_first_met", first_met + defined + first_met, {"-cpu:vexap53"}},
      {"names_settled", settled, {"-cpu:vexap53"}},
      {"names_adl", " .ASSUME ADL=1\n" + text, {"-cpu:vexap53"}},
      {"names_nosdiopt", text, {"-cpu:vexap53", "-nosdiopt"}},
      {"names_igcase", text, {"-cpu:vexap53", "-igcase", "-list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run repeated = assemble(std::string(c.name) + "_repeated", c.text, c.switches);
    Run apart = assemble(std::string(c.name) + "_apart", unlike(c.text), c.switches);
    EXPECT_EQ(repeated.status, apart.status);
    EXPECT_EQ(repeated.messages, apart.messages);
    EXPECT_EQ(repeated.object, apart.object);
  }
}

// A run with usage counted parses every line (the memo, the shapes and the
// label lines' own path stand aside), which makes it the reference for the
// rest: a program of the lines the assembler sees most, in random order
// with names in every state (labels behind and ahead, equates, externals, a
// settled absolute segment, names like registers, label lines with
// comments, lines with errors, numbers negated, shifted and masked, byte
// data lines of one number or a list, long or short, out of range,
// overflowing and cut short), gives the same object, listing and messages
// either way.
TEST_F(LineMemoTest, LinesAssembleAsWhenEachIsParsed) {
  static const char* const kForms[] = {
      " LD A,(IX+@d)",  " LD (IY+@d),B", " ADD A,B",       " ADC A,@n",    " SUB (HL)",       " AND @n",
      " CP @n",         " INC HL",       " LD HL,@w",      " LD DE,(@w)",  " LD (@w),HL",     " PUSH IX",
      " EX DE,HL",      " LDIR",         " BIT 3,(IX+@d)", " SET 7,A",     " JP NZ,@l",       " JR Z,@k",
      " CALL @l",       " RET NC",       " DJNZ @k",       " IM 2",        " LD HL,@l",       " LD BC,@l+@n",
      " LD A,(@l)",     " LD HL,@l-@m",  " JP @x",         " LD A,@x",     " CALL ext",       " LD HL,IXTAB",
      " LD A,(IX+eq1)", " JP atabs",     " LD HL,atabs+1", " DB @n",       " DW @l",          " LD A,300",
      " JR $+2",        " ADD A,@l",     " LD HL,-@w",     " LD DE,@w>>4", " LD BC,@w&0F0FH", " LD A,@w>>8",
      " LD A,-@n",      " DB @n, @n",    "\tDB\t@n",       " DEFB @n ; b", " db @n,@n,@n",    " .byte -@n",
      " FCB @w",        " BYTE 0@nH",    " DB @n,",        " DB @l",       " DB 99999999999", " DB -129",
  };
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const int labels = 400;
  std::string text = " XREF ext\n DEFINE ABS1, SPACE=ROM, ORG=1000H\n SEGMENT ABS1\natabs: NOP\n SEGMENT CODE\n";
  for (int i = 0; i < 10 * labels; ++i) {
    if (i % 10 == 0) {
      text += "L" + std::to_string(i / 10) + (i % 30 == 0 ? ": ; a label line\n" : ":\n");
      if (i == 500) text += "eq1 EQU 7\nIXTAB: DB 1\n";
    }
    // Now and then a data line of more numbers than a kept shape holds.
    std::string line = next(40) == 0 ? " DB @n,@n,@n,@n,@n,@n,@n,@n,@n,@n ; ten" : kForms[next(std::size(kForms))];
    auto put = [&](const char* mark, const std::string& value) {
      for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, 2, value);
    };
    put("@d", std::to_string(int(next(201)) - 100));
    put("@n", std::to_string(next(256)));
    put("@w", std::to_string(next(65536)));
    put("@l", "L" + std::to_string(next(labels)));
    put("@m", "L" + std::to_string(next(labels)));
    put("@k", "L" + std::to_string(std::min(i / 10 + int(next(2)), labels - 1)));
    static const char* const kOthers[] = {"eq1", "ext", "atabs", "IXTAB", "L3", "undefined1"};
    put("@x", kOthers[next(std::size(kOthers))]);
    text += line + "\n";
  }
  int run = 0;
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"-cpu:vexap53", "-list"}, {"-cpu:vexap53", "-nolist", "-nosdiopt"}}) {
    for (const std::string& mode : {std::string(" .ASSUME ADL=1\n"), std::string(" .ASSUME ADL=0\n")}) {
      SCOPED_TRACE(switches[1] + mode);
      std::vector<std::string> counted = switches;
      counted.push_back("-metrics");
      const std::string folder = std::to_string(run++);
      Run kept = assemble("kept_" + folder, mode + text, switches);
      const std::string kept_listing = read_file(dir_ / ("kept_" + folder) / "t.lst");
      Run parsed = assemble("parsed_" + folder, mode + text, counted);
      EXPECT_EQ(kept.status, parsed.status);
      EXPECT_EQ(kept.messages, parsed.messages);
      EXPECT_EQ(kept.object, parsed.object);
      EXPECT_EQ(kept_listing, read_file(dir_ / ("parsed_" + folder) / "t.lst"));
      EXPECT_FALSE(kept.messages.empty());
    }
  }
}

}  // namespace
