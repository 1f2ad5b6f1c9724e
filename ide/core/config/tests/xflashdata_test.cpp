// Flash and OTP data of the core configuration: the device databases load
// from the configuration folder when present, and the shipped installation
// has no OTP device database.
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
        ASSERT_NE(config->getOtpData()->serial, nullptr);
        EXPECT_EQ(config->getOtpData()->serial->size, 1);
        EXPECT_EQ(config->getOtpData()->loadFileInfo->padValue, 0xFF);

        XCpuRegistry* cpus = config->getCpuRegistry();
        ASSERT_TRUE(cpus->setCurrentFamilyGroup("Draxi"));
        cpus->addSearchPath((dir / "config").string(), "", true);
        XCpu* p53 = cpus->getCpu("VexaP53");
        XCpu* r17 = cpus->getCpu("VexaR17");
        ASSERT_NE(p53, nullptr);
        ASSERT_NE(r17, nullptr);

        // No OTP parts in the installation: the database is not loaded.
        EXPECT_FALSE(config->getOtpRegistry()->isDatabaseLoaded());
        OptionBitsSpec spec;
        EXPECT_FALSE(config->getOtpRegistry()->getOtpConfig()->getCpuDeviceInfo(p53, spec, ""));
        (void)r17;
        XCoreConfig::release();
    }
    fs::remove_all(dir);
}
