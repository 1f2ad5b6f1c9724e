// IDE settings: the option flags from defaults, the installation's defaults
// file, the user's file or the key store, and the typed value operations.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core_test_util.h"
#include "xappoptions.h"
#include "xinstall.h"
#include "xuinifile.h"

namespace fs = std::filesystem;

namespace {

// A temporary installation (config/DefaultAppOptions.ini, a tools INI) and
// per-user folder.
class AppOptionsTest : public ::testing::Test {
protected:
    // Builds a new folder tree and points both environment variables into it before a test creates
    // its AppOptions. The user folder is deliberately left out, since several tests start without
    // a user file.
    void SetUp() override {
        dir = coretest::freshTestFolder("appoptions");
        fs::create_directories(dir / "install" / "config");
        fs::create_directories(dir / "install" / "bin");
        // A std::string must not be built from a null pointer, so an unset variable is kept as
        // empty text.
        oldHome = ::getenv("VELMORA_HOME") ? ::getenv("VELMORA_HOME") : "";
        ::setenv("VELMORA_HOME", (dir / "install").c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        tools = (dir / "install" / "config" / "Vexa_tools.ini").string();
        std::ofstream(tools) << "[General]\nDisplay Target=Velmora\n";
        // The first lambda captures this fixture, so TearDown has to replace the source before the
        // fixture is destroyed.
        setFamilySource({[this] { return tools; }, [] { return std::string("Vexa"); }});
        defaults = (dir / "install" / "config" / "DefaultAppOptions.ini").string();
        user = (dir / "user" / "AppOptions.ini").string();
    }
    void TearDown() override {
        setFamilySource({});
        ::setenv("VELMORA_HOME", oldHome.c_str(), 1);
        // Options objects local to a test body are gone by now, so a user file written by their
        // destructors is removed as well.
        fs::remove_all(dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // next line runs. It creates no folders: the parent must exist.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) { return coretest::readFile(path); }
    // A failed ASSERT_TRUE leaves only this helper; the calling test records the failure and goes
    // on.
    void setRegistry(const std::string& name, int value) {
        XuRegistryKey key(XuRegistryKey::CURRENT_USER, AppOptions::registryKeyOf("Settings"), true);
        ASSERT_TRUE(key.setItemValue(name, value));
    }
    void setRegistryText(const std::string& name, const std::string& value) {
        XuRegistryKey key(XuRegistryKey::CURRENT_USER, AppOptions::registryKeyOf("Settings"), true);
        ASSERT_TRUE(key.setItemValue(name, value));
    }

    fs::path dir;
    std::string oldHome, tools, defaults, user;
};

}  // namespace

// The inner block ends the first object's life, and its destructor writes the file that is then
// compared and loaded again.
TEST_F(AppOptionsTest, BuiltInDefaultsAndTheFileWrittenAtShutDown) {
    {
        AppOptions options;
        EXPECT_EQ(options.getUserFile(), user);
        EXPECT_EQ(options.getDefaultsFile(), defaults);
        EXPECT_FALSE(options.hasIniFile());
        EXPECT_TRUE(options.autoSave);
        EXPECT_FALSE(options.forceRebuildNewConfig);
        EXPECT_TRUE(options.disasmSourceAnnotation);
        EXPECT_FALSE(options.disasmSourceLineNumbers);
        EXPECT_FALSE(options.disableOptionbitWarn);
        options.workbookMode = true;  // memory only until shut-down
        EXPECT_FALSE(fs::exists(user));
    }
    const std::string text = read(user);
    // The whole text is compared, so a change to a key's spelling, the order or a default fails
    // here. APP_WorkbookMode=1 is the value set in memory above; the others are built-in defaults.
    EXPECT_EQ(text,
              "[Settings]\nAutoSave=1\nAPP_ForceRebuildNewConfig=0\nLoadLastProject=0\nAPP_SaveWorkspace=1\n"
              "APP_SaveProjectOnDebug=1\nAPP_ResetToMain=1\nAPP_LoadDebugInfoOnConnect=1\n"
              "APP_SetWdiFreqOnDebugStart=1\nAPP_ActivateBpsOnConnect=1\nAPP_ShowDataTip=1\n"
              "APP_HexadecimalDisplay=1\nAPP_WorkbookMode=1\nAPP_VerifyFileDownload=0\n"
              "APP_VerifyFilePostDownload=0\nShowFullPathInTitle=0\nAutoReload=0\nDISASM_SourceAnnotaion=1\n"
              "DISASM_SourceLineNumbers=0\nFLASH_CloseWhenComplete=0\nAPP_DisableOptionbitWarn=0\n");
    AppOptions again;
    EXPECT_TRUE(again.hasIniFile());
    EXPECT_TRUE(again.workbookMode);
}

// Values are layered here: built-in, then the defaults file, then the key store. APP_WorkbookMode
// is 1 in the defaults file and 0 in the key store, and ends up off.
TEST_F(AppOptionsTest, DefaultsFileThenKeyStoreWhileNoUserFile) {
    write(defaults, "[Settings]\nAutoSave=0\nAPP_WorkbookMode=1\nAPP_ShowDataTip=0\n");
    setRegistry("APP_WorkbookMode", 0);
    setRegistry("AutoReload", 1);
    setRegistry("APP_HexadecimalDisplay", 7);  // any number but 1: off
    setRegistryText("APP_ResetToMain", "0");   // a text value is ignored
    AppOptions options;
    EXPECT_FALSE(options.autoSave);  // from the defaults file
    EXPECT_FALSE(options.showDataTip);
    EXPECT_FALSE(options.workbookMode);  // the key store wins over the defaults file
    EXPECT_TRUE(options.autoReload);
    // The built-in value is on, so off shows that the stored 7 was read and taken as not 1.
    EXPECT_FALSE(options.hexadecimalDisplay);
    // On is the built-in value, which the text "0" in the key store leaves alone.
    EXPECT_TRUE(options.resetToMain);
}

TEST_F(AppOptionsTest, UserFileWinsAndTheKeyStoreIsNotRead) {
    write(defaults, "[Settings]\nAPP_ShowDataTip=0\nAPP_ResetToMain=0\n");
    // The stream in write cannot create the user folder, so it is made first.
    fs::create_directories(dir / "user");
    write(user, "[Settings]\nAutoSave=2\nAPP_ResetToMain=1\nLoadLastProject=yes\nAutoReload=1\n");
    setRegistry("APP_WorkbookMode", 1);
    AppOptions options;
    EXPECT_FALSE(options.autoSave);     // 2 is not 1
    EXPECT_TRUE(options.resetToMain);   // user file over defaults file
    EXPECT_FALSE(options.showDataTip);  // missing in the user file: the defaults file stands
    // The built-in value is off too, so this shows only that "yes" does not switch the flag on.
    EXPECT_FALSE(options.loadLastProject);
    EXPECT_TRUE(options.autoReload);
    // The key store holds 1 and the built-in value is off, so reading the store would turn this
    // on.
    EXPECT_FALSE(options.workbookMode);  // the key store is not consulted
    EXPECT_TRUE(options.saveWorkspace);  // missing everywhere: built-in
}

// The order of steps counts: the fallback reads need a state without a user file, and the first
// write to that file ends it.
TEST_F(AppOptionsTest, ValueOperationsFollowTheirSources) {
    AppOptions options;
    const std::string reg = "Software\\Tarvane\\Velmora\\Velmora\\Ide\\History";
    EXPECT_EQ(AppOptions::registryKeyOf("History"), reg);
    {
        // The block ends the key object's life before the options read the same values.
        XuRegistryKey key(XuRegistryKey::CURRENT_USER, reg, true);
        key.setItemValue("Count", 5);
        key.setItemValue("Last", "fromKeyStore");
    }
    // No user file: getInt falls back on the key store, getString does not.
    EXPECT_EQ(options.getInt("History", "Count", 1, false, ""), 5);
    EXPECT_EQ(options.getString("History", "Last", "dflt", false, ""), "dflt");
    // With true as the fourth argument the key store is read directly, so the text missed by the
    // previous call is found.
    EXPECT_EQ(options.getString("History", "Last", "dflt", true, ""), "fromKeyStore");
    EXPECT_EQ(options.getInt("History", "Missing", 9, true, ""), 9);

    // The installation's default first, then the user's value over it.
    write(defaults, "[History]\nCount=12\nLast=shipped\n");
    // The defaults file was written after options was built, yet 12 comes back: a named file is
    // read at the time of the call. The key store's 5 plays no part.
    const int base = options.getInt("History", "Count", 1, false, options.getDefaultsFile());
    EXPECT_EQ(base, 12);
    EXPECT_EQ(options.getString("History", "Last", "", false, options.getDefaultsFile()), "shipped");

    // Writes: to the user file, to a given file, to the key store.
    EXPECT_TRUE(options.setInt("History", "Count", 3, false, ""));
    // The first write to the user file also makes the object count it as present, so the next
    // getInt gives 3 from the file and no longer 5 from the key store.
    EXPECT_TRUE(options.hasIniFile());
    EXPECT_EQ(options.getInt("History", "Count", 1, false, ""), 3);
    EXPECT_TRUE(options.setString("History", "Last", "mine", false, ""));
    EXPECT_EQ(options.getString("History", "Last", "", false, ""), "mine");
    const std::string other = (dir / "other.ini").string();
    // other.ini does not exist yet; the write creates it.
    EXPECT_TRUE(options.setString("S", "K", "v", false, other));
    EXPECT_EQ(options.getString("S", "K", "", false, other), "v");
    EXPECT_TRUE(options.setInt("History", "Count", 8, true, ""));
    // The stores stay apart: the key store now gives 8, while the user file was given 3.
    EXPECT_EQ(options.getInt("History", "Count", 1, true, ""), 8);
    // An empty section or an empty key is refused, in the text and the number form alike.
    EXPECT_FALSE(options.setString("", "K", "v", false, ""));
    EXPECT_FALSE(options.setInt("History", "", 1, false, ""));
}
