// Installation layout, TargetConf and support switches.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folders.h"
#include "xinstall.h"
#include "core_test_util.h"
#include "xsupportswitch.h"

namespace fs = std::filesystem;

namespace {

// Puts the tools INI file and the user configuration home inside one fresh folder and names the
// family "Vexa24". The INI file does not exist until a test calls writeTools.
class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::freshTestFolder("xinstall");
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user" / "Velmora").c_str(), 1);
        tools = (dir / "vexa_tools.ini").string();
        setFamilySource({[this] { return tools; }, [] { return std::string("Vexa24"); }});
    }
    void TearDown() override {
        // The source set in SetUp captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        setFamilySource({});
        fs::remove_all(dir);
    }
    // The temporary stream replaces the old content and closes at the end of the statement, so the
    // text is in the file before the next read.
    void writeTools(const std::string& text) { std::ofstream(tools) << text; }
    fs::path dir;
    std::string tools;
};

}  // namespace

TEST_F(FamilyTest, InstallFolders) {
    const std::string base = velmora::platform::installDir() + "/";
    EXPECT_EQ(installFolder(XFOLDER_BASE), base);
    // The ids 12 and -1 give the base folder, not an error or an empty string.
    EXPECT_EQ(installFolder(12), base);
    EXPECT_EQ(installFolder(-1), base);
    EXPECT_EQ(installFolder(XFOLDER_BIN), base + "bin/");
    EXPECT_EQ(installFolder(XFOLDER_CONFIG_TOO), installFolder(XFOLDER_CONFIG));
    EXPECT_EQ(installFolder(XFOLDER_CONVERT, false), base + "bin/convert/");
    EXPECT_EQ(installFolder(XFOLDER_DEBUG_TOOLS), base + "debugTools/");
    // This folder's name needs the version from the INI file. Without it the result is empty; once
    // the file says 2.1 the next call gives "QUENET2.1/", so the earlier miss was not remembered.
    EXPECT_EQ(installFolder(XFOLDER_TCPIP_STACK), "");
    writeTools("[General]\nQUENET Version=2.1\n");
    EXPECT_EQ(installFolder(XFOLDER_TCPIP_STACK), base + "QUENET2.1/");
}

// Each block releases the configuration before the file changes, so that the next acquire reads
// the new content. Missing or empty entries fall back: the target name and registry key to the
// family's name, the year to 1999.
TEST_F(FamilyTest, TargetConfFromToolsIni) {
    writeTools("[General]\nRegistry Key=\n");
    {
        TargetConf* conf = TargetConf::acquire();
        EXPECT_TRUE(conf->isValid());
        EXPECT_EQ(conf->displayTargetName(), "Vexa24");  // the family's name
        EXPECT_EQ(includePathVariableName(), "Vexa24_include");
        EXPECT_EQ(TargetConf::registryKeyPath(), "Software\\Tarvane\\Velmora\\Vexa24\\");
        EXPECT_EQ(readAboutYear(), 1999);
        TargetConf::release();
    }
    writeTools("[General]\nDisplay Target=Velmora\nRegistry Key=VelmoraIDE\nCopyRightYear=2026\n");
    {
        TargetConf* conf = TargetConf::acquire();
        EXPECT_EQ(TargetConf::displayTarget(), "Velmora");
        EXPECT_EQ(TargetConf::registryKeyPath(), "Software\\Tarvane\\Velmora\\VelmoraIDE\\");
        EXPECT_EQ(readAboutYear(), 2026);
        std::string out;
        EXPECT_TRUE(readToolsIniString("General", "Display Target", out));
        EXPECT_EQ(out, "Velmora");
        conf->appendError("line\n");
        conf->appendError("next");
        // Each error ends in exactly one line end: "line\n" keeps its own and "next" is given one.
        EXPECT_EQ(conf->errorText(), "line\nnext\n");
        TargetConf::release();
    }
    fs::remove(tools);
    {
        TargetConf* conf = TargetConf::acquire();
        EXPECT_FALSE(conf->isValid());
        EXPECT_EQ(conf->errorText(), "File not found.\n");
        TargetConf::release();
    }
    setFamilySource({});
    TargetConf* conf = TargetConf::acquire();
    EXPECT_FALSE(conf->isValid());  // no family known yet
    TargetConf::release();
}

TEST_F(FamilyTest, UserDataFolder) {
    const std::string folder = TargetConf::getUserDataFolder();
    EXPECT_EQ(folder, (dir / "user" / "Velmora").string() + "/");
    EXPECT_TRUE(fs::is_directory(folder));
    // A folder that cannot be made falls back to the configuration folder.
    std::ofstream((dir / "blocker").string()) << "x";
    ::setenv("VELMORA_CONFIG_HOME", (dir / "blocker" / "Velmora").c_str(), 1);
    // "blocker" is a regular file, so no folder can be created beneath it.
    EXPECT_EQ(TargetConf::getUserDataFolder(), installFolder(XFOLDER_CONFIG, false));
}

// A value of 1 turns a switch on, and ShowTrace=2 counts as off even with a default of true. The
// default is used only when a manager exists, the file was read and the key is missing; without a
// manager the answer is false.
TEST_F(FamilyTest, SupportSwitches) {
    writeTools("[SupportSwitches]\ntrace=1\nShowTrace=2\nIceEvents=1\nICEEVENTS=0\n");
    EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", true));  // no manager yet
    {
        SupportSwitchMgr mgr;
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("Trace", false));
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("TRACE", false));
        EXPECT_FALSE(SupportSwitchMgr::isEnabled("ShowTrace", true));
        // Keys compare ignoring case in the INI file: the first of two wins.
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("IceEvents", false));
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("Unknown", true));
        // Read once: a later edit changes nothing.
        writeTools("[SupportSwitches]\ntrace=0\n");
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("Trace", false));
    }
    EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", true));
    fs::remove(tools);
    SupportSwitchMgr empty;
    EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", false));
}
