// The panes of the Locals, Special Function Registers, Symbols, Simulated
// UART Output and Trace windows.
#include "debugpaneswx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/utils.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "baseeditctrl.h"
#include "commandmenu.h"
#include "debugaccess.h"
#include "debuginfo.h"
#include "localsbar.h"
#include "maskededit.h"
#include "sfrbar.h"
#include "symbolsbar.h"
#include "tracebar.h"
#include "uartbar.h"

namespace {

// Made at the first call and not at program start, because a font needs the toolkit to be running;
// all the panes here share it.
const wxFont& paneFont() {
    static const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    return font;
}

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

// Replaces a choice's items only when they changed, so that an open list
// and the user's place in it survive a repaint that changed nothing.
template <class Choice>
void setChoiceItems(Choice* choice, const std::vector<std::string>& items, int selection) {
    // The counts are compared first, so the loop asks only for entries the box has.
    bool same = choice->GetCount() == items.size();
    for (unsigned i = 0; same && i < items.size(); ++i) same = choice->GetString(i).utf8_string() == items[i];
    if (!same) {
        choice->Clear();
        for (const std::string& item : items) choice->Append(wx(item));
    }
    // A selection outside the items, such as -1, means none. The box is touched only when its
    // selection differs.
    if (selection >= 0 && selection < static_cast<int>(items.size())) {
        if (choice->GetSelection() != selection) choice->SetSelection(selection);
    } else if (!same || choice->GetSelection() != wxNOT_FOUND) {
        // New items without a choice: the box shows none (a combo box keeps
        // its last text otherwise).
        choice->SetSelection(wxNOT_FOUND);
    }
}

// ---------------------------------------------------------------------------
// Locals: "Context:" and the frames above the fixed watch list.

void fillLocalsPane(wxPanel* panel, LocalsBar& bar, std::function<void()>& render) {
    // The pane is built once; later changes reach it through render, which asks the presenter
    // again each time. render and the handlers hold bare pointers to the widgets and the
    // presenter, so they may run only while those live.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    // The frames in a box of one line's height (the toolkit's own drop-down
    // list is drawn twice that high and would take a quarter of the pane).
    auto* frames =
        new wxOwnerDrawnComboBox(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    frames->SetFont(paneFont());
    // The height comes from the character height, so the font has to be set before this line.
    frames->SetInitialSize(wxSize(-1, frames->GetCharHeight() + 8));
    header->Add(new wxStaticText(panel, wxID_ANY, "Context:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    header->Add(frames, 1, wxEXPAND);
    std::function<void()> refreshList;
    wxWindow* list = newWatchListView(panel, bar.control(), refreshList);
    sizer->Add(header, 0, wxEXPAND | wxALL, 2);
    sizer->Add(list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    LocalsBar* locals = &bar;
    // refreshList is copied into the lambda here, so newWatchListView must have set it already; an
    // empty function copied earlier would throw when called.
    render = [locals, frames, refreshList] {
        setChoiceItems(frames, locals->frames(), locals->selectedFrame());
        refreshList();
    };
    frames->Bind(wxEVT_COMBOBOX,
                 [locals, frames](wxCommandEvent&) { locals->onFrameSelected(frames->GetSelection()); });
    // The window's own menu: the display radix.
    list->Bind(wxEVT_CONTEXT_MENU, [locals, list](wxContextMenuEvent&) {
        CommandMenu menu;
        // The tick shows the present setting, and choosing the entry turns it round: from
        // hexadecimal to 10, from decimal to 16. The option is the one the Watch window uses too.
        menu.appendCheck(40010, "Hexadecimal display")->Check(WatchBar::hexadecimalDisplay());
        if (menu.popup(list) == 40010) locals->showValuesInRadix(WatchBar::hexadecimalDisplay() ? 10 : 16);
    });
}

// ---------------------------------------------------------------------------
// Special function registers: " Group:  " and the box, the address line,
// the registers.

void fillSfrPane(wxPanel* panel, SpecialFunctionRegBar& bar, std::function<void()>& render) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    auto* groups = new wxChoice(panel, wxID_ANY);
    groups->SetFont(paneFont());
    header->Add(new wxStaticText(panel, wxID_ANY, " Group:  "), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    header->Add(groups, 1, wxEXPAND);
    auto* address = new wxStaticText(panel, wxID_ANY, " ");
    address->SetFont(paneFont());
    // Handed to newMaskedEditView to be set, and copied into render further down, so the view has
    // to be made first.
    std::function<void()> renderEdit;
    wxWindow* edit = newMaskedEditView(panel, bar.edit(), renderEdit, bar.title());
    sizer->Add(header, 0, wxEXPAND | wxALL, 2);
    sizer->Add(address, 0, wxEXPAND | wxLEFT | wxBOTTOM, 2);
    sizer->Add(edit, 1, wxEXPAND);
    panel->SetSizer(sizer);
    SpecialFunctionRegBar* sfr = &bar;
    // The edit is rendered again only when its text or colours changed
    // (a mouse move changes the address line alone).
    auto shown = std::make_shared<std::pair<std::string, std::vector<MaskedEdit::ColourRun>>>();
    // The record of what was shown sits behind a shared pointer, since std::function may be copied
    // and the copies must agree on it. A plain captured value would also be const inside the
    // lambda.
    render = [sfr, groups, address, renderEdit, shown] {
        setChoiceItems(groups, sfr->groupBox(), sfr->groupBoxSelection());
        // The label is set only when the address text differs, so a repaint without news leaves
        // the control alone.
        if (address->GetLabel().utf8_string() != sfr->addressText()) address->SetLabel(wx(sfr->addressText()));
        // Text and colours are compared separately, because a register can change colour while its
        // text stays the same.
        if (shown->first != sfr->edit().text() || shown->second != sfr->edit().colourRuns()) {
            shown->first = sfr->edit().text();
            shown->second = sfr->edit().colourRuns();
            renderEdit();
        }
    };
    groups->Bind(wxEVT_CHOICE, [sfr, groups](wxCommandEvent&) { sfr->onGroupSelected(groups->GetSelection()); });
}

// ---------------------------------------------------------------------------
// Symbols: the table box and a list over the presenter's rows.

class SymbolsListView : public wxListCtrl {
public:
    // A virtual list stores no cells: the toolkit asks OnGetItemText for what it draws. A new
    // order or new rows therefore need only a new count and a repaint, which refill does after a
    // header click.
    SymbolsListView(wxWindow* parent, SymbolsBar& bar)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL),
          m_bar(bar) {
        SetFont(paneFont());
        Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
            m_bar.onHeaderClick(e.GetColumn());
            refill();
        });
        // The event is passed on first and the columns are laid out after it has been handled,
        // when the client width is the new one.
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            e.Skip();
            CallAfter([this] { layoutColumns(); });
        });
        // The width the user drags the first column to is kept; the others
        // share the rest.
        Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& e) {
            e.Skip();
            if (e.GetColumn() != 0) return;
            CallAfter([this] {
                // The call runs later than the drag, and refill may have deleted the columns by
                // then.
                if (GetColumnCount() == 0) return;
                m_firstColumnWidth = GetColumnWidth(0);
                layoutColumns();
            });
        });
    }
    // The first four columns over the list's width: a quarter each, or the
    // user's width for the first and half the rest for the next three.
    void layoutColumns() {
        // A list 400 wide gives each of the four columns 100 as long as the user has sized none.
        // Before the window has a size the width is 0 and nothing is set.
        const int width = GetClientSize().x;
        if (width <= 0) return;
        // A first column as wide as the list or wider would push the others out of view, so that
        // width is forgotten and the quarters return.
        if (m_firstColumnWidth >= width) m_firstColumnWidth = -1;
        for (int c = 0; c < std::min(4, GetColumnCount()); ++c)
            SetColumnWidth(c, m_firstColumnWidth < 0 ? width / 4
                              : c == 0               ? m_firstColumnWidth
                                                     : (width - m_firstColumnWidth) / 2);
    }
    // The presenter counts its fills, and an equal count with equal columns means the same rows,
    // so a repaint is enough. m_fills starts at -1, a value no count from zero up matches, so the
    // first call fills the list.
    void refill() {
        if (m_fills == m_bar.listFills() && m_columns == m_bar.listColumns()) {
            Refresh();
            return;
        }
        m_fills = m_bar.listFills();
        // Columns are rebuilt only when their names differ; new rows under the same names leave
        // the widths alone.
        if (m_columns != m_bar.listColumns()) {
            m_columns = m_bar.listColumns();
            DeleteAllColumns();
            // The 100 is a starting width: layoutColumns replaces it at once for the first four
            // columns, and any further ones keep it.
            for (const std::string& name : m_columns) AppendColumn(wx(name), wxLIST_FORMAT_LEFT, 100);
            layoutColumns();
        }
        SetItemCount(static_cast<long>(m_bar.listRows().size()));
        Refresh();
    }

private:
    wxString OnGetItemText(long item, long column) const override {
        const auto& rows = m_bar.listRows();
        // The presenter's rows can change before refill sets the new count, so a row asked for may
        // be gone; it is drawn empty. A row with fewer cells than there are columns is treated the
        // same way below.
        if (item < 0 || item >= static_cast<long>(rows.size())) return wxString();
        const auto& row = rows[static_cast<std::size_t>(item)];
        return column >= 0 && column < static_cast<long>(row.size()) ? wx(row[static_cast<std::size_t>(column)])
                                                                     : wxString();
    }
    SymbolsBar& m_bar;
    // -1 until the user drags the first column's divider.
    int m_firstColumnWidth = -1;
    int m_fills = -1;
    std::vector<std::string> m_columns;
};

// The table box and the list share one presenter: a choice in the box changes the presenter's
// rows, and the list then reads them.
void fillSymbolsPane(wxPanel* panel, SymbolsBar& bar, std::function<void()>& render) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* tables = new wxChoice(panel, wxID_ANY);
    tables->SetFont(paneFont());
    auto* list = new SymbolsListView(panel, bar);
    sizer->Add(tables, 0, wxEXPAND | wxALL, 2);
    sizer->Add(list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    SymbolsBar* symbols = &bar;
    render = [symbols, tables, list] {
        setChoiceItems(tables, symbols->groups(), symbols->selectedGroup());
        list->refill();
    };
    // The list is refilled here at once and does not wait for the next render.
    tables->Bind(wxEVT_CHOICE, [symbols, tables, list](wxCommandEvent&) {
        symbols->onGroupSelected(tables->GetSelection());
        list->refill();
    });
}

// ---------------------------------------------------------------------------
// Simulated UART output: the channel box and the read-only text, which the
// presenter extends with what is new.

class UartPaneView : public wxTextCtrl, public IUartPane {
public:
    // Long lines are not wrapped but scrolled sideways. The print keys get a copy of the title,
    // while the text is fetched when a print is asked for, so it is the text shown at that moment.
    UartPaneView(wxWindow* parent, const std::string& title)
        : wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                     wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL) {
        SetFont(paneFont());
        // P and F1 print the channel's text.
        bindPrintKeys(
            this, [title] { return title; }, [this] { return GetValue().utf8_string(); });
    }
    // ChangeValue sends no text event, as SetValue would.
    void setText(const std::string& text) override { ChangeValue(wx(text)); }
    void appendText(const std::string& text) override { AppendText(wx(text)); }
    // Remove takes a start and an end position, the end not included, so 0 and count take away
    // exactly the first count characters.
    void removeFront(std::size_t count) override { Remove(0, static_cast<long>(count)); }
};

// Unlike the other panes, this one's render does not bring the content: the presenter writes into
// the text through IUartPane, and render only keeps the channel box in step.
void fillUartPane(wxPanel* panel, UartBar& bar, std::function<void()>& render) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    auto* channels = new wxChoice(panel, wxID_ANY);
    // The channel names are filled in once, as they come from a fixed list; render needs to set
    // the selection only.
    for (const std::string& name : UartBar::uartNames()) channels->Append(wx(name));
    channels->SetSelection(bar.selectedIndex());
    auto* clear = new wxButton(panel, wxID_ANY, "Clear");
    header->Add(channels, 0, wxRIGHT, 6);
    header->Add(clear, 0);
    auto* text = new UartPaneView(panel, bar.title());
    sizer->Add(header, 0, wxALL, 2);
    sizer->Add(text, 1, wxEXPAND);
    panel->SetSizer(sizer);
    UartBar* uart = &bar;
    {
        // The presenter's data is also used by the thread that delivers received text, so the pane
        // is handed over under the data lock, held for this block alone.
        std::lock_guard<std::recursive_mutex> lock(bar.dataLock());
        bar.setPane(text);
    }
    // The presenter outlives the pane: it forgets it when the text goes.
    text->Bind(wxEVT_DESTROY, [uart, text](wxWindowDestroyEvent& e) {
        // Destroy events of child windows travel up to their parents, so the sender is checked
        // before the pane is forgotten.
        if (e.GetEventObject() == text) uart->setPane(nullptr);
        e.Skip();
    });
    render = [uart, channels] {
        if (channels->GetSelection() != uart->selectedIndex()) channels->SetSelection(uart->selectedIndex());
    };
    channels->Bind(wxEVT_CHOICE, [uart, channels](wxCommandEvent&) {
        // The presenter is given the entry's text, not its index.
        uart->onUartSelected(channels->GetStringSelection().utf8_string());
    });
    clear->Bind(wxEVT_BUTTON, [uart](wxCommandEvent&) { uart->clearChannel(); });
    text->Bind(wxEVT_CONTEXT_MENU, [uart, text](wxContextMenuEvent&) {
        // A plain menu does here, since wxID_CLEAR is one of the library's own ids and needs no
        // mapping as the command numbers do.
        wxMenu menu;
        menu.Append(wxID_CLEAR, "Clear");
        if (text->GetPopupMenuSelectionFromUser(menu) == wxID_CLEAR) uart->clearChannel();
    });
}

// ---------------------------------------------------------------------------
// Trace: "Get Frames:" with its count, "Clear Trace", "Options", and the
// table over the presenter's rows (one message row without data).

class TraceListView : public wxListCtrl {
public:
    TraceListView(wxWindow* parent, TraceBar& bar)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL),
          m_bar(bar) {
        SetFont(paneFont());
        // The column unit is an "M" of the header's font, which is the
        // toolkit's own and wider than the rows' fixed-pitch one.
        m_headerFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        // The width of one "M" is the unit for columnWidth; when the measurement gives nothing, 8
        // stands in.
        int width = 0, height = 0;
        GetTextExtent("M", &width, &height, nullptr, nullptr, &m_headerFont);
        m_charWidth = width > 0 ? width : 8;
    }
    // A column's width: its characters in header units, and never less than
    // its name needs with the header's margins, so no title is cut.
    int columnWidth(const TraceColumn& c) const {
        // A column without a width of its own counts one unit for each character of its name. With
        // a unit of 9, a width of 10 asks for 90, but a name 70 wide needs 70 + 24 = 94, so 94 is
        // used.
        const int units = c.width < 1 ? static_cast<int>(c.name.size()) : c.width;
        int text = 0, height = 0;
        GetTextExtent(wx(c.name), &text, &height, nullptr, nullptr, &m_headerFont);
        return std::max(m_charWidth * std::max(1, units), text + 2 * kHeaderMargin);
    }
    // Shows either the presenter's table or a single column with its message. In message mode
    // names stays empty, so going from one to the other is seen by the flag as well as by the
    // names.
    void refill() {
        const bool message = m_bar.showsMessage();
        std::vector<std::string> names;
        if (!message)
            for (const TraceColumn& c : m_bar.columns()) names.push_back(c.name);
        // Same names and same mode keep the columns, and with them any widths the user dragged.
        // The column count is tested because the members start out as message mode without names,
        // which is also the first state; without that test the message column would never be made.
        if (names != m_names || message != m_message || GetColumnCount() == 0) {
            m_names = names;
            m_message = message;
            DeleteAllColumns();
            if (message) {
                // The message gets the full width of the list, but at least 200, as the list may
                // not have its size yet.
                AppendColumn("", wxLIST_FORMAT_LEFT, std::max(200, GetClientSize().x));
            } else {
                for (const TraceColumn& c : m_bar.columns())
                    AppendColumn(wx(c.name), wxLIST_FORMAT_LEFT, columnWidth(c));
            }
        }
        // The count is set before the selection, so that the selected row is checked against the
        // new number of rows.
        SetItemCount(m_bar.itemCount());
        const int selected = m_bar.selectedRow();
        // The presenter's row is selected only when the list shows another. Doing it at each
        // repaint would scroll the list back to that row while the user looks elsewhere.
        if (!message && selected >= 0 && selected < GetItemCount() &&
            GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) != selected) {
            SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            EnsureVisible(selected);
        }
        Refresh();
    }

private:
    wxString OnGetItemText(long item, long column) const override {
        return wx(m_bar.cellText(static_cast<int>(item), static_cast<int>(column)));
    }
    // The toolkit reads the attribute after the call has returned, so it lives in a member and not
    // in a local variable; it is mutable because this method is const. Null means the default
    // look.
    wxListItemAttr* OnGetItemColumnAttr(long, long column) const override {
        if (m_bar.showsMessage() || column != m_bar.highlightColumn()) return nullptr;
        // The colours are asked for each time, so they follow a change of the system's theme.
        m_highlight.SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        m_highlight.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        return &m_highlight;
    }
    // The room on each side of a column's title, in pixels.
    static constexpr int kHeaderMargin = 12;
    TraceBar& m_bar;
    wxFont m_headerFont;
    int m_charWidth = 8;
    std::vector<std::string> m_names;
    bool m_message = true;
    mutable wxListItemAttr m_highlight;
};

// Builds the menu from the presenter's entries, runs the chosen command and shows the result. It
// serves both the "Options" button and the list's context menu; leaving the menu or the file
// dialog without a choice runs nothing.
void showTraceOptions(wxWindow* at, TraceBar& bar, const wxPoint& where) {
    CommandMenu menu;
    for (const TraceMenuItem& item : bar.optionsMenu()) {
        // An entry with id 0 stands for a separator.
        if (!item.id) {
            menu.appendSeparator();
            continue;
        }
        // Only entries made as check items may be ticked, so this range decides both how an entry
        // is made and whether Check is called. A further entry with a tick must be added to the
        // range.
        const bool check = item.id >= 33013 && item.id <= 33015;
        wxMenuItem* entry = check ? menu.appendCheck(item.id, wx(item.text)) : menu.append(item.id, wx(item.text));
        if (check) entry->Check(item.checked);
        entry->Enable(item.enabled);
    }
    const int id = menu.popup(at, where);
    if (id == wxID_NONE) return;
    std::string path;
    // These three commands need a file. 33019 opens one that exists; the other two save and ask
    // before they overwrite. For all other commands the path stays empty.
    if (id == 33026 || id == 33018 || id == 33019) {
        const bool load = id == 33019;
        wxFileDialog chooser(wxTheApp->GetTopWindow(), load ? "Select Trace Data File" : "Save Trace Data File", "", "",
                             "Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
                             load ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (chooser.ShowModal() != wxID_OK) return;
        path = chooser.GetPath().utf8_string();
    }
    // The busy cursor lasts to the end of the function and so covers the command and the
    // redisplay. It is made after the dialog, so that the user does not choose a file under it.
    wxBusyCursor busy;
    bar.runCommand(id, path);
    bar.redisplay();
}

void fillTracePane(wxPanel* panel, TraceBar& bar, std::function<void()>& render) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* get = new wxButton(panel, wxID_ANY, "Get Frames:");
    // The field starts with the count the presenter holds, so a pane made anew shows what was
    // typed before.
    auto* count = new wxTextCtrl(panel, wxID_ANY, wx(bar.editText()), wxDefaultPosition, wxSize(80, -1));
    auto* clear = new wxButton(panel, wxID_ANY, "Clear Trace");
    auto* options = new wxButton(panel, wxID_ANY, "Options");
    row->Add(get, 0, wxRIGHT, 2);
    row->Add(count, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(clear, 0, wxRIGHT, 5);
    row->Add(options, 0);
    auto* list = new TraceListView(panel, bar);
    sizer->Add(row, 0, wxALL, 2);
    sizer->Add(list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    TraceBar* trace = &bar;
    // The presenter is told that a list exists, and told again when the list is destroyed; the
    // sender is checked there, as destroy events of child windows arrive too.
    trace->setHasList(true);
    list->Bind(wxEVT_DESTROY, [trace, list](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == list) trace->setHasList(false);
        e.Skip();
    });
    // The three buttons and the count field are enabled or disabled together, by the presenter's
    // one answer, before the list is filled.
    render = [trace, list, get, count, clear, options] {
        for (wxWindow* w : {static_cast<wxWindow*>(get), static_cast<wxWindow*>(count), static_cast<wxWindow*>(clear),
                            static_cast<wxWindow*>(options)})
            w->Enable(trace->buttonsEnabled());
        list->refill();
    };
    // Every change of the field goes to the presenter as it is typed, not only when "Get Frames:"
    // is pressed.
    count->Bind(wxEVT_TEXT,
                [trace, count](wxCommandEvent&) { trace->setFrameCountText(count->GetValue().utf8_string()); });
    get->Bind(wxEVT_BUTTON, [trace, count](wxCommandEvent&) {
        // Shown until the handler returns, so for as long as the presenter fetches the frames.
        wxBusyCursor busy;
        trace->getFrames(count->GetValue().utf8_string());
    });
    clear->Bind(wxEVT_BUTTON, [trace](wxCommandEvent&) {
        wxBusyCursor busy;
        trace->clearTrace();
    });
    options->Bind(wxEVT_BUTTON, [trace, options](wxCommandEvent&) {
        // The position is relative to the button, so the menu opens along its lower edge.
        showTraceOptions(options, *trace, wxPoint(0, options->GetSize().y));
    });
    list->Bind(wxEVT_CONTEXT_MENU, [trace, list](wxContextMenuEvent&) {
        // The menu offers the same commands as the "Options" button, so it stays closed while that
        // button is disabled. The default position puts it at the mouse.
        if (trace->buttonsEnabled()) showTraceOptions(list, *trace, wxDefaultPosition);
    });
    list->Bind(wxEVT_LIST_COL_CLICK, [trace, list](wxListEvent& e) {
        wxBusyCursor busy;
        // The list is refilled only when the presenter reports that it sorted.
        if (trace->sortByColumn(e.GetColumn())) list->refill();
    });
    list->Bind(wxEVT_LIST_ITEM_SELECTED,
               [trace](wxListEvent& e) { trace->setSelectedRow(static_cast<int>(e.GetIndex())); });
    // A double click goes to the source line of the row's program counter.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [trace](wxListEvent& e) {
        // rowAddress is given no row, so the activated one is made the selected row first.
        trace->setSelectedRow(static_cast<int>(e.GetIndex()));
        uint32_t address = 0;
        std::string path;
        uint32_t line = 0;
        // The address has to be filled in before the lookup uses it, which the order of the two
        // calls ensures. When the row has no address, or no source line belongs to it, the double
        // click does nothing.
        if (trace->rowAddress(address) && getSourceLineOfAddress(address, path, line))
            DebugAccess::current().showSourceLine(path, static_cast<int>(line));
    });
}

}  // namespace

// Picks the builder by the presenter's actual type. For any other type it returns false with panel
// and render untouched, so the caller can tell that no pane was made; after true, render is set
// and ready to be called.
bool fillMoreDebugPane(wxPanel* panel, BaseDebugBar& bar, std::function<void()>& render) {
    if (auto* l = dynamic_cast<LocalsBar*>(&bar)) fillLocalsPane(panel, *l, render);
    else if (auto* s = dynamic_cast<SpecialFunctionRegBar*>(&bar)) fillSfrPane(panel, *s, render);
    else if (auto* y = dynamic_cast<SymbolsBar*>(&bar)) fillSymbolsPane(panel, *y, render);
    else if (auto* u = dynamic_cast<UartBar*>(&bar)) fillUartPane(panel, *u, render);
    else if (auto* t = dynamic_cast<TraceBar*>(&bar)) fillTracePane(panel, *t, render);
    else return false;
    return true;
}
