// The core object registry over the real core configuration: the build
// tree's installation and a temporary one made from the shipped data set.
// Also: the shipped "DefaultAppOptions.ini" states the built-in defaults.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core_test_util.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xiproject.h"
#include "xsupportswitch.h"
#include "xtraceregistry.h"
#include "xuexception.h"
#include "xuinifile.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = VELMORA_BUILD_DIR;

std::string readText(const fs::path& path) { return coretest::readFile(path.string()); }

// The "Settings" section of an INI file as (key, value) pairs in file order;
// a key without a number reads as -1.
std::vector<std::pair<std::string, int>> settingsOf(const std::string& path) {
    const XuIniFile ini(path);
    std::vector<std::string> keys;
    ini.getKeyNames("Settings", keys);
    std::vector<std::pair<std::string, int>> out;
    for (const std::string& key : keys) out.emplace_back(key, ini.readInt("Settings", key, -1));
    return out;
}

// A per-test folder, a per-user folder inside it, and the installation the
// process runs in; the installation (VELMORA_HOME) and the core
// configuration's folders are pointed at root for the test and put back.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::freshTestFolder("coreobj");
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        oldHome = ::getenv("VELMORA_HOME") ? ::getenv("VELMORA_HOME") : "";
        oldConfig = XCoreConfig::getDirectory(XCONFIG_DIRECTORY);
        oldPrograms = XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY);
    }
    void TearDown() override {
        ::setenv("VELMORA_HOME", oldHome.c_str(), 1);
        // The folders cannot go back to unset; the build tree's are what
        // unset folders default to.
        if (foldersChanged) {
            XCoreConfig::setDirectory(XCONFIG_DIRECTORY, oldConfig.empty() ? kBuild + "/config" : oldConfig);
            XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, oldPrograms.empty() ? kBuild + "/bin" : oldPrograms);
        }
        fs::remove_all(dir);
    }

    // The build tree's installation; its folders are what the configuration
    // finds on its own, so they are set only when an earlier test set others.
    void useBuildTree() {
        ::setenv("VELMORA_HOME", kBuild.c_str(), 1);
        if (!oldConfig.empty() || !oldPrograms.empty()) setFolders(kBuild);
    }
    void useInstallation(const fs::path& root) {
        ::setenv("VELMORA_HOME", root.c_str(), 1);
        setFolders(root);
    }
    void setFolders(const fs::path& root) {
        XCoreConfig::setDirectory(XCONFIG_DIRECTORY, (root / "config").string());
        XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, (root / "bin").string());
        foldersChanged = true;
    }

    // A copy of the build tree's installation data.
    fs::path makeInstallation() {
        const fs::path root = dir / "install";
        fs::create_directories(root / "bin");
        fs::copy(kBuild + "/config", root / "config", fs::copy_options::recursive);
        for (const char* sub : {"targets", "debugTools"})
            if (fs::exists(kBuild + "/" + sub)) fs::copy(kBuild + "/" + sub, root / sub, fs::copy_options::recursive);
        return root;
    }

    std::string userFile() const { return (dir / "user" / "AppOptions.ini").string(); }

    fs::path dir;
    std::string oldHome, oldConfig, oldPrograms;
    bool foldersChanged = false;
};

// Holds a singleton for the life of a scope.
template <class T>
struct Held {
    Held() : object(T::acquire()) {}
    ~Held() { T::release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* object;
};

// Stand-ins for the trace library's two parts: the registry only makes,
// keeps and deletes them through the functions it was given.
struct FakeTraceParts {
    static inline int made = 0;
    static inline int deleted = 0;
    static inline char config = 0;
    static inline char data = 0;
    static void install() {
        TracePartFunctions f;
        f.makeConfig = [] {
            ++made;
            return reinterpret_cast<TraceConfig*>(&config);
        };
        f.deleteConfig = [](TraceConfig*) { ++deleted; };
        f.makeData = [] {
            ++made;
            return reinterpret_cast<TraceData*>(&data);
        };
        f.deleteData = [](TraceData*) { ++deleted; };
        TraceRegistry::setPartFunctions(f);
        made = deleted = 0;
    }
    static void remove() { TraceRegistry::setPartFunctions(TracePartFunctions()); }
};

}  // namespace

TEST_F(CoreTest, TraceRegistryWithoutTheTraceLibraryHasNoParts) {
    FakeTraceParts::remove();
    TraceRegistry* trace = TraceRegistry::acquire();
    const struct {
        const char* object;
        void (*get)(TraceRegistry*);
    } cases[] = {{"TraceConfig", [](TraceRegistry* t) { t->getTraceConfig(); }},
                 {"TraceData", [](TraceRegistry* t) { t->getTraceData(); }}};
    for (const auto& c : cases) {
        try {
            c.get(trace);
            ADD_FAILURE() << c.object << ": no exception";
        } catch (const XuNullObjectException& e) {
            EXPECT_EQ(e.getObjectName(), c.object);
            EXPECT_EQ(e.getSource(), "TraceRegistry_Data");
            EXPECT_EQ(e.getMessage(), std::string("Unable to instantiate object [") + c.object + "].");
        }
    }
    EXPECT_FALSE(trace->hasTraceData());
    TraceRegistry::release();
}

TEST_F(CoreTest, LifetimeOverTheBuildTreeInstallation) {
    FakeTraceParts::install();
    useBuildTree();
    Held<XCoreConfig> config;
    ASSERT_TRUE(XCoreConfig::isConfigurationValid());
    ASSERT_FALSE(Core::exists());
    ASSERT_FALSE(TraceRegistry::exists());
    {
        Held<Core> held;
        Core* core = held.object;
        // The first acquire takes the one reference on the trace registry,
        // which makes its configuration at once and its data on first use.
        EXPECT_EQ(TraceRegistry::referenceCount(), 1u);
        TraceRegistry* trace = TraceRegistry::acquire();
        EXPECT_EQ(FakeTraceParts::made, 1);  // the configuration, with the registry
        EXPECT_NE(trace->getTraceConfig(), nullptr);
        EXPECT_FALSE(trace->hasTraceData());
        TraceData* data = trace->getTraceData();
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(trace->getTraceData(), data);
        EXPECT_EQ(FakeTraceParts::made, 2);
        TraceRegistry::release();
        EXPECT_EQ(TraceRegistry::referenceCount(), 1u);

        // The settings come with Core, from this installation's defaults
        // file and the (empty) per-user folder.
        AppOptions* options = core->getAppOptions();
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(core->getAppOptions(), options);
        EXPECT_EQ(options->getDefaultsFile(), kBuild + "/config/DefaultAppOptions.ini");
        EXPECT_EQ(options->getUserFile(), userFile());
        EXPECT_FALSE(options->hasIniFile());

        // No manager, no switches; the build tree's tools INI has none either.
        EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", true));
        SupportSwitchMgr* switches = core->getSupportSwitchMgr();
        ASSERT_NE(switches, nullptr);
        EXPECT_EQ(core->getSupportSwitchMgr(), switches);
        EXPECT_FALSE(SupportSwitchMgr::isEnabled("ShowTrace", false));
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("ShowTrace", true));

        XIFlashDataExtension* flash = core->getFlashDataExtension();
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(core->getFlashDataExtension(), flash);
        EXPECT_NE(dynamic_cast<XIFlashDataExtension*>(flash), nullptr);

        // Nested acquires share the one Core; only the last release ends it.
        EXPECT_EQ(Core::acquire(), core);
        EXPECT_EQ(Core::referenceCount(), 2u);
        Core::release();
        EXPECT_TRUE(Core::exists());

        // Changes stay in memory until Core goes.
        options->workbookMode = true;
        options->autoSave = false;
        EXPECT_FALSE(fs::exists(userFile()));
    }
    EXPECT_FALSE(Core::exists());
    EXPECT_FALSE(TraceRegistry::exists());
    EXPECT_EQ(FakeTraceParts::deleted, 2);                         // both parts went with the registry
    EXPECT_FALSE(SupportSwitchMgr::isEnabled("ShowTrace", true));  // its manager went with it
    const auto saved = settingsOf(userFile());
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(saved.front(), std::make_pair(std::string("AutoSave"), 0));
    EXPECT_EQ(saved.back(), std::make_pair(std::string("APP_DisableOptionbitWarn"), 0));
    EXPECT_EQ(XuIniFile(userFile()).readInt("Settings", "APP_WorkbookMode", -1), 1);

    // A fresh Core after the last release reads what the first one saved.
    Held<Core> again;
    EXPECT_TRUE(again.object->getAppOptions()->hasIniFile());
    EXPECT_TRUE(again.object->getAppOptions()->workbookMode);
    EXPECT_FALSE(again.object->getAppOptions()->autoSave);
    EXPECT_EQ(TraceRegistry::referenceCount(), 1u);
    FakeTraceParts::remove();
}

TEST_F(CoreTest, TraceRegistryHeldElsewhereOutlivesCore) {
    useBuildTree();
    FakeTraceParts::install();
    Held<XCoreConfig> config;
    TraceRegistry* trace = TraceRegistry::acquire();
    TraceData* data = trace->getTraceData();
    {
        Held<Core> core;
        EXPECT_EQ(TraceRegistry::acquire(), trace);  // Core's reference is on the same registry
        TraceRegistry::release();
        EXPECT_EQ(TraceRegistry::referenceCount(), 2u);
    }
    EXPECT_FALSE(Core::exists());
    ASSERT_TRUE(TraceRegistry::exists());
    EXPECT_EQ(TraceRegistry::referenceCount(), 1u);
    EXPECT_EQ(trace->getTraceData(), data);
    TraceRegistry::release();
    EXPECT_FALSE(TraceRegistry::exists());
    FakeTraceParts::remove();
}

TEST_F(CoreTest, ShippedDefaultsFileStatesTheBuiltInDefaults) {
    // An installation without a defaults file: what AppOptions saves there
    // are its built-in defaults, every key in its walking order.
    fs::create_directories(dir / "bare" / "config");
    fs::create_directories(dir / "bare" / "bin");
    ::setenv("VELMORA_HOME", (dir / "bare").c_str(), 1);
    { AppOptions builtIn; }
    const auto builtIn = settingsOf(userFile());
    ASSERT_EQ(builtIn.size(), 20u);
    const std::string builtInText = readText(userFile());

    // The shipped file names the same keys in the same order with the same
    // values, both in the source tree and in the build tree's installation.
    for (const std::string& shipped : {std::string(VELMORA_SOURCE_DIR) + "/config/DefaultAppOptions.ini",
                                       kBuild + "/config/DefaultAppOptions.ini"}) {
        SCOPED_TRACE(shipped);
        ASSERT_TRUE(fs::exists(shipped));
        EXPECT_EQ(settingsOf(shipped), builtIn);
        std::vector<std::string> sections;
        XuIniFile(shipped).getSectionNames(sections);
        EXPECT_EQ(sections, std::vector<std::string>{"Settings"});
    }

    // Loading it changes nothing: a user of the build tree's installation
    // saves exactly the built-in flags.
    fs::remove_all(dir / "user");
    ::setenv("VELMORA_HOME", kBuild.c_str(), 1);
    {
        AppOptions shipped;
        EXPECT_EQ(shipped.getDefaultsFile(), kBuild + "/config/DefaultAppOptions.ini");
        EXPECT_FALSE(shipped.hasIniFile());
    }
    EXPECT_EQ(readText(userFile()), builtInText);
}

TEST_F(CoreTest, SettingsAndSwitchesOfATemporaryInstallation) {
    const fs::path root = makeInstallation();
    // The shipped defaults with two changes, and a user file that overrides
    // one of them.
    std::string defaults = readText(root / "config" / "DefaultAppOptions.ini");
    for (auto [from, to] : {std::pair{"\nAutoSave=1", "\nAutoSave=0"}, {"\nAutoReload=0", "\nAutoReload=1"}}) {
        const auto at = defaults.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        defaults.replace(at, std::string(from).size(), to);
    }
    std::ofstream(root / "config" / "DefaultAppOptions.ini") << defaults;
    fs::create_directories(dir / "user");
    std::ofstream(userFile()) << "[Settings]\nAutoReload=0\nAPP_ShowDataTip=2\n";
    std::ofstream(root / "config" / "tools.ini", std::ios::app)
        << "\n[SupportSwitches]\ntrace=1\nShowTrace=2\nIceEvents=1\n";
    useInstallation(root);

    Held<XCoreConfig> config;
    ASSERT_TRUE(XCoreConfig::isConfigurationValid());
    ASSERT_EQ(getToolsIniFile(), (root / "config" / "tools.ini").string());
    {
        Held<Core> core;
        AppOptions* options = core.object->getAppOptions();
        EXPECT_EQ(options->getDefaultsFile(), (root / "config" / "DefaultAppOptions.ini").string());
        EXPECT_FALSE(options->autoSave);      // the installation's default over the built-in one
        EXPECT_FALSE(options->autoReload);    // the user's file over the installation's default
        EXPECT_FALSE(options->showDataTip);   // 2 is not on
        EXPECT_TRUE(options->saveWorkspace);  // stated nowhere but as shipped

        EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", false));  // before the manager exists
        EXPECT_TRUE(Core::supportSwitchOn("Trace"));                // which it asks for first
        EXPECT_TRUE(SupportSwitchMgr::isEnabled("Trace", false));
        EXPECT_FALSE(Core::supportSwitchOn("ShowTrace"));
        const struct {
            const char* name;
            bool on;
        } cases[] = {{"Trace", true}, {"TRACE", true}, {"trace", true}, {"ShowTrace", false}, {"IceEvents", true}};
        for (const auto& c : cases) EXPECT_EQ(SupportSwitchMgr::isEnabled(c.name, false), c.on) << c.name;
    }
    EXPECT_FALSE(SupportSwitchMgr::isEnabled("Trace", false));
    EXPECT_FALSE(Core::supportSwitchOn("Trace"));  // no Core any more
    EXPECT_EQ(XuIniFile(userFile()).readInt("Settings", "AutoSave", -1), 0);
    EXPECT_EQ(XuIniFile(userFile()).readInt("Settings", "APP_ShowDataTip", -1), 0);
}
