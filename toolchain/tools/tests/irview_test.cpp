// irview over intermediate files written by the IR library, compared with
// the text each form of the dump is to have.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "irview.h"
#include "module.h"
#include "process.h"

namespace velmora::tools {
namespace {

namespace fs = std::filesystem;
using namespace ir;

// Builds small IR modules in memory, writes them to a temporary directory and checks the exact
// text irview makes of them. A test fills an IrModule, saves it with the fixture's write, and
// passes file name and options to dump, which calls irview_main in this process and hands back
// status, output and error text. The expected strings spell out blanks and line ends, so a change
// to the dump's layout has to be made here too. The last test starts the built program instead, to
// cover its real command line.
const char* kBanner = "\n\nBasic Block IR Dumper\nVelmora intermediate-file viewer for the Vexa toolchain\n\n";

// Gives each test a directory of its own, so the fixed names m.ir1 and m.c cannot collide between
// tests.
struct Dump : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "irview-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, hence the writable string; the path is
    // copied into dir before that string goes away.
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns the full path, though most tests pass only the bare name to dump, which runs with dir
  // as its current directory.
  std::string write(const IrModule& m, const std::string& name = "m.ir1") {
    std::string path = (dir / name).string();
    std::string error;
    // EXPECT and not ASSERT: a fatal gtest assertion needs a function returning void.
    EXPECT_TRUE(write_ir_file(m, path, &error)) << error;
    return path;
  }
  // irview's output and error text for the arguments after the program name.
  int dump(const std::vector<std::string>& args, std::string& out, std::string* err = nullptr) {
    // open_memstream allocates these buffers and sets pointer and size when the stream is flushed
    // or closed, so they are read only after the fclose calls and freed by hand.
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    int status;
    {
      IrViewContext cx;
      cx.out = open_memstream(&outText, &outSize);
      cx.err = open_memstream(&errText, &errSize);
      std::vector<std::string> all = {"irview"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      // The pointers are taken once the vector is complete; a later insertion could move the
      // strings and leave argv dangling.
      for (std::string& a : all) argv.push_back(a.data());
      // The current directory belongs to the whole process, so it is put back straight after the
      // call, before TearDown removes dir.
      fs::path cwd = fs::current_path();
      fs::current_path(dir);  // source files are looked for here
      status = irview_main(cx, int(argv.size()), argv.data());
      fs::current_path(cwd);
      std::fclose(cx.out);
      std::fclose(cx.err);
    }
    // Assigned by length, so a zero byte in the dump would not cut the text short.
    out.assign(outText, outSize);
    if (err) err->assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return status;
  }
};

// "int8 x = 65;" then "x = x + 200;" in m.c, with a source file beside it.
void small_module(IrModule& m) {
  IrSymbol* x = m.variable("x", m.integer_type(-128, 127), vf::EXPORT);
  IrBlock* b = m.add_block();
  m.declare(b, x, "m.c", 1, m.int_datum(65));
  IrNode* add = m.node(nk::ADD, {m.ident(x), m.int_datum(200)});
  // Values other than the defaults, so that the short form has something to show: 7 turns up in "{
  // 7 - 0 0 }", and the ADD gets (0,1) (1,0) where the ASSIGN has (0,0) (0,0).
  add->nodeLabel = 7;
  add->nextUse = 0x21;
  m.add_statement(b, nk::ASSIGN, {m.ident(x), add}, "m.c", 3);
}

TEST_F(Dump, EnglishIndentedWithSourceLines) {
  IrModule m("m.c");
  small_module(m);
  write(m);
  // The fourth line belongs to no statement and is not in the expected text: the listing goes only
  // as far as the last statement's line, 3.
  std::ofstream(dir / "m.c") << "char x = 'A';\n/* two */\nx += 200;\nlast line without end";
  std::string out;
  ASSERT_EQ(dump({"m.ir1"}, out), 0);
  EXPECT_EQ(out, std::string(kBanner) +
                     "----- source file: m.c\n"
                     "-------------------------------- Block: 0  Level: 0\n"
                     "    1 char x = 'A';\n"
                     "\n"
                     "0001 \n"
                     "   DECLARATION x ^variable ^uses 0 ^export ^static_level 0 ^lexical_level 0 "
                     "^integer -128 127 ^initialization = {\n"
                     "      DATUM integer_const  65 (41H) ('A')}\n"
                     "    2 /* two */\n"
                     "    3 x += 200;\n"
                     "\n"
                     "0003 \n"
                     "   ASSIGN \n"
                     "      DATUM identifier x \n"
                     "      ADD \n"
                     "         DATUM identifier x \n"
                     "         DATUM integer_const 200 (c8H) \n"
                     "\n");
}

TEST_F(Dump, ShortFormOnOneLinePerStatement) {
  IrModule m("m.c");
  small_module(m);
  write(m);
  std::string out;
  // Options are taken with '/' and with '-'. No m.c is written here, and the expected text has
  // neither source lines nor a block heading.
  ASSERT_EQ(dump({"m.ir1", "/G", "/U", "/B", "-l", "/N"}, out), 0);
  EXPECT_EQ(out, std::string(kBanner) +
                     "0001 : x ^variable ^uses 0 ^export ^static_level 0 ^lexical_level 0 ^integer -128 127 "
                     "^initialization = { 65 (41H) ('A')}\n"
                     "0003 ASSIGN (0,0) (0,0) x + { 7 - 0 0 } (0,1) (1,0) x 200 (c8H) \n");
}

TEST_F(Dump, EveryKindOfRecord) {
  IrModule m("k.c");
  IrType* u8 = m.integer_type(0, 255);
  // The tag and its record refer to each other, so the tag starts without a type and receives it
  // once the record exists.
  IrSymbol* tag = m.type_name("S", nullptr);
  IrSymbol* bits = m.member("b", m.bit_vector(3, u8));
  bits->lexicalLevel = 1;
  bits->offset = 2;
  bits->auSize = 24;
  bits->bitOffset = 5;
  tag->type = m.record_type({bits}, false, tag);
  IrType* fn = m.function_type(m.qualified(qa::FUNC1, m.void_type()), 2, true);
  // ref[1] is the function's return type, here the FUNC1 qualifier around void; the name set on it
  // prints as "^func1 ( isr )".
  fn->ref[1]->word[1] = 1;
  fn->ref[1]->func1Name = m.text("isr");
  IrSymbol* f = m.procedure("f", fn, pf::EXPORT | pf::INTERRUPT | pf::INTS_DISABLED | pf::VAR_ARGS);
  f->nonLeafCount = 2;
  f->hints = 0xAB;
  // The pointer goes through a forward reference, so the dump names S and does not print the
  // record again.
  IrSymbol* p = m.variable("p", m.pointer_to(m.forward_ref(tag)), vf::NEAR | vf::ALIGNED | vf::VOLATILE);
  p->address = 4;
  // Shows only with /Quarn, as ^near[SFR]; the first dump below prints a plain ^near for the same
  // variable.
  p->nearSpace = 240;
  // The outer qualifier carries page 16 and prints as ^near[X]; the inner one has no page given
  // and prints as ^near[0].
  IrSymbol* q = m.variable("q", m.qualified(qa::NEAR, m.qualified(qa::NEAR, u8), 16), vf::NEAR);
  IrSymbol* lbl = m.label("L1", lf::EXPORT | lf::DEBUG);
  IrBlock* b = m.add_block(2);
  m.declare(b, tag, "k.c", 1);
  m.declare(b, f, "k.c", 2);
  m.declare(b, p, "k.c", 3);
  m.declare(b, q, "k.c", 4);
  m.declare(b, lbl, "k.c", 5);
  m.define_label(b, lbl, "k.c", 6);
  // Covers the escapes: the byte E9h and the newline come out as \xe9 and \x0a. The second string
  // is built with an explicit length of 2, as its zero byte would otherwise end it.
  m.add_statement(b, nk::CALL,
                  {m.ident(f), m.node(nk::FCALL, {m.string_datum(dk::STRING, "caf\xE9\n")}),
                   m.string_datum(dk::FAR_WIDE_STRING, std::string("A\0", 2))},
                  "k.c", 7);
  m.add_statement(b, nk::RETURN, {m.convert(m.float_type(6, kFloatOne, kFloatOne), m.float_datum(kFloatOne))}, "k.c",
                  8);
  write(m);
  std::string out;
  ASSERT_EQ(dump({"m.ir1", "/B", "/U"}, out), 0);
  for (const char* text : {
           "DECLARATION S ^type ^lexical_level 0 ^record \n  : b ^member ^lexical_level 1 ^offset 2 ^au_size 24 "
           "^bit_offset 5 ^bits 3 ^integer 0 255 \n",
           "DECLARATION f ^procedure ^export ^interrupt ^noleaf:2 ^interrupts_disabled ^var_args ^hints:AB"
           "^lexical_level 0 ^arg_count 0 ^returns ^function ^var_args ^arg_count 2 ^returns ^func1 ( isr ) ^void \n",
           "DECLARATION p ^variable ^uses 0 ^volatile ^near ^align 0x4 ^static_level 0 ^lexical_level 0 "
           "^pointer ^forward_ref S \n",
           // the first near qualifier with a page turns pages on for the rest
           "DECLARATION q ^variable ^uses 0 ^near ^static_level 0 ^lexical_level 0 ^near[X] ^near[0] ^integer 0 255 \n",
           "DECLARATION L1 ^label ^export ^debug ^uses 0 ^lexical_level 0 \n",
           "LABEL_DEF L1\n",
           "CALL DATUM identifier f FCALL DATUM string_const \"caf\\xe9\\x0a\" DATUM far wide string_const "
           "LF\"A\\x00\" ",
           "RETURN CONVERT ^float ^digits 6 1.0 1.0 DATUM float_const 1.0F \n",
       })
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  // Pages on variables only with /Quarn.
  ASSERT_EQ(dump({"m.ir1", "/B", "/U", "/Quarn"}, out), 0);
  // With the page shown, the blank between ^near and ^align is gone, so this text cannot match the
  // first dump.
  EXPECT_NE(out.find("^volatile ^near[SFR]^align 0x4"), std::string::npos) << out;
}

TEST_F(Dump, StatisticsCountWhatIsPrinted) {
  IrModule empty("e.c");
  write(empty, "e.ir1");
  std::string out;
  // Letters after the option's own letter are ignored: /Sxyz acts as /S. With an empty module the
  // counters all print as 0, which pins their names and order.
  ASSERT_EQ(dump({"e.ir1", "/Sxyz"}, out), 0);
  std::string expected = kBanner;
  expected += "\nNode usage statistics:\n";
  for (const char* n :
       {"DECLARATION", "BEGIN",  "END",  "ASSIGN",   "CALL",  "BRANCH", "CASE",    "RETURN", "LABEL_DEF",   "LINK",
        "SELECT",      "SIZEOF", "LIST", "DATUM",    "FCALL", "REF",    "SLICE",   "NEGATE", "COMP",        "ADD",
        "SUB",         "MUL",    "DIV",  "REM",      "MOD",   "AND",    "OR",      "XOR",    "EQ",          "NEQ",
        "LEQ",         "LT",     "GEQ",  "GT",       "ULEQ",  "ULT",    "UGEQ",    "UGT",    "DEREFERENCE", "ADDRESS",
        "CONVERT",     "SHL",    "SHR",  "BOOL_NOT", "EOA",   "OPTION", "PASSTHRU"})
    expected += std::string(n) + ":        0\n";
  expected += "\nType usage statistics:\n";
  for (const char* n :
       {"ARRAY", "BIT_VECTOR", "_BOOLEAN", "CHARACTER", "FIXED_POINT", "FLOAT_POINT", "INTEGER", "RECORD", "POINTER",
        "STRING", "PRODUCT", "FUNCTION", "VVOID", "ARGUMENT", "FIELD", "AUX_TYPE", "FORWARD_REF"})
    expected += std::string(n) + ":        0\n";
  expected += "\nInteger usage statistics:\n";
  for (const char* n : {"char", "unsigned char", "short", "unsigned short", "long", "unsigned long"})
    expected += std::string(n) + ":        0\n";
  expected += "\n\n";
  EXPECT_EQ(out, expected);

  IrModule m("m.c");
  small_module(m);
  write(m);
  ASSERT_EQ(dump({"m.ir1", "-S", "/B"}, out), 0);
  // The four DATUM nodes are the initial value 65, the assigned x, and the x and 200 under the
  // ADD.
  for (const char* line : {"DATUM:        4\n", "ADD:        1\n", "INTEGER:        1\n", "char:        0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(Dump, UsageOptionsAndBadFiles) {
  IrModule m("m.c");
  small_module(m);
  write(m);
  std::string out, err;
  EXPECT_EQ(dump({}, out, &err), 1);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(err.rfind("Usage:\n    irview irfile [options]\n\noptions:\n", 0), 0u) << err;
  EXPECT_NE(err.find("    /Quarn -  Show Quarn page infomation\n"), std::string::npos);
  // Three ways to be invalid: an unknown letter, a letter without '/' or '-', and a dash with no
  // letter.
  for (const char* bad : {"/X", "E", "-"}) {
    EXPECT_EQ(dump({"m.ir1", bad}, out, &err), 1) << bad;
    EXPECT_EQ(err.rfind("Invalid option " + std::string(bad) + "\n", 0), 0u) << err;
  }
  // Giving an option twice is accepted, as is trailing text after its letter.
  EXPECT_EQ(dump({"m.ir1", "/Exyz", "-G", "/E"}, out), 0);
  EXPECT_NE(out.find("DATUM identifier"), std::string::npos);
  EXPECT_EQ(dump({"missing.ir1"}, out, &err), 1);
  EXPECT_EQ(err, ">>>>> Could not open file \"missing.ir1\" <<<<<\n");
  // An empty file opens; it is no intermediate file.
  std::ofstream(dir / "empty.ir1", std::ios::binary).close();
  EXPECT_EQ(dump({"empty.ir1"}, out, &err), 1);
  EXPECT_EQ(err, ">>>>> Damaged file \"empty.ir1\": it is empty <<<<<\n");
  // A damaged file is named with the offset of the damage.
  std::string bytes = write_ir(m);
  // This byte holds the length of the node at offset 259, and 10 is below the 28 the reader asks
  // for. The offset follows from what small_module writes, so a change there moves it.
  bytes[259] = 10;  // the first expression node of the second statement
  std::ofstream(dir / "bad.ir1", std::ios::binary) << bytes;
  EXPECT_EQ(dump({"bad.ir1"}, out, &err), 1);
  EXPECT_EQ(err, ">>>>> Damaged file \"bad.ir1\": expression node of 10 bytes, fewer than 28 at offset 259 <<<<<\n");
  // A source file that cannot be opened only loses its listing.
  EXPECT_EQ(dump({"m.ir1"}, out, &err), 0);
  EXPECT_EQ(err, "\n\n***** Cannot open source file \"m.c\" *****\n\n");
}

TEST_F(Dump, TheProgramRunsFromTheInstallation) {
  IrModule m("m.c");
  small_module(m);
  std::string path = write(m);
  platform::SpawnOptions o;
  // The file is given by its full path because this run does not go through dump and its change of
  // directory.
  o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / "irview").string(), path, "/G", "/U", "/B"};
  platform::RunResult r = platform::runProcess(o, 30000);
  EXPECT_EQ(r.status.code, 0);
  // Without -l and /N the label braces and number pairs of the short form are absent.
  EXPECT_NE(r.output.find("0003 ASSIGN x + x 200 (c8H) \n"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace velmora::tools
