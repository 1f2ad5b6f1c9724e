/*
 * Exercises KeyStore, which keeps a tree of keys with typed values in one INI file, under separate
 * roots. Calls name a root, a key path and a value name, and results come back through out
 * parameters that a failed read must leave alone. The first test reaches the file through the
 * environment and the default path; the others hand the store a path in a TempDir, so the user's
 * own settings stay out of it. The last test writes the file by hand and so shows the stored form:
 * a section named by root and path, with numbers as dword: and hex digits.
 */
#include "keystore.h"

#include "files.h"
#include "test_util.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velmora::formats;
using namespace velmora::platform;
using velmora::platform::test::TempDir;

namespace {
const KeyRoot HKCU = KeyRoot::CurrentUser;
const KeyRoot HKLM = KeyRoot::LocalMachine;
const std::string kKey = "Software\\Tarvane\\Velmora\\Settings";
}  // namespace

TEST(KeyStore, LivesInTheUserSettingsFolder) {
    TempDir dir;
    ::setenv("VELMORA_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(KeyStore::defaultPath(), dir / "cfg/registry.ini");
    // Built without a path, so the variable must be set before this line. It is unset at the end,
    // as the environment is shared by all tests of the process.
    KeyStore store;
    EXPECT_FALSE(store.keyExists(HKCU, kKey));
    ASSERT_TRUE(store.createKey(HKCU, kKey));  // makes the folder too
    EXPECT_TRUE(isRegularFile(dir / "cfg/registry.ini"));
    EXPECT_TRUE(store.keyExists(HKCU, kKey));
    ::unsetenv("VELMORA_CONFIG_HOME");
}

TEST(KeyStore, KeepsTextAndNumberApart) {
    TempDir dir;
    KeyStore store(dir / "registry.ini");
    ASSERT_TRUE(store.setText(HKCU, kKey, "Path", "/opt/velmora"));
    // The largest 32-bit value shows that numbers are kept unsigned in full.
    ASSERT_TRUE(store.setNumber(HKCU, kKey, "Count", 0xFFFFFFFFu));
    ASSERT_TRUE(store.setNumber(HKCU, kKey, "Digits", 12));
    ASSERT_TRUE(store.setText(HKCU, kKey, "Twelve", "12"));

    // These preset values are what the failed reads below must leave in place.
    std::string text = "untouched";
    uint32_t number = 77;
    EXPECT_TRUE(store.getText(HKCU, kKey, "path", text));
    EXPECT_EQ(text, "/opt/velmora");
    EXPECT_TRUE(store.getNumber(HKCU, kKey, "COUNT", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);

    text = "untouched";
    number = 77;
    EXPECT_FALSE(store.getText(HKCU, kKey, "Digits", text));      // a number is no text
    EXPECT_FALSE(store.getNumber(HKCU, kKey, "Twelve", number));  // nor a text a number
    EXPECT_FALSE(store.getText(HKCU, kKey, "Missing", text));
    // A key below does not inherit values: Count exists in kKey but not in its child.
    EXPECT_FALSE(store.getNumber(HKCU, kKey + "\\Other", "Count", number));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(number, 77u);
    EXPECT_EQ(store.valueType(HKCU, kKey, "Digits"), KeyStore::ValueType::Number);
    EXPECT_EQ(store.valueType(HKCU, kKey, "Twelve"), KeyStore::ValueType::Text);
    EXPECT_EQ(store.valueType(HKCU, kKey, "Nope"), KeyStore::ValueType::Missing);

    // Writing the other type replaces the value; the roots are separate trees.
    ASSERT_TRUE(store.setText(HKCU, kKey, "Count", "many"));
    EXPECT_EQ(store.valueType(HKCU, kKey, "Count"), KeyStore::ValueType::Text);
    EXPECT_FALSE(store.keyExists(HKLM, kKey));
    // Count changed type but keeps its second place, so a rewrite does not move a value to the
    // end.
    EXPECT_EQ(store.valueNames(HKCU, kKey), (std::vector<std::string>{"Path", "Count", "Digits", "Twelve"}));
}

TEST(KeyStore, AnyTextRoundTrips) {
    TempDir dir;
    KeyStore store(dir / "registry.ini");
    // The length 10 is needed because a plain literal would end at the NUL: 3 characters, the NUL
    // and 6 more.
    const std::string texts[] = {
        "",           " leading and trailing ",       "two\nlines\r\n", "100% = done", "\"quoted\"",
        "semi;colon", std::string("nul\0inside", 10), "[section]",      "back\\slash",
    };
    // Paired by index with the texts, so both lists need the same length. Most of these names
    // would mean something else in a raw INI line: a=b would split, ;comment would be skipped and
    // [x] would open a section.
    const std::string names[] = {"", "@", "a=b", " spaced ", ";comment", "[x]", "per%cent", "q\"", "line\nbreak"};
    for (size_t i = 0; i < std::size(texts); ++i) ASSERT_TRUE(store.setText(HKCU, kKey, names[i], texts[i])) << i;
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::string back;
        EXPECT_TRUE(store.getText(HKCU, kKey, names[i], back)) << i;
        EXPECT_EQ(back, texts[i]) << i;
    }
    // The names come back decoded and in the order written, and "" and "@" stay two different
    // values.
    EXPECT_EQ(store.valueNames(HKCU, kKey), std::vector<std::string>(std::begin(names), std::end(names)));
    // Odd key names survive as well.
    const std::string oddKey = "Software\\[odd] key \\x%y";
    ASSERT_TRUE(store.setNumber(HKCU, oddKey, "n", 5));
    uint32_t n = 0;
    EXPECT_TRUE(store.getNumber(HKCU, oddKey, "n", n));
    EXPECT_EQ(n, 5u);
    // Only the first step below Software is listed, with its trailing blank kept; x%y is a child
    // of "[odd] key ".
    EXPECT_EQ(store.subKeys(HKCU, "Software"), (std::vector<std::string>{"Tarvane", "[odd] key "}));
}

TEST(KeyStore, KeyPathsAndTree) {
    TempDir dir;
    KeyStore store(dir / "registry.ini");
    // The empty path is the root itself, which exists before anything is written and, as the end
    // of this test shows, cannot be deleted.
    EXPECT_TRUE(store.keyExists(HKCU, ""));
    ASSERT_TRUE(store.createKey(HKCU, "Software/Tarvane/Velmora/Recent"));
    // Writing a value makes the keys on its path, so Windows exists without a createKey call. The
    // other letter case must lead into the same tree.
    ASSERT_TRUE(store.setNumber(HKCU, "SOFTWARE\\tarvane\\velmora\\Windows\\Main", "x", 1));
    // '/' and '\' alike, letter case ignored, parents exist through children.
    EXPECT_TRUE(store.keyExists(HKCU, "software\\TARVANE\\Velmora\\recent\\"));
    EXPECT_TRUE(store.keyExists(HKCU, "Software\\Tarvane"));
    // Whole path steps are compared: Tarv is only the start of a name, not a key.
    EXPECT_FALSE(store.keyExists(HKCU, "Software\\Tarv"));
    // Direct children only; Main lies one level deeper and is left out.
    EXPECT_EQ(store.subKeys(HKCU, "Software\\Tarvane\\Velmora"), (std::vector<std::string>{"Recent", "Windows"}));

    EXPECT_TRUE(store.deleteValue(HKCU, "Software\\Tarvane\\Velmora\\Windows\\Main", "X"));
    EXPECT_FALSE(store.deleteValue(HKCU, "Software\\Tarvane\\Velmora\\Windows\\Main", "x"));
    // A key outlives its last value, so deleting values does not delete keys.
    EXPECT_TRUE(store.keyExists(HKCU, "Software\\Tarvane\\Velmora\\Windows\\Main"));

    // Takes the whole subtree along. The second call returns false because the key no longer
    // exists.
    EXPECT_TRUE(store.deleteKey(HKCU, "Software\\Tarvane\\Velmora"));
    EXPECT_FALSE(store.keyExists(HKCU, "Software\\Tarvane\\Velmora\\Recent"));
    EXPECT_FALSE(store.keyExists(HKCU, "Software\\Tarvane\\Velmora\\Windows\\Main"));
    EXPECT_FALSE(store.deleteKey(HKCU, "Software\\Tarvane\\Velmora"));
    EXPECT_FALSE(store.deleteKey(HKCU, ""));
}

TEST(KeyStore, ValuesOfOtherTypesReadAsNeither) {
    TempDir dir;
    std::string f = dir / "registry.ini";
    ASSERT_TRUE(writeFileAtomic(f,
                                "[HKEY_CURRENT_USER\\Software\\Tarvane]\r\n"
                                "Expand=expand:%HOME%/x\r\n"
                                "Bad=dword:nothex\r\n"
                                "Ok=dword:0000002A\r\n"));
    KeyStore store(f);
    std::string text;
    uint32_t n = 0;
    // The expand: prefix is neither text nor number, so the value has a type of its own and both
    // getters refuse it instead of handing out the raw string.
    EXPECT_EQ(store.valueType(HKCU, "Software\\Tarvane", "Expand"), KeyStore::ValueType::Other);
    EXPECT_FALSE(store.getText(HKCU, "Software\\Tarvane", "Expand", text));
    EXPECT_FALSE(store.getNumber(HKCU, "Software\\Tarvane", "Expand", n));
    // The dword: prefix alone is not enough; what follows must be hex. 0000002A is 2 * 16 + 10 =
    // 42.
    EXPECT_FALSE(store.getNumber(HKCU, "Software\\Tarvane", "Bad", n));
    EXPECT_TRUE(store.getNumber(HKCU, "Software\\Tarvane", "Ok", n));
    EXPECT_EQ(n, 42u);
}
