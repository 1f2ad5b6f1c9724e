// Flash and OTP data of the core configuration: the device databases load
// from the configuration folder when present, and the OTP device of a CPU
// is found by the CPU's name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xflashdata.h"

namespace fs = std::filesystem;

TEST(FlashDataTest, DatabasesAndOtpDevices) {
    const fs::path dir = fs::temp_directory_path() / ("flashdata_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::copy(std::string(VELMORA_BUILD_DIR) + "/config", dir / "config", fs::copy_options::recursive);
    std::ofstream(dir / "config" / "flashdevice.xml") << "<FlashDevices><Device name=\"F1\"/></FlashDevices>\n";
    fs::remove(dir / "config" / "CpuFlashDevice.xml");
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (dir / "config").string());
    XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (dir / "bin").string());
    {
        XCoreConfig* config = XCoreConfig::acquire();
        // Found in another letter case; the missing one stays empty.
        EXPECT_TRUE(config->getFlashData()->getFlashDevices().isLoaded());
        EXPECT_FALSE(config->getFlashData()->getCpuFlashDevices().isLoaded());
        EXPECT_TRUE(config->getOtpData()->deviceName.empty());
        ASSERT_NE(config->getOtpData()->serialNumber, nullptr);

        XCpuRegistry* cpus = config->getCpuRegistry();
        ASSERT_TRUE(cpus->setCurrentFamilyGroup("Draxi"));
        cpus->addSearchPath((dir / "config").string(), "", true);
        XCpu* p53 = cpus->getCpu("VexaP53");
        XCpu* r17 = cpus->getCpu("VexaR17");
        ASSERT_NE(p53, nullptr);
        ASSERT_NE(r17, nullptr);

        XOtpConfig* otp = config->getOtpRegistry()->getOtpConfig();
        XOtpDevice device;
        EXPECT_FALSE(otp->getCpuDeviceValue(p53, device, ""));  // no database yet
        const fs::path db = dir / "otp.xml";
        std::ofstream(db) << "<OtpDevices><algorithm>standard</algorithm>"
                             "<Device name=\"VexaP53\"><size>4</size></Device>"
                             "<Device name=\"VexaR17\"><algorithm>fast</algorithm></Device></OtpDevices>\n";
        ASSERT_EQ(otp->getDatabase().load(db.string()), 0);
        ASSERT_TRUE(otp->getCpuDeviceValue(p53, device, ""));
        EXPECT_EQ(device.name, "VexaP53");
        EXPECT_EQ(device.algorithm, "standard");
        ASSERT_TRUE(otp->getCpuDeviceValue(r17, device, ""));
        EXPECT_EQ(device.algorithm, "fast");
        EXPECT_FALSE(otp->getCpuDeviceValue(nullptr, device, ""));
        XCoreConfig::release();
    }
    fs::remove_all(dir);
}
