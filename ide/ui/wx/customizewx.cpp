// The customisation sheet over its presenter: a Toolbars page (the frame's
// tool bars to show or hide, the tool-tip and large-button switches, no New
// button) and a Commands page (the command groups, each group's buttons with
// their pictures, the chosen button's description), OK and Cancel.
#include "customizewx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <memory>
#include <vector>

#include "commandtable.h"
#include "customize.h"
#include "framewindow.h"
#include "icons.h"
#include "mainframe.h"
#include "uiseams.h"
#include "uitoolkit.h"

namespace {

// Runs the customisation dialog modally over a CustomizeSheet. The maker registered at the end
// builds a CustomizeWindow for each run; its constructor fills one page from the sheet and the
// other from the command groups. While the dialog is open, the user's choices live only in the wx
// controls. accept() copies them into the sheet, applies it and hands the two switches to the
// frame window; Cancel never reaches accept(), so nothing is applied.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

class CustomizeWindow : public wxDialog {
public:
    CustomizeWindow(wxWindow* parent, MainFrame& frame)
        : wxDialog(parent, wxID_ANY, "Customize", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_frame(frame),
          m_sheet(frame),
          m_groups(CustomizeSheet::commandGroups(debuggerState()->isIceSupportedByFamily())) {
        auto* book = new wxNotebook(this, wxID_ANY);
        book->AddPage(toolBarsPage(book), "Toolbars", true);
        book->AddPage(commandsPage(book), "Commands");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(book, 1, wxEXPAND | wxALL, 8);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        SetSizerAndFit(sizer);
        // SetSizerAndFit has just made the fitted size the minimum; this replaces it, so the order
        // of the calls matters.
        SetMinSize(wxSize(520, 380));
        SetSize(wxSize(560, 400));
        CentreOnParent();
        // Only OK is bound here. Cancel keeps wxDialog's own handling, which ends the modal loop
        // with wxID_CANCEL.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); }, wxID_OK);
    }

private:
    wxWindow* toolBarsPage(wxWindow* book) {
        auto* page = new wxPanel(book);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(page, wxID_ANY, "Toolbars:"), 0, wxLEFT | wxTOP | wxRIGHT, 8);
        m_bars = new wxCheckListBox(page, wxID_ANY);
        // Rows are appended in the sheet's order and the list is not sorted, so row i stands for
        // toolBars()[i]. accept() relies on that match when it reads the ticks back.
        for (const ToolBarChoice& bar : m_sheet.toolBars()) {
            const int at = m_bars->Append(wx(bar.title));
            m_bars->Check(static_cast<unsigned>(at), bar.visible);
        }
        sizer->Add(m_bars, 1, wxEXPAND | wxALL, 8);
        m_toolTips = new wxCheckBox(page, wxID_ANY, "Show &Tooltips");
        m_toolTips->SetValue(m_sheet.switches().toolTips);
        m_large = new wxCheckBox(page, wxID_ANY, "&Large Buttons");
        m_large->SetValue(m_sheet.switches().largeButtons);
        auto* switches = new wxBoxSizer(wxHORIZONTAL);
        switches->Add(m_toolTips, 0, wxRIGHT, 16);
        switches->Add(m_large);
        sizer->Add(switches, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        // The sheet offers no New button: the frame's bars are all there is.
        page->SetSizer(sizer);
        return page;
    }

    wxWindow* commandsPage(wxWindow* book) {
        auto* page = new wxPanel(book);
        auto* lists = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(new wxStaticText(page, wxID_ANY, "Categories:"), 0, wxBOTTOM, 4);
        m_categories = new wxListBox(page, wxID_ANY);
        for (const CommandGroup& group : m_groups) m_categories->Append(wx(group.name));
        left->Add(m_categories, 1, wxEXPAND);
        lists->Add(left, 1, wxEXPAND | wxRIGHT, 8);
        auto* right = new wxBoxSizer(wxVERTICAL);
        right->Add(new wxStaticText(page, wxID_ANY, "Buttons:"), 0, wxBOTTOM, 4);
        m_buttons = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_ICON | wxLC_SINGLE_SEL | wxLC_AUTOARRANGE);
        // SetImageList does not take ownership of the list, so the window holds it in m_pictures.
        // The list starts empty and showGroup() refills it for each category.
        m_pictures = std::make_unique<wxImageList>(16, 15, true);
        m_buttons->SetImageList(m_pictures.get(), wxIMAGE_LIST_NORMAL);
        right->Add(m_buttons, 1, wxEXPAND);
        lists->Add(right, 2, wxEXPAND);
        auto* description = new wxStaticBoxSizer(wxVERTICAL, page, "Description");
        m_description = new wxStaticText(description->GetStaticBox(), wxID_ANY, wxEmptyString);
        description->Add(m_description, 1, wxEXPAND | wxALL, 4);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(lists, 1, wxEXPAND | wxALL, 8);
        sizer->Add(description, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        page->SetSizer(sizer);
        m_categories->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { showGroup(m_categories->GetSelection()); });
        // The item's data holds the command id that showGroup() stored there, so the description
        // is found without going back through the group.
        m_buttons->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
            m_description->SetLabel(wx(CustomizeSheet::description(static_cast<int>(event.GetData()))));
        });
        // Setting the selection from code sends no wxEVT_LISTBOX, so the first group has to be
        // shown by hand. This comes last because showGroup() uses the button list, the pictures
        // and the description.
        if (!m_groups.empty()) {
            m_categories->SetSelection(0);
            showGroup(0);
        }
        return page;
    }

    // Rebuilds the button list for one category. Buttons, pictures and description are cleared
    // before the index is checked, so wxNOT_FOUND (-1) leaves an empty page.
    void showGroup(int index) {
        m_buttons->DeleteAllItems();
        m_pictures->RemoveAll();
        m_description->SetLabel(wxEmptyString);
        if (index < 0 || index >= static_cast<int>(m_groups.size())) return;
        long row = 0;
        for (int command : m_groups[static_cast<std::size_t>(index)].commands) {
            // Zero entries get no button and take no row: commands 5, 0, 7 become rows 0 and 1,
            // holding 5 and 7.
            if (command == 0) continue;
            wxBitmap picture = commandBitmap(command);
            // An image index of -1 inserts the button with its text and no picture.
            const int image = picture.IsOk() ? m_pictures->Add(picture) : -1;
            const long item = m_buttons->InsertItem(row++, wx(toolTip(command)), image);
            m_buttons->SetItemData(item, command);
        }
    }

    // Moves the choices from the controls into the sheet, applies them, then ends the dialog. The
    // sheet must be filled before apply() is called.
    void accept() {
        std::vector<ToolBarChoice>& bars = m_sheet.toolBars();
        for (unsigned i = 0; i < bars.size() && i < m_bars->GetCount(); ++i) bars[i].visible = m_bars->IsChecked(i);
        m_sheet.switches().toolTips = m_toolTips->GetValue();
        m_sheet.switches().largeButtons = m_large->GetValue();
        m_sheet.apply();
        // The look is passed on only when the frame's view is a MainFrameWindow; with another kind
        // of view, or none, this step is skipped and the dialog still closes with OK.
        if (auto* window = dynamic_cast<MainFrameWindow*>(m_frame.view()))
            window->setToolBarLook(m_sheet.switches().toolTips, m_sheet.switches().largeButtons);
        EndModal(wxID_OK);
    }

    MainFrame& m_frame;
    CustomizeSheet m_sheet;
    std::vector<CommandGroup> m_groups;
    wxCheckListBox* m_bars = nullptr;
    wxCheckBox* m_toolTips = nullptr;
    wxCheckBox* m_large = nullptr;
    wxListBox* m_categories = nullptr;
    wxListCtrl* m_buttons = nullptr;
    std::unique_ptr<wxImageList> m_pictures;
    wxStaticText* m_description = nullptr;
};

}  // namespace

void installCustomizeWindow() {
    DialogMakers::registerMaker(ID_TOOLS_CUSTOMIZE, [](MainFrame& frame) {
        // The dialog lives on the stack for one run, so each opening reads the sheet afresh. Its
        // wx result is translated into the IDOK or IDCANCEL the caller expects.
        CustomizeWindow window(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, frame);
        return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    });
}
