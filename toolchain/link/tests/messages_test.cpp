// Linker messages and the object-module library's messages as the linker
// prints them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "link.h"

namespace velmora::link {
namespace {

// The stream was being written, so it is flushed and rewound before the switch to reading. c is an
// int so that a byte of 0xFF is not taken for EOF.
std::string log_text(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    return out;
}

struct LinkMessages : ::testing::Test {
    // out must be declared before link: members are initialized in that order, and link is
    // constructed with this stream.
    std::ostringstream out;
    LinkContext link{out};
    void SetUp() override { link.command_log = std::tmpfile(); }
};

TEST_F(LinkMessages, UndefinedSymbolWarningAndError) {
    link.link_warning(24, {"x"});
    EXPECT_EQ(out.str(), "WARNING (724) --> Symbol x is not defined.\n");
    // The option changes the word in front but not the number or the counts: both messages still
    // count as warnings and as undefined symbols. The printed number is the index plus 700, so 24
    // becomes 724.
    link.options.unresolved_fatal = true;
    link.link_warning(24, {"y"});
    EXPECT_EQ(out.str(),
              "WARNING (724) --> Symbol x is not defined.\n"
              "ERROR (724) --> Symbol y is not defined.\n");
    EXPECT_EQ(link.warnings(), 2);
    EXPECT_EQ(link.undefined(), 2);
}

TEST_F(LinkMessages, WarningTexts) {
    struct Case {
        int index;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {16, {"f"}, "WARNING (716) --> The graph color assigned is not the same as its colorset.\n        (f)\n"},
        {8, {"XYZ"}, "WARNING (708) --> \"XYZ\" is not a valid group,space, or segment.\n"},
        {42,
         {"Linker input buffer length of 15360 bytes exceeded"},
         "WARNING (742) --> Linker input buffer length of 15360 bytes exceeded\n"},
        {58,
         {"s", "CODE"},
         "WARNING (758) --> Symbol s is not accessible because its segment, CODE, has been moved to the NULL space\n"},
        {59, {}, "WARNING (759) --> warning message is not defined.\n"},
    };
    // Making the text also counts the warning, as the total of five below shows, and index 59,
    // which has no message, is counted too.
    for (auto& c : cases) EXPECT_EQ(link.link_warning_text(c.index, c.args), c.text);
    EXPECT_EQ(link.warnings(), 5);
}

TEST_F(LinkMessages, NoWarnKeepsWarningsInTheLog) {
    link.options.warn = false;
    link.link_warning(31, {"a.obj"});
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log_text(link.command_log), "WARNING (731) --> File \"a.obj\" is not found.\n");
}

TEST_F(LinkMessages, BannerOnlyWhenNotQuiet) {
    link.link_warning(49);
    EXPECT_EQ(out.str(), "WARNING (749) --> Could not allocate global register.\n");
    // The stream is emptied so that the banner can be looked for at position 0. The second context
    // writes to the same stream but has its own options.
    out.str("");
    LinkContext loud(out);
    loud.options.quiet = false;
    loud.link_warning(49);
    loud.link_warning(49);
    std::string text = out.str();
    EXPECT_EQ(text.find("\nTarvane IEEE 695 Linker/Locator, Version 6.25 (19073001)\n"), 0u);
    // The search starts at 10 to step over the banner's own name, which begins at 1.
    EXPECT_EQ(text.find("Tarvane", 10), std::string::npos);  // once per run
}

TEST_F(LinkMessages, UserMessages) {
    link.link_warning(96);
    link.lib_warning_callback(99, nullptr);
    // Index 100 comes in through the fatal callback but is printed as a warning, and the call
    // returns. An exception here would fail the test.
    link.lib_fatal_callback(100);
    EXPECT_EQ(out.str(),
              "WARNING (796) (00000000 )--> User warning message number 1\n"
              "WARNING (799) (00000000 )--> Relative jump range error\n"
              "WARNING (800) (00000000 )--> User error message number 0\n");
}

TEST_F(LinkMessages, LibraryWarningsAndFatals) {
    link.lib_warning_callback(3, nullptr);
    EXPECT_EQ(out.str(), "WARNING (903) --> Data buffer size is zero.\n");
    EXPECT_EQ(link.warnings(), 1);
    // A scratch output of a name no other file has, made and closed here.
    std::string partial = (std::filesystem::temp_directory_path() / "vexalink-partial-XXXXXX").string();
    // mkstemp writes the final name over the X characters in place, so partial holds the real file
    // name afterwards.
    const int fd = ::mkstemp(partial.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The link removes an incomplete output on a fatal error because it was told of the file here.
    link.remember_output_file(partial);
    try {
        link.lib_fatal_callback(60);
        FAIL() << "a fatal error must end the link";
    } catch (const LinkExit& e) {
        EXPECT_NE(exit_code(e.status), 0);
    }
    // The earlier warning is still in the stream, so the text is searched for, not compared whole.
    // Library warnings add 900 to their index (3 gives 903) and library fatals 1000 (60 gives
    // 1060).
    EXPECT_NE(out.str().find("FATAL ERROR (1060) --> Malloc failure.\n"), std::string::npos);
    EXPECT_EQ(link.errors(), 1);
    EXPECT_FALSE(std::filesystem::exists(partial));  // the incomplete output is gone
    // Cleans up if the check above failed; removing a file that is already gone is not an error.
    std::filesystem::remove(partial);
}

TEST_F(LinkMessages, FillText) {
    // Fields take the arguments in order whether they are %s or %d, and a field without an
    // argument becomes empty.
    EXPECT_EQ(fill_text("%s and %d and %s", {"a", "7"}), "a and 7 and ");
    EXPECT_EQ(fill_text("100%", {}), "100%");
    // A % before anything but s or d stays as it is, and the fields may touch.
    EXPECT_EQ(fill_text("5%x of %s%d%%s.", {"a", "b", "c"}), "5%x of ab%c.");
    EXPECT_EQ(fill_text("", {"a"}), "");
    for (int i = 0; i <= 58; ++i) EXPECT_NE(linker_warning_message(i), nullptr) << i;
}

}  // namespace
}  // namespace velmora::link
