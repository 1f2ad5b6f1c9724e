// The simulator and disassembler libraries driven through their exports
// only, loaded with dlopen from the build tree.
#include <cstring>
#include <string>
#include <vector>

#include "sim_library.h"

namespace {

std::vector<std::string> messages;
void collect(const char* text) { messages.emplace_back(text); }

std::string line(const std::string& content) {
  std::string l = content;
  l.resize(79, ' ');
  return l + "\r";
}

struct SimExports : ::testing::Test {
  SimLibrary sim{"vexasim.so"};
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    messages.clear();
    sim.set_stat_callback(collect);
    sim.init_target("VexaN44", "20");
    sim.reset_target();
    messages.clear();
  }
};

}  // namespace

TEST_F(SimExports, InitTargetBannerAndFailures) {
  sim.init_target("vexar17", "20");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Cycle-accurate Vexa Instruction Simulator Version 1.02 (17013101)\r");
  // CPU index 2 has the interrupt controller on ports 16-20.
  sim.set_register_target(1, 16, 0x5A);
  uint32_t w = 0xAABBCC00;
  sim.get_register_target(1, 16, &w);
  EXPECT_EQ(w, 0xAABBCC5Au);

  messages.clear();
  sim.init_target("XYZ", "abc");
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], "Unsupported CPU type\n");
  EXPECT_EQ(messages[3], "Invalid CLOCK rate");
  // The CPU index stays 2.
  sim.set_register_target(1, 17, 0x33);
  sim.get_register_target(1, 17, &w);
  EXPECT_EQ(w & 0xFF, 0x33u);

  messages.clear();
  sim.init_target("VexaN44", "1.5e6");
  EXPECT_EQ(messages.size(), 2u);
  sim.set_register_target(1, 16, 0x5A);
  sim.get_register_target(1, 16, &w);
  EXPECT_EQ(w & 0xFF, 0u);

  // Without a callback nothing is delivered; a later one gets later messages.
  sim.set_stat_callback(nullptr);
  messages.clear();
  sim.init_target("VexaN44", "20");
  EXPECT_TRUE(messages.empty());
  sim.set_stat_callback(collect);
  sim.terminate_target();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Terminating Target...\r");
}

TEST_F(SimExports, VersionTextAndStatus) {
  char buffer[128] = {};
  char* p = buffer;
  EXPECT_EQ(sim.tGetVersionString(&p), 1);
  EXPECT_STREQ(buffer, "Cycle-accurate Vexa Instruction Simulator version 1.02 (17013101)\r");
  uint32_t w = 7;
  EXPECT_EQ(sim.get_status_target(&w), &w);
  EXPECT_EQ(w, 0u);
  sim.set_cycles_target(1234);
  EXPECT_EQ(sim.cycles(), 1234u);
  sim.reset_target();
  EXPECT_EQ(sim.cycles(), 0u);
}

TEST_F(SimExports, RegisterApi) {
  sim.set_register_target(0, 16, 5);
  EXPECT_EQ(sim.reg(16), 5u);
  sim.set_register_target(0, 14, 3);
  EXPECT_EQ(sim.reg(14), 1u);
  sim.set_register_target(0, 4, 0x123456);
  EXPECT_EQ(sim.reg(4), 0x123456u);
  sim.set_register_target(0, 0, 0x1FF);
  EXPECT_EQ(sim.reg(0), 0xFFu);

  uint32_t w = 0x11111111;
  sim.get_register_target(0, 22, &w);
  EXPECT_EQ(w, 0x11111111u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Illegal register");
  sim.set_register_target(0, 22, 5);  // ignored, no message
  EXPECT_EQ(messages.size(), 1u);

  w = 0x12345600;
  sim.get_register_target(1, 0x100, &w);
  EXPECT_EQ(w, 0x123456FFu);
  sim.get_register_target(7, 0, &w);
  EXPECT_EQ(w, 0x123456FFu);

  sim.set_register_target(0, 21, 0x2000);
  EXPECT_EQ(sim.reg(21), 0x2000u);
  uint32_t file[22] = {};
  sim.get_regfile_target(0, file);
  EXPECT_EQ(file[21], 0x2000u);
  EXPECT_EQ(file[4], 0x123456u);
  EXPECT_EQ(file[16], 5u);

  sim.reset_target();
  sim.get_regfile_target(0, file);
  for (uint32_t v : file) EXPECT_EQ(v, 0u);
}

TEST_F(SimExports, MemoryApiWrapsAndSharesCodeWithData) {
  sim.put(0xFFFFFE, {1, 2, 3, 4}, 0);
  EXPECT_EQ(sim.get(0xFFFFFE, 4, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(sim.get(0, 2, 1), (std::vector<uint8_t>{3, 4}));
  sim.put(0xFFFF, {9, 8}, 2);
  EXPECT_EQ(sim.get(0, 1, 2), (std::vector<uint8_t>{8}));
  // Space 3 is the port map: unserved ports peek 0, high ports FFh.
  EXPECT_EQ(sim.get(0xFF, 2, 3), (std::vector<uint8_t>{0, 0xFF}));
  // Unknown space index: nothing happens.
  std::vector<uint8_t> untouched{7};
  sim.get_mau_target(9, 0, 1, untouched.data());
  EXPECT_EQ(untouched[0], 7);
  // A second init_target returns memory to zero.
  sim.init_target("VexaN44", "20");
  EXPECT_EQ(sim.get(0xFFFFFE, 4, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(SimExports, DisassembleForwardAndBackward) {
  sim.set_register_target(0, kADL, 1);
  sim.put(0, {0x5B, 0xFD, 0x21, 0x56, 0x34, 0x12, 0x00, 0x40, 0x96});
  std::vector<char> text(80 * 4 + 1, 'x');
  uint32_t start = 0, end = 0;
  EXPECT_EQ(sim.disassemble_target(0, text.data(), 3, &start, &end, 0), 9u);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 9u);
  EXPECT_EQ(std::string(text.data()), line("C#000000 5BFD21563412 | LD.LIL  IY,%123456") +
                                          line("C#000006 00           | NOP") +
                                          line("C#000007 4096         | SUB.SIS A,(HL)"));
  EXPECT_EQ(sim.disassemble_target(7, text.data(), 0, &start, &end, 0), 7u);
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(end, 7u);
  EXPECT_EQ(text[0], 0);

  // One instruction before address 6: the six-unit LD.LIL at 0.
  EXPECT_EQ(sim.disassemble_target(6, text.data(), -1, &start, &end, 0), 80u);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
  EXPECT_EQ(std::string(text.data()), line("C#000000 5BFD21563412 | LD.LIL  IY,%123456"));

  // In 16-bit mode an instruction that crosses FFFFh takes its later bytes
  // from the start of its page, and the next line is there, as the fetch
  // and the PC go; in ADL mode the bytes run on into the next page.
  sim.put(0x12FFFF, {0xC3});
  sim.put(0x120000, {0x34, 0x12, 0x00});
  sim.put(0x130000, {0x78, 0x56});
  sim.set_register_target(0, kADL, 0);
  EXPECT_EQ(sim.disassemble_target(0x12FFFF, text.data(), 2, &start, &end, 0), 0x120003u);
  EXPECT_EQ(end, 0x120003u);
  EXPECT_EQ(std::string(text.data()),
            line("C#12FFFF C33412       | JP      %1234") + line("C#120002 00           | NOP"));
  sim.set_register_target(0, kADL, 1);
  EXPECT_EQ(sim.disassemble_target(0x12FFFF, text.data(), 1, &start, &end, 0), 0x130003u);
  EXPECT_EQ(std::string(text.data()), line("C#12FFFF C3785600     | JP      %5678"));
}

TEST(SimDisassembler, DisassemblesARangeTheWayTheIdeAsks) {
  SimLibrary dis{"vexadisasm.so"};
  ASSERT_TRUE(dis.ok());
  messages.clear();
  dis.set_stat_callback(collect);
  dis.init_target("VexaN44", "bad clock");
  EXPECT_TRUE(messages.empty());  // the disassembler build never reports

  char version[128] = {};
  char* p = version;
  EXPECT_EQ(dis.tGetVersionString(&p), 1);
  EXPECT_STREQ(version, "Vexa Disassembler version 1.02 (17013101)\r");

  // Request: 16-bit mode with MBASE 12h; code bytes at address 0.
  dis.set_register_target(0, kADL, 0);
  dis.set_register_target(0, kMBASE, 0x12);
  const std::vector<uint8_t> code{0x21, 0x34, 0x12, 0xCD, 0x00, 0x10, 0x18, 0xFE, 0xC9};
  dis.put(0, code);
  std::vector<char> text(80 * 4 + 1);
  uint32_t start = 0, end = 0;
  EXPECT_EQ(dis.disassemble_target(0, text.data(), 4, &start, &end, 0x4000), 9u);
  EXPECT_EQ(std::string(text.data()),
            line("C#000000 213412       | LD      HL,%1234") + line("C#000003 CD0010       | CALL    %1000") +
                line("C#000006 18FE         | JR      %4006") + line("C#000008 C9           | RET"));
  dis.set_register_target(0, kADL, 1);
  EXPECT_EQ(dis.disassemble_target(0, text.data(), 1, &start, &end, 0), 4u);
  EXPECT_EQ(std::string(text.data()), line("C#000000 213412CD     | LD      HL,%CD1234"));
  dis.terminate_target();
  EXPECT_TRUE(messages.empty());
}
