// The object module the assembler writes, read back with the object-module
// library: header, sections, symbols, externals, loaded data, and what is
// left on disk when writing fails.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asm_context.h"
#include "asm_test_util.h"
#include "data.h"
#include "driver.h"
#include "items.h"
#include "listing.h"
#include "objlib.h"
#include "object_readback.h"
#include "objout.h"
#include "segdirectives.h"
#include "segments.h"
#include "span.h"
#include "symbols.h"

namespace fs = std::filesystem;
using namespace velmora::objlib;

namespace {

// Stands in for the program that normally hosts the object-module library, recording what the
// library reports so that a test can inspect it after reading. Fatal messages are collected and
// control returns to the library, so a test must check that fatals is empty before it trusts the
// rest.
class ReadBackHost : public OmHost {
 public:
  void fatal(OmContext& lib, int index) override { fatals.push_back(lib.fatal_text(index)); }
  void warning(OmContext& lib, int index, const char* text) override {
    warnings.push_back(lib.warning_text(index, text));
  }
  void exit_program(int) override {}
  void data_run(OmContext&, const DataRun& run) override {
    // The bytes from start up to, but not including, end are copied, so the record does not depend
    // on the library's buffer after the callback returns.
    runs.push_back({run.address, std::vector<uint8_t>(run.start, run.end)});
  }
  uint32_t function5(uint32_t a, uint32_t) override { return a; }
  void place_attribute21(OmContext&, OmVariable*) override {}

  struct Run {
    uint32_t address;
    std::vector<uint8_t> bytes;
  };
  std::vector<std::string> fatals, warnings;
  std::vector<Run> runs;
};

// Builds statements in cx_ through the small helpers below, then writes the object to path_ and
// reads it back. The order is fixed: add labels, code and data, call settle(), then
// write_object_file().
class ObjectOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("objout_test");
    // Console text goes to an anonymous temporary file outside dir_, so dir_ holds only what the
    // assembler writes there.
    out_ = std::tmpfile();
    cx_.out = out_;
    cx_.settings.cpu = 1;
    cx_.source_name = "prog.asm";
    set_output_names(cx_);
    path_ = (dir_ / "prog.obj").string();
  }
  void TearDown() override {
    std::fclose(out_);
    fs::remove_all(dir_);
  }

  // Returns the existing entry when the name is known, so repeated calls with one name work on the
  // same symbol.
  SymbolEntry* label(const std::string& name) {
    if (SymbolEntry* s = sym_lookup(cx_, name, SYM_UNDEFINED)) return s;
    return sym_add(cx_, name, SYM_UNDEFINED);
  }
  StatementRecord* code(std::vector<int> bytes) {
    // Byte i starts at bit 8 * i, so the second byte of an instruction begins at bit 8.
    for (size_t i = 0; i < bytes.size(); ++i) add_field(cx_, int(8 * i), 8, make_const(bytes[i]));
    close_item(cx_);
    return cx_.last_statement;
  }
  void data(std::vector<int> bytes) {
    // Entries only gather in data_list here; close_data turns the whole list into one statement.
    for (int b : bytes) cx_.data_list.push_back(DataEntry{1, 8, make_const(b)});
    close_data(cx_, DATA_BYTE, true);
  }
  // CALL to a label: opcode and a 16-bit address field, low byte first.
  void call(const std::string& target) {
    TokenValue rec;
    // The opcode and address fields are gathered in rec and applied together, before the item is
    // closed.
    add_pack_action(cx_, rec, make_const(0), make_const(7), make_const(0xCD));
    add_address_field(cx_, rec, make_symbol_ref(cx_, label(target)), 1);
    apply_pack_actions(cx_, rec, 0, 0);
    close_item(cx_);
  }
  void settle() {
    // The phase is changed before the statements are finalised, and no code may be added
    // afterwards.
    cx_.phase = AsmPhase::EndOfAssembly;
    finalise_statements(cx_, true);
  }

  fs::path dir_;
  std::string path_;
  AsmContext cx_;
  std::FILE* out_ = nullptr;
};

TEST_F(ObjectOutputTest, ModuleReadsBackWithSectionsSymbolsAndData) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  // Relocatable CODE: a public label, an external call and data.
  define_label_entry(cx_, label("START"), SCOPE_LOCAL);
  // START becomes public after a local definition and TABLE the other way round; both orders must
  // end with a global definition.
  define_label_entry(cx_, label("START"), SCOPE_PUBLIC);
  define_label_entry(cx_, label("EXT"), SCOPE_EXTERNAL);
  // Offsets in CODE: these two bytes take 0 and 1, the call 2 to 4, and TABLE's data 5 to 7. This
  // gives the size of 8 and the distance of 5 checked below.
  code({0x3E, 0x05});
  call("EXT");
  define_label_entry(cx_, label("TABLE"), SCOPE_PUBLIC);
  define_label_entry(cx_, label("TABLE"), SCOPE_LOCAL);
  data({1, 2, 3});
  // An absolute segment at 0x1000.
  make_org_segment(cx_, 0x1000);
  code({0x00, 0xC9});
  data({0xAA});
  settle();
  ASSERT_EQ(cx_.errors, 0) << "errors while settling";
  ASSERT_TRUE(write_object_file(cx_, path_));
  // The object is built under a temporary name carrying the process id, which must be gone after a
  // successful write.
  EXPECT_FALSE(fs::exists(path_ + ".tmp" + std::to_string(getpid())));

  ReadBackHost host;
  OmContext lib(host);
  lib.set_data_buffer_size(64);
  OmModule* m = lib.open_module(2, path_, "rb");
  ASSERT_NE(m, nullptr);
  // Part 9 is read before the others in every test here; the debug tests read part 4 where this
  // one reads part 3.
  for (int part : {9, 0, 1, 2, 3, 5}) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
  EXPECT_EQ(m->processor_name, "assembler");
  EXPECT_EQ(m->module_name, "prog.asm");
  EXPECT_EQ(m->mau_size, 8u);
  EXPECT_EQ(m->maus_per_address, 3u);
  // This is 1700000000 seconds after the Unix epoch in UTC, taken from SOURCE_DATE_EPOCH so that
  // the date does not depend on the clock.
  EXPECT_EQ(m->creation_date, "11/14/2023 22:13:20");

  SymbolEntry* code_seg = sym_lookup(cx_, "CODE", SYM_SEGMENT);
  // The absolute segment is still current, since nothing switched segments after make_org_segment.
  SymbolEntry* org_seg = cx_.current_segment;
  ASSERT_NE(m->section(code_seg->seg->index), nullptr);
  EXPECT_EQ(m->section(code_seg->seg->index)->name, "CODE");
  EXPECT_EQ(m->section(code_seg->seg->index)->size, 8u);
  EXPECT_EQ(m->section(org_seg->seg->index)->size, 3u);
  EXPECT_EQ(lib.local_space(m, 2)->name, "ROM");

  GlobalSymbol* start = lib.find_global_symbol("START");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->definition, nullptr);
  GlobalSymbol* table = lib.find_global_symbol("TABLE");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->definition, nullptr);
  EXPECT_EQ(table->definition->value - start->definition->value, 5u);
  GlobalSymbol* ext = lib.find_global_symbol("EXT");
  ASSERT_NE(ext, nullptr);
  // An external symbol is known by name and has a reference, but no definition.
  EXPECT_EQ(ext->definition, nullptr);
  EXPECT_EQ(ext->references.size(), 1u);

  // The absolute segment's bytes arrive at their address.
  bool found = false;
  for (const auto& r : host.runs)
    if (r.address == 0x1000) {
      found = true;
      // Two code bytes and one data byte come from separate statements yet must arrive as a single
      // run.
      EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x00, 0xC9, 0xAA}));
    }
  EXPECT_TRUE(found);
  lib.close_module(m);
}

TEST_F(ObjectOutputTest, SourceWithoutSegmentContentsHasOnlyTheFixedParts) {
  settle();
  ASSERT_TRUE(write_object_file(cx_, path_));
  std::ifstream f(path_, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // Guards front() and back() below, which are undefined on an empty vector.
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(bytes.front(), 0xE0);
  EXPECT_EQ(bytes.back(), 0xE1);
  ReadBackHost host;
  OmContext lib(host);
  OmModule* m = lib.open_module(2, path_, "rb");
  for (int part : {9, 0, 1, 2, 3, 5}) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty());
  EXPECT_TRUE(host.runs.empty());
  lib.close_module(m);
}

TEST_F(ObjectOutputTest, CallGraphReadsBack) {
  SymbolEntry* code_seg = sym_lookup(cx_, "CODE", SYM_SEGMENT);
  SymbolEntry* f = sym_add(cx_, "main", SYM_FRAME);
  // The frame refers to its segment by index, not by pointer.
  f->frame_segment = code_seg->seg->index;
  f->frame_calls.push_back(label("helper"));
  code({0xC9});
  settle();
  ASSERT_TRUE(write_object_file(cx_, path_));
  ReadBackHost host;
  OmContext lib(host);
  // Set before any part is read, so that the call records are collected on the way.
  lib.call_graph = true;
  OmModule* m = lib.open_module(2, path_, "rb");
  for (int part : {9, 0, 1, 2, 3, 5}) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
  // Only main is a frame; helper shows up merely as a name in its call list.
  ASSERT_EQ(lib.call_functions().size(), 1u);
  EXPECT_EQ(lib.call_functions()[0]->name, "main");
  EXPECT_EQ(lib.call_functions()[0]->calls, std::vector<std::string>{"helper"});
  lib.close_module(m);
}

TEST_F(ObjectOutputTest, AssemblerDebugBlocksWithDebugOn) {
  cx_.settings.debug = true;
  cx_.line_number = 3;
  define_label_entry(cx_, label("entry"), SCOPE_LOCAL);
  code({0x00});
  cx_.line_number = 4;
  code({0xC9});
  settle();
  ASSERT_TRUE(write_object_file(cx_, path_));
  std::ifstream f(path_, std::ios::binary);
  std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // Looks for a byte sequence anywhere in the file, so the checks below do not depend on absolute
  // positions.
  auto has = [&](std::vector<uint8_t> n) { return std::search(b.begin(), b.end(), n.begin(), n.end()) != b.end(); };
  EXPECT_TRUE(has({0xF8, 0x0A, 0x00, 0x08, 'p', 'r', 'o', 'g', '.', 'a', 's', 'm', 0x00, 0x00}));
  EXPECT_TRUE(has({0xF8, 0x0B, 0x00, 0x04, 'C', 'O', 'D', 'E', 0x00, 0x06, 0xD2, 0x06, 'C'}));
  // The label (NN 101 "entry") and the line of the second statement (NN 104).
  EXPECT_TRUE(has({0xF0, 0x65, 0x05, 'e', 'n', 't', 'r', 'y'}));
  EXPECT_TRUE(has({0xF0, 0x68, 0x00, 0xF1, 0xCE, 0x68, 0x00, 0x07, 0x04, 0x00,
                   'C',  0xE2, 0xCE, 0x68, 0xD2, 0x06, 0x90, 0x01, 0x90, 0xA5}));
  // The segment block ends with its size.
  EXPECT_TRUE(has({0xF9, 0x02, 0xF9}));
  ReadBackHost host;
  OmContext lib(host);
  OmModule* m = lib.open_module(2, path_, "rb");
  for (int part : {9, 0, 1, 2, 4, 5}) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
  lib.close_module(m);
}

// The assembler's debug part read as a list of events: "file:<name>" and
// "segment:<name>" for the blocks, "end" or "end:<size>" for their ends,
// "line:<line>@<offset>" for each line entry and, when asked, "name:<name>"
// for each named entry. Stops after the outer block.
std::vector<std::string> debug_events(const std::vector<uint8_t>& b, size_t at, bool names = false) {
  std::vector<std::string> events;
  // A byte up to 0x88 starts a number; anything higher is a code, which is how optional numbers
  // are recognised.
  auto is_number = [&]() { return at < b.size() && b[at] <= 0x88; };
  // Values below 0x80 are one byte. Otherwise the low part gives how many bytes follow, highest
  // first: 0x82 0x01 0x2C is 300, and 0x80 alone is 0. A truncated file makes at() throw instead
  // of reading past the end.
  auto number = [&]() -> uint32_t {
    uint8_t first = b.at(at++);
    if (first < 0x80) return first;
    uint32_t v = 0;
    for (int i = 0; i < first - 0x80; ++i) v = (v << 8) | b.at(at++);
    return v;
  };
  // A length byte followed by that many characters; length 0 gives an empty name.
  auto name = [&]() {
    size_t n = b.at(at++);
    std::string text(b.begin() + long(at), b.begin() + long(at + n));
    at += n;
    return text;
  };
  int depth = 0;
  while (at < b.size()) {
    uint8_t code = b[at++];
    if (code == 0xF8) {
      uint32_t type = number();
      // Fields that no event needs are still read, because skipping one would put every later read
      // out of step.
      number();
      std::string text = name();
      if (type == 10) {
        name();
        number();
        events.push_back("file:" + text);
      } else {
        number();
        number();
        // The section may be given as a reference, marked by 0xD2 before its number, or as a plain
        // number.
        if (b.at(at) == 0xD2) ++at;
        number();
        if (is_number()) number();
        events.push_back("segment:" + text);
      }
      ++depth;
    } else if (code == 0xF9) {
      // Segment blocks end with a size and file blocks without one; the next byte tells which it
      // is.
      events.push_back(is_number() ? "end:" + std::to_string(number()) : "end");
      if (--depth == 0) break;
    } else if (code == 0xF0) {
      number();
      std::string text = name();
      // Line entries also begin with a named record, but its name is empty, so they add no name
      // event.
      if (names && !text.empty()) events.push_back("name:" + text);
    } else if (code == 0xF1 && b.at(at) == 0xCE) {
      ++at;
      number();
      number();
      uint32_t attribute = number();
      std::vector<uint32_t> values;
      while (is_number()) values.push_back(number());
      if (attribute == 7) events.push_back("line:" + std::to_string(values.at(0)));
    } else if (code == 0xE2 && b.at(at) == 0xCE) {
      ++at;
      number();
      // R<section> 90 offset 90 +: the offset joins the last line entry.
      if (b.at(at) == 0xD2) {
        ++at;
        number();
        // Steps over the separator before the offset; the later step of 2 passes the closing
        // separator and operator, as in the bytes 90 01 90 A5.
        ++at;
        uint32_t offset = number();
        at += 2;
        // Searching from position 0 only makes rfind a prefix test, so offsets that follow some
        // other event are dropped.
        if (!events.empty() && events.back().rfind("line:", 0) == 0) events.back() += "@" + std::to_string(offset);
      } else {
        number();
      }
    } else {
      // The length of an unknown record cannot be told, so reading stops and "?" makes the
      // comparison fail.
      events.push_back("?");
      break;
    }
  }
  return events;
}

// Through vexaasm with -debug: lines of an included file sit in a nested
// file block, and a macro expansion's lines are those of its calling line,
// whether expansions are listed or not.
TEST_F(ObjectOutputTest, AssemblerDebugLinesFollowIncludesAndMacroCalls) {
  const std::vector<std::string> expected = {
      "file:main.asm", "segment:CODE", "line:1@0", "file:inc.asm", "segment:CODE", "line:1@1", "line:2@2", "end:7",
      "end",           "line:3@3",     "line:9@4", "line:9@5",     "line:10@6",    "end:7",    "end"};
  for (const char* listing : {" MACLIST\n", " NOMACLIST\n"}) {
    std::ofstream(dir_ / "main.asm") << " NOP\n INCLUDE inc.asm\n NOP\n"
                                     << listing << "TWO MACRO\n NOP\n NOP\n ENDMACRO\n TWO\n NOP\n";
    std::ofstream(dir_ / "inc.asm") << " NOP\n NOP\n";
    ASSERT_EQ(run_vexaasm(dir_, {"-cpu:VEXAP53", "-quiet", "-nolist", "-debug", "main.asm"}), 0) << listing;
    std::ifstream f(dir_ / "main.obj", std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> start = {0xF8, 0x0A, 0x00, 0x08, 'm', 'a', 'i', 'n', '.', 'a', 's', 'm'};
    // The debug part is found by its opening file block, so the events do not depend on the size
    // of the parts before it.
    auto it = std::search(b.begin(), b.end(), start.begin(), start.end());
    ASSERT_NE(it, b.end()) << listing;
    std::vector<std::string> events = debug_events(b, size_t(it - b.begin()));
    std::string shown;
    for (const auto& e : events) shown += e + " ";
    EXPECT_EQ(events, expected) << listing << shown;
    ASSERT_NO_FATAL_FAILURE(expect_object_reads_back<ReadBackHost>((dir_ / "main.obj").string(), {9, 0, 1, 2, 4, 5}));
  }
}

// Runs vexaasm with -debug on main.asm in the test's directory; the object
// file's bytes, empty when the run failed.
std::vector<uint8_t> assemble_with_debug(const fs::path& dir) {
  if (run_vexaasm(dir, {"-cpu:VEXAP53", "-quiet", "-nolist", "-debug", "main.asm"}) != 0) return {};
  std::ifstream f(dir / "main.obj", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Through vexaasm with -debug: a macro's local label shows as "$$" and its
// name, once per call, unless some macro's text (called or not) already
// holds that shown name in lower case; a left-out label takes no numbers.
TEST_F(ObjectOutputTest, AssemblerDebugNamesLeaveOutMacroLocalsNamedInMacroText) {
  std::ofstream(dir_ / "main.asm") << "start NOP\n"
                                   << "TWO MACRO\n$loop NOP\n$skip NOP\n$Case NOP\n ENDMACRO\n"
                                   << "ONE MACRO\n NOP ; see $$skip and $$Case\n ENDMACRO\n"
                                   << " TWO\n TWO\n";
  std::vector<uint8_t> b = assemble_with_debug(dir_);
  ASSERT_FALSE(b.empty());
  const std::vector<uint8_t> start = {0xF8, 0x0A, 0x00, 0x08, 'm', 'a', 'i', 'n', '.', 'a', 's', 'm'};
  auto it = std::search(b.begin(), b.end(), start.begin(), start.end());
  ASSERT_NE(it, b.end());
  std::vector<std::string> events = debug_events(b, size_t(it - b.begin()), true);
  std::string shown;
  for (const auto& e : events) shown += e + " ";
  // The names of the segment's block (the CPU's equate follows it).
  std::vector<std::string> names;
  auto segment_end =
      std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("end", 0) == 0; });
  // Stopping at the first end event keeps out names that belong to later blocks.
  for (auto e = events.begin(); e != segment_end; ++e)
    if (e->rfind("name:", 0) == 0) names.push_back(e->substr(5));
  // Sorting makes the check independent of the order in which the symbols were written.
  std::sort(names.begin(), names.end());
  // "$$Case" stays: the macro text holds it, but not in lower case.
  EXPECT_EQ(names, (std::vector<std::string>{"$$Case", "$$Case", "$$loop", "$$loop", "start"})) << shown;
  // A "?" would mean that the decoder stopped early and the counts covered only part of the block.
  EXPECT_EQ(std::count(events.begin(), events.end(), "?"), 0) << shown;
  // Five names take two numbers each from 101; the seven lines follow, the
  // last (117) with an empty name.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("line:", 0) == 0; }),
            7)
      << shown;
  const std::vector<uint8_t> last_line = {0xF0, 117, 0x00, 0xF1, 0xCE, 117};
  EXPECT_NE(std::search(b.begin(), b.end(), last_line.begin(), last_line.end()), b.end());
  // Had the two $skip labels taken two numbers each, the last line would be 121 rather than 117,
  // so 118 must not appear.
  const std::vector<uint8_t> beyond = {0xF0, 118, 0x00, 0xF1, 0xCE, 118};
  EXPECT_EQ(std::search(b.begin(), b.end(), beyond.begin(), beyond.end()), b.end());
  expect_object_reads_back<ReadBackHost>((dir_ / "main.obj").string(), {9, 0, 1, 2, 4, 5});
}

// The start address is written only when END names one.
TEST_F(ObjectOutputTest, StartAddressOnlyWhenEndNamesOne) {
  for (bool with_start : {false, true}) {
    SCOPED_TRACE(with_start);
    // Each round needs a fresh context, since statements and the start address would otherwise
    // carry over; the second object replaces the first at path_.
    AsmContext cx;
    cx.out = out_;
    cx.settings.cpu = 1;
    cx.source_name = "prog.asm";
    set_output_names(cx);
    make_org_segment(cx, 0x200);
    SymbolEntry* entry = sym_add(cx, "entry", SYM_UNDEFINED);
    add_field(cx, 0, 8, make_const(0x00));
    close_item(cx);
    // The label is defined after one byte at 0x200, so it lies at 0x201, which tells it apart from
    // the segment's own start.
    define_label_entry(cx, entry, SCOPE_LOCAL);
    add_field(cx, 0, 8, make_const(0xC9));
    close_item(cx);
    if (with_start) set_start_address(cx, make_symbol_ref(cx, entry));
    cx.phase = AsmPhase::EndOfAssembly;
    finalise_statements(cx, true);
    ASSERT_TRUE(write_object_file(cx, path_));
    ReadBackHost host;
    OmContext lib(host);
    OmModule* m = lib.open_module(2, path_, "rb");
    for (int part : {9, 0, 1, 2, 3, 5, 6}) lib.set_part(part, m);
    EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
    // The flag is checked in both rounds, but the value means something only when it is set.
    EXPECT_EQ(lib.start_address.set, with_start);
    if (with_start) {
      EXPECT_EQ(lib.start_address.value, 0x201u);
    }
    lib.close_module(m);
  }
}

TEST_F(ObjectOutputTest, ItemBitsPlacesFieldsMostSignificantBitFirst) {
  add_field(cx_, 0, 8, make_const(0xDD));
  // Bits count from the top of each byte: 5 in three bits is 101 and 0x1F fills the other five,
  // giving 10111111, or 0xBF.
  add_field(cx_, 8, 3, make_const(5));
  add_field(cx_, 11, 5, make_const(0x1F));
  add_field(cx_, 16, 8, make_const(0x7E));
  close_item(cx_);
  int end = 0;
  std::vector<uint8_t> b = item_bits(cx_, *cx_.last_statement, &end);
  // The end is the number of bits used, 24; the returned vector runs on with zero bytes past that
  // point.
  EXPECT_EQ(end, 24);
  EXPECT_EQ(b, (std::vector<uint8_t>{0xDD, 0xBF, 0x7E, 0, 0, 0}));
}

// A write error (a full disk, faked with a file-size limit) leaves no
// object, old or partial, under the temporary name, and answers false.
TEST_F(ObjectOutputTest, WriteFailureLeavesNoPartialObject) {
  // 400 items of four bytes make 1600 bytes of code, well above the 256-byte limit set below.
  for (int i = 0; i < 400; ++i) code({0x00, 0x01, 0x02, 0x03});
  settle();
  // The limit and the ignored signal last as long as the process, so the write is done in a child
  // and the other tests are unaffected.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default, exceeding the limit kills the process; with the signal ignored, the write fails
    // with an error that write_object_file can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {256, 256};
    setrlimit(RLIMIT_FSIZE, &lim);
    bool ok = write_object_file(cx_, path_);
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent. Code
    // 3 stands for the expected false result.
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Rules out a child killed by a signal, for which WEXITSTATUS would have no meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // Nothing else is created in this directory, so any entry at all is a leftover of the failed
  // write.
  for (const auto& e : fs::directory_iterator(dir_)) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
