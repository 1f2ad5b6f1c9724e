// The fake cable on its own: its reply coding against the driver's decoder,
// and its command language over the simulator.
#include "fakecable.h"

#include <gtest/gtest.h>

#include <random>

#include "flash.h"
#include "protocol.h"

using namespace velmora;
using fakecable::FakeCable;
using namespace std::string_literals;

namespace {
std::shared_ptr<FakeCable> startedCable() {
  auto cable = std::make_shared<FakeCable>(fakecable::Identity{}, std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so");
  std::string error;
  EXPECT_TRUE(cable->start(&error)) << error;
  return cable;
}
std::string run(FakeCable& c, const std::string& text, uint8_t expectStatus = 0) {
  std::string reply;
  EXPECT_EQ(c.execute(text, reply), expectStatus) << text;
  return reply;
}
}  // namespace

// The cable's coder and the driver's decoder are written apart: what one
// codes the other must give back, runs and all.
TEST(FakeCable, ReplyCodingRoundTrips) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    size_t pieces = rng() % 12;
    for (size_t p = 0; p < pieces; ++p)
      bytes.append(1 + rng() % (p % 3 == 0 ? 700 : 4), static_cast<char>(rng() % 256));
    std::string data = "000000" + fakecable::encodeReplyData(bytes);
    driver::decodeReplyData(data);
    ASSERT_EQ(data, bytes);
  }
}

TEST(FakeCable, CommandLanguageOverTheSimulator) {
  auto cable = startedCable();
  FakeCable& c = *cable;
  std::string cfg = run(c, "CFG;");
  ASSERT_EQ(cfg.size(), 5u);
  EXPECT_EQ((uint8_t(cfg[3]) << 8) | uint8_t(cfg[4]), 4224);
  // Registers and memory through the pointer, with a block after its count.
  run(c, "WR 0 2A;WR 15 FFE000;");
  EXPECT_EQ(run(c, "RR 0;RR 15;"), std::string("\x2A\x00\xE0\xFF\x00", 5));
  run(c, "SP 1 FFE000;WB 4 \x3E;\x00\x76;RP;$"s);
  EXPECT_EQ(run(c, "SP 1 FFDFFF;RB 5;RP;$"), std::string("\x00\x3E;\x00\x76", 5));
  EXPECT_EQ(run(c, "RA;").size(), 44u);
  run(c, "NOPE;", 0x01);
  run(c, "RR;", 0x02);
  run(c, "WB 9 ab;", 0x0B);  // a block longer than the text
  EXPECT_EQ(run(c, "TS;"), "\x80");
}

TEST(FakeCable, FlashControllerProgramsOnlyClearBits) {
  auto cable = startedCable();
  FakeCable& c = *cable;
  // Protected at start: erase and program are refused with status bits.
  EXPECT_EQ(run(c, "FWB 0 2 0 10 \x0F\x0F;"), std::string(1, '\0'));
  EXPECT_EQ(run(c, "RI FB 1;"), "\x08");
  EXPECT_EQ(run(c, "RI FB 1;"), std::string(1, '\0'));  // reading the status clears it
  // Unlock, unprotect, program twice: bits are only cleared.
  std::string key = "WI 1 F5 \xB6;WI 1 F5 \x49;";
  ASSERT_EQ(driver::kFlashUnlockSequence[0], 0xB6);
  run(c, key + std::string("WI 1 FA ") + std::string(1, '\0') + ";");
  EXPECT_EQ(run(c, "RI FA 1;"), std::string(1, '\0'));
  EXPECT_EQ(run(c, "FWB 0 2 0 10 \xF0\x3C;"), "\x01");
  EXPECT_EQ(run(c, "FWB 0 2 0 10 \x0F\xFF;"), "\x01");
  EXPECT_EQ(run(c, "SP 1 00000F;RB 3;"), std::string("\xFF\x00\x3C", 3));
  // Plain memory writes do not reach flash; a mass erase gives FFh.
  run(c, "SP 1 000010;WB 1 \x55;");
  EXPECT_EQ(run(c, "SP 1 00000F;RB 2;"), std::string("\xFF\x00", 2));
  run(c, std::string("WI 1 FC ") + std::string(1, '\0') + ";WI 1 FF \x01;");
  EXPECT_EQ(run(c, "SP 1 00000F;RB 3;"), std::string("\xFF\xFF\xFF", 3));
  // The information page: row length from the column register, page erase 80h.
  EXPECT_EQ(run(c, "WI 1 FE \xFF;RI FE 1;"), "\xFF");
  run(c, "WI 1 FC \x80;WI 1 FE \x02;WI 1 FD \x01;WI 1 F6 \x12;WI 1 F6 \x34;");
  EXPECT_EQ(run(c, "RN 102 2;"), "\x12\x34");
  run(c, "WI 1 FC \x80;WI 1 FF \x02;");
  EXPECT_EQ(run(c, "RN 102 2;"), "\xFF\xFF");
}
