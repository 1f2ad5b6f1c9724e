// Re-listing from a linker map: the map fixture's segment bases and
// external addresses appear in the listing, the banner says RELISTED, and
// no object file is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_context.h"
#include "assembly.h"
#include "asm_test_util.h"
#include "data.h"
#include "driver.h"
#include "items.h"
#include "listing.h"
#include "relist.h"
#include "segments.h"
#include "source.h"
#include "symbols.h"

namespace fs = std::filesystem;

namespace {

class RelistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    dir_ = make_temp_dir("relist_test");
    out_ = std::tmpfile();
    cx_.out = out_;
    cx_.settings.cpu = 1;
    std::ofstream f(dir_ / "prog.asm");
    f << "        XREF EXT\nstart:  LD A,5\n        CALL EXT\n        SEGMENT DATA\nvar:    DB 1,2,3\n";
    f.close();
    cx_.source_name = (dir_ / "prog.asm").string();
    set_output_names(cx_);
    cx_.listing_name = (dir_ / "prog.lst").string();
    cx_.object_name = "prog.obj";
    cx_.settings.relist = true;
    cx_.settings.map_file = (fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "relist.map").string();
    ASSERT_TRUE(open_source_file(cx_, cx_.source_name, true));
  }
  void TearDown() override {
    std::fclose(out_);
    fs::remove_all(dir_);
  }

  SymbolEntry* label(const std::string& name) {
    if (SymbolEntry* s = sym_lookup(cx_, name, SYM_UNDEFINED)) return s;
    return sym_add(cx_, name, SYM_UNDEFINED);
  }
  void at_line(int n) {
    cx_.line_number = n;
    ++cx_.lines_assembled;
  }
  // The statements of prog.asm, as assembly leaves them.
  void assemble() {
    at_line(1);
    define_label_entry(cx_, label("EXT"), SCOPE_EXTERNAL);
    at_line(2);
    define_label_entry(cx_, label("start"), SCOPE_LOCAL);
    add_field(cx_, 0, 8, make_const(0x3E));
    add_field(cx_, 8, 8, make_const(0x05));
    close_item(cx_);
    at_line(3);
    TokenValue rec;
    add_pack_action(cx_, rec, make_const(0), make_const(7), make_const(0xCD));
    add_address_field(cx_, rec, make_symbol_ref(cx_, label("EXT")), 1);
    apply_pack_actions(cx_, rec, 0, 0);
    close_item(cx_);
    at_line(4);
    switch_segment_by_name(cx_, "DATA", true);
    at_line(5);
    define_label_entry(cx_, label("var"), SCOPE_LOCAL);
    for (int v : {1, 2, 3}) cx_.data_list.push_back(DataEntry{1, 8, make_const(v)});
    close_data(cx_, DATA_BYTE, true);
    while (!cx_.files.empty()) close_source_file(cx_);
  }
  std::string console() { return stream_text(out_); }

  fs::path dir_;
  AsmContext cx_;
  std::FILE* out_ = nullptr;
};

TEST_F(RelistTest, ListingShowsMappedAddresses) {
  assemble();
  end_of_assembly(cx_);
  std::string lst = read_file(dir_ / "prog.lst");
  EXPECT_EQ(lst.rfind("Tarvane Vexa Macro Assembler Version 4.3 (19073001) RELISTED", 0), 0u) << lst;
  // CODE moved to 0x2000 (found under its old name), DATA to 0xC000, and
  // the external resolved to 0x3456.
  EXPECT_NE(lst.find("002000 3E05                A     2    start:  LD A,5\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("002002 CD 56 34            A     3            CALL EXT\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("00C000 010203              A     5    var:    DB 1,2,3\n"), std::string::npos) << lst;
  EXPECT_EQ(cx_.errors, 0) << console();
  EXPECT_FALSE(fs::exists(dir_ / "prog.obj"));
  EXPECT_FALSE(fs::exists("prog.obj"));
  EXPECT_EQ(relist_lookup(cx_, "EXT", false), 0u);  // the entries are released
}

TEST_F(RelistTest, MapLookupsAndTheOneCharacterEnd) {
  ASSERT_TRUE(read_linker_map(cx_));
  EXPECT_EQ(relist_lookup(cx_, "CODE", false), 0x2000u);
  EXPECT_EQ(relist_lookup(cx_, "DATA", false), 0xC000u);
  EXPECT_EQ(relist_lookup(cx_, "EXT", false), 0x3456u);
  // Reading stopped at the one-character name: LATER is not known.
  EXPECT_EQ(relist_lookup(cx_, "LATER", false), 0u);
  EXPECT_EQ(cx_.warnings, 0);
  EXPECT_EQ(relist_lookup(cx_, "NOWHERE", true), 0u);
  EXPECT_EQ(cx_.warnings, 1);
  EXPECT_NE(console().find("WARNING (582) Relist: Symbol NOWHERE not found in map file\n"), std::string::npos);
  free_map_entries(cx_);
}

TEST_F(RelistTest, MapIsOpenedReadOnly) {
  fs::path map = dir_ / "readonly.map";
  fs::copy_file(cx_.settings.map_file, map);
  fs::permissions(map, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  cx_.settings.map_file = map.string();
  // Root opens anything for update; the check that matters is that the
  // file is not changed and a read-only map is read at all.
  std::string before = read_file(map);
  ASSERT_TRUE(read_linker_map(cx_));
  EXPECT_EQ(read_file(map), before);
}

TEST_F(RelistTest, MapProblemsEndTheRelistingWithTheirMessages) {
  struct Case {
    std::string map_text;  // empty: no map file at all
    int errors, warnings;
    const char* message;
  } cases[] = {
      {"", 1, 0, "ERROR (581) Relist: Error opening map file "},
      {"nothing here\n", 0, 1, "WARNING (580) Relist: Error reading map file "},
      {"SEGMENTS WITHIN MODULES:\nModule: X (File: x.obj)\n", 0, 1,
       "WARNING (580) Relist: No entry found in map file for PROG.OBJ"},
      {"SEGMENTS WITHIN MODULES:\nModule: PROG (File: prog.obj)\n\n", 1, 0,
       "ERROR (580) Relist: Unexpected end of file encountered reading map file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    AsmContext cx;
    std::FILE* out = std::tmpfile();
    cx.out = out;
    cx.object_name = "prog.obj";
    fs::path map = dir_ / "case.map";
    fs::remove(map);
    if (!c.map_text.empty()) std::ofstream(map) << c.map_text;
    cx.settings.map_file = map.string();
    cx.phase = AsmPhase::EndOfAssembly;
    EXPECT_FALSE(read_linker_map(cx));
    EXPECT_EQ(cx.errors, c.errors);
    EXPECT_EQ(cx.warnings, c.warnings);
    std::string s = stream_text(out);
    EXPECT_NE(s.find(c.message), std::string::npos) << s;
    std::fclose(out);
  }
}

// A field whose final value no longer fits its width is shown all the same,
// with a warning that names the value and the width.
TEST_F(RelistTest, FinalValueTooWideForItsFieldIsWarned) {
  at_line(2);
  define_label_entry(cx_, label("start"), SCOPE_LOCAL);
  add_field(cx_, 0, 8, make_symbol_ref(cx_, label("start")));
  close_item(cx_);
  while (!cx_.files.empty()) close_source_file(cx_);
  end_of_assembly(cx_);
  EXPECT_EQ(cx_.errors, 0);
  EXPECT_EQ(cx_.warnings, 1);
  std::string lst = read_file(dir_ / "prog.lst");
  EXPECT_NE(lst.find("002000 00                  A     2    start:  LD A,5\n"
                     "-----WARNING (535) Expression  Range Error: Attempt to fit 2000H in 8 bit field\n"),
            std::string::npos)
      << lst;
}

TEST_F(RelistTest, ErrorsAbortTheRelisting) {
  assemble();
  cx_.errors = 1;
  end_of_assembly(cx_);
  EXPECT_FALSE(fs::exists(dir_ / "prog.lst"));
  EXPECT_NE(console().find("ERROR (583) Errors encountered, relist aborted"), std::string::npos);
}

// End to end: vexaasm -relist:<map> after a link moves CODE to the map's
// base and the external to its address, and writes no object.
TEST_F(RelistTest, VexaasmRelistsWithTheMap) {
  fs::path data = fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out";
  fs::copy_file(data / "jr.asm", dir_ / "jr.asm");
  fs::copy_file(data / "jr.map", dir_ / "jr.map");
  std::string console;
  const int status = run_vexaasm(dir_, {"-cpu:VEXAP53", "-relist:jr.map", "jr.asm"}, &console);
  EXPECT_TRUE(status == 0) << console;
  std::string lst = read_file(dir_ / "jr.lst");
  EXPECT_EQ(lst.rfind("Tarvane Vexa Macro Assembler Version 4.3 (19073001) RELISTED", 0), 0u) << lst;
  for (const char* line : {
           "004000 3E05                A     3    start:  LD A,5\n",
           "004083 C3 06 41            A     6    near:   JR far ",
           "004106 CD 56 34            A     8    far:    CALL ext\n",
           "004208 C3 89 41            A    12            JR back2 ",
       })
    EXPECT_NE(lst.find(line), std::string::npos) << line << "\n" << lst;
  EXPECT_FALSE(fs::exists(dir_ / "jr.obj"));
  EXPECT_EQ(read_file(dir_ / "jr.map"), read_file(data / "jr.map"));
}

}  // namespace
