// A simulator session as a host drives it, through the exports of
// bin/vexasim.so only: images loaded by upload_target, breakpoints, command
// records (profiling, trace, stimulus files, memory as text) executed by
// DoCommand and by a command thread, and peripheral models loaded by name.
// The bundled example is assembled and linked by the real tools first.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_tool.h"
#include "event.h"
#include "obrecords.h"
#include "process.h"
#include "sim_library.h"
#include "tokens.h"

namespace {

namespace fs = std::filesystem;
namespace platform = velmora::platform;

std::vector<std::string> messages;
void collect(const char* text) { messages.emplace_back(text); }
bool logged(const std::string& text) {
  for (const auto& m : messages)
    if (m == text) return true;
  return false;
}

// A command record under construction: the header, then the arguments
// packed in order. Texts, buffers and words are kept here and passed as
// tokens.
class Command {
 public:
  explicit Command(uint32_t code) : bytes_(sizeof(SimCommand), 0) {
    SimCommand h{};
    h.code = code;
    h.reserved1 = 1;
    std::memcpy(bytes_.data(), &h, sizeof h);
  }
  Command& w(uint16_t v) { return raw(&v, 2); }
  Command& d(uint32_t v) { return raw(&v, 4); }
  Command& t(const std::string& text) {
    texts_.push_back(text);
    return d(platform::issueToken(texts_.back().c_str()));
  }
  Command& o() {
    buffers_.emplace_back(8192, '\0');
    return d(platform::issueToken(buffers_.back().data()));
  }
  Command& p() {
    words_.push_back(0xDEADBEEF);
    return d(platform::issueToken(&words_.back()));
  }
  // The record, its size the arguments' end unless given.
  SimCommand* record(uint32_t size = 0) {
    SimCommand* r = reinterpret_cast<SimCommand*>(bytes_.data());
    r->size = size ? size : uint32_t(bytes_.size());
    return r;
  }
  std::string out(size_t i = 0) const { return i < buffers_.size() ? buffers_[i].data() : ""; }
  uint32_t word(size_t i = 0) const { return words_[i]; }

 private:
  Command& raw(const void* v, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(v);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  std::vector<uint8_t> bytes_;
  std::deque<std::string> texts_;
  std::deque<std::vector<char>> buffers_;
  std::deque<uint32_t> words_;
};

struct Session : ::testing::Test {
  SimLibrary sim{"vexasim.so"};
  fs::path dir;

  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    std::string tmpl = (fs::temp_directory_path() / "sim-session-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    messages.clear();
    sim.set_stat_callback(collect);
    sim.init_target("VexaR26", "50");
    messages.clear();
  }
  void TearDown() override {
    sim.terminate_target();
    fs::remove_all(dir);
  }

  std::string run(Command& c, uint32_t size = 0) {
    sim.DoCommand(c.record(size));
    return c.out();
  }
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  uint32_t hl() { return sim.reg(kHL); }
  uint32_t pc() { return sim.reg(kPC); }

  // The bundled example, assembled and linked into .hex, .srec and .lod.
  void buildExample() {
    if (!fs::exists(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexalink")) GTEST_SKIP() << "no assembler and linker built";
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src" / "examples" / "sum";
    fs::copy_file(example / "sum.asm", dir / "sum.asm");
    std::ifstream in(example / "sum.lnk");
    std::string lnk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = lnk.find("-FORMAT=INTEL,OMF695");
    ASSERT_NE(at, std::string::npos);
    lnk.insert(at + std::strlen("-FORMAT=INTEL,OMF695"), ",SREC");
    file("sum.lnk", lnk);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"vexaasm", "-cpu:VexaR26", "-quiet", "sum.asm"},
          std::vector<std::string>{"vexalink", "@sum.lnk"}}) {
      ASSERT_NO_FATAL_FAILURE(simtest::runBuildTool(argv, dir));
    }
  }
};

constexpr uint32_t kHaltAt = 0x25;  // the example's HALT

// Done as a new user would: each image of the example loads, runs from
// reset to a breakpoint at its HALT and leaves the sum in HL.
TEST_F(Session, ExampleLoadsInEachKindAndStopsAtItsHalt) {
  ASSERT_NO_FATAL_FAILURE(buildExample());
  if (IsSkipped()) return;
  const struct {
    const char* name;
    uint32_t kind;
    const char* banner;
  } images[] = {{"sum.srec", 0, "Loading S-Record file \"%s\"\r"},
                {"sum.hex", 1, "Loading Intel Hex-Record file \"%s\"\r"},
                {"sum.lod", 2, "Loading IEEE-695 Absolute file \"%s\"\r"}};
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    sim.init_target("VexaR26", "50");  // memory zeroed again
    messages.clear();
    const std::string path = (dir / image.name).string();
    sim.upload_target(path.c_str(), image.kind);
    char banner[512];
    std::snprintf(banner, sizeof banner, image.banner, path.c_str());
    ASSERT_EQ(messages, std::vector<std::string>{banner});
    sim.set_bp_target(kHaltAt, 0, 0);
    sim.reset_target();
    EXPECT_EQ(sim.resume_target(), 1);
    EXPECT_EQ(pc(), kHaltAt);
    EXPECT_EQ(hl(), 0x0004D8u);
    EXPECT_EQ(sim.get(0xFFA00F, 3), (std::vector<uint8_t>{0xD8, 0x04, 0x00}));
    sim.cancel_bp_target(kHaltAt);
  }
}

// Profiling over the subroutine and a trace of the copy, read back as text.
TEST_F(Session, ProfileAndTraceOfTheExample) {
  ASSERT_NO_FATAL_FAILURE(buildExample());
  if (IsSkipped()) return;
  sim.upload_target((dir / "sum.hex").string().c_str(), 1);
  sim.set_bp_target(kHaltAt, 0, 0);
  Command region(84);
  run(region.t("C#000026").t("C#000039"));
  Command on(25);
  run(on);
  // The trace: the clocks that fetch from the LDIR of the copy (at 000015h)
  // up to the call, while the copy's memory cycles run.
  Command trace(83);
  run(trace.w(0).t("C#000015").t("C#00001C").w(0));
  sim.reset_target();
  sim.resume_target();
  Command off(26);
  run(off.p());
  Command first(67);
  const std::string text = run(first.o());
  ASSERT_EQ(text.size(), 26u) << text;
  EXPECT_EQ(text.substr(0, 18), "C#000026 C#000039 ");
  const uint32_t counted = uint32_t(std::stoul(text.substr(18), nullptr, 16));
  EXPECT_GT(counted, 100u);
  EXPECT_EQ(off.word(), counted);  // the only region took every counted clock
  Command next(68);
  EXPECT_EQ(run(next.o()), "");

  // Every read of the copy shows its data-space address, every write the
  // low 16 bits of the one it wrote.
  Command rewind(65);
  std::string line = run(rewind.w(0).o());
  std::string all;
  for (int i = 0; i < 200 && !line.empty(); ++i) {
    all += line;
    Command more(66);
    line = run(more.w(0).o());
  }
  for (int k = 0; k < 15; ++k) {
    char read[32], write[32];
    std::snprintf(read, sizeof read, " (%lx)=>", 0x8000003Aul + k);
    std::snprintf(write, sizeof write, " (%lX)<=", 0xA000ul + k);
    EXPECT_NE(all.find(read), std::string::npos) << read << "\n" << all;
    EXPECT_NE(all.find(write), std::string::npos) << write << "\n" << all;
  }
  EXPECT_NE(all.find(" TIME="), std::string::npos);
  sim.cancel_bp_target(kHaltAt);
}

// The command thread: a run to an address ends with doneEvent and then
// acknowledgeEvent, a command that does not run only acknowledges, and a
// run of JR $ ends when the host stops it.
TEST_F(Session, CommandThreadRunsAndStops) {
  sim.put(0x000000, {0x00, 0x00, 0x00, 0x76, 0x18, 0xFE});  // NOPs, HALT, JR $
  sim.reset_target();
  platform::Event command(platform::Event::Reset::Automatic), acknowledge(platform::Event::Reset::Automatic),
      done(platform::Event::Reset::Manual);
  Command c(15);
  c.t("C#000003");
  SimCommand* r = c.record();
  r->commandEvent = platform::issueToken(&command);
  r->acknowledgeEvent = platform::issueToken(&acknowledge);
  r->doneEvent = platform::issueToken(&done);
  int result = 99;
  std::thread thread([&] { result = sim.DriverThreadEntry(r); });
  command.set();
  ASSERT_TRUE(acknowledge.wait(10000));
  EXPECT_TRUE(done.isSet());
  EXPECT_EQ(pc(), 3u);
  done.reset();

  r->code = 25;  // profiling on: the processor does not stop
  command.set();
  ASSERT_TRUE(acknowledge.wait(10000));
  EXPECT_FALSE(done.isSet());

  // A run to an address that is never reached: JR $ at 4 runs until the
  // host stops it from its own thread.
  sim.set_register_target(0, kPC, 4);
  const std::string far = "C#001000";
  const uint32_t farToken = platform::issueToken(far.c_str());
  r->code = 15;
  std::memcpy(reinterpret_cast<uint8_t*>(r) + sizeof(SimCommand), &farToken, 4);
  command.set();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acknowledge.wait(0));
  sim.stop_target();
  ASSERT_TRUE(acknowledge.wait(10000));
  EXPECT_TRUE(done.isSet());
  EXPECT_EQ(pc(), 4u);

  // Done and then a command: the thread ends, errorFlag untouched.
  command.set();
  thread.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r->errorFlag, 0u);
  EXPECT_EQ(sim.DriverThreadEntry(nullptr), -1);
}

TEST_F(Session, CommandRecordEdges) {
  // Code 26 in 38 bytes: two bytes short; the overflow is the only effect.
  Command off(26);
  off.p();
  testing::internal::CaptureStdout();
  sim.DoCommand(off.record(38));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Internal Error -- Message Buffer Overflow:  2 bytes");
  EXPECT_EQ(off.record(38)->errorFlag, 1u);
  EXPECT_EQ(off.word(), 0xDEADBEEFu);
  // Later commands on the flagged record do nothing.
  testing::internal::CaptureStdout();
  sim.DoCommand(off.record());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(off.word(), 0xDEADBEEFu);

  Command irq(33);
  run(irq.t(file("irq.txt", "100")).w(1).w(6));
  EXPECT_EQ(messages, std::vector<std::string>{"Interrupt must be in [0..5]."});
  Command enable(34);
  run(enable.t((dir / "irq.txt").string()));
  EXPECT_TRUE(logged("Interrupt file \"" + (dir / "irq.txt").string() + "\" not defined"));

  sim.set_register_target(0, kADL, 0);
  Command mode(0);
  run(mode.w(1).w(2).w(3).w(4).w(5).p().t("ADL=1"));
  EXPECT_EQ(sim.reg(kADL), 0u);
  EXPECT_EQ(mode.word(), 0xDEADBEEFu);

  Command none(7);
  none.d(1234);
  SimCommand* r = none.record();
  r->cursor = 99;
  sim.DoCommand(r);
  EXPECT_EQ(r->cursor, 36u);
  EXPECT_EQ(r->errorFlag, 0u);

  // A token that names nothing: the command does nothing.
  Command lost(21);
  lost.d(0x80001234).d(0x7FFFFFF0);
  sim.DoCommand(lost.record());
  EXPECT_EQ(lost.record()->errorFlag, 0u);
}

TEST_F(Session, AddressTextsAndMemoryAsText) {
  Command format(21);
  EXPECT_EQ(run(format.d(0x80001234).o()), "D#001234");
  Command parse(22);
  run(parse.t("d#12").p());
  EXPECT_EQ(parse.word(), 0x80000012u);
  Command add(23);
  EXPECT_EQ(run(add.o().t("D#FFFFFE").t("4")), "D#000002");
  Command sub(24);
  EXPECT_EQ(run(sub.o().t("E#0001").t("2")), "E#FFFF");

  sim.put(0x100, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC1}, 0);
  Command floats(55);
  EXPECT_EQ(run(floats.t("D#000100").o().w(2)), "1.0 -10.0");
  Command fill(75);
  run(fill.t("D#000200").t("2.5 -0.125").w(2));
  EXPECT_EQ(sim.get(0x200, 8), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x00, 0xBE}));
  Command words(72);
  run(words.t("D#000300").t("1234 ABCD").w(2));
  EXPECT_EQ(sim.get(0x300, 4), (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
  Command fifth(91);
  run(fifth.t("D#000310").t("xxxx5678").w(1));
  EXPECT_EQ(sim.get(0x310, 2), (std::vector<uint8_t>{0x78, 0x56}));
  Command dump(52);
  EXPECT_EQ(run(dump.t("D#000300").o().w(2)), "1234 ABCD");
  Command pointer(57);
  sim.put(0x400, {0x56, 0x34, 0x12, 0x00}, 0);
  EXPECT_EQ(run(pointer.t("D#000400").o().w(1)), "C#123456");
  Command setPc(70);
  run(setPc.t("C#000400"));
  Command pcText(50);
  EXPECT_EQ(run(pcText.o()), "C#000400");
}

// Breakpoints: pass counts, one-shot entries, the full table, and two
// entries at one address.
TEST_F(Session, BreakpointsCountPassesAndFreeOneShots) {
  sim.put(0x000000, {0x00, 0x00, 0x18, 0xFC});  // NOP at 0, 1; JR 0
  auto runUntilStop = [&] {
    sim.resume_target();
    return pc();
  };
  sim.reset_target();
  sim.set_bp_target(1, 2, 0);
  uint32_t before = sim.cycles();
  EXPECT_EQ(runUntilStop(), 1u);
  const uint32_t firstHit = sim.cycles() - before;
  EXPECT_EQ(runUntilStop(), 1u);  // every later arrival hits
  sim.cancel_bp_target(1);

  sim.set_bp_target(2, 0, 1);  // one shot
  EXPECT_EQ(runUntilStop(), 2u);
  sim.set_bp_target(1, 0, 0);
  EXPECT_EQ(runUntilStop(), 1u);  // the one-shot is gone
  sim.cancel_bp_target(1);
  EXPECT_GT(firstHit, 0u);

  messages.clear();
  for (int i = 0; i < 64; ++i) sim.set_bp_target(0x1000 + uint32_t(i), 0, 0);
  sim.set_bp_target(0x2000, 0, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Too many breakpoints!"});
  sim.cancel_bp_target(0x1005);
  sim.cancel_bp_target(0x1006);
  sim.set_bp_target(1, 0, 0);
  sim.set_bp_target(1, 5, 0);
  EXPECT_EQ(runUntilStop(), 1u);
  sim.cancel_bp_target(1);  // frees the first; the second still counts
  for (int i = 0; i < 5; ++i) EXPECT_EQ(runUntilStop(), 1u);
}

TEST_F(Session, ImageLoaderRecords) {
  // Intel hex: segment and linear bases, data after the end record unread,
  // a blank line, a wrong checksum.
  sim.upload_target(file("a.hex",
                         ":020000020100FB\n:0100000011EE\n:02000004000BEF\n:0100000022DD\n"
                         ":00000001FF\n:0100000033CC\n")
                        .c_str(),
                    1);
  EXPECT_EQ(sim.get(0x1000, 1, 1), std::vector<uint8_t>{0x11});
  EXPECT_EQ(sim.get(0x0B0000, 1, 1), std::vector<uint8_t>{0x22});  // not the 33h after the end
  messages.clear();
  sim.upload_target(file("b.hex", ":01002000449B\n\n:0100210055\n").c_str(), 1);
  EXPECT_TRUE(logged("File contains invalid hex records"));
  EXPECT_EQ(sim.get(0x20, 2, 1), (std::vector<uint8_t>{0x44, 0x00}));
  messages.clear();
  sim.upload_target(file("c.hex", ":0100300066FF\n").c_str(), 1);
  EXPECT_TRUE(logged("Checksum error: ff vs. 69"));
  // What follows a record's fields (blanks, a tab, before a CR LF line end
  // too) is not read, in either format.
  messages.clear();
  sim.upload_target(file("t.hex", ":010050007738  \r\n:010051008826\t\n:00000001FF \n").c_str(), 1);
  sim.upload_target(file("t.srec", "S1050060ABCD22 \r\nS90300609C  \n").c_str(), 0);
  EXPECT_FALSE(logged("File contains invalid hex records"));
  EXPECT_FALSE(logged("File contains invalid S-records"));
  EXPECT_EQ(messages.size(), 2u);  // the two banners
  EXPECT_EQ(sim.get(0x50, 2, 1), (std::vector<uint8_t>{0x77, 0x88}));
  EXPECT_EQ(sim.get(0x60, 2, 1), (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(pc(), 0x60u);
  // S-records: data, a start address, type 5, the checksum text.
  messages.clear();
  sim.upload_target(file("a.srec", "S1050040ABCD42\nS9030040BC\n").c_str(), 0);
  EXPECT_EQ(sim.get(0x40, 2, 1), (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(pc(), 0x40u);
  sim.upload_target(file("b.srec", "S5030001FB\n").c_str(), 0);
  EXPECT_TRUE(logged("File contains invalid S-records"));
  messages.clear();
  sim.upload_target(file("c.srec", "S1040050EEFF\n").c_str(), 0);
  EXPECT_TRUE(logged("Checksum error: ff vs. bd"));
  messages.clear();
  sim.upload_target((dir / "missing.srec").string().c_str(), 0);
  EXPECT_TRUE(logged("Can't open file " + (dir / "missing.srec").string() + "!"));
}

// An IEEE 695 absolute file built here: header, the eight part offsets, one
// section, a data part and an optional trailer.
std::string ieeeFile(const std::vector<uint8_t>& data, bool trailer, uint32_t start = 0) {
  std::vector<uint8_t> f = {0xE0, 0x01, 'Z', 0x01, 'm', 0xEC, 0x08, 0x01, 0xCC};
  const size_t offsets = f.size();
  for (int i = 0; i < 8; ++i) f.insert(f.end(), {0xE2, 0xD7, uint8_t(i), 0x84, 0, 0, 0, 0});
  auto setPart = [&](int i, size_t at) {
    for (int k = 0; k < 4; ++k) f[offsets + size_t(i) * 8 + 4 + size_t(k)] = uint8_t(at >> (8 * (3 - k)));
  };
  setPart(2, f.size());
  f.insert(f.end(),
           {0xE6, 0x01, 0xC1, 0xD3, 0xD0, 0x01, 'C', 0x00, 0x00, 'C', 0xE2, 0xCC, 0x01, 0x00, 0xE2, 0xC6, 0x01, 0x01});
  setPart(5, f.size());
  f.insert(f.end(), data.begin(), data.end());
  if (trailer) {
    setPart(6, f.size());
    f.insert(f.end(),
             {0xE2, 0xC7, 0x84, uint8_t(start >> 24), uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start)});
  }
  return std::string(f.begin(), f.end());
}

std::vector<uint8_t> loadRecord(uint32_t address, uint32_t units, uint8_t value, uint32_t repeat = 0) {
  std::vector<uint8_t> r = {
      0xE2, 0xD0, 0x01, 0x84, uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
  if (repeat)
    r.insert(r.end(),
             {0xF7, 0x84, uint8_t(repeat >> 24), uint8_t(repeat >> 16), uint8_t(repeat >> 8), uint8_t(repeat)});
  r.push_back(0xED);
  if (units >= 0x80) r.push_back(0x81);
  r.push_back(uint8_t(units));
  r.insert(r.end(), units, value);
  return r;
}

TEST_F(Session, IeeeAbsoluteRecords) {
  const std::string path = (dir / "a.lod").string();
  sim.upload_target(file("a.lod", ieeeFile(loadRecord(0x100, 127, 0x5A), true, 0x100)).c_str(), 2);
  EXPECT_EQ(sim.get(0x100, 127, 1), std::vector<uint8_t>(127, 0x5A));
  EXPECT_EQ(pc(), 0x100u);
  messages.clear();
  sim.upload_target(file("b.lod", ieeeFile(loadRecord(0x300, 128, 0x33), true, 0x300)).c_str(), 2);
  EXPECT_TRUE(logged("Buffer overflow while processing file \"" + (dir / "b.lod").string() + "\""));
  EXPECT_EQ(sim.get(0x300, 1, 1), std::vector<uint8_t>{0x00});
  EXPECT_EQ(pc(), 0x100u);  // no start address applied
  // A repeat of 3 writes the bytes three times over; a repeat that would
  // run past the space is a bad record.
  sim.upload_target(file("c.lod", ieeeFile(loadRecord(0x500, 2, 0x77, 3), false)).c_str(), 2);
  EXPECT_EQ(sim.get(0x500, 7, 1), (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x00}));
  EXPECT_EQ(pc(), 0x100u);  // no trailer
  messages.clear();
  sim.upload_target(file("d.lod", ieeeFile(loadRecord(0x600, 2, 0x66, 0x40000000), false)).c_str(), 2);
  EXPECT_TRUE(logged("Bad record encountered in file \"" + (dir / "d.lod").string() + "\""));
  EXPECT_EQ(sim.get(0x600, 1, 1), std::vector<uint8_t>{0x00});
  messages.clear();
  sim.upload_target("", 2);
  EXPECT_TRUE(logged("Bad or missing filename \"\""));
  // A truncated file: the header alone.
  messages.clear();
  sim.upload_target(file("e.lod", ieeeFile({}, false).substr(0, 20)).c_str(), 2);
  EXPECT_TRUE(logged("Bad record encountered in file \"" + (dir / "e.lod").string() + "\""));
  (void)path;
}

// The unit width of a section (the AD record's bits per unit over the ASF
// ratio) decides how many bytes an LD record holds: every byte read is
// written, one address each, and a width of part of a byte (an ASF ratio
// above the bits per unit gives 0) is a bad record that writes nothing and
// reads nothing past the file.
TEST_F(Session, IeeeAbsoluteUnitWidths) {
  auto image = [](uint8_t bitsPerUnit, uint8_t ratio, const std::vector<uint8_t>& data) {
    std::string f = ieeeFile(data, false);
    f[6] = char(bitsPerUnit);  // AD: bits per unit
    f[90] = char(ratio);       // the section's ASF
    return f;
  };
  // 16-bit units: 2 units are 4 bytes, all of them written.
  sim.upload_target(file("w16.lod", image(16, 1, {0xE2, 0xD0, 0x01, 0x82, 0x07, 0x00, 0xED, 0x02, 1, 2, 3, 4})).c_str(),
                    2);
  EXPECT_EQ(sim.get(0x700, 5, 1), (std::vector<uint8_t>{1, 2, 3, 4, 0}));
  // A ratio of 9 over 8 bits per unit: width 0. The LD's 5 units, the
  // record's last bytes, are not read from past the file's end.
  messages.clear();
  const std::string zero = file("w0.lod", image(8, 9, {0xE2, 0xD0, 0x01, 0x82, 0x08, 0x00, 0xED, 0x05}));
  sim.upload_target(zero.c_str(), 2);
  EXPECT_TRUE(logged("Bad record encountered in file \"" + zero + "\""));
  EXPECT_EQ(sim.get(0x800, 5, 1), std::vector<uint8_t>(5, 0));
  // A ratio of 2: 4-bit units.
  messages.clear();
  const std::string half = file("w4.lod", image(8, 2, {0xE2, 0xD0, 0x01, 0x82, 0x09, 0x00, 0xED, 0x02, 0x12}));
  sim.upload_target(half.c_str(), 2);
  EXPECT_TRUE(logged("Bad record encountered in file \"" + half + "\""));
  EXPECT_EQ(sim.get(0x900, 2, 1), std::vector<uint8_t>(2, 0));
}

TEST_F(Session, StimulusFiles) {
  // An input file into register A (index 59): 'A' at 10, %1F at 20, then a
  // malformed value.
  sim.put(0x000000, {0x18, 0xFE});  // JR $
  sim.reset_target();
  const std::string in = file("in.txt", "10,'A'\n20,%1F\n30,-1\n");
  Command define(37);
  run(define.t(in).w(1).t("3B").w(0));
  Command enable(38);
  run(enable.t(in));
  auto runTo = [&](uint32_t cycle) {
    while (sim.cycles() < cycle) sim.stepinto_target(1);
  };
  runTo(12);
  EXPECT_EQ(sim.reg(kA), 0x41u);
  messages.clear();
  runTo(22);
  EXPECT_EQ(sim.reg(kA), 0x1Fu);
  EXPECT_TRUE(logged("Illegal input data format in file \"" + in + "\""));
  // Unknown names and files.
  messages.clear();
  Command missing(39);
  run(missing.t("nothing.txt"));
  EXPECT_EQ(messages, std::vector<std::string>{"Input file \"nothing.txt\" not defined"});
  messages.clear();
  Command open(33);
  run(open.t((dir / "none.txt").string()).w(1).w(0));
  EXPECT_EQ(messages, std::vector<std::string>{"Cannot open interrupt file \"" + (dir / "none.txt").string() + "\""});
  // A file without cycle numbers and without the once flag: no event, and
  // the run goes on.
  Command blank(33);
  const std::string empty = file("empty.txt", "  \n");
  run(blank.t(empty).w(0).w(1));
  Command on(34);
  run(on.t(empty));
  const uint32_t before = sim.cycles();
  sim.stepinto_target(3);
  EXPECT_GT(sim.cycles(), before);
  Command remove(40);
  run(remove.t(in));
  Command again(37);
  run(again.t(in).w(1).t("3B").w(0));
  EXPECT_FALSE(logged("Cannot open input file \"" + in + "\""));
}

// Peripheral models loaded by name beside the simulator library.
TEST_F(Session, PeripheralModels) {
  using Calls = uint32_t (*)(uint32_t);
  void* model = dlopen(VELMORA_SIM_TEST_MODELS "/Ttest.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(model, nullptr);
  Calls calls = reinterpret_cast<Calls>(dlsym(model, "Ttest_calls"));
  void (*clearCalls)() = reinterpret_cast<void (*)()>(dlsym(model, "Ttest_clear_calls"));
  clearCalls();
  void* api0 = sim.Tperipheral_open("Ttest", 0, nullptr);
  ASSERT_NE(api0, nullptr);
  EXPECT_EQ(sim.Tperipheral_open("Ttest.so", 1, nullptr), api0);  // the same library, loaded once
  EXPECT_EQ(calls(0), 2u);
  EXPECT_EQ(sim.Tperipheral_open("Ttest", 1, nullptr), api0);  // already open: no second open
  EXPECT_EQ(calls(0), 2u);
  // Both are clocked; their counters show through their ports.
  sim.put(0x000000, {0x18, 0xFE});
  sim.reset_target();
  sim.stepinto_target(1);
  uint32_t w = 0;
  sim.get_register_target(1, 0x10, &w);
  const uint32_t counted = w & 0xFF;
  EXPECT_GT(counted, 0u);
  sim.get_register_target(1, 0x14, &w);
  EXPECT_EQ(w & 0xFF, counted);
  sim.set_register_target(1, 0x16, 0x5A);
  sim.get_register_target(1, 0x16, &w);
  EXPECT_EQ(w & 0xFF, 0x5Au);

  messages.clear();
  EXPECT_EQ(sim.Tperipheral_open("Tmissing", 0, nullptr), nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"Error: Unable to load peripheral \"Tmissing.so\"\r"});
  messages.clear();
  EXPECT_EQ(sim.Tperipheral_open("Tbroken", 0, nullptr), nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"Error: Unable to load peripheral \"Tbroken.so\"\r"});
  messages.clear();
  EXPECT_EQ(sim.Tperipheral_open("../simmodels/Ttest", 0, nullptr), nullptr);
  EXPECT_EQ(sim.Tperipheral_open(std::string(60, 'T').c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(messages.size(), 2u);

  // Closing the last instance unloads the model; termination closes the
  // instances still open before it unloads.
  sim.Tperipheral_close("Ttest", 0);
  EXPECT_EQ(calls(1), 1u);
  sim.get_register_target(1, 0x10, &w);
  EXPECT_EQ(w & 0xFF, 0u);  // the port is unimplemented again
  sim.terminate_target();
  EXPECT_EQ(calls(1), 2u);
  dlclose(model);
}

}  // namespace
