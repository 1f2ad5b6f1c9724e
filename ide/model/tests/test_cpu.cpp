// CPU descriptions and the CPU registry, on the shipped data set and on
// small fixture files.
#include <gtest/gtest.h>

#include <fstream>

#include "model_fixture.h"
#include "xcpuregistry.h"

namespace {

// Exercises the CPU registry and the CPUs it hands out, first on the shipped configuration through
// a common fixture, then on small files written to a temporary folder. In both cases the
// configuration folder is set before the registry is built, the registry is entered in the model
// services, and a search path is added before a CPU is asked for. Asking for a CPU loads it and
// makes it current, and the listener here writes down the resulting calls as texts, so that one
// comparison checks both their content and their order.
struct Recorder : XICpuRegistryListener {
    std::vector<std::string> heard;
    void cpuChanged(const std::string& cpu, const std::string& family) override {
        heard.push_back("cpuChanged " + cpu + " " + family);
    }
    void familyGroupChanged(const std::string& group) override { heard.push_back("group " + group); }
    void unused() override {}
    void cpuLoaded(const std::string& cpu) override { heard.push_back("loaded " + cpu); }
};

class ShippedCpus : public ::testing::Test {
protected:
    // Must stay above the registry: members are built in this order, and the registry needs the
    // configuration folder already set. It is also destroyed after the registry.
    ModelEnvironment env;
    XCpuRegistry registry;
    void SetUp() override {
        XModelServices::get().cpuRegistry = &registry;
        // Checked before a search path is added: the configuration is loaded by building the
        // registry, while the CPU files are found through the path.
        ASSERT_TRUE(registry.isLoaded());
        registry.addSearchPath(installFolder("config"), "", true);
    }
};

}  // namespace

TEST_F(ShippedCpus, ListenersHearLoadedGroupThenCpu) {
    Recorder r;
    EXPECT_TRUE(registry.addListener(&r));
    // Adding a listener twice succeeds but keeps one entry, which is why each event below is heard
    // once.
    EXPECT_TRUE(registry.addListener(&r));  // one entry
    EXPECT_FALSE(registry.addListener(nullptr));
    XCpu* cpu = registry.getCpu("VexaP53");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(r.heard, (std::vector<std::string>{"loaded VexaP53", "group Draxi", "cpuChanged VexaP53 Vexa"}));
    EXPECT_EQ(registry.getCurrentCpu(), cpu);
    EXPECT_EQ(registry.getFamilyNumber(), 1);
    // Names are matched without regard to case, and a second request returns the same object.
    EXPECT_EQ(registry.getCpu("vexap53"), cpu);

    r.heard.clear();
    // Choosing the group that is already active tells nobody, unlike choosing the current CPU
    // again, which is told.
    EXPECT_TRUE(registry.setCurrentFamilyGroup("DRAXI"));
    EXPECT_TRUE(r.heard.empty());
    EXPECT_TRUE(registry.setCurrentCpu("VexaP53"));  // told again
    EXPECT_EQ(r.heard, (std::vector<std::string>{"cpuChanged VexaP53 Vexa"}));
    // An unknown group is refused and the active one stays.
    EXPECT_FALSE(registry.setCurrentFamilyGroup("Nowhere"));
    EXPECT_EQ(registry.getActiveFamily(), "Draxi");
    // The listener is local while the registry belongs to the fixture and outlives it, so it has
    // to be taken out before the test ends.
    registry.removeListener(&r);
}

TEST_F(ShippedCpus, EveryShippedCpuLoadsWithItsValues) {
    std::vector<std::string> families, cpus;
    registry.setCurrentFamilyGroup("Draxi");
    ASSERT_TRUE(registry.getFamilies("Draxi", families));
    EXPECT_EQ(families, std::vector<std::string>{"Vexa"});
    ASSERT_TRUE(registry.getCpus("Vexa", cpus));
    EXPECT_EQ(cpus, (std::vector<std::string>{"VexaN44", "VexaP53", "VexaR17", "VexaR26", "VexaR35"}));
    for (const auto& name : cpus) {
        SCOPED_TRACE(name);
        XCpu* cpu = registry.getCpu(name);
        ASSERT_NE(cpu, nullptr);
        int mask = 0;
        EXPECT_TRUE(cpu->getIntValue(123, mask));
        // 16777215 is 0xFFFFFF, a mask of 24 bits.
        EXPECT_EQ(mask, 16777215);
        std::string text;
        EXPECT_TRUE(cpu->getStringValue(2001, text));
        EXPECT_EQ(text, name);
        EXPECT_TRUE(cpu->getStringValue(0, text));
        EXPECT_EQ(text, "Draxi");
        // Registers follow the simulator's register numbers.
        XCpuRegister adl, mbase, pc;
        ASSERT_TRUE(cpu->getRegister("ADL", adl));
        EXPECT_EQ(adl.getIndex(), 14);
        EXPECT_EQ(adl.getRegType(), 0);
        ASSERT_TRUE(cpu->getRegister("MBASE", mbase));
        EXPECT_EQ(mbase.getIndex(), 16);
        ASSERT_TRUE(cpu->getRegister("PC", pc));
        EXPECT_EQ(pc.getIndex(), 21);
        EXPECT_EQ(pc.getDataSize(), 24);
        std::vector<std::string> standard;
        EXPECT_TRUE(cpu->getRegisterNames("standard", standard));
        EXPECT_EQ(standard.size(), 22u);
        std::vector<std::string> groups;
        ASSERT_TRUE(cpu->getRegisterGroupNames(groups));
        EXPECT_EQ(groups, (std::vector<std::string>{"standard", "UART0", "UART1", "TMR0", "TMR1", "TMR2", "TMR3"}));
        XCpuRegister lsr;
        ASSERT_TRUE(cpu->getRegister("UART1_LSR", lsr));
        EXPECT_EQ(lsr.getAddress(), 0xD5);
        EXPECT_EQ(lsr.getRegType(), 1);
        EXPECT_EQ(lsr.getAccess(), 0);
        // Memory spaces of the simulator's map, plus the hidden test-mode space.
        std::vector<int> ids;
        ASSERT_TRUE(cpu->getMemorySpaceIds(ids));
        // Compared as a list, so the order counts as well: the ids are not sorted, and the hidden
        // space 22 is among them.
        EXPECT_EQ(ids, (std::vector<int>{6, 5, 7, 8, 22}));
        XCpuMemorySpace space;
        // The space is found by "d", not by its name "RAM", and a small letter will do.
        ASSERT_TRUE(cpu->findMemorySpace("d", space));
        EXPECT_EQ(space.getName(), "RAM");
        EXPECT_EQ(space.getAddressTag(), 8);
        EXPECT_EQ(cpu->getAddressDigits(5), 6);
        // Space 3 is not among the ids above; the answer for it is still four digits. Six digits,
        // as for space 5, cover 24 bits.
        EXPECT_EQ(cpu->getAddressDigits(3), 4);
        EXPECT_EQ(cpu->getRomSpacePrefix(), "C");
        EXPECT_EQ(cpu->getRomMaxAddress(), 0xFFFFFFu);
        XCpuMemorySpace testmode;
        // Being hidden does not keep a space from being fetched by its id; it shows only in the
        // two flags.
        ASSERT_TRUE(cpu->getMemorySpace(22, testmode));
        EXPECT_FALSE(testmode.isVisible());
        EXPECT_FALSE(testmode.isInLinkConfig());
        int rom = 0;
        EXPECT_TRUE(cpu->getRomSize(rom));
        EXPECT_GT(rom, 0);
        XCpuMemoryModel model;
        EXPECT_TRUE(cpu->getMemoryModel(0, model));
        EXPECT_EQ(model.getFramePtrSize(), 3);
        std::string file;
        EXPECT_TRUE(cpu->getToolFile(304, file));
        EXPECT_EQ(file, "obVexaSim.so");
        EXPECT_TRUE(cpu->getToolFile(407, file));
        EXPECT_EQ(file, "vexasim.so");
        EXPECT_TRUE(cpu->supportsCommType(3));
        EXPECT_TRUE(cpu->isFlashSupported());
        std::string link;
        // The type is matched without regard to case, and the answer comes in the data's own
        // spelling, "AllRam".
        EXPECT_TRUE(cpu->getDefaultLinkConfig(false, "ALLRAM", link));
        EXPECT_EQ(link, "AllRam");
    }
    // Messages gather over the whole loop, so one posted by any of the CPUs fails here. The text
    // after << is evaluated only on failure, when the list has a first element.
    EXPECT_TRUE(env.posted.empty()) << env.posted.front().text;
}

TEST_F(ShippedCpus, ToolFilesWithoutCurrentCpuComeFromTheToolsIni) {
    std::string file;
    EXPECT_FALSE(registry.getToolFile(7, file));
    EXPECT_TRUE(registry.getToolFile(4, file));  // key WEBTOC of tools.ini
    EXPECT_EQ(file, "webembed");
    registry.setCurrentFamilyGroup("Draxi");
    // This tool is asked for once a group is chosen; no CPU is current yet, so the group alone is
    // enough to name the compiler.
    EXPECT_TRUE(registry.getToolFile(0, file));
    EXPECT_EQ(file, "vexacc");
    EXPECT_TRUE(registry.isFlashSupported());
    // The CPU file names its own tools; the tools INI answers the rest.
    XCpu* cpu = registry.getCpu("VexaR17");
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->getToolFile(300, file));
    EXPECT_EQ(file, "obVexaUsb.so");
    EXPECT_TRUE(cpu->getToolFile(308, file));  // no usbVeylII driver element: key ObUsb
    EXPECT_EQ(file, "obVexaUsb.so");
    // Here neither the CPU file nor the tools INI has an answer.
    EXPECT_FALSE(cpu->getToolFile(309, file));
}

TEST_F(ShippedCpus, UnknownCpusAndWrongTypes) {
    EXPECT_EQ(registry.getCpu("NoSuchCpu"), nullptr);
    // Being on the search path does not load a CPU; the request in the next line does.
    EXPECT_FALSE(registry.isCpuLoaded("VexaN44"));
    XCpu* cpu = registry.getCpu("VexaN44");
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(registry.isCpuLoaded("VEXAN44"));
    std::string s;
    // The starting values make the failures visible: a failed integer read leaves 5 in place,
    // while a failed flag read sets false and a failed list read empties the list.
    int n = 5;
    bool b = true;
    std::vector<std::string> l{"x"};
    EXPECT_FALSE(cpu->getStringValue(8, s));
    EXPECT_FALSE(cpu->getIntValue(2402, n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(cpu->getIntValue(1, n));  // a string value
    EXPECT_FALSE(cpu->getBoolValue(8, b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(cpu->getListValue(8, l));
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(env.posted.empty());  // the type-check switch is off
}

// Fixture CPU files that exercise the readers' edge cases.
TEST(CpuFiles, ValueReadingRules) {
    TempFolder dir;
    ModelEnvironment env;
    // Has to come before the registry is built further down, as must the writing of the files, or
    // it would start from the shipped configuration.
    XModelServices::get().configDirectory = dir.path;
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // registry reads complete content. Orphan is listed under both families, and only F gets a
    // register file.
    std::ofstream(dir.path + "DefaultCpuConfigs.xml")
        << "<CpuConfigs><CpuFamilyGroup name=\"Morva\"><cpuFamily>F</cpuFamily></CpuFamilyGroup>"
           "<CpuFamily name=\"F\"><cpu>Chip</cpu><cpu>Ghost</cpu><cpu>Orphan</cpu>"
           "<familyGroup>Morva</familyGroup><bigEndian>TRUE</bigEndian></CpuFamily>"
           "<CpuFamily name=\"G\"><cpu>Orphan</cpu></CpuFamily></CpuConfigs>";
    std::ofstream(dir.path + "F.treg")
        << "<Registers><Group name=\"g\"><Reg name=\"R1\"><address>0X1F</address><readWrite>R</readWrite>"
           "<index>010</index><addressSize>8</addressSize><dataSize>8</dataSize><regType>foo</regType></Reg>"
           "<Reg name=\"R2\"><address>1</address><readWrite>rw</readWrite><index>1</index><index>2</index>"
           "<addressSize>8</addressSize><dataSize>8</dataSize><regType>standard</regType></Reg></Group></Registers>";
    // The "cpu" text contradicts the root's name on purpose; value 2001 must give "Chip".
    std::ofstream(dir.path + "Chip.tcpu")
        << "<Cpu name=\"Chip\"><cpuFamily>F</cpuFamily><cpu>Other</cpu><algorithm>\"abc\"</algorithm>"
           "<Clock><PLL/></Clock><isRomless>no</isRomless><Memory><addressMask>0xFFFFFF</addressMask>"
           "<romSize>1024</romSize><Internal><hasInternalRam>1</hasInternalRam></Internal></Memory>"
           "<Peripherals><port>a, b;c</port><timer>a,b</timer><timer>c</timer></Peripherals>"
           "<LinkConfig><lf0>\"one.lnk\"</lf0><lf2>three.lnk</lf2></LinkConfig>"
           "<Registers/></Cpu>";
    std::ofstream(dir.path + "Orphan.tcpu") << "<Cpu name=\"Orphan\"><cpuFamily>G</cpuFamily></Cpu>";
    XCpuRegistry registry;
    XModelServices::get().cpuRegistry = &registry;
    registry.addSearchPath(dir.path, "", true);
    XCpu* cpu = registry.getCpu("Chip");
    ASSERT_NE(cpu, nullptr);
    std::string s;
    EXPECT_TRUE(cpu->getStringValue(2001, s));
    EXPECT_EQ(s, "Chip");
    EXPECT_TRUE(cpu->getStringValue(2, s));
    EXPECT_EQ(s, "abc");
    bool b = true;
    // Flags compare with case, so "TRUE" reads as false. The call still succeeds, and b starts as
    // true so that the change can be seen.
    EXPECT_TRUE(cpu->getBoolValue(6, b));  // "TRUE" from the family
    EXPECT_FALSE(b);
    EXPECT_TRUE(cpu->getBoolValue(124, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(cpu->getBoolValue(92, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(cpu->getBoolValue(7, b));
    EXPECT_TRUE(b);
    std::vector<std::string> list;
    // A single element is split at commas, semicolons and blanks: "a, b;c" gives three entries.
    // With several elements, as for value 801 below, each text stays whole, so "a,b" remains one
    // entry.
    EXPECT_TRUE(cpu->getListValue(800, list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(cpu->getListValue(801, list));
    EXPECT_EQ(list, (std::vector<std::string>{"a,b", "c"}));
    // The numbered elements are read until one is missing: lf0 is there, lf1 is not, so lf2 is not
    // reached. The quotes around the text are removed.
    EXPECT_TRUE(cpu->getListValue(4, list));
    EXPECT_EQ(list, std::vector<std::string>{"one.lnk"});
    std::string link = "mine";
    // The call succeeds without writing to link, so the text put in beforehand stays.
    EXPECT_TRUE(cpu->getDefaultLinkConfig(false, "", link));  // no types list: any type
    EXPECT_EQ(link, "mine");
    XCpuRegister r1, r2;
    EXPECT_TRUE(cpu->getRegister("R1", r1));
    // 0X1F is 1 * 16 + 15 = 31, so the capital X is accepted. The index "010" is read as decimal
    // 10, not as octal 8.
    EXPECT_EQ(r1.getAddress(), 31);
    EXPECT_EQ(r1.getIndex(), 10);
    EXPECT_EQ(r1.getAccess(), 0);
    // The unknown type "foo" falls back to 1.
    EXPECT_EQ(r1.getRegType(), 1);
    EXPECT_FALSE(cpu->getRegister("R2", r2));  // repeated index
    // A family without a register file does not load, and its CPU is hidden
    // from nobody but cannot be had.
    EXPECT_EQ(registry.getCpu("Orphan"), nullptr);
    std::vector<std::string> cpus;
    EXPECT_TRUE(registry.getCpus("F", cpus));
    // Ghost is listed in the family but has no CPU file, so it is left out. Orphan has one and is
    // listed, although it cannot be loaded.
    EXPECT_EQ(cpus, (std::vector<std::string>{"Chip", "Orphan"}));
    EXPECT_EQ(registry.getFamilyNumber(), 3);
}
