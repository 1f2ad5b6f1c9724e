// The Symbols window: report parsing, the sort (with rows lacking the sort
// cell), the fetch once per session and the table box.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "debugwin_fixture.h"
#include "symbolsbar.h"

using namespace debugwintest;

namespace {

using Row = std::vector<std::string>;

// The shape the command writes: a title rule, column names, an underline,
// one line per symbol.
const char* const kReport =
    "\r\n======== REGISTER VARIABLES =========================================\r\n"
    "VARIABLE REGISTER  FUNCTION\r\n"
    "======== ========  ========\r\n"
    "i        R2        scale\r\n"
    "\n======== PROCEDURES ====================================================\n"
    "VARIABLE LOCATION                        FILE\n"
    "======== ========                        ====\n"
    "_scale                          000001a0 hello.c            \n"
    "_main                           000001f3 hello.c            \n"
    "_abs                            00000100 lib.c\n"
    "\n======== SPACE: EMPTY    ============================================\n"
    "VARIABLE LOCATION\n"
    "======== ========\n"
    "\n======== PROCEDURES ====================================================\n"
    "VARIABLE LOCATION\n"
    "_second 0\n";

class ReportTarget : public FakeTarget {
public:
    // Returned for whatever command is run; the command lines are recorded, so a test can count
    // how often the report was requested.
    std::string report;
    std::string runCommand(const std::string& line) override {
        commands.push_back(line);
        return report;
    }
};

std::vector<std::string> column(const std::vector<Row>& rows, std::size_t c) {
    std::vector<std::string> cells;
    // A row too short for the column yields "-", so a missing cell shows up in the comparison
    // instead of being read out of bounds.
    for (const Row& row : rows) cells.push_back(c < row.size() ? row[c] : "-");
    return cells;
}

}  // namespace

TEST(SymbolTablesTest, AReportBecomesTablesInTitleOrderAndRepeatsAndEmptyTablesAreDropped) {
    SymbolTables tables;
    tables.parseReport(kReport);
    // The report has four tables: SPACE: EMPTY is dropped for having no rows and the second
    // PROCEDURES for repeating a title, which leaves two.
    ASSERT_EQ(tables.byTitle.size(), 2u);
    EXPECT_EQ(tables.byTitle.begin()->first, "PROCEDURES");
    const SymbolTable& procedures = tables.byTitle.at("PROCEDURES");
    ASSERT_EQ(procedures.columns.size(), 3u);
    EXPECT_EQ(procedures.columns[2].name, "FILE");
    // The first table of a title stays.
    EXPECT_EQ(column(procedures.rows, 0), (std::vector<std::string>{"_scale", "_main", "_abs"}));
    // The blanks that pad the file name in the report are trimmed from the cell.
    EXPECT_EQ(procedures.rows[0], (Row{"_scale", "000001a0", "hello.c"}));
    EXPECT_EQ(tables.byTitle.at("REGISTER VARIABLES").rows.size(), 1u);

    // Parsing replaces the earlier tables instead of adding to them, so text without a usable
    // title leaves none.
    tables.parseReport("junk before any title\n==== ====\n");
    EXPECT_TRUE(tables.byTitle.empty());
}

TEST(SymbolTablesTest, ClicksToggleTheColumnsDirectionStartingDescending) {
    SymbolTables tables;
    tables.parseReport(kReport);
    tables.sortAll(0, false);
    // Sorting reorders the rows in place, so this reference sees every later toggle. It must not
    // be used after another parseReport, which discards the tables.
    const SymbolTable& t = tables.byTitle.at("PROCEDURES");
    EXPECT_EQ(column(t.rows, 0), (std::vector<std::string>{"_abs", "_main", "_scale"}));
    tables.toggleSort("PROCEDURES", 1);
    // The locations are compared as text; being hex of equal width, they sort as their numbers
    // would.
    EXPECT_EQ(column(t.rows, 1), (std::vector<std::string>{"000001f3", "000001a0", "00000100"}));
    tables.toggleSort("PROCEDURES", 1);
    EXPECT_EQ(column(t.rows, 1), (std::vector<std::string>{"00000100", "000001a0", "000001f3"}));
    // Column 0 was sorted ascending by the fetch: its first click descends.
    tables.toggleSort("PROCEDURES", 0);
    EXPECT_EQ(column(t.rows, 0), (std::vector<std::string>{"_scale", "_main", "_abs"}));
    // Unknown table or column: nothing.
    tables.toggleSort("PROCEDURES", 3);
    tables.toggleSort("NONE", 0);
    EXPECT_EQ(column(t.rows, 0), (std::vector<std::string>{"_scale", "_main", "_abs"}));
}

TEST(SymbolTablesTest, RandomRowsSortInOrderWithRowsLackingTheCellLastInTheirFormerOrder) {
    // A fixed seed gives the same rows on every run, so a failing round can be repeated.
    std::mt19937 random(68);
    for (int round = 0; round < 50; ++round) {
        SymbolTables tables;
        SymbolTable& table = tables.byTitle["T"];
        table.columns = {{"A", false}, {"B", false}};
        for (int i = 0; i < 40; ++i) {
            // The unique id tells rows with equal cells apart, which lets the test notice a lost,
            // doubled or reordered row.
            Row row{"id" + std::to_string(i)};
            // About a third of the rows get no second cell. The others get zero to two characters,
            // so an empty cell, which takes part in the sort, occurs beside a missing one, which
            // does not. Byte 80 is there because it is negative where char is signed.
            if (random() % 3) {
                std::string cell;
                for (unsigned n = random() % 3; n > 0; --n) cell += static_cast<char>("ab\x80"[random() % 3]);
                row.push_back(cell);
            }
            table.rows.push_back(row);
        }
        const std::vector<Row> before = table.rows;
        const bool descending = round % 2;
        tables.sortTable("T", 1, descending);
        // An ASSERT, because the subtraction and the iterator arithmetic below rely on no row
        // having been lost.
        ASSERT_TRUE(std::is_permutation(table.rows.begin(), table.rows.end(), before.begin(), before.end()));
        std::vector<Row> lacking;
        for (const Row& row : before)
            if (row.size() < 2) lacking.push_back(row);
        const std::size_t having = table.rows.size() - lacking.size();
        // Rows without the cell come last in both directions, in the order they had before, so
        // descending must not be done by simply reversing an ascending result.
        EXPECT_EQ(std::vector<Row>(table.rows.begin() + having, table.rows.end()), lacking);
        for (std::size_t i = 1; i < having; ++i) {
            // Unsigned byte order, independent of std::string's compare.
            const auto& a = table.rows[i - 1][1];
            const auto& b = table.rows[i][1];
            const bool aFirst = std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
            const bool bFirst = std::lexicographical_compare(
                b.begin(), b.end(), a.begin(), a.end(),
                [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
            // Only a strictly wrong pair fails, so equal neighbours pass in either direction.
            // Ascending, "b" (62) must come before byte 80; a signed comparison would take 80 as
            // -128 and put it first.
            EXPECT_FALSE(descending ? aFirst : bFirst) << a << " / " << b;
        }
    }
}

TEST(SymbolsBarTest, TheReportRunsOncePerSessionAndTheRedisplayFillsTheControls) {
    FakeManager f;
    ReportTarget target;
    target.report = kReport;
    SymbolsBar bar(f.manager);
    bar.fetchData(false);
    // The fetch builds the tables only; the controls wait for the redisplay.
    EXPECT_TRUE(bar.groups().empty());
    bar.redisplay();
    EXPECT_EQ(bar.groups(), (std::vector<std::string>{"PROCEDURES", "REGISTER VARIABLES"}));
    EXPECT_EQ(bar.selectedGroup(), 0);
    EXPECT_EQ(bar.listColumns(), (std::vector<std::string>{"VARIABLE", "LOCATION", "FILE"}));
    // The rows are already ascending by column 0, although the report lists _scale first: the
    // fetch sorts after parsing.
    EXPECT_EQ(column(bar.listRows(), 0), (std::vector<std::string>{"_abs", "_main", "_scale"}));

    bar.fetchData(false);
    // Two fetches but one command: the second finds the session's report already read.
    EXPECT_EQ(target.commands, std::vector<std::string>{"LIST SYMBOLS"});

    // Counting the fills shows whether the list was rebuilt, which its content alone could not,
    // since a refill would leave the same rows.
    const int fills = bar.listFills();
    bar.onGroupSelected(0);
    EXPECT_EQ(bar.listFills(), fills);  // the shown table is not refilled
    bar.onGroupSelected(1);
    EXPECT_EQ(bar.listColumns(), (std::vector<std::string>{"VARIABLE", "REGISTER", "FUNCTION"}));
    bar.onHeaderClick(0);
    EXPECT_EQ(bar.listRows()[0][2], "scale");

    // An empty report empties the box; the list keeps its content.
    bar.resetData();
    target.report.clear();
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_TRUE(bar.groups().empty());
    // These are still the three columns of REGISTER VARIABLES, the table selected last.
    EXPECT_EQ(bar.listColumns().size(), 3u);
    EXPECT_EQ(target.commands.size(), 2u);
}
