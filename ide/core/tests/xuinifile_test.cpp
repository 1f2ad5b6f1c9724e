// INI files, registry keys and build stamps, through real files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core_test_util.h"
#include "xuinifile.h"

namespace fs = std::filesystem;

namespace {

// Checks INI files and registry keys against real files, and build stamps as plain text. The
// fixture gives each test a fresh folder and points the configuration home into it, so registry
// keys end up in a file there. The INI tests compose paths, read a prepared file, write to it and
// look at the resulting text. The registry test stores values through one key object and reads
// them back through another. The build stamp test needs no files and stands outside the fixture.
class SettingsTest : public ::testing::Test {
protected:
    // The variable must be set before a registry key is opened, and the last argument of 1
    // replaces a value inherited from the environment. RegistryKeys relies on this when it looks
    // for config/registry.ini in the test folder.
    void SetUp() override {
        dir = coretest::freshTestFolder("xuini");
        ::setenv("VELMORA_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream((dir / name).string()) << text;
        return (dir / name).string();
    }
    std::string read(const std::string& path) { return coretest::readFile(path); }
    fs::path dir;
};

}  // namespace

TEST_F(SettingsTest, ComposesPaths) {
    // A name with an extension is kept, one without gets ".ini". A trailing separator is not
    // doubled, and backslashes become slashes: "\cfg\" with "tools" gives "/cfg/tools.ini".
    struct Case {
        std::string folder, name, path;
    } cases[] = {
        {"/cfg", "projects.config", "/cfg/projects.config"},
        {"/cfg", "tools", "/cfg/tools.ini"},
        {"/cfg/", "tools", "/cfg/tools.ini"},
        {"\\cfg\\", "tools", "/cfg/tools.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(XuIniFile(c.folder, c.name).path(), c.path) << c.name;
    // An empty folder gives a relative name with no leading slash. A path given as a single string
    // is taken as it is.
    EXPECT_EQ(XuIniFile("", "tools").path(), "tools.ini");
    EXPECT_EQ(XuIniFile(std::string("/a/b.cfg")).path(), "/a/b.cfg");

    std::string folder, name;
    ASSERT_TRUE(XuIniFile::defaultPath(folder, name));
    EXPECT_EQ(name, "core_tests.ini");
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(XuIniFile().path(), folder + name);
    // A null folder or name is filled from the default path, unlike the empty folder above, which
    // stays empty.
    EXPECT_EQ(XuIniFile(nullptr, "other").path(), folder + "other.ini");
    EXPECT_EQ(XuIniFile("/f", nullptr).path(), "/f/core_tests.ini");
}

TEST_F(SettingsTest, ReadsAndWritesProfiles) {
    const std::string path = write("t.ini",
                                   "[Main]\n"
                                   "name=value\n"
                                   "empty=\n"
                                   "marker=dummyDefaultValue_XXXXXXXX\n"
                                   "num=42abc\n"
                                   "letters=abc\n"
                                   "[Second]\n"
                                   "k=1\n");
    XuIniFile ini(path);
    std::string out;
    // Section and key names match without regard to case.
    EXPECT_TRUE(ini.readString("main", "NAME", "def", out));
    EXPECT_EQ(out, "value");
    // False means that the default was handed out. That happens for a missing key but also for an
    // empty value and for the marker text below, even though both lines are in the file.
    EXPECT_FALSE(ini.readString("Main", "empty", "def", out));
    EXPECT_EQ(out, "def");
    EXPECT_FALSE(ini.readString("Main", "marker", "def", out));
    EXPECT_EQ(out, "def");
    EXPECT_FALSE(ini.readString("Main", "missing", "def", out));
    EXPECT_FALSE(ini.readString("", "name", "def", out));
    EXPECT_EQ(out, "def");
    // Leading digits are used, so "42abc" gives 42. Text without any gives 0 and not the default
    // 7, which is kept for keys that are absent or unnamed.
    EXPECT_EQ(ini.readInt("Main", "num", 7), 42);
    EXPECT_EQ(ini.readInt("Main", "letters", 7), 0);
    EXPECT_EQ(ini.readInt("Main", "missing", 7), 7);
    EXPECT_EQ(ini.readInt("Main", "", 7), 7);

    // The old entry must vanish: the lists are replaced, not appended to.
    std::vector<std::string> names{"old"};
    EXPECT_EQ(ini.getSectionNames(names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Main", "Second"}));
    // All five keys are listed, including the two whose values read back as the default.
    EXPECT_EQ(ini.getKeyNames("Main", names), 5);
    EXPECT_EQ(names[0], "name");
    EXPECT_EQ(ini.getKeyNames("Missing", names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ini.getKeyNames("", names), 0);

    // An empty value is written as "blank=", but an empty key or section name is refused.
    EXPECT_TRUE(ini.writeString("Second", "blank", ""));
    EXPECT_FALSE(ini.writeString("Second", "", "x"));
    EXPECT_FALSE(ini.writeString("", "k", "x"));
    EXPECT_TRUE(ini.writeInt("Third", "n", -5));
    EXPECT_EQ(ini.readInt("Third", "n", 0), -5);
    const std::string text = read(path);
    EXPECT_NE(text.find("blank=\n"), std::string::npos);
    EXPECT_NE(text.find("[Third]\nn=-5\n"), std::string::npos);

    // A missing file reads as empty; the first write creates it.
    XuIniFile fresh(dir.string(), "fresh");
    EXPECT_FALSE(fresh.readString("S", "k", "d", out));
    EXPECT_TRUE(fresh.writeString("S", "k", "v"));
    EXPECT_TRUE(fs::exists(dir / "fresh.ini"));
    // A file that cannot be written is reported.
    XuIniFile nowhere((dir / "no" / "such" / "x.ini").string());
    EXPECT_FALSE(nowhere.writeString("S", "k", "v"));

    // Long values are cut to what the settings buffer holds.
    EXPECT_TRUE(fresh.writeString("S", "long", std::string(6000, 'x')));
    EXPECT_TRUE(fresh.readString("S", "long", "", out));
    EXPECT_EQ(out.size(), 5119u);
}

TEST_F(SettingsTest, RegistryKeys) {
    const std::string key = "Software\\Tarvane\\Velmora\\Test";
    {
        // With false as the last argument a missing key is not created. Reads and writes on the
        // closed key return false and leave the output alone.
        XuRegistryKey missing(XuRegistryKey::CURRENT_USER, key, false);
        EXPECT_FALSE(missing.isOpen());
        std::string text = "kept";
        EXPECT_FALSE(missing.getItemValue("v", text));
        EXPECT_FALSE(missing.setItemValue("v", "x"));
        EXPECT_EQ(text, "kept");
    }
    {
        // This object goes out of scope before the key is opened again, so the reads below show
        // what was stored. An empty value name is valid, and 3000 characters pass uncut.
        XuRegistryKey k(XuRegistryKey::CURRENT_USER, key, true);
        ASSERT_TRUE(k.isOpen());
        EXPECT_TRUE(k.setItemValue("text", "hello"));
        EXPECT_TRUE(k.setItemValue("number", 42));
        EXPECT_TRUE(k.setItemValue("", std::string(3000, 'y')));
    }
    // A leading backslash leads to the same key.
    XuRegistryKey k(XuRegistryKey::CURRENT_USER, "\\" + key, false);
    ASSERT_TRUE(k.isOpen());
    std::string text;
    int number = -1;
    EXPECT_TRUE(k.getItemValue("text", text));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(k.getItemValue("number", number));
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(k.getItemValue("", text));
    EXPECT_EQ(text.size(), 3000u);
    // The two value types stay apart.
    number = -1;
    // Reading a value as the other type fails without converting it, and the output keeps what it
    // held.
    EXPECT_FALSE(k.getItemValue("text", number));
    EXPECT_EQ(number, -1);
    text = "kept";
    EXPECT_FALSE(k.getItemValue("number", text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(k.getItemValue("missing", text));

    // The key was created under the user root, so the same path under the machine root does not
    // exist.
    XuRegistryKey machine(XuRegistryKey::LOCAL_MACHINE, key, false);
    EXPECT_FALSE(machine.isOpen());
    // A root number that is not known stays closed even when creation is asked for.
    XuRegistryKey noRoot(7, key, true);
    EXPECT_FALSE(noRoot.isOpen());
    EXPECT_FALSE(noRoot.setItemValue("v", 1));
    EXPECT_TRUE(fs::exists(dir / "config" / "registry.ini"));
}

TEST(BuildStamps, ParseAndCompare) {
    std::array<int, 4> parts{};
    // The eight digits are read in pairs: 23, 02, 09 and 01. A suffix is allowed after an
    // underscore and does not change the parts.
    ASSERT_TRUE(parseVersionText("23020901", parts));
    EXPECT_EQ(parts, (std::array<int, 4>{23, 2, 9, 1}));
    ASSERT_TRUE(parseVersionText("23020901_beta", parts));
    EXPECT_EQ(parts, (std::array<int, 4>{23, 2, 9, 1}));
    // In turn: nine digits, a letter among the digits, nothing, seven digits, and a suffix without
    // the underscore.
    for (const char* bad : {"230209011", "2302a901", "", "2302090", "23020901-x"})
        EXPECT_FALSE(isVersionText(bad)) << bad;
    // The first pair that differs decides, here 04 against 23. Text that is no stamp gives -100,
    // which callers can tell from the ordinary results -1, 0 and 1.
    EXPECT_EQ(compareVersions("04100503", "23020901"), -1);
    EXPECT_EQ(compareVersions("23020902", "23020901"), 1);
    EXPECT_EQ(compareVersions("23020901_a", "23020901"), 0);
    EXPECT_EQ(compareVersions("nostamp", "23020901"), -100);
    EXPECT_GE(getWindowsVersion(), 5);
}
