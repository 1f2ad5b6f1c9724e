// The grid lists' windows.
#include "checklistwx.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/utils.h>

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

wxAlignment alignmentOf(int format) {
    switch (format) {
        case LVCFMT_CENTER: return wxALIGN_CENTER;
        case LVCFMT_RIGHT: return wxALIGN_RIGHT;
        default: return wxALIGN_LEFT;
    }
}

// How long a requested edit may take to open before it counts as refused.
constexpr long kEditStartMs = 1000;

// The radio mark of the default entry: 0 none (an empty entry), 1 a radio
// button, 2 the one checked.
class RadioMarkRenderer : public wxDataViewCustomRenderer {
public:
    explicit RadioMarkRenderer(RadioListWindow& owner)
        : wxDataViewCustomRenderer("long", wxDATAVIEW_CELL_ACTIVATABLE, wxALIGN_CENTER), m_owner(owner) {}
    bool SetValue(const wxVariant& value) override {
        m_mark = value.GetLong();
        return true;
    }
    bool GetValue(wxVariant& value) const override {
        value = m_mark;
        return true;
    }
    wxSize GetSize() const override {
        const wxSize box = wxRendererNative::Get().GetCheckBoxSize(GetView());
        return wxSize(box.x + 4, box.y + 2);
    }
    bool Render(wxRect cell, wxDC* dc, int state) override {
        if (m_mark == 0) return true;
        wxWindow* window = GetView();
        const wxSize box = wxRendererNative::Get().GetCheckBoxSize(window);
        const wxRect mark(cell.x + (cell.width - box.x) / 2, cell.y + (cell.height - box.y) / 2, box.x, box.y);
        int flags = m_mark == 2 ? static_cast<int>(wxCONTROL_CHECKED) : 0;
        if (state & wxDATAVIEW_CELL_SELECTED) flags |= wxCONTROL_CURRENT;
        wxRendererNative::Get().DrawRadioBitmap(window, *dc, mark, flags);
        return true;
    }
    bool ActivateCell(const wxRect&, wxDataViewModel* model, const wxDataViewItem& item, unsigned int,
                      const wxMouseEvent*) override {
        auto* store = dynamic_cast<wxDataViewListStore*>(model);
        if (store) m_owner.onMarkClicked(static_cast<int>(store->GetRow(item)));
        return true;
    }

private:
    RadioListWindow& m_owner;
    long m_mark = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// CheckboxListWindow

CheckboxListWindow::CheckboxListWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                                       CheckboxListCtrl& presenter)
    : wxDataViewListCtrl(parent, id, position, size, wxDV_SINGLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES),
      m_presenter(presenter) {
    m_presenter.setView(this);
    Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, [this](wxDataViewEvent& e) {
        if (m_updating) return;
        const int row = ItemToRow(e.GetItem());
        const int column = e.GetColumn();
        if (column >= 0 && column < m_presenter.columnCount() && m_presenter.column(column).isCheckColumn)
            m_presenter.onLButtonDown(row, column);
    });
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) {
        if (!m_updating) m_presenter.setSelectedRow(GetSelectedRow());
    });
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& e) {
        const int row = ItemToRow(e.GetItem());
        const int column = columnAt(wxGetMousePosition());
        m_presenter.onLButtonDblClk(row, column >= 0 ? column : e.GetColumn());
    });
    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, [this](wxDataViewEvent& e) {
        m_pending = false;
        if (!m_presenter.onBeginLabelEdit()) {
            e.Veto();
            return;
        }
        m_editing = true;
    });
    Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, [this](wxDataViewEvent& e) {
        m_editing = false;
        m_inEditEvent = true;
        if (e.IsEditCancelled()) m_presenter.onEscape();
        m_presenter.onEndLabelEdit(std8(e.GetValue().GetString()));
        m_inEditEvent = false;
        // The presenter's cells are what the list shows.
        e.Veto();
        CallAfter([this] { refresh(); });
    });
    GetMainWindow()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        // Only the hit is kept here; the list selects and toggles itself.
        wxDataViewItem item;
        wxDataViewColumn* column = nullptr;
        HitTest(e.GetPosition(), item, column);
        m_presenter.lastHitRow = item.IsOk() ? ItemToRow(item) : -1;
        m_presenter.lastHitColumn = column ? GetColumnPosition(column) : -1;
        e.Skip();
    });
    GetMainWindow()->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        const int code = e.GetUnicodeKey();
        if (code >= 0x20 && code < 0x7F && !e.ControlDown() && m_presenter.onKeyChar(static_cast<char>(code))) return;
        e.Skip();
    });
    columnsChanged();
    refresh();
}

CheckboxListWindow::~CheckboxListWindow() { m_presenter.setView(nullptr); }

int CheckboxListWindow::columnAt(const wxPoint& screenPoint) {
    wxDataViewItem item;
    wxDataViewColumn* column = nullptr;
    HitTest(GetMainWindow()->ScreenToClient(screenPoint), item, column);
    return column ? GetColumnPosition(column) : -1;
}

void CheckboxListWindow::columnsChanged() {
    m_updating = true;
    DeleteAllItems();
    ClearColumns();
    for (int i = 0; i < m_presenter.columnCount(); ++i) {
        const CheckboxListCtrl::Column& c = m_presenter.column(i);
        if (c.isCheckColumn)
            AppendToggleColumn(wx(c.title), wxDATAVIEW_CELL_ACTIVATABLE, c.width, alignmentOf(c.format));
        else
            AppendTextColumn(wx(c.title), c.isEditable ? wxDATAVIEW_CELL_EDITABLE : wxDATAVIEW_CELL_INERT, c.width,
                             alignmentOf(c.format));
    }
    m_updating = false;
    refresh();
}

void CheckboxListWindow::rowsChanged() {
    if (m_inEditEvent || m_editing) {
        CallAfter([this] { refresh(); });
        return;
    }
    refresh();
}

void CheckboxListWindow::refresh() {
    if (m_editing) return;
    m_updating = true;
    const int columns = m_presenter.columnCount();
    const bool sameRows = static_cast<int>(GetItemCount()) == m_presenter.rowCount();
    if (!sameRows) DeleteAllItems();
    for (int row = 0; row < m_presenter.rowCount(); ++row) {
        wxVector<wxVariant> values;
        for (int column = 0; column < columns; ++column) {
            const bool shown = m_presenter.isCellShown(row, column);
            if (m_presenter.column(column).isCheckColumn)
                values.push_back(wxVariant(shown && m_presenter.isCellChecked(row, column)));
            else values.push_back(wxVariant(shown ? wx(m_presenter.cellText(row, column)) : wxString()));
        }
        if (!sameRows) {
            AppendItem(values);
            continue;
        }
        for (int column = 0; column < columns; ++column) {
            wxVariant now;
            GetValue(now, row, column);
            if (now != values[column]) SetValue(values[column], row, column);
        }
    }
    const int selected = m_presenter.selectedRow();
    if (selected >= 0 && selected < static_cast<int>(GetItemCount())) SelectRow(selected);
    else UnselectAll();
    m_updating = false;
}

void CheckboxListWindow::beginLabelEdit(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(GetItemCount()) || column < 0 ||
        column >= static_cast<int>(GetColumnCount()))
        return;
    m_updating = true;
    SetValue(wxVariant(wx(text)), row, column);
    m_updating = false;
    SetFocus();
    m_pending = true;
    m_pendingSince.Start();
    EditItem(RowToItem(row), GetColumn(column));
}

bool CheckboxListWindow::isLabelEditing() {
    if (m_pending && m_pendingSince.Time() > kEditStartMs) m_pending = false;
    return m_editing || m_pending;
}

// ---------------------------------------------------------------------------
// RadioListWindow

RadioListWindow::RadioListWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                                 RadioListCtrl& presenter, const wxString& entryTitle, int entryWidth,
                                 const wxString& markTitle, int markWidth)
    : wxDataViewListCtrl(parent, id, position, size, wxDV_SINGLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES),
      m_presenter(presenter) {
    m_presenter.setView(this);
    AppendTextColumn(entryTitle, wxDATAVIEW_CELL_EDITABLE, entryWidth, wxALIGN_CENTER);
    AppendColumn(new wxDataViewColumn(markTitle, new RadioMarkRenderer(*this), 1, markWidth, wxALIGN_CENTER), "long");
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) {
        if (!m_updating) m_presenter.setSelectedRow(GetSelectedRow());
    });
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& e) {
        const int row = ItemToRow(e.GetItem());
        const int column = columnAt(wxGetMousePosition());
        m_presenter.onLButtonDblClk(row, column >= 0 ? column : 0);
    });
    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, [this](wxDataViewEvent& e) {
        m_pending = false;
        // Only the edits the control asked for, and only of the entries.
        if (!m_editAsked || !m_presenter.onBeginLabelEdit(e.GetColumn())) {
            e.Veto();
            return;
        }
        m_editAsked = false;
        m_editing = true;
    });
    Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, [this](wxDataViewEvent& e) {
        m_editing = false;
        m_inEditEvent = true;
        // Esc keeps the text the entry had.
        m_presenter.onEndLabelEdit(e.IsEditCancelled() ? m_editOld : std8(e.GetValue().GetString()));
        m_inEditEvent = false;
        e.Veto();
        CallAfter([this] { refresh(); });
    });
    refresh();
}

RadioListWindow::~RadioListWindow() { m_presenter.setView(nullptr); }

int RadioListWindow::columnAt(const wxPoint& screenPoint) {
    wxDataViewItem item;
    wxDataViewColumn* column = nullptr;
    HitTest(GetMainWindow()->ScreenToClient(screenPoint), item, column);
    return column ? GetColumnPosition(column) : -1;
}

void RadioListWindow::onMarkClicked(int row) {
    m_presenter.onLButtonDown(row, 1);
    CallAfter([this] { refresh(); });
}

void RadioListWindow::rowsChanged() {
    if (m_inEditEvent || m_editing) {
        CallAfter([this] { refresh(); });
        return;
    }
    refresh();
}

void RadioListWindow::refresh() {
    if (m_editing) return;
    m_updating = true;
    const bool sameRows = static_cast<int>(GetItemCount()) == m_presenter.rowCount();
    if (!sameRows) DeleteAllItems();
    for (int row = 0; row < m_presenter.rowCount(); ++row) {
        const std::string text = m_presenter.rowText(row);
        const long mark = text.empty() ? 0 : (row == m_presenter.getRadioItem() ? 2 : 1);
        wxVector<wxVariant> values;
        values.push_back(wxVariant(wx(text)));
        values.push_back(wxVariant(mark));
        if (!sameRows) {
            AppendItem(values);
            continue;
        }
        for (int column = 0; column < 2; ++column) {
            wxVariant now;
            GetValue(now, row, column);
            if (now != values[column]) SetValue(values[column], row, column);
        }
    }
    const int selected = m_presenter.selectedRow();
    if (selected >= 0 && selected < static_cast<int>(GetItemCount())) SelectRow(selected);
    else UnselectAll();
    m_updating = false;
}

void RadioListWindow::beginLabelEdit(int row, int, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(GetItemCount())) {
        refresh();
        if (row < 0 || row >= static_cast<int>(GetItemCount())) return;
    }
    m_editOld = m_presenter.rowText(row);
    m_updating = true;
    SetValue(wxVariant(wx(text)), row, 0);
    m_updating = false;
    SetFocus();
    m_editAsked = true;
    m_pending = true;
    m_pendingSince.Start();
    EditItem(RowToItem(row), GetColumn(0));
}

bool RadioListWindow::isLabelEditing() {
    if (m_pending && m_pendingSince.Time() > kEditStartMs) m_pending = false;
    return m_editing || m_pending;
}
