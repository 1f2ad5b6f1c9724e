// What the INI engine's callers read: the cuts of values and name lists by
// the readers' buffer, and the lines of the workspace and key-value forms.
#include "ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vf = velmora::formats;

namespace {

// Copies each line out of the callback, so a test can compare the whole sequence after
// readIniLines returns.
std::vector<vf::IniLine> lines(const std::string& text, vf::IniDialect dialect) {
    std::vector<vf::IniLine> out;
    vf::readIniLines(text, dialect, [&](const vf::IniLine& l) { out.push_back(l); });
    return out;
}

// Spells a line sequence as one string, with a blank after each item, which is why the expected
// texts end in a blank. An entry a=1 followed by a bad line gives "<a=1> ! ".
std::string shape(const std::vector<vf::IniLine>& ls) {
    std::string s;
    for (const vf::IniLine& l : ls) {
        switch (l.kind) {
            case vf::IniLine::Kind::None: s += "-"; break;
            case vf::IniLine::Kind::Bad: s += "!"; break;
            case vf::IniLine::Kind::Section: s += "[" + l.name + "]"; break;
            case vf::IniLine::Kind::Entry: s += "<" + l.name + "=" + l.value + ">"; break;
        }
        s += " ";
    }
    return s;
}

}  // namespace

TEST(IniReaders, TextReadsTakeTheBufferAndTheMarker) {
    const std::string longValue(6000, 'v');
    const vf::IniFile doc =
        vf::IniFile::parse("[s]\nshort=abc\nempty=\nmarked=dummyDefaultValue_XXXXXXXX\nlong=" + longValue + "\n");
    for (const vf::ProfileCut& cut : {vf::kSettingsHelperCut, vf::kDriverSettingsCut}) {
        std::string out;
        EXPECT_TRUE(vf::profileReadText(doc, "S", "SHORT", "d", out, cut));
        EXPECT_EQ(out, "abc");
        // An empty value and one that equals the marker text both count as not found. The default
        // is then put into out, unlike profileGetString, which leaves the string as it was.
        for (const char* missing : {"empty", "marked", "none"}) {
            EXPECT_FALSE(vf::profileReadText(doc, "s", missing, "d", out, cut)) << missing;
            EXPECT_EQ(out, "d");
        }
        EXPECT_FALSE(vf::profileReadText(doc, "", "short", "d", out, cut));
        EXPECT_FALSE(vf::profileReadText(doc, "s", "", "d", out, cut));
        EXPECT_TRUE(vf::profileReadText(doc, "s", "long", "d", out, cut));
        // 5119 is the 5120-byte buffer less its terminator. A cut value still counts as found, so
        // the call returns true.
        EXPECT_EQ(out, std::string(5119, 'v'));
    }
}

TEST(IniReaders, NameListsAreCutByEachCallersRule) {
    // Ten names of 600 characters: 601 bytes each with its terminator, the
    // list's own terminator after them, in 5120 bytes.
    std::string text = "[s]\n";
    // 599 letters and one digit make 600 characters, so the loop must stay within ten names for
    // the sums below to hold.
    for (int i = 0; i < 10; ++i) text += std::string(599, char('a' + i)) + std::to_string(i) + "=1\n";
    text += "dup=1\ndup=2\n";
    const vf::IniFile doc = vf::IniFile::parse(text);
    const std::vector<std::string> whole = vf::profileReadKeyNames(doc, "s", vf::kSettingsHelperCut);
    ASSERT_EQ(whole.size(), 8u);  // 8 * 601 + 1 = 4809; a ninth would pass 5120
    EXPECT_EQ(whole.back().size(), 600u);
    const std::vector<std::string> cut = vf::profileReadKeyNames(doc, "s", vf::kDriverSettingsCut);
    ASSERT_EQ(cut.size(), 9u);  // the ninth cut to the 5119 - 8 * 601 - 1 = 310 that are left
    EXPECT_EQ(cut.back().size(), 310u);

    const vf::IniFile small = vf::IniFile::parse("[s]\na=1\ndup=1\nb=2\nDUP=3\n");
    // The first rule folds names that differ only in letter case and keeps the first spelling; the
    // second lists DUP again.
    EXPECT_EQ(vf::profileReadKeyNames(small, "s", vf::kSettingsHelperCut), (std::vector<std::string>{"a", "dup", "b"}));
    EXPECT_EQ(vf::profileReadKeyNames(small, "s", vf::kDriverSettingsCut),
              (std::vector<std::string>{"a", "dup", "b", "DUP"}));
    EXPECT_TRUE(vf::profileReadKeyNames(small, "", vf::kDriverSettingsCut).empty());
    EXPECT_TRUE(vf::profileReadKeyNames(small, "missing", vf::kSettingsHelperCut).empty());
}

TEST(IniReaders, WorkspaceLinesStandAsTheyAre) {
    // Nothing is trimmed in this dialect: the name is "Key " and the value " v=1 ". A header
    // without its closing bracket gives an empty section name, ';' starts no comment, and a last
    // line without a line end still counts.
    EXPECT_EQ(
        shape(lines("[a.b]\r\nKey = v=1 \n[x\n[\n;c=d\nno equals\n=empty\n[]\nlast=1", vf::IniDialect::Workspace)),
        "[a.b] <Key = v=1 > [] [] <;c=d> - <=empty> [] <last=1> ");
}

TEST(IniReaders, KeyValueLines) {
    // Here blanks are trimmed and " ; two" is cut from the value. A name with an underscore or a
    // leading digit makes the line bad, while an empty name or a header is merely skipped.
    struct Case {
        const char* text;
        const char* shape;
    } cases[] = {
        {"IntSize = 0x20\n", "<IntSize=0x20> "},
        {"a=1\r\nb=2 ; two\n", "<a=1> <b=2> "},
        {"; comment\n\nno equals\n = 3\n=4\n", "- - - - - "},
        {"Bit_Field=8\n9lives=1\n", "! ! "},
        {"Empty=\n", "<Empty=> "},
        {"[Section]\nx=1\n", "- <x=1> "},
        {"last=1", "! "},  // a last line without its line end
        {"a=1\nlast=1", "<a=1> ! "},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(lines(c.text, vf::IniDialect::KeyValues)), c.shape) << c.text;
    EXPECT_TRUE(lines("", vf::IniDialect::KeyValues).empty());
}
