// End to end on the USB debug cable: the example program assembled and
// linked by the real tools, downloaded into the flash of the fake cable
// (whose target is the simulator) through bin/obVexaUsb.so, run to its HALT
// and read back; the cable's firmware upgraded and its new version read.
#include <gtest/gtest.h>

#include <regex>

#include "fakecable.h"
#include "family_fixture.h"
#include "image695.h"
#include "process.h"
#include "usb.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

class UsbCable : public ::testing::Test {
protected:
    void SetUp() override {
        cable = std::make_shared<velmora::fakecable::FakeCable>(velmora::fakecable::Identity{},
                                                                buildPath("bin/vexasim.so"));
        std::string error;
        ASSERT_TRUE(cable->start(&error)) << error;
        socket = (install.root / "usb.sock").string();
        server = std::make_unique<velmora::platform::UsbSocketServer>(cable, socket);
        ASSERT_TRUE(server->start(&error)) << error;
        ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
        install.link("obVexaUsb.so", buildPath("bin/obVexaUsb.so"));
        install.start("VexaP53_Eval", "UsbVeyl");
        install.link().connectPollMs = 20;
        install.link().downloadPauseMs = 0;
    }
    void TearDown() override {
        install.stop();
        ::unsetenv("VELMORA_FAKE_USB");
        server->stop();
    }
    // Runs a program of the installation in the folder; its output on
    // failure.
    void run(const std::vector<std::string>& argv, const fs::path& folder) {
        velmora::platform::ChildProcess child;
        velmora::platform::SpawnOptions options;
        options.argv = argv;
        options.workDir = folder.string();
        options.mergeErrors = true;
        ASSERT_TRUE(child.start(options)) << child.error();
        std::string output, errors;
        child.readAll(output, errors, 60000);
        ASSERT_TRUE(child.wait(60000));
        ASSERT_TRUE(child.status().exited && child.status().code == 0) << output;
    }
    Installation install;
    std::shared_ptr<velmora::fakecable::FakeCable> cable;
    std::unique_ptr<velmora::platform::UsbSocketServer> server;
    std::string socket;
};

}  // namespace

TEST_F(UsbCable, TheExampleInFlashRunsToItsHalt) {
    const fs::path work = install.root / "sum";
    fs::create_directories(work);
    for (const char* f : {"sum.asm", "sum.lnk"}) fs::copy(buildPath("src/examples/sum/") + f, work / f);
    run({buildPath("bin/vexaasm"), "-cpu:VexaP53", "-quiet", "sum.asm"}, work);
    run({buildPath("bin/vexalink"), "@sum.lnk"}, work);
    // Where the program halts: just before the subroutine "sum".
    std::smatch m;
    const std::string map = readText(work / "sum.map");
    ASSERT_TRUE(std::regex_search(map, m, std::regex("\\nsum +C:([0-9A-F]+)")));
    const uint32_t halt = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)) - 1;

    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    EXPECT_TRUE(install.output.has("Connected to target VexaP53_Eval", 1));
    const size_t before = cable->requests().size();
    const std::string lod = (work / "sum.lod").string();
    ASSERT_TRUE(link.downloadFile(lod, 0, true)) << install.output.texts().back();
    EXPECT_TRUE(install.output.has("Loading file " + lod + " successful.", 1));
    // One mass erase: the cable erases the main pages through its flash
    // controller and then the information page (one page from page 80h)
    // with its erase command; no page was erased on its own.
    std::vector<std::string> erases;
    const auto requests = cable->requests();
    for (size_t i = before; i < requests.size(); ++i)
        if (requests[i].find("FER ") != std::string::npos) erases.push_back(requests[i]);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].rfind("FER 1 80 ", 0), 0u) << erases[0];

    // Flash holds the image.
    IeeeAbsFile file(lod);
    std::vector<uint8_t> block(8000), back(8000);
    for (;;) {
        uint8_t kind = 0;
        uint32_t start = 0, length = 0;
        if (file.readBlock(kind, start, block.data(), length, 8000) != IeeeAbsFile::Ok) break;
        if (kind != 'C') continue;
        ASSERT_TRUE(link.readMemory(6, start, length, back.data()));
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + length),
                  std::vector<uint8_t>(block.begin(), block.begin() + length));
    }
    ASSERT_TRUE(link.verifyFile(lod, 0, 1));

    // From reset to the HALT: the sum of the squares 1..15 in HL and RAM.
    ASSERT_TRUE(link.reset(0));
    ASSERT_TRUE(link.go(true, halt));
    EXPECT_EQ(link.stoppedProgramCounter(), halt);
    uint32_t hl = 0;
    ASSERT_TRUE(link.readRegister("HL", hl));
    EXPECT_EQ(hl, 0x4D8u);
    uint8_t result[3] = {};
    ASSERT_TRUE(link.readMemoryByName("D", 0xFFA00F, 3, result));
    EXPECT_EQ(std::vector<uint8_t>(result, result + 3), (std::vector<uint8_t>{0xD8, 0x04, 0x00}));
    EXPECT_TRUE(link.disconnect());
}

TEST_F(UsbCable, FirmwareUpgradeAndTheNewVersion) {
    Link& link = install.link();
    std::vector<char> image(10000, 0x5A);
    image[0] = 3;
    image[1] = 1;
    const std::string path = (install.root / "veyl.bin").string();
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    // As the upgrade dialog does: connected without the initialisation.
    ASSERT_EQ(link.connect(false), 0);
    std::string hardware, firmware;
    ASSERT_TRUE(link.checkFirmwareVersion(hardware, firmware));
    EXPECT_EQ(firmware, "1.4");
    ASSERT_TRUE(link.upgradeFirmware(path));
    link.disconnect();
    ASSERT_EQ(link.connect(true), 0);
    ASSERT_TRUE(link.checkFirmwareVersion(hardware, firmware));
    EXPECT_EQ(hardware, "2 ");
    EXPECT_EQ(firmware, "3.1");
}
