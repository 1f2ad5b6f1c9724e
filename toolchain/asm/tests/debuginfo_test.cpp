// The compiler's debug directives written as the object's debug part: the
// three blocks read back through the object-module library, the function
// block type by storage class, and the fatal messages of malformed
// sequences (which leave no object behind).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "asm_context.h"
#include "asm_test_util.h"
#include "debuginfo.h"
#include "driver.h"
#include "items.h"
#include "listing.h"
#include "objlib.h"
#include "object_readback.h"
#include "objout.h"
#include "span.h"
#include "symbols.h"

namespace fs = std::filesystem;
using namespace velmora::objlib;

namespace {

// Records directives and code bytes straight into an assembler context, with no source text, then
// finalises the statements, writes the object and searches its raw bytes for expected record
// sequences. The order matters: record everything, call write(), then look at bytes() or
// console(). Malformed sequences surface in write(), not while they are recorded. The host class
// is handed to the read-back helper as its template argument; it ignores warnings and data and
// keeps the text of fatal messages. The last test takes its object from a vexaasm run instead.
class QuietHost : public OmHost {
 public:
  void fatal(OmContext& lib, int index) override { fatals.push_back(lib.fatal_text(index)); }
  void warning(OmContext&, int, const char*) override {}
  void exit_program(int) override {}
  void data_run(OmContext&, const DataRun&) override {}
  uint32_t function5(uint32_t a, uint32_t) override { return a; }
  void place_attribute21(OmContext&, OmVariable*) override {}
  std::vector<std::string> fatals;
};

// Holds one context, folder and console stream at a time. Looping tests call TearDown and SetUp
// themselves for each case; the framework's own first SetUp and last TearDown keep the pairs
// balanced.
class DebugInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("debuginfo_test");
    out_ = std::tmpfile();
    cx_ = std::make_unique<AsmContext>();
    cx_->out = out_;
    cx_->settings.cpu = 1;
    cx_->source_name = "dbg.asm";
    set_output_names(*cx_);
    path_ = (dir_ / "dbg.obj").string();
  }
  // The context outlives this call with its stream closed, so nothing may print through it until
  // SetUp replaces it.
  void TearDown() override {
    std::fclose(out_);
    fs::remove_all(dir_);
  }

  // The number stays in force until the next call, so several directives can share a line; fatal
  // messages quote it.
  void line(int n) { cx_->line_number = n; }
  // A literal 0 selects this overload: the exact integer match beats the conversion to a string
  // through a null pointer.
  void dir(int code, int32_t value) { record_debug_directive(*cx_, code, {}, make_const(value)); }
  void dir(int code, const std::string& name, int32_t value = 0) {
    record_debug_directive(*cx_, code, name, make_const(value));
  }
  // One call makes one item: byte i becomes an 8-bit field at bit 8*i, so {0x3E, 0x01} gives
  // fields at bits 0 and 8.
  void code(std::vector<int> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) add_field(*cx_, int(8 * i), 8, make_const(bytes[i]));
    close_item(*cx_);
  }
  // Plays the compiler's order for one function: the definition of _main closed by its endef, then
  // begin, label, code and end. The code is 1 + 2 + 1 = 4 bytes, the size the first test looks
  // for.
  void function(int klass) {
    line(1);
    dir(DBG_DEFINE, "_main");
    line(2);
    dir(DBG_CLASS, klass);
    line(3);
    dir(DBG_TYPE, 0x24);
    line(4);
    dir(DBG_ENDEF, 0);
    line(5);
    dir(DBG_BEGFUNC, "_main", 10);
    // The label is local for both classes, so a difference between the global and local block can
    // come only from the debug class.
    define_label_entry(*cx_, sym_add(*cx_, "_main", SYM_UNDEFINED), SCOPE_LOCAL);
    code({0x00});
    line(6);
    dir(DBG_LINE, 11);
    code({0x3E, 0x01});
    code({0xC9});
    line(7);
    dir(DBG_ENDFUNC, "_main", 12);
  }
  // A missing file gives an empty vector, so the searches fail instead of the read.
  std::vector<uint8_t> bytes() {
    std::ifstream f(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  // Shows that a sequence occurs, not where, how often or in what order relative to others.
  static bool contains(const std::vector<uint8_t>& hay, std::vector<uint8_t> needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
  }
  // Writes the object; the exit code when a fatal message ended the run.
  int write() {
    cx_->phase = AsmPhase::EndOfAssembly;
    // Stands outside the try block: only an exit raised while the object is written turns into a
    // return code.
    finalise_statements(*cx_, true);
    try {
      EXPECT_TRUE(write_object_file(*cx_, path_));
    } catch (const AsmExit& e) {
      return e.code;
    }
    return 0;
  }
  std::string console() { return stream_text(out_); }

  fs::path dir_;
  std::string path_;
  std::unique_ptr<AsmContext> cx_;
  std::FILE* out_ = nullptr;
};

TEST_F(DebugInfoTest, BlocksReadBackAndTheFunctionBlockFollowsTheClass) {
  for (int klass : {2, 3}) {
    SCOPED_TRACE(klass);
    // The framework has already run SetUp once, so that state is released before a new one is made
    // for this class.
    TearDown();
    SetUp();
    function(klass);
    ASSERT_EQ(write(), 0) << console();
    std::vector<uint8_t> b = bytes();
    // Type block, module block (BB 4 global / BB 6 local function), line block.
    EXPECT_TRUE(contains(b, {0xF8, 0x01, 0x00, 0x07, 'd', 'b', 'g', '.', 'a', 's', 'm'}));
    EXPECT_TRUE(contains(b, {0xF8, 0x03, 0x00}));
    // Names follow a length byte, here 5 for _main and 7 for dbg.asm above.
    EXPECT_TRUE(contains(b, {0xF8, uint8_t(klass == 2 ? 0x04 : 0x06), 0x00, 0x05, '_', 'm', 'a', 'i', 'n'}));
    EXPECT_TRUE(contains(b, {0xF8, 0x05, 0x00}));
    // The pointer type got index 256 (a pointer field of value 1: F2 20 CE 0).
    EXPECT_TRUE(contains(b, {0xF2, 0x82, 0x01, 0x00, 0xCE, 0x00, 0xF2, 0x20, 0xCE, 0x00}));
    // The function's size: BE 4 (NOP, LD A,1, RET).
    EXPECT_TRUE(contains(b, {0xF9, 0x04}));
    // Line 11 at offset 1 of CODE: ATN 0 0 7 11 0 'C', ASN 0 R6+1.
    EXPECT_TRUE(contains(
        b, {0xF1, 0xCE, 0x00, 0x00, 0x07, 0x0B, 0x00, 'C', 0xE2, 0xCE, 0x00, 0xD2, 0x06, 0x90, 0x01, 0x90, 0xA5}));
    // A fatal failure inside the helper only returns from the helper; the wrapper makes it end
    // this loop too.
    ASSERT_NO_FATAL_FAILURE(expect_object_reads_back<QuietHost>(path_, {9, 0, 1, 2, 4, 5}));
  }
}

TEST_F(DebugInfoTest, MalformedSequencesEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int32_t>> directives;  // code, value (names are "v", tags "t")
    // The newlines are part of the match: where the text ends without a line number, the closing
    // one proves that none was printed.
    const char* message;
  } cases[] = {
      {"class twice",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 2}, {DBG_CLASS, 3}, {DBG_TYPE, 4}, {DBG_ENDEF, 0}},
       "\nFatal Error (040410) Invalid Debug Class Directive at line 3\n"},
      {"two dimensions for one array field",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 2}, {DBG_DIM, 4}, {DBG_DIM, 5}, {DBG_TYPE, 0x64}, {DBG_ENDEF, 0}},
       "\nFatal Error (040403) Not all array dimensions were handled at line 5\n"},
      {"structure without a tag",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 2}, {DBG_TYPE, 0x28}, {DBG_ENDEF, 0}},
       "\nFatal Error (040404) Invalid structure id at line 3\n"},
      {"no type",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 2}, {DBG_ENDEF, 0}},
       "\nFatal Error (040401) Invalid Debug Directive: Expected type at line 3\n"},
      {"no endef",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 2}, {DBG_TYPE, 4}, {DBG_LINE, 9}},
       "\nFatal Error (040401) Invalid Debug Directive: Expected endef at line 4\n"},
      {"function after a class-1 definition",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 1}, {DBG_TYPE, 4}, {DBG_ENDEF, 0}, {DBG_BEGFUNC, 0}},
       "\nFatal Error (040406) Invalid Debug Directive Class\n"},
      {"unknown class",
       {{DBG_DEFINE, 0}, {DBG_CLASS, 7}, {DBG_TYPE, 4}, {DBG_ENDEF, 0}},
       "\nFatal Error (040407) Invalid Debug Class\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    int n = 0;
    for (const auto& [code, value] : c.directives) {
      line(++n);
      // Only these two codes carry a name here; the others go through the numeric overload.
      if (code == DBG_DEFINE || code == DBG_BEGFUNC) dir(code, "v", value);
      else dir(code, value);
    }
    // The code comes from the caught exit; a run that wrote its object would return 0.
    EXPECT_EQ(write(), -1);
    EXPECT_NE(console().find(c.message), std::string::npos) << console();
    EXPECT_FALSE(fs::exists(path_));
    // The console stream is not in this folder, so it must be empty; this also catches a partial
    // file left under another name.
    for (const auto& e : fs::directory_iterator(dir_)) ADD_FAILURE() << "left behind: " << e.path();
  }
}

TEST_F(DebugInfoTest, ArrayTypeUsesItsDimensionAndStructuresTheirTag) {
  line(1);
  // The value 4 is the structure's size and comes back as the last byte of its record below.
  dir(DBG_BEGREC, "point", 4);
  line(2);
  dir(DBG_DEFINE, "x");
  dir(DBG_VALUE, 0);
  dir(DBG_TYPE, 4);
  dir(DBG_ENDEF, 0);
  line(3);
  dir(DBG_ENDREC, "point");
  line(4);
  dir(DBG_DEFINE, "table");
  dir(DBG_CLASS, 3);
  dir(DBG_DIM, 10);
  // 0x64 is an array field (0x60) over type 4 and uses up the one dimension given before it; a
  // second dimension would be fatal.
  dir(DBG_TYPE, 0x64);
  dir(DBG_ENDEF, 0);
  line(5);
  dir(DBG_DEFINE, "origin");
  dir(DBG_CLASS, 3);
  // The tag must come before the type: a structure type without one ends the run with "Invalid
  // structure id".
  dir(DBG_TAG, "point");
  dir(DBG_TYPE, 8);
  dir(DBG_ENDEF, 0);
  ASSERT_EQ(write(), 0) << console();
  std::vector<uint8_t> b = bytes();
  // The array: F2 60 CE 0 and ASN 0 with the dimension 10.
  EXPECT_TRUE(contains(b, {0xF2, 0x60, 0xCE, 0x00, 0xE2, 0xCE, 0x00, 0x0A}));
  // The structure: TY 256 (its tag), NN 101 "point", F2 8 CE 101, size 4.
  EXPECT_TRUE(contains(b, {0xF2, 0x82, 0x01, 0x00, 0xCE, 0x00, 0xF0, 0x65, 0x05, 'p',  'o',
                           'i',  'n',  't',  0xF2, 0x08, 0xCE, 0x65, 0xE2, 0xCE, 0x65, 0x04}));
  // "origin" refers to the structure by the tag's index.
  EXPECT_TRUE(contains(b, {0x06, 'o', 'r', 'i', 'g', 'i', 'n', 0xF1, 0xCE}));
}

// The compiler's directives through vexaasm: the function block and the
// line of LD A,1 reach the object, which reads back.
TEST_F(DebugInfoTest, VexaasmWritesTheCompilersDebugPart) {
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "cdebug.asm", dir_ / "cdebug.asm");
  ASSERT_EQ(run_vexaasm(dir_, {"-cpu:VEXAP53", "-quiet", "-nolist", "cdebug.asm"}), 0);
  // bytes() reads path_, so it must point at the object vexaasm wrote rather than the name chosen
  // in SetUp.
  path_ = (dir_ / "cdebug.obj").string();
  std::vector<uint8_t> b = bytes();
  EXPECT_TRUE(contains(b, {0xF8, 0x04, 0x00, 0x05, '_', 'm', 'a', 'i', 'n'}));
  EXPECT_TRUE(contains(
      b, {0xF1, 0xCE, 0x00, 0x00, 0x07, 0x0B, 0x00, 'C', 0xE2, 0xCE, 0x00, 0xD2, 0x06, 0x90, 0x01, 0x90, 0xA5}));
  expect_object_reads_back<QuietHost>(path_, {9, 0, 1, 2, 3, 4, 5});
}

}  // namespace
