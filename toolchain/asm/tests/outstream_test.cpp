// The streamed output: a run whose records leave as soon as their output is
// final writes the same listing, object and console text as a run that
// keeps every record to the end; the spills leave nothing behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "asm_context.h"
#include "asm_test_util.h"
#include "driver.h"
#include "outstream.h"

namespace fs = std::filesystem;

namespace {

struct Outputs {
  int code = 0;
  std::string listing, object, console;
  int64_t done = 0;                // records completed while the source was read
  size_t waiting = 0;              // source lines that waited
  size_t left = 0;                 // ... and were still waiting at the end
  size_t fixups = 0;               // most lines that waited as fix-ups at once
  size_t entries = 0;              // most lines that waited at once
  size_t forms = 0;                // forms of the fix-ups
  std::vector<std::string> files;  // what the folder holds afterwards
};

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `count` lines of plain code, labels numbered from `first`.
std::string plain(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    int n = first + i;
    switch (i % 6) {
      case 0: out += "p" + std::to_string(n) + ":\tLD A,B\n"; break;
      case 1: out += "\tLD HL,1234H\n"; break;
      case 2: out += "\tJP NZ,p" + std::to_string(n - 2) + "\n"; break;
      case 3: out += "\tADD A,(IX+5)\n"; break;
      case 4: out += "\tDB 1,2,3\n"; break;
      default: out += "\tXOR A ; clear\n"; break;
    }
  }
  return out;
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    home_ = fs::current_path();
    root_ = make_temp_dir("asm_stream");
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(root_);
  }

  // Assembles `files` (the first is the source) in a folder of its own,
  // streaming or not; with `every` the stream tries after that many lines.
  // Trying after every line, the bytes of lines that waited go to their
  // file a few at a time, so the end merges many batches of them.
  Outputs run(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
              std::vector<std::string> args, bool stream, int every = 1) {
    fs::path dir = root_ / (name + (stream ? "_stream" : "_kept"));
    fs::create_directories(dir);
    for (const auto& [file, text] : files) std::ofstream(dir / file) << text;
    fs::current_path(dir);
    std::FILE* console = std::tmpfile();
    Outputs o;
    {
      AsmContext cx;
      cx.out = console;
      if (stream) {
        enable_output_streaming(cx);
        output_stream(cx)->first_attempt = output_stream(cx)->attempt_every = every;
        if (every == 1) output_stream(cx)->fill_batch_bytes = 64;
      }
      args.insert(args.begin(), "vexaasm");
      args.push_back(files.front().first);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      o.code = asm_main(cx, int(argv.size()), argv.data());
      if (stream) {
        o.done = output_stream(cx)->records_done;
        o.waiting = output_stream(cx)->lines_waited;
        o.left = output_stream(cx)->lines_left;
        o.fixups = output_stream(cx)->most_fixups;
        o.entries = output_stream(cx)->most_waiting;
        o.forms = output_stream(cx)->fixup_form_count;
      }
    }
    o.console = stream_text(console);
    std::fclose(console);
    fs::current_path(home_);
    std::string base = files.front().first.substr(0, files.front().first.rfind('.'));
    o.listing = read_file(dir / (base + ".lst"));
    o.object = read_file(dir / (base + ".obj"));
    for (const auto& e : fs::directory_iterator(dir)) o.files.push_back(e.path().filename().string());
    std::sort(o.files.begin(), o.files.end());
    return o;
  }

  // Both ways give the same bytes; answers the streamed outputs.
  Outputs same_both_ways(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                         std::vector<std::string> args = {}) {
    Outputs kept = run(name, files, args, false);
    Outputs streamed = run(name, files, args, true);
    EXPECT_EQ(streamed.code, kept.code) << name;
    EXPECT_EQ(streamed.console, kept.console) << name;
    EXPECT_EQ(streamed.listing, kept.listing) << name;
    EXPECT_EQ(streamed.object, kept.object) << name;
    EXPECT_EQ(streamed.files, kept.files) << name;
    if (streamed.listing != kept.listing) {
      std::ofstream(root_.parent_path() / (name + ".kept.lst")) << kept.listing;
      std::ofstream(root_.parent_path() / (name + ".stream.lst")) << streamed.listing;
    }
    return streamed;
  }

  fs::path home_, root_;
};

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  bool streams = true;  // records complete before the end
};

TEST_F(StreamTest, OutputsMatchTheRunThatKeepsEveryRecord) {
  const std::string lots = plain(1000, 120);
  std::string two_segments, waits_inside;
  for (int i = 0; i < 6; ++i)
    two_segments += plain(3000 + 30 * i, 30) + " SEGMENT DATA\n DB 1,2\n DW 3\n SEGMENT CODE\n";
  for (int i = 0; i < 12; ++i) waits_inside += " WAITS\n" + plain(4000 + 6 * i, 5);
  std::string nomacro;
  for (int i = 0; i < 40; ++i) nomacro += " TW\n" + plain(2000 + 3 * i, 3);
  const std::vector<Case> cases = {
      {"plain", {{"t.asm", "; structures_ and unionised words are no structures\n" + plain(0, 400)}}, {}},
      // A forward reference held to the last line, many complete lines
      // waiting behind it.
      {"forward_to_end", {{"t.asm", " XDEF last\n LD HL,last\n JP last\n" + lots + "last: RET\n"}}, {}},
      // A jump to a label far ahead grows once the source has gone past
      // its reach; where an alignment could still bring the label near,
      // its reach is known only at the end and it holds the lines after it.
      {"jump_to_end", {{"t.asm", " JR last\n" + lots + "last: RET\n"}}, {}},
      {"jump_to_end_aligned", {{"t.asm", " JR last\n" + lots + " ALIGN 2\nlast: RET\n"}}, {}, false},
      // Several jumps far ahead grow in one look at the window, with
      // labels, label differences and a jump back between them that the
      // growth before each moves.
      {"jumps_grow_together",
       {{"t.asm", " JR f1\nn1: DW n2-n1\n DJNZ f2\nn2: DB 1\n JR NZ,f3\nn3: JR n2\n JR Z,f1\n DW n3-n1,f1-n3\n" + lots +
                      "f1: NOP\n" + lots + "f2: JR n3\nf3: DW n3-n1\n"}},
       {}},
      // Jumps: short forward, over other jumps, crossing, backward, out of
      // reach (re-encoded at the end), to another segment and outside.
      {"jumps",
       {{"t.asm", " XREF ext\n" + plain(0, 40) + "j1: JR Z,t1\n JR t2\n NOP\nt1: JR j1\n DJNZ t1\nt2: NOP\n" +
                      plain(100, 40) + "c1: JR c2\nc0: NOP\n JR c1\nc2: JR c0\n" + plain(200, 40) +
                      " JR far\n DS 200\nfar: NOP\n" + plain(300, 40) +
                      " JR ext\n SEGMENT DATA\nd1: NOP\n"
                      " SEGMENT CODE\n JR d1\n" +
                      plain(400, 60)}},
       {}},
      // Relative jumps back to labels already placed: in reach, at the
      // edges of the reach, out of it (a message), to a local label, to a
      // label of another segment and inside an absolute one.
      {"jumps_back",
       {{"t.asm", "b0: NOP\n JR b0\n DJNZ b0\n JR NZ,b0\n" + plain(0, 30) + "edge: DS 126\n JR edge\n" +
                      "over: DS 127\n JR over\n" + plain(100, 30) + "loc?: INC A\n JR loc?\n DJNZ loc?\n" +
                      " SEGMENT DATA\nd0: NOP\n JR d0\n SEGMENT CODE\n JR d0\n" + plain(200, 30) +
                      " ORG 4000H\na0: NOP\n JR a0\n DJNZ a0\n" + plain(300, 30)}},
       {}},
      {"jr_golden",
       {{"jr.asm", read_file(fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "jr.asm") + lots}},
       {}},
      // Messages known only at the end: a range error of a forward equate,
      // a name never defined, a public label never defined.
      {"end_messages",
       {{"t.asm", " XDEF nowhere\n" + plain(0, 50) + " LD A,big\n" + plain(100, 50) + " LD A,(IX+undef)\n" +
                      plain(200, 50) + "big EQU 300\n"}},
       {}},
      // Page settings given late apply to the whole listing; titles, page
      // ejects, listing off and on, an include file and macro expansions.
      {"pages",
       {{"t.asm", plain(0, 60) + " TITLE \"Streamed\"\n" + plain(100, 60) + " NEWPAGE\n INCLUDE part.inc\n" +
                      "TWICE MACRO a\n LD A,a\n DB a,a\n ENDM\n" + repeat(" TWICE 3\n", 20) + " NOLIST\n" +
                      plain(200, 30) + " LIST\n SUBTITLE \"late\"\n" + plain(300, 60) + " PW 90\n PL 20\n"},
        {"part.inc", plain(500, 70) + " LD A,big2\nbig2 EQU 7\n"}},
       {}},
      {"pages_nomacro", {{"t.asm", " PRINT NOMACRO\nTW MACRO\n NOP\n DB 9\n ENDM\n" + nomacro}}, {}},
      // Absolute segments, label differences, data and computed blocks.
      {"segments",
       {{"t.asm", " ORG 100H\na0: NOP\n" + plain(0, 50) + "a1: DW a1-a0\n SEGMENT DATA\ndd: DL 1,2\n" + plain(100, 50) +
                      " SEGMENT CODE\n DW dd\n ALIGN 4\n" + plain(200, 50) + " DW later-a0\n" + plain(300, 40) +
                      "later: NOP\nsame EQU $\n DW same\n"}},
       {}},
      {"padbranch", {{"t.asm", plain(0, 40) + " .PADBRANCH ON\nx: JR x\n LD A,1\n" + plain(100, 40)}}, {}},
      // Compiler debug directives after many lines: the walk of the
      // records goes on from where the records that left took it.
      {"late_debug_directives",
       {{"t.asm", plain(0, 100) + read_file(fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "cdebug.asm")}},
       {}},
      // The walk goes on from records that left in runs of two segments
      // taken in turn, a switch with no item before the next.
      {"late_debug_two_segments",
       {{"t.asm", two_segments + " SEGMENT DATA\n SEGMENT CODE\n" + plain(100, 60) +
                      read_file(fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "cdebug.asm")}},
       {}},
      // A line whose records are ready up to one that waits for a label
      // further on, and after it one that is ready again.
      {"line_waits_inside",
       {{"t.asm", "WAITS MACRO\n NOP\n LD A,3\n LD HL,ahead\n INC A\n ENDM\n" + plain(0, 60) + waits_inside +
                      plain(300, 60) + "ahead: RET\n"}},
       {}},
      // Numbers of one to four bytes in the object: immediates of every
      // width, label sums far into the segment, in items and in data.
      {"wide_numbers",
       {{"t.asm", " .ASSUME ADL=1\n" + plain(0, 40) +
                      " LD HL,123456H\n LD A,0FFH\n LD BC,80H\n DL fwd+12345678H\n DL fwd+70000H\n DW fwd+200\n"
                      " LD HL,fwd+10000H\n" +
                      plain(100, 40) + " DS 70000H\nfwd: NOP\n LD HL,fwd\n LD DE,fwd+7FH\n" + plain(200, 40)}},
       {}},
      // Structured assembly's generated jumps and labels; conditional
      // assembly; a structure tagged onto a label defined before it (the
      // run keeps its records).
      {"structured",
       {{"t.asm", plain(0, 40) +
                      repeat(" .$IF (Z)\n NOP\n .$ELSE\n INC A\n .$ENDIF\n .$REPEAT\n DEC B\n .$UNTIL (Z)\n", 30) +
                      " IF 0\n NOP\n ELSE\n INC A\n ENDIF\n" + plain(100, 40)}},
       {}},
      {"late_structure",
       {{"t.asm", "obj: DS 6\n" + plain(0, 80) +
                      "REC STRUCT\nfa DS 2\n ALIGN 4\nfb DS 1\nrecsz ENDSTRUCT\nobj TAG REC\n DW obj.fb\n" +
                      plain(100, 40)}},
       {},
       false},
      // The structure comes from a file two includes down, after the label
      // it is tagged onto; an include of a plain file still streams, and a
      // commented-out include is not followed.
      {"included_structure",
       {{"t.asm", "obj: DS 6\n" + plain(0, 80) + " INCLUDE \"defs.inc\"\nobj TAG REC\n DW obj.fb\n" + plain(100, 40)},
        {"defs.inc", " nop\n .include 'rec.inc' ; the record\n"},
        {"rec.inc", "REC STRUCT\nfa DS 2\n ALIGN 4\nfb DS 1\nrecsz ENDSTRUCT\n"}},
       {},
       false},
      {"plain_include",
       {{"t.asm", plain(0, 80) + " include regs.inc ; include \"missing.inc\"\n" + plain(100, 80)},
        {"regs.inc", "REGA EQU 5\n LD A,REGA\n"}},
       {}},
      {"include_not_found", {{"t.asm", plain(0, 80) + " INCLUDE \"missing.inc\"\n" + plain(100, 80)}}, {}, false},
      {"debug_switch", {{"t.asm", plain(0, 100)}}, {"-debug"}, false},
      {"items_switch", {{"t.asm", plain(0, 40)}}, {"-items"}, false},
      // Labels on the lines of their items: plain, with a message on the
      // label or on the item, alone on a line, with listing off, in
      // another segment and on an item listed the long way (a float).
      {"labelled_items",
       {{"t.asm", plain(0, 40) + "l1: NOP\nl2: LD A,300\ndup: INC A\ndup: DEC A\nl3:\n LD A,l3\n" + plain(100, 40) +
                      " NOLIST\nl4: PUSH BC\n LIST\n SEGMENT DATA\nl5: LD A,(IX+5)\n SEGMENT CODE\nl6: JP NZ,l5\n" +
                      "l7: DF 1.5\nl8 LD HL,l7\n" + plain(200, 40)}},
       {}},
      {"nolist", {{"t.asm", plain(0, 200)}}, {"-nolist"}},
      {"nogenobj", {{"t.asm", plain(0, 200)}}, {"-nogenobj"}},
      {"pagelength0", {{"t.asm", plain(0, 200)}}, {"-pagelength:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs o = same_both_ways(c.name, c.files, c.args);
    EXPECT_EQ(o.done > 0, c.streams) << c.name << ": " << o.done;
    for (const std::string& f : o.files) EXPECT_EQ(f.find(".lst."), std::string::npos) << c.name << ": " << f;
    // Without a listing, lines that wait for one name do so as fix-ups;
    // those still waiting at the end (a name never defined, an external,
    // a message only the end gives) get their records back there.
    std::vector<std::string> nolist = c.args;
    nolist.push_back("-nolist");
    same_both_ways(std::string(c.name) + "_nolist", c.files, nolist);
  }
}

// An equate whose label is never defined is reported on its own line, not
// on the instruction before it (which a streamed run has already let go).
TEST_F(StreamTest, EquateMessagesStayOnTheEquateLine) {
  Outputs o = same_both_ways("equate_xref", {{"t.asm", "\tNOP\n\tLD A,B\noffs EQU nowhere+2\n" + plain(0, 60)}});
  EXPECT_NE(o.console.find("Line: 3 WARNING (505) Label \"nowhere\" not defined, treated as XREF."), std::string::npos)
      << o.console;
  size_t row = o.listing.find("offs EQU nowhere+2");
  ASSERT_NE(row, std::string::npos);
  EXPECT_LT(row, o.listing.find("WARNING (505)")) << o.listing;
}

// Lines with forward references wait on their own, the lines between them
// completed as they come, and are completed once their labels are known.
TEST_F(StreamTest, ForwardReferencesWaitOnTheirOwn) {
  std::string source;
  int calls = 0;
  for (int k = 0; k < 60; ++k) {
    source += " CALL sub" + std::to_string(k) + "\n LD HL,tab" + std::to_string(k) + "+2\n";
    calls += 2;
    source += plain(100 * k, 40);
    source += "sub" + std::to_string(k) + ": RET\ntab" + std::to_string(k) + ": DB 1,2,3\n";
  }
  Outputs o = same_both_ways("forward_refs", {{"t.asm", source}});
  EXPECT_EQ(o.waiting, size_t(calls));
  // Each is completed once its label is defined, the last ones at the end.
  EXPECT_LE(o.left, 2u);
  EXPECT_GT(o.done, 60 * 40);
}

// A source shaped like real code: a label every ten lines, jumps and calls
// to labels anywhere before or after, relative jumps to the next label or,
// in the other sources, anywhere (those out of reach become absolute, moving
// everything after them), with alignments, a second segment and externals
// between. Streamed, lines wait for labels far ahead and complete as those
// are defined, in any order. Across an alignment a far relative jump is
// sized only at the end, so it holds the lines after it; without
// alignments it grows as soon as it cannot reach, and the lines after it
// complete as they come.
TEST_F(StreamTest, FarReferencesAndFarRelativeJumps) {
  struct Shape {
    const char* name;
    bool far_jr, aligned;
  };
  for (const Shape& shape :
       {Shape{"far_refs", false, true}, Shape{"far_jr", true, true}, Shape{"far_jr_unaligned", true, false}}) {
    const bool far_jr = shape.far_jr;
    std::mt19937 random(far_jr ? 11 : 7);
    const int labels = 400;
    auto anywhere = [&] { return "L" + std::to_string(random() % labels); };
    std::string source = " XREF ext\n";
    for (int i = 0; i < labels * 10; ++i) {
      std::string next = "L" + std::to_string(std::min(labels - 1, i / 10 + 1));
      switch (i % 10) {
        case 0: source += "L" + std::to_string(i / 10) + ":\tLD A,B\n"; break;
        case 2:
          if (i % 370 == 2 && shape.aligned) source += " ALIGN 4\n";
          else if (i % 530 == 2) source += " SEGMENT DATA\n DW " + anywhere() + "\n SEGMENT CODE\n";
          else source += " INC DE\n";
          break;
        case 3: source += "\tJP NZ," + anywhere() + "\n"; break;
        case 4: source += "\tJR NZ," + (far_jr ? anywhere() : next) + "\n"; break;
        case 6: source += "\tCALL " + anywhere() + "\n"; break;
        case 7: source += i % 90 == 7 ? "\tCALL ext\n" : "\tLD HL," + anywhere() + "+2\n"; break;
        case 8: source += "\tDJNZ " + (far_jr ? anywhere() : next) + "\n"; break;
        default: source += "\tADD A,(IX+5)\n"; break;
      }
    }
    std::string name = shape.name;
    Outputs o = same_both_ways(name, {{"t.asm", source}});
    EXPECT_EQ(o.code, 0) << o.console;
    // Without a listing the far references wait as fix-ups, and the object
    // is the same; fewer are held at once than lines wait in all.
    Outputs fixed = same_both_ways(name + "_nolist", {{"t.asm", source}}, {"-nolist"});
    EXPECT_EQ(fixed.object, o.object);
    if (!far_jr) {
      EXPECT_GT(fixed.fixups, 0u);
      EXPECT_LT(fixed.fixups, fixed.waiting);
      // A line done leaves its entry to a later one, and the fix-ups share
      // the few forms of their instructions.
      EXPECT_LT(fixed.entries, fixed.waiting * 3 / 4);
      EXPECT_GT(fixed.forms, 0u);
      EXPECT_LT(fixed.forms, 40u);
    }
    if (!far_jr) {
      EXPECT_GT(o.waiting, size_t(labels));
      EXPECT_GT(o.done, labels * 10 / 2);  // the far jumps hold nothing
      EXPECT_LT(o.left, o.waiting / 4);    // most waiting lines complete before the end
    }
    if (!shape.aligned) {
      // The far relative jumps grow as the source is read: nothing holds
      // the lines to the end, with a listing or with fix-ups without one.
      EXPECT_GT(o.done, labels * 10 * 3 / 4);
      EXPECT_LT(o.left, o.waiting / 4);
      EXPECT_GT(fixed.fixups, 0u);
      EXPECT_LT(fixed.left, fixed.waiting / 4);
    }
    Outputs every32 = run(name + "32", {{"t.asm", source}}, {}, true, 32);
    EXPECT_EQ(every32.listing, o.listing);
    EXPECT_EQ(every32.object, o.object);
  }
}

// Lines waiting as fix-ups for labels further on, in both address modes:
// labels of the code's relocatable segment, of a second relocatable one and
// of an absolute one, jumped to, called and loaded. Each line's object
// bytes, written when its label is placed, are those of the run that keeps
// every record.
TEST_F(StreamTest, FixupsCompleteForLabelsOfEverySegmentKind) {
  std::string source = " DEFINE ABSEG, SPACE=ROM, ORG=8000H\n DEFINE DSEG, SPACE=RAM\n";
  for (int mode : {0, 1}) {
    source += " .ASSUME ADL=" + std::to_string(mode) + "\n SEGMENT CODE\n";
    for (int k = 0; k < 30; ++k) {
      const std::string n = std::to_string(mode) + "_" + std::to_string(k);
      source += " JP NZ,f" + n + "\n CALL d" + n + "\n JP a" + n + "\n LD HL,f" + n + "\n LD DE,(d" + n + ")\n";
      source += plain(5000 * mode + 100 * k, 40);
      source += "f" + n + ": RET\n SEGMENT DSEG\nd" + n + ": DB 1\n SEGMENT ABSEG\na" + n + ": NOP\n SEGMENT CODE\n";
    }
  }
  Outputs o = same_both_ways("fixup_segments", {{"t.asm", source}}, {"-nolist"});
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_GT(o.fixups, 0u);
  EXPECT_GT(o.waiting, 2u * 30 * 4);
  EXPECT_LE(o.left, 5u);
}

// Relative jumps to labels anywhere, the far ones out of reach as the
// source is read: each grows as soon as that is certain, so the lines after
// it complete as they come instead of waiting for the end. Where a later
// line could still bring the target near (a name defined as an equate, an
// alignment, a change of address mode), the jump is sized at the end; the
// outputs are those of the run that keeps every record either way.
TEST_F(StreamTest, FarRelativeJumpsGrowAsTheSourceIsRead) {
  std::mt19937 random(5);
  const int labels = 300;
  auto anywhere = [&] { return "L" + std::to_string(random() % labels); };
  std::string source;
  for (int i = 0; i < labels * 10; ++i) {
    switch (i % 10) {
      case 0: source += "L" + std::to_string(i / 10) + ":\tLD A,B\n"; break;
      case 3: source += "\tJP NZ," + anywhere() + "\n"; break;
      case 4: source += "\tJR NZ," + anywhere() + "\n"; break;
      case 6: source += "\tCALL " + anywhere() + "\n"; break;
      case 8: source += "\tDJNZ " + anywhere() + "\n"; break;
      default: source += "\tADD A,(IX+5)\n"; break;
    }
  }
  Outputs o = same_both_ways("far_jr_grow", {{"t.asm", source}});
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_GT(o.done, labels * 10 * 3 / 4);  // nothing holds the lines to the end
  EXPECT_LT(o.left, o.waiting / 4);
  // The address mode set once before the code, or set again to the same
  // mode further on (in any case, with a comment), is the mode at the end:
  // the jumps still grow as the source is read. A line that could set the
  // other mode, even one never assembled, leaves them to the end.
  struct Mode {
    const char* head;
    char mode;
  };
  for (const Mode& m :
       {Mode{" .ASSUME ADL=1\n", '1'}, Mode{"\t.assume adl = 1 ; 24-bit\n", '1'}, Mode{" .ASSUME ADL=0\n", '0'}}) {
    SCOPED_TRACE(m.head);
    Outputs set =
        same_both_ways("far_jr_mode", {{"t.asm", m.head + source + " .ASSUME ADL=" + std::string(1, m.mode) + "\n"}});
    EXPECT_EQ(set.code, 0) << set.console;
    EXPECT_GT(set.done, labels * 10 * 3 / 4);
    EXPECT_LT(set.left, set.waiting / 4);
  }
  Outputs other =
      same_both_ways("far_jr_other_mode", {{"t.asm", " .ASSUME ADL=1\n" + source + " IF 0\n .ASSUME ADL=0\n ENDIF\n"}});
  EXPECT_LT(other.done, labels);

  // A jump out of reach of where the source has got to, its target named
  // later as something near it: it stays short. The padding is long enough
  // for attempts (thinning out while a jump holds them) to come past the
  // jump's reach.
  const std::string far = repeat(" LD HL,1234H\n", 400);
  const std::vector<Case> near_after_all = {
      {"equate_alias", {{"t.asm", "back: NOP\n JR alias\n" + far + "alias EQU back\n"}}, {}},
      {"colon_equate", {{"t.asm", "back: NOP\n JR v\n" + far + "v: EQU back\n"}}, {}},
      {"mode_on", {{"t.asm", " JR fwd\n" + far + "fwd: NOP\n .ASSUME ADL=1\n" + plain(0, 30)}}, {}},
      {"mode_off", {{"t.asm", " .ASSUME ADL=1\n JR fwd\n" + far + "fwd: NOP\n .ASSUME ADL=0\n" + plain(0, 30)}}, {}},
      {"mode_on_back", {{"t.asm", "bk: NOP\n" + far + " JR bk\n" + plain(0, 30) + " .ASSUME ADL=1\n"}}, {}},
      {"alignment_between", {{"t.asm", " JR fwd\n" + far + " ALIGN 256\nfwd: NOP\n" + plain(0, 30)}}, {}},
      {"origin_between", {{"t.asm", " JR fwd\n" + far + " ORG 2\nfwd: NOP\n" + plain(0, 30)}}, {}},
      {"other_segment", {{"t.asm", " JR fwd\n" + far + " SEGMENT DATA\nfwd: NOP\n" + plain(0, 30)}}, {}},
      {"never_defined", {{"t.asm", " JR nowhere\n" + far + plain(0, 30)}}, {}},
      {"label_without_colon", {{"t.asm", " JR fwd\n" + far + "fwd NOP\n" + plain(0, 30)}}, {}},
      {"backward_far", {{"t.asm", "bk: NOP\n" + far + " JR bk\n DJNZ bk\n" + plain(0, 30)}}, {}},
      {"range_errors", {{"t.asm", "bk: NOP\n JR fwd\n" + far + " JR bk\nfwd: NOP\n" + plain(0, 30)}}, {"-nosdiopt"}},
      // No name to jump to: a fatal error at the end, after the later
      // lines' messages.
      {"no_target_name", {{"t.asm", " JR $+1000\n" + far + " LD A,300\n" + plain(0, 30)}}, {}},
  };
  Outputs fixed = same_both_ways("far_jr_grow_nolist", {{"t.asm", source}}, {"-nolist"});
  EXPECT_EQ(fixed.object, o.object);
  EXPECT_GT(fixed.fixups, 0u);
  EXPECT_LT(fixed.entries, fixed.waiting * 3 / 4);
  EXPECT_LT(fixed.forms, 40u);
  for (const Case& c : near_after_all) {
    SCOPED_TRACE(c.name);
    same_both_ways(c.name, c.files, c.args);
    std::vector<std::string> nolist = c.args;
    nolist.push_back("-nolist");
    same_both_ways(std::string(c.name) + "_nolist", c.files, nolist);
  }
}

// A source long enough that the listing's rows go to the spill and come
// back in several blocks, with lines that wait (their rows stored apart and
// read back from the spill) on both sides of the blocks' boundaries.
TEST_F(StreamTest, LongSourceCrossesTheSpillBlocks) {
  std::string source;
  for (int k = 0; k < 6; ++k) {
    source += " CALL w" + std::to_string(k) + "\n" + plain(3000 * k, 2500) + "w" + std::to_string(k) + ": RET\n";
  }
  source += " JP tail\n" + plain(20000, 300) + "tail: NOP\n";
  Outputs o = same_both_ways("long", {{"t.asm", source}});
  EXPECT_GT(o.listing.size(), size_t(3) << 18);
  EXPECT_GT(o.done, 6 * 2500);
}

// An object spill larger than the block it holds in memory: items with
// constant fields, items with expressions, data and lines that wait on
// both sides of the blocks' boundaries.
TEST_F(StreamTest, ObjectSpillCrossesItsBlocks) {
  std::string data = " DB";
  for (int i = 0; i < 60; ++i) data += (i ? "," : " ") + std::to_string(i * 37 % 256);
  data += "\n";
  std::string source;
  for (int k = 0; k < 40; ++k) {
    std::string w = "w" + std::to_string(k);
    source += " CALL " + w + "\n DW " + w + "+1\n" + plain(100 * k, 60) + repeat(data, 150) + w + ": RET\n";
  }
  Outputs o = same_both_ways("spill_blocks", {{"t.asm", source}});
  EXPECT_GT(o.object.size(), size_t(2) << 18);  // two blocks and more
  EXPECT_GT(o.done, 40 * 100);
}

// The stream's own thresholds: attempts every so many lines still give the
// same bytes.
TEST_F(StreamTest, AttemptIntervalsDoNotChangeTheOutput) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"t.asm", " LD HL,end\n" + plain(0, 300) + "end: NOP\n" + plain(400, 300)}};
  Outputs kept = run("interval", files, {}, false);
  for (int every : {1, 3, 32, 1000}) {
    Outputs streamed = run("interval" + std::to_string(every), files, {}, true, every);
    EXPECT_EQ(streamed.listing, kept.listing) << every;
    EXPECT_EQ(streamed.object, kept.object) << every;
  }
}

// The look at the sources before the first record: a structure, a union or
// an include that cannot be followed is found wherever its line falls in
// the blocks read (across a block's end, on a line longer than the block,
// on a last line without a newline), and not in comments, strings or longer
// words.
TEST_F(StreamTest, StructureScanFindsWordsAcrossBlocks) {
  struct ScanCase {
    const char* name;
    std::string source;
    bool names;
  };
  const std::string pad = plain(0, 30);
  const std::vector<ScanCase> cases = {
      {"plain", pad + " PUSH BC\n SUB 3\n OUT (5),A\n", false},
      {"struct", pad + "REC STRUCT\n" + pad, true},
      {"union_lower", pad + "u union\n", true},
      {"crlf", pad + "REC Struct\r\n LD A,B\r\n", true},
      {"no_newline_at_end", pad + " UNION", true},
      {"in_comment", pad + " NOP ; struct and union\n;union\n", false},
      {"in_string", pad + " DB \"struct\",'union'\n", false},
      {"unclosed_quote", pad + " DB \"abc union\n", false},
      {"longer_words", pad + "structs: NOP\n DW xunion,union_\n .copyright\n", false},
      {"long_line", pad + " DW " + std::string(3000, '1') + ",union\n", true},
      {"long_comment", pad + " NOP ;" + std::string(3000, 'u') + "union\n" + std::string(2000, ' ') + "\n", false},
      {"copy_without_name", pad + " .COPY\n", true},
      {"include_missing", pad + " INCLUDE \"missing.inc\"\n", true},
      {"include_plain", pad + " include \"plain.inc\" ; include \"missing.inc\"\n", false},
      {"include_structure", pad + " .include rec.inc\n" + pad, true},
  };
  fs::path dir = root_ / "scan";
  fs::create_directories(dir);
  std::ofstream(dir / "plain.inc") << pad;
  std::ofstream(dir / "rec.inc") << pad + "R STRUCT\n";
  fs::current_path(dir);
  AsmContext cx;
  for (const ScanCase& c : cases) {
    std::ofstream(dir / "t.asm", std::ios::binary | std::ios::trunc) << c.source;
    for (size_t block : {size_t(1) << 16, size_t(64), size_t(13), size_t(1)})
      EXPECT_EQ(sources_name_structures(cx, (dir / "t.asm").string(), block), c.names) << c.name << " " << block;
  }
  // A word at every place across a block's end.
  for (size_t at = 0; at < 20; ++at) {
    std::ofstream(dir / "t.asm", std::ios::binary | std::ios::trunc) << std::string(at, ' ') + "union\n NOP\n";
    EXPECT_TRUE(sources_name_structures(cx, (dir / "t.asm").string(), 8)) << at;
  }
  fs::current_path(home_);
}

// The facts the look at the sources gathers for sizing jumps early, worked
// out by hand for each source: the same whatever the block size, with or
// without a newline after the last line, and with lines ending in CR LF.
TEST_F(StreamTest, SourceFactsReadLineByLine) {
  struct FactsCase {
    const char* name;
    std::string source;
    bool mode_changes;
    uint8_t modes_assumed;
    bool moves;
    bool names_unknown;
    std::vector<std::string> other_names;  // sorted
  };
  const std::string pad = " LD A,B\nlab1: PUSH BC\n JP NZ,lab1\n";
  const std::vector<FactsCase> cases = {
      {"plain", pad + " LD HL,09B57H\n\n SUB (HL)\n", false, 0, false, false, {}},
      {"assume_1", pad + " .ASSUME ADL=1\n", false, 2, false, false, {}},
      {"assume_0_comment", pad + "\t.assume adl = 0 ; back\n", false, 1, false, false, {}},
      {"assume_both", " .ASSUME ADL=1\n" + pad + " .ASSUME ADL=0\n", false, 3, false, false, {}},
      {"assume_in_column_1", pad + ".ASSUME ADL=1\n", true, 0, false, false, {".assume"}},
      {"assume_other_value", pad + " .ASSUME ADL=2\n", true, 0, false, false, {}},
      {"adl_as_operand", pad + " LD A,adl\n", true, 0, false, false, {}},
      {"adl_fourth_word", pad + " DB 1,2,ADL\n", false, 0, false, false, {}},
      {"align", pad + " ALIGN 4\n", false, 0, true, false, {}},
      {"org_lower", pad + " org 100h\n", false, 0, true, false, {}},
      {"equ", pad + "Width EQU 5\n", false, 0, false, false, {"width"}},
      {"label_only", pad + "lab2:\nlab3: NOP\n", false, 0, false, false, {}},
      {"label_equ", pad + "lab4: EQU 5\n", false, 0, false, false, {"lab4"}},
      {"macro_blank_first", pad + " MACRO m1\n", false, 0, false, false, {"m1"}},
      {"macro_named", pad + "m2 MACRO a\n", false, 0, false, false, {"a", "m2"}},
      {"segment_tab", pad + " SEGMENT\tcode2\n", false, 0, false, false, {"code2"}},
      {"define_paren", pad + " DEFINE(x)\n", false, 0, false, true, {"x"}},
      {"parameter_first", pad + "\\1 EQU 3\n", false, 0, false, true, {}},
      {"name_and_sign", pad + "na&me EQU 1\n", false, 0, false, true, {"na"}},
      {"in_strings", pad + " DB 'adl',\"org\"\n DB 'x align\n", false, 0, false, false, {}},
      {"in_comments", pad + " NOP ; org align\n* org\n;adl\n", false, 0, false, false, {}},
      {"crlf", pad + "X EQU 1\r\n .ASSUME ADL=1\r\n", false, 2, false, false, {"x"}},
      {"long_line", pad + " DB " + std::string(200, '1') + "\n align 2\n", false, 0, true, false, {}},
      // After an instruction: the second and third words count, the fourth
      // does not; words that only hold the letters count as nothing.
      {"segment_second_word", pad + " LD segment x\n", false, 0, false, false, {"x"}},
      {"define_mixed_case_second", pad + " CALL Define y\n", false, 0, false, false, {"y"}},
      {"org_third_word", pad + " LD (IX+org)\n", false, 0, true, false, {}},
      {"org_fourth_word", pad + " LD (IX+1),org\n", false, 0, false, false, {}},
      {"dot_align_operand", pad + "\tJP .align\n", false, 0, true, false, {}},
      {"adl_after_quote", pad + " DB \"x\",adl\n", true, 0, false, false, {}},
      {"longer_and_inner_words", pad + " CALL ALIGNED,ORGAN\n LD xadl,_org\n ADD A,ADLX\n", false, 0, false, false, {}},
  };
  fs::path dir = root_ / "facts";
  fs::create_directories(dir);
  fs::current_path(dir);
  AsmContext cx;
  for (const FactsCase& c : cases) {
    for (bool newline_at_end : {true, false}) {
      std::string source = c.source;
      if (!newline_at_end) source.pop_back();
      std::ofstream(dir / "t.asm", std::ios::binary | std::ios::trunc) << source;
      for (size_t block : {size_t(1) << 16, size_t(64), size_t(13), size_t(1)}) {
        SourceFacts facts;
        EXPECT_FALSE(sources_name_structures(cx, (dir / "t.asm").string(), block, &facts)) << c.name;
        std::vector<std::string> names(facts.other_names.begin(), facts.other_names.end());
        std::sort(names.begin(), names.end());
        const std::string where = std::string(c.name) + " block " + std::to_string(block) +
                                  (newline_at_end ? "" : " without the last newline");
        EXPECT_EQ(facts.mode_changes, c.mode_changes) << where;
        EXPECT_EQ(int(facts.modes_assumed), int(c.modes_assumed)) << where;
        EXPECT_EQ(facts.moves, c.moves) << where;
        EXPECT_EQ(facts.names_unknown, c.names_unknown) << where;
        EXPECT_EQ(names, c.other_names) << where;
        // A source known to include nothing is looked at for the facts
        // alone, with the same facts.
        SourceFacts alone;
        EXPECT_FALSE(facts_of_plain_source(cx, (dir / "t.asm").string(), block, &alone)) << where;
        EXPECT_EQ(alone.mode_changes, facts.mode_changes) << where;
        EXPECT_EQ(alone.modes_assumed, facts.modes_assumed) << where;
        EXPECT_EQ(alone.moves, facts.moves) << where;
        EXPECT_EQ(alone.names_unknown, facts.names_unknown) << where;
        EXPECT_EQ(alone.other_names, facts.other_names) << where;
      }
    }
  }
  fs::current_path(home_);
}

// The look passes over the lines that cannot tell anything many characters
// at a time: a telling word, a quote or a line that does not start as an
// instruction line is seen wherever it lies against the characters looked
// at together, and in the last characters of the text.
TEST_F(StreamTest, SourceFactsFoundWhereverTheLineLies) {
  struct Told {
    const char* line;
    bool mode_changes, moves;
    std::vector<std::string> other_names;
  };
  const std::vector<Told> told = {
      {" LD A,ADL\n", true, false, {}},           {" JP ORG\n", false, true, {}},
      {" jp Align\n", false, true, {}},           {" LD HL,origin\n", false, true, {}},
      {" CALL Macro m\n", false, false, {"m"}},   {" CALL frame f\n", false, false, {"f"}},
      {" CALL space s\n", false, false, {"s"}},   {" CALL union u\n", false, false, {"u"}},
      {" CALL DEFINE d\n", false, false, {"d"}},  {" CALL segment g\n", false, false, {"g"}},
      {" CALL section t\n", false, false, {"t"}}, {" DB \"x\",adl\n", true, false, {}},
      {"w EQU 1\n", false, false, {"w"}},         {"  LD (IX+org)\n", false, true, {}},
      {"lab: EQU 2\n", false, false, {"lab"}},
  };
  fs::path dir = root_ / "facts_anywhere";
  fs::create_directories(dir);
  AsmContext cx;
  for (const Told& t : told) {
    for (size_t at = 0; at < 100; ++at) {
      // Lines that tell nothing (instructions, labels alone, empty lines)
      // up to `at`, then the telling line and a few more or none.
      std::string source;
      while (source.size() < at) {
        const size_t left = at - source.size();
        source += left > 8 ? " LD A,B\n" : left > 2 ? std::string(left - 2, 'x') + ":\n" : std::string(left, '\n');
      }
      for (const std::string& tail : {std::string(" NOP\nl1:\n ADD A,C\n"), std::string()}) {
        const std::string text = source + t.line + tail;
        std::ofstream(dir / "t.asm", std::ios::binary | std::ios::trunc) << text;
        SourceFacts facts;
        const std::string where = std::string(t.line) + " after " + std::to_string(at) + (tail.empty() ? " last" : "");
        EXPECT_FALSE(facts_of_plain_source(cx, (dir / "t.asm").string(), size_t(1) << 16, &facts)) << where;
        std::vector<std::string> names(facts.other_names.begin(), facts.other_names.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(facts.mode_changes, t.mode_changes) << where;
        EXPECT_EQ(facts.moves, t.moves) << where;
        EXPECT_FALSE(facts.names_unknown) << where;
        EXPECT_EQ(names, t.other_names) << where;
      }
    }
  }
}

// A large source's blocks are looked at in parts on several threads: every
// fact of every part is found, once, wherever its line lies (names every few
// thousand bytes, so that some lie at each part's edges, and each flag from
// another part of the source), with blocks that are looked at whole and in
// parts.
TEST_F(StreamTest, SourceFactsOfALargeSourceAreThoseOfEveryPart) {
  fs::path dir = root_ / "large_facts";
  fs::create_directories(dir);
  std::string source;
  std::vector<std::string> names;
  const std::string pad = " LD A,B\nlab1: PUSH BC\n JP NZ,lab1\n ADD A,07FH\n";
  for (int k = 0; source.size() < (size_t(3) << 19); ++k) {
    for (int i = 0; i < 100; ++i) source += pad;
    names.push_back("n" + std::to_string(k));
    source += names.back() + " EQU " + std::to_string(k) + "\n";
    if (k == 40) source += " .ASSUME ADL=1\n";
    if (k == 120) source += " DB \"x\",adl\n";
  }
  source += " ALIGN 4\n";
  std::sort(names.begin(), names.end());
  std::ofstream(dir / "t.asm", std::ios::binary | std::ios::trunc) << source;
  AsmContext cx;
  for (size_t block : {size_t(1) << 16, size_t(1) << 20, size_t(4) << 20}) {
    SourceFacts facts;
    EXPECT_FALSE(sources_name_structures(cx, (dir / "t.asm").string(), block, &facts)) << block;
    std::vector<std::string> found(facts.other_names.begin(), facts.other_names.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names) << block;
    EXPECT_TRUE(facts.mode_changes) << block;
    EXPECT_EQ(int(facts.modes_assumed), 2) << block;
    EXPECT_TRUE(facts.moves) << block;
    EXPECT_FALSE(facts.names_unknown) << block;
  }
  // The look for structures and includes goes on while the parts are
  // looked at: a structure in the last part is found, and an include there
  // is followed for its facts.
  std::ofstream(dir / "more.inc") << "m9 EQU 1\n";
  std::ofstream(dir / "s.asm", std::ios::binary | std::ios::trunc) << source << "R STRUCT\n";
  std::ofstream(dir / "i.asm", std::ios::binary | std::ios::trunc) << source << " INCLUDE \"more.inc\"\n";
  fs::current_path(dir);
  for (size_t block : {size_t(1) << 16, size_t(4) << 20}) {
    SourceFacts facts;
    EXPECT_TRUE(sources_name_structures(cx, (dir / "s.asm").string(), block, &facts)) << block;
    SourceFacts with_include;
    bool includes = false;
    EXPECT_FALSE(sources_name_structures(cx, (dir / "i.asm").string(), block, &with_include, &includes)) << block;
    EXPECT_TRUE(includes) << block;
    EXPECT_FALSE(sources_name_structures(cx, (dir / "t.asm").string(), block, nullptr, &includes)) << block;
    EXPECT_FALSE(includes) << block;
    EXPECT_EQ(with_include.other_names.size(), names.size() + 1) << block;
    EXPECT_TRUE(with_include.other_names.count("m9")) << block;
  }
  fs::current_path(home_);
}

// Whether the process holds a file of `dir` that is no longer in it (a
// spill, removed from the folder as soon as it was made).
bool holds_removed_file(pid_t pid, const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind(dir.string(), 0) == 0 && target.find(" (deleted)") != std::string::npos) return true;
  }
  return false;
}

// The program streams: a run killed while it reads a long source, its
// spills open, leaves no spill and no partial output in its folder.
TEST_F(StreamTest, KilledRunLeavesNoTemporaryFile) {
  fs::path dir = fs::canonical(root_) / "killed";
  fs::create_directories(dir);
  std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm";
  // A fast run may end before its spill is seen; the source then grows
  // until a run is caught with its spill open.
  bool killed = false;
  for (int lines = 400000; !killed && lines <= 6400000; lines *= 4) {
    {
      std::ofstream src(dir / "big.asm");
      src << plain(0, lines);
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
      execl(exe.c_str(), exe.c_str(), "-quiet", "-cpu:vexap53", "big.asm", static_cast<char*>(nullptr));
      _exit(127);
    }
    bool seen = false, ended = false;
    int status = 0;
    for (int i = 0; i < 20000 && !seen && !ended; ++i) {
      seen = holds_removed_file(pid, dir);
      ended = !seen && waitpid(pid, &status, WNOHANG) == pid;
      if (!seen && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    killed = seen && WIFSIGNALED(status);
    if (!killed) {
      ASSERT_TRUE(WIFEXITED(status)) << "the run neither ended nor was stopped";
      fs::remove(dir / "big.obj");
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"big.asm"});
  }
  EXPECT_TRUE(killed) << "no run was caught with its spill open";
}

}  // namespace
