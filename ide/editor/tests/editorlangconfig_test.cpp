// The editor language settings: the language INI files, the profile over
// them, the general settings and their defaults, and the shipped language
// files (among them the assembler's words, checked against its token table).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core_test_util.h"
#include "editorlangconfig.h"
#include "editorprofile.h"
#include "xustring.h"

namespace {

namespace fs = std::filesystem;

// A profile in memory; keys compare ignoring case, as the key store's do.
struct MemoryProfile : IEditorProfile {
    // Trailing backslashes are dropped, so "Small\\Font\\" and "Small\\Font" reach the same entry.
    // The "|" keeps section and name apart: section "Small\\Font" with name "Size" becomes
    // "small\font|size".
    static std::string key(const std::string& section, const std::string& name) {
        std::string s = section;
        while (!s.empty() && s.back() == '\\') s.pop_back();
        return XuString::lowerCopy(s + "|" + name);
    }
    // Numbers and texts live in separate maps, so a value stored with setInt() is not seen by
    // getString(), which then answers its default.
    int getInt(const std::string& s, const std::string& k, int def) override {
        auto it = ints.find(key(s, k));
        return it == ints.end() ? def : it->second;
    }
    std::string getString(const std::string& s, const std::string& k, const std::string& def) override {
        auto it = texts.find(key(s, k));
        return it == texts.end() ? def : it->second;
    }
    bool setInt(const std::string& s, const std::string& k, int v) override {
        ints[key(s, k)] = v;
        return true;
    }
    bool setString(const std::string& s, const std::string& k, const std::string& v) override {
        texts[key(s, k)] = v;
        return true;
    }
    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
};

class EditorLangConfigTest : public ::testing::Test {
protected:
    // Each test starts with no languages and no current section, whatever acquire() hands back,
    // and with the profile in memory installed.
    void SetUp() override {
        config = EditorLangConfig::acquire();
        config->languages.clear();
        config->currentSection.clear();
        setEditorProfile(&profile);
    }
    // The profile is a member of the fixture, so its pointer is taken back before the fixture
    // goes. The languages are cleared while the config is still held; after release() the pointer
    // is not used again.
    void TearDown() override {
        setEditorProfile(nullptr);
        config->languages.clear();
        EditorLangConfig::release();
    }
    // Gives the path to register. Writing the same name again within a test changes the file
    // behind a path already registered, which the re-registration test relies on.
    std::string ini(const std::string& name, const std::string& text) { return dir.write(name, text); }

    coretest::FileDir dir;
    MemoryProfile profile;
    EditorLangConfig* config = nullptr;
};

// What is left out counts as much as what is there. [Default] has no size, no bold and no
// ForceRegUpdate, and there is no background, so the tests see the defaults for them. The group in
// [Words] displays as "Keyword", so a lookup by display name and a profile path by section name
// can be told apart.
const char* const kSmall =
    "[Lexer]\nlexerno=7\n"
    "[ColorGroups]\nNumGroups=2\nGroup1=Default\nGroup2=Words\n"
    "[Default]\nDisplayName=Default\nForeground=10,20,30\nStyleNumbers=1, 2,3\n"
    "[Words]\nDisplayName=Keyword\nForceRegUpdate=1\n"
    "[Keywords]\n##hidden=\nmov=Keyword\n"
    "[KeywordColorgroups]\nKeyword=1\nZero=0\nMinus=-4\n"
    "[StatementIndent]\nLookBack=3\nEnd=;\nEndStyle=10\n"
    "[Editor]\nTabSize=8\n";

TEST_F(EditorLangConfigTest, LanguageFileIsReadWithTheDocumentedDefaults) {
    config->addLanguage("Editor\\Small", ini("small.ini", kSmall), "Small");
    EditorLanguage lang;
    ASSERT_TRUE(config->getLanguage("Editor\\Small", lang));
    EXPECT_EQ(lang.lexerNumber, 7);
    EXPECT_FALSE(lang.ignoreBackslash);
    ASSERT_EQ(lang.colorGroups.size(), 2u);
    const EditorColorGroup& d = lang.colorGroups[0];
    // Red is in the lowest byte: 10 + 256 * 20 + 65536 * 30 = 0x1E140A.
    EXPECT_EQ(d.iniForeground, 10u + 256u * 20u + 65536u * 30u);
    EXPECT_EQ(d.iniBackground, 0xFFFFFFu);  // "255,255,255" by default
    // The automatic flag stays set although the file names a foreground: the flag has its own
    // default and does not follow from the colour.
    EXPECT_TRUE(d.iniForegroundAutomatic);
    EXPECT_EQ(d.styleNumbers, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(d.iniSize, 1);
    EXPECT_TRUE(d.iniBold);
    // The "#" characters go; an empty value is the group "Keyword".
    std::vector<std::string> words;
    // The getters below answer for the current language, so it has to be chosen first. "KEYWORD"
    // finds the words filed under "Keyword", as group names compare ignoring case.
    config->setCurrentLanguage("Editor\\Small");
    config->getKeywords("KEYWORD", words);
    EXPECT_EQ(words, (std::vector<std::string>{"hidden", "mov"}));
    // Keyword sets of 0 and below are dropped.
    std::map<std::string, int32_t> sets;
    config->getKeywordGroups(sets);
    EXPECT_EQ(sets, (std::map<std::string, int32_t>{{"Keyword", 1}}));
    EXPECT_EQ(config->getLookBack(), 3);
    // Starts at a value the file does not hold, so that 10 can only have come from the call.
    int32_t style = -1;
    std::string text;
    config->getStatementEnd(style, text);
    EXPECT_EQ(style, 10);
    EXPECT_EQ(text, ";");
    // style and text still hold 10 and ";" from the call before, so 0 and "" show that both are
    // overwritten even when the file has no such rule.
    config->getBlockEnd(style, text);  // registered, pair present but empty
    EXPECT_EQ(style, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(lang.tabSize, 8);
    EXPECT_TRUE(lang.replaceTabs);
}

TEST_F(EditorLangConfigTest, RegisteringASectionAgainReplacesItAndRereadsTheFile) {
    const std::string path = ini("a.ini", "[Lexer]\nlexerno=2\n");
    config->addLanguage("Editor\\A", path, "A");
    // The path stays the same and only the contents change, so lexer number 5 below can only come
    // from a second read of the file.
    ini("a.ini", "[Lexer]\nlexerno=5\n");
    config->addLanguage("Editor\\A", path, "A2");
    ASSERT_EQ(config->languages.size(), 1u);
    EXPECT_EQ(config->languages.at("Editor\\A").lexerNumber, 5);
    EXPECT_EQ(config->languages.at("Editor\\A").name, "A2");
}

TEST_F(EditorLangConfigTest, HugeGroupCountReadsABoundedListAndKeepsTheNamedGroups) {
    // 77777777777779 wraps to 215014515 as a 32-bit number: reading that many
    // groups once took the IDE's whole memory at start-up.
    for (const char* count : {"77777777777779", "2147483647", "257", "-5"}) {
        SCOPED_TRACE(count);
        const std::string text = std::string("[ColorGroups]\nNumGroups=") + count +
                                 "\nGroup1=Default\nGroup2=Words\n[Default]\nDisplayName=Plain\n";
        // The section is the same in every round, so each round replaces the language of the one
        // before. The reference below is taken after that, from the new entry.
        config->addLanguage("Editor\\Big", ini("big.ini", text), "Big");
        const EditorLanguage& lang = config->languages.at("Editor\\Big");
        if (count[0] == '-') {
            EXPECT_TRUE(lang.colorGroups.empty());
            continue;
        }
        // The list stops at 256 entries: 257 is the first count beyond it and 2147483647 the
        // largest 32-bit one. A negative count gives no groups at all.
        ASSERT_EQ(lang.colorGroups.size(), 256u);
        EXPECT_EQ(lang.colorGroups[0].displayName, "Plain");
        EXPECT_EQ(lang.colorGroups[1].section, "Words");
        // Only Group1 and Group2 are named in the file, so the entries from the third on exist
        // with an empty section.
        EXPECT_EQ(lang.colorGroups[255].section, "");
    }
}

TEST_F(EditorLangConfigTest, UnregisteredCurrentLanguageAnswersTheDefaults) {
    config->setCurrentLanguage("Editor\\Nothing");
    EXPECT_EQ(config->getLexer(), 1);
    EXPECT_TRUE(config->getIgnoreBackslash());
    // Neither 9 nor "x" is a default, so the checks show that the call writes both outputs even
    // without a language.
    int32_t style = 9;
    std::string words = "x";
    config->getStatementStart(style, words);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(words, "");
    config->getStatementEnd(style, words);
    // The end of a statement falls back to one space, not to the empty text its start falls back
    // to.
    EXPECT_EQ(words, " ");
    // Without a language the list is left as it was, neither cleared nor filled, so a caller that
    // reuses a vector keeps its old words.
    std::vector<std::string> kept = {"kept"};
    config->getKeywords("Keyword", kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"kept"}));
}

TEST_F(EditorLangConfigTest, ProfileOverridesAndSavesBack) {
    config->addLanguage("Editor\\Small", ini("small.ini", kSmall), "Small");
    // The values are set after addLanguage(), so it is loadAll() that has to bring them in.
    profile.setInt("Small\\Editor", "TabSize", 3);
    profile.setInt("Small\\Color Groups\\Default", "Foreground", 0x123456);
    profile.setInt("Small\\Font", "Size", 14);
    profile.setString("Small\\Font", "Facename", "Serif");
    config->loadAll();
    EditorLanguage& lang = config->languages.at("Editor\\Small");
    EXPECT_EQ(lang.tabSize, 3);
    const EditorColorGroup& d = lang.colorGroups[0];
    // The profile's value goes to foreground, while iniForeground keeps the file's. The background
    // has no profile key and so takes the file's default white.
    EXPECT_EQ(d.foreground, 0x123456u);
    EXPECT_EQ(d.background, 0xFFFFFFu);
    EXPECT_EQ(d.fontSize, 14);  // the language's font size
    EXPECT_EQ(d.fontFace, "Serif");
    EXPECT_TRUE(d.fontBold);                                     // language "Bold" unset: the INI value
    EXPECT_FALSE(d.fontAutomatic);                               // set at creation, cleared by the missing key
    EXPECT_EQ(d.styleNumbers, (std::vector<int32_t>{1, 2, 3}));  // empty profile list keeps the INI's
    config->saveAll();
    // The list is written in its plain form: "1, 2,3" in the file comes back without the space.
    // The default "?" would show a key that was not written.
    EXPECT_EQ(profile.getString("Small\\Color Groups\\Default", "StyleNumbers", "?"), "1,2,3");
    EXPECT_EQ(profile.getInt("Small\\Editor", "TabSize", 0), 3);
    // Only the language's own font size was set, yet the group is saved with 14: what is stored is
    // the size in effect, under each group's section.
    EXPECT_EQ(profile.getInt("Small\\Color Groups\\Default", "FontSize", 0), 14);
}

TEST_F(EditorLangConfigTest, ForcedGroupIsWrittenAtOnce) {
    config->addLanguage("Editor\\Small", ini("small.ini", kSmall), "Small");
    EditorLanguage& lang = config->languages.at("Editor\\Small");
    // "keyword" matches the display name "Keyword" ignoring case, but the profile path uses the
    // section name, "Words". ForceRegUpdate=1 there makes the value reach the profile without
    // saveAll().
    lang.setColorGroupStyle("keyword", 0xFF, 0, false, true, false, "Mono", 11, true, false);
    EXPECT_EQ(profile.getInt("Small\\Color Groups\\Words", "Foreground", -1), 0xFF);
    lang.setColorGroupStyle("Default", 0xAB, 0, false, true, false, "Mono", 11, true, false);
    // The default -1 coming back means that no key was written. The new colour is held in memory
    // only, as the lookup below shows.
    EXPECT_EQ(profile.getInt("Small\\Color Groups\\Default", "Foreground", -1), -1);  // not forced
    EditorColorGroup g;
    EXPECT_TRUE(lang.findColorGroup("DEFAULT", g));
    EXPECT_EQ(g.foreground, 0xABu);
    EXPECT_FALSE(lang.findColorGroup("None", g));
}

TEST_F(EditorLangConfigTest, NoProfileLeavesTheFileValues) {
    // Takes away the profile SetUp() installed. loadProfile() then changes nothing, so
    // fontAutomatic keeps the value set at creation; with a profile present, a missing key would
    // have cleared it.
    setEditorProfile(nullptr);
    config->addLanguage("Editor\\Small", ini("small.ini", kSmall), "Small");
    config->languages.at("Editor\\Small").loadProfile();
    EXPECT_TRUE(config->languages.at("Editor\\Small").colorGroups[0].fontAutomatic);
}

TEST(EditorNumberLists, ParseAndFormat) {
    std::vector<int32_t> list;
    // Blanks, tabs, line ends and commas all separate. The empty item between the two commas and
    // the "x" are skipped without ending the list, and a minus sign is accepted.
    parseNumberList(" 1 ,\t2\n3,,x,-4", list);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3, -4}));
    EXPECT_EQ(formatNumberList(list), "1,2,3,-4");
    EXPECT_EQ(formatNumberList({}), "");
    EXPECT_EQ(parseColorText("255,0,0"), 0xFFu);
    EXPECT_EQ(parseColorText("0,0,256"), 0u);   // modulo 256
    EXPECT_EQ(parseColorText("1,2"), 0x0201u);  // a missing number is 0
}

// The general settings' defaults depend on whether the installation has a
// "Default.ini".
class EditorGeneralTest : public ::testing::Test {
protected:
    // The home folder is pointed at the test's own before the config is acquired, so whether a
    // Default.ini exists under config is decided by the test alone.
    void SetUp() override {
        fs::create_directories(fs::path(dir.path()) / "config");
        home = std::getenv("VELMORA_HOME");
        ::setenv("VELMORA_HOME", dir.path().c_str(), 1);
        config = EditorLangConfig::acquire();
    }
    // The environment belongs to the whole process, so the former home is put back for the tests
    // that follow.
    void TearDown() override {
        EditorLangConfig::release();
        ::setenv("VELMORA_HOME", home.c_str(), 1);
    }
    coretest::FileDir dir;
    std::string home;
    EditorLangConfig* config = nullptr;
};

TEST_F(EditorGeneralTest, WithoutDefaultIni) {
    config->loadGeneral();
    EXPECT_TRUE(config->getAutoInsertBraces());
    EXPECT_EQ(config->getHighlightPClineColor(), 0xFFFFFFu);
    EXPECT_EQ(config->getLeftMargin(), 80);
    EXPECT_TRUE(config->getFoldSettings().foldMargin);
}

TEST_F(EditorGeneralTest, WithADefaultIniWithoutTheKeys) {
    dir.write("config/Default.ini", "[EditorGeneral]\nLeftMargin=72\n");
    config->loadGeneral();
    // The mere presence of Default.ini changes the fallbacks for keys it lacks: braces go from
    // true to false and the line colour from white to 0xFFFF, red and green full with blue 0.
    EXPECT_FALSE(config->getAutoInsertBraces());
    EXPECT_EQ(config->getHighlightPClineColor(), 0xFFFFu);
    EXPECT_EQ(config->getLeftMargin(), 72);
}

// The installation's four language files load, with the lexer numbers the
// editor takes (C = 2) and a default group in each.
TEST(ShippedLanguageFiles, LoadWithTheirLexers) {
    EditorLangConfig* config = EditorLangConfig::acquire();
    // There is no fixture here, so the test clears the languages itself, before and after.
    config->languages.clear();
    const std::string folder = std::string(VELMORA_BUILD_DIR) + "/config/";
    const std::pair<const char*, int> files[] = {{"C.ini", 2}, {"ASM.ini", 3}, {"HTML.ini", 4}, {"Default.ini", 1}};
    for (const auto& [file, lexer] : files) {
        config->addLanguage(file, folder + file, file);
        const EditorLanguage& lang = config->languages.at(file);
        EXPECT_EQ(lang.lexerNumber, lexer) << file;
        EditorColorGroup g;
        EXPECT_TRUE(lang.findColorGroup("Default", g)) << file;
        // Checked before the next lookup, which writes its result into the same g.
        EXPECT_FALSE(g.styleNumbers.empty()) << file;
        EXPECT_TRUE(lang.findColorGroup("Text Selection", g)) << file;
    }
    config->languages.clear();
    EditorLangConfig::release();
}

// ASM.ini's keywords are the assembler's: every written form of the token
// table's mnemonics (Instruction), registers and condition codes (Register)
// and directive words (Directive), each once ignoring case.
TEST(ShippedLanguageFiles, AssemblyKeywordsAreTheAssemblersWords) {
    std::ifstream def(std::string(VELMORA_SOURCE_DIR) + "/toolchain/asm/asm_tokens.def");
    ASSERT_TRUE(def.good());
    // The first part is the code, the third everything after the name up to the last parenthesis:
    // TOKEN(5, X, "a", "A") leaves , "a", "A" for the search below. Lines of another shape are
    // skipped.
    const std::regex row(R"(^TOKEN\((\d+),\s*(\w+)(.*)\)\s*$)");
    // A backslash takes the character after it along, so an escaped quote does not end the form.
    const std::regex form("\"((?:[^\"\\\\]|\\\\.)*)\"");
    // Keeps words and leaves out operators: AF' passes, since a quote mark may follow the first
    // character, while "<=" does not.
    const std::regex wordShape("^[A-Za-z.$_][A-Za-z0-9_.$']*$");
    std::map<std::string, std::set<std::string>> expected;
    // Shared by all the groups, in upper case: the first spelling met in the table is kept, and a
    // word that appears again under another group stays with the first one.
    std::set<std::string> seen;
    for (std::string line; std::getline(def, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        const int code = std::stoi(m[1]);
        const char* group = nullptr;
        // The ranges leave gaps, such as 46 and 425 to 588. Rows there belong to no group and are
        // skipped.
        if (code >= 1 && code <= 45) group = "Register";
        else if (code >= 47 && code <= 424) group = "Instruction";
        else if ((code >= 589 && code <= 611) || (code >= 641 && code <= 747) || (code >= 759 && code <= 762))
            group = "Directive";
        if (!group) continue;
        const std::string rest = m[3];
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), form); it != std::sregex_iterator(); ++it) {
            const std::string w = (*it)[1];
            // The shape is tested first, so a form that is no word never enters seen.
            if (!std::regex_match(w, wordShape) || !seen.insert(XuString::upperCopy(w)).second) continue;
            expected[group].insert(w);
        }
    }
    EditorLangConfig* config = EditorLangConfig::acquire();
    config->languages.clear();
    config->addLanguage(EditorLangConfig::SECTION_ASM, std::string(VELMORA_BUILD_DIR) + "/config/ASM.ini", "Assembly");
    config->setCurrentLanguage(EditorLangConfig::SECTION_ASM);
    for (const char* group : {"Instruction", "Register", "Directive"}) {
        std::vector<std::string> words;
        config->getKeywords(group, words);
        // Compared as sets, so the order in the INI file is free, but the spelling must match the
        // table's letter for letter.
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()), expected[group]) << group;
    }
    // Guards against an empty comparison: if the patterns stopped matching the table's rows,
    // expected would be empty, and indexing it would quietly make an empty set.
    EXPECT_GT(expected["Instruction"].count("LDIR"), 0u);
    config->languages.clear();
    EditorLangConfig::release();
}

}  // namespace
