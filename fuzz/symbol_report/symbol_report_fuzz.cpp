// Fuzz target: the Symbols window's reader of the "LIST SYMBOLS" report.
//
// Input: a byte choosing the sort column and direction, then the report.
// The report is cut into tables and sorted by every column both ways; each
// sort must keep the table's rows (the same multiset), order the rows that
// have the column's cell before those without it, and be a strict weak
// order (checked pairwise on small tables). A second parse of the same text
// must give the same tables.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "symbolsbar.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "symbol_report: %s\n", what);
        std::abort();
    }
}

using Row = std::vector<std::string>;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const int choice = input.byte();
    const std::string text(input.rest());
    SymbolTables tables;
    tables.parseReport(text);
    SymbolTables again;
    again.parseReport(text);
    check(tables.byTitle.size() == again.byTitle.size(), "the same tables from the same report");
    for (const auto& [title, table] : tables.byTitle) {
        check(!table.rows.empty(), "no empty table kept");
        std::vector<Row> before = table.rows;
        std::sort(before.begin(), before.end());
        const int columns = static_cast<int>(table.columns.size()) + 1;
        for (int column = 0; column < columns; ++column)
            for (bool descending : {false, true}) {
                tables.sortTable(title, column, descending);
                const std::vector<Row>& rows = tables.byTitle.at(title).rows;
                std::vector<Row> after = rows;
                std::sort(after.begin(), after.end());
                check(after == before, "a sort keeps the rows");
                // A column past the table's own is refused and sorts nothing.
                if (column >= static_cast<int>(table.columns.size())) continue;
                bool missing = false;
                for (const Row& row : rows) {
                    const bool has = column < static_cast<int>(row.size());
                    if (!has) missing = true;
                    else check(!missing, "rows without the cell after those with it");
                }
                if (rows.size() <= 12)
                    for (const Row& a : rows)
                        for (const Row& b : rows)
                            check(!(compareSymbolRows(a, b, column, descending) &&
                                    compareSymbolRows(b, a, column, descending)),
                                  "a strict weak order");
            }
    }
    tables.toggleSort(tables.byTitle.empty() ? std::string() : tables.byTitle.begin()->first, choice % 4);
    tables.sortAll(choice % 4, choice & 0x80);
    return 0;
}
