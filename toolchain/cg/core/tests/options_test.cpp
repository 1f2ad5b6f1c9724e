// Pass options, "Vexa.ini" and diagnostics with their message control.
#include <filesystem>
#include <fstream>

#include "cg_fixture.h"

namespace velmora::cg {
namespace {

using Options = testing::CgFixture;

TEST_F(Options, ConfigurationLines) {
  struct Case {
    const char* text;
    int key;
    int32_t value;
  } cases[] = {
      {"intsize = 0x20\n", key::IntSize, 32},
      {"ShortSize=010 ; octal\n", key::ShortSize, 8},
      {"LongSize=\n", key::LongSize, 0},
      {"charsize=12", key::CharSize, 8},             // a last line without its line end: ignored
      {"Bitfield_Size=8\n", key::BitfieldSize, 32},  // not a key: bad syntax
      {"; FloatSize=1\n", key::FloatSize, 32},
      {"FloatSize 1\n", key::FloatSize, 32},
      {"DoubleSize=abc\n", key::DoubleSize, 0},
  };
  std::string path = (std::filesystem::temp_directory_path() / ("vexa-ini-" + std::to_string(getpid()))).string();
  for (const Case& c : cases) {
    load_config_defaults(cx);
    std::ofstream(path, std::ios::binary) << c.text;
    read_config_file(cx, path);
    EXPECT_EQ(cx.keys[c.key], c.value) << c.text;
  }
  std::ofstream(path, std::ios::binary) << "IntSize=24\nNoSuchKey=1\nBad Key=2\n";
  EXPECT_EQ(read_config_file(cx, path), 6);
  EXPECT_EQ(cx.target.IntSize, 24);
  std::filesystem::remove(path);
  EXPECT_EQ(read_config_file(cx, path), -2);
}

TEST_F(Options, OptionListsSetSwitchesAndTheHeaderText) {
  std::string text;
  apply_option_list(cx, "48,13,14,5:24,15:/var/build,231:DISABLE 431,", &text);
  EXPECT_EQ(text, "-debug -optsize -optspeed -intsize=24 -tempath=/var/build ");
  EXPECT_EQ(cx.sw.debug, 1);
  EXPECT_EQ(cx.sw.optSize, 0);
  EXPECT_EQ(cx.sw.optSpeed, 1);
  EXPECT_EQ(cx.keys[key::IntSize], 24);
  EXPECT_EQ(cx.sw.tempFolder, "/var/build/");
  apply_option_list(cx, "14,13", nullptr);
  EXPECT_EQ(cx.sw.optSize, 1);
  EXPECT_EQ(cx.sw.optSpeed, 0);
  apply_option_list(cx, "52:large,155:rom,5:abc,218,", nullptr);
  EXPECT_EQ(cx.sw.model, 3);
  EXPECT_EQ(cx.sw.constInRam, 0);
  EXPECT_EQ(cx.keys[key::IntSize], 24);  // not a number: unchanged
  EXPECT_EQ(cx.keys[key::ReduceOptimization], 1);
  EXPECT_EQ(cx.keys[key::InstructionScheduling], 0);
  // TRACE3 turns the code generator's traces on and adds nothing to the header.
  EXPECT_EQ(cx.sw.trace, 0);
  text.clear();
  apply_option_list(cx, "25,", &text);
  EXPECT_EQ(cx.sw.trace, 1);
  EXPECT_EQ(text, "");

  struct Fatal {
    const char* list;
    int status;
    const char* text;
  } fatal[] = {
      {"2:abc,", -1, "\n***** Illegal cache size 4096 *****\n"},
      {"2:0,", -1, "\n***** Illegal cache size 0 *****\n"},
      {"52:x,", 1, "***** Illegal argument \"x\" to \"-model\" switch *****\n"},
      {"155:flash,", 1, "***** Illegal argument \"flash\" to \"-const\" switch *****\n"},
      {"27:big,", 3, "\n***** Illegal string table size *****\n"},
  };
  for (const Fatal& f : fatal) {
    size_t before = console().size();
    EXPECT_EQ(exit_status([&] { apply_option_list(cx, f.list, nullptr); }), f.status) << f.list;
    EXPECT_EQ(console().substr(before), f.text) << f.list;
  }
}

TEST_F(Options, MessageControlFiltersWarnings) {
  cx.line = 7;
  diagnostic(cx, 31, 1);
  EXPECT_EQ(cx.warnings, 1);
  apply_option_list(cx, "231:DISABLE 431,", nullptr);
  diagnostic(cx, 31, 1);
  EXPECT_EQ(cx.warnings, 1);
  apply_option_list(cx, "231:PUSH,231:ERROR 431,", nullptr);
  diagnostic(cx, 31, 1);
  EXPECT_EQ(cx.errors, 1);
  apply_option_list(cx, "231:POP,231:POP,231:POP,", nullptr);  // the base level stays
  diagnostic(cx, 31, 1);
  EXPECT_EQ(cx.errors, 1);
  EXPECT_EQ(cx.warnings, 1);
  apply_option_list(cx, "231:ONCE 404,", nullptr);
  diagnostic(cx, 4, 1, "300");
  diagnostic(cx, 4, 1, "301");
  EXPECT_EQ(cx.warnings, 2);
  apply_option_list(cx, "233,231:enable 404,", nullptr);  // lower case matches nothing, but warnings go on
  EXPECT_EQ(cx.sw.warnings, 1);
  apply_option_list(cx, "233,", nullptr);
  diagnostic(cx, 20, 1);
  EXPECT_EQ(cx.warnings, 2);
  diagnostic(cx, 24, 0);  // errors are never filtered
  EXPECT_EQ(cx.errors, 2);
  EXPECT_EQ(console(),
            "t.c(7) : WARNING (431) Too many temporaries; CSE optimization disabled for this function.\n"
            "t.c(7) : ERROR (431) Too many temporaries; CSE optimization disabled for this function.\n"
            "t.c(7) : WARNING (404) Constant value 300 out of range\n"
            "t.c(7) : ERROR (424) Division by zero\n");
}

TEST_F(Options, FatalsAndInternalErrorsEndTheRun) {
  cx.line = 12;
  EXPECT_EQ(exit_status([&] { internal_error(cx, 12, 5); }), -1);
  EXPECT_EQ(exit_status([&] { diagnostic(cx, 29, 2, "out.src"); }), -1);
  EXPECT_EQ(exit_status([&] { diagnostic(cx, 3, 2, "x"); }), -1);
  EXPECT_EQ(console(),
            "Internal Error(1205) On line 12 of \"t.c\"\n"
            "Fatal Error: Could not open file out.src\n"
            "\n\nFATAL internal error.  Compiler cannot continue.\n");
}

}  // namespace
}  // namespace velmora::cg
