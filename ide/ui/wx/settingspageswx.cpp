/*
 * Builds the settings windows of the linker, Tavik and Norb pages, one class for each page type
 * over a shared base that ties controls to presenter fields. A user action runs one cycle:
 * gather() copies the controls into the page, the page's handler changes its state, and show()
 * copies that state back with visibility and enabling. The lists and trees lie outside the bound
 * controls and are filled from the page in showMore(), some of them rebuilt whole. A constructor
 * creates its controls first and calls show() last, so the page object must be ready before its
 * window and must outlive it. The factory at the end picks the window for a page, and the install
 * function registers the pages and the host that runs the directives dialog.
 */
#include "settingspageswx.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "featurepages.h"
#include "linkerpages.h"
#include "linkoutputpages.h"

namespace {

// Both ways go through UTF-8. FromUTF8 gives an empty string for invalid input, and c_str() ends
// the text at the first NUL byte.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// Marks of the check-mark trees.
const char* const kTicked = "\u2611 ";
// wx() decodes these literals as UTF-8, so the compiler's execution character set has to be UTF-8
// for the marks to appear.
const char* const kEmpty = "\u2610 ";
// The mark becomes part of the item's label, so a click on the mark passes the trees' hit test for
// the label just as a click on the name does.
std::string marked(bool on, const std::string& text) { return (on ? kTicked : kEmpty) + text; }

// A page window whose controls are bound one by one to presenter fields of
// several kinds; lists and trees are filled by the page's own show step.
class FeaturePageWindow : public SettingsPageWindow {
public:
    // The base gets an empty field table, so it binds nothing itself and the helpers below do all
    // the binding. Its sizer becomes m_column, which the helpers use unchecked, so the base
    // constructor has to have set one.
    FeaturePageWindow(wxWindow* parent, ToolSettingsPage& page)
        : SettingsPageWindow(parent, page, {}), m_page(page), m_column(GetSizer()) {}

    // The type of the control decides which field is written. Radio buttons are not read here:
    // their handlers write the page's state, and show() reads it back through radioState.
    void gather() override {
        for (Binding& b : m_bindings) {
            if (auto* box = dynamic_cast<wxCheckBox*>(b.window)) {
                if (b.flag) *b.flag = box->GetValue();
                // A number field behind a check box is stored as exactly 1 or 0, so another
                // nonzero value shows as ticked and comes back as 1.
                if (b.number) *b.number = box->GetValue() ? 1 : 0;
            } else if (auto* text = dynamic_cast<wxTextCtrl*>(b.window)) {
                if (b.text) *b.text = std8(text->GetValue());
            } else if (auto* choice = dynamic_cast<wxChoice*>(b.window)) {
                // With nothing selected GetSelection() returns -1 (wxNOT_FOUND), and that goes
                // into the list's selected field unchanged.
                if (b.list) b.list->selected = choice->GetSelection();
            }
        }
        // Runs after the bound controls were read, so an override sees their new values in the
        // page.
        gatherMore();
    }
    // Copies the page's state into the controls. m_showing stops a nested call and makes the
    // handlers ignore events that arise while controls are being filled.
    void show() override {
        if (m_showing) return;
        m_showing = true;
        for (Binding& b : m_bindings) {
            if (auto* box = dynamic_cast<wxCheckBox*>(b.window)) {
                if (b.flag) box->SetValue(*b.flag);
                if (b.number) box->SetValue(*b.number != 0);
            } else if (auto* text = dynamic_cast<wxTextCtrl*>(b.window)) {
                // Text is replaced only when it differs, because setting it again would move the
                // insertion point. ChangeValue, unlike SetValue, sends no text event.
                if (b.text && std8(text->GetValue()) != *b.text) text->ChangeValue(wx(*b.text));
            } else if (auto* choice = dynamic_cast<wxChoice*>(b.window)) {
                wxArrayString items;
                for (const std::string& e : b.list->entries) items.Add(wx(e));
                // Set() drops the current selection, so the entries are replaced only when they
                // changed, and the selection has to be set after them.
                if (choice->GetStrings() != items) choice->Set(items);
                choice->SetSelection(b.list->selected);
            } else if (auto* radio = dynamic_cast<wxRadioButton*>(b.window)) {
                if (b.radioState) radio->SetValue(b.radioState());
            }
            // Bindings without a value, such as buttons, still pass through here, which is why the
            // helpers register them. The label follows its control so that neither is left on the
            // page alone.
            b.window->Show(m_page.isShown(b.id));
            b.window->Enable(m_page.isEnabled(b.id));
            if (b.label) {
                b.label->Show(m_page.isShown(b.id));
                b.label->Enable(m_page.isEnabled(b.id));
            }
        }
        // Lists are filled while m_showing is still set. Layout comes after, because showing or
        // hiding controls changes the space the others get.
        showMore();
        Layout();
        m_showing = false;
    }

protected:
    // One control with its label and the place its value lives. Pointers that do not apply stay
    // null; for a check box the callers set either flag or number. The pointers reach into the
    // page and are not owned.
    struct Binding {
        int id = 0;
        wxWindow* window = nullptr;
        wxWindow* label = nullptr;
        bool* flag = nullptr;
        int* number = nullptr;
        std::string* text = nullptr;
        ChoiceList* list = nullptr;
        std::function<bool()> radioState;
    };
    // Hooks for controls without a Binding, chiefly lists and trees. They can run before the
    // derived constructor has created its list, so the overrides test their pointers for null
    // first.
    virtual void gatherMore() {}
    virtual void showMore() {}

    // The sizer new controls go into: the page's column or a group box.
    wxSizer* target() { return m_group ? m_group : m_column; }
    // Group boxes do not nest: a new box goes into the page's column even if another group is
    // still open, and it then becomes the target for later controls.
    void beginGroup(const char* caption) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        m_column->Add(box, 0, wxEXPAND | wxALL, 4);
        m_group = box;
    }
    void endGroup() { m_group = nullptr; }
    // Controls inside a group box are made children of the static box itself, as wxWidgets
    // advises. Outside a group the cast of the null m_group gives null, and the page window is the
    // parent.
    wxWindow* parentWindow() {
        auto* box = dynamic_cast<wxStaticBoxSizer*>(m_group);
        return box ? static_cast<wxWindow*>(box->GetStaticBox()) : this;
    }
    // An indent widens the border on the sides named in the flags: 20 gives 4 + 20 = 24 in place
    // of 4. The item is looked up in target(), so this must happen before the group changes.
    void add(wxWindow* window, int proportion = 0, int indent = 0) {
        target()->Add(window, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
        if (indent) target()->GetItem(window)->SetBorder(4 + indent);
    }
    // Reads the controls, runs the handler and shows the result.
    std::function<void()> act(std::function<void()> handler) {
        // The handler is copied into the closure, which the control keeps after the building call
        // has returned. Gathering first lets the handler see what the user just entered; an empty
        // handler still leads to gather and show.
        return [this, handler] {
            if (m_showing) return;
            gather();
            if (handler) handler();
            show();
        };
    }
    // Pass either flag or number and leave the other null. The handler runs after the new state
    // has been stored, so it can read the field directly.
    wxCheckBox* check(int id, const char* caption, bool* flag, int* number, std::function<void()> on = {},
                      int indent = 0) {
        auto* box = new wxCheckBox(parentWindow(), id, wx(caption));
        box->Bind(wxEVT_CHECKBOX, [f = act(on)](wxCommandEvent&) { f(); });
        add(box, 0, indent);
        Binding b;
        b.id = id, b.window = box, b.flag = flag, b.number = number;
        m_bindings.push_back(b);
        return box;
    }
    // The state function answers whether this button is the chosen one, and the handler has to
    // make that answer change. Pass first for the button that opens a set: wxRB_GROUP separates it
    // from the radio buttons before it.
    wxRadioButton* radio(int id, const char* caption, std::function<bool()> state, std::function<void()> on,
                         bool first = false) {
        auto* r = new wxRadioButton(parentWindow(), id, wx(caption), wxDefaultPosition, wxDefaultSize,
                                    first ? wxRB_GROUP : 0);
        r->Bind(wxEVT_RADIOBUTTON, [f = act(on)](wxCommandEvent&) { f(); });
        add(r);
        Binding b;
        b.id = id, b.window = r, b.radioState = std::move(state);
        m_bindings.push_back(b);
        return r;
    }
    // The text is stored when the edit loses focus, not on each keystroke. The string is bound by
    // address, so it must outlive the window.
    wxTextCtrl* edit(int id, const char* caption, std::string& text, std::function<void()> leave = {}) {
        wxStaticText* label = caption ? new wxStaticText(parentWindow(), wxID_ANY, wx(caption)) : nullptr;
        if (label) add(label);
        auto* t = new wxTextCtrl(parentWindow(), id);
        t->Bind(wxEVT_KILL_FOCUS, [this, leave](wxFocusEvent& e) {
            // Skip lets the native control finish its own focus handling, which it needs even when
            // the rest is ignored.
            e.Skip();
            if (m_showing) return;
            gather();
            // The comma keeps both calls under the condition: without a leave handler the text is
            // stored but the page is not shown again.
            if (leave) leave(), show();
        });
        add(t);
        Binding b;
        b.id = id, b.window = t, b.label = label, b.text = &text;
        m_bindings.push_back(b);
        return t;
    }
    // The list is bound by address, and show() reads its entries afresh, so the page may change
    // them later without creating the control again.
    wxChoice* choice(int id, const char* caption, ChoiceList& list, std::function<void()> on = {}) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(parentWindow(), wxID_ANY, wx(caption));
        auto* c = new wxChoice(parentWindow(), id, wxDefaultPosition, wxSize(200, -1));
        c->Bind(wxEVT_CHOICE, [f = act(on)](wxCommandEvent&) { f(); });
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(c, 0);
        target()->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, 4);
        Binding b;
        b.id = id, b.window = c, b.label = label, b.list = &list;
        m_bindings.push_back(b);
        return c;
    }
    // The binding carries no value, only the id, the button and its optional label, so that show()
    // can hide or disable them together.
    wxButton* button(int id, const char* label, const char* caption, std::function<void()> on) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* text = label ? new wxStaticText(parentWindow(), wxID_ANY, wx(label)) : nullptr;
        if (text) row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        auto* b = new wxButton(parentWindow(), id, wx(caption));
        b->Bind(wxEVT_BUTTON, [f = act(on)](wxCommandEvent&) { f(); });
        row->Add(b, 0);
        target()->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, 4);
        Binding bound;
        bound.id = id, bound.window = b, bound.label = text;
        m_bindings.push_back(bound);
        return b;
    }
    // Applies the page's visibility and enabling to a window that has no Binding; the showMore()
    // steps call it for their lists and trees.
    void enableFrom(wxWindow* window, int id) {
        window->Show(m_page.isShown(id));
        window->Enable(m_page.isEnabled(id));
    }

    // The base keeps its own reference private, so this one gives the derived windows access to
    // the page.
    ToolSettingsPage& m_page;
    wxSizer* m_column;
    wxSizer* m_group = nullptr;
    std::vector<Binding> m_bindings;
    // True while show() runs. Event handlers test it so that filling the controls is not taken for
    // user input.
    bool m_showing = false;
};

// Offers generated linker commands in one box and an existing file in the other; createNew decides
// which radio button is marked.
class CommandsWindow : public FeaturePageWindow {
public:
    // The lambdas capture the page that p refers to, not the parameter itself, so they stay valid
    // after the constructor for as long as the page lives. The same holds for the other page
    // windows.
    CommandsWindow(wxWindow* parent, LinkCommandsPage& p) : FeaturePageWindow(parent, p), m_p(p) {
        choice(IDC_LINKCMD_CONFIG, "Link Configuration: ", p.configList, [&p] { p.OnLinkConfigSelChange(); });
        beginGroup("");
        radio(
            IDC_LINKCMD_GENERATE, "Always Generate From Settings", [&p] { return p.createNew; },
            [&p] { p.OnAlwaysGenerate(); }, true);
        check(
            IDC_LINKCMD_ADD_DIRECTIVES, "Additional Directives", nullptr, &p.useAddDirectives,
            [&p] { p.OnAdditionalDirectives(); }, 20);
        button(IDC_LINKCMD_EDIT, nullptr, "Edit...", [&p] { p.OnEditDirectives(); });
        endGroup();
        beginGroup("");
        // This button sits in another box than its counterpart. After a click show() sets both
        // from createNew, one from the value and the other from its negation.
        radio(
            IDC_LINKCMD_EXISTING, "Use Existing", [&p] { return !p.createNew; }, [&p] { p.OnUseExisting(); });
        edit(IDC_LINKCMD_FILE, nullptr, p.linkCtlFile);
        button(IDC_LINKCMD_BROWSE, nullptr, "...", [&p] { p.OnBrowse(); });
        endGroup();
        show();
    }

private:
    LinkCommandsPage& m_p;
};

// Shows the address spaces as rows of mark, name and ranges. List row i stands for m_p.rows[i],
// and both directions rely on that order.
class SpacesWindow : public FeaturePageWindow {
public:
    SpacesWindow(wxWindow* parent, LinkAddressSpacesPage_List& p) : FeaturePageWindow(parent, p), m_p(p) {
        m_list = new wxDataViewListCtrl(this, IDC_SPACES_LIST, wxDefaultPosition, wxSize(-1, 260));
        // The in-use mark only in rows whose space has the option; a click
        // on it flips it.
        m_list->AppendTextColumn("", wxDATAVIEW_CELL_INERT, 30, wxALIGN_CENTER);
        // As wide as its title with the header's margins, whatever the font.
        m_list->AppendTextColumn("Space Name", wxDATAVIEW_CELL_INERT,
                                 std::max(100, m_list->GetTextExtent("Space Name").x + 40));
        // The one column the user can edit. gatherMore() reads it by its index 2, so a column
        // inserted before it means changing that index too.
        m_list->AppendTextColumn("Address Ranges", wxDATAVIEW_CELL_EDITABLE, 240);
        m_column->Add(m_list, 1, wxEXPAND | wxALL, 4);
        // Mouse events arrive at the list's inner window, not at the control, so the handler is
        // bound there.
        m_list->GetMainWindow()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            e.Skip();
            wxDataViewItem item;
            wxDataViewColumn* column = nullptr;
            m_list->HitTest(e.GetPosition(), item, column);
            const int row = item.IsOk() ? m_list->ItemToRow(item) : -1;
            // Leaves clicks below the last row or outside the first displayed column to the list's
            // own handling.
            if (row < 0 || !column || m_list->GetColumnPosition(column) != 0) return;
            // show() rebuilds the rows from the page, so ranges edited in the list must be stored
            // first or they would be lost.
            gather();
            auto& r = m_p.rows.at(std::size_t(row));
            if (!r.hasInUse) return;
            r.inUse = !r.inUse;
            // Rebuilding deletes the very row under the mouse, so it waits until the list has
            // finished with this click.
            CallAfter([this] { show(); });
        });
        show();
    }
    void gatherMore() override {
        // While the counts differ the list does not yet match the page: with 3 rows in the page
        // and 2 in the list, reading by index would run past the list's end. The page's ranges are
        // then left as they are.
        if (!m_list || std::size_t(m_list->GetItemCount()) != m_p.rows.size()) return;
        for (std::size_t i = 0; i < m_p.rows.size(); ++i) {
            auto& row = m_p.rows[i];
            row.ranges = std8(m_list->GetTextValue(unsigned(i), 2));
        }
    }
    void showMore() override {
        if (!m_list) return;
        m_list->DeleteAllItems();
        for (const auto& row : m_p.rows) {
            wxVector<wxVariant> values;
            // A row without the option gets an empty cell, which sets it apart from one that has
            // the option switched off.
            values.push_back(wxVariant(wx(row.hasInUse ? (row.inUse ? "\u2611" : "\u2610") : "")));
            values.push_back(wxVariant(wx(row.name)));
            values.push_back(wxVariant(wx(row.ranges)));
            m_list->AppendItem(values);
        }
        m_list->Enable(m_p.isEnabled(IDC_SPACES_LIST));
    }

private:
    LinkAddressSpacesPage_List& m_p;
    wxDataViewListCtrl* m_list = nullptr;
};

class WarningsWindow : public FeaturePageWindow {
public:
    WarningsWindow(wxWindow* parent, LinkWarningsPage& p) : FeaturePageWindow(parent, p) {
        check(IDC_WARN_ALL_FATAL, "Treat All Warnings as Fatal", nullptr, &p.warnIsFatal,
              [&p] { p.OnTreatAllWarningsAsFatal(); });
        // The empty handler still gives the full cycle of gather and show. The indent of 20 sets
        // this option under the one above.
        check(IDC_WARN_UNDEF_FATAL, "Treat Undefined Symbols as Fatal", nullptr, &p.undefIsFatal, {}, 20);
        check(IDC_WARN_OVERLAP, "Warn on Segment Overlap", nullptr, &p.warnOverlap);
        show();
    }
};

class OutputWindow : public FeaturePageWindow {
public:
    OutputWindow(wxWindow* parent, LinkOutputPage& p) : FeaturePageWindow(parent, p), m_p(p) {
        edit(IDC_OUT_FILE, "Output File Name:", p.outputFile, [&p] { p.onOutputFileKillFocus(); });
        check(IDC_OUT_MAP, "Generate Map File", nullptr, &p.map, [&p] { p.onMapClicked(); });
        add(new wxStaticText(this, wxID_ANY, "Sort Symbols By:"), 0, 20);
        // Gathering skips radio buttons, so each handler writes both numbers itself. Sorting by
        // name gives 1 and 0, by address 0 and 1, which leaves one of the pair marked.
        radio(
            IDC_OUT_SORT_NAME, "Name", [&p] { return p.sortByName != 0; },
            [&p] { p.sortByName = 1, p.sortByAddress = 0; }, true);
        radio(
            IDC_OUT_SORT_ADDRESS, "Address", [&p] { return p.sortByAddress != 0; },
            [&p] { p.sortByName = 0, p.sortByAddress = 1; });
        check(
            IDC_OUT_RELIST, "Show Absolute Addresses in Assembly Listings", nullptr, &p.relist,
            [&p] { p.onRelistClicked(); }, 20);
        add(new wxStaticText(this, wxID_ANY, "Executable Formats:"));
        m_formats = new wxCheckListBox(this, IDC_OUT_FORMATS, wxDefaultPosition, wxSize(-1, 70));
        // The names are added only here; later steps just set or read the ticks by index. The
        // page's format rows must therefore keep their number and order while this window exists.
        for (const auto& row : p.formatRows) m_formats->Append(wx(row.name));
        m_formats->Bind(wxEVT_CHECKLISTBOX, [this, f = act([&p] { p.onFormatsChanged(); })](wxCommandEvent&) { f(); });
        add(m_formats, 1);
        check(IDC_OUT_PADHEX, "Fill Unused Hex File Bytes with 0xFF", nullptr, &p.padHex);
        choice(IDC_OUT_HEXLEN, "Maximum Bytes per Hex File Line:", p.hexLength);
        show();
    }
    // Ticks are copied for the whole list before the page's onFormatsChanged() runs, since act()
    // gathers first.
    void gatherMore() override {
        if (!m_formats) return;
        for (std::size_t i = 0; i < m_p.formatRows.size(); ++i)
            m_p.formatRows[i].checked = m_formats->IsChecked(unsigned(i));
    }
    void showMore() override {
        if (!m_formats) return;
        for (std::size_t i = 0; i < m_p.formatRows.size(); ++i)
            m_formats->Check(unsigned(i), m_p.formatRows[i].checked);
        enableFrom(m_formats, IDC_OUT_FORMATS);
    }

private:
    LinkOutputPage& m_p;
    wxCheckListBox* m_formats = nullptr;
};

// Binds the modules button, the startup module choice and the default libraries. It has no list of
// its own, so the base's gather and show do all the work.
class ObjectsWindow : public FeaturePageWindow {
public:
    ObjectsWindow(wxWindow* parent, LinkObjectsLibsPage& p) : FeaturePageWindow(parent, p) {
        button(IDC_OBJ_EDIT, "Additional Object/Library Modules:", "Edit...", [&p] { p.onEditObjLibMods(); });
        beginGroup("C Startup Module");
        radio(
            IDC_OBJ_STANDARD, "Standard", [&p] { return p.standardChecked; }, [&p] { p.onStandardClicked(); }, true);
        radio(
            IDC_OBJ_INCLUDED, "Included In Project", [&p] { return p.includedChecked; },
            [&p] { p.onIncludedClicked(); });
        check(IDC_OBJ_STARTUP_CMDS, "Use Standard Startup Linker Commands", nullptr, &p.startupLinkCmds, {}, 20);
        endGroup();
        beginGroup("Use Default Libraries");
        check(IDC_OBJ_CRUNTIME, "C Runtime Library", nullptr, &p.useCRuntime, [&p] { p.onCRuntimeClicked(); });
        choice(IDC_OBJ_FPLIB, "Floating Point Library:", p.fpLib);
        check(IDC_OBJ_NORB, "Tarvane Standard Library (Peripheral Support)", nullptr, &p.useNorb,
              [&p] { p.onNorbClicked(); });
        endGroup();
        show();
    }
};

// Shows components with their features as a tree with marks in the item text. The tree is rebuilt
// on each show, and m_items translates its items back to indices.
class TavikWindow : public FeaturePageWindow {
public:
    TavikWindow(wxWindow* parent, TavikPage& p) : FeaturePageWindow(parent, p), m_p(p) {
        check(IDC_TAVIK_ENABLE, "Enable &Tavik", &p.enabled, nullptr, [&p] { p.onEnableClicked(); });
        beginGroup("Tavik Configuration");
        radio(
            IDC_TAVIK_PI, "Debug PI", [&p] { return p.debugPi; }, [&p] { p.debugPi = true, p.onDebugVariantClicked(); },
            true);
        radio(
            IDC_TAVIK_NPI, "Debug NPI", [&p] { return !p.debugPi; },
            [&p] { p.debugPi = false, p.onDebugVariantClicked(); });
        check(IDC_TAVIK_MINI, "Use Tavik Mini Configurations", &p.mini, nullptr, [&p] { p.onMiniClicked(); });
        endGroup();
        beginGroup("Tavik Components");
        m_tree = new wxTreeCtrl(parentWindow(), IDC_TAVIK_TREE, wxDefaultPosition, wxSize(-1, 220),
                                wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
        // Activation, by Enter or a double click, takes the same path as a click on a label.
        m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) { clicked(e.GetItem()); });
        m_tree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            int flags = 0;
            const wxTreeItemId item = m_tree->HitTest(e.GetPosition(), flags);
            // Only the label counts, so a click on the expander just opens or closes the branch.
            // Skip then lets the tree do its own handling.
            if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL)) clicked(item);
            e.Skip();
        });
        m_group->Add(m_tree, 1, wxEXPAND | wxALL, 4);
        endGroup();
        show();
    }
    void showMore() override {
        if (!m_tree) return;
        m_tree->DeleteAllItems();
        const wxTreeItemId root = m_tree->AddRoot("");
        // The old ids died with the deleted items, so the table is emptied and filled again in
        // step with the tree. A first component with two features gives the pairs (0, -1), (0, 0)
        // and (0, 1).
        m_items.clear();
        for (std::size_t c = 0; c < m_p.tree.size(); ++c) {
            const auto& component = m_p.tree[c];
            const wxTreeItemId node = m_tree->AppendItem(root, wx(component.name));
            m_items.push_back({node, int(c), -1});
            for (std::size_t f = 0; f < component.features.size(); ++f)
                m_items.push_back(
                    {m_tree->AppendItem(node, wx(marked(component.features[f].checked, component.features[f].name))),
                     int(c), int(f)});
            m_tree->Expand(node);
        }
        enableFrom(m_tree, IDC_TAVIK_TREE);
    }

private:
    // Maps a tree item to its place in the page's tree; feature is -1 for the component's own
    // node.
    struct Item {
        wxTreeItemId id;
        int component, feature;
    };
    // A component node matches no entry with a feature of 0 or more, so clicking it changes
    // nothing.
    void clicked(const wxTreeItemId& id) {
        if (m_showing || !m_tree->IsEnabled()) return;
        for (const Item& item : m_items)
            if (item.id == id && item.feature >= 0) {
                // The indices are copied because the call runs later, when m_items may have been
                // rebuilt. It is deferred so that a rebuild cannot delete the item while the tree
                // still handles the click. The page is called directly, without act()'s gather and
                // show.
                const int c = item.component, f = item.feature;
                CallAfter([this, c, f] { m_p.onTreeClick(c, f); });
                return;
            }
    }
    TavikPage& m_p;
    wxTreeCtrl* m_tree = nullptr;
    std::vector<Item> m_items;
};

// Shows the ports as a check list and the uarts as a tree with marked labels. Clicks in either go
// straight to the page by index, after the current event.
class NorbWindow : public FeaturePageWindow {
public:
    NorbWindow(wxWindow* parent, NorbPage& p) : FeaturePageWindow(parent, p), m_p(p) {
        check(IDC_NORB_USE, "Include Norb (Peripheral Support)", &p.useNorb, nullptr, [&p] { p.onUseNorbClicked(); });
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(new wxStaticText(this, wxID_ANY, "Ports:"), 0, wxBOTTOM, 2);
        m_ports = new wxCheckListBox(this, IDC_NORB_PORTS, wxDefaultPosition, wxSize(140, 200));
        m_ports->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
            if (m_showing) return;
            const int index = e.GetInt();
            // The tick is read now and handed on by value, since a refresh before the deferred
            // call could rebuild the list.
            const bool on = m_ports->IsChecked(unsigned(index));
            CallAfter([this, index, on] { m_p.onPortChanged(index, on); });
        });
        left->Add(m_ports, 1, wxEXPAND);
        auto* right = new wxBoxSizer(wxVERTICAL);
        right->Add(new wxStaticText(this, wxID_ANY, "Uarts:"), 0, wxBOTTOM, 2);
        m_uarts = new wxTreeCtrl(this, IDC_NORB_UARTS, wxDefaultPosition, wxSize(260, 200),
                                 wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
        m_uarts->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            int flags = 0;
            const wxTreeItemId item = m_uarts->HitTest(e.GetPosition(), flags);
            if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL)) clicked(item);
            e.Skip();
        });
        // Refusing to collapse keeps the child option of a uart in view; showMore() expands the
        // nodes when it builds them.
        m_uarts->Bind(wxEVT_TREE_ITEM_COLLAPSING, [](wxTreeEvent& e) { e.Veto(); });
        right->Add(m_uarts, 1, wxEXPAND);
        row->Add(left, 0, wxEXPAND | wxALL, 4);
        row->Add(right, 1, wxEXPAND | wxALL, 4);
        m_column->Add(row, 1, wxEXPAND);
        show();
    }
    void showMore() override {
        if (!m_ports || !m_uarts) return;
        m_ports->Clear();
        for (std::size_t i = 0; i < m_p.ports.size(); ++i) {
            m_ports->Append(wx(m_p.ports[i].name));
            m_ports->Check(unsigned(i), m_p.ports[i].checked);
        }
        m_uarts->DeleteAllItems();
        m_items.clear();
        const wxTreeItemId root = m_uarts->AddRoot("");
        for (std::size_t i = 0; i < m_p.uarts.size(); ++i) {
            const auto& uart = m_p.uarts[i];
            const wxTreeItemId node = m_uarts->AppendItem(root, wx(marked(uart.checked, uart.text)));
            // A uart gets one entry, and a second with pram set if it has that option. With the
            // option on uart 0 but not on uart 1 the entries are (0, false), (0, true) and (1,
            // false).
            m_items.push_back({node, int(i), false});
            if (uart.hasPram)
                m_items.push_back(
                    {m_uarts->AppendItem(node, wx(marked(uart.pramChecked, kPlaceIsrIntoPram))), int(i), true});
            m_uarts->Expand(node);
        }
        enableFrom(m_ports, IDC_NORB_PORTS);
        enableFrom(m_uarts, IDC_NORB_UARTS);
    }

private:
    struct Item {
        wxTreeItemId id;
        int uart;
        bool pram;
    };
    // Unlike the component tree, both levels can be clicked here: the pram field decides whether
    // the option or the uart itself is meant.
    void clicked(const wxTreeItemId& id) {
        if (m_showing || !m_uarts->IsEnabled()) return;
        for (const Item& item : m_items)
            if (item.id == id) {
                const int index = item.uart;
                const bool pram = item.pram;
                CallAfter([this, index, pram] { pram ? m_p.onPramClicked(index) : m_p.onUartClicked(index); });
                return;
            }
    }
    NorbPage& m_p;
    wxCheckListBox* m_ports = nullptr;
    wxTreeCtrl* m_uarts = nullptr;
    std::vector<Item> m_items;
};

// Edits the text of the directives dialog in a modal window. The text is written back only on OK,
// so Cancel leaves it as it was.
class DirectivesWindow : public wxDialog {
public:
    explicit DirectivesWindow(LinkerDirectivesDlg& dialog)
        : wxDialog(nullptr, wxID_ANY, "Additional Linker Directives", wxDefaultPosition, wxSize(520, 380),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_dialog(dialog) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "");
        box->Add(new wxStaticText(box->GetStaticBox(), 1680,
                                  "The options below provide limited customization of the linker command file "
                                  "generated for this build configuration."),
                 0, wxEXPAND | wxALL, 4);
        box->Add(new wxStaticText(box->GetStaticBox(), 1682,
                                  "Text entered below will be inserted without modification into the linker command "
                                  "file."),
                 0, wxEXPAND | wxALL, 4);
        column->Add(box, 0, wxEXPAND | wxALL, 6);
        // The box's own line breaks are line feeds; the dialog's text keeps
        // the carriage returns it was given.
        m_text = new wxTextCtrl(this, 1243, wx(boxText(dialog.text)), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
        column->Add(m_text, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
        column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 6);
        SetSizer(column);
    }
    // Returns true if the user confirmed. Each line feed from the box becomes CR LF, so "a\nb" is
    // stored as "a\r\nb"; this is the counterpart of boxText().
    bool run() {
        if (ShowModal() != wxID_OK) return false;
        std::string text = std8(m_text->GetValue());
        std::string out;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        m_dialog.text = out;
        return true;
    }

private:
    // The box shows line feeds: each CR LF of the dialog's text is one.
    static std::string boxText(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Drops a carriage return only when a line feed follows: "a\r\nb" becomes "a\nb",
            // while a lone or final carriage return stays. The length test keeps the look ahead
            // inside the string.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += text[i];
        }
        return out;
    }
    LinkerDirectivesDlg& m_dialog;
    wxTextCtrl* m_text = nullptr;
};

}  // namespace

// Creates the window that fits the page's dynamic type, or returns null for a page of another
// kind, which the caller has to handle. The parent window owns the result, as usual in wxWidgets.
// The first match wins, so a page type derived from another in this chain would have to be tested
// before it.
SettingsPageWindow* makeFeatureSettingsPageWindow(wxWindow* parent, ToolSettingsPage& page) {
    if (auto* p = dynamic_cast<LinkCommandsPage*>(&page)) return new CommandsWindow(parent, *p);
    if (auto* p = dynamic_cast<LinkAddressSpacesPage_List*>(&page)) return new SpacesWindow(parent, *p);
    if (auto* p = dynamic_cast<LinkWarningsPage*>(&page)) return new WarningsWindow(parent, *p);
    if (auto* p = dynamic_cast<LinkOutputPage*>(&page)) return new OutputWindow(parent, *p);
    if (auto* p = dynamic_cast<LinkObjectsLibsPage*>(&page)) return new ObjectsWindow(parent, *p);
    if (auto* p = dynamic_cast<TavikPage*>(&page)) return new TavikWindow(parent, *p);
    if (auto* p = dynamic_cast<NorbPage*>(&page)) return new NorbWindow(parent, *p);
    return nullptr;
}

// Registers the three sets of pages and gives the directives dialog its host.
void installFeatureSettingsPages() {
    registerLinkerPages();
    registerLinkOutputPages();
    registerFeaturePages();
    // The window is a temporary that lives until the modal run has ended, and the host passes on
    // whether OK was chosen.
    LinkerDirectivesDlg::host = [](LinkerDirectivesDlg& dialog) { return DirectivesWindow(dialog).run(); };
}
