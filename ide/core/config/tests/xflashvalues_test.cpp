// The flash data's value reads for the current CPU and target, over the two
// device databases, and the USB devices the model sees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "usb.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xttargetregistry.h"
#include "xusbenumerator.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An installation with the shipped data and a second family group (Pella,
// family number 2) whose CPU has no flash keys of its own.
class FlashValues : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("flashvalues_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        fs::copy(std::string(VELMORA_BUILD_DIR) + "/config", dir / "config", fs::copy_options::recursive);
        fs::copy(std::string(VELMORA_BUILD_DIR) + "/targets", dir / "targets", fs::copy_options::recursive);
        std::string cpus = readText(dir / "config" / "DefaultCpuConfigs.xml");
        cpus.insert(cpus.rfind("</CpuConfigs>"),
                    "<CpuFamilyGroup name=\"Pella\"><cpuFamily>PF</cpuFamily></CpuFamilyGroup>"
                    "<CpuFamily name=\"PF\"><cpu>P1</cpu><familyGroup>Pella</familyGroup></CpuFamily>");
        std::ofstream(dir / "config" / "DefaultCpuConfigs.xml") << cpus;
        std::ofstream(dir / "config" / "P1.tcpu") << "<Cpu name=\"P1\"><cpuFamily>PF</cpuFamily><Registers/></Cpu>";
        std::ofstream(dir / "config" / "PF.treg") << "<Registers><Group name=\"standard\"/></Registers>";
        std::ofstream(dir / "targets" / "P1_Eval.ttgt")
            << "<Target name=\"P1_Eval\"><cpuFamily>PF</cpuFamily><familyGroup>Pella</familyGroup><cpu>P1</cpu>"
               "</Target>";
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
    }
    void TearDown() override {
        if (config) XCoreConfig::release();
        fs::remove_all(dir);
    }
    void start(const std::string& cpuFlash, const std::string& flashDevices = std::string()) {
        if (!cpuFlash.empty()) std::ofstream(dir / "config" / "CpuFlashDevice.xml") << cpuFlash;
        if (!flashDevices.empty()) std::ofstream(dir / "config" / "FlashDevice.xml") << flashDevices;
        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (dir / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (dir / "bin").string());
        config = XCoreConfig::acquire();
        config->getCpuRegistry()->addSearchPath((dir / "config").string() + "/", "", true);
        config->getTargetRegistry()->addSearchPath((dir / "targets").string() + "/", "", false, true);
        flash = config->getFlashData();
    }
    void select(const std::string& group, const std::string& target) {
        XCpuRegistry* cpus = config->getCpuRegistry();
        ASSERT_TRUE(cpus->setCurrentFamilyGroup(group));
        ASSERT_TRUE(config->getTargetRegistry()->setCurrentTarget(target));
        std::string cpu;
        config->getTargetRegistry()->getCurrentTarget()->getStringValue(2001, cpu);
        ASSERT_TRUE(cpus->setCurrentCpu(cpu));
    }
    fs::path dir;
    XCoreConfig* config = nullptr;
    XFlashData* flash = nullptr;
};

}  // namespace

TEST_F(FlashValues, ProcessorKeysWinOverTheFamilys) {
    start(
        "<Db><Family name=\"Vexa\"><size>FFFF</size><flashPageSize>1FF</flashPageSize><runVpp>12345</runVpp>"
        "<initseq> F8=00 </initseq>"
        "<Processor name=\"VexaP53\"><size>1FFFF</size></Processor></Family></Db>");
    select("Draxi", "VexaR26_Eval");
    EXPECT_EQ(flash->getFlashSize(), 0xFFFFu);  // from the family
    EXPECT_EQ(flash->getFlashPageSize(), 0x1FFu);
    select("Draxi", "VexaP53_Eval");
    EXPECT_EQ(flash->getFlashSize(), 0x1FFFFu);  // the processor's own
    std::string sequence;
    EXPECT_TRUE(flash->getInitSequence(sequence));
    EXPECT_EQ(sequence, "F8=00");
    uint16_t vpp = 7;
    EXPECT_TRUE(flash->getRunVpp(vpp));
    EXPECT_EQ(vpp, 0x2345);
    EXPECT_TRUE(flash->hasCpuKey("runVpp"));
    EXPECT_FALSE(flash->hasCpuKey("eraseEnable"));
}

TEST_F(FlashValues, PageSizeDefaults) {
    start("<Db><Family name=\"Vexa\"><Processor name=\"VexaP53\"><size>7FFF</size></Processor></Family></Db>");
    select("Draxi", "VexaP53_Eval");
    EXPECT_EQ(flash->getFlashPageSize(), 0x7FFFu);  // only the size: its value
    select("Draxi", "VexaR26_Eval");
    EXPECT_EQ(flash->getFlashPageSize(), 2047u);
    uint16_t vpp = 7;
    EXPECT_FALSE(flash->getRunVpp(vpp));
    EXPECT_EQ(vpp, 7);
    select("Pella", "P1_Eval");
    EXPECT_EQ(flash->getFlashPageSize(), 511u);
    EXPECT_EQ(flash->getFlashSize(), 0u);
}

TEST_F(FlashValues, ExternalDeviceAndTargetValues) {
    start("",
          "<Db><Manufacture name=\"M\"><Flash_Device name=\"D\"><deviceSize>3FFFF</deviceSize>"
          "<page>0 FFF</page><page>1000,1FFF</page><page>2000 ; 2FFF</page><page>3000</page>"
          "</Flash_Device></Manufacture></Db>");
    // Without a target every value is empty.
    EXPECT_FALSE(flash->isUsingInternalFlash());
    EXPECT_EQ(flash->getExtFlashAddress(), 0);
    EXPECT_EQ(flash->getDeviceSize(), 0u);
    int lower = 0;
    EXPECT_FALSE(flash->getExtRamLower(lower));

    select("Draxi", "VexaP53_Eval");
    XtTarget* t = config->getTargetRegistry()->getCurrentTarget();
    t->setStringValue(2250, "M", true);
    t->setStringValue(2251, "D", true);
    t->setIntValue(2254, 0x400000, true);
    t->setIntValue(2255, 2, true);
    EXPECT_EQ(flash->getDeviceSize(), 0x3FFFFu);
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    ASSERT_TRUE(flash->getExternalPageRanges(ranges));
    EXPECT_EQ(ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0xFFF}, {0x1000, 0x1FFF}, {0x2000, 0x2FFF}}));
    EXPECT_EQ(flash->getExtFlashAddress(), 0x400000);
    EXPECT_EQ(flash->getExtFlashUnits(), 2);
    EXPECT_TRUE(flash->isUsingInternalFlash());
    EXPECT_FALSE(flash->isUsingExternalFlash());
    ASSERT_TRUE(flash->getExtRamLower(lower));
    EXPECT_EQ(lower, 0xFFA000);
    bool autoSelect = true;
    EXPECT_FALSE(flash->getExtFlashAutoSelect(autoSelect));  // not supported by this CPU

    flash->setInternalFlashBase(0x10000);
    EXPECT_EQ(flash->getInternalFlashBase(), 0x10000u);
    flash->addMessage("erased");
    flash->clearMessages();
    EXPECT_TRUE(flash->getMessages().empty());
}

TEST_F(FlashValues, ShippedInternalFlashAgreesWithTheRomSizes) {
    start("");
    for (const char* name : {"VexaN44", "VexaP53", "VexaR17", "VexaR26", "VexaR35"}) {
        select("Draxi", std::string(name) + "_Eval");
        int rom = 0;
        ASSERT_TRUE(config->getCpuRegistry()->getCurrentCpu()->getRomSize(rom)) << name;
        EXPECT_EQ(flash->getFlashSize() + 1, static_cast<unsigned>(rom)) << name;
        // 128 pages, the information page following as page 128.
        EXPECT_EQ(static_cast<unsigned>(rom) / (flash->getFlashPageSize() + 1), 128u) << name;
    }
}

namespace {

class OneCable : public velmora::platform::UsbBackend {
public:
    bool list(std::vector<velmora::platform::UsbDeviceInfo>& out) override {
        velmora::platform::UsbDeviceInfo d;
        d.vendorId = 0x1A71;
        d.productId = 21;
        d.bcdDevice = 0x0104;
        d.serial = "DX0001";
        d.interfaceText = "{5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55}";
        d.path = "fake";
        out = {d};
        return true;
    }
    std::unique_ptr<velmora::platform::UsbHandle> open(const std::string&) override { return nullptr; }
};

}  // namespace

TEST_F(FlashValues, UsbDevicesAsTheModelSeesThem) {
    velmora::platform::setUsbBackend(std::make_shared<OneCable>());
    start("");
    const UsbDeviceInfo info = XUsbEnumerator::describe([] {
        std::vector<velmora::platform::UsbDeviceInfo> all;
        OneCable().list(all);
        return all[0];
    }());
    EXPECT_EQ(info.interfaceGuid, "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55");
    EXPECT_EQ(info.hardwareId, "USB\\VID_1A71&PID_0015&REV_0104");
    // The configuration installed it: the registry finds the cable and its
    // revision.
    XDebugToolRegistry* tools = config->getDebugToolRegistry();
    std::vector<std::string> serials;
    ASSERT_TRUE(tools->findUsbDevices("5A4E3F10-8B2C-4D71-9E6A-2F0C1B7D3E55", 21, serials));
    EXPECT_EQ(serials, std::vector<std::string>{"DX0001"});
    std::string revision;
    ASSERT_TRUE(tools->findUsbDevicesDetailed("5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55", 21, "DX0001", revision));
    EXPECT_EQ(revision, "1.04");
    velmora::platform::setUsbBackend(nullptr);
}
