// The disassembler binding over the simulator's disassembler build
// (bin/vexadisasm.so) and over a library with only the command entry, with
// the target read through the link, as the debugger reads it.
#include <gtest/gtest.h>

#include "disassembler.h"
#include "family_fixture.h"
#include "link_source.h"
#include "xustring.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

// Runs the binding against code bytes held by the fake driver. SetUp only links the libraries;
// tests call connect() themselves, because some must first change which disassembler the
// configuration names.
class Disassembler : public ::testing::Test {
protected:
    void SetUp() override {
        install.link("obVexaSim.so", fakeDriverPath());
        install.link("vexadisasm.so", buildPath("bin/vexadisasm.so"));
        install.link("commandDisassembler.so", std::string(TARGET_TEST_MODULES) + "/fakeCommandDisassembler.so");
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    // The loaded library and the source pointer are kept behind the vt functions and outlive a
    // test. The pointer refers to a member of this fixture, so it is withdrawn before that member
    // is destroyed, and unloading lets the next test start with nothing loaded.
    void TearDown() override {
        vt::unloadDisassembler();
        vt::setDisassemblerSource(nullptr);
    }
    Link& connect() {
        install.start("VexaP53_Eval", "Simulator");
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a reference, hence EXPECT.
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        source = std::make_unique<LinkSource>(link);
        vt::setDisassemblerSource(source.get());
        // Set after connecting, through the fake, so that tests begin in 24-bit mode with a zero
        // upper address byte. A test that needs 16-bit mode changes register 14 later.
        fake.setRegister(14, 1);  // ADL
        fake.setRegister(16, 0);  // MBASE
        return link;
    }
    // Puts the bytes straight into the fake's memory, without a write through the link.
    void code(uint32_t address, const std::vector<uint8_t>& bytes) {
        fake.poke(1, address, bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    Installation install;
    FakeDriver fake;
    std::unique_ptr<LinkSource> source;
};

}  // namespace

TEST_F(Disassembler, ListsTargetCodeAtItsAddresses) {
    connect();
    uint32_t next = 0;
    // This call does not load the library and answers 0 while none is there. disassembleBytes
    // below loads it on demand, after which the same call answers 1.
    EXPECT_EQ(vt::nextInstructionAddress(0xFFE000, next), 0);  // not loaded yet
    // LD A,2Ah takes two bytes and NOP one; the 76h after them lies beyond the two instructions
    // asked for.
    code(0xFFE000, {0x3E, 0x2A, 0x00, 0x76});
    std::string listing;
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(vt::disassembleBytes("C#FFE000", listing, 2, first, second));
    EXPECT_FALSE(vt::isDisassemblerCommandMode());
    EXPECT_EQ(first, 0xFFE000u);
    // The end is the address after the last instruction listed: FFE000h + 2 + 1 = FFE003h.
    EXPECT_EQ(second, 0xFFE003u);
    // Listing lines end in a carriage return alone, with no line feed.
    const size_t cr = listing.find('\r');
    ASSERT_NE(cr, std::string::npos);
    const std::string line1 = listing.substr(0, cr),
                      line2 = listing.substr(cr + 1, listing.find('\r', cr + 1) - cr - 1);
    EXPECT_EQ(line1.substr(0, 9), "C#FFE000 ");
    EXPECT_NE(line1.find("| LD"), std::string::npos) << line1;
    EXPECT_EQ(line2.substr(0, 9), "C#FFE002 ");
    EXPECT_NE(line2.find("| NOP"), std::string::npos) << line2;

    vt::DisasmRecord record;
    ASSERT_TRUE(vt::parseDisassemblyLine(line1, record));
    EXPECT_EQ(record.address, 0xFFE000);
    EXPECT_EQ(record.bytes, "3E2A");
    EXPECT_EQ(record.length, 2);
    EXPECT_EQ(record.mnemonic, "LD");
    ASSERT_EQ(vt::nextInstructionAddress(0xFFE000, next), 1);
    EXPECT_EQ(next, 0xFFE002u);
    EXPECT_FALSE(vt::parseDisassemblyLine("no address here | NOP", record));
}

TEST_F(Disassembler, CallsAndBranches) {
    connect();
    // CALL with a 24-bit operand, and the short forms with MBASE on top.
    code(0x2000, {0xCD, 0x56, 0x34, 0x12});
    // The prefix 40h selects 16-bit operation for this one call, so the operand is 1234h and the
    // prefix counts towards the length of 4.
    code(0x2010, {0x40, 0xCD, 0x34, 0x12});
    code(0x2020, {0x00});
    uint32_t target = 0;
    int length = 0;
    ASSERT_TRUE(vt::decodeCallInstruction(0x2000, target, length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(target, 0x123456u);
    // MBASE supplies bits 16 to 23 of a short address: 56h over 1234h gives 561234h. The 24-bit
    // call above takes nothing from it.
    fake.setRegister(16, 0x56);
    ASSERT_TRUE(vt::decodeCallInstruction(0x2010, target, length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(target, 0x561234u);
    EXPECT_FALSE(vt::decodeCallInstruction(0x2020, target, length));
    fake.setRegister(14, 0);  // 16-bit mode: CD 34 12 is a call of 1234h
    code(0x2030, {0xCD, 0x34, 0x12});
    ASSERT_TRUE(vt::decodeCallInstruction(0x2030, target, length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(target, 0x561234u);
    // The JP below has a three-byte operand and is four bytes long only in 24-bit mode. In 16-bit
    // mode its last 00 would be read as a separate NOP.
    fake.setRegister(14, 1);

    // NOP, JP 1000h, LDIR: the flow-control list finds the jump; the repeat
    // list is not looked at.
    code(0x3000, {0x00, 0xC3, 0x00, 0x10, 0x00, 0xED, 0xB0});
    std::map<uint32_t, vt::DisasmRecord> found;
    // JP covers 3001h to 3004h, so LDIR at 3005h is also inside the range, yet it is not reported
    // once a jump has been found.
    ASSERT_TRUE(vt::findBranchInstructions(0x3000, 0x3006, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, 0x3001u);
    EXPECT_EQ(found.begin()->second.mnemonic, "JP");
    found.clear();
    code(0x3100, {0x00, 0xED, 0xB0});
    // Without a jump in the range the repeat instructions are searched, and LDIR is found after
    // the one-byte NOP.
    ASSERT_TRUE(vt::findBranchInstructions(0x3100, 0x3102, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, 0x3101u);
    // Upper and lower case count alike, and a suffix such as .L is ignored.
    EXPECT_TRUE(vt::isRepeatInstruction("ldir"));
    EXPECT_TRUE(vt::isRepeatInstruction("LDIR.L"));
    EXPECT_FALSE(vt::isRepeatInstruction("LD"));
}

// The base is added to the number after the C# mark and the digit count is kept: 0004 becomes
// 1004, 000004 becomes 001004. A line without the mark, or without a blank after the digits, stays
// unchanged.
TEST(Rebase, AddressesOfTheListing) {
    std::string line = "C#0004 00           | NOP";
    vt::rebaseLine(0x1000, line);
    EXPECT_EQ(line, "C#1004 00           | NOP");
    line = "C#000004 00 | NOP";
    vt::rebaseLine(0x1000, line);
    EXPECT_EQ(line, "C#001004 00 | NOP");
    line = "no mark";
    vt::rebaseLine(0x1000, line);
    EXPECT_EQ(line, "no mark");
    line = "C#0004";  // no blank after the digits: left as it is
    vt::rebaseLine(0x1000, line);
    EXPECT_EQ(line, "C#0004");
    // For a whole listing the base comes as address text, and it is added on both lines: 0 and 1
    // become FFE000h and FFE001h.
    std::string listing = "C#000000 00 | NOP\rC#000001 00 | NOP\r";
    vt::rebaseListing("C#FFE000", listing);
    EXPECT_EQ(listing, "C#FFE000 00 | NOP\rC#FFE001 00 | NOP\r");
}

TEST_F(Disassembler, CommandModeAndLoadFailures) {
    // The library name must be changed before connect() starts the installation with this
    // configuration.
    replaceIn(install.root / "config/DefaultCpuConfigs.xml", "<disassembler>vexadisasm.so</disassembler>",
              "<disassembler>commandDisassembler.so</disassembler>");
    connect();
    velmora::platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(std::string(TARGET_TEST_MODULES) + "/fakeCommandDisassembler.so"));
    // The test's own handle refers to the library instance that the binding uses, so this log
    // shows the binding's commands.
    auto log = lib.function<int (*)(char*, int)>("fakeDisasm_Log");
    code(0xFFE000, {0x3E, 0x2A, 0x00, 0x76});
    std::string listing;
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(vt::disassembleBytes("C#FFE000", listing, 2, first, second));
    EXPECT_TRUE(vt::isDisassemblerCommandMode());
    char text[1024];
    log(text, sizeof text);
    // ADL and MBASE are handed over before any code command. Those commands name C#0000 and only
    // the last carries FFE000, yet the listing starts at the real address.
    EXPECT_STREQ(text, "0 ADL=1\n79 ADL 1\n79 MBASE 0\n71 C#0000 12\n17 C#0000 2 FFE000\n");
    EXPECT_EQ(listing.substr(0, 12), "C#FFE000 3E ");
    EXPECT_EQ(first, 0xFFE000u);
    EXPECT_EQ(second, 0xFFE002u);
    // Unloading makes the next load start the library again, this time with ADL at 0.
    vt::unloadDisassembler();

    // A library that cannot start in 16-bit mode.
    fake.setRegister(14, 0);
    EXPECT_FALSE(vt::loadDisassembler());
    EXPECT_TRUE(install.output.has("Can't initialize commandDisassembler.so", 3));
    EXPECT_EQ(install.output.lines().back().category, "Notice");

    // A library with neither set of entries. The command library goes from
    // the process first, so that its name can stand for another file.
    lib.close();
    // The driver library can be opened but has none of the disassembler entries, so this load
    // fails at the lookup and not at the opening.
    install.link("commandDisassembler.so", fakeDriverPath());
    EXPECT_FALSE(vt::loadDisassembler());
    EXPECT_TRUE(install.output.has("Procedure not found in commandDisassembler.so", 3));
    EXPECT_FALSE(vt::isDisassemblerLoaded());
}

TEST_F(Disassembler, AMissingLibrary) {
    replaceIn(install.root / "config/DefaultCpuConfigs.xml", "<disassembler>vexadisasm.so</disassembler>",
              "<disassembler>nowhere.so</disassembler>");
    connect();
    std::string listing;
    uint32_t first = 0, second = 0;
    // Connecting succeeded although the configured library does not exist; the load is first
    // tried, and reported, when a listing is asked for.
    EXPECT_FALSE(vt::disassembleBytes("C#0", listing, 1, first, second));
    EXPECT_TRUE(install.output.has("Driver \"nowhere.so\" load error: 00000002", 3));
    EXPECT_FALSE(vt::isDisassemblerLoaded());
}
