// The symbol report of LIST SYMBOLS over load files written record by
// record: groups and headings, the entry lines, the file name forms, the
// damaged files and the two output modes.
#include "cmdinterpreter.h"
#include "debug_fixture.h"
#include "omfsymbols.h"

using namespace debugtest;
using velmora::cmdactions::OmfSymbolReport;
using Strings = std::vector<std::string>;

namespace {

// The row under the headings that have a PROCEDURE column. An entry has 31 characters of name, a
// blank, 8 of location and a blank, so its file name starts at offset 41, below the third group of
// signs.
constexpr const char* kUnderline = "======== ========                        ====               =========";

// Writes a load file with OmfFile, runs the report on it and compares the lines. The tests write
// to the same path, within an inner scope, so that the writer is gone before the report opens the
// file.
class SymbolReport : public DebugTest {
protected:
    // The base class comes first, as the project is created on what it sets up. If the project
    // can't be created, the fatal assertion ends SetUp and gtest doesn't run the test body.
    void SetUp() override {
        DebugTest::SetUp();
        ASSERT_NE(create("p"), nullptr);
        rebuildRegisterTable();
        path = (work / "prog.lod").string();
    }

    // The report's lines (error lines marked "!").
    Strings report(const std::string& name) {
        OmfSymbolReport r(name);
        Strings lines;
        // Lines and errors go into one list, so the tests also check their order. A heading with a
        // line break in front is still one element. The sink has to be set before writeReport, or
        // nothing would be collected.
        r.setSink([&](const std::string& line, bool error) { lines.push_back((error ? "!" : "") + line); });
        r.writeReport();
        return lines;
    }
    // A section record: index, name and number byte.
    static void section(OmfFile& f, uint32_t index, const std::string& name, char number) {
        // The index is what later records use to refer to the section. The number byte is a letter
        // such as 'C', written as 0x43; the cast keeps a char from being widened with its sign.
        f.byte(ol::om::ST)
            .number(index)
            .byte(0xC1)
            .byte(0xD3)
            .name(name)
            .number(0)
            .number(0)
            .number(static_cast<uint8_t>(number));
    }
    // The assembler module block as the linker writes it.
    static OmfFile& asmModule(OmfFile& f, const std::string& file) { return f.bb(10).name(file).name("").number(0); }

    std::string path;
};

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count, making the string constructor throw.
std::string padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

}  // namespace

// Attributes 2 and 14 put a variable among the register variables, 1 and 13 among the frame-based
// ones. The directory is cut from the file name, and the global function f is shown as "fG".
TEST_F(SymbolReport, RegisterAndFrameVariablesOfAFunction) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
        f.part(4);
        f.module3("C:\\src\\main.c").function("f", 0, 0x100);
        f.nn(0x21, "i").atn(0x21, 4, 2, {10});
        // The offset is stored as the unsigned 0xFFFFFFFC and reported with its sign, "-0000004",
        // which fills the same eight places as "00000006".
        f.nn(0x22, "k").atn(0x22, 4, 1, {static_cast<uint32_t>(-4)});
        f.nn(0x23, "p").atn(0x23, 4, 13, {6});
        // 9999 names no register, so the entry is kept with UNKNOWN as its location. That word has
        // seven letters and isn't padded to eight, so the file name starts one place further left
        // on this line.
        f.nn(0x24, "q").atn(0x24, 4, 14, {9999});
        // Blocks are closed from the inside out: first the function, then the module.
        f.be(4).be();
    }
    const Strings lines = report(path);
    const Strings expected = {
        "\n======== REGISTER VARIABLES =========================================",
        "VARIABLE REGISTER                        FILE               PROCEDURE",
        kUnderline,
        padded("i", 31) + " " + padded("HL", 8) + " " + padded("main.c", 18) + " " + padded("fG", 18),
        padded("q", 31) + " UNKNOWN " + padded("main.c", 18) + " " + padded("fG", 18),
        "\n======== FRAME-BASED VARIABLES ======================================",
        "VARIABLE  OFFSET                         FILE               PROCEDURE",
        kUnderline,
        // Sorted by value (none here): in the order read.
        padded("k", 31) + " -0000004 " + padded("main.c", 18) + " " + padded("fG", 18),
        padded("p", 31) + " 00000006 " + padded("main.c", 18) + " " + padded("fG", 18),
    };
    EXPECT_EQ(lines, expected);
}

// The section with the higher index is listed first, DATA (3) before CODE (1), after the
// frame-based variables. Within CODE, "later" at 0x40 comes before "start" at 0x10, although it
// was read second.
TEST_F(SymbolReport, SectionsHighestFirstThenProceduresAndLocalFunctions) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
        // This record and the AS record below stand between things the report needs, so a reader
        // that lost its place in them would miss the DATA section or the modules.
        f.byte(ol::om::SA).number(1).number(0);  // skipped
        section(f, 3, "DATA", 'D');
        f.byte(ol::om::AS).byte(0xCC).number(3).number(0);  // skipped
        f.part(4);
        // The section block inside the module puts its symbols into CODE. They belong to no
        // function, so their last column is empty.
        asmModule(f, "/w/start.asm").section("CODE", 1, 0, 'C');
        f.nn(0x21, "start").atn(0x21, 0, 19, {0, 1}).asn(0x21, 0x10);
        f.nn(0x22, "later").atn(0x22, 0, 19, {0, 1}).asn(0x22, 0x40);
        f.be(2).be();
        f.module3("/w/m.c").function("main", 0, 0x200);
        f.nn(0x23, "count").atn(0x23, 0, 3).asn(0x23, 0xFFA000);  // the default group: the last section
        f.be(10).be();
        // Block type 6 is a local function, shown as "helper(L) " where the global main is shown
        // as "mainG".
        f.module3("/w/n.c").bb(6).name("helper").number(0).number(0).number(0x300).number('C');
        f.nn(0x24, "x").atn(0x24, 0, 1, {3});
        f.be(4).be();
    }
    const Strings lines = report(path);
    const Strings expected = {
        "\n======== FRAME-BASED VARIABLES ======================================",
        "VARIABLE  OFFSET                         FILE               PROCEDURE",
        kUnderline,
        padded("x", 31) + " 00000003 " + padded("n.c", 18) + " " + padded("helper(L) ", 18),
        "\n======== SPACE: DATA     ============================================",
        "VARIABLE LOCATION                        FILE               PROCEDURE",
        kUnderline,
        padded("count", 31) + " 00ffa000 " + padded("m.c", 18) + " " + padded("mainG", 18),
        "\n======== SPACE: CODE     ============================================",
        "VARIABLE LOCATION                        FILE               PROCEDURE",
        kUnderline,
        padded("later", 31) + " 00000040 " + padded("start.asm", 18) + " ",
        padded("start", 31) + " 00000010 " + padded("start.asm", 18) + " ",
    };
    EXPECT_EQ(lines, expected);
}

// Group 0 has no section record and so no name, and is headed PROCEDURES. Its heading has no
// PROCEDURE column, which is why kUnderline isn't used here. ROM gets no heading, as no entry
// falls in it.
TEST_F(SymbolReport, ProceduresAreTheSectionWithoutAName) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 2, "ROM", 'C');
        f.part(4);
        // A C module has no module section: its functions fall in group 0.
        f.module3("../hello.c");
        f.nn(0x21, "_main").atn(0x21, 0, 19, {1, 1}).asn(0x21, 0x1F3);
        // The function block itself adds no line: the single entry comes from the symbol "_main".
        f.function("main", 0, 0x1F3).be(0xDF).be();
    }
    EXPECT_EQ(report(path),
              (Strings{"\n======== PROCEDURES ====================================================",
                       "VARIABLE LOCATION                        FILE", "======== ========                        ====",
                       padded("_main", 31) + " 000001f3 " + padded("hello.c", 18) + " "}));
}

TEST_F(SymbolReport, TheNameWithoutExtensionIsTheLoadFile) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
        f.part(4);
        f.module3("a.c").nn(0x21, "v").atn(0x21, 0, 3).asn(0x21, 5).be();
    }
    const Strings withExtension = report(path);
    // One group with one entry makes four lines: heading, column names, underline and the entry.
    ASSERT_EQ(withExtension.size(), 4u);
    EXPECT_EQ(report((work / "prog").string()), withExtension);
    // Must come before the next report, which gives a bare name that is looked up in the current
    // directory.
    XuPath::changeDirectory(work.string());
    EXPECT_EQ(report("prog"), withExtension);
    // An empty name gives no lines at all, not even an error, while a missing file is reported
    // with its full path and the added extension.
    EXPECT_EQ(report(""), Strings{});
    EXPECT_EQ(report("nosuch"), Strings{"!Can't open file \"" + (work / "nosuch.lod").string() + "\""});
}

// Part 2 with its section is there but part 4 is not, and the error is the only line.
TEST_F(SymbolReport, NoDebugPartReportsItAndNothingElse) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
    }
    EXPECT_EQ(report(path), Strings{"!No debug information found"});
}

// Fifty open blocks (the module's and 49 inside it) are accepted, a
// fifty-first is an overflow; the
// entries read before a failure are still reported, after the message.
TEST_F(SymbolReport, DamagedFilesReportTheirFlagAndKeepWhatWasRead) {
    // The body adds its records after a module that already holds the complete symbol "kept". The
    // message is the start of the expected error line, without the address.
    struct Case {
        const char* what;
        std::function<void(OmfFile&)> body;
        std::string message;  // "" for none
    };
    const std::vector<Case> cases = {
        {"fifty blocks",
         [](OmfFile& f) {
             // The module's block is already open, so 49 more make fifty. They are closed again
             // but the module is not, and a file that ends this way gives no error.
             for (int i = 0; i < 49; ++i) f.bb(1).name("b");
             for (int i = 0; i < 49; ++i) f.be();
         },
         ""},
        {"fifty-one blocks",
         [](OmfFile& f) {
             // With the module's block the last of these is the fifty-first.
             for (int i = 0; i < 50; ++i) f.bb(1).name("b");
         },
         "INTERNAL ERROR (2) - Block nesting stack overflow."},
        {"an end without a block", [](OmfFile& f) { f.be().be(); }, "INTERNAL ERROR (3) - Block begin/end mismatch."},
        {"a value for another symbol", [](OmfFile& f) { f.asn(0x77, 1); },
         "INTERNAL ERROR (6) - Bad symbol index encountered."},
        {"an unknown attribute", [](OmfFile& f) { f.atn(0x21, 0, 99); },
         "INTERNAL ERROR (1) - Bad omf record encountered."},
        {"a bad string", [](OmfFile& f) { f.byte(ol::om::NN).number(0x30).byte(0x90); },
         "INTERNAL ERROR (4) - Bad omf string encountered."},
        {"a bad type sequence", [](OmfFile& f) { f.byte(ol::om::TY).number(1).byte(0xCE).number(0x21).asn(0x21, 1); },
         "INTERNAL ERROR (8) - Bad type definition encountered."},
        {"a block of type 7", [](OmfFile& f) { f.bb(7); }, "INTERNAL ERROR (1) - Bad omf record encountered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Writes the file anew for each case; the scope ends before the report reads it.
            OmfFile f(path);
            f.part(2);
            section(f, 1, "CODE", 'C');
            f.part(4);
            // Finished before the damage starts, so whatever the body adds, this entry has to
            // appear in the report.
            f.module3("a.c").nn(0x21, "kept").atn(0x21, 0, 3).asn(0x21, 7);
            c.body(f);
        }
        const Strings lines = report(path);
        // Stops here if there is no output, since the checks below index into the lines.
        ASSERT_FALSE(lines.empty());
        std::size_t at = 0;
        if (!c.message.empty()) {
            EXPECT_EQ(lines[0].rfind("!" + c.message + " Address=", 0), 0u) << lines[0];
            // One for the "!", nine for " Address=" and eight for the address digits. Just the
            // length is checked, so the cases needn't know where in the file the failure lies.
            EXPECT_EQ(lines[0].size(), c.message.size() + 1 + 9 + 8);
            at = 1;
        }
        // After the error line, if there is one, come the three heading lines and "kept", the
        // single entry. The blank in the text compared below makes sure that the name ends there.
        ASSERT_EQ(lines.size(), at + 4);
        EXPECT_EQ(lines[at + 3].substr(0, 5), "kept ");
    }
}

// BIT is the last section and so the default group. The letter 'D' in attribute 12 moves inData to
// DATA, while "bad" has the form 1, which is refused, and stays in BIT. That gives one error line
// and two groups of four, nine lines in all.
TEST_F(SymbolReport, AValueRecordOfTheSectionAttributeMovesTheEntry) {
    {
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
        section(f, 2, "DATA", 'D');
        section(f, 4, "BIT", 'B');
        f.part(4);
        f.module3("a.c");
        f.nn(0x21, "inData").atn(0x21, 0, 12, {0, 0, 0, 'D'}).asn(0x21, 0x20);
        // The second number of attribute 12 is a form: 0, 3 or 5.
        f.nn(0x22, "bad").atn(0x22, 0, 12, {0, 1, 0});
    }
    // The entry whose attribute failed is kept, in the default group.
    const Strings lines = report(path);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("!INTERNAL ERROR (1) - Bad omf record encountered.", 0), 0u);
    EXPECT_EQ(lines[1], "\n======== SPACE: BIT      ============================================");
    EXPECT_EQ(lines[4].substr(0, 4), "bad ");
    EXPECT_EQ(lines[5], "\n======== SPACE: DATA     ============================================");
    EXPECT_EQ(lines[8].substr(0, 7), "inData ");
}

// Names from the file are data: a "%" in them is printed as it stands.
TEST_F(SymbolReport, WindowAndCapturedOutput) {
    {
        // If a name were used as a format string, "%n" and "%s" would be taken as conversions and
        // the lines would differ.
        OmfFile f(path);
        f.part(2);
        section(f, 1, "CODE", 'C');
        f.part(4);
        f.module3("a%s.c").nn(0x21, "v%n%s").atn(0x21, 0, 3).asn(0x21, 5).be();
    }
    const std::string line = padded("v%n%s", 31) + " 00000005 " + padded("a%s.c", 18) + " ";
    // A line of the interpreter runs the report as LIST SYMBOLS does.
    CommandInterpreter interp;
    CommandOperations operations;
    // Stands in for the program's own handler and ignores the command and its operands, so
    // whatever debug command arrives, the report is run on the test's file.
    operations.executeDebugCommand = [&](int, std::span<const CmdOperand>) {
        velmora::cmdactions::dumpOmfSymbols(path);
    };
    interp.setOperations(operations);
    // Drops messages from the setup, so that the comparison sees the report alone.
    broker.clear();
    interp.interpretCommand("LIST SYMBOLS");
    EXPECT_EQ(broker.texts("Command"),
              (Strings{"\n======== SPACE: CODE     ============================================",
                       "VARIABLE LOCATION                        FILE               PROCEDURE", kUnderline, line}));
    // From here on the report is returned as text and not sent to the window: nothing may reach
    // "Command". In the returned text a line ends with "\r\n", and the line break in front of a
    // heading becomes "\r\n" as well.
    interp.setCommandOutputToWindow(false);
    broker.clear();
    const std::string text = interp.interpretCommand("LIST SYMBOLS");
    EXPECT_EQ(broker.texts("Command"), Strings{});
    EXPECT_EQ(text,
              "\r\n======== SPACE: CODE     ============================================\r\n"
              "VARIABLE LOCATION                        FILE               PROCEDURE\r\n" +
                  std::string(kUnderline) + "\r\n" + line + "\r\n");
}
