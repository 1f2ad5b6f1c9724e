// The core configuration built for real: from the build tree's installation
// and from temporary ones made from the shipped data set.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core_test_util.h"
#include "model_services.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xuexception.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = VELMORA_BUILD_DIR;

// Holds the configuration for the life of a scope.
struct Held {
    Held() : config(XCoreConfig::acquire()) {}
    ~Held() { XCoreConfig::release(); }
    XCoreConfig* config;
};

class CoreConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::freshTestFolder("coreconfig");
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // An installation holding a copy of the shipped data set.
    fs::path makeInstallation(bool withDebugToolDefaults) {
        const fs::path root = dir / "install";
        fs::create_directories(root / "bin");
        fs::copy(kBuild + "/config", root / "config", fs::copy_options::recursive);
        for (const char* sub : {"targets", "debugTools"})
            if (fs::exists(kBuild + "/" + sub)) fs::copy(kBuild + "/" + sub, root / sub, fs::copy_options::recursive);
        if (!withDebugToolDefaults) fs::remove(root / "config" / "DefaultDebugTools.xml");
        return root;
    }

    fs::path dir;
};

}  // namespace

TEST_F(CoreConfigTest, BuildTreeInstallation) {
    if (!XCoreConfig::getDirectory(XCONFIG_DIRECTORY).empty()) GTEST_SKIP() << "folders set by an earlier test";
    {
        Held held;
        // Folders default from the installation the program runs in.
        EXPECT_EQ(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), kBuild + "/config/");
        EXPECT_EQ(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY), kBuild + "/bin/");
        EXPECT_EQ(XCoreConfig::getDirectory(7), kBuild + "/bin/");
        EXPECT_TRUE(XCoreConfig::isConfigurationValid());
        XCoreConfig* c = held.config;

        // The model reaches the configuration's own parts.
        XModelServices& services = XModelServices::get();
        EXPECT_EQ(services.broker, c->getOutputBroker());
        EXPECT_EQ(services.promptRouter, c->getPromptRouter());
        EXPECT_EQ(services.cpuRegistry, c->getCpuRegistry());
        EXPECT_EQ(services.targetRegistry, c->getTargetRegistry());
        EXPECT_EQ(services.debugToolRegistry, c->getDebugToolRegistry());
        EXPECT_TRUE(c->getCpuRegistry()->isLoaded());
        EXPECT_TRUE(c->getDebugToolRegistry()->isDefaultsLoaded());
        EXPECT_NE(c->getFlashData(), nullptr);
        EXPECT_NE(c->getOtpData(), nullptr);
        EXPECT_NE(c->getProjectRegistry(), nullptr);
        EXPECT_EQ(XuSingleton<XStateRegistry>::referenceCount(), 1u);

        // Tools INI of the active family.
        EXPECT_EQ(XCoreConfig::getToolsIniPath(), kBuild + "/config/tools.ini");
        ASSERT_TRUE(c->getCpuRegistry()->setCurrentFamilyGroup("Draxi"));
        EXPECT_EQ(XCoreConfig::getToolsIniPath(), kBuild + "/config/Draxi_tools.ini");
        EXPECT_EQ(getToolsIniFile(), XCoreConfig::getToolsIniPath());
        // The start-up adds the installation's target and debug-tool folders.
        ASSERT_TRUE(c->getCpuRegistry()->addSearchPath(installFolder(XFOLDER_CONFIG), "", true));
        ASSERT_TRUE(c->getTargetRegistry()->addSearchPath(installFolder(XFOLDER_TARGETS), "", false, true));
        ASSERT_TRUE(c->getDebugToolRegistry()->addSearchPath(installFolder(XFOLDER_DEBUG_TOOLS), true, true));
        std::vector<std::string> targets;
        c->getTargetRegistry()->getTargetNames("", "", targets);
        EXPECT_FALSE(targets.empty());
        EXPECT_TRUE(c->getDebugToolRegistry()->hasTool("Simulator"));

        // Nested acquires share the one configuration.
        XCoreConfig* again = XCoreConfig::acquire();
        EXPECT_EQ(again, c);
        XCoreConfig::release();

        XOtpRegistry* otp = c->getOtpRegistry();
        EXPECT_EQ(c->getOtpRegistry(), otp);
        EXPECT_EQ(otp->getOtpConfig(), otp->getOtpConfig());
        OptionBitsSpec spec;
        EXPECT_FALSE(otp->getOtpConfig()->getCpuDeviceInfo(nullptr, spec, ""));
        EXPECT_FALSE(otp->isDatabaseLoaded());  // the installation has no OTP parts
    }
    EXPECT_FALSE(XCoreConfig::exists());
    EXPECT_FALSE(XCoreConfig::isConfigurationValid());
    EXPECT_FALSE(XuSingleton<XStateRegistry>::exists());
    EXPECT_EQ(XModelServices::get().cpuRegistry, nullptr);
    EXPECT_EQ(XModelServices::get().broker, nullptr);

    // A fresh configuration after the last release, over the same folders.
    Held held;
    EXPECT_TRUE(XCoreConfig::isConfigurationValid());
    EXPECT_EQ(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), kBuild + "/config/");
    EXPECT_EQ(XCoreConfig::getToolsIniPath(), kBuild + "/config/tools.ini");  // family not yet chosen
}

TEST_F(CoreConfigTest, TemporaryInstallationValidAndInvalid) {
    const fs::path root = makeInstallation(true);
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
    XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string() + "/");
    EXPECT_EQ(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), (root / "config").string() + "/");
    EXPECT_EQ(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY), (root / "bin").string() + "/");
    {
        Held held;
        EXPECT_TRUE(XCoreConfig::isConfigurationValid());
        ASSERT_TRUE(held.config->getCpuRegistry()->setCurrentFamilyGroup("Draxi"));
        EXPECT_EQ(XCoreConfig::getToolsIniPath(), (root / "config" / "Draxi_tools.ini").string());
    }

    fs::remove(root / "config" / "DefaultDebugTools.xml");
    Held held;
    EXPECT_FALSE(XCoreConfig::isConfigurationValid());
    // Every getter still answers.
    XCoreConfig* c = held.config;
    EXPECT_NO_THROW({
        c->getPromptRouter();
        c->getOutputBroker();
        c->getTargetRegistry();
        c->getCpuRegistry();
        c->getDebugToolRegistry();
        c->getFlashData();
        c->getProjectRegistry();
        c->getOtpData();
        c->getOtpRegistry();
    });
    EXPECT_TRUE(c->getCpuRegistry()->isLoaded());
    EXPECT_FALSE(c->getDebugToolRegistry()->isDefaultsLoaded());
}

TEST_F(CoreConfigTest, FoldersAreStoredInNormalForm) {
    XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, "/opt\\velmora\\bin");
    EXPECT_EQ(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY), "/opt/velmora/bin/");
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, "/opt/velmora/config/");
    EXPECT_EQ(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), "/opt/velmora/config/");
    EXPECT_EQ(XCoreConfig::getToolsIniPath(), "/opt/velmora/config/tools.ini");
}

TEST_F(CoreConfigTest, MissingConfigurationFolder) {
    if (!XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY).empty()) GTEST_SKIP() << "folders set by an earlier test";
    const std::string missing = (dir / "nowhere").string();
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, missing);
    ::testing::internal::CaptureStderr();
    {
        Held held;
        EXPECT_FALSE(XCoreConfig::isConfigurationValid());
        EXPECT_NO_THROW(held.config->getDebugToolRegistry());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "XCoreConfig : Potentially fatal error : base directory \"" + missing +
                       "/\" does not exist or is not accessable.\n");
    EXPECT_EQ(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY), "");  // not defaulted
}

TEST_F(CoreConfigTest, ModelMessagesAndProjectsReachTheConfigurationsBroker) {
    const fs::path root = makeInstallation(true);
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
    XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
    Held held;
    XOutputBroker* broker = held.config->getOutputBroker();
    const std::size_t before = broker->messageCount("Notice");
    XModelServices::get().post("Notice", kOutputError, "from the model\n");
    held.config->getProjectRegistry()->saveProject((dir / "none.vxp").string(), true);
    EXPECT_EQ(broker->messageCount("Notice"), before + 2);
}
