// Version texts and the collection of tool versions from a temporary
// installation with stand-in tools and a stand-in simulator library.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "core_test_util.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xversioninfo.h"

namespace fs = std::filesystem;

namespace {

using Collector = coretest::OutputCollector;

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::freshTestFolder("versioninfo");
        root = dir / "install";
        fs::create_directories(root / "bin");
        fs::copy(std::string(VELMORA_BUILD_DIR) + "/config", root / "config", fs::copy_options::recursive);
        oldHome = ::getenv("VELMORA_HOME") ? ::getenv("VELMORA_HOME") : "";
        ::setenv("VELMORA_HOME", root.c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
        config = XCoreConfig::acquire();
        ASSERT_TRUE(config->getCpuRegistry()->setCurrentFamilyGroup("Draxi"));
    }
    void TearDown() override {
        XCoreConfig::release();
        ::setenv("VELMORA_HOME", oldHome.c_str(), 1);
        fs::remove_all(dir);
    }
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path dir, root;
    std::string oldHome;
    XCoreConfig* config = nullptr;
};

}  // namespace

TEST_F(VersionInfoTest, VersionLines) {
    EXPECT_EQ(VersionInfo::getIdeVersionLine(), "Tarvane IDE version 5.3.0 (23020901)");
    // No version file: the line ends after the display target (here the
    // family's name, the tools INI naming none).
    EXPECT_EQ(VersionInfo::getVersionText("Velmora"), "Velmora - Draxi");
    write(root / "bin" / "velmora.version", "[Version Info]\nversion_number=5.3.0\nbuild_number=123\n");
    EXPECT_EQ(VersionInfo::getVersionText("Velmora"), "Velmora - Draxi 5.3.0 (Build 123)");
    write(root / "bin" / "velmora.version", "[Version Info]\nversion_number=5.3.0\n");
    EXPECT_EQ(VersionInfo::getVersionText("Velmora"), "Velmora - Draxi 5.3.0");
    write(root / "bin" / "velmora.version", "[Version Info]\nbuild_number=123\n");
    EXPECT_EQ(VersionInfo::getVersionText("Velmora"), "Velmora - Draxi");
    write(root / "config" / "Draxi_tools.ini", "[General]\nDisplay Target=Vexa\n");
    EXPECT_EQ(VersionInfo::getVersionText("Velmora"), "Velmora - Vexa");
}

TEST_F(VersionInfoTest, ToolsThenLibraries) {
    fs::copy_file(FAKE_TOOL_PATH, root / "bin" / "vexaasm");
    fs::copy_file(FAKE_TOOL_PATH, root / "bin" / "vexacc");
    fs::copy_file(FAKE_TOOL_PATH, root / "bin" / "make");
    fs::copy_file(FAKE_DRIVER_PATH, root / "bin" / "vexasim.so");
    fs::create_directories(root / "bin" / "sub");
    fs::copy_file(FAKE_DRIVER_PATH, root / "bin" / "sub" / "other.so");
    // Names that would reach outside the programs folder are neither run nor
    // loaded; missing ones are skipped.
    write(root / "config" / "Draxi_tools.ini",
          "[Tools]\nCompiler=../bin/vexacc\nAssembler=vexaasm\nLinker=vexalink\nSimulator=missing.so\n"
          "[Simulator]\nUp=../bin/vexasim.so\nSub=sub/other.so\nSimCore=vexasim.so\nSimUart=Tuart.so\n");
    Collector collector;
    VersionInfo info;
    EXPECT_FALSE(info.collectToolVersions(nullptr));
    ASSERT_TRUE(info.collectToolVersions(&collector));
    EXPECT_EQ(collector.get(),
              "Tarvane IDE version 5.3.0 (23020901)"
              "vexaasm version 9.8.7\n"
              "make version 9.8.7\n"
              "Fake simulator driver 1.2.3\n");
}
