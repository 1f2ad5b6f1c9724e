/*
 * Runs the driver's protocol layer against a ScriptedLink and compares the exact command texts it
 * sends. The templates in kScripts are formatted into requests, the link records each one and
 * answers from its replies map, or with defaultReply when the text is not listed. Link, script
 * path, packet length and flash state are shared by the whole process, so the fixture sets them
 * afresh for each test. Tests that move memory call configure first, because the chunk sizes
 * follow from the packet length.
 */
#include "protocol.h"

#include <gtest/gtest.h>

#include "cabledevice.h"
#include "commands.h"
#include "driver_test_util.h"
#include "flash.h"
#include "settings.h"

using namespace velmora::driver;
using velmora::driver::test::ScriptedLink;
using velmora::driver::test::TempDir;
using namespace std::string_literals;

namespace {

// Templates that show their values, so a test reads what was formatted.
const char* kScripts =
    "[GET_EMUL_CONFIG]\nt=CFG;\n"
    "[SET_CPU_TYPE]\nt=CPU;\n"
    "[SET_TARGET_RESET_DELAY]\nt=DLY;\n"
    "[SAVE_SET_PC_ADL]\nt=SP %X %02X%02X%02X;\n"
    "[RESTORE_PC_ADL]\nt=RP;\n"
    "[SAVE_PC_AF_BC]\nt=SX;\n"
    "[RESTORE_PC_AF_BC]\nt=RX;\n"
    "[GET_MEM1]\nt=RB %X;$\n"
    "[GET_MEM2]\nt=RE %02X%02X%02X %X;$\n"
    "[GET_MEM3]\nt=RI %X %X;$\n"
    "[GET_MEM4]\nt=RN %X %X;$\n"
    "[SET_MEM1]\nt=WB %X #B;\n"
    "[SET_MEM3]\nt=WI %X %X #B;\n"
    "[POLL_FOR_EVENTS]\nt=POLL;\n"
    "[GO_FROM_PC]\nt=GO;\n"
    "[STOP]\nt=STOP;\n"
    "[TARGET_STATUS]\nt=TS;\n"
    "[CONFIGURE_FLASH_INTRAM]\nt=FI;\n"
    "[CONFIGURE_FLASH_EXTRAM]\nt=FX;\n"
    "[GET_REG21]\nt=RR 15;\n"
    "[GET_ALL_REGS]\nt=RA;\n"
    "[LOAD_EXTWRITE_FLASH_BYDATA_AGENT]\nt=XLD %X %X %X %X %X %X #B;\n"
    "[WRITE_EXT_FLASH_BLOCK_FROM_RAM]\nt=XWB %X %X %X %X %X %X #B;\n";

// Gives each test its own script folder and a new link, and clears what an earlier test left in
// the protocol and flash state. TearDown drops the link and the script path, since the folder goes
// away with the fixture.
struct Protocol : ::testing::Test {
  void SetUp() override {
    setCommandScriptPath(dir.write("scripts.ini", kScripts));
    resetProtocolState();
    resetFlashState();
    flashTiming().pageEraseMs = 0;
    link = std::make_shared<ScriptedLink>();
    setCurrentLink(link);
  }
  void TearDown() override {
    endCurrentLink();
    setCommandScriptPath("");
  }
  // Answers the configuration query with three leading bytes and then the packet length, high byte
  // first: 200 is sent as 00 C8.
  void configure(uint32_t packetLength) {
    link->replies["CFG;"] = {0, std::string("\x01\x02\x03", 3) + char(packetLength >> 8) + char(packetLength & 0xFF)};
    ASSERT_EQ(configureTarget(), 0u);
  }
  TempDir dir;
  std::shared_ptr<ScriptedLink> link;
};

// Builds a string from numbers, so that zero bytes are kept and do not end it.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

}  // namespace

TEST(Packets, FramingAndReplyCoding) {
  // The first byte counts the whole packet: 3 header bytes, 5 of text and the closing zero make 9.
  EXPECT_EQ(framePacket("HELLO"), bytes({9, 0, 0, 'H', 'E', 'L', 'L', 'O', 0}));
  // Six leading bytes are skipped, then hex pairs follow, each with an optional repeat count
  // before it. 03 repeats FF three times, 81 20 takes its count from one more byte (32), and 82 01
  // 00 from two, high byte first (256).
  std::string data =
      "00\x01\x02\x03\x04"
      "41"
      "\x03"
      "FF"
      "\x81\x20"
      "00"
      "\x82\x01\x00"
      "aB"s;
  decodeReplyData(data);
  std::string expect = "\x41" + std::string(3, '\xFF') + std::string(32, '\0') + std::string(256, '\xAB');
  EXPECT_EQ(data, expect);
  std::string packet = bytes({10, 0, 0, '0', '0', 1, 2, 3, 4, 0});
  std::string reply = replyData(packet);
  decodeReplyData(reply);
  EXPECT_EQ(reply, "");  // the final zero byte adds nothing
  EXPECT_EQ(packetKind(""), 255);
  EXPECT_EQ(packetKind(bytes({5, 0, 1, 4, 0})), 1);
  EXPECT_EQ(replyData(bytes({1, 2, 3})), "");
  std::string cut =
      "000000"
      "\x82\x00"s;  // an element cut off reads zeros
  decodeReplyData(cut);
  EXPECT_EQ(cut, "");
}

TEST_F(Protocol, PacketLengthAndLimits) {
  configure(0x1080);
  // 0x1080 is 4224. A write gives up 3 bytes of it; the read limit equals (4224 - 10) / 2, in
  // keeping with replies that spend two hex digits on a byte.
  EXPECT_EQ(maxPacketLength(), 4224u);
  EXPECT_EQ(writeChunkLimit(), 4221u);
  EXPECT_EQ(readChunkLimit(), 2107u);
  EXPECT_EQ(link->requests.back(), "CPU;DLY;");
  // No packet length (or one too small for the transfers) fails the set-up.
  link->replies["CFG;"] = {0, ""};
  EXPECT_EQ(configureTarget(), 11u);
}

TEST_F(Protocol, MemoryReadsInChunks) {
  configure(200);
  uint32_t L = readChunkLimit() - 27;
  // The cable answers each read with one byte more than asked (the read
  // starts a byte early) for memory spaces.
  link->defaultReply = "";
  auto answer = [&](const std::string& text, uint32_t n, bool memory) {
    link->replies[text] = {0, std::string(n + (memory ? 1 : 0), '\x5A')};
  };
  std::vector<uint8_t> buf(2 * L + 2);
  link->requests.clear();
  // The read at 0x1000 is asked for from 0FFF with one byte more, and the extra byte is dropped.
  // Save and restore share the single request when the data fits one chunk.
  answer(formatted("SP 1 000FFF;RB %X;RP;$", L + 1), L, true);
  EXPECT_EQ(readMemoryBlock(0, 0x1000, L, buf.data()), 0u);
  EXPECT_EQ(link->requests.size(), 1u);
  link->requests.clear();
  // One byte over the limit splits the read: the first text has the save but no restore, and the
  // second asks for 2 bytes to get 1 and ends with the restore.
  answer(formatted("SP 1 000FFF;RB %X;$", L + 1), L, true);
  answer("RB 2;RP;$", 1, true);
  EXPECT_EQ(readMemoryBlock(0, 0x1000, L + 1, buf.data()), 0u);
  EXPECT_EQ(link->requests, (std::vector<std::string>{formatted("SP 1 000FFF;RB %X;$", L + 1), "RB 2;RP;$"}));
  // Three chunks of external I/O carry their own addresses.
  link->requests.clear();
  // Here no extra byte is read. SX appears only in the first text and RX only in the last, while
  // the addresses advance by L.
  answer(formatted("SX;RE 002000 %X;$", L), L, false);
  answer(formatted("RE %02X%02X%02X %X;$", (0x2000 + L) >> 16, ((0x2000 + L) >> 8) & 0xFF, (0x2000 + L) & 0xFF, L), L,
         false);
  answer(formatted("RE %02X%02X%02X 1;RX;$", (0x2000 + 2 * L) >> 16, ((0x2000 + 2 * L) >> 8) & 0xFF,
                   (0x2000 + 2 * L) & 0xFF),
         1, false);
  EXPECT_EQ(readMemoryBlock(2, 0x2000, 2 * L + 1, buf.data()), 0u);
  EXPECT_EQ(link->requests.size(), 3u);
  // A reply that does not hold exactly the chunk's bytes is refused.
  answer("RI 10 4;$", 5, false);
  EXPECT_EQ(readMemoryBlock(3, 0x10, 4, buf.data()), kReplyMissingData);
  answer("RI 10 4;$", 3, false);
  EXPECT_EQ(readMemoryBlock(3, 0x10, 4, buf.data()), kReplyMissingData);
  // kScripts has no read template for space 9.
  EXPECT_EQ(readMemoryBlock(9, 0x10, 4, buf.data()), kNoCommandScript);
}

TEST_F(Protocol, MemoryWrites) {
  configure(200);
  uint8_t data[3] = {1, 2, 3};
  // Unlike a read, a write names the address as given, without stepping back a byte.
  EXPECT_EQ(writeMemoryBlock(0, 0x1000, 3, data), 0u);
  EXPECT_EQ(link->requests.back(), "SP 1 001000;WB 3 \x01\x02\x03;RP;");
  link->requests.clear();
  EXPECT_EQ(writeMemoryBlock(0, 0x1000, 0, data), 0u);
  EXPECT_EQ(link->requests, (std::vector<std::string>{"RP;"}));  // only the restore
  // Long writes keep every text within the packet.
  link->requests.clear();
  std::vector<uint8_t> big(1000, 0x11);
  EXPECT_EQ(writeMemoryBlock(0, 0, 1000, big.data()), 0u);
  EXPECT_GT(link->requests.size(), 5u);
  // Each text, save and restore commands included, stays at least 12 bytes below the write limit.
  for (const auto& r : link->requests) EXPECT_LE(r.size(), writeChunkLimit() - 20 + 8);
  EXPECT_EQ(link->requests.back().substr(link->requests.back().size() - 4), ";RP;");
  // The information page holds 512 bytes: a write past it is refused.
  EXPECT_EQ(writeMemoryBlock(4, 510, 3, data), 1u);
}

TEST_F(Protocol, ClockDividers) {
  dir.write("driver.ini", "[EMULINK]\nWdiClockSettings=1:20:4; 20:50:2\n");
  link = std::make_shared<ScriptedLink>(0);  // Ethernet
  setCurrentLink(link);
  // A setting of 1 gives half the divider, rounded down: 4 becomes 2 and 19 becomes 9. A clock of
  // zero still gives a divider of 1.
  EXPECT_EQ(clockDivider(20000000, 0), 4u);
  EXPECT_EQ(clockDivider(20000000, 1), 2u);
  EXPECT_EQ(clockDivider(5000000, 0), 19u);
  EXPECT_EQ(clockDivider(5000000, 1), 9u);
  EXPECT_EQ(clockDivider(0, 0), 1u);
  link = std::make_shared<ScriptedLink>(1);  // serial: the table
  setCurrentLink(link);
  ObInitRecord init{};
  // Writing replaces the file, so the usual templates are repeated before the two that initTarget
  // needs.
  dir.write("scripts.ini", std::string(kScripts) + "[INIT_TARGET]\nt=IT %X %X;\n[SELFTEST]\nt=ST;\n");
  link->replies["ST;"] = {0, "\x01"};
  EXPECT_EQ(initTarget(init), 0u);
  EXPECT_EQ(clockDivider(20000000, 0), 4u);
  EXPECT_EQ(clockDivider(20000000, 1), 2u);
  EXPECT_EQ(clockDivider(60000000, 0), 8u);
  link->replies["ST;"] = {0, ""};
  EXPECT_EQ(initTarget(init), 4u);  // the self test answered 0
  dir.write("driver.ini", "[EMULINK]\n");
  // The self test still answers nothing here, yet the missing clock table is the error reported,
  // so it takes precedence.
  EXPECT_EQ(initTarget(init), kLinkNoClockTable);
  endCurrentLink();
  EXPECT_EQ(clockDivider(1, 0), kLinkNotOpen);
}

TEST_F(Protocol, SerialPollingReportsHaltThenStop) {
  link = std::make_shared<ScriptedLink>(1);
  setCurrentLink(link);
  struct Listener : ObUsbDevice {
  } device;
  ObConfigBlock config{};
  device.setState(OB_STATE_RUNNING);
  device.startEventThread();
  // Set before the target is started, so that the first poll already finds the halt. One status
  // byte must produce two events, HALT and then BREAK.
  link->replies["POLL;"] = {0, "\xA0"};
  EXPECT_EQ(goFromPc(), 0u);
  ObEventRecord event{};
  ASSERT_EQ(device.getEvent(&event, true), 0);
  EXPECT_EQ(event.code, OB_EVENT_HALT);
  ASSERT_EQ(device.getEvent(&event, true), 0);
  EXPECT_EQ(event.code, OB_EVENT_BREAK);
  // Polling stops before the event thread, and both before the local device is destroyed.
  stopPolling();
  device.stopEventThread();
  (void)config;
}

TEST_F(Protocol, FlashPrimitives) {
  configure(200);
  // These match the clock in MHz times 5.1, rounded up: 48 gives 244.8 and so 245, 18.432 gives
  // 94.003 and so 95. 100 would give 510 and is held at 255.
  EXPECT_EQ(flashDivider(100000000), 255u);
  EXPECT_EQ(flashDivider(48000000), 245u);
  EXPECT_EQ(flashDivider(18432000), 95u);
  EXPECT_EQ(useInternalRamBuffer(0x1000, 4096, false), 0u);
  uint32_t address = 0, size = 0;
  EXPECT_FALSE(getFlashBuffer(&address, &size));
  // 4096 bytes were offered and half of them are reported as the buffer.
  EXPECT_EQ(size, 2048u);
  // Already unprotected: nothing more is written.
  link->replies["RI FA 1;$"] = {0, "\x00"s};
  link->requests.clear();
  EXPECT_EQ(unprotectFlash(), 0u);
  EXPECT_EQ(link->requests, (std::vector<std::string>{"RI FA 1;$"}));
}

TEST_F(Protocol, AgentStatusFromTheLoadReply) {
  configure(200);
  uint8_t agent[2] = {0xAA, 0xBB}, data[1] = {0x42};
  // The first reply byte is the agent's status, 5. With 80 in the second byte the status becomes
  // -1, although the write itself still returns 0.
  link->replies["XLD 2 0 0 0 0 0 \xAA\xBB;"] = {0, "\x05\x00\x00"s};
  link->defaultReply = "\x01";
  EXPECT_EQ(writeExternalFlashByData(0x100, data, 1, agent, 2, 0, 0, 2, true), 0u);
  EXPECT_EQ(agentStatusByData(), 5);
  link->replies["XLD 2 0 0 0 0 0 \xAA\xBB;"] = {0, "\x05\x80\x00"s};
  EXPECT_EQ(writeExternalFlashByData(0x100, data, 1, agent, 2, 0, 0, 2, true), 0u);
  EXPECT_EQ(agentStatusByData(), -1);
  link->requests.clear();
  EXPECT_EQ(writeExternalFlashByData(0x100, data, 1, agent, 2, 0, 0, 2, false), 0u);
  EXPECT_EQ(link->requests.front().substr(0, 3), "XLD");  // no agent loaded: loaded again
  // The load keeps its scripted reply, so only the block write gets the empty answer and is
  // refused.
  link->defaultReply = "";
  EXPECT_EQ(writeExternalFlashByData(0x100, data, 1, agent, 2, 0, 0, 2, false), kFlashExternalWriteRefused);
}

TEST_F(Protocol, TargetStatusBytes) {
  struct Device : ObUsbDevice {
  } device;
  // FF also has the bits of A0 and 80 set, so reset has to be told apart from halted and stopped
  // by the whole byte.
  struct Case {
    char byte;
    int32_t state;
  } cases[] = {
      {'\xA0', OB_STATE_HALTED}, {'\x80', OB_STATE_STOPPED}, {'\xFF', OB_STATE_RESET}, {'\x00', OB_STATE_RUNNING}};
  for (const auto& c : cases) {
    // Start from running each time, so that no state carries over from the case before.
    device.setState(OB_STATE_RUNNING);
    link->replies["TS;"] = {0, std::string(1, c.byte)};
    int32_t state = -1;
    EXPECT_EQ(device.getTargetStatus(&state), 0);
    EXPECT_EQ(state, c.state) << int(uint8_t(c.byte));
  }
}

TEST_F(Protocol, RegisterImageLongerThanTheHostsIsRefused) {
  struct Device : ObUsbDevice {
  } device;
  device.setState(OB_STATE_STOPPED);
  // Register 21 is 15 in hex. Its four bytes fill the start of the image and the RA reply follows
  // at offset 4, so that reply may hold at most kRegisterImageSize - 4 bytes.
  link->replies["RR 15;"] = {0, "\x02\xE0\xFF\x00"s};
  std::vector<uint8_t> image(kRegisterImageSize, 0xEE);
  link->replies["RA;"] = {0, std::string(kRegisterImageSize - 4, '\x11')};
  EXPECT_EQ(device.readAllRegisters(image.data()), 0);
  EXPECT_EQ(image[0], 0x02);
  EXPECT_EQ(image[4], 0x11);
  // One byte too many: the call must fail before it touches the host's buffer, program counter
  // included.
  link->replies["RA;"] = {0, std::string(kRegisterImageSize - 3, '\x22')};
  std::fill(image.begin(), image.end(), 0xEE);
  EXPECT_EQ(device.readAllRegisters(image.data()), 1);
  EXPECT_EQ(device.lastError(), 11u);
  EXPECT_EQ(image, std::vector<uint8_t>(kRegisterImageSize, 0xEE));  // nothing copied
}
