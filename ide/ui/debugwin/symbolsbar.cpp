// The Symbols window's tables and presenter.
#include "symbolsbar.h"

#include <algorithm>

#include "cmdinterpreter.h"
#include "debugaccess.h"
#include "debugstate.h"

namespace {

// Runs of blanks and tabs count as one separator, and those at either end give no empty token: "
// a\tb " becomes a and b. A line of blanks gives an empty vector.
std::vector<std::string> blankTokens(const std::string& line) {
    std::vector<std::string> tokens;
    tokens.reserve(4);
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        i = line.find_first_of(" \t", start);
        if (i == std::string::npos) i = line.size();
        if (i > start) tokens.emplace_back(line, start, i - start);
    }
    return tokens;
}

bool isRuleChar(char c) { return c == '=' || c == ' ' || c == '\t'; }

}  // namespace

// Reads the report as a small state machine: 0 before the first title, where lines are ignored, 1
// when the next line names the columns, 2 for rows. "=== Code ===", "Name Addr", "====", "foo
// 0100" gives a table Code with two columns and one row.
void SymbolTables::parseReport(const std::string& text) {
    byTitle.clear();
    int state = 0;
    std::string title;
    SymbolTable current;
    auto store = [&] {
        // A table without rows is dropped, and when a title comes twice emplace keeps the first
        // table.
        if (!title.empty() && !current.rows.empty()) byTitle.emplace(title, std::move(current));
        current = SymbolTable();
    };
    auto handle = [&](const std::string& line) {
        if (line[0] == '=') {
            // Tested before store(), so an underline neither ends the table being read nor changes
            // the state.
            if (std::all_of(line.begin(), line.end(), isRuleChar)) return;  // an underline
            store();
            std::size_t first = 0, last = line.size();
            while (first < last && isRuleChar(line[first])) ++first;
            while (last > first && isRuleChar(line[last - 1])) --last;
            title = line.substr(first, last - first);
            state = 1;
        } else if (state == 1) {
            current = SymbolTable();
            for (std::string& name : blankTokens(line)) current.columns.push_back({std::move(name), false});
            state = 2;
        } else if (state == 2) {
            current.rows.push_back(blankTokens(line));
        }
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are skipped, so CR LF counts as one line end and handle can look at
        // line[0].
        if (end > start) handle(text.substr(start, end - start));
        start = end + 1;
    }
    // No further title follows the last table, so it is stored here.
    store();
}

// The comparison is by text, so "10" comes before "9". Equal cells, or two rows that both lack the
// cell, return false in either direction, as stable_sort requires.
bool compareSymbolRows(const std::vector<std::string>& a, const std::vector<std::string>& b, int column,
                       bool descending) {
    const std::size_t c = static_cast<std::size_t>(column);
    const bool aHas = column >= 0 && c < a.size(), bHas = column >= 0 && c < b.size();
    if (!aHas || !bHas) return aHas && !bHas;  // rows without the cell go last
    // std::string compares byte-wise as unsigned characters, a prefix first.
    const int order = a[c].compare(b[c]);
    return descending ? order > 0 : order < 0;
}

void SymbolTables::sortTable(const std::string& title, int column, bool descending) {
    auto it = byTitle.find(title);
    if (it == byTitle.end()) return;
    SymbolTable& table = it->second;
    // A column the table doesn't have leaves the rows and the remembered sort as they were;
    // sortAll relies on this for tables with fewer columns.
    if (column < 0 || column >= static_cast<int>(table.columns.size())) return;
    sortColumn = column;
    sortDescending = descending;
    // Stable, so that rows without the cell keep their order at the end.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [column, descending](const std::vector<std::string>& a, const std::vector<std::string>& b) {
                         return compareSymbolRows(a, b, column, descending);
                     });
    // toggleSort reads this flag to find the next direction.
    table.columns[static_cast<std::size_t>(column)].descending = descending;
}

void SymbolTables::sortAll(int column, bool descending) {
    for (auto& entry : byTitle) sortTable(entry.first, column, descending);
}

void SymbolTables::toggleSort(const std::string& title, int column) {
    auto it = byTitle.find(title);
    if (it == byTitle.end() || column < 0 || column >= static_cast<int>(it->second.columns.size())) return;
    // Each column has its own flag, which starts as false, so the first click on a header sorts
    // descending and the second ascending. Column 0 behaves the same after the ascending sort in
    // fetchData.
    sortTable(title, column, !it->second.columns[static_cast<std::size_t>(column)].descending);
}

SymbolsBar::SymbolsBar(DebugBarManager& manager, const std::string& title)
    : BaseDebugBar(manager, title, "SymbolsBar") {}

// The tables stay: the symbols change with resetData, not at each clear.
void SymbolsBar::clearData() { redisplay(); }

void SymbolsBar::resetData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_tables.clear();
    // Lets the next fetchData run the command once; later calls return at once until another
    // reset.
    m_fetchPending = true;
    m_lastSelection = 0;
}

void SymbolsBar::fetchData(bool) {
    if (debugwin::sessionEnding()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!m_fetchPending) return;
    // The report comes from the load file, so the target may be running.
    // The report is wanted here, not on the Command page.
    setCommandOutputToWindow(false);
    const std::string report = DebugAccess::current().runCommand("LIST SYMBOLS");
    setCommandOutputToWindow(true);
    if (report.empty()) {
        m_tables.clear();
    } else {
        m_tables.parseReport(report);
        m_tables.sortAll(0, false);
    }
    // Cleared for an empty report too, so the command isn't run again at each stop.
    m_fetchPending = false;
    // The controls are the user-interface thread's: the redisplay fills them.
    m_controlsStale = true;
    postRedisplay();
}

void SymbolsBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // Only a fetch sets the flag, so other redisplays keep the chosen group and its rows.
    if (m_controlsStale) {
        m_controlsStale = false;
        m_groups.clear();
        for (const auto& entry : m_tables.byTitle) m_groups.push_back(entry.first);
        m_selected = -1;
        // An empty report empties the box; the list keeps what it showed.
        if (!m_groups.empty()) {
            // Agrees with the 0 that resetData puts in m_lastSelection, so choosing the first
            // entry again doesn't refill the list.
            m_selected = 0;
            showTable(m_groups[0]);
        }
    }
    invalidateWindow();
}

// Copies the table into the list's own columns and rows, so a later sort shows only after another
// call. The callers hold dataLock(). An unknown title leaves the list empty but still counts in
// m_fills.
void SymbolsBar::showTable(const std::string& title) {
    m_listColumns.clear();
    m_listRows.clear();
    ++m_fills;
    auto it = m_tables.byTitle.find(title);
    if (it == m_tables.byTitle.end()) return;
    for (const SymbolColumn& column : it->second.columns) m_listColumns.push_back(column.name);
    for (const auto& row : it->second.rows) {
        // A row of blanks only has no cells; the list needs a first one.
        m_listRows.push_back(row.empty() ? std::vector<std::string>{std::string()} : row);
    }
}

void SymbolsBar::onGroupSelected(int index) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (index < 0 || index >= static_cast<int>(m_groups.size())) return;
    m_selected = index;
    // Choosing the same entry again skips the refill.
    if (index != m_lastSelection) showTable(m_groups[static_cast<std::size_t>(index)]);
    m_lastSelection = index;
    invalidateWindow();
}

void SymbolsBar::onHeaderClick(int column) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (m_selected < 0 || m_selected >= static_cast<int>(m_groups.size())) return;
    // The reference stays valid because neither toggleSort nor showTable changes m_groups.
    const std::string& title = m_groups[static_cast<std::size_t>(m_selected)];
    // Sorts the stored table, not the list's copy, so the order is still there when the user comes
    // back from another group.
    m_tables.toggleSort(title, column);
    showTable(title);
    invalidateWindow();
}
