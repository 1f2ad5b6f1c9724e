// The check-cell grid and the radio list on a fake window.
#include <gtest/gtest.h>

#include <functional>

#include "checklist.h"
#include "ui_fixture.h"

namespace {

// The window's label editor: opened by the control, closed by the test (or
// at once by a script).
class FakeGrid : public IGridListView {
public:
    void columnsChanged() override { ++columnChanges; }
    void rowsChanged() override { ++rowChanges; }
    void beginLabelEdit(int row, int column, const std::string& text) override {
        open = true;
        editRow = row;
        editColumn = column;
        editText = text;
        if (onBegin) onBegin();
    }
    bool isLabelEditing() override { return open; }
    int columnChanges = 0, rowChanges = 0, editRow = -1, editColumn = -1;
    bool open = false;
    std::string editText;
    std::function<void()> onBegin;
};

// The linker's address spaces: a check column, a fixed name, editable ranges.
class AddressSpacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.setView(&view);
        EXPECT_EQ(grid.insertColumn("", 0, LVCFMT_CENTER, 30, false, true), 0);
        EXPECT_EQ(grid.insertColumn("Space Name", -1, LVCFMT_LEFT, 100, false, false), 1);
        EXPECT_EQ(grid.insertColumn("Address Ranges", 99, LVCFMT_LEFT, 240, true, false), 2);
        for (const char* space : {"ROM", "RAM", "IODATA"}) {
            const int row = grid.insertRow(grid.rowCount(), "");
            grid.setCellText(row, 1, space, true);
            grid.setCellText(row, 2, "000000-00FFFF", true);
        }
    }
    FakeGrid view;
    CheckboxListCtrl grid;
};

TEST_F(AddressSpacesTest, ACheckCellTogglesAloneAndATextCellSelects) {
    EXPECT_EQ(grid.cellText(0, 0), "  ");  // an empty row text is two spaces
    EXPECT_FALSE(grid.isCellChecked(1, 0));
    grid.onLButtonDown(1, 0);
    EXPECT_TRUE(grid.isCellChecked(1, 0));
    EXPECT_FALSE(grid.isCellChecked(0, 0));
    EXPECT_FALSE(grid.isCellChecked(2, 0));
    EXPECT_EQ(grid.selectedRow(), -1);  // the click did not select
    grid.onLButtonDown(1, 0);
    EXPECT_FALSE(grid.isCellChecked(1, 0));
    grid.onLButtonDown(2, 1);
    EXPECT_EQ(grid.selectedRow(), 2);
    grid.onLButtonDown(-1, -1);  // below the rows
    EXPECT_EQ(grid.selectedRow(), 2);
    // Outside the table every operation answers false.
    EXPECT_FALSE(grid.setCellState(3, 0, true, true));
    EXPECT_FALSE(grid.setCellText(0, 3, "x", true));
    EXPECT_FALSE(grid.isCellShown(0, -1));
    EXPECT_FALSE(grid.editCell(0, 0));  // a check column
    EXPECT_FALSE(grid.editCell(5, 2));
}

TEST_F(AddressSpacesTest, EditingAnAddressRange) {
    // A double click on the fixed column opens nothing.
    grid.onLButtonDblClk(0, 1);
    EXPECT_FALSE(view.open);
    grid.onLButtonDblClk(0, 2);
    ASSERT_TRUE(view.open);
    EXPECT_EQ(view.editText, "000000-00FFFF");
    EXPECT_TRUE(grid.onBeginLabelEdit());
    grid.onEndLabelEdit("000000-007FFF");
    EXPECT_EQ(grid.cellText(0, 2), "000000-007FFF");
    EXPECT_FALSE(grid.editing);
    // Esc: the cell stays as it was.
    grid.onLButtonDblClk(1, 2);
    grid.onEscape();
    grid.onEndLabelEdit("junk");
    EXPECT_EQ(grid.cellText(1, 2), "000000-00FFFF");
    // The window's own label editing is refused unless asked for.
    EXPECT_FALSE(grid.onBeginLabelEdit());
    // A letter after a click on the editable column starts an edit with it;
    // after a click on a fixed column it changes nothing.
    grid.onLButtonDown(2, 1);
    EXPECT_FALSE(grid.onKeyChar('F'));
    EXPECT_EQ(grid.cellText(2, 1), "IODATA");
    grid.onLButtonDown(2, 2);
    EXPECT_TRUE(grid.onKeyChar('F'));
    EXPECT_EQ(view.editText, "F");
    EXPECT_EQ(view.editRow, 2);
    grid.onEndLabelEdit("F00000-FFFFFF");
    EXPECT_EQ(grid.cellText(2, 2), "F00000-FFFFFF");
}

TEST_F(AddressSpacesTest, ClearingAnEmptyCellDeletesItsRow) {
    grid.setCellText(1, 2, "", true);
    grid.onLButtonDblClk(1, 2);
    grid.onEndLabelEdit("");
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cellText(1, 1), "IODATA");
    // A hidden cell cannot be edited.
    grid.setCellText(0, 2, "x", false);
    grid.editCell(0, 2);
    EXPECT_FALSE(grid.onBeginLabelEdit());
    grid.deleteAllRows();
    EXPECT_EQ(grid.rowCount(), 0);
}

// The CPU frequencies with the default marked.
class FrequenciesTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.setView(&view);
        for (const char* f : {"1000000", "2000000", "4000000", "8000000"}) list.insertRow(list.rowCount(), f);
        list.setRadioItem(2);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.rowCount(); ++i) out.push_back(list.rowText(i));
        return out;
    }
    uitest::ToolkitScope ui;
    FakeGrid view;
    RadioListCtrl list;
};

TEST_F(FrequenciesTest, TheMarkStaysOnItsEntryThroughMoves) {
    for (int i = 0; i < 4; ++i) list.setRowData(i, 70 + i);
    // The row above the default moved down by one.
    EXPECT_EQ(list.moveItem(1, 2), 2);
    EXPECT_EQ(list.rowText(list.getRadioItem()), "4000000");
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(list.rowData(2), 71u);
    // The default itself moved up, then past it from above and below.
    list.setSelectedRow(1);
    EXPECT_EQ(list.moveItemUp(-1, 1), 0);
    EXPECT_EQ(list.rowText(list.getRadioItem()), "4000000");
    EXPECT_EQ(list.moveItemDown(3, 5), 3);  // already the last: clamped
    EXPECT_EQ(list.moveItem(3, 0), 0);
    EXPECT_EQ(list.rowText(list.getRadioItem()), "4000000");
    EXPECT_EQ(list.moveItem(9, 0), -1);
    // A click in column 1 marks the row; in column 0 only selects.
    list.onLButtonDown(3, 1);
    EXPECT_EQ(list.getRadioItem(), 3);
    list.onLButtonDown(0, 0);
    EXPECT_EQ(list.getRadioItem(), 3);
    EXPECT_EQ(list.selectedRow(), 0);
    // Deleting leaves the mark's index alone.
    list.deleteSelected();
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.getRadioItem(), 3);
    list.deleteSelected();  // nothing selected now
    EXPECT_EQ(list.rowCount(), 3);
}

TEST_F(FrequenciesTest, EditedEntriesPassTheParentsCheck) {
    std::vector<std::string> asked;
    list.validateEntry = [&](int, const std::string& text) {
        asked.push_back(text);
        return text.find_first_not_of("0123456789") == std::string::npos ? 1 : -1;
    };
    list.onLButtonDblClk(0, 0);
    ASSERT_TRUE(view.open);
    EXPECT_TRUE(list.onBeginLabelEdit(0));
    EXPECT_FALSE(list.onBeginLabelEdit(1));
    list.onEndLabelEdit("12x");  // refused: the old text stays
    EXPECT_EQ(list.rowText(0), "1000000");
    list.onLButtonDblClk(0, 0);
    list.onEndLabelEdit("1000000");  // unchanged: not asked
    EXPECT_EQ(asked, std::vector<std::string>{"12x"});
    list.onLButtonDblClk(0, 0);
    list.onEndLabelEdit("1500000");
    EXPECT_EQ(list.rowText(0), "1500000");
    // A double click in column 1 marks; not when the list is not editable.
    list.onLButtonDblClk(1, 1);
    EXPECT_EQ(list.getRadioItem(), 1);
    list.editable = false;
    EXPECT_FALSE(list.editLabel(1, 0));
    list.onLButtonDown(3, 1);
    EXPECT_EQ(list.getRadioItem(), 1);
}

TEST_F(FrequenciesTest, AddingAnEntryWaitsForItsEditor) {
    list.setSelectedRow(1);
    // The editor closes later, from the message loop, with a new frequency.
    view.onBegin = [&] {
        ui.toolkit.callAfter([&] {
            view.open = false;
            list.onEndLabelEdit("3000000");
        });
    };
    EXPECT_EQ(list.addItem(), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1000000", "2000000", "3000000", "4000000", "8000000"}));
    // Left empty: the row goes and the answer is -1.
    view.onBegin = [&] {
        ui.toolkit.callAfter([&] {
            view.open = false;
            list.onEndLabelEdit("");
        });
    };
    list.setSelectedRow(-1);
    EXPECT_EQ(list.addItem(), -1);
    EXPECT_EQ(list.rowCount(), 5);
    // A new entry the parent refuses is deleted.
    list.validateEntry = [](int, const std::string&) { return -1; };
    view.onBegin = [&] {
        view.open = false;
        list.onEndLabelEdit("abc");
    };
    list.setSelectedRow(4);
    EXPECT_EQ(list.addItem(), -1);
    EXPECT_EQ(list.rowCount(), 5);
}

}  // namespace
