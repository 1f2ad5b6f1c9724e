// The register contract of the run-time routines (runtime.tab): every name
// is a fixed register, a pair comes with its halves, the flags come whole,
// and only __indcall carries the call flag. What each routine does with
// its registers is checked on the simulator by the run-time library's
// tests.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <sstream>
#include <string>

#include "context.h"

namespace velmora::cg {
namespace {

std::set<std::string> words(const char* text) {
  std::stringstream in(text);
  std::set<std::string> out;
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

std::span<const RuntimeRoutine> routines() {
  size_t count = 0;
  const RuntimeRoutine* table = runtime_routine_table(&count);
  return {table, count};
}

TEST(RuntimeContract, EveryRoutineOnceWithKnownRegisters) {
  ASSERT_EQ(routines().size(), 131u);
  std::set<std::string> names;
  for (const RuntimeRoutine& r : routines()) {
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    uint8_t set[7];
    EXPECT_TRUE(register_set_of_names(r.reads, set)) << r.name << " reads " << r.reads;
    EXPECT_TRUE(register_set_of_names(r.writes, set)) << r.name << " writes " << r.writes;
    EXPECT_EQ(r.flag, std::string(r.name) == "__indcall" ? 1 : 0) << r.name;
  }
  EXPECT_STREQ(routines().front().name, "__sshrs_b");
  EXPECT_STREQ(routines().back().name, "__indcall");
}

TEST(RuntimeContract, PairsComeWithTheirHalvesAndFlagsComeWhole) {
  const std::pair<const char*, std::set<std::string>> parts[] = {{"BC", {"B", "C"}},
                                                                 {"DE", {"D", "E"}},
                                                                 {"HL", {"H", "L"}},
                                                                 {"IX", {"IXU", "IXH", "IXL"}},
                                                                 {"IY", {"IYU", "IYH", "IYL"}}};
  const std::set<std::string> flags = {"S", "Z", "V", "HC", "N", "CF", "P", "F"};
  for (const RuntimeRoutine& r : routines()) {
    for (const char* text : {r.reads, r.writes}) {
      const std::set<std::string> regs = words(text);
      for (const auto& [pair, halves] : parts)
        if (regs.count(pair))
          for (const std::string& h : halves) EXPECT_TRUE(regs.count(h)) << r.name << ": " << pair << " without " << h;
    }
    const std::set<std::string> written = words(r.writes);
    size_t flagCount = 0;
    for (const std::string& f : flags) flagCount += written.count(f);
    EXPECT_TRUE(flagCount == 0 || flagCount == flags.size()) << r.name;
    EXPECT_FALSE(written.count("SP") && std::string(r.name).rfind("__frameset", 0) != 0) << r.name;
  }
}

TEST(RuntimeContract, RegisterSetsFollowTheBitOrder) {
  uint8_t set[7];
  ASSERT_TRUE(register_set_of_names("A HL", set));  // registers 1 and 10
  const uint8_t want[7] = {0x40, 0x20, 0, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(set[i], want[i]) << i;
  ASSERT_TRUE(register_set_of_names("", set));
  for (uint8_t b : set) EXPECT_EQ(b, 0);
  EXPECT_FALSE(register_set_of_names("HL XY", set));
  EXPECT_FALSE(register_set_of_names("NONE", set));
}

}  // namespace
}  // namespace velmora::cg
