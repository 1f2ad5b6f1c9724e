// The link command language: scanner, grammar, operator grouping and the
// settings and records its commands leave.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "link.h"
#include "commands_tables.h"
#include "writer.h"

namespace velmora::link {
namespace {

// An expression as a fully parenthesised text.
std::string show(const LinkExpr* e) {
    // A missing subtree prints as a question mark, so an incomplete tree shows up as a text
    // mismatch instead of a null dereference.
    if (!e) return "?";
    // Indexed by the numeric value of ExprOp, so the order here must match the enum: index 4 must
    // be negation and index 10 the bitwise not.
    static const char* const kOps[] = {"+", "-", "*", "/", "neg", "&", "|", "^", "<<", ">>", "~"};
    int op = static_cast<int>(e->op);
    if (e->op == ExprOp::Number) return std::to_string(e->value);
    // Operators from 100 up are the queries about a named item. They must be caught before kOps is
    // indexed, which has 11 entries. TOP OF CODE, for example, prints as "OF109 CODE".
    if (op >= 100) return "OF" + std::to_string(op) + " " + e->name;
    // Unary operators keep their operand in left; right is not looked at.
    if (e->op == ExprOp::Negate || e->op == ExprOp::Not)
        return std::string("(") + kOps[op] + " " + show(e->left.get()) + ")";
    return "(" + show(e->left.get()) + " " + kOps[op] + " " + show(e->right.get()) + ")";
}

// Gives a test its own link, output text and temporary directory. The stream is declared before
// the link because the link is constructed from it and must be destroyed first.
struct Commands : ::testing::Test {
    std::ostringstream out;
    LinkContext link{out};
    std::string dir;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // buffer and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "linkcmd-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Parses lines; the link's exit status, or nothing when every line passed.
    std::optional<int> parse(const std::vector<std::string>& lines) {
        // A failed command leaves parse_command_line as a LinkExit. The lines before it keep their
        // effect on the link and the lines after it are not read.
        try {
            for (auto& l : lines) link.parse_command_line(l);
        } catch (const LinkExit& e) {
            return e.status;
        }
        return std::nullopt;
    }
    // at() throws when too few commands were recorded, so a wrong index fails the test instead of
    // reading past the end.
    const LinkCommand& command(size_t i) { return link.model.commands.at(i); }

    // A small relocatable object module with one code section.
    std::string object(const std::string& name) {
        std::string path = dir + "/" + name;
        objlib::OmModule* m = link.lib.open_module(900 + static_cast<int>(name.size()), path, "w+b");
        // The module records go out in file order, from module_begin to module_end. The name given
        // here is what the tests later read back as module_name.
        objlib::ObjectWriter w(link.lib, m);
        w.module_begin("assembler", name);
        w.address_descriptor(8, 3);
        w.part_placeholders();
        w.begin_part(2);
        w.space_record(1, "ROM");
        w.section_type(1, "CP", "CODE", 1);
        w.assign('S', 1, 4);
        w.begin_part(7);
        w.module_end();
        // The file is closed before its path is handed out, so a command that names it reads a
        // finished module.
        link.lib.close_module(m);
        return path;
    }
};

TEST_F(Commands, FormatSpellings) {
    // Naming formats replaces the default choice instead of adding to it: SREC is on by default
    // and is off after this line.
    EXPECT_EQ(parse({"-format=intel,omf695"}), std::nullopt);
    EXPECT_FALSE(link.options.srec);
    EXPECT_TRUE(link.options.intel);
    EXPECT_TRUE(link.options.omf695);
    // Back to the defaults, so that the second spelling has to set the flags itself and does not
    // pass on what the first one left.
    link.options = LinkOptions{};
    EXPECT_EQ(parse({"FORMAT IS INTEL, OMF695"}), std::nullopt);
    EXPECT_FALSE(link.options.srec);
    EXPECT_TRUE(link.options.intel && link.options.omf695);
    // An empty list is valid and clears the formats chosen by the line before.
    EXPECT_EQ(parse({"-FORMAT="}), std::nullopt);
    EXPECT_FALSE(link.options.srec || link.options.intel || link.options.omf695 || link.options.object);
    // INTEL32 implies INTEL: the one word sets both flags.
    EXPECT_EQ(parse({"-FORMAT=INTEL32,SREC,OBJECT"}), std::nullopt);
    EXPECT_TRUE(link.options.intel32 && link.options.intel && link.options.srec && link.options.object);
}

TEST_F(Commands, UnknownFormatWordFails) {
    // The exact status is left open; what matters is that the line fails and that the message
    // below is the whole output.
    EXPECT_NE(parse({"-FORMAT=ELF"}), std::nullopt);
    EXPECT_EQ(out.str(), "** Invalid output file format -- ELF\n");
}

TEST_F(Commands, OutputNamesFromTheOutputCommand) {
    std::string a = object("a.obj"), b = object("b.obj");
    // The name left of the equals sign is the stem for the output files. No format was chosen, so
    // the default SREC gets a name and the lod name stays empty.
    EXPECT_EQ(parse({dir + "/out = " + a + ", " + b}), std::nullopt);
    EXPECT_EQ(link.options.srec_name, dir + "/out.srec");
    EXPECT_EQ(link.options.map_name, dir + "/out.map");
    EXPECT_EQ(link.options.lod_name, "");
    EXPECT_EQ(link.modules.size(), 2u);
    EXPECT_EQ(link.modules[1]->module_name, "b.obj");
    EXPECT_EQ(link.modules[0]->stream, nullptr);  // the file is closed again

    LinkContext second(out);
    second.command_parser = nullptr;
    try {
        second.parse_command_line("-FORMAT=OMF695");
        // The extension of the output name is replaced, not extended: prog.x gives prog.lod and
        // prog.map. With OMF695 as the chosen format no SREC name is made.
        second.parse_command_line(dir + "/prog.x = " + a);
    } catch (const LinkExit&) {
        FAIL();
    }
    EXPECT_EQ(second.options.lod_name, dir + "/prog.lod");
    EXPECT_EQ(second.options.map_name, dir + "/prog.map");
    EXPECT_EQ(second.options.srec_name, "");

    // A format word can carry its own file name, which is taken as written, without the directory
    // or stem of the earlier output command.
    EXPECT_EQ(parse({"-FORMAT=INTEL=image.ihx"}), std::nullopt);
    EXPECT_EQ(link.options.hex_name, "image.ihx");
}

TEST_F(Commands, MissingObjectEndsTheLink) {
    // The name is given without an extension; the message shows that .obj was added before the
    // file was looked for.
    EXPECT_EQ(parse({"out = " + dir + "/missing"}), -1);
    EXPECT_NE(out.str().find("WARNING (731) --> File \"" + dir + "/missing.obj\" is not found.\n"), std::string::npos);
}

// The files of an output's object list are read ahead while the objects
// before them load: every object still gets its own file's bytes, in the
// list's order, whether named plainly, quoted, without its extension or
// twice, and a missing one in the middle still ends the link.
TEST_F(Commands, ObjectListsLoadEachObjectsOwnFile) {
    std::vector<std::string> names;
    // Each module carries its own name, so the twelve files differ in content and a mix-up of
    // buffers would be seen.
    for (int i = 0; i < 12; ++i) {
        std::string n = "m" + std::to_string(i) + ".obj";
        object(n);
        names.push_back(n);
    }
    std::string list = dir + "/out = " + dir + "/m0.obj";
    for (int i = 1; i < 12; ++i) {
        std::string p = dir + "/m" + std::to_string(i);
        // The three spellings take turns by i % 3: m3 is quoted with its extension, m1 has no
        // extension, m2 is plain with .obj.
        list += i % 3 == 0 ? ", \"" + p + ".obj\"" : i % 3 == 1 ? ", " + p : ", " + p + ".obj";
    }
    // Lists m4 a second time, now with its extension (4 % 3 is 1, so the first time it had none).
    // That makes 13 modules from 12 files.
    list += ", " + dir + "/m4.obj";
    ASSERT_EQ(parse({list}), std::nullopt) << out.str();
    ASSERT_EQ(link.modules.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        // The last module, index 12, is the repeated m4; the others match their index.
        const std::string& n = names[i < 12 ? i : 4];
        EXPECT_EQ(link.modules[i]->module_name, n) << i;
        std::ifstream f(dir + "/" + n, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The image must exist before it is dereferenced on the next line, hence an assertion that
        // leaves the test.
        ASSERT_TRUE(link.modules[i]->image) << i;
        EXPECT_EQ(*link.modules[i]->image, bytes) << i;
    }

    LinkContext second(out);
    try {
        second.parse_command_line("out = " + dir + "/m1, " + dir + "/gone, " + dir + "/m2");
        // FAIL records the failure and returns from the test; by default it does not throw, so the
        // handler below does not hide it.
        FAIL() << "the link went on";
    } catch (const LinkExit& e) {
        EXPECT_EQ(e.status, -1);
    }
    // m1 was loaded before the gap. m2 comes after it and must not become a module, even if its
    // bytes were already read ahead.
    EXPECT_EQ(second.modules.size(), 1u);
    EXPECT_NE(out.str().find("File \"" + dir + "/gone.obj\" is not found."), std::string::npos);
}

TEST_F(Commands, KeywordLikeNamesAreOutputNames) {
    std::string a = object("a.obj");
    // MAPX without a dash is one name although it begins with a keyword. With a dash the scanner
    // splits it, as TokensOfTheScanner shows.
    EXPECT_EQ(parse({"MAPX = " + a}), std::nullopt);
    EXPECT_EQ(link.options.map_name, "MAPX.map");
}

TEST_F(Commands, Ranges) {
    // An empty status means the line must pass. The bounds are those of the first range, printed
    // by show(), so they reveal what was parsed rather than a computed value.
    struct Case {
        const char* line;
        std::optional<int> status;
        int ranges;
        const char* low;
        const char* high;
    } cases[] = {
        {"RANGE ROM $0:$FFFF", {}, 1, "0", "65535"},
        {"RANGE ROM 0 : 65535", {}, 1, "0", "65535"},
        {"RANGE ROM 0:65535", 1, 0, "", ""},
        {"RANGE ROM $0 : $FF, $100 : $1FF", {}, 1, "0", "511"},
        {"RANGE ROM $100 : $1FF, $0 : $FF", {}, 1, "0", "511"},
        {"RANGE ROM $0 : $FF, $200 : $2FF", {}, 2, "0", "255"},
        {"RANGE ROM 0 - 100", {}, 1, "0", "100"},
        {"RANGE ROM 1 + 2 - 100", {}, 1, "(1 + 2)", "100"},
        {"RANGE ROM 0 - 100 * 2", {}, 1, "0", "(100 * 2)"},
        {"RANGE ROM 0 - 100 + 5", 1, 0, "", ""},
        {"FIXRANGE CODE FORBIDDEN", {}, 1, "1", "0"},
    };
    // Touching ranges of one command join in either order: $0 : $FF with $100 : $1FF gives 0 to
    // 511. FORBIDDEN is recorded as 1 to 0, a range whose low end lies above its high end. After
    // decimal numbers the colon needs blanks: 0 : 65535 passes, 0:65535 ends with status 1.
    for (auto& c : cases) {
        // The cases share one link, so the records of the case before must go for command(0) to
        // mean the current line.
        link.model.commands.clear();
        EXPECT_EQ(parse({c.line}), c.status) << c.line;
        // A line that was meant to fail has no range to look at.
        if (c.status) continue;
        ASSERT_EQ(link.model.commands.size(), 1u) << c.line;
        auto& cmd = command(0);
        // find returns 0 for a line that begins with FIXRANGE, which counts as false and selects
        // CODE; other lines give npos and select ROM.
        EXPECT_EQ(cmd.first_name, std::string(c.line).find("FIXRANGE") ? "ROM" : "CODE");
        ASSERT_EQ(cmd.ranges.size(), static_cast<size_t>(c.ranges)) << c.line;
        EXPECT_EQ(show(cmd.ranges[0].low.get()), c.low) << c.line;
        EXPECT_EQ(show(cmd.ranges[0].high.get()), c.high) << c.line;
    }
}

// Pins a grouping that differs from C. Repeats of one operator group to the left, but mixed
// operators of a level group to the right: 8 / 4 * 2 is 8 / (4 * 2), which is 1 and not 4. Unary
// minus takes in a following product but not a sum, while ~ takes in the sum too.
TEST_F(Commands, OperatorGrouping) {
    struct Case {
        const char* expr;
        const char* tree;
    } cases[] = {
        {"1 + 2 * 3", "(1 + (2 * 3))"},
        {"1 * 2 + 3", "((1 * 2) + 3)"},
        {"1 - 2 - 3", "((1 - 2) - 3)"},
        {"8 / 4 * 2", "(8 / (4 * 2))"},
        {"2 * 3 / 4", "(2 * (3 / 4))"},
        {"2 * 3 * 4", "((2 * 3) * 4)"},
        {"2 * 3 * 4 * 5", "(((2 * 3) * 4) * 5)"},
        {"1 | 2 & 3", "(1 | (2 & 3))"},
        {"1 ^ 2 | 3", "(1 ^ (2 | 3))"},
        {"1 << 2 >> 3", "(1 << (2 >> 3))"},
        {"2 * 3 * 4 / 5", "((2 * 3) * (4 / 5))"},
        {"2 * (3 * 4) * 5", "((2 * (3 * 4)) * 5)"},
        {"- 1 + 2", "((neg 1) + 2)"},
        {"- 1 * 2", "(neg (1 * 2))"},
        {"~0 + 1", "(~ (0 + 1))"},
        {"(~0) + 1", "((~ 0) + 1)"},
        {"$10 + TOP OF CODE", "(16 + OF109 CODE)"},
        {"COPY BASE OF A - LENGTH OF B", "(OF101 A - OF105 B)"},
        {"MAXLENGTH OF ROM", "OF107 ROM"},
    };
    for (auto& c : cases) {
        link.model.commands.clear();
        // DEFINE stores its expression as a tree, so the grouping can be checked without
        // evaluating anything.
        EXPECT_EQ(parse({std::string("DEFINE x = ") + c.expr}), std::nullopt) << c.expr;
        ASSERT_EQ(link.model.commands.size(), 1u);
        EXPECT_EQ(command(0).kind, CommandKind::Define);
        EXPECT_EQ(show(command(0).expression.get()), c.tree) << c.expr;
    }
}

TEST_F(Commands, RecordedCommands) {
    // Commands need no separator: the next keyword ends the one before, even across the joined
    // string pieces.
    EXPECT_EQ(parse({"CHANGE A = NULL COPY SEG ROM COPY SEG2 RAM AT $100 LOCATE CODE AT 5 "
                     "MAXLENGTH ROM 100 START ADDRESS 7 ORDER A, B ORDER BY ADDRESS C, D "
                     "SEQUENCE E OVERLAY F, G SPLITTABLE H"}),
              std::nullopt);
    // A list leaves one record per name, so ORDER A, B gives two. ORDER BY ADDRESS adds a closing
    // record with an empty name after its last segment, which marks where that list ends.
    std::vector<std::pair<CommandKind, std::string>> expected = {
        {CommandKind::Change, "A"},         {CommandKind::Copy, "SEG"},        {CommandKind::Copy, "SEG2"},
        {CommandKind::Locate, "CODE"},      {CommandKind::MaxLength, "ROM"},   {CommandKind::StartAddress, ""},
        {CommandKind::Order, "A"},          {CommandKind::Order, "B"},         {CommandKind::OrderByAddress, "C"},
        {CommandKind::OrderByAddress, "D"}, {CommandKind::OrderByAddress, ""}, {CommandKind::Sequence, "E"},
        {CommandKind::Overlay, "F"},        {CommandKind::Overlay, "G"},       {CommandKind::Splittable, "H"},
    };
    ASSERT_EQ(link.model.commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(command(i).kind, expected[i].first) << i;
        EXPECT_EQ(command(i).first_name, expected[i].second) << i;
    }
    EXPECT_EQ(command(0).second_name, "NULL");
    // Without an AT part COPY leaves no expression; the second COPY, with AT $100, holds 256.
    EXPECT_EQ(command(1).expression, nullptr);
    EXPECT_EQ(show(command(2).expression.get()), "256");
    EXPECT_EQ(show(command(4).expression.get()), "100");
}

TEST_F(Commands, OptionsAndSettings) {
    // Mixes the accepted spellings: with and without a dash, IS in place of the equals sign,
    // blanks around it or none, and quotes for a path that contains a blank.
    EXPECT_EQ(parse({"-IGCASE -NOWARN -NOMAP WARN = FATAL UNRESOLVED = FATAL -SORT ADDRESS = DOWN",
                     "ENVIRONMENT PATH = \"/opt/my dir\" SP IS /usr/lib/vexa -NODEBUG -PADLEN=4096",
                     "-NOHEADING -NOWARNOVERLAP -QUIET -COLOR -PTRACE -NOPTRACE CONFIG = 5 -NOQUIET"}),
              std::nullopt);
    auto& o = link.options;
    EXPECT_FALSE(o.case_sensitive);
    EXPECT_FALSE(o.warn);
    EXPECT_FALSE(o.map);
    EXPECT_TRUE(o.warn_fatal);
    EXPECT_TRUE(o.unresolved_fatal);
    EXPECT_EQ(o.sort, SortKey::Address);
    EXPECT_FALSE(o.sort_ascending);
    EXPECT_EQ(o.environment_path, "/opt/my dir");
    EXPECT_EQ(o.search_path, "/usr/lib/vexa");
    EXPECT_FALSE(o.debug);
    EXPECT_EQ(o.pad_length, 4096u);
    EXPECT_FALSE(o.heading);
    EXPECT_FALSE(o.warn_overlap);
    // The -NOQUIET at the end does not undo the earlier -QUIET, unlike -NOPTRACE, which does
    // switch the parser trace off again.
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.colour);
    EXPECT_FALSE(o.parser_trace);
}

TEST_F(Commands, HexRecordLengthAndPadByte) {
    // The warning texts are compared below, so the option is set here and not left to its default.
    link.options.warn = true;
    EXPECT_EQ(parse({"-MAXHEXLEN=100"}), std::nullopt);
    // Bad lengths are not treated alike: 100 falls back to 64 with a warning, while 256 becomes
    // 255.
    EXPECT_EQ(link.options.record_size, 64u);
    EXPECT_EQ(out.str(), "WARNING (747) --> (-recsize) Invalid data record size 100bytes : default set to 64bytes\n");
    EXPECT_EQ(parse({"-MAXHEXLEN=256"}), std::nullopt);
    EXPECT_EQ(link.options.record_size, 255u);
    EXPECT_EQ(parse({"-MAXHEXLEN = 32"}), std::nullopt);
    EXPECT_EQ(link.options.record_size, 32u);
    // Drops the earlier warnings, so the comparison below sees just the text of the pad byte.
    out.str("");
    EXPECT_EQ(parse({"-PADBYTE=300"}), std::nullopt);
    EXPECT_EQ(link.options.pad_byte, 0);
    // 300 does not fit in a byte and the value becomes 0, yet padding itself stays switched on.
    EXPECT_TRUE(link.options.pad_hex);
    EXPECT_EQ(out.str(), "WARNING (747) --> (-padhex) Invalid pad 300 : default set to 0\n");
}

TEST_F(Commands, GlobalRegisterSets) {
    EXPECT_EQ(parse({"GREGS 1 : 2 : 3, $10 : 4 : 0"}), std::nullopt);
    ASSERT_EQ(link.register_sets.size(), 2u);
    EXPECT_EQ(link.register_sets[0].base, 1u);
    EXPECT_EQ(link.register_sets[0].capacity, 2u);
    EXPECT_EQ(link.register_sets[0].bank, 3u);
    EXPECT_EQ(link.register_sets[1].base, 16u);
    // Without blanks around the colons the same numbers are a syntax error, as with RANGE.
    EXPECT_EQ(parse({"GREGS 1:2:3"}), 1);
}

TEST_F(Commands, DisperseWarnsOnce) {
    link.options.warn = true;
    EXPECT_EQ(parse({"DISPERSE A : B, C", "DISPERSE D : E"}), std::nullopt);
    // Comparing the whole output shows that the second DISPERSE stayed silent. Both commands are
    // still recorded.
    EXPECT_EQ(out.str(), "WARNING (757) --> DISPERSE no longer requires command file input\n");
    EXPECT_EQ(link.model.commands.size(), 2u);
    EXPECT_EQ(command(0).kind, CommandKind::Disperse);
}

TEST_F(Commands, GroupsOfExistingSpaces) {
    link.options.warn = true;
    // GROUP looks its names up while the line is parsed, so the spaces must exist beforehand.
    // NOSUCH is warned about and skipped, and the other two still join.
    link.lib.space_id("ROM", std::nullopt);
    link.lib.space_id("RAM", std::nullopt);
    EXPECT_EQ(parse({"GROUP MEM = ROM, NOSUCH, RAM", "PREFIX \"R\" MEM"}), std::nullopt);
    EXPECT_EQ(out.str(), "WARNING (713) --> Space \"NOSUCH\" is not defined.\n");
    // The group was declared as MEM and is found as mem.
    objlib::OmGroup* g = link.lib.find_group("mem");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->spaces.size(), 2u);
    // PREFIX on a group reaches a member space as its second name and is also kept in the group's
    // own record.
    EXPECT_EQ(link.lib.find_space_by_name("RAM")->second_name, "R");
    EXPECT_EQ(link.model.group(g).prefix, "R");
}

TEST_F(Commands, LexicalAndSyntaxErrors) {
    // In these cases status 1 goes with syntax errors and -1 with fatal ones. The text shown is a
    // fragment to look for; in the last case it is the offending line itself, echoed with a
    // carriage return.
    struct Case {
        const char* line;
        int status;
        const char* shown;
    } cases[] = {
        {"-NOINTEL", 1, "WARNING (742) --> *** <syntax error> ***\n"},
        {"-range ROM 0 : 1", 1, "WARNING (742) --> -range ROM 0 : 1\n"},
        {"-xy", -1, "FATAL ERROR (1053) --> unrecognized command token.\n"},
        {"-NOW", -1, "FATAL ERROR (1053) --> unrecognized command token.\n"},
        {"RANGE ROM $ : 1", -1, "FATAL ERROR (1053)"},
        {"/* open comment", -1, "FATAL ERROR (1053)"},
        {"DEFINE x = 1 ; 2", -1, "DEFINE x = 1 ; 2\r\n"},
    };
    for (auto& c : cases) {
        out.str("");
        // A new link per case keeps one failure from affecting the next; the output stream is
        // shared and therefore cleared above.
        LinkContext fresh(out);
        try {
            fresh.parse_command_line(c.line);
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << c.line;
        } catch (const LinkExit& e) {
            EXPECT_EQ(e.status, c.status) << c.line;
        }
        EXPECT_NE(out.str().find(c.shown), std::string::npos) << c.line << "\n" << out.str();
    }
}

TEST_F(Commands, TokensOfTheScanner) {
    std::vector<CommandToken> t;
    // A dashed keyword is cut from the letters after it, and a plus sign ends a name but a minus
    // sign does not: CODE+1 is three tokens, CODE-1 is one. 0x1F is a name, since hexadecimal is
    // written with a dollar sign. A doubled quote ends one string and starts another. The comment
    // yields no token.
    ASSERT_TRUE(scan_command_line("-MAPX 10K 0x1F CODE+1 CODE-1 C:\\lib\\rt.lib \"a \"\"b\" /* c */ $ff", t));
    namespace g = grammar::term;
    std::vector<std::pair<int, std::string>> expected = {
        {g::K_MAP, "-MAP"}, {g::IDENT, "X"},      {g::IDENT, "10K"},
        {g::IDENT, "0x1F"}, {g::IDENT, "CODE"},   {g::PLUS, "+"},
        {g::NUMBER, "1"},   {g::IDENT, "CODE-1"}, {g::IDENT, "C:\\lib\\rt.lib"},
        {g::STRING, "a "},  {g::STRING, "b"},     {g::NUMBER, "$ff"},
        {g::END, ""}};
    ASSERT_EQ(t.size(), expected.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].kind, expected[i].first) << i;
        EXPECT_EQ(t[i].value.text, expected[i].second) << i;
    }
    // The token keeps the spelling $ff as its text and the value 255 as its number.
    EXPECT_EQ(t[11].value.number, 255);
}

TEST_F(Commands, DeepParenthesesOverflowTheStack) {
    std::string deep = "DEFINE x = ";
    // Thirty open parentheses must be held at once before the first can be closed, which is more
    // than the parser's stack takes.
    for (int i = 0; i < 30; ++i) deep += "(";
    deep += "1";
    for (int i = 0; i < 30; ++i) deep += ")";
    auto status = parse({deep});
    ASSERT_TRUE(status);
    // The link status is turned into a process exit code, and that must not come out as 0 for a
    // failed link.
    EXPECT_NE(exit_code(*status), 0);
    EXPECT_NE(out.str().find("FATAL ERROR (1080) --> Stack overflow occurred.\n"), std::string::npos);
}

TEST_F(Commands, ParserTrace) {
    // The trace is switched on by a line of its own, so the whole parse of the next line is
    // traced, from state 0 on.
    EXPECT_EQ(parse({"-PTRACE", "QUIET"}), std::nullopt);
    EXPECT_NE(out.str().find("\nInput: QUIET\nState: 0 Token: "), std::string::npos);
    EXPECT_NE(out.str().find("Shift State: "), std::string::npos);
    EXPECT_NE(out.str().find("Reduce:Rule: "), std::string::npos);
}

TEST_F(Commands, EmptyLineAndHelp) {
    EXPECT_EQ(parse({"", "   ", "/* only a comment */"}), std::nullopt);
    EXPECT_EQ(parse({"HELP QUIET"}), std::nullopt);
    // Position 0 also proves that the blank and comment lines before printed nothing.
    EXPECT_EQ(out.str().find("<executable> = <object list>\n"), 0u);
}

}  // namespace
}  // namespace velmora::link
