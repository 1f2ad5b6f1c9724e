// The wx windows of the grid lists: a wxDataViewListCtrl with toggle and
// text columns for CheckboxListCtrl, and one with an editable text column
// and a radio mark of ours for RadioListCtrl. The presenters keep the cells;
// these show them and hand the clicks, the editor's begin and end, Esc and
// typed characters over.
#pragma once
#include <wx/dataview.h>
#include <wx/stopwatch.h>

#include "checklist.h"

class CheckboxListWindow : public wxDataViewListCtrl, public IGridListView {
public:
    CheckboxListWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                       CheckboxListCtrl& presenter);
    ~CheckboxListWindow() override;

    void columnsChanged() override;
    void rowsChanged() override;
    void beginLabelEdit(int row, int column, const std::string& text) override;
    bool isLabelEditing() override;

private:
    void refresh();
    int columnAt(const wxPoint& screenPoint);

    CheckboxListCtrl& m_presenter;
    bool m_updating = false;
    bool m_inEditEvent = false;
    bool m_editing = false;
    bool m_pending = false;
    wxStopWatch m_pendingSince;
};

class RadioListWindow : public wxDataViewListCtrl, public IGridListView {
public:
    RadioListWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, RadioListCtrl& presenter,
                    const wxString& entryTitle, int entryWidth, const wxString& markTitle, int markWidth);
    ~RadioListWindow() override;

    void columnsChanged() override {}
    void rowsChanged() override;
    void beginLabelEdit(int row, int column, const std::string& text) override;
    bool isLabelEditing() override;
    // The mark's cell was clicked.
    void onMarkClicked(int row);

private:
    void refresh();
    int columnAt(const wxPoint& screenPoint);

    RadioListCtrl& m_presenter;
    bool m_updating = false;
    bool m_inEditEvent = false;
    bool m_editing = false;
    bool m_pending = false;
    bool m_editAsked = false;
    std::string m_editOld;
    wxStopWatch m_pendingSince;
};
