// The command language: tokens by the longest match, the grammar's verdicts,
// options, command files and the driver's texts and statuses.
#include <gtest/gtest.h>

#include "commands.h"
#include "fixture.h"
#include "lib_commands_tables.h"

namespace velmora::lib::test {
namespace {

namespace t = grammar::term;

// The tokens of a text as "KIND:text" words; "error" where the scan fails.
std::string tokens(const std::string& text) {
    CommandScanner scanner(text);
    std::string out;
    for (;;) {
        CommandToken token;
        if (!scanner.next(token)) return out + "error";
        if (token.kind == t::END) return out;
        const char* name = grammar::kTables.terminal_name(token.kind);
        out += std::string(name) + ":" + token.text;
        if (token.kind == t::NUMBER) out += "=" + std::to_string(token.number);
        out += " ";
    }
}

TEST(Scanner, LongestMatchDecidesBetweenKeywordsNumbersAndNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"LIST list LISTX", "LIST:LIST LIST:list name:LISTX "},
        {"12 12a 1.5 9x 1.obj", "number:12=12 name:12a name:1.5 name:9x name:1.obj "},
        {"$20 $1F $", "number:$20=32 number:$1F=31 error"},
        {"a-b", "name:a REMOVE:- name:b "},
        {"-list", "REMOVE:- LIST:list "},
        {"-help -H -? ? h H.obj", "HELP:-help HELP:-H HELP:-? HELP:? HELP:h name:H.obj "},
        {"+add +add.obj +\"add\"", "ADD:+ ADD:add ADD:+ name:add.obj ADD:+ string:add "},
        {"-+x.obj *y", "REMOVE:- ADD:+ name:x.obj EXTRACT:* name:y "},
        {"lib.lib=+a.obj", "name:lib.lib IS:= ADD:+ name:a.obj "},
        {"a,b", "name:a ,:, name:b "},
        {"a, b ,c,,d", "name:a name:b name:c name:d "},
        {"/* note */ QT /usr/lib/x.lib", "QUIET:QT name:/usr/lib/x.lib "},
        {"\\dir\\a.obj ~x", "name:\\dir\\a.obj error"},
        {"EN PA = SH nw nq ND cl BUILD",
         "ENVIRONMENT:EN PATH:PA IS:= SEARCH:SH NOWARN:nw NOQUIET:nq "
         "NODEBUG:ND CLOSE:cl REBUILD:BUILD "},
        {"a ; b", "name:a error"},
        {"\"open", "error"},
        {"99999999999999999999999", "number:99999999999999999999999=9223372036854775807 "},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(tokens(text), want) << text;
}

struct Driver : ::testing::Test {
    TempFolder dir;
    std::string object(const std::string& name) {
        return write_module(dir.path, name + ".obj", name + ".asm", {name + "_entry"}, {}, "code");
    }
};

const char* const kBanner =
    "\nTarvane IEEE 695 Object Librarian, Version 4.12 (19073001)\n"
    "Part of the Velmora embedded-development suite.\n\n\n";
const char* const kUsage =
    "<libname> = <operator><objfile>, ... <operator><objfile>\n"
    "Options:\n"
    "-[no]quiet   -[no]warn     -list        -help        -version\n"
    "\nOperators:\n"
    "+(add)       -(remove)     -+(replace)  *(extract)\n"
    "\nCommands:\n"
    "LIST         REBUILD\n";

TEST_F(Driver, BannerUsageHelpAndVersion) {
    auto r = run_librarian(dir.path, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string(kBanner) + kUsage);
    r = run_librarian(dir.path, {"-help"});
    EXPECT_EQ(exit_code(r.status), 0);
    EXPECT_EQ(r.output, kUsage);
    r = run_librarian(dir.path, {"-Version"});
    EXPECT_EQ(exit_code(r.status), 0);
    EXPECT_EQ(r.output, "Tarvane IEEE 695 Object Librarian Version 4.12 (19073001)\n");
    // Within a text, HELP is a command like any other.
    r = run_librarian(dir.path, {"HELP", "NOWARN"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kUsage);
}

TEST_F(Driver, SyntaxErrorsEndTheRunWithOne) {
    object("a");
    object("b");
    for (const char* text : {"-list", "lib.lib = +a.obj,+b.obj", "lib.lib = +add", "WARN = \"x\"", "REBUILD 1 2"}) {
        auto r = run_librarian(dir.path, {text});
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_NE(r.output.find(std::string(text) + " \n*** <syntax error> ***\n"), std::string::npos) << text << "\n"
                                                                                                       << r.output;
    }
    auto r = run_librarian(dir.path, {"lib.lib", "=", "+a.obj,", "+b.obj"});
    EXPECT_EQ(r.status, 0) << r.output;
    auto lib = read_library(dir / "lib.lib");
    ASSERT_TRUE(lib.ok) << lib.messages;
    EXPECT_NE(lib.find("a.asm"), nullptr);
    EXPECT_NE(lib.find("b.asm"), nullptr);
}

TEST_F(Driver, KeywordsAsModuleNamesNeedAnExtensionOrQuotes) {
    write_module(dir.path, "add.obj", "add.asm", {"adder"}, {}, "+");
    auto r = run_librarian(dir.path, {"one.lib = +add.obj"});
    EXPECT_EQ(r.status, 0) << r.output;
    r = run_librarian(dir.path, {"two.lib = +\"add\""});
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* lib : {"one.lib", "two.lib"}) EXPECT_NE(read_library(dir / lib).find("add.asm"), nullptr) << lib;
}

TEST_F(Driver, WarnOffPrintsNothingQuietKeepsTheListing) {
    object("a");
    ASSERT_EQ(run_librarian(dir.path, {"QUIET x.lib = +a.obj"}).status, 0);
    // A module that is not there fails the run, quietly with NOWARN.
    auto r = run_librarian(dir.path, {"NOWARN", "x.lib", "=", "+missing.obj", "LIST"});
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_EQ(r.output, "");
    r = run_librarian(dir.path, {"QUIET x.lib = LIST"});
    EXPECT_EQ(r.output,
              "\n\nLIST OF LIBRARY MODULES:\n------------------------\nModule: a.asm\n        XDEF: a_entry\n"
              "Library: x.lib contains 1 modules\n");
    // Without a library LIST, REBUILD and CLOSE do nothing; 'y.lib =' only
    // creates the library.
    r = run_librarian(dir.path, {"LIST REBUILD CLOSE y.lib ="});
    EXPECT_EQ(r.output, std::string(kBanner) + "Library: y.lib was created.\n\n0 Errors\n0 Warnings\n");
    auto y = read_library(dir / "y.lib");
    EXPECT_TRUE(y.ok) << y.messages;
    EXPECT_EQ(y.slots, 0);
    EXPECT_EQ(read_file(dir / "y.lib").size(), 27u);
}

TEST_F(Driver, WarningsFileTakesTheMessagesAndTheSummary) {
    object("a");
    auto r = run_librarian(dir.path, {"WARN = out x.lib = +a.obj +nothere.obj LIST"});
    // A module that is not there fails the run and takes back the library
    // the run created.
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_FALSE(fs::exists(dir / "x.lib"));
    // The summary and the listing go to both; the rest only to the file.
    EXPECT_EQ(r.output,
              "\n\nLIST OF LIBRARY MODULES:\n------------------------\nModule: a.asm\n        XDEF: a_entry\n"
              "Library: x.lib contains 1 modules\n\n1 Errors\n1 Warnings\n");
    EXPECT_EQ(read_file(dir / "out.wrn"),
              std::string(kBanner) + "(Module: x.lib) WARNING (610) --> Module \"nothere.obj\" not found.\n" +
                  "\n\nLIST OF LIBRARY MODULES:\n------------------------\nModule: a.asm\n"
                  "        XDEF: a_entry\nLibrary: x.lib contains 1 modules\n" +
                  "ERROR: Library \"x.lib\" left as it was: a module named for it was not found.\n" +
                  "\n1 Errors\n1 Warnings\n");
    // Whole, the library is made and said to be.
    r = run_librarian(dir.path, {"WARN = out x.lib = +a.obj"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "out.wrn"),
              std::string(kBanner) + "Library: x.lib was created.\n\n0 Errors\n0 Warnings\n");
    // A module that is no object ends the run: no library, and none said made.
    write_file(dir / "garbage.obj", "not an object\n");
    r = run_librarian(dir.path, {"z.lib = +garbage.obj"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output.find("was created"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "z.lib"));
    // Only looked into, a library that was not there is not made.
    r = run_librarian(dir.path, {"typo.lib = LIST"});
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_NE(r.output.find("ERROR: Library \"typo.lib\" does not exist.\n"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "typo.lib"));
    // A name with an extension is taken as it stands.
    run_librarian(dir.path, {"WARN IS notes.txt LIST"});
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST_F(Driver, CommandFilesJoinContinuedLinesAndSkipComments) {
    object("a");
    object("b");
    object("c");
    write_file(dir / "cmds", "lib.lib = +a\\\r\n+b\n  ; lib.lib = +c\n\tLIST\nlib.lib = -a");
    auto r = run_librarian(dir.path, {"QUIET", "@\"cmds\""});
    EXPECT_EQ(r.status, 0) << r.output;
    auto lib = read_library(dir / "lib.lib");
    EXPECT_EQ(lib.find("a.asm"), nullptr);  // the last line without its line end is read too
    EXPECT_NE(lib.find("b.asm"), nullptr);
    EXPECT_EQ(lib.find("c.asm"), nullptr);
    EXPECT_NE(r.output.find("contains 2 modules"), std::string::npos) << r.output;

    r = run_librarian(dir.path, {"@nofile"});
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_EQ(r.output, "Cannot open file \"nofile\"\n");
    // A folder is no command file (it read as an empty one: "0 Errors", 0).
    fs::create_directories(dir / "cmds.dir");
    r = run_librarian(dir.path, {"@cmds.dir"});
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_EQ(r.output, "Cannot open file \"cmds.dir\"\n");
}

TEST_F(Driver, LexicalErrorIsFatalAndUndoesTheRun) {
    object("a");
    object("b");
    ASSERT_EQ(run_librarian(dir.path, {"QUIET x.lib = +a.obj"}).status, 0);
    std::string before = read_file(dir / "x.lib");
    auto r = run_librarian(dir.path, {"x.lib = +b.obj LIST ; REBUILD"});
    EXPECT_NE(exit_code(r.status), 0);
    EXPECT_NE(r.output.find("x.lib = +b.obj LIST ; REBUILD \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("FATAL ERROR (1053) --> unrecognized command token.\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "x.lib"), before);
    EXPECT_FALSE(fs::exists(dir / "x.bak"));
    // A library this run created goes again.
    r = run_librarian(dir.path, {"new.lib = +a.obj ;"});
    EXPECT_NE(exit_code(r.status), 0);
    EXPECT_FALSE(fs::exists(dir / "new.lib"));
    EXPECT_FALSE(fs::exists(dir / "new.bak"));
}

}  // namespace
}  // namespace velmora::lib::test
