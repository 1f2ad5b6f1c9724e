// The switch table and the lists, lines and option strings built from it.
#include <gtest/gtest.h>

#include <sstream>

#include "driver.h"
#include "switches.h"

namespace velmora::cc {
namespace {

std::string names(const SwitchList& list) {
  std::string s;
  for (const SwitchNode& n : list) {
    s += n.row->name;
    if (n.value) s += ":" + *n.value;
    s += " ";
  }
  return s;
}

// A list as the command line builds it.
SwitchList command_line(std::initializer_list<const char*> switches) {
  SwitchList list;
  for (const char* text : switches) {
    std::string t = text;
    size_t sep = t.find_first_of(":=");
    SwitchLookup f = cc_lookup_switch(t.substr(0, sep));
    EXPECT_EQ(f.result, SwitchLookup::Found) << text;
    std::optional<std::string> value;
    if (sep != std::string::npos) value = t.substr(sep + 1);
    cc_add_switch(f.row, value, list);
  }
  return list;
}

TEST(Switches, TheTableHoldsEveryRowOnce) {
  EXPECT_EQ(switch_table().size(), 220u);
  const SwitchRow* list = cc_switch_by_id(sw::LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->name, "LIST");
  EXPECT_EQ(list->flags, SW_DRIVER | SW_FRONT_END);
  EXPECT_STREQ(list->opposite, "NOLIST");
  const SwitchRow* intsize = cc_switch_by_id(sw::INTSIZE);
  EXPECT_EQ(intsize->flags, SW_ARG_REQUIRED | SW_DRIVER | SW_FRONT_END | SW_OPTIMIZER | SW_CODE_GEN);
  EXPECT_EQ(cc_switch_by_id(206)->flags, SW_ARG_ALLOWED | SW_DRIVER | SW_FRONT_END);  // KEEPIR1
  EXPECT_STREQ(cc_lookup_switch("NOINTERPROCEDURALOPT").row->name, "NOINTERPROCEDURALOPT");
  EXPECT_EQ(cc_switch_by_id(9999), nullptr);
}

TEST(Switches, LookupByUniquePrefix) {
  struct Case {
    const char* name;
    SwitchLookup::Result result;
    const char* found;
  } cases[] = {
      {"l", SwitchLookup::Ambiguous, nullptr},
      {"listi", SwitchLookup::Found, "LISTINC"},
      {"list", SwitchLookup::Found, "LIST"},
      {"LiSt", SwitchLookup::Found, "LIST"},
      {"nointer", SwitchLookup::Found, "NOINTERPROCEDURALOPT"},
      {"", SwitchLookup::Ambiguous, nullptr},
      {"xyz", SwitchLookup::Unknown, nullptr},
      {"listx", SwitchLookup::Unknown, nullptr},
      {"NOINTERPROCEDURALOPTS", SwitchLookup::Unknown, nullptr},
  };
  for (const Case& c : cases) {
    SwitchLookup f = cc_lookup_switch(c.name);
    EXPECT_EQ(f.result, c.result) << c.name;
    if (c.found) {
      EXPECT_STREQ(f.row->name, c.found) << c.name;
    }
  }
}

TEST(Switches, ListsCancelOppositesAndSplitDefines) {
  struct Case {
    std::initializer_list<const char*> given;
    const char* list;
    const char* pass1;
  } cases[] = {
      {{"list", "nolist"}, "NOLIST ", "19,"},
      {{"define:A", "define:B"}, "DEFINE:B=0 DEFINE:A=0 ", "106:B=0,106:A=0,"},
      {{"define:A", "nodefine"}, "NODEFINE ", "167,"},
      {{"define:A", "define:B", "nodefine"}, "NODEFINE DEFINE:A=0 ", "167,106:A=0,"},
      {{"define:X=1 Y  Z=\"a b\""}, "DEFINE:Z=\"a b\" DEFINE:Y=0 DEFINE:X=1 ", "106:Z=\"a b\",106:Y=0,106:X=1,"},
      {{"list", "asm", "list"}, "LIST ASM ", "18,"},
      {{"stdinc:my dir", "usrinc:a,b"}, "USRINC:a,b STDINC:my dir ", "31:\"a,b\",30:\"my dir\","},
      {{"optsize", "optspeed"}, "OPTSPEED ", "14,"},
  };
  for (const Case& c : cases) {
    SwitchList l = command_line(c.given);
    EXPECT_EQ(names(l), c.list);
    EXPECT_EQ(cc_pass_options(l, 1), c.pass1);
  }
}

TEST(Switches, MergingReaddsFromTheHead) {
  SwitchList config = command_line({"list"});
  cc_merge_switches(config, command_line({"define:A", "define:B", "nolist"}));
  EXPECT_EQ(cc_pass_options(config, 1), "106:A=0,106:B=0,19,");
  SwitchList empty;
  SwitchList pending = command_line({"define:A", "define:B"});
  cc_merge_switches(empty, pending);
  EXPECT_EQ(cc_pass_options(empty, 1), "106:B=0,106:A=0,");
}

TEST(Switches, OptionStringsGoToTheirReceivers) {
  SwitchList l = command_line({"intsize:24", "cache3:8", "link", "globaldead"});
  EXPECT_EQ(cc_pass_options(l, 1), "5:24,");
  EXPECT_EQ(cc_pass_options(l, 2), "187,5:24,");
  EXPECT_EQ(cc_pass_options(l, 3), "187,2:8,5:24,");
  EXPECT_EQ(cc_pass_options(l, 4), "58,5:24,");
  try {
    cc_pass_options(command_line({"link:x"}), 4);
    FAIL();
  } catch (const CcError& e) {
    EXPECT_EQ(e.text, "CC: No argument allowed for \"-LINK\" switch\n");
    EXPECT_EQ(e.status, 1);
  }
  try {
    cc_pass_options(command_line({"intsize"}), 1);
    FAIL();
  } catch (const CcError& e) {
    EXPECT_EQ(e.text, "CC: Argument required for \"-INTSIZE\" switch\n");
  }
  std::vector<std::pair<int, std::string>> got;
  cc_apply_options("35:\"-x, -y\",58,65:@a.cmd,", [&](int32_t id, const std::string& v) { got.emplace_back(id, v); });
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{35, "-x, -y"}, {58, ""}, {65, "@a.cmd"}}));
}

// A makefile hands -asmsw:"..." on as one argument with its quotes; the
// assembler must see the switches inside, an escaped path kept whole.
TEST(Switches, PassedOnSwitchTexts) {
  struct Case {
    const char* value;
    const char* inner;
    std::vector<std::string> words;
  } cases[] = {
      {"\"   -define:A=1 -include:\\\"..;/x y\\\" -list\"",
       "   -define:A=1 -include:\"..;/x y\" -list",
       {"-define:A=1", "-include:..;/x y", "-list"}},
      {"-x -y", "-x -y", {"-x", "-y"}},
      {"\"-x\"", "-x", {"-x"}},
      {"\"", "\"", {""}},  // an empty quoted word
      {"", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inner_switch_text(c.value), c.inner) << c.value;
    EXPECT_EQ(split_command_text(inner_switch_text(c.value)), c.words) << c.value;
  }
}

TEST(Switches, ConfigurationLines) {
  struct Case {
    const char* line;
    const char* list;
  } cases[] = {
      {"-asmsw:\"-x -y\" ; comment", "ASMSW:\"-x -y\" "},
      {"-list-debug", "DEBUG LIST "},
      {"/list /nowarn", "NOWARN LIST "},
      {"-asm :v", "ASM:v "},                 // blanks before the colon are allowed
      {"-stdinc:c:/inc", "STDINC:c:/inc "},  // a '/' in a value belongs to the path
      {"-define ={A=1}", "DEFINE:\"A=1\" "},
      {"-define = {A=1}", "DEFINE: "},         // a blank after the = leaves the value empty
      {"-hexfile:\"out", "HEXFILE:\"out\" "},  // closed at the end of the line
      {"a.c b.c -asm", "ASM "},
      {"; all comment -list", ""},
      {"-model:", "MODEL: "},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(cc_tokenize_line(c.line)), c.list) << c.line;
  }
  struct Bad {
    const char* line;
    const char* text;
  } bad[] = {
      {"-zz :v", "CC: Unknown switch \"ZZ\"\n"},
      {"-x :v", "CC: Ambiguous switch \"X\"\n"},
      {"-l", "CC: Ambiguous switch \"L\"\n"},
      {":value", "CC: Argument not associated with \"value\" switch\n"},
  };
  for (const Bad& b : bad) {
    try {
      cc_tokenize_line(b.line);
      ADD_FAILURE() << b.line;
    } catch (const CcError& e) {
      EXPECT_EQ(e.text, b.text);
      EXPECT_EQ(e.status, 1);
    }
  }
}

TEST(Switches, SwitchTextsSplitLikeACommandLine) {
  EXPECT_EQ(split_command_text("-QUIET-NOIGCASE-NOLIST -SDIOPT"),
            (std::vector<std::string>{"-QUIET-NOIGCASE-NOLIST", "-SDIOPT"}));
  EXPECT_EQ(split_command_text("@\"my file.cmd\"  -x \"\""), (std::vector<std::string>{"@my file.cmd", "-x", ""}));
}

TEST(Switches, DriverActions) {
  std::ostringstream out;
  CcContext cx(out);
  cc_switch(cx, sw::DEBUG, "");
  EXPECT_TRUE(cx.s.debug && cx.s.map);
  cc_switch(cx, sw::MORVA, "");
  EXPECT_EQ(cx.s.cpu, 19);
  cc_switch(cx, sw::HEXFILE, "\"out/prog.hex\" junk");
  EXPECT_EQ(*cx.s.outputName, "out/prog.hex");
  cc_switch(cx, sw::ROM, "000000-00ffff\"x");
  EXPECT_EQ(cx.s.romRange, "000000-00ffff");
  cc_switch(cx, sw::RAM, "005000-01ffff");
  EXPECT_NE(cc_link_commands(cx, "prog").find("\nRANGE MEMORY $0:$1ffff\n"), std::string::npos);
  cc_switch(cx, sw::STARTUP, "my.obj");
  EXPECT_EQ(*cx.s.startup, "my.obj");
  cc_switch(cx, sw::STARTUP, "");
  EXPECT_FALSE(cx.s.startup);
  cc_switch(cx, sw::CPU, "vexap53");
  cc_switch(cx, sw::MODEL, "large");
  cc_switch(cx, sw::TABLE, "h");
  cc_switch(cx, sw::XSTACK, "1F00");
  struct Bad {
    int id;
    const char* value;
    const char* text;
  } bad[] = {{sw::CPU, "Z80", "CC: Unsupported CPU \"Z80\"\n"},
             {sw::MODEL, "x", "CC: Illegal argument to \"-MODEL\" switch\n"},
             {sw::TABLE, "", "CC: Illegal argument to \"-TABLE\" switch\n"},
             {sw::XSTACK, "zz", "CC: Illegal argument to \"/XSTACK\" switch\n"}};
  for (const Bad& b : bad) {
    try {
      cc_switch(cx, b.id, b.value);
      ADD_FAILURE() << b.value;
    } catch (const CcError& e) {
      EXPECT_EQ(e.text, b.text);
      EXPECT_EQ(e.status, 1);
    }
  }
  std::string longText(600, 'x');  // switch texts of any length stay whole
  cc_switch(cx, sw::LINKSW, longText);
  EXPECT_NE(cc_link_commands(cx, "prog").find("\n" + longText + "\n"), std::string::npos);
  out.str("");
  cc_switch(cx, sw::VERSION, "");
  EXPECT_EQ(out.str(), "Tarvane Vexa ANSI C Compiler Version 3.4 (19101101)\n");
}

TEST(Switches, RangeTexts) {
  std::ostringstream out;
  CcContext cx(out);
  struct Case {
    const char* text;
    const char* low;
    const char* high;
  } cases[] = {
      {"000000-00ffff", "$0", "$ffff"}, {"1000", "0000", "2000"}, {"8000:9fff", "$8000", "$9fff"},
      {"100-", "$100", "$ffffffff"},    {"zz-10", "$0", "$10"},   {"0-ff;1000-1fff", "$0", "$ff,$1000 : $1fff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cc_range_low(cx, c.text), c.low) << c.text;
    EXPECT_EQ(cc_range_high(cx, c.text), c.high) << c.text;
  }
  EXPECT_NE(out.str().find("CC: Illegal address range \"1000\"\n"), std::string::npos);
  EXPECT_NE(out.str().find("CC: Illegal address range \"zz-10\"\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::cc
