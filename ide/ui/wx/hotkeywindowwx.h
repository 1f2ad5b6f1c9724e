// The Help Hotkeys window: a tool bar with Print and Copy over the sortable
// list of the IDE's shortcuts, and the printout that lays the list out page
// by page through the presenter's page layout.
#pragma once
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/print.h>
#include <wx/toolbar.h>

#include <array>
#include <functional>
#include <vector>

#include "hotkeyhelp.h"

// The list on paper. The layout's units are dots of a 600 dots-per-inch
// page; the printer's device context is scaled to them, so the columns keep
// their places on a printer of any resolution.
class HotKeyPrintout : public wxPrintout {
public:
    explicit HotKeyPrintout(const std::vector<HotKeyEntry>& entries);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;
    int pageCount() const { return m_starts.empty() ? 0 : static_cast<int>(m_starts.size()) - 1; }
    // The entry the page (from 1) starts with.
    std::size_t firstEntryOf(int page) const { return m_starts.at(static_cast<std::size_t>(page - 1)); }

private:
    double scale() const;
    int pageHeight() const;

    const std::vector<HotKeyEntry>& m_entries;
    std::vector<std::size_t> m_starts;
};

class HotKeyWindow : public wxDialog {
public:
    explicit HotKeyWindow(wxWindow* parent);
    HotKeyHelp& presenter() { return m_presenter; }
    wxListCtrl* list() const { return m_list; }
    wxToolBar* toolBar() const { return m_tools; }
    // Print: the print dialog, then the job (the tests put a runner of their
    // own here instead of a printer).
    static std::function<bool(wxWindow* parent, wxPrintout& printout)>& printRunner();
    void print();

private:
    void fill();
    void fitColumns();

    HotKeyHelp m_presenter;
    std::array<int, 4> m_widths{};
    wxListCtrl* m_list = nullptr;
    wxToolBar* m_tools = nullptr;
};
