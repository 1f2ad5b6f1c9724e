// Typed target access: registers by name and by group, the program counter
// of each family's code space, encoded addresses, address arithmetic, the
// clock, breakpoints at address texts and the trace requests, over the fake
// driver of target communication's tests and over the simulator.
#include <gtest/gtest.h>

#include "basictypes.h"
#include "debugger.h"
#include "debuginfo.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "family_fixture.h"

using namespace targettest;
namespace vt = velmora::target;

namespace {

class TargetAccess : public ::testing::Test {
protected:
    void SetUp() override {
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : install.output.lines()) std::cerr << l.category << ": " << l.text << "\n";
        install.stop();
        Debugger::destroyInstance();
        clearBasicTypeSizes();
    }
    Debugger& d() { return Debugger::instance(); }
    // A family of the group with the registers and CPU elements given,
    // connected through the fake driver.
    void connectFamily(const std::string& group, const std::string& registers, const std::string& cpuXml = "") {
        FamilySpec f;
        f.group = group;
        f.registers = registers;
        f.cpuXml = cpuXml;
        addFamily(install, f);
        install.start("TestCpu_Eval", "Simulator", group);
        install.makeTool("Com", 0);
        ASSERT_EQ(install.connect(), 0);
    }
    void connectVexa() {
        install.start("VexaP53_Eval", "Simulator");
        ASSERT_EQ(install.connect(), 0);
    }
    Installation install;
    FakeDriver fake;
};

// The standard group's core registers, and memory-mapped ones in groups of
// their own (read from the I/O space in runs).
const std::string kPellaRegisters = "<Group name=\"standard\">" + reg("PC", 0, 0, 16, "standard") +
                                    reg("A", 0, 1, 8, "standard") + "</Group><Group name=\"pair\">" +
                                    reg("P", 0x10, 0, 8, "io") + reg("Q", 0x11, 0, 16, "io") +
                                    "</Group><Group name=\"wide\">" + reg("W", 0x20, 0, 24, "io") + "</Group>";

}  // namespace

TEST_F(TargetAccess, RegisterGroupsAsOneLine) {
    connectFamily("Pella", kPellaRegisters);
    const uint8_t io[] = {1, 2, 0};
    fake.poke(2, 0x10, io, 3);  // the driver's I/O space
    const uint8_t wide[] = {0x78, 0x56, 0x34, 0x12};
    fake.poke(2, 0x20, wide, 4);
    fake.setRegister(1, 5);
    std::string text;
    ASSERT_TRUE(d().formatRegisterGroup("pair", text));
    EXPECT_EQ(text, "P=01 Q=0002\r");
    ASSERT_TRUE(d().formatRegisterGroup("wide", text));
    EXPECT_EQ(text, "W=345678\r");
    // By index of the CPU's groups: standard, pair, wide; only the low 16
    // bits of the index count.
    ASSERT_TRUE(d().readRegisterGroupText(text, 0x10001));
    EXPECT_EQ(text, "P=01 Q=0002\r");
    EXPECT_FALSE(d().readRegisterGroupText(text, 3));
    EXPECT_FALSE(d().formatRegisterGroup("nosuch", text));

    ASSERT_TRUE(d().readRegisterText("A", text));
    EXPECT_EQ(text, "5");
    // A value text is an address text; a prefix the CPU does not have
    // writes nothing.
    ASSERT_TRUE(d().writeRegisterText("A", "12"));
    EXPECT_EQ(fake.registerValue(1), 0x12u);
    EXPECT_FALSE(d().writeRegisterText("A", "Q#34"));
    EXPECT_EQ(fake.registerValue(1), 0x12u);
    EXPECT_FALSE(d().readRegisterText("NOSUCH", text));
}

TEST_F(TargetAccess, NothingWithoutAConnectedTarget) {
    install.start("VexaP53_Eval", "Simulator");
    std::string text = "kept";
    EXPECT_FALSE(d().readPC(text));
    EXPECT_FALSE(d().readRegisterText("PC", text));
    EXPECT_FALSE(d().formatRegisterGroup("standard", text));
    EXPECT_FALSE(d().addAddressTexts(text, "C#100", "20"));
    EXPECT_FALSE(d().setClockCycles("1"));
    uint16_t handle = 7;
    EXPECT_FALSE(d().setBreakpointAt("C#100", 0, 0, handle));
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(text, "kept");
    uint32_t low = 5, high = 6;
    install.stop();
    d().getLineAddressRange(low, high, false);
    EXPECT_EQ(low, 5u);
    EXPECT_EQ(high, 6u);
}

TEST_F(TargetAccess, TheProgramCounterInTheFamilysCodeSpace) {
    // Morva: space 12 without a ROM type, the named space with one.
    const std::string spaces = space("RAM", "R", 32) + space("ROM", "P", 32) + space("EROM", "E", 24);
    connectFamily("Morva", FamilySpec().registers, "<Memory><MemorySpaces>" + spaces + "</MemorySpaces></Memory>");
    std::string pc;
    fake.setRegister(1, 0x1234);
    ASSERT_TRUE(d().readPC(pc));
    EXPECT_EQ(pc, "E#001234");
    install.stop();
}

TEST_F(TargetAccess, TheProgramCounterInTheNamedRomSpace) {
    const std::string spaces = space("RAM", "R", 32) + space("ROM", "P", 32) + space("EROM", "E", 24);
    connectFamily("Morva", FamilySpec().registers,
                  "<Memory><MemorySpaces><romType>RAM</romType>" + spaces + "</MemorySpaces></Memory>");
    std::string pc;
    fake.setRegister(1, 0x1234);
    ASSERT_TRUE(d().readPC(pc));
    EXPECT_EQ(pc, "R#00001234");
}

TEST_F(TargetAccess, EncodedAddressesAndAddressSums) {
    connectVexa();
    std::string text;
    // Vexa: ROM (C) has mask 0, RAM (D) mask 8.
    ASSERT_TRUE(d().formatAddress(0x80FFA000, text));
    EXPECT_EQ(text, "D#FFA000");
    ASSERT_TRUE(d().formatAddress(0x00001234, text));
    EXPECT_EQ(text, "C#001234");
    // No space has mask 5: the whole value, cut to 28 bits.
    ASSERT_TRUE(d().formatAddress(0x50001234, text));
    EXPECT_EQ(text, "1234");

    ASSERT_TRUE(d().addAddressTexts(text, "C#100", "20"));
    EXPECT_EQ(text, "C#000120");
    ASSERT_TRUE(d().addAddressTexts(text, "100", "D#20"));
    EXPECT_EQ(text, "D#000120");
    ASSERT_TRUE(d().addAddressTexts(text, "100", "20"));
    EXPECT_EQ(text, "120");
    text = "kept";
    EXPECT_FALSE(d().addAddressTexts(text, "Q#100", "20"));
    EXPECT_FALSE(d().addAddressTexts(text, "C#100", "Q#20"));
    EXPECT_EQ(text, "kept");
}

TEST_F(TargetAccess, MorvaKeepsTheTopDigitOfAnUnplacedAddress) {
    const std::string spaces = space("RAM", "R", 32) + space("ROM", "P", 32);
    connectFamily("Morva", FamilySpec().registers, "<Memory><MemorySpaces>" + spaces + "</MemorySpaces></Memory>");
    std::string text;
    ASSERT_TRUE(d().formatAddress(0x50001234, text));
    EXPECT_EQ(text, "50001234");
}

TEST_F(TargetAccess, TheClockAndTheChipRevision) {
    fake.setSession("1.0", 0x00530002, 0, 1, 8);
    connectVexa();
    fake.setClock(1, 0);
    ASSERT_TRUE(d().setClockCycles("0x100"));
    uint32_t cycles = 0;
    ASSERT_TRUE(d().getClockCycles(cycles));
    EXPECT_EQ(cycles, 256u);
    ASSERT_TRUE(d().setClockCycles("0100"));
    ASSERT_TRUE(d().getClockCycles(cycles));
    EXPECT_EQ(cycles, 64u);
    // Family 1 takes the high half of the version word.
    uint16_t revision = 0;
    ASSERT_TRUE(d().readChipRevision(revision));
    EXPECT_EQ(revision, 0x53u);
    std::string text;
    int frequency = -1;
    ASSERT_TRUE(install.link().getDebugClock(frequency));
    ASSERT_TRUE(d().getDebugClockText(text));
    EXPECT_EQ(text, std::to_string(frequency));
}

TEST_F(TargetAccess, BreakpointsAtAddressTexts) {
    fake.setSession("1.0", 0x00530002, 0, 1, 3);
    connectVexa();
    vt::XtTargetComm& link = install.link();
    uint16_t handle = 0;
    ASSERT_TRUE(d().setBreakpointAt("C#000100", 0, 1, handle));
    EXPECT_EQ(handle, 1u);
    // A second temporary breakpoint replaces the first.
    ASSERT_TRUE(d().setBreakpointAt("C#000200", 0, 1, handle));
    EXPECT_EQ(link.findBreakpoint(0x100), -1);
    EXPECT_EQ(link.findBreakpoint(0x200), 0);
    // Ordinary ones take the pool until it is full; the space's tag is cut.
    ASSERT_TRUE(d().setBreakpointAt("C#000300", 0, 0, handle));
    ASSERT_TRUE(d().setBreakpointAt("D#FFA000", 0, 0, handle));
    EXPECT_GT(link.findBreakpoint(0xFFA000), 0);
    EXPECT_FALSE(d().setBreakpointAt("C#000400", 0, 0, handle));
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(d().setBreakpointAt("Q#000400", 0, 0, handle));
    ASSERT_TRUE(d().clearBreakpointAt("C#300"));
    EXPECT_EQ(link.findBreakpoint(0x300), -1);
    ASSERT_TRUE(d().setBreakpointAtEx("C#000500", 0, 7, nullptr));
    EXPECT_GT(link.findBreakpoint(0x500), 0);
    d().clearAllBreakpoints();
    EXPECT_EQ(link.findBreakpoint(0x500), -1);
    EXPECT_EQ(link.findBreakpoint(0xFFA000), -1);
}

// A typed address is what the address text of the same debug address
// names: breakpoints and the command language hand the link the typed
// form, the texts stay for the windows and for what a person types. The
// expectation comes from the text (format, then read back).
TEST_F(TargetAccess, TypedAddressesAreWhatTheirTextsName) {
    const auto check = [&](const std::vector<uint32_t>& debugAddresses) {
        for (uint32_t debugAddress : debugAddresses) {
            SCOPED_TRACE(debugAddress);
            std::string text;
            ASSERT_TRUE(d().formatAddress(debugAddress, text));
            uint32_t value = 0;
            int space = -2;
            ASSERT_TRUE(d().parseAddressText(text, value, space));
            vt::TargetAddress at;
            ASSERT_TRUE(d().targetAddressOf(debugAddress, at));
            EXPECT_EQ(at.space, space);
            EXPECT_EQ(at.value, value);
            vt::TargetAddress typed;
            ASSERT_TRUE(d().parseTargetAddress(text, typed));
            EXPECT_EQ(typed.space, at.space);
            EXPECT_EQ(typed.value, at.value);
            EXPECT_EQ(typed.width, at.width);
            // Back to a debug address: the value with its space's tag.
            EXPECT_EQ(d().debugAddressOf(at), space == -1 ? value : value | spaceBitsOfSpace(space));
        }
    };
    const std::vector<uint32_t> addresses = {0x80FFA000, 0x00001234, 0x50001234, 0x8FFFFFFF,
                                             0x0ABCDEF0, 0xFFFFFFFF, 0x00000000, 0x81000000};
    connectVexa();
    check(addresses);
    vt::TargetAddress at;
    ASSERT_TRUE(d().targetAddressOf(0x80FFA000, at));
    EXPECT_EQ(at.width, 24);
    EXPECT_EQ(at.driverAddress(), 0xFFA000u);
    ASSERT_TRUE(d().offsetAddress("D#FFBFEC", 0x10, at));
    EXPECT_EQ(d().debugAddressOf(at), 0x80FFBFFCu);
    EXPECT_FALSE(d().offsetAddress("Q#100", 0x10, at));
    install.stop();
    Debugger::destroyInstance();
    const std::string spaces = space("RAM", "R", 32) + space("ROM", "P", 16);
    connectFamily("Morva", FamilySpec().registers, "<Memory><MemorySpaces>" + spaces + "</MemorySpaces></Memory>");
    check(addresses);
}

// The installed CPUs name every memory space by a prefix of one character
// that no other space of the CPU has, so that an address text reads back
// as the space it was written for.
TEST_F(TargetAccess, EveryInstalledSpaceReadsBackFromItsPrefix) {
    connectVexa();
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::vector<std::string> families;
    ASSERT_TRUE(cpus->getFamilies(cpus->getActiveFamily(), families));
    int checked = 0;
    for (const std::string& family : families) {
        std::vector<std::string> names;
        cpus->getCpus(family, names);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            XCpu* cpu = cpus->getCpu(name);
            ASSERT_NE(cpu, nullptr);
            std::vector<int> ids;
            cpu->getMemorySpaceIds(ids);
            ASSERT_FALSE(ids.empty());
            for (int id : ids) {
                XCpuMemorySpace space;
                ASSERT_TRUE(cpu->getMemorySpace(id, space));
                ASSERT_EQ(space.getPrefix().size(), 1u) << id;
                XCpuMemorySpace found;
                ASSERT_TRUE(cpu->findMemorySpace(space.getPrefix(), found));
                EXPECT_EQ(found.getId(), id);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 5);
}

// Breakpoints at typed addresses reach the link's table as the driver
// takes them; an address of no space is a number (the command language's).
TEST_F(TargetAccess, BreakpointsAtTypedAddresses) {
    fake.setSession("1.0", 0x00530002, 0, 1, 3);
    connectVexa();
    vt::XtTargetComm& link = install.link();
    vt::TargetAddress ram, code;
    ASSERT_TRUE(d().targetAddressOf(0x80FFA000, ram));
    ASSERT_TRUE(d().targetAddressOf(0x00000300, code));
    uint16_t handle = 0;
    ASSERT_TRUE(d().setBreakpointAt(ram, 0, 0, handle));
    EXPECT_EQ(handle, 1u);
    EXPECT_GT(link.findBreakpoint(0xFFA000), 0);
    ASSERT_TRUE(d().setBreakpointAt(code, 0, 0, handle));
    EXPECT_GT(link.findBreakpoint(0x300), 0);
    ASSERT_TRUE(d().clearBreakpointAt(ram));
    EXPECT_EQ(link.findBreakpoint(0xFFA000), -1);
    ASSERT_TRUE(d().setBreakpointAtEx(vt::TargetAddress::plain(0x90000500), 0, 1, nullptr));
    EXPECT_GT(link.findBreakpoint(0x500), 0);
    ASSERT_TRUE(d().clearBreakpointAt(vt::TargetAddress::plain(0x500)));
    EXPECT_EQ(link.findBreakpoint(0x500), -1);
    d().clearAllBreakpoints();
    EXPECT_EQ(link.findBreakpoint(0x300), -1);
}

TEST_F(TargetAccess, TheTraceBufferThroughTheTraceInterface) {
    connectVexa();
    fake.setAnswers(0, 0, 0, 12);
    Debugger& debugger = d();
    ITraceDebugger& trace = traceDebugger();
    EXPECT_EQ(&trace, static_cast<ITraceDebugger*>(&debugger));
    bool flag = true;
    uint32_t frames = 0;
    trace.getTraceInfo(&flag, &frames);
    EXPECT_EQ(frames, 12u);
    EXPECT_FALSE(flag);
    uint16_t count = 0;
    trace.getTraceFrameCount(count);
    EXPECT_EQ(count, 12u);
    std::vector<uint8_t> buffer(16 * 4);
    uint16_t received = 99, status = 0;
    trace.readTraceFrames(buffer.data(), received, 16, 4, 0, status);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(received, 4u);
    std::string text;
    EXPECT_TRUE(trace.formatAddress(0x80FFA000, text));
    EXPECT_EQ(text, "D#FFA000");
    uint32_t a = 0;
    int space = 0;
    EXPECT_TRUE(trace.parseAddress("d#10", a, &space));
    EXPECT_EQ(a, 0x10u);
    EXPECT_FALSE(trace.parseAddress("Q#10", a, nullptr));
    install.stop();
    // Without a connected target nothing is fetched.
    received = 99;
    trace.readTraceFrames(buffer.data(), received, 16, 4, 0, status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(received, 99u);
}

// A debug address keeps its space tag while it moves: the 28 bits below the
// tag wrap round, forwards and backwards.
TEST(DebugAddresses, MoveWithinTheirSpace) {
    const struct {
        uint32_t address, offset, moved;
    } cases[] = {
        {0x80FFA000, 0x10, 0x80FFA010},       {0x80FFFFFF, 1, 0x81000000}, {0x8FFFFFFF, 1, 0x80000000},
        {0x80000000, 0xFFFFFFFF, 0x8FFFFFFF}, {0x00000300, 4, 0x00000304}, {0xFFFFFFFF, 2, 0xF0000001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vt::movedWithinSpace(c.address, c.offset), c.moved) << std::hex << c.address << " + " << c.offset;
}
