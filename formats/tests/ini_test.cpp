/*
 * Checks the INI engine at two levels: IniFile, a document parsed from text and edited in memory,
 * and the profile functions, which take a file path on each call and leave their result on disk.
 * The in-memory tests compare the whole text after edits, so order, comments and blank lines count
 * as much as values. The path tests work in a TempDir of their own and go on to threads, child
 * processes and ProfileBatch, where the point is that no writer's keys are lost. Steps within a
 * test build on one another, so moving a call changes what the later lines must expect.
 */
#include "ini.h"

#include "files.h"
#include "process.h"
#include "test_util.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace velmora::formats;
using namespace velmora::platform;
using velmora::platform::test::TempDir;

namespace {
// Turns a failed lookup into a visible text, so a key with an empty value ("") can be told from a
// key that is not there ("<absent>").
std::string get(const IniFile& ini, const std::string& s, const std::string& k) {
    std::string v;
    return ini.getString(s, k, v) ? v : std::string("<absent>");
}
}  // namespace

TEST(IniFile, ReadsProfileSemantics) {
    IniFile ini = IniFile::parse(
        "; leading comment\r\n"
        "[Paths]\r\n"
        "  Include = /opt/inc  \r\n"
        "Quoted=\"  padded  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        "; Commented=1\r\n"
        "include=second\r\n"
        "Eq=a=b\r\n"
        "[ Second ]\r\n"
        "k=v\r\n"
        "[paths]\r\n"
        "Late=1\r\n"
        "[broken\r\n");
    // Half keeps its quote because no closing one matches it. Eq is split at the first '=' and the
    // rest, a=b, is value. A line with no '=' is still a key, with an empty value.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"PATHS", "INCLUDE", "/opt/inc"},   // case-insensitive, first duplicate wins, blanks trimmed
        {"paths", "quoted", "  padded  "},  // one pair of matching quotes removed
        {"Paths", "Single", "x"},
        {"Paths", "Half", "\"open"},
        {"Paths", "Empty", ""},
        {"Paths", "NoEquals", ""},
        {"Paths", "; Commented", "<absent>"},
        {"Paths", "Eq", "a=b"},
        {"second", "K", "v"},    // section name trimmed
        {"Paths", "Late", "1"},  // a repeated section reads as one
        {"Missing", "k", "<absent>"},
    };
    for (const auto& c : cases) EXPECT_EQ(get(ini, c.section, c.key), c.value) << c.section << "/" << c.key;
    // The second [paths] adds no name of its own, and "[broken", which has no closing bracket,
    // opens no section.
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Paths", "Second"}));
    EXPECT_EQ(ini.keyNames("paths"),
              (std::vector<std::string>{"Include", "Quoted", "Single", "Half", "Empty", "NoEquals", "Eq", "Late"}));
    EXPECT_TRUE(ini.keyNames("none").empty());
    // keyList keeps the repeats that keyNames folds: the later "include" stands at its own place,
    // which makes 9 names against 8.
    EXPECT_EQ(ini.keyList("PATHS"), (std::vector<std::string>{"Include", "Quoted", "Single", "Half", "Empty",
                                                              "NoEquals", "include", "Eq", "Late"}));
    EXPECT_TRUE(ini.keyList("none").empty());
}

// A line that ends in several CRs (a file passed through a converter twice)
// reads as the same line, so the document writes the same values it read.
TEST(IniFile, CarriageReturnsBeforeTheLineEndAreAllTheLineEnd) {
    // The last line ends in two CRs with no LF after them. It must still give the value 3, and
    // text() closes it with one LF.
    IniFile ini = IniFile::parse("[B]\r\ny=2\r\r\n; note\r\r\r\nz=3\r\r");
    EXPECT_EQ(get(ini, "B", "y"), "2");
    EXPECT_EQ(get(ini, "B", "z"), "3");
    EXPECT_EQ(ini.text(), "[B]\ny=2\n; note\nz=3\n");
    // What text() writes must parse back to the same text, or a file would change a little with
    // each load and save.
    EXPECT_EQ(IniFile::parse(ini.text()).text(), ini.text());
}

TEST(IniFile, WritesKeepOrderCommentsAndUseLf) {
    IniFile ini = IniFile::parse("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    EXPECT_TRUE(ini.setString("a", "X", "10"));   // existing key keeps its spelling and place
    EXPECT_TRUE(ini.setString("A", "new", "n"));  // new key after the section's last entry
    EXPECT_TRUE(ini.setString("C", "z", ""));     // new section at the end
    // new=n goes in before the blank line that closes [A], not after it, and [C] gets a blank line
    // ahead of it.
    EXPECT_EQ(ini.text(), "; keep me\n[A]\nx=10\nnew=n\n\n[B]\ny=2\n\n[C]\nz=\n");

    EXPECT_TRUE(ini.removeKey("b", "Y"));
    // The second removal finds nothing and says so. profileDeleteKey differs here: it returns true
    // for a key already gone.
    EXPECT_FALSE(ini.removeKey("b", "y"));
    EXPECT_TRUE(ini.removeSection("a"));
    // Removing [A] takes the blank line after its entries along, while the comment above its
    // header stays.
    EXPECT_EQ(ini.text(), "; keep me\n[B]\n\n[C]\nz=\n");
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"B", "C"}));
}

TEST(IniFile, RefusesTextsThatWouldBreakTheFile) {
    IniFile ini;
    // A key k=v with value x would be stored as k=v=x and come back as key k with value v=x; a
    // line break would start a new line in the file.
    EXPECT_FALSE(ini.setString("", "k", "v"));
    EXPECT_FALSE(ini.setString("s", "", "v"));
    EXPECT_FALSE(ini.setString("s", "k", "two\nlines"));
    EXPECT_FALSE(ini.setString("s", "k=v", "x"));
    EXPECT_FALSE(ini.setString("s", "[k]", "x"));
    EXPECT_FALSE(ini.setString("s]x", "k", "x"));
    // A refused call must leave no trace, not even an empty [s] header.
    EXPECT_EQ(ini.text(), "");
}

TEST(IniProfile, IntegersFollowTheProfileRules) {
    // Reading stops at the first character that is no digit, so 12abc gives 12 and 0x10 gives 0.
    // 4294967295 is 2^32 - 1, which wraps to -1 in a 32-bit int.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42}, {"  -17", -17}, {"+5", 5}, {"12abc", 12}, {"abc", 0}, {"0x10", 0}, {"4294967295", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(profileIntOf(c.text), c.value) << c.text;

    TempDir dir;
    std::string f = dir / "tools.ini";
    ASSERT_TRUE(writeFileAtomic(f, "[S]\nn=12abc\nletters=abc\nempty=\n"));
    // The default 7 stands in for a key that is missing or empty. Text without digits counts as
    // present, so "letters" gives 0 and not 7.
    EXPECT_EQ(profileGetInt(f, "s", "N", 7), 12);
    EXPECT_EQ(profileGetInt(f, "S", "letters", 7), 0);
    EXPECT_EQ(profileGetInt(f, "S", "empty", 7), 7);
    EXPECT_EQ(profileGetInt(f, "S", "missing", 7), 7);
    EXPECT_EQ(profileGetInt(dir / "nofile.ini", "S", "n", -3), -3);
}

TEST(IniProfile, FileOperationsRoundTrip) {
    TempDir dir;
    std::string f = dir / "AppOptions.ini";
    // A failed read must leave the caller's string alone, which only a value set beforehand can
    // show.
    std::string v = "unchanged";
    EXPECT_FALSE(profileGetString(f, "S", "k", v));
    EXPECT_EQ(v, "unchanged");
    EXPECT_TRUE(profileSectionNames(f).empty());

    ASSERT_TRUE(profileWriteString(f, "Editor", "Font", "Mono 10"));
    ASSERT_TRUE(profileWriteString(f, "Editor", "Tabs", "4"));
    ASSERT_TRUE(profileWriteString(f, "Build", "Jobs", "2"));
    EXPECT_TRUE(profileGetString(f, "EDITOR", "font", v));
    EXPECT_EQ(v, "Mono 10");
    EXPECT_EQ(profileSectionNames(f), (std::vector<std::string>{"Editor", "Build"}));
    EXPECT_EQ(profileKeyNames(f, "editor"), (std::vector<std::string>{"Font", "Tabs"}));

    EXPECT_TRUE(profileDeleteKey(f, "Editor", "Tabs"));
    EXPECT_TRUE(profileDeleteKey(f, "Editor", "Tabs"));  // already gone is no failure
    EXPECT_TRUE(profileDeleteSection(f, "build"));
    std::string text;
    ASSERT_TRUE(readFile(f, text));
    // The text ends right after the last key: no blank line is left where [Build] stood.
    EXPECT_EQ(text, "[Editor]\nFont=Mono 10\n");

    // A write does not make missing parent folders; it reports failure instead.
    EXPECT_FALSE(profileWriteString(dir / "no/such/folder.ini", "S", "k", "v"));
}

TEST(IniProfile, ConcurrentWritersLoseNothing) {
    TempDir dir;
    std::string f = dir / "shared.ini";
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. Each thread has
    // its own section but shares the file: if two writes started from the same old text, the later
    // one would drop the other's key.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 25; ++k)
                profileWriteString(f, "T" + std::to_string(t), "k" + std::to_string(k), std::to_string(t * 100 + k));
        });
    // The counts below hold only once all writers are done, and the threads use f by reference, so
    // they must end before it does.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        // Values carry the thread number, so k24 of T3 must read 324; a key that strayed into
        // another section would show.
        EXPECT_EQ(profileKeyNames(f, "T" + std::to_string(t)).size(), 25u);
        EXPECT_EQ(profileGetInt(f, "T" + std::to_string(t), "k24", -1), t * 100 + 24);
    }
}

TEST(IniProfile, WritersInOtherProcessesLoseNothing) {
    TempDir dir;
    std::string f = dir / "shared.ini";
    std::vector<std::unique_ptr<ChildProcess>> writers;
    // All three children are started before the first wait, so that their writes can overlap. With
    // a wait inside this loop they would run one after another and prove nothing about locking
    // between processes.
    for (int i = 0; i < 3; ++i) {
        SpawnOptions o;
        o.argv = {velmora::platform::test::testBinPath("formats_ini_writer"), f, "P" + std::to_string(i), "30"};
        writers.push_back(std::make_unique<ChildProcess>());
        ASSERT_TRUE(writers.back()->start(o)) << writers.back()->error();
    }
    for (auto& w : writers) {
        ASSERT_TRUE(w->wait(30000));
        // The writer exits 0 only when all its writes returned true, so a short key count below
        // would mean a write that was reported as done and then lost.
        EXPECT_EQ(w->status().code, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(profileKeyNames(f, "P" + std::to_string(i)).size(), 30u) << i;
}

TEST(IniProfile, SectionBodiesAreReadAndWrittenWholeLineByLine) {
    TempDir dir;
    const std::string path = dir / "abbrev.ini";
    const std::string longLine(3072, 'x');
    // "\\t" is a backslash and a t, not a tab, and must come back as those two characters. Nothing
    // is split at '=' either: "if (a == b) {" stays one line.
    const std::vector<std::string> body = {"if (a == b) {", "\\tx = 1;", "; dropped when read", "", longLine, "}"};
    ASSERT_TRUE(profileWriteSectionLines(path, "IFX", body));
    ASSERT_TRUE(profileWriteSectionLines(path, "other", {"k=v"}));
    // Six lines go in and four come out: the ';' line and the empty one are dropped on reading,
    // and the long line is not cut.
    EXPECT_EQ(profileSectionLines(path, "ifx"),
              (std::vector<std::string>{"if (a == b) {", "\\tx = 1;", longLine, "}"}));
    // A body written again replaces the old one and leaves the next section.
    ASSERT_TRUE(profileWriteSectionLines(path, "IFX", {"one"}));
    EXPECT_EQ(profileSectionLines(path, "IFX"), (std::vector<std::string>{"one"}));
    EXPECT_EQ(profileSectionLines(path, "other"), (std::vector<std::string>{"k=v"}));
    EXPECT_EQ(profileSectionNames(path), (std::vector<std::string>{"IFX", "other"}));
    // A line in the form of a header, or with a line break, is refused.
    EXPECT_FALSE(profileWriteSectionLines(path, "IFX", {"[x]"}));
    EXPECT_FALSE(profileWriteSectionLines(path, "IFX", {"a\nb"}));
    // The refusal comes before the old body is touched, so {"one"} is still there.
    EXPECT_EQ(profileSectionLines(path, "IFX"), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(profileSectionLines(path, "missing").empty());
}

// A batch reads its own writes, leaves the file alone until it ends, then
// writes it once; a section another writer changed meanwhile stays.
TEST(IniProfile, ABatchWritesOnceAtItsEndAndKeepsOtherWritersSections) {
    TempDir dir;
    const std::string f = dir / "registry.ini";
    ASSERT_TRUE(profileWriteString(f, "Old", "k", "1"));
    ASSERT_TRUE(profileWriteString(f, "Gone", "k", "1"));
    std::string before;
    ASSERT_TRUE(readFile(f, before));
    {
        // From here to the closing brace, profile calls for f on this thread work on the batch,
        // and reads there see its unwritten changes.
        ProfileBatch batch(f);
        for (int k = 0; k < 200; ++k) ASSERT_TRUE(profileWriteString(f, "Editor", "k" + std::to_string(k), "v"));
        ASSERT_TRUE(profileWriteString(f, "Old", "k", "2"));
        EXPECT_TRUE(profileDeleteSection(f, "Gone"));
        EXPECT_TRUE(profileDeleteKey(f, "Old", "missing"));
        EXPECT_EQ(profileGetInt(f, "Old", "k", -1), 2);
        EXPECT_EQ(profileKeyNames(f, "Editor").size(), 200u);
        EXPECT_EQ(profileSectionNames(f), (std::vector<std::string>{"Old", "Editor"}));
        // A batch inside it adds nothing.
        { ProfileBatch inner(f); }
        std::string during;
        ASSERT_TRUE(readFile(f, during));
        // readFile goes to the disk and not through the batch, so it must still find the old
        // bytes.
        EXPECT_EQ(during, before);
        // Another thread is another writer: it writes the file at once.
        std::thread other([&] { EXPECT_TRUE(profileWriteString(f, "Other", "x", "y")); });
        other.join();
    }
    // The batch has ended and its changes are in the file. Had it simply written out its own
    // sections, [Other] would be gone, since the section list seen inside the batch did not have
    // it.
    EXPECT_EQ(profileKeyNames(f, "Editor").size(), 200u);
    std::string v;
    EXPECT_TRUE(profileGetString(f, "Editor", "k199", v));
    EXPECT_EQ(v, "v");
    EXPECT_EQ(profileGetInt(f, "Old", "k", -1), 2);
    // The -1 is the default, so this shows that the deletion reached the file too and [Gone] was
    // not taken for another writer's section.
    EXPECT_EQ(profileGetInt(f, "Gone", "k", -1), -1);
    std::string y;
    EXPECT_TRUE(profileGetString(f, "Other", "x", y));
    EXPECT_EQ(y, "y");
    // A batch without a change writes nothing.
    std::string after;
    ASSERT_TRUE(readFile(f, after));
    { ProfileBatch idle(f); }
    std::string again;
    ASSERT_TRUE(readFile(f, again));
    EXPECT_EQ(again, after);
}
