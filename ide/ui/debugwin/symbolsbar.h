// The Symbols window: the program's symbol tables as "LIST SYMBOLS" reports
// them for the session's load file, one table at a time chosen by title,
// sortable by any column with a click on its header.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "debugbar.h"

struct SymbolColumn {
    std::string name;
    bool descending = false;  // the direction this column sorted in last
};

struct SymbolTable {
    std::vector<SymbolColumn> columns;
    // A row may hold more or fewer cells than there are columns.
    std::vector<std::vector<std::string>> rows;
};

class SymbolTables {
public:
    // Cuts a report into tables; a table without rows, and a second table
    // of a title already seen, are dropped.
    void parseReport(const std::string& text);
    void sortAll(int column, bool descending);
    void sortTable(const std::string& title, int column, bool descending);
    // Flips the column's last direction and sorts by it.
    void toggleSort(const std::string& title, int column);
    void clear() { byTitle.clear(); }

    std::map<std::string, SymbolTable> byTitle;
    int sortColumn = 0;
    bool sortDescending = false;
};

// Whether row a goes strictly before row b by the cell at column, byte-wise.
// A row without that cell goes after every row that has one; two rows
// without it are equal, so a stable sort keeps their order.
bool compareSymbolRows(const std::vector<std::string>& a, const std::vector<std::string>& b, int column,
                       bool descending);

class SymbolsBar : public BaseDebugBar {
public:
    explicit SymbolsBar(DebugBarManager& manager, const std::string& title = "Symbols");

    void clearData() override;
    void fetchData(bool flag) override;
    void redisplay() override;
    void resetData() override;

    // The table box's choice (index into groups()) and a click on a
    // column header.
    void onGroupSelected(int index);
    void onHeaderClick(int column);

    // What the window shows: the table box's entries and selection, and
    // the list's columns and rows.
    const std::vector<std::string>& groups() const { return m_groups; }
    int selectedGroup() const { return m_selected; }
    const std::vector<std::string>& listColumns() const { return m_listColumns; }
    const std::vector<std::vector<std::string>>& listRows() const { return m_listRows; }
    // How many times the list was filled.
    int listFills() const { return m_fills; }
    const SymbolTables& tables() const { return m_tables; }

private:
    void showTable(const std::string& title);

    SymbolTables m_tables;
    bool m_fetchPending = true;
    // The fetch rebuilt the tables; the next redisplay refills the controls.
    bool m_controlsStale = false;
    int m_lastSelection = 0;
    std::vector<std::string> m_groups;
    int m_selected = -1;
    std::vector<std::string> m_listColumns;
    std::vector<std::vector<std::string>> m_listRows;
    int m_fills = 0;
};
