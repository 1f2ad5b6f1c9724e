// Memory spaces, memory models, registers and target value fallbacks on
// small fixture CPUs.
#include <gtest/gtest.h>

#include <fstream>

#include "model_fixture.h"
#include "xcpuregistry.h"
#include "xttarget.h"

namespace {

// A family group "Quarn" (family number 4) with one CPU whose file the test
// writes; register file and test-mode file beside it.
class FixtureCpu : public ::testing::Test {
protected:
    TempFolder dir;
    ModelEnvironment env;
    std::unique_ptr<XCpuRegistry> registry;

    void write(const std::string& cpuBody) {
        XModelServices::get().configDirectory = dir.path;
        std::ofstream(dir.path + "DefaultCpuConfigs.xml")
            << "<CpuConfigs><CpuFamilyGroup name=\"Quarn\"><cpuFamily>Q</cpuFamily></CpuFamilyGroup>"
               "<CpuFamily name=\"Q\"><cpu>Chip</cpu><familyGroup>Quarn</familyGroup></CpuFamily></CpuConfigs>";
        std::ofstream(dir.path + "Q.treg")
            << "<Registers><Group name=\"g\"><Reg name=\"R\"><address>1</address><readWrite>W</readWrite>"
               "<index>1</index><addressSize>8</addressSize><dataSize>8</dataSize><regType>odd</regType></Reg>"
               "</Group></Registers>";
        std::ofstream(dir.path + "testmode.xml")
            << "<T><Manufacture name=\"Nesk\"><Memory><MemorySpaces><Space name=\"Testmode\"><prefix>O</prefix>"
               "</Space></MemorySpaces></Memory></Manufacture></T>";
        std::ofstream(dir.path + "Chip.tcpu")
            << "<Cpu name=\"Chip\"><cpuFamily>Q</cpuFamily>" + cpuBody + "<Registers/></Cpu>";
        registry = std::make_unique<XCpuRegistry>();
        XModelServices::get().cpuRegistry = registry.get();
        registry->addSearchPath(dir.path, "", true);
        registry->setCurrentFamilyGroup("Quarn");
    }
    void TearDown() override { XModelServices::get().cpuRegistry = nullptr; }
};

const char* kSpaces =
    "<Memory><MemorySpaces>"
    "<Space name=\"RAM\"><rangeLower>0</rangeLower><rangeUpper>FFFF</rangeUpper><defaultLower>10</defaultLower>"
    "<defaultUpper>FF</defaultUpper><prefix>R</prefix><mauSize>8</mauSize><addressSize>24</addressSize>"
    "<visible>FALSE</visible><mask>9</mask></Space>"
    "<Space name=\"ROM\"><rangeLower>0</rangeLower><rangeUpper>FFF</rangeUpper><defaultLower>0</defaultLower>"
    "<prefix>C</prefix><mauSize>8</mauSize><addressSize>16</addressSize><visible>no</visible>"
    "<linkCfgFile>0</linkCfgFile></Space>"
    "<Space name=\"Code\"><rangeLower>0</rangeLower><rangeUpper>FFF</rangeUpper><defaultRanges>0-FF, 100:1FF,300"
    "</defaultRanges><prefix>P</prefix><mauSize>8</mauSize><addressSize>16</addressSize><label/></Space>"
    "<Space name=\"Bogus\"/>"
    "</MemorySpaces><MemoryModels><Model name=\"small\"><framePtrOffset>6</framePtrOffset>"
    "<framePtrRegs>IX;IY, SP</framePtrRegs></Model><Model name=\"huge\"/></MemoryModels></Memory>";

}  // namespace

TEST_F(FixtureCpu, MemorySpacesLoadByCountedChildren) {
    write(kSpaces);
    EXPECT_EQ(registry->getFamilyNumber(), 4);
    XCpu* cpu = registry->getCpu("Chip");
    ASSERT_NE(cpu, nullptr);
    std::vector<int> ids;
    EXPECT_TRUE(cpu->getMemorySpaceIds(ids));  // Bogus is reported, the rest kept
    EXPECT_EQ(ids, (std::vector<int>{5, 6, 0, 22}));
    EXPECT_TRUE(env.saw("Cpu Data has an invalid memory space definition of Bogus"));

    XCpuMemorySpace ram, rom, code, opt;
    ASSERT_TRUE(cpu->getMemorySpace(5, ram));
    EXPECT_FALSE(ram.isVisible());
    EXPECT_EQ(ram.getAddressTag(), 9);
    EXPECT_EQ(ram.getLabel(), "RAM");
    std::uint32_t lo = 0, hi = 0;
    EXPECT_TRUE(ram.getDefaultRange(lo, hi));
    EXPECT_EQ(lo, 0x10u);
    EXPECT_EQ(hi, 0xFFu);
    EXPECT_FALSE(cpu->getMemorySpace(6, rom));  // six counted children only
    ASSERT_TRUE(cpu->getMemorySpace(0, code));  // defaultRanges lowers the count needed
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    EXPECT_TRUE(code.getDefaultRanges(ranges));
    EXPECT_EQ(ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 255}, {256, 511}}));
    // The test-mode space of the Quarn group's manufacturer was added.
    XCpuMemorySpace direct;
    EXPECT_FALSE(direct.load(22, cpu));  // present but with one counted child
    EXPECT_TRUE(direct.hasAddressTag());
    EXPECT_EQ(direct.getPrefix(), "O");
    XCpuMemorySpace missing;
    EXPECT_FALSE(missing.load(13, cpu));
    EXPECT_TRUE(missing.hasAddressTag());
    int romSize = 0;
    EXPECT_TRUE(cpu->getRomSize(romSize));  // from the Code space's range
    EXPECT_EQ(romSize, 0x1000);
    EXPECT_EQ(cpu->getAddressDigits(5), 6);
    EXPECT_EQ(cpu->getAddressDigits(12), 4);

    // Memory models.
    std::vector<int> models{7};
    EXPECT_FALSE(cpu->getMemoryModelNames(models));
    EXPECT_EQ(models, std::vector<int>{0});
    XCpuMemoryModel small, bad;
    EXPECT_FALSE(cpu->getMemoryModel(0, small));  // no spacePrefix
    EXPECT_EQ(small.getFramePtrOffset(), 6);
    std::vector<std::string> regs;
    EXPECT_TRUE(small.getFramePtrRegs(regs));
    EXPECT_EQ(regs, (std::vector<std::string>{"IX", "IY", " SP"}));
    EXPECT_FALSE(cpu->getMemoryModel(3, bad));
    EXPECT_EQ(bad.getFramePtrOffset(), 0);
    EXPECT_EQ(bad.getSpacePrefix(), "");
    EXPECT_FALSE(bad.getStackPtrRegs(regs));
    EXPECT_TRUE(regs.empty());

    // An unknown register kind reads as 6 in family group 4.
    XCpuRegister r;
    ASSERT_TRUE(cpu->getRegister("R", r));
    EXPECT_EQ(r.getRegType(), 6);
    EXPECT_EQ(r.getAccess(), 1);
}

TEST_F(FixtureCpu, TargetTakesMissingValuesFromItsCpu) {
    write(
        "<Clock><frequency>7000</frequency><clockType>xtal</clockType><External/></Clock>"
        "<Memory><Internal><useFlashRam>true</useFlashRam></Internal><romSize>65536</romSize></Memory>");
    XCpu* cpu = registry->getCpu("Chip");
    ASSERT_NE(cpu, nullptr);
    std::ofstream(dir.path + "T.ttgt") << "<Target><cpu>Chip</cpu><Clock><clockType>xtal</clockType></Clock>"
                                          "<list>A, B;C</list><cpuFamilyList>A, B;C</cpuFamilyList>"
                                          "<algorithm>\"abc\"</algorithm></Target>";
    XtTarget t(dir.path + "T.ttgt");
    ASSERT_TRUE(t.isValid());
    int f = 0;
    EXPECT_TRUE(t.getIntValue(2091, f));
    EXPECT_EQ(f, 7000);
    EXPECT_TRUE(t.isChanged());
    std::string text;
    EXPECT_TRUE(t.getDocument().getText("/Clock/frequency", text));
    EXPECT_EQ(text, "7000");
    std::vector<std::string> families;
    EXPECT_TRUE(t.getListValue(2002, families));
    EXPECT_EQ(families, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(t.getStringValue(2, text));
    EXPECT_EQ(text, "abc");
    int type = 9;
    EXPECT_FALSE(t.getClockType(type));  // unknown name; the CPU's is unknown too
    EXPECT_TRUE(t.setClockType(3, true));
    EXPECT_TRUE(t.getClockType(type));
    EXPECT_EQ(type, 3);
    int bits = 0;
    EXPECT_TRUE(t.getMemoryModeBits(bits));
    EXPECT_EQ(bits, 0x10);
    // A file naming no known CPU and no families is refused with both messages.
    std::ofstream(dir.path + "Lost.ttgt") << "<Target><cpu>Nobody</cpu></Target>";
    XtTarget lost(dir.path + "Lost.ttgt");
    EXPECT_FALSE(lost.isValid());
    EXPECT_TRUE(env.saw("Could not initialize CPU information for the target Lost"));
    EXPECT_TRUE(env.saw("Invalid CPU data input for target Lost"));
}
