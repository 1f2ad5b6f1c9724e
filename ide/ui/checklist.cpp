// The check-cell grid and the radio list.
#include "checklist.h"

#include <algorithm>

#include "uitoolkit.h"

// ---------------------------------------------------------------------------
// CheckboxListCtrl

int CheckboxListCtrl::insertColumn(const std::string& text, int index, int format, int width, bool isEditable,
                                   bool isCheckColumn) {
    if (index < 0 || index > columnCount()) index = columnCount();
    m_columns.insert(m_columns.begin() + index, Column{text, format, width, isEditable, isCheckColumn});
    // Rows that exist get no cell for it: columns come before rows.
    if (m_view) m_view->columnsChanged();
    return index;
}

int CheckboxListCtrl::insertRow(int index, const std::string& text) {
    if (index < 0) return -1;
    if (index > rowCount()) index = rowCount();
    std::vector<Cell> cells(m_columns.size());
    if (!cells.empty()) cells[0].text = text.empty() ? std::string("  ") : text;
    m_rows.insert(m_rows.begin() + index, std::move(cells));
    if (m_selected >= index) ++m_selected;
    rowsChanged();
    return index;
}

bool CheckboxListCtrl::deleteRow(int row) {
    if (!validRow(row)) return false;
    m_rows.erase(m_rows.begin() + row);
    if (m_selected == row) m_selected = -1;
    else if (m_selected > row) --m_selected;
    if (editing && editRow == row) editing = false;
    rowsChanged();
    return true;
}

void CheckboxListCtrl::deleteAllRows() {
    // One deletion per row, as the list reports them.
    while (rowCount() > 0) deleteRow(rowCount() - 1);
}

bool CheckboxListCtrl::setCellText(int row, int column, const std::string& text, bool shown) {
    if (!valid(row, column) || column >= static_cast<int>(m_rows[row].size())) return false;
    m_rows[row][column].shown = shown;
    m_rows[row][column].text = text;
    rowsChanged();
    return true;
}

bool CheckboxListCtrl::setCellState(int row, int column, bool checked, bool shown) {
    if (!valid(row, column) || column >= static_cast<int>(m_rows[row].size())) return false;
    m_rows[row][column].checked = checked;
    m_rows[row][column].shown = shown;
    rowsChanged();
    return true;
}

bool CheckboxListCtrl::isCellChecked(int row, int column) const {
    return valid(row, column) && column < static_cast<int>(m_rows[row].size()) && m_rows[row][column].checked;
}

bool CheckboxListCtrl::isCellShown(int row, int column) const {
    return valid(row, column) && column < static_cast<int>(m_rows[row].size()) && m_rows[row][column].shown;
}

std::string CheckboxListCtrl::cellText(int row, int column) const {
    if (!valid(row, column) || column >= static_cast<int>(m_rows[row].size())) return std::string();
    return m_rows[row][column].text;
}

bool CheckboxListCtrl::editCell(int row, int column) {
    if (!valid(row, column) || m_columns[column].isCheckColumn) return false;
    editRow = row;
    editColumn = column;
    editing = true;
    if (m_view) m_view->beginLabelEdit(row, column, cellText(row, column));
    return true;
}

void CheckboxListCtrl::onLButtonDown(int row, int column) {
    lastHitRow = row;
    lastHitColumn = column;
    if (!valid(row, column)) return;
    if (m_columns[column].isCheckColumn) {
        if (column < static_cast<int>(m_rows[row].size())) m_rows[row][column].checked = !m_rows[row][column].checked;
    } else {
        m_selected = row;
    }
    rowsChanged();
}

void CheckboxListCtrl::onLButtonDblClk(int row, int column) {
    lastHitRow = row;
    lastHitColumn = column;
    if (valid(row, column) && m_columns[column].isEditable) editCell(row, column);
}

void CheckboxListCtrl::onOtherButton(int row, int column) {
    lastHitRow = row;
    lastHitColumn = column;
}

bool CheckboxListCtrl::onBeginLabelEdit() {
    const bool allowed = editing && valid(editRow, editColumn) && m_columns[editColumn].isEditable &&
                         !m_columns[editColumn].isCheckColumn && isCellShown(editRow, editColumn);
    // A refused edit never ends: it leaves nothing open.
    if (!allowed) editing = false;
    return allowed;
}

void CheckboxListCtrl::onEndLabelEdit(const std::string& text, bool editorExists) {
    if (editorExists && editing && valid(editRow, editColumn)) {
        const std::string old = cellText(editRow, editColumn);
        if (!text.empty() || !old.empty()) {
            if (text != old) m_rows[editRow][editColumn].text = text;
            rowsChanged();
        } else {
            editing = false;
            deleteRow(editRow);
        }
    }
    editing = false;
}

void CheckboxListCtrl::onEscape() {
    if (editing) editing = false;
}

bool CheckboxListCtrl::onKeyChar(char character) {
    if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F) return false;
    if (!valid(lastHitRow, lastHitColumn)) return false;
    const Column& c = m_columns[lastHitColumn];
    if (!c.isEditable || c.isCheckColumn) return false;
    m_rows[lastHitRow][lastHitColumn].text = std::string(1, character);
    editCell(lastHitRow, lastHitColumn);
    return true;
}

// ---------------------------------------------------------------------------
// RadioListCtrl

int RadioListCtrl::insertRow(int index, const std::string& text, uint32_t data) {
    if (index < 0 || index > rowCount()) index = rowCount();
    Row row;
    row.texts[0] = text;
    row.data = data;
    m_rows.insert(m_rows.begin() + index, row);
    if (m_selected >= index) ++m_selected;
    rowsChanged();
    return index;
}

bool RadioListCtrl::deleteRow(int row) {
    if (!validRow(row)) return false;
    m_rows.erase(m_rows.begin() + row);
    if (m_selected == row) m_selected = -1;
    else if (m_selected > row) --m_selected;
    rowsChanged();
    return true;
}

void RadioListCtrl::deleteAllRows() {
    m_rows.clear();
    m_selected = -1;
    rowsChanged();
}

std::string RadioListCtrl::rowText(int row, int column) const {
    if (!validRow(row) || column < 0 || column > 1) return std::string();
    return m_rows[row].texts[column];
}

void RadioListCtrl::setRowText(int row, int column, const std::string& text) {
    if (!validRow(row) || column < 0 || column > 1) return;
    m_rows[row].texts[column] = text;
    rowsChanged();
}

uint32_t RadioListCtrl::rowData(int row) const { return validRow(row) ? m_rows[row].data : 0; }

void RadioListCtrl::setRowData(int row, uint32_t data) {
    if (validRow(row)) m_rows[row].data = data;
}

bool RadioListCtrl::editLabel(int row, int column) {
    if (!editable || !validRow(row) || column < 0 || column > 1) return false;
    m_editRow = row;
    if (m_view) m_view->beginLabelEdit(row, 0, m_rows[row].texts[0]);
    return true;
}

int RadioListCtrl::moveItem(int from, int to) {
    if (!validRow(from)) return -1;
    to = std::max(0, std::min(to, rowCount() - 1));
    if (to == from) return to;
    const Row moved = m_rows[from];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, moved);
    m_selected = to;
    // The mark stays on its entry.
    if (radioRow == from) radioRow = to;
    else if (from < radioRow && to >= radioRow) --radioRow;
    else if (from > radioRow && to <= radioRow) ++radioRow;
    rowsChanged();
    return to;
}

int RadioListCtrl::moveItemUp(int row, int places) {
    if (row == -1) row = m_selected;
    return moveItem(row, row - places);
}

int RadioListCtrl::moveItemDown(int row, int places) {
    if (row == -1) row = m_selected;
    return moveItem(row, row + places);
}

int RadioListCtrl::addItem() {
    const int before = rowCount();
    const int at = m_selected < 0 || m_selected == before - 1 ? before : m_selected + 1;
    insertRow(at, "");
    m_selected = at;
    m_editRow = at;
    rowsChanged();
    if (m_view) {
        m_view->beginLabelEdit(at, 0, "");
        while (m_view->isLabelEditing()) {
            UiToolkit* toolkit = uiToolkit();
            if (!toolkit) break;
            const int handled = toolkit->pumpMessages(1);
            if (handled < 0) break;
            if (handled == 0) toolkit->sleepMs(10);
        }
    }
    return rowCount() > before ? at : -1;
}

void RadioListCtrl::deleteSelected() {
    // The mark keeps its index: the owning dialog decides what it means.
    if (validRow(m_selected)) deleteRow(m_selected);
}

void RadioListCtrl::onLButtonDown(int row, int column) {
    if (!validRow(row)) return;
    m_selected = row;
    if (editable && column >= 1) radioRow = row;
    rowsChanged();
}

void RadioListCtrl::onLButtonDblClk(int row, int column) {
    if (!editable || !validRow(row)) return;
    if (column >= 1) {
        radioRow = row;
        rowsChanged();
    } else if (column == 0) {
        editLabel(row, 0);
    }
}

bool RadioListCtrl::onBeginLabelEdit(int column) { return column == 0; }

void RadioListCtrl::onEndLabelEdit(const std::string& text) {
    const int row = m_editRow;
    m_editRow = -1;
    if (!validRow(row)) return;
    const std::string old = m_rows[row].texts[0];
    if (old.empty() && text.empty()) {
        deleteRow(row);
        return;
    }
    if (text == old) return;
    const int answer = validateEntry ? validateEntry(row, text) : 1;
    if (answer != -1) {
        m_rows[row].texts[0] = text;
        rowsChanged();
    } else if (old.empty()) {
        deleteRow(row);
    }
}
