// The Watch window: the active project's watched expressions as a tree of
// rows (expression, value, address) with a last "<new watch>" row; values
// that changed at the last stop are red, failed ones olive. Typed values go
// to the target through the command language ("set <expr> = <value>").
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "debugbar.h"

class WatchElement;
class WatchElementList;

class WatchCtrl {
public:
    explicit WatchCtrl(bool fixedList = false) : m_fixedList(fixedList) {}

    WatchElementList* list = nullptr;

    // A number: not empty, and no "Expression", "." or "#" in it.
    static bool isPlainValueText(const std::string& text);
    // The value as the row shows it, in the radix the option gives.
    static std::string displayValue(const WatchElement& element, bool hexadecimal);
    // Red for a value that changed at the last evaluation of the window,
    // olive for a failed one; 0 for the default colour.
    uint32_t valueColour(const WatchElement& element) const;
    bool isValueChanged(const WatchElement& element) const;

    int rowCount() const;  // the rows of the tree plus the new-watch row
    bool isNewWatchRow(int row) const { return row == rowCount() - 1; }
    bool canEdit(int row, int column) const;
    // The text an edit of the cell starts with.
    std::string editText(int row, int column, bool hexadecimal) const;
    // The end of an edit of the cell with the typed text (cancelled: none).
    void endEdit(int row, int column, const std::string& text, bool hexadecimal);
    // A text dropped on the control: its first line, trimmed, becomes a
    // watch; nothing when that is empty.
    bool dropText(const std::string& text);
    bool addWatch(const std::string& text);
    // Delete on a row: only a top-level watch goes.
    bool deleteRow(int row);
    // The tree area of column 0 was clicked: expands or collapses.
    bool toggleExpanded(int row);
    // Every value read again. markChanges: the rows whose value differs
    // from the last evaluation become red; without, the marks stay as they
    // were (the values were only read again, e.g. in another radix, whose
    // texts differ though the values do not).
    void evaluateAll(bool markChanges = true);
    // No row marked (the values shown are not comparable with the last).
    void clearChanges() { m_changed.clear(); }
    // Sorts the top-level watches by expression (0 ascending, 1
    // descending); that direction is the next header click's.
    void sortByExpression(int direction);
    // A click on the "Expression" header: sorts in the direction the next
    // click has, and the one after it goes the other way.
    void headerClicked();
    int nextSortDirection() const { return m_sortDescendingNext; }
    // The direction of the last sort, -1 before any.
    int sortedDirection() const { return m_sortedDirection; }
    bool isFixedList() const { return m_fixedList; }
    // The widths of the three columns in a list `total` pixels wide, each
    // wanting the width of its widest text: when they all fit, each gets
    // what it wants and an equal share of the rest; otherwise the values
    // come first (up to half the width) and the other two share the rest.
    static std::vector<int> fitColumns(int total, const std::vector<int>& wanted);
    // The widths the list shows: once the user has sized the "Expression"
    // column by its divider, that width and the rest shared equally by
    // "Value" and "Address"; before that, or once the width the user gave
    // is no longer less than the list's (it is forgotten then), as
    // fitColumns gives them. A negative total changes nothing.
    std::vector<int> columnWidths(int total, const std::vector<int>& wanted);
    // The user dragged the first divider (or double-clicked it) to width.
    void setColumn0Width(int width) { m_column0Width = width; }
    int column0Width() const { return m_column0Width; }
    // The widths columnWidths gave last.
    const std::vector<int>& shownWidths() const { return m_lastWidths; }
    // Called after the list changed shape or values (the view repaints),
    // and after a value was written (every debug window fetches again).
    std::function<void()> changed, afterWrite;

private:
    void touched() {
        if (changed) changed();
    }
    bool m_fixedList;
    // The rows whose value the last evaluation changed (by full
    // expression).
    std::set<std::string> m_changed;
    int m_column0Width = -1;
    int m_sortDescendingNext = 0;
    int m_sortedDirection = -1;
    std::vector<int> m_lastWidths = std::vector<int>(3, 0);
};

class WatchBar : public BaseDebugBar {
public:
    explicit WatchBar(DebugBarManager& manager, const std::string& title = "Watch");

    void clearData() override;
    void fetchData(bool flag) override;
    void redisplay() override;
    void resetData() override {}

    bool setList(WatchElementList* list);
    WatchCtrl& control() { return m_control; }
    // The display radix of the watch and locals windows (16 or 10): the
    // option is set and the watches are evaluated again.
    void showValuesInRadix(int radix);
    static bool hexadecimalDisplay();
    int redisplays() const { return m_redisplays; }

private:
    WatchCtrl m_control;
    int m_redisplays = 0;
};
