// Memory and register access: reads, writes and verification by space, the
// flash-aware write (program without erase when only bits are cleared,
// merge and erase whole pages otherwise, the split at the internal RAM
// window), and registers by kind through the cache, byte controls and
// memory runs.
#include <gtest/gtest.h>

#include "family_fixture.h"
#include "xustring.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

// Exercises the link's memory and register calls against a fake driver, checking returned values
// and the driver traffic behind them. Each test connects through one of the two helpers, pokes
// bytes or register values into the fake, calls the link, then counts the recorded reads, writes
// and numbered controls. Counts accumulate until the fake is reset, so later expectations in a
// test build on earlier calls. Configuration edits come before connecting, and the spaces in the
// link's calls are numbered differently from those the driver sees.
class Memory : public ::testing::Test {
protected:
    void SetUp() override {
        // The link and the fake must use the same driver path; otherwise values set on the fake
        // would not reach the link, nor its calls the record.
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    // A Vexa target on a serial cable: writes into flash are programmed.
    Link& connect() {
        install.start("VexaP53_Eval", "Simulator");
        install.makeTool("Com", 0);
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        // Connecting itself talks to the driver. Dropping that traffic here lets a test count from
        // zero, as the empty call list after a zero-length read requires.
        fake.reset();
        return link;
    }
    // Taken by value because a missing clock is filled in below. A test that supplies its own
    // cpuXml gets nothing added and must bring the Clock element itself.
    Link& connectFamily(FamilySpec f) {
        if (f.cpuXml.empty())
            f.cpuXml = "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>";
        // The family has to be in the installation before start names its target, TestCpu_Eval.
        addFamily(install, f);
        install.start("TestCpu_Eval", "Simulator", f.group);
        install.makeTool("Com", 0);
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        fake.reset();
        return link;
    }
    // Members are destroyed in reverse order, so the fake goes first and the installation outlives
    // it.
    Installation install;
    FakeDriver fake;
};

}  // namespace

TEST_F(Memory, ReadsWritesAndSpaces) {
    Link& link = connect();
    uint8_t buffer[4] = {};
    // A count of 0 succeeds without reaching the driver.
    EXPECT_TRUE(link.readMemory(5, 0x100, 0, buffer));
    EXPECT_TRUE(fake.calls().empty());

    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(link.writeMemoryByName("D", 0xFFE000, 3, bytes));
    auto writes = fake.calls("write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[0], 0u);  // RAM has driver space 0 on this family
    EXPECT_EQ(writes[0].args[1], 0xFFE000u);
    EXPECT_EQ(writes[0].payload, std::vector<uint8_t>(bytes, bytes + 3));
    ASSERT_TRUE(link.readMemoryByName("D", 0xFFE000, 3, buffer));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), std::vector<uint8_t>(bytes, bytes + 3));
    // Link space 8 arrives at the driver as space 3, with the address unchanged.
    ASSERT_TRUE(link.readMemory(8, 0x12, 1, buffer));
    EXPECT_EQ(fake.calls("read").back().args[0], 3u);
    EXPECT_EQ(fake.calls("read").back().args[1], 0x12u);

    // Prefixes are case-sensitive, and an unknown one gives -1. The access by name below turns
    // that into false plus an error message.
    EXPECT_EQ(link.spaceIdByPrefix("C"), 6);
    EXPECT_EQ(link.spaceIdByPrefix("c"), -1);
    EXPECT_FALSE(link.readMemoryByName("Q", 0, 1, buffer));
    EXPECT_TRUE(install.output.has("Invalid memory space", 3));
    EXPECT_EQ(link.getAddressDigits(6), 6);
    EXPECT_EQ(link.getRomMaxAddress(6), 0xFFFFFF);

    // The checksum comes from the second answer value; the two arguments of the call go out as the
    // control's first two parameters.
    fake.setAnswers(0, 0xCAFE, 0, 0);
    uint32_t crc = 0;
    ASSERT_TRUE(link.readFlashCrc(crc, 0x10, 0x20));
    EXPECT_EQ(crc, 0xCAFEu);
    const auto c = fake.controls(273).back();
    EXPECT_EQ(c.param(0), 0x10u);
    EXPECT_EQ(c.param(1), 0x20u);
}

TEST_F(Memory, Verification) {
    Link& link = connect();
    std::vector<uint8_t> expected(2000);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i * 7);
    fake.poke(0, 0x1000, expected.data(), 2000);

    // One byte that reads right the second time: no message, true.
    fake.setFlaky(0, 0x1500, 0x55, 1);
    // The budget is passed by reference and counts the messages still allowed. A difference that
    // vanishes on rereading costs nothing. Address 0x1500 is offset 1280, in the second piece
    // (offsets 1024 to 1999), so that piece is the one read again.
    int budget = 1;
    EXPECT_TRUE(link.verifyMemory(5, 0x1000, 2000, expected.data(), budget));
    EXPECT_EQ(budget, 1);
    EXPECT_TRUE(install.output.texts().size() == 1);  // only the connect message
    // Reads go in pieces of 1024 bytes, the flaky piece twice.
    EXPECT_EQ(fake.calls("read").size(), 3u);

    // Five lasting differences with a budget of 2: two messages, false.
    std::vector<uint8_t> wrong = expected;
    // Offsets 10 to 14 differ in every bit. Byte 10 is 70, or 46 in hex, and becomes B9, so the
    // first message names address 0x100A, expected B9 and actual 46.
    for (int i = 0; i < 5; ++i) wrong[10 + i] ^= 0xFF;
    budget = 2;
    EXPECT_FALSE(link.verifyMemory(5, 0x1000, 2000, wrong.data(), budget));
    EXPECT_EQ(budget, 0);
    EXPECT_TRUE(install.output.has("Verify failed at address 0x100A. Expected: 0x" +
                                       XuString::format("%02X", wrong[10]) + " Actual: 0x" +
                                       XuString::format("%02X", expected[10]),
                                   3));
    // Two verify messages plus the one from connecting; the other three differences add no text.
    EXPECT_EQ(install.output.texts().size(), 3u);

    // Budget 0: nothing posted, -1 left.
    budget = 0;
    EXPECT_FALSE(link.verifyMemory(5, 0x1000, 2000, wrong.data(), budget));
    // Starting at 2 the budget stops at 0 despite five differences, but starting at 0 it ends at
    // -1. Code that reads it afterwards must allow for a negative value.
    EXPECT_EQ(budget, -1);
    EXPECT_EQ(install.output.texts().size(), 3u);
}

TEST_F(Memory, FlashWrites) {
    Link& link = connect();
    std::vector<uint8_t> page(1024, 0xFF);
    page[1] = page[2] = page[3] = 0xF0;
    fake.poke(1, 0x1000, page.data(), 1024);

    // Only bits cleared: programmed as it is, no erase.
    const uint8_t clear[] = {0x70, 0x30, 0x10};
    // Programming without an erase is possible when old AND new equals new: F0 to 70, 30 and 10
    // turns no 0 into a 1.
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1001, 3, clear, 0));
    EXPECT_TRUE(fake.controls(262).empty());
    auto programs = fake.controls(263);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].param(1), 0x1001u);
    EXPECT_EQ(programs[0].param(3), 3u);
    EXPECT_EQ(programs[0].payload, std::vector<uint8_t>(clear, clear + 3));
    // A flash write leaves the cached registers marked stale, so they must be read again.
    EXPECT_TRUE(link.registersStale());

    // A bit set: the page around it is erased and programmed whole, with
    // the old contents merged (page size value 3FF: pages of 1024 bytes).
    const uint8_t set[] = {0xF8, 0x30, 0x10};
    // F8 needs bit 3, which is 0 in the old byte, so one byte out of three forces the erase for
    // the whole request.
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1001, 3, set, 0));
    auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 1u);
    // This is the page number, not an address: 0x1000 / 1024 = 4.
    EXPECT_EQ(erases[0].param(0), 4u);
    EXPECT_EQ(erases[0].param(1), 1u);
    programs = fake.controls(263);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[1].param(1), 0x1000u);
    EXPECT_EQ(programs[1].param(3), 1024u);
    std::vector<uint8_t> merged = page;
    std::copy(set, set + 3, merged.begin() + 1);
    EXPECT_EQ(programs[1].payload, merged);

    // Flag bit 0: programmed as given; bit 2: a plain memory write.
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1001, 3, set, 1));
    // Both counts are running totals: the erase is still the one from the merge, while the third
    // program is this unmerged write.
    EXPECT_EQ(fake.controls(262).size(), 1u);
    EXPECT_EQ(fake.controls(263).size(), 3u);
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1001, 3, set, 4));
    EXPECT_EQ(fake.calls("write").size(), 1u);

    // A page whose old contents cannot be read is not erased.
    fake.poke(1, 0x1000, page.data(), 1024);
    fake.setResult(0x10002, 4);
    EXPECT_FALSE(link.writeTargetMemory(6, 0x1001, 3, set, 0));
    // The old contents are read before the erase. In the other order a failed read would lose the
    // rest of the page.
    EXPECT_EQ(fake.controls(262).size(), 1u);
    // The read result is restored so that the next failure can come from the erase alone.
    fake.setResult(0x10002, 0);
    // A refused erase is not followed by programming.
    fake.setResult(262, 3);
    EXPECT_FALSE(link.writeTargetMemory(6, 0x1001, 3, set, 0));
    EXPECT_EQ(fake.controls(263).size(), 3u);
}

TEST_F(Memory, PageSizeZeroMeansTheFamilysDefault) {
    // The setting normally holds the size minus one, 3FF for 1024. Zero is a marker for the
    // default and not a page of one byte.
    replaceIn(install.root / "config/CpuFlashDevice.xml", "<flashPageSize>3FF</flashPageSize>",
              "<flashPageSize>0</flashPageSize>");
    Link& link = connect();
    // Going from 01 to 02 sets bit 1, which forces the erase and so makes the page size visible.
    // Address 0x1001 / 2048 gives page 2.
    const uint8_t set[] = {0x01};
    fake.poke(1, 0x1001, set, 1);
    const uint8_t value[] = {0x02};
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1001, 1, value, 0));
    const auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].param(0), 2u);  // pages of 2048 bytes
    EXPECT_EQ(fake.controls(263).back().param(3), 2048u);
}

TEST_F(Memory, TirraPagesOf512) {
    FamilySpec f;
    f.group = "Tirra";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
        "<Memory><romSize readOnly=\"true\">4096</romSize></Memory>";
    f.targetXml = "<ExtFlash><usingInternal>true</usingInternal></ExtFlash>";
    f.flashXml = "<flashPageSize>0</flashPageSize>";
    Link& link = connectFamily(f);
    const uint8_t one[] = {0x00};
    fake.poke(0, 0x201, one, 1);
    const uint8_t value[] = {0x80};
    // 00 to 80 sets a bit, so the page is erased: 0x201 / 512 is page 1, which starts at 0x200.
    ASSERT_TRUE(link.writeTargetMemory(6, 0x201, 1, value, 0));
    const auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].param(0), 1u);
    EXPECT_EQ(fake.controls(263).back().param(1), 0x200u);
    EXPECT_EQ(fake.controls(263).back().param(3), 512u);
}

TEST_F(Memory, WriteIntoTheRamWindowIsSplit) {
    // Internal data RAM E000-FFFF placed at page 01: inside the flash.
    replaceIn(install.root / "config/VexaP53.tcpu", "<Space name=\"ExtIO\">",
              space("SRAM", "S", 16, "E000", "FFFF") + "<Space name=\"ExtIO\">");
    replaceIn(install.root / "targets/VexaP53_Eval.ttgt", "<mapRamToPage>FF</mapRamToPage>",
              "<mapRamToPage>01</mapRamToPage>");
    Link& link = connect();
    uint32_t count = 0x100;
    // The window is 1E000 to 1FFFF. A start below it returns true and the count is cut at the
    // window: 1E000 - 1DF80 = 80.
    EXPECT_TRUE(link.trimToMappedRam(0x1DF80, count));
    EXPECT_EQ(count, 0x80u);
    count = 0x3000;
    // A start inside the window returns false, with the count cut at its end: 20000 - 1F000 =
    // 1000. The next case starts just behind the window and is left whole.
    EXPECT_FALSE(link.trimToMappedRam(0x1F000, count));
    EXPECT_EQ(count, 0x1000u);
    count = 4;
    EXPECT_TRUE(link.trimToMappedRam(0x20000, count));
    EXPECT_EQ(count, 4u);

    const uint8_t bytes[] = {0x00, 0x11, 0x22, 0x33};
    // The four bytes straddle 1E000: two are programmed into flash, and the other two follow as a
    // plain memory write.
    ASSERT_TRUE(link.writeTargetMemory(6, 0x1DFFE, 4, bytes, 0));
    const auto programs = fake.controls(263);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].param(1), 0x1DFFEu);
    EXPECT_EQ(programs[0].param(3), 2u);
    const auto writes = fake.calls("write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[1], 0x1E000u);
    EXPECT_EQ(writes[0].payload, (std::vector<uint8_t>{0x22, 0x33}));
}

TEST_F(Memory, MorvaIoDataAddresses) {
    FamilySpec f;
    f.group = "Morva";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
        "<Memory><romSize readOnly=\"true\">4096</romSize><MemorySpaces readOnly=\"true\">" +
        space("ROM", "C", 16) + space("IOData", "R", 8, "0", "FF") + "</MemorySpaces></Memory>";
    Link& link = connectFamily(f);
    uint8_t b = 0;
    ASSERT_TRUE(link.readMemory(14, 0x12, 1, &b));
    // The 8-bit I/O address is moved up to FF0000 in driver space 0, so 12 becomes FF0012.
    EXPECT_EQ(fake.calls("read").back().args[1], 0xFF0012u);
    EXPECT_EQ(fake.calls("read").back().args[0], 0u);
}

TEST_F(Memory, RegistersByKind) {
    insertBefore(install.root / "config/Vexa.treg", "</Registers>",
                 "<Group name=\"test\">" + reg("P16", 0x40, 0x40, 16, "peripheral") +
                     "</Group>"
                     "<Group name=\"gap\">" +
                     reg("G0", 0x60, 0, 8, "peripheral") + reg("G1", 0x61, 0, 8, "peripheral") +
                     reg("G3", 0x63, 0, 8, "peripheral") + "</Group>");
    Link& link = connect();
    // A 16-bit peripheral register: two byte controls, the lower address
    // the more significant.
    fake.setByte(1, 0x40, 0x12);
    fake.setByte(1, 0x41, 0x34);
    uint32_t value = 0;
    ASSERT_TRUE(link.readRegister("P16", value));
    EXPECT_EQ(value, 0x1234u);
    auto reads = fake.controls(258);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].param(0), 1u);
    EXPECT_EQ(reads[0].param(1), 0x40u);
    EXPECT_EQ(reads[1].param(1), 0x41u);
    ASSERT_TRUE(link.writeRegister("P16", 0xABCD));
    auto writes = fake.controls(257);
    ASSERT_EQ(writes.size(), 2u);
    // The write goes out in the reverse order of the read: the low byte CD to 41 first, then AB to
    // 40.
    EXPECT_EQ(writes[0].param(1), 0x41u);
    EXPECT_EQ(writes[0].param(2) & 0xFF, 0xCDu);
    EXPECT_EQ(writes[1].param(1), 0x40u);
    EXPECT_EQ(writes[1].param(2) & 0xFF, 0xABu);
    EXPECT_FALSE(link.readRegister("NOPE", value));
    EXPECT_FALSE(link.writeRegister("NOPE", 1));

    // A core register: one control, and the cache follows a write.
    fake.setRegister(2, 0x123456);
    ASSERT_TRUE(link.readRegister("BC", value));
    EXPECT_EQ(value, 0x123456u);
    ASSERT_TRUE(link.writeRegister("BC", 0x654321));
    EXPECT_EQ(fake.registerValue(2), 0x654321u);
    // The cache holds the new value without another read.
    EXPECT_EQ(link.registerCache().at("BC").value, 0x654321u);

    // Adjacent registers come in one memory read, a gap starts another.
    fake.reset();
    std::vector<vt::TargetRegisterValue> list;
    ASSERT_TRUE(link.readRegisterGroup("TMR0", list));
    ASSERT_EQ(list.size(), 5u);
    auto runs = fake.calls("read");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args[0], 3u);  // internal I/O
    EXPECT_EQ(runs[0].args[1], 0x60u);
    EXPECT_EQ(runs[0].args[2], 5u);
    fake.reset();
    ASSERT_TRUE(link.readRegisterGroup("gap", list));
    runs = fake.calls("read");
    // Registers at 60 and 61 share a read of two bytes; nothing is defined at 62, so 63 needs its
    // own.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].args[2], 2u);
    EXPECT_EQ(runs[1].args[1], 0x63u);
    EXPECT_FALSE(link.readRegisterGroup("none", list));
}

TEST_F(Memory, TheStandardGroupInOneBulkRead) {
    Link& link = connect();
    // Image from byte 4: A, F, then BC as 12 34 56.
    uint8_t image[96] = {};
    image[4] = 0xAA;
    image[5] = 0x0F;
    image[6] = 0x12;
    image[7] = 0x34;
    image[8] = 0x56;
    fake.setImage(image, 96);
    std::vector<vt::TargetRegisterValue> list;
    ASSERT_TRUE(link.readRegisterGroup("Standard", list));
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[0].value, 0xAAu);
    EXPECT_EQ(list[2].name, "BC");
    // The bytes 12 34 56 are taken lowest first, giving 563412.
    EXPECT_EQ(list[2].value, 0x563412u);  // little-endian session
    EXPECT_EQ(fake.controls(259).size(), 1u);
    EXPECT_TRUE(fake.controls(258).empty());
    EXPECT_FALSE(link.registersStale());

    // A big-endian session reads the same bytes the other way round.
    link.disconnect();
    fake.setSession("HW: 1 FW: 2", 0, 1, 1, 5);
    ASSERT_EQ(link.connect(true), 0);
    ASSERT_TRUE(link.refreshRegisterCache(false));
    EXPECT_EQ(link.registerCache().at("BC").value, 0x123456u);
    // Built already: only marked stale.
    EXPECT_TRUE(link.initRegisterCache());
    EXPECT_TRUE(link.registersStale());
    EXPECT_EQ(vt::bytesToInt(image + 6, 3, true), 0x123456u);
    EXPECT_EQ(vt::bytesToInt(image + 6, 3, false), 0x563412u);
}

TEST_F(Memory, QuarnReadsRegistersOneByOne) {
    FamilySpec f;
    f.group = "Quarn";
    f.registers = "<Group name=\"standard\">" + reg("A", 0x10, 0, 8, "standard") + reg("PC", 0x12, 1, 16, "standard") +
                  "</Group><Group name=\"sets\">" + reg("S2", 0x20, 0, 8, "set2") + reg("S1", 0x21, 0, 8, "set1") +
                  "</Group>";
    Link& link = connectFamily(f);
    fake.setRegister(0x10, 0x5A);  // core registers by address on this family
    std::vector<vt::TargetRegisterValue> list;
    ASSERT_TRUE(link.readRegisterGroup("standard", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value, 0x5Au);
    // This family does not use the bulk read, even for its standard group.
    EXPECT_TRUE(fake.controls(259).empty());
    // The register's kind selects the driver's number: 4 for set2 and 5 for set1. The list keeps
    // the order of definition, S2 before S1.
    fake.setByte(4, 0x20, 0x11);
    fake.setByte(5, 0x21, 0x22);
    ASSERT_TRUE(link.readRegisterGroup("sets", list));
    EXPECT_EQ(list[0].value, 0x11u);
    EXPECT_EQ(list[1].value, 0x22u);
}

TEST_F(Memory, TirraOptionBitRegister) {
    FamilySpec f;
    f.group = "Tirra";
    // The address packs a bit number above bit 24 and the byte address below it: bit 3 of byte 1F.
    // The += keeps the registers the family already has.
    f.registers += "<Group name=\"options\">" + reg("OPT", (3 << 24) | 0x1F, 0, 1, "optionBits") + "</Group>";
    Link& link = connectFamily(f);
    const uint8_t old[] = {0x81};
    fake.poke(0, 0x1F, old, 1);
    ASSERT_TRUE(link.writeRegister("OPT", 1));
    const auto writes = fake.calls("write");
    ASSERT_EQ(writes.size(), 1u);
    // The write reads the byte first and changes its one bit: 81 OR 08 = 89. Reading back extracts
    // bit 3 and gives 1, not the whole byte.
    EXPECT_EQ(writes[0].payload, std::vector<uint8_t>{0x89});
    uint32_t value = 0;
    ASSERT_TRUE(link.readRegister("OPT", value));
    EXPECT_EQ(value, 1u);
}
