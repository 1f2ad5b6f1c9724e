// Two grid lists that dialogs put over a list control of theirs.
//
// CheckboxListCtrl: a small grid whose columns hold text or check boxes,
// with chosen text columns edited in place (the linker's address spaces:
// a check column, "Space Name", "Address Ranges"). A click on a check cell
// toggles only that cell; a double click (or a typed character, after a
// click on an editable cell) edits a text cell; clearing the text of a row
// whose cells are all empty deletes the row.
//
// RadioListCtrl: a list of editable entries in column 0 of which exactly one
// is marked by a radio button in column 1, the default entry (the CPU
// frequency list). The parent checks each edited entry (validateEntry); the
// control moves, adds and deletes entries and keeps the mark on its entry.
//
// Both hold their cells here; the window layer shows them and forwards the
// clicks, the editor's begin and end, Esc and typed characters.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Column alignments.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

// What a grid list needs of its window.
class IGridListView {
public:
    virtual ~IGridListView() = default;
    // The columns changed (added), or rows and cells: show them again.
    virtual void columnsChanged() = 0;
    virtual void rowsChanged() = 0;
    // Opens the window's label editor on the cell with the text, and gives
    // the list the focus.
    virtual void beginLabelEdit(int row, int column, const std::string& text) = 0;
    // The editor is open now.
    virtual bool isLabelEditing() = 0;
};

class CheckboxListCtrl {
public:
    struct Column {
        std::string title;
        int format = LVCFMT_LEFT;
        int width = 0;
        bool isEditable = false;
        bool isCheckColumn = false;
    };
    struct Cell {
        std::string text;
        bool shown = true;
        bool checked = false;
    };

    void setView(IGridListView* view) { m_view = view; }

    // An index below 0 or past the last column: at the end. The new index.
    int insertColumn(const std::string& text, int index, int format, int width, bool isEditable, bool isCheckColumn);
    // The text ("  " when empty) in column 0, one shown, unchecked cell per
    // column. The row's index, -1 for an index past the end.
    int insertRow(int index, const std::string& text);
    bool deleteRow(int row);
    void deleteAllRows();
    bool setCellText(int row, int column, const std::string& text, bool shown);
    bool setCellState(int row, int column, bool checked, bool shown);
    bool isCellChecked(int row, int column) const;
    bool isCellShown(int row, int column) const;
    std::string cellText(int row, int column) const;
    // Starts editing a text cell; false outside the table or on a check
    // column.
    bool editCell(int row, int column);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const Column& column(int index) const { return m_columns.at(index); }
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int row) { m_selected = validRow(row) ? row : -1; }

    // --- what the window forwards ---
    // A left click (row or column -1: none hit); a double click; the right
    // or middle button (only the hit is kept).
    void onLButtonDown(int row, int column);
    void onLButtonDblClk(int row, int column);
    void onOtherButton(int row, int column);
    // The window's editor wants to open: allowed only for the cell editCell
    // asked for.
    bool onBeginLabelEdit();
    // The editor closed with its text (editorExists false: it was gone).
    void onEndLabelEdit(const std::string& text, bool editorExists = true);
    // Esc while editing: the end of editing stores nothing.
    void onEscape();
    // A printable character typed in the list: an editable last-hit cell
    // takes it and is edited.
    bool onKeyChar(char character);

    bool editing = false;
    int editRow = -1;
    int editColumn = -1;
    int lastHitRow = -1;
    int lastHitColumn = -1;

private:
    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    bool valid(int row, int column) const { return validRow(row) && column >= 0 && column < columnCount(); }
    void rowsChanged() {
        if (m_view) m_view->rowsChanged();
    }

    IGridListView* m_view = nullptr;
    std::vector<Column> m_columns;
    std::vector<std::vector<Cell>> m_rows;
    int m_selected = -1;
};

class RadioListCtrl {
public:
    // The parent's validation message: the row and the new text; -1 refuses.
    static constexpr int kValidateMessage = 0xA712;

    void setView(IGridListView* view) { m_view = view; }

    // Rows as the owning dialog fills them: texts of columns 0 and 1.
    int insertRow(int index, const std::string& text, uint32_t data = 0);
    bool deleteRow(int row);
    void deleteAllRows();
    std::string rowText(int row, int column = 0) const;
    void setRowText(int row, int column, const std::string& text);
    uint32_t rowData(int row) const;
    void setRowData(int row, uint32_t data);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int row) { m_selected = validRow(row) ? row : -1; }

    void setRadioItem(int row) { radioRow = row; }
    int getRadioItem() const { return radioRow; }
    bool editLabel(int row, int column);
    int moveItem(int from, int to);
    int moveItemUp(int row, int places);
    int moveItemDown(int row, int places);
    // Inserts an empty row after the selected one and edits it, waiting for
    // the editor to close; the new row's index, -1 when the empty row was
    // dropped.
    int addItem();
    void deleteSelected();

    // --- what the window forwards ---
    void onLButtonDown(int row, int column);
    void onLButtonDblClk(int row, int column);
    // Only column 0 is edited.
    bool onBeginLabelEdit(int column);
    void onEndLabelEdit(const std::string& text);

    // Answers the parent's validation message (row, new text); -1 refuses.
    // Without one every text is taken.
    std::function<int(int row, const std::string& text)> validateEntry;

    bool editable = true;
    int radioRow = 0;

private:
    struct Row {
        std::string texts[2];
        uint32_t data = 0;
    };
    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    void rowsChanged() {
        if (m_view) m_view->rowsChanged();
    }

    IGridListView* m_view = nullptr;
    std::vector<Row> m_rows;
    int m_selected = -1;
    int m_editRow = -1;
};
