// The road a new user takes with the shipped Simulator tool: the simulator
// driver (bin/obVexaSim.so) over the simulator library and its models,
// a program written into RAM and run to a temporary breakpoint, its code
// disassembled by the simulator's disassembler build, and the bundled
// example assembled, linked, downloaded and verified.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "disassembler.h"
#include "family_fixture.h"
#include "link_source.h"
#include "process.h"
#include "uart_echo.h"
#include "xustring.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexadisasm.so"})
            install.link(name, buildPath(std::string("bin/") + name));
    }
    void TearDown() override {
        vt::unloadDisassembler();
        vt::setDisassemblerSource(nullptr);
    }
    Installation install;
};

// The installation's simulator session of `target`, connected; null when the
// connection failed.
Link* connectSimulator(Installation& install, const char* target) {
    install.start(target, "Simulator");
    Link& link = install.link();
    link.connectPollMs = 20;
    link.downloadPauseMs = 0;
    return link.connect(true) == 0 ? &link : nullptr;
}

}  // namespace

TEST_F(Simulator, ARunToATemporaryBreakpoint) {
    Link* session = connectSimulator(install, "VexaP53_Eval");
    ASSERT_NE(session, nullptr);
    Link& link = *session;
    EXPECT_TRUE(install.output.has("Connected to target Simulator", 1));
    EXPECT_TRUE(link.isSimulatorSession());

    ASSERT_TRUE(link.writeRegister("ADL", 1));
    const uint8_t program[] = {0x3E, 0x2A, 0x00, 0x76};  // LD A,2AH; NOP; HALT
    ASSERT_TRUE(link.writeMemoryByName("D", 0xFFE000, 4, program));
    ASSERT_TRUE(link.writeRegister("PC", 0xFFE000));
    ASSERT_TRUE(link.go(true, 0xFFE002));
    EXPECT_EQ(link.stoppedProgramCounter(), 0xFFE002u);
    uint32_t a = 0;
    ASSERT_TRUE(link.readRegister("A", a));
    EXPECT_EQ(a, 0x2Au);
    std::vector<vt::TargetRegisterValue> registers;
    ASSERT_TRUE(link.readRegisterGroup("standard", registers));
    EXPECT_EQ(registers[0].name, "A");
    EXPECT_EQ(registers[0].value, 0x2Au);
    uint32_t pc = 0;
    ASSERT_TRUE(link.readRegister("PC", pc));
    EXPECT_EQ(pc, 0xFFE002u);

    LinkSource source(link);
    vt::setDisassemblerSource(&source);
    std::string listing;
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(vt::disassembleBytes("C#FFE000", listing, 2, first, second));
    std::vector<std::string> lines;
    XuString::tokenize(listing, lines, "\r");
    ASSERT_GE(lines.size(), 2u);
    vt::DisasmRecord one, two;
    ASSERT_TRUE(vt::parseDisassemblyLine(lines[0], one));
    ASSERT_TRUE(vt::parseDisassemblyLine(lines[1], two));
    EXPECT_EQ(one.address, 0xFFE000);
    EXPECT_EQ(one.mnemonic, "LD");
    EXPECT_EQ(two.address, 0xFFE002);
    EXPECT_EQ(two.mnemonic, "NOP");

    uint32_t cycles = 0;
    EXPECT_TRUE(link.getClockCycles(cycles));
    EXPECT_GT(cycles, 0u);
    EXPECT_TRUE(link.disconnect());
    EXPECT_FALSE(link.hasEventThread());
}

TEST_F(Simulator, TheExampleDownloadedAndVerified) {
    const fs::path work = install.root / "sum";
    fs::create_directories(work);
    for (const char* f : {"sum.asm", "sum.lnk"}) fs::copy(buildPath("src/examples/sum/") + f, work / f);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{buildPath("bin/vexaasm"), "-cpu:VexaR26", "-quiet", "sum.asm"},
          std::vector<std::string>{buildPath("bin/vexalink"), "@sum.lnk"}}) {
        velmora::platform::ChildProcess child;
        velmora::platform::SpawnOptions options;
        options.argv = argv;
        options.workDir = work.string();
        ASSERT_TRUE(child.start(options)) << child.error();
        std::string output, errors;
        child.readAll(output, errors, 60000);
        ASSERT_TRUE(child.wait(60000));
        ASSERT_EQ(child.status().code, 0) << output << errors;
    }
    Link* session = connectSimulator(install, "VexaR26_Eval");
    ASSERT_NE(session, nullptr);
    Link& link = *session;
    for (const char* name : {"sum.hex", "sum.lod"}) {
        const std::string path = (work / name).string();
        install.output.clear();
        ASSERT_TRUE(link.downloadFile(path, 0, false));
        EXPECT_EQ(install.output.texts(),
                  (std::vector<std::string>{"Loading file " + path + "...", "Loading file " + path + " successful."}));
        ASSERT_TRUE(link.verifyFile(path, 0, 1));
        EXPECT_TRUE(install.output.has("Verifying file " + path + " successful.", 1));
    }
    // And it runs: from reset to its HALT, just before the subroutine "sum".
    std::smatch m;
    const std::string map = readText(work / "sum.map");
    ASSERT_TRUE(std::regex_search(map, m, std::regex("\\nsum +C:([0-9A-F]+)")));
    const uint32_t halt = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)) - 1;
    ASSERT_TRUE(link.reset(0));
    ASSERT_TRUE(link.go(true, halt));
    EXPECT_EQ(link.stoppedProgramCounter(), halt);
    uint8_t result[3] = {};
    ASSERT_TRUE(link.readMemoryByName("D", 0xFFA00F, 3, result));
    EXPECT_EQ(std::vector<uint8_t>(result, result + 3), (std::vector<uint8_t>{0xD8, 0x04, 0x00}));
}

namespace {

// The bulk read of the core registers unpacks the driver's register record by
// the widths the CPU's description gives; a width that differs from what the
// driver packs shifts every register after it. Each register read in bulk
// must equal the same register read alone.
void expectBulkReadAgrees(Installation& install, const char* target, uint32_t i, uint32_t expectedI) {
    SCOPED_TRACE(target);
    Link* session = connectSimulator(install, target);
    ASSERT_NE(session, nullptr);
    Link& link = *session;
    ASSERT_TRUE(link.writeRegister("I", i));
    ASSERT_TRUE(link.writeRegister("PC", 0xFFE000));
    std::vector<vt::TargetRegisterValue> registers;
    ASSERT_TRUE(link.readRegisterGroup("standard", registers));
    ASSERT_FALSE(registers.empty());
    for (const auto& r : registers) {
        uint32_t alone = 0;
        ASSERT_TRUE(link.readRegister(r.name, alone)) << r.name;
        EXPECT_EQ(r.value, alone) << r.name;
        if (r.name == "PC") {
            EXPECT_EQ(r.value, 0xFFE000u);
        }
        if (r.name == "I") {
            EXPECT_EQ(r.value, expectedI);
        }
    }
    EXPECT_TRUE(link.disconnect());
}

}  // namespace

TEST_F(Simulator, BulkRegisterReadAgreesWithSingleReadsOnTheNarrowLayout) {
    // VexaR17's debug record carries I as 16 bits, the other parts one byte.
    expectBulkReadAgrees(install, "VexaP53_Eval", 0x12, 0x12);
}

TEST_F(Simulator, BulkRegisterReadAgreesWithSingleReadsOnTheWideLayout) {
    expectBulkReadAgrees(install, "VexaR17_Eval", 0x1234, 0x1234);
}

// A paste far beyond the UART's input queue (127 bytes) reaches a program
// on the real simulator whole: the program sends back every byte UART0
// receives, at 115,200 baud, so the queue is full long before the program
// has read the paste, and the rest waits its turn.
TEST_F(Simulator, APasteBeyondTheUartQueueIsEchoedWhole) {
    Link* session = connectSimulator(install, "VexaP53_Eval");
    ASSERT_NE(session, nullptr);
    Link& link = *session;
    ASSERT_TRUE(link.api().hasSendComm());
    // clang-format off
    const uint8_t program[] = {
        0x3E, 0x80, 0xED, 0x39, 0xC3,  // LD A,80h; OUT0 (LCTL),A: the divisor latch
        0x3E, 0x0B, 0xED, 0x39, 0xC0,  // LD A,11; OUT0 (DLL),A
        0xAF, 0xED, 0x39, 0xC1,        // XOR A; OUT0 (DLM),A
        0x3E, 0x03, 0xED, 0x39, 0xC3,  // LD A,3; OUT0 (LCTL),A: 8 bits, the latch closed
        0xED, 0x38, 0xC5,              // poll: IN0 A,(LSR)
        0xCB, 0x47, 0x28, 0xF9,        // BIT 0,A; JR Z,poll
        0xED, 0x38, 0xC0,              // IN0 A,(RBR)
        0xED, 0x39, 0xC0,              // OUT0 (THR),A
        0x18, 0xF1,                    // JR poll
    };
    // clang-format on
    ASSERT_TRUE(link.writeRegister("ADL", 1));
    ASSERT_TRUE(link.writeMemoryByName("D", 0xFFE000, sizeof program, program));
    ASSERT_TRUE(link.writeRegister("PC", 0xFFE000));
    UartEcho echo;
    vt::addUartListener(&echo);
    ASSERT_TRUE(link.go(false));
    std::string paste;
    for (int i = 0; i < 1000; ++i) paste += static_cast<char>(' ' + (i * 37 + i / 95) % 95);
    paste += "\nand a line after it\n";
    link.api().sendToUart(0, paste.data(), 1000);
    link.api().sendToUart(0, paste.data() + 1000, static_cast<int>(paste.size() - 1000));
    EXPECT_EQ(echo.waitFor(paste.size()), paste);
    EXPECT_EQ(link.api().heldUartInput(0), 0u);
    vt::removeUartListener(&echo);
    EXPECT_TRUE(link.stop());
    EXPECT_TRUE(link.disconnect());
}
