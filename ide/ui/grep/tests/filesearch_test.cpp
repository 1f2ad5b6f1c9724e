// The search of Find in Files: the arguments, the name patterns, the line
// search against a plain model on random texts, and the program run on a
// folder tree as the Find in Files page runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "filesearch.h"
#include "process.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
namespace vp = velmora::platform;

// Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the statement, so
// the content is in the file before a program reads it.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Goes through the accepted forms first, then one argument list for each way parsing can fail,
// with its exact message.
TEST(FileSearchArguments, SwitchesTextFolderAndPatternsInTheirPlaces) {
    FileSearchOptions o;
    std::string error;
    ASSERT_TRUE(
        parseFileSearchArguments({"-n", "-s", "-F", "-i", "-S", "init_uart", "-p", "/w/", "*.c", "*.h"}, o, error));
    EXPECT_EQ(o.text, "init_uart");
    EXPECT_TRUE(o.ignoreCase);
    EXPECT_TRUE(o.subFolders);
    EXPECT_FALSE(o.wholeWord);
    EXPECT_EQ(o.folder, "/w/");
    EXPECT_EQ(o.patterns, std::vector<std::string>({"*.c", "*.h"}));
    // A text that looks like a switch comes after "--"; one with quotes is
    // taken as it is.
    ASSERT_TRUE(parseFileSearchArguments({"-n", "--", "-v", "-p", "/w", "*"}, o, error));
    EXPECT_EQ(o.text, "-v");
    ASSERT_TRUE(parseFileSearchArguments({"-w", "a\" -v \"b", "-p", "/w", " *.h"}, o, error));
    EXPECT_EQ(o.text, "a\" -v \"b");
    // The blank in " *.h" has to survive, as patterns are taken untrimmed.
    EXPECT_EQ(o.patterns, std::vector<std::string>({" *.h"}));
    // The two "-p" cases differ: in the first the switch is absent, in the second it is the last
    // argument with no folder after it.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"-n", "-x", "t", "-p", "/w", "*"}, "unknown switch -x"},
        {{"-n"}, "no search text"},
        {{"", "-p", "/w", "*"}, "no search text"},
        {{"t", "/w", "*"}, "no folder (-p folder)"},
        {{"t", "-p"}, "no folder (-p folder)"},
        {{"t", "-p", "/w"}, "no file-name pattern"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(parseFileSearchArguments(b.args, o, error));
        EXPECT_EQ(error, b.error);
    }
}

// The table covers backtracking ("*a*b*" against "*a*b"), empty patterns and names, and "*.*",
// which needs a real dot and so refuses "Makefile".
TEST(FileSearchNames, StarsAndQuestionMarksIgnoringLetterCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.c", "main.c", true},
        {"*.c", "main.C", true},
        {"*.c", "main.cpp", false},
        {"*.*", "Makefile", false},
        {"*.*", "a.b", true},
        {"*", "anything", true},
        {"s?m.asm", "sum.asm", true},
        {"s?m.asm", "sm.asm", false},
        {"*a*b*", "xaxxbx", true},
        {"*a*b", "xaxxbx", false},
        {" *.h", "x.h", false},
        {"sum.asm", "SUM.ASM", true},
        {"", "", true},
        {"*", "", true},
        {"?", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fileNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// A plain model: the text cut into lines, each searched from every start.
std::string model(const FileSearchOptions& o, const std::string& name, const std::string& text) {
    auto fold = [&](std::string s) {
        if (o.ignoreCase)
            for (char& c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    };
    // Agrees with the search's own word test for the characters the random texts use.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    std::size_t start = 0;
    int number = 1;
    const std::string needle = fold(o.text);
    // The "<=" gives a text ending in a newline one last empty line. It cannot produce a hit
    // because the needle has at least one character.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        const std::string hay = fold(line);
        bool hit = false;
        // Every start is tried until one passes, so a hit refused by the whole-word rule does not
        // hide a later one on the same line.
        for (std::size_t i = 0; !hit && i + needle.size() <= hay.size(); ++i) {
            if (hay.compare(i, needle.size(), needle) != 0) continue;
            hit = !o.wholeWord ||
                  ((i == 0 || !word(hay[i - 1])) && (i + needle.size() == hay.size() || !word(hay[i + needle.size()])));
        }
        if (hit) {
            // The "\r" goes only after the search, so it still serves as a character beside a
            // match.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out += name + ":" + std::to_string(number) + ":" + line + "\n";
        }
        if (last) break;
        start = end + 1;
        ++number;
    }
    return out;
}

// Compares output and count with the model over 3000 small texts. A tiny alphabet makes hits, near
// misses and word boundaries frequent.
TEST(FileSearchLines, RandomTextsAgreeWithAPlainModel) {
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(64);
    // The first four characters also make up the needles, so a needle never holds a blank or a
    // line end. The rest separate words and lines.
    const std::string letters = "aAb_ \n\r.";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths run from 0 to 59, so empty texts and texts shorter than the needle occur too.
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        FileSearchOptions o;
        const int n = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < n; ++i) o.text += letters[random() % 4];
        o.wholeWord = random() % 2;
        o.ignoreCase = random() % 2;
        std::string got;
        const long count = searchText(o, "f.c", text, got);
        const std::string expected = model(o, "f.c", text);
        ASSERT_EQ(got, expected) << "text [" << text << "] needle [" << o.text << "] w" << o.wholeWord << " i"
                                 << o.ignoreCase;
        // Each reported line ends in one newline, so counting newlines gives the number of
        // matches.
        EXPECT_EQ(count, std::count(expected.begin(), expected.end(), '\n'));
    }
}

// Runs the built program on a small folder tree made afresh for each test.
class FileSearchProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        fs::create_directories(root / "sub" / "deeper");
        // Mixes a "\r\n" line with plain ones, both letter cases, and "LDIR", which holds the text
        // only inside a longer word.
        writeFile(root / "sum.asm", "; sum\n        LD   A, 1\r\n        ld   b, 2\nLDIR\n");
        // The first line has "ld" only as part of "ld_count"; the upper-case extension tests the
        // pattern's letter case.
        writeFile(root / "main.C", "int ld_count;\nvoid f(void) { ld(); }\n");
        writeFile(root / "notes.txt", "ld everywhere\n");
        writeFile(root / "sub" / "x.inc", "  LD HL, a\" -v \"b\n");
        writeFile(root / "sub" / "deeper" / "y.asm", "ld\n");
        // The explicit length of 6 is needed because the literal would otherwise end at its zero
        // byte. The name fits "*.asm", so only that byte keeps the file out of the results.
        writeFile(root / "image.asm", std::string("ld\0ld\n", 6));
        // The link leads back to the root; a walk that did not recognise it would report files
        // again under "sub/loop/".
        fs::create_directory_symlink(root, root / "sub" / "loop");
    }
    // The program run as the Find in Files page runs it: an argument vector.
    std::string run(std::vector<std::string> args, int* code = nullptr) {
        // The program's path goes in front because it is the first entry of the argument vector.
        args.insert(args.begin(), std::string(VELMORA_BUILD_DIR) + "/bin/velmoragrep");
        vp::SpawnOptions options;
        options.argv = args;
        vp::ChildProcess child;
        EXPECT_TRUE(child.start(options)) << child.error();
        std::string out, err;
        // Output is read before waiting: a child blocked on a full pipe would never end.
        EXPECT_TRUE(child.readAll(out, err, 20000));
        EXPECT_TRUE(child.wait(20000));
        if (code) *code = child.status().code;
        // Error text is joined to the output, so an exact comparison also shows that nothing was
        // written to stderr.
        return out + err;
    }
    vp::test::TempDir dir;
    fs::path root;
};

TEST_F(FileSearchProgramTest, MatchesComeAsNameLineTextRelativeToTheFolder) {
    // Starts at a value the program does not return, so a status that was never filled in shows
    // up.
    int code = -1;
    const std::string folder = root.string() + "/";
    EXPECT_EQ(run({"-n", "-s", "-F", "-i", "-S", "ld", "-p", folder, "*.asm", "*.inc"}, &code),
              "sub/deeper/y.asm:1:ld\nsub/x.inc:1:  LD HL, a\" -v \"b\nsum.asm:2:        LD   A, 1\n"
              "sum.asm:3:        ld   b, 2\nsum.asm:4:LDIR\n");
    EXPECT_EQ(code, 0);
    // Letter case, whole words, no sub-folders; the patterns' case is free.
    EXPECT_EQ(run({"-n", "-s", "-F", "-w", "ld", "-p", folder, "*.C", "*.asm"}, &code),
              "main.C:2:void f(void) { ld(); }\nsum.asm:3:        ld   b, 2\n");
    EXPECT_EQ(run({"-n", "-s", "-F", "-S", "a\" -v \"b", "-p", folder, "*.inc"}, &code),
              "sub/x.inc:1:  LD HL, a\" -v \"b\n");
    EXPECT_EQ(run({"-n", "-s", "-F", "nothing like it", "-p", folder, "*"}, &code), "");
    // Status 1 means a valid search that found nothing, as opposed to 2 for wrong arguments.
    EXPECT_EQ(code, 1);
}

TEST_F(FileSearchProgramTest, WrongArgumentsAndAMissingFolderEndWithTwo) {
    int code = -1;
    EXPECT_NE(run({"-n", "ld", "-p", (root / "gone").string() + "/", "*"}, &code).find("does not exist"),
              std::string::npos);
    EXPECT_EQ(code, 2);
    // The folder exists here, so the status of 2 can only come from the switch.
    EXPECT_NE(run({"-q", "ld", "-p", root.string(), "*"}, &code).find("unknown switch -q"), std::string::npos);
    EXPECT_EQ(code, 2);
}

}  // namespace
