#include "commands.h"

#include <gtest/gtest.h>

#include "driver_test_util.h"
#include "link.h"
#include "settings.h"

using namespace velmora::driver;
using velmora::driver::test::ScriptedLink;
using velmora::driver::test::TempDir;

namespace {
struct Commands : ::testing::Test {
  void SetUp() override {
    path = dir.write("scripts.ini",
                     "[JOIN]\nk1=ab\nk2=cd\n"
                     "[TEXTS]\na=%s/\nb=%S/\nc=%x\n"
                     "[EMPTY]\na=\nb=\n"
                     "[DUP]\nx=1\ny=2\nX=3\n"
                     "[BLOCKS]\nt=<#b0|#b1>\n"
                     "[WRITE]\nt=W%06x %x #b\n"
                     "[SET_REG20]\nt=S20 %02x%02x\n"
                     "[SET_REG21]\nt=S21 %02x%02x%02x\n"
                     "[SET_REG0]\nt=S0 %02x\n"
                     "[GET_REG20]\nt=G20\n"
                     "[GET_REG12]\nt=G12\n"
                     "[BRKSET_ID0]\nt=B0 %x %x %x\n"
                     "[BRKSET_ID1]\nt=B1 %x %x %x\n"
                     "[BRKCLR_ONE]\nt=C %d\n");
    setCommandScriptPath(path);
    setCurrentLink(link);
  }
  void TearDown() override {
    endCurrentLink();
    setCommandScriptPath("");
  }
  std::string lookup(const std::string& name) {
    std::string t;
    uint32_t rc = lookupCommandScript(name, t);
    return rc ? "<" + std::to_string(rc) + ">" : t;
  }
  TempDir dir;
  std::string path;
  std::shared_ptr<ScriptedLink> link = std::make_shared<ScriptedLink>();
};
const std::string kNone = "<" + std::to_string(kNoCommandScript) + ">";
}  // namespace

TEST_F(Commands, TemplatesJoinValuesInFileOrderCapitalised) {
  EXPECT_EQ(lookup("JOIN"), "ABCD");
  EXPECT_EQ(lookup("join"), "ABCD");  // section names ignore case
  EXPECT_EQ(lookup("TEXTS"), "%s/%s/%X");
  EXPECT_EQ(lookup("DUP"), "121");  // a repeated key name gives its first value again
  EXPECT_EQ(lookup("EMPTY"), kNone);
  EXPECT_EQ(lookup("MISSING"), kNone);
  std::string t;
  EXPECT_EQ(formatCommand(t, lookup("TEXTS"), "a", "b", 255u), 0u);
  EXPECT_EQ(t, "a/b/FF");
  setCommandScriptPath(dir / "absent.ini");
  EXPECT_EQ(lookup("JOIN"), kNone);
}

TEST_F(Commands, BlocksAreSplicedAtTheTemplatesOwnMarkers) {
  std::string text = lookup("BLOCKS");  // markers written in lower case are found
  ASSERT_EQ(text, "<#B0|#B1>");
  std::string b0 = "#B1", b1 = "xy";
  EXPECT_TRUE(spliceBlocks(text, {{"#B0", b0.data(), b0.size()}, {"#B1", b1.data(), b1.size()}}));
  EXPECT_EQ(text, "<#B1|xy>");
  std::string zeros("\0\0", 2);
  text = "a#Bb";
  EXPECT_TRUE(spliceBlock(text, "#B", zeros.data(), zeros.size()));
  EXPECT_EQ(text, std::string("a\0\0b", 4));
  EXPECT_FALSE(spliceBlock(text, "#B2", "z", 1));
}

TEST_F(Commands, BlockWritesAreCutToThePacket) {
  const std::string templ = lookup("WRITE");
  const uint32_t usable = 100;
  const size_t capacity = usable - 27 - templ.size();
  auto formatChunk = [](const std::string& t, const Chunk& c, std::string& out) {
    return formatCommand(out, t, c.address, static_cast<uint32_t>(c.length));
  };
  auto ok = [](const std::string&) { return 0u; };
  struct Case {
    size_t count;
    size_t chunks;
    size_t lastLength;
  } cases[] = {{2 * capacity, 2, capacity}, {2 * capacity + 1, 3, 1}, {1, 1, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    link->requests.clear();
    std::vector<uint8_t> data(c.count, 0x5A);
    EXPECT_EQ(writeBlockInChunks("WRITE", usable, 0x1000, data.data(), data.size(), formatChunk, ok), 0u);
    ASSERT_EQ(link->requests.size(), c.chunks) << c.count;
    if (c.chunks == 0) continue;
    const std::string& last = link->requests.back();
    EXPECT_EQ(last, "W" +
                        formatted("%06X %X ", static_cast<uint32_t>(0x1000 + (c.chunks - 1) * capacity),
                                  static_cast<uint32_t>(c.lastLength)) +
                        std::string(c.lastLength, 'Z'));
    for (const auto& r : link->requests) EXPECT_LE(r.size(), usable);
  }
  // A packet without room for data sends nothing and fails; so does a
  // failing reply check after the first chunk.
  link->requests.clear();
  uint8_t byte = 1;
  EXPECT_EQ(writeBlockInChunks("WRITE", static_cast<uint32_t>(27 + templ.size()), 0, &byte, 1, formatChunk, ok),
            kTemplateMismatch);
  std::vector<uint8_t> data(3 * capacity);
  EXPECT_EQ(writeBlockInChunks("WRITE", usable, 0, data.data(), data.size(), formatChunk,
                               [](const std::string&) { return 0xC0000009u; }),
            0xC0000009u);
  EXPECT_EQ(link->requests.size(), 1u);
  EXPECT_EQ(writeBlockInChunks("MISSING", usable, 0, data.data(), data.size(), formatChunk, ok), kNoCommandScript);
}

TEST_F(Commands, RegisterAndBreakpointScripts) {
  EXPECT_EQ(setRegisterScript(20, 0x123456), 0u);  // two bytes
  EXPECT_EQ(setRegisterScript(21, 0x123456), 0u);  // three bytes
  EXPECT_EQ(setRegisterScript(0, 0x1234), 0u);     // one byte
  EXPECT_EQ(setBreakpointScript(0xFFE002, 1), 0u);
  EXPECT_EQ(setBreakpointScript(0x10, 0), 0u);
  EXPECT_EQ(link->requests, (std::vector<std::string>{"S20 3456", "S21 123456", "S0 34", "B1 FF E0 2", "B0 0 0 10"}));
  // Register 20 is written with two values but read as four bytes.
  link->replies["G20"] = {0, std::string("\x01\x02\x03\x04", 4)};
  link->replies["G12"] = {0, std::string("\x01", 1)};
  int32_t v = 0;
  EXPECT_EQ(getRegisterScript(20, &v), 0u);
  EXPECT_EQ(v, 0x04030201);
  EXPECT_EQ(getRegisterScript(12, &v), kReplyLength);  // a reply too short for the register
  EXPECT_EQ(getRegisterScript(5, &v), kNoCommandScript);
  link->replies["G20"] = {0x20000004, ""};
  EXPECT_EQ(getRegisterScript(20, &v), 0x20000004u);
  // A template its values do not fit sends nothing.
  link->requests.clear();
  EXPECT_EQ(clearBreakpointScript(2), kTemplateMismatch);  // "%D" after capitalising
  EXPECT_EQ(clearAllBreakpointsScript(), kNoCommandScript);
  EXPECT_TRUE(link->requests.empty());
  endCurrentLink();
  EXPECT_EQ(setRegisterScript(21, 0), kLinkNotOpen);
  EXPECT_EQ(getRegisterScript(21, &v), kLinkNotOpen);
}
