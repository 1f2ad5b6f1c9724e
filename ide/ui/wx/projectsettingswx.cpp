/*
 * Turns the project settings presenters into wx windows. fieldsOf() describes each known page as a
 * list of fields that point into the page, and SettingsPageWindow builds one control per field;
 * gather() copies controls into the page, show() copies the page back, and the page's handlers run
 * between the two. ProjectSettingsWindow sets these pages in a tree and passes its buttons, list
 * and timer on to ToolSettings. Small dialogs for managing configurations follow the same pattern,
 * and installProjectSettingsDialogs() must run before the commands can open any of them. The
 * windows keep references to their presenters, so each presenter has to outlive its window.
 */
#include "projectsettingswx.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "assemblerpage.h"
#include "commandtable.h"
#include "cpages.h"
#include "generalpage.h"
#include "mainframe.h"
#include "settingspageswx.h"
#include "setupwx.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "wxtoolkit.h"

namespace {

// Conversions between the presenters' UTF-8 strings and wx strings. Every text that crosses
// between page and control goes through one of them.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

using F = SettingsField;

// The field keeps the address of the page's own flag, so gather() writes straight into the page.
// An empty change handler is allowed; the window tests it before calling.
F check(int id, const char* caption, bool& flag, std::function<void()> change = {}) {
    F f;
    f.kind = F::CHECK, f.id = id, f.caption = caption, f.flag = &flag, f.onChange = std::move(change);
    return f;
}
// A label id of 0 gives the label no id of its own, and show() then shows and enables it by the
// list's id.
F choice(int id, int label, const char* caption, ChoiceList& list, std::function<void()> change = {}) {
    F f;
    f.kind = F::CHOICE, f.id = id, f.labelId = label, f.caption = caption, f.list = &list;
    f.onChange = std::move(change);
    return f;
}
// The handler runs when the field loses the focus, not at each keystroke, so the page sees a
// finished text.
F edit(int id, const char* caption, std::string& text, std::function<void()> leave = {}) {
    F f;
    f.kind = F::EDIT, f.id = id, f.caption = caption, f.text = &text, f.onChange = std::move(leave);
    return f;
}
// There is no handler: the number reaches the page through gather(), and only if the text parses.
F number(int id, const char* caption, int& n) {
    F f;
    f.kind = F::NUMBER, f.id = id, f.caption = caption, f.number = &n;
    return f;
}
// A button has no bound value, so its label travels inside the caption: "Defines:" and "Edit..."
// become "Defines:|Edit...". The page window splits at the first bar, so a label must not contain
// one.
F button(int id, int label, const char* labelText, const char* caption, std::function<void()> click) {
    F f;
    f.kind = F::BUTTON, f.id = id, f.labelId = label, f.text = nullptr, f.caption = caption;
    f.onChange = std::move(click);
    if (labelText) f.caption = std::string(labelText) + "|" + caption;
    return f;
}
// flag null: the page sets the button itself.
F radio(int id, const char* caption, bool* flag, std::function<void()> click) {
    F f;
    f.kind = F::RADIO, f.id = id, f.caption = caption, f.flag = flag, f.onChange = std::move(click);
    return f;
}

// A group box holding the fields up to groupEnd(), and a line of text.
F group(int id, const char* caption) {
    // Opens a box for the fields that follow. Boxes do not nest: the window remembers one open
    // box, and groupEnd() returns to the page's own column.
    F f;
    f.kind = F::GROUP, f.id = id, f.caption = caption;
    return f;
}
F groupEnd() {
    F f;
    f.kind = F::GROUP_END;
    return f;
}
F text(int id, const char* caption) {
    F f;
    f.kind = F::TEXT, f.id = id, f.caption = caption;
    return f;
}

// Picks the field list by the page's dynamic type. The list's order is the order on the screen.
// The fields and handlers hold raw pointers into the page, so they are good only as long as the
// page lives.
std::vector<F> fieldsOf(ToolSettingsPage& page) {
    if (auto* p = dynamic_cast<GeneralPage*>(&page)) {
        return {
            choice(IDC_GEN_FAMILY, 0, "CPU Family:", p->families, [p] { p->onFamilySelected(); }),
            choice(IDC_GEN_CPU, 0, "CPU:", p->cpus, [p] { p->onCpuSelected(); }),
            button(IDC_GEN_DEVICE_INFO, 0, nullptr, "Device Info", [p] { p->onDeviceInfo(); }),
            check(IDC_GEN_WARN, "Show Warnings", p->showWarnings),
            check(IDC_GEN_DEBUG, "Generate Debug Information", p->debugInfo, [p] { p->onDebugInfoClicked(); }),
            check(IDC_GEN_IGCASE, "Ignore Case of Symbols", p->ignoreCase),
            edit(IDC_GEN_OUTPUTDIR, "Intermediate Files Directory:", p->directory, [p] { p->onOutputDirKillFocus(); }),
            button(IDC_GEN_BROWSE, 0, nullptr, "...", [p] { p->onBrowseOutputDir(); })};
    }
    if (auto* p = dynamic_cast<AssemblerPage*>(&page)) {
        return {
            button(IDC_ASM_INCLUDE_EDIT, IDC_ASM_INCLUDE_LABEL, "Include Directories:", "Edit...",
                   [p] { p->onEditIncludes(); }),
            button(IDC_ASM_DEFINE_EDIT, IDC_ASM_DEFINE_LABEL, "Defines:", "Edit...", [p] { p->onEditDefines(); }),
            check(IDC_ASM_LIST, "Generate Assembly Listing Files (.lst)", p->listing, [p] { p->onListingClicked(); }),
            check(IDC_ASM_LISTMAC, "Expand Macros", p->expandMacros),
            number(IDC_ASM_PAGEWIDTH, "Page Width:", p->pageWidth),
            number(IDC_ASM_PAGELEN, "Page Length:", p->pageLength),
            check(IDC_ASM_SDIOPT, "Jump Optimization", p->jumpOptimization),
            choice(IDC_ASM_MAXBRANCH, IDC_ASM_MAXBRANCH_LABEL, "Max Branch:", p->maxBranch)};
    }
    if (auto* p = dynamic_cast<CodeGenPage*>(&page)) {
        // Makes a click handler for one preset. The returned lambda copies the page pointer and
        // the preset, so it stays valid after this function and its locals are gone.
        auto preset = [p](CodeGenPage::Preset which) { return [p, which] { p->onPresetClicked(which); }; };
        // The four buttons show the page's one preset (set after show).
        auto presetRadio = [&](int id, const char* caption, CodeGenPage::Preset which) {
            // The page holds one preset value instead of four flags, so there is nothing for
            // gather() to write; the page changes only through the click handler.
            return radio(id, caption, nullptr, preset(which));
        };
        return {presetRadio(IDC_CG_SAFEST, "Safest", CodeGenPage::SAFEST),
                presetRadio(IDC_CG_SMALLDEBUG, "Small And Debuggable", CodeGenPage::SMALL_DEBUG),
                presetRadio(IDC_CG_SMALLEST, "Smallest Possible", CodeGenPage::SMALLEST),
                presetRadio(IDC_CG_USER, "User Defined", CodeGenPage::USER_DEFINED),
                choice(IDC_CG_OPTSPEED, IDC_CG_OPTSPEED_LABEL, "Optimize For:", p->optimizeFor),
                check(IDC_CG_REDUCEOPT, "Limit Optimizations for Easier Debugging", p->reduceOpt,
                      [p] { p->onReduceOptClicked(); }),
                choice(IDC_CG_RUNTIME, IDC_CG_RUNTIME_LABEL, "Use Run-time Library:", p->runTime,
                       [p] { p->onRunTimeSelected(); }),
                choice(IDC_CG_MODEL, IDC_CG_MODEL_LABEL, "Memory Model:", p->models),
                choice(IDC_CG_FRAMES, IDC_CG_FRAMES_LABEL, "Frames:", p->frames),
                choice(IDC_CG_PARAMS, IDC_CG_PARAMS_LABEL, "Parameter Passing:", p->parameters)};
    }
    if (auto* p = dynamic_cast<ListingPage*>(&page)) {
        return {check(IDC_LIS_LIST, "Generate C Listing Files (.lis)", p->cListing, [p] { p->onCListingClicked(); }),
                check(IDC_LIS_LISTINC, "With Include Files", p->withIncludes),
                check(IDC_LIS_KEEPASM, "Generate Assembly Source Code", p->asmSource),
                check(IDC_LIS_KEEPLST, "Generate Assembly Listing Files (.lst)", p->asmListing,
                      [p] { p->onAsmListingClicked(); }),
                check(IDC_LIS_EXPMAC, "Expand Macros", p->expandMacros)};
    }
    if (auto* p = dynamic_cast<PreprocessPage*>(&page)) {
        return {button(1246, 0, "Preprocessor Definitions:", "Edit...", [p] { p->onEditDefines(); }),
                button(1264, 0, "Standard Include Path:", "Edit...", [p] { p->onEditStandardIncludes(); }),
                button(1265, 0, "User Include Path:", "Edit...", [p] { p->onEditUserIncludes(); })};
    }
    if (auto* p = dynamic_cast<CAdvancedPage*>(&page)) {
        // Register variables have both a check box and a list here. Both controls are created, and
        // show() asks the page about each id, so the page decides which of them can be seen.
        return {check(IDC_ADV_REGVAR_CHECK, "Use Register Variables", p->regvar, [p] { p->onRegVarClicked(); }),
                choice(IDC_ADV_REGVAR, IDC_ADV_REGVAR_LABEL, "Use Register Variables:", p->regvarList,
                       [p] { p->onRegVarSelected(); }),
                check(IDC_ADV_GENPRINTF, "Generate Printfs Inline", p->genPrintf),
                check(IDC_ADV_MODSECT, "Distinct Code Segment for Each Module", p->modSect),
                choice(IDC_ADV_CHARTYPE, IDC_ADV_CHARTYPE_LABEL, "Default Type of Char:", p->charType),
                choice(IDC_ADV_BFPACK, IDC_ADV_BFPACK_LABEL, "Bit-field Packing:", p->bfPack),
                group(IDC_ADV_PADBRANCH_FRAME, "Pad Branch"),
                text(0, "Insert NOPS to improve Debugger breakpoints"),
                radio(IDC_ADV_PAD_ON, "On", &p->padOn, [p] { p->onPadBranchClicked(IDC_ADV_PAD_ON); }),
                radio(IDC_ADV_PAD_OFF, "Off", &p->padOff, [p] { p->onPadBranchClicked(IDC_ADV_PAD_OFF); }),
                radio(IDC_ADV_PAD_TIED, "Tied to reduced optimization", &p->padTied,
                      [p] { p->onPadBranchClicked(IDC_ADV_PAD_TIED); }),
                groupEnd()};
    }
    if (auto* p = dynamic_cast<CDeprecatedPage*>(&page)) {
        return {check(IDC_DEP_PROMOTE, "Disable ANSI Promotions", p->disablePromotions),
                check(IDC_DEP_CONST, "Place Const Variables in ROM", p->constInRom)};
    }
    if (auto* p = dynamic_cast<LibrarianPage*>(&page))
        return {edit(IDC_LIB_OUTFILE, "Output file Name:", p->outputFile, [p] { p->onOutputFileKillFocus(); })};
    // A page of any other type gets no fields, so its window is an empty panel.
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------
SettingsPageWindow::SettingsPageWindow(wxWindow* parent, ToolSettingsPage& page, std::vector<SettingsField> fields)
    : wxPanel(parent), m_page(page) {
    // Each field becomes one row and one entry in m_bound, in the same order. The handlers capture
    // m_bound.size() before the entry is added, which is the index it is about to get. An index
    // stays right while the vector grows; a pointer to the entry would not.
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The sizer and window new controls go into: the page, or the group box
    // a GROUP field opened.
    wxSizer* into = column;
    // Controls inside a box are children of the static box, not of the panel, so the owner changes
    // together with the sizer.
    wxWindow* owner = this;
    int group = 0;
    std::vector<wxStaticText*> labels;
    for (SettingsField& f : fields) {
        if (f.kind == F::GROUP) {
            // The box is entered in m_bound like a control, so show() can hide or disable it by
            // its id and control() can find it.
            auto* box = new wxStaticBoxSizer(new wxStaticBox(this, f.id, wx(f.caption)), wxVERTICAL);
            column->Add(box, 0, wxEXPAND | wxALL, 4);
            Bound b;
            b.field = f;
            b.window = box->GetStaticBox();
            m_bound.push_back(b);
            into = box;
            owner = box->GetStaticBox();
            group = f.id;
            continue;
        }
        // Adds no control and no entry; fields after it belong to the page again and no longer
        // depend on a box.
        if (f.kind == F::GROUP_END) {
            into = column;
            owner = this;
            group = 0;
            continue;
        }
        Bound b;
        b.field = f;
        b.groupId = group;
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        std::string caption = f.caption;
        std::string labelText;
        // Only buttons are split: "Defines:|Edit..." gives the label "Defines:" and the caption
        // "Edit...". For lists, edits and numbers the whole caption is the label, as these
        // controls carry no text of their own.
        if (f.kind == F::BUTTON && caption.find('|') != std::string::npos) {
            labelText = caption.substr(0, caption.find('|'));
            caption = caption.substr(caption.find('|') + 1);
        } else if (f.kind == F::CHOICE || f.kind == F::EDIT || f.kind == F::NUMBER) {
            labelText = caption;
        }
        if (!labelText.empty()) {
            // The label gets its own id if the field has one. It is also kept in the entry,
            // because show() must hide and disable it along with its control.
            auto* label = new wxStaticText(owner, f.labelId ? f.labelId : wxID_ANY, wx(labelText));
            labels.push_back(label);
            b.label = label;
            row->Add(b.label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        }
        switch (f.kind) {
            case F::CHECK: {
                auto* box = new wxCheckBox(owner, f.id, wx(caption));
                // The order matters: gather() first, so that the handler sees this click and any
                // other edits in the page, then the handler, which may change other values, then
                // show() to bring those changes to the controls.
                box->Bind(wxEVT_CHECKBOX, [this, i = m_bound.size()](wxCommandEvent&) {
                    if (m_busy) return;
                    gather();
                    if (m_bound[i].field.onChange) m_bound[i].field.onChange();
                    show();
                });
                b.window = box;
                break;
            }
            case F::RADIO: {
                // The first button of a group box starts a choice of its own.
                const bool first = group != 0 && (m_bound.empty() || m_bound.back().field.kind == F::GROUP ||
                                                  m_bound.back().field.kind == F::TEXT);
                // wxRB_GROUP starts a new set of exclusive buttons. In the "Pad Branch" box the
                // entry before "On" is a text, so "On" gets the style; "Off" and "Tied to reduced
                // optimization" follow a radio button and join it. Buttons outside a box do not
                // get it.
                auto* r = new wxRadioButton(owner, f.id, wx(caption), wxDefaultPosition, wxDefaultSize,
                                            first ? wxRB_GROUP : 0);
                // There is no gather() here, so the page still holds its previous choice when the
                // handler runs. The handler gets the new choice as its argument and show() then
                // sets the buttons from the page.
                r->Bind(wxEVT_RADIOBUTTON, [this, i = m_bound.size()](wxCommandEvent&) {
                    if (m_busy) return;
                    if (m_bound[i].field.onChange) m_bound[i].field.onChange();
                    show();
                });
                b.window = r;
                break;
            }
            case F::CHOICE: {
                auto* c = new wxChoice(owner, f.id);
                // Same round as a check box: the new selection goes into the page's list before
                // the handler reads it, and show() then picks up lists the handler refilled.
                c->Bind(wxEVT_CHOICE, [this, i = m_bound.size()](wxCommandEvent&) {
                    if (m_busy) return;
                    gather();
                    if (m_bound[i].field.onChange) m_bound[i].field.onChange();
                    show();
                });
                b.window = c;
                break;
            }
            case F::EDIT:
            case F::NUMBER: {
                auto* t = new wxTextCtrl(owner, f.id, "");
                // Room for a path or a number; an edit widens with the page.
                t->SetMinSize(
                    wxSize(t->GetTextExtent(f.kind == F::EDIT ? "Debug/Objects/Outputs/" : "000000").x + 16, -1));
                // The event is skipped first because the native control needs it to finish losing
                // the focus. This handler does not call show() itself.
                t->Bind(wxEVT_KILL_FOCUS, [this, i = m_bound.size()](wxFocusEvent& e) {
                    e.Skip();
                    if (m_busy) return;
                    gather();
                    if (m_bound[i].field.onChange) m_bound[i].field.onChange();
                });
                b.window = t;
                break;
            }
            case F::BUTTON: {
                auto* button = new wxButton(owner, f.id, wx(caption));
                // gather() comes first so that whatever the click starts, such as a directory or
                // defines editor, works from what the controls show now. show() then displays the
                // outcome.
                button->Bind(wxEVT_BUTTON, [this, i = m_bound.size()](wxCommandEvent&) {
                    gather();
                    if (m_bound[i].field.onChange) m_bound[i].field.onChange();
                    show();
                });
                b.window = button;
                break;
            }
            case F::TEXT: b.window = new wxStaticText(owner, f.id ? f.id : wxID_ANY, wx(caption)); break;
            default: break;
        }
        // Only edits take the row's spare width; other controls keep their own.
        row->Add(b.window, f.kind == F::EDIT ? 1 : 0, wxALIGN_CENTER_VERTICAL);
        into->Add(row, 0, wxEXPAND | wxALL, 4);
        m_bound.push_back(b);
    }
    // The labels beside lists and fields line up at the widest one's text.
    int widest = 0;
    // Two passes, because the widest label is known only after all of them have been measured.
    // Labels in front of buttons and inside boxes count as well.
    for (wxStaticText* label : labels) widest = std::max(widest, label->GetBestSize().x);
    for (wxStaticText* label : labels) label->SetMinSize(wxSize(widest, -1));
    SetSizer(column);
    // The page learns of its view only now, when all controls exist, so nothing it asks of the
    // view can meet a half-built window. The first show() then fills the controls from the page.
    page.attachView(this);
    page.owner = this;
    show();
}

// The page outlives this window, so both of its pointers here are cleared; otherwise it would go
// on calling a destroyed view.
SettingsPageWindow::~SettingsPageWindow() {
    m_page.attachView(nullptr);
    m_page.owner = nullptr;
}

// Finds a control or a group box by its field id, and returns null for an id the page does not
// have. Labels are not searched.
wxWindow* SettingsPageWindow::control(int id) const {
    for (const Bound& b : m_bound)
        if (b.field.id == id) return b.window;
    return nullptr;
}

// Copies every bound control into the page in one go, not only the one that changed. Boxes, texts,
// buttons and radio buttons without a flag hold no value and are passed over.
void SettingsPageWindow::gather() {
    for (Bound& b : m_bound) {
        const SettingsField& f = b.field;
        switch (f.kind) {
            case F::CHECK: *f.flag = static_cast<wxCheckBox*>(b.window)->GetValue(); break;
            case F::RADIO:
                if (f.flag) *f.flag = static_cast<wxRadioButton*>(b.window)->GetValue();
                break;
            // With nothing selected this stores wxNOT_FOUND, which is -1.
            case F::CHOICE: f.list->selected = static_cast<wxChoice*>(b.window)->GetSelection(); break;
            case F::EDIT: *f.text = std8(static_cast<wxTextCtrl*>(b.window)->GetValue()); break;
            case F::NUMBER: {
                long n = 0;
                // A text that is not a whole number, such as "" or "80x", leaves the page's old
                // number in place, and the next show() puts that number back into the field.
                if (static_cast<wxTextCtrl*>(b.window)->GetValue().ToLong(&n)) *f.number = int(n);
                break;
            }
            default: break;
        }
    }
}

// Copies the page into the controls. While m_busy is set the change and focus handlers return at
// once; otherwise hiding or disabling a field that has the focus could start a gather(), which
// would write controls not yet updated over the page's new values.
void SettingsPageWindow::show() {
    m_busy = true;
    for (Bound& b : m_bound) {
        const SettingsField& f = b.field;
        switch (f.kind) {
            case F::CHECK: static_cast<wxCheckBox*>(b.window)->SetValue(*f.flag); break;
            case F::RADIO:
                if (f.flag) static_cast<wxRadioButton*>(b.window)->SetValue(*f.flag);
                break;
            case F::CHOICE: {
                auto* c = static_cast<wxChoice*>(b.window);
                wxArrayString items;
                for (const std::string& e : f.list->entries) items.Add(wx(e));
                // The list is refilled only when its entries differ, which also spares measuring
                // it again on each click.
                if (c->GetStrings() != items) {
                    c->Set(items);
                    // As wide as its longest entry, and never narrower than
                    // the page's usual list.
                    c->SetMinSize(wxDefaultSize);
                    // The best size is cached, so it is dropped after the entries change; the old
                    // width would otherwise be used for the new list.
                    c->InvalidateBestSize();
                    c->SetMinSize(wxSize(std::max(c->FromDIP(200), c->GetBestSize().x), -1));
                }
                c->SetSelection(f.list->selected);
                break;
            }
            // ChangeValue sends no text event, unlike SetValue.
            case F::EDIT: static_cast<wxTextCtrl*>(b.window)->ChangeValue(wx(*f.text)); break;
            case F::NUMBER: static_cast<wxTextCtrl*>(b.window)->ChangeValue(wxString::Format("%d", *f.number)); break;
            default: break;
        }
        // A field of a group box shows and works while the box does; a text
        // without an id of its own follows its box alone.
        const bool groupShown = !b.groupId || m_page.isShown(b.groupId);
        // A field must pass both tests, its box's and its own. In a disabled box a field stays
        // disabled even if the page calls the field itself enabled; outside a box, where groupId
        // is 0, only its own state counts.
        const bool groupEnabled = !b.groupId || m_page.isEnabled(b.groupId);
        const bool shown = groupShown && (f.id == 0 || m_page.isShown(f.id));
        const bool enabled = groupEnabled && (f.id == 0 || m_page.isEnabled(f.id));
        b.window->Show(shown);
        b.window->Enable(enabled);
        if (b.label) {
            // The page can hide a label by the label's own id, but the label never stays visible
            // or enabled when its control is not.
            const int id = f.labelId ? f.labelId : f.id;
            b.label->Show(m_page.isShown(id) && shown);
            b.label->Enable(m_page.isEnabled(id) && enabled);
        }
    }
    // The code generation presets are one choice of four.
    if (auto* codegen = dynamic_cast<CodeGenPage*>(&m_page)) {
        // Indexed by the page's preset, so the order here must follow the numbering of
        // CodeGenPage::Preset.
        const int ids[] = {IDC_CG_SAFEST, IDC_CG_SMALLDEBUG, IDC_CG_SMALLEST, IDC_CG_USER};
        // The cast also covers a missing control: a null from control() stays null and nothing is
        // set.
        if (auto* r = dynamic_cast<wxRadioButton*>(control(ids[codegen->preset]))) r->SetValue(true);
    }
    // Rows may have appeared, vanished or changed width, so the sizers place everything again.
    Layout();
    m_busy = false;
}

// ---------------------------------------------------------------------------
ProjectSettingsWindow::ProjectSettingsWindow(wxWindow* parent, ToolSettings& dialog) : m_dialog(dialog), m_timer(this) {
    // The style decides which kind of book Create() makes, so it has to be set before that call.
    SetSheetStyle(wxPROPSHEET_TREEBOOK);
    Create(parent, wxID_ANY, "Project Settings", wxDefaultPosition, wxSize(760, 600),
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    build();
}

// No tick may reach the window once its destruction has begun.
ProjectSettingsWindow::~ProjectSettingsWindow() { m_timer.Stop(); }

// Puts the dialog together in the order its parts need: the list, the presenter's set-up, the
// pages, the note, the buttons, then the bindings. m_building stays set until the end, so page
// changes caused by filling the tree are not taken for the user's.
void ProjectSettingsWindow::build() {
    m_building = true;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, 1657, "Configuration:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_combo = new wxChoice(this, 1103, wxDefaultPosition, wxSize(200, -1));
    top->Add(m_combo, 0);
    // Position 0 puts the configuration row above the tree of pages.
    GetInnerSizer()->Insert(0, top, 0, wxALL, 6);
    // The presenter gets this window as its view before the pages and the note exist. That is why
    // configurationsChanged() and setMessage() test their controls, and activatePage() and
    // enablePage() ignore pages they cannot find.
    m_dialog.OnInitDialog(this);
    // "C::Listing Files" lies under a node "C" of its own.
    std::map<std::string, size_t> nodes;
    for (ToolSettingsPage* page : m_dialog.pagesInTreeOrder()) {
        const std::string& title = page->title();
        const size_t split = title.find("::");
        // The makers are asked in turn. A null result passes the page on, and what neither of them
        // takes gets the general window built from fieldsOf().
        SettingsPageWindow* window = makeFeatureSettingsPageWindow(tree(), *page);
        if (!window) window = makeSetupSettingsPageWindow(tree(), *page);
        if (!window) window = new SettingsPageWindow(tree(), *page, fieldsOf(*page));
        m_pages[page->templateId()] = window;
        if (split == std::string::npos) {
            tree()->AddPage(window, wx(title));
        } else {
            // "C::Listing Files" has its "::" at 1, so the node is "C" and the title, from 1 + 2
            // on, is "Listing Files". A title without "::" becomes a top-level page.
            const std::string node = title.substr(0, split);
            if (!nodes.count(node)) {
                // The node's own page is an empty panel, made when its first sub page turns up. It
                // was just added at the end, so its index is the count less one.
                tree()->AddPage(new wxPanel(tree()), wx(node));
                nodes[node] = tree()->GetPageCount() - 1;
            }
            tree()->InsertSubPage(nodes[node] + 0, window, wx(title.substr(split + 2)));
            // Sub pages go after earlier ones of the node.
        }
    }
    // Positions are read back only after the tree is complete, because a sub page inserted under a
    // node moves the pages behind it. The empty node panels get no entry in m_pageIndex.
    for (size_t i = 0; i < tree()->GetPageCount(); ++i)
        for (const auto& [id, window] : m_pages)
            if (tree()->GetPage(i) == window) m_pageIndex[id] = i;
    for (const auto& [node, index] : nodes) tree()->ExpandNode(index);
    auto* note = new wxStaticBoxSizer(wxVERTICAL, this, "Note");
    m_message = new wxStaticText(note->GetStaticBox(), 1654, "", wxDefaultPosition, wxSize(-1, 40));
    m_message->SetBackgroundColour(wxColour(239, 238, 176));
    note->Add(m_message, 1, wxEXPAND | wxALL, 2);
    GetInnerSizer()->Add(note, 0, wxEXPAND | wxALL, 6);
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    LayoutDialog();
    // The largest page whole, and never smaller than the usual size.
    const wxSize best = GetBestSize();
    SetMinSize(best);
    SetSize(wxSize(std::max(FromDIP(760), best.x), std::max(FromDIP(620), best.y)));
    // The handlers do not skip, so wx does not close the dialog by itself. The presenter decides,
    // and the dialog ends when it calls endDialog().
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onHelp(); }, wxID_HELP);
    // Closing the window by its frame takes the same path as Cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_dialog.OnCancel(); });
    m_combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_dialog.onConfigurationSelected(m_combo->GetSelection()); });
    tree()->Bind(wxEVT_TREEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        if (m_building) return;
        // m_pageIndex maps from id to position, so the position is looked up by a search through
        // it. A position without an id is a node's empty panel, for which the message is cleared.
        for (const auto& [id, index] : m_pageIndex)
            if (int(index) == e.GetSelection()) {
                m_dialog.showPage(id);
                return;
            }
        m_dialog.setMessageText("");
    });
    // The presenter is ticked every 50 milliseconds until endDialog() or the destructor stops the
    // timer.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_dialog.OnTimer(102); });
    m_timer.Start(50);
    configurationsChanged();
    for (int id : m_dialog.disabledPages) enablePage(id, false);
    // Cleared before activatePage(), which does nothing while the window is being built.
    m_building = false;
    activatePage(m_dialog.activePage);
}

// Null for an id that has no page.
SettingsPageWindow* ProjectSettingsWindow::pageWindow(int templateId) const {
    auto it = m_pages.find(templateId);
    return it == m_pages.end() ? nullptr : it->second;
}

// Can be called before the list exists. The names are replaced only if they changed, but the
// selection is set each time.
void ProjectSettingsWindow::configurationsChanged() {
    if (!m_combo) return;
    wxArrayString items;
    for (const std::string& name : m_dialog.combo) items.Add(wx(name));
    if (m_combo->GetStrings() != items) m_combo->Set(items);
    m_combo->SetSelection(m_dialog.comboSelection);
}

void ProjectSettingsWindow::setMessage(const std::string& text) {
    if (m_message) m_message->SetLabel(wx(text));
}

// An unknown id is ignored. The comparison matters because SetSelection() sends a page-changed
// event, whose handler calls the presenter's showPage(); if that leads back here, the page is
// already selected and the round ends.
void ProjectSettingsWindow::activatePage(int templateId) {
    auto it = m_pageIndex.find(templateId);
    if (it == m_pageIndex.end() || m_building) return;
    if (tree()->GetSelection() != int(it->second)) tree()->SetSelection(it->second);
}

// Enables or disables the page's contents; its entry stays in the tree and can still be selected.
void ProjectSettingsWindow::enablePage(int templateId, bool enabled) {
    auto it = m_pageIndex.find(templateId);
    if (it == m_pageIndex.end()) return;
    if (SettingsPageWindow* w = pageWindow(templateId)) w->Enable(enabled);
    (void)enabled;
}

// The timer stops first, so no tick reaches the presenter after OnDestroy(). Any result other than
// SETTINGS_OK ends the dialog as a cancel.
void ProjectSettingsWindow::endDialog(int result) {
    m_timer.Stop();
    m_dialog.OnDestroy();
    if (IsModal()) EndModal(result == SETTINGS_OK ? wxID_OK : wxID_CANCEL);
}

// The answer is the presenter's own result, not the wx code from ShowModal().
int ProjectSettingsWindow::run() {
    ShowModal();
    return m_dialog.result;
}

// ---------------------------------------------------------------------------
namespace {

// Asks for a new configuration's name and the one to copy settings from. Both go back to the
// presenter only on OK; Cancel leaves it as onInitDialog() set it up.
class NewConfigWindow : public wxDialog {
public:
    NewConfigWindow(wxWindow* parent, NewConfig& dialog)
        : wxDialog(parent, wxID_ANY, "Add Project Configuration"), m_dialog(dialog) {
        dialog.onInitDialog();
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, "Configuration Name:"), 0, wxLEFT | wxTOP, 8);
        m_name = new wxTextCtrl(this, 1104, wx(dialog.name), wxDefaultPosition, wxSize(280, -1));
        column->Add(m_name, 0, wxEXPAND | wxALL, 8);
        column->Add(new wxStaticText(this, wxID_ANY, "Copy settings from: "), 0, wxLEFT, 8);
        m_source = new wxChoice(this, 1227);
        for (const std::string& e : dialog.sources.entries) m_source->Append(wx(e));
        // The source is selected by its name, so the presenter's source must match an entry
        // exactly in spelling to be shown.
        m_source->SetStringSelection(wx(dialog.source));
        column->Add(m_source, 0, wxEXPAND | wxALL, 8);
        column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(column);
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent& e) {
                m_dialog.name = std8(m_name->GetValue());
                m_dialog.source = std8(m_source->GetStringSelection());
                // Skipping lets wxDialog's own OK handling run next, which closes the dialog. The
                // values are in the presenter by then.
                e.Skip();
            },
            wxID_OK);
    }

private:
    NewConfig& m_dialog;
    wxTextCtrl* m_name;
    wxChoice* m_source;
};

// Copies one configuration's settings over others. "Copy" leaves the dialog open, so several
// copies can be made before "Close".
class CopySettingsWindow : public wxDialog {
public:
    CopySettingsWindow(wxWindow* parent, CopyConfigSettingsDlg& dialog)
        : wxDialog(parent, wxID_ANY, "Copy Configuration Settings", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_dialog(dialog) {
        dialog.onInitDialog();
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, "Copy Settings From:"), 0, wxLEFT | wxTOP, 8);
        m_source = new wxChoice(this, 1032);
        column->Add(m_source, 0, wxEXPAND | wxALL, 8);
        column->Add(new wxStaticText(this, wxID_ANY, "Copy Settings To:"), 0, wxLEFT, 8);
        m_targets = new wxListBox(this, 1275, wxDefaultPosition, wxSize(300, 140), 0, nullptr, wxLB_EXTENDED);
        column->Add(m_targets, 1, wxEXPAND | wxALL, 8);
        auto* warning = new wxStaticText(this, 1702,
                                         "WARNING:  All settings for selected configurations in the 'copy to' "
                                         "list will be overwritten.");
        warning->Wrap(300);
        column->Add(warning, 0, wxEXPAND | wxALL, 8);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* copy = new wxButton(this, 3, "Copy");
        buttons->Add(copy, 0, wxRIGHT, 6);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
        column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
        SetSizerAndFit(column);
        fill();
        m_source->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            // The presenter keeps selections as sets, so the single choice replaces the whole set.
            // onSourceChanged() may change both lists, so both are filled again.
            m_dialog.sources.selection = {m_source->GetSelection()};
            m_dialog.onSourceChanged();
            fill();
        });
        copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxArrayInt chosen;
            m_targets->GetSelections(chosen);
            // The set is rebuilt from the list at each click, so targets from an earlier copy do
            // not stay in it.
            m_dialog.targets.selection.clear();
            for (int i : chosen) m_dialog.targets.selection.insert(i);
            // Shows the wait cursor until the handler returns, so it has to be made before
            // onCopy().
            wxBusyCursor busy;
            m_dialog.onCopy();
        });
    }

private:
    // Rebuilds both lists from the presenter. An empty source selection becomes -1, no choice. No
    // target is selected afterwards, so the user must pick targets anew after changing the source.
    void fill() {
        m_source->Clear();
        for (const std::string& e : m_dialog.sources.entries) m_source->Append(wx(e));
        m_source->SetSelection(m_dialog.sources.selection.empty() ? -1 : *m_dialog.sources.selection.begin());
        m_targets->Clear();
        for (const std::string& e : m_dialog.targets.entries) m_targets->Append(wx(e));
    }
    CopyConfigSettingsDlg& m_dialog;
    wxChoice* m_source;
    wxListBox* m_targets;
};

// Lets the user pick one configuration. The presenter's onOK() runs before the dialog ends, and
// the caller then reads the outcome from the presenter.
class SelectConfigurationWindow : public wxDialog {
public:
    SelectConfigurationWindow(wxWindow* parent, SelectConfigurationDlg& dialog)
        : wxDialog(parent, wxID_ANY, "Select Configuration", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_dialog(dialog) {
        dialog.onInitDialog();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_list = new wxListBox(this, 1106, wxDefaultPosition, wxSize(220, 160), 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
        for (const std::string& e : dialog.list.entries) m_list->Append(wx(e));
        if (!dialog.list.selection.empty()) m_list->SetSelection(*dialog.list.selection.begin());
        row->Add(m_list, 1, wxEXPAND | wxALL, 8);
        row->Add(CreateButtonSizer(wxOK | wxCANCEL | wxVERTICAL), 0, wxALL, 8);
        SetSizerAndFit(row);
        // OK and a double click share these steps. Both handlers keep a copy of the lambda, which
        // holds only the window's pointer, so it may outlive the constructor.
        auto accept = [this] {
            m_dialog.list.selection.clear();
            // With nothing selected the set stays empty, which the presenter must be ready for in
            // onOK().
            if (m_list->GetSelection() != wxNOT_FOUND) m_dialog.list.selection.insert(m_list->GetSelection());
            m_dialog.onOK();
            EndModal(wxID_OK);
        };
        Bind(
            wxEVT_BUTTON, [accept](wxCommandEvent&) { accept(); }, wxID_OK);
        m_list->Bind(wxEVT_LISTBOX_DCLICK, [accept](wxCommandEvent&) { accept(); });
    }

private:
    SelectConfigurationDlg& m_dialog;
    wxListBox* m_list;
};

// Lets the presenters open these dialogs without knowing wx. The windows go over whatever window
// is on top at that moment.
class WxConfigDialogHost : public IConfigDialogHost {
public:
    int runNewConfig(NewConfig& dialog) override {
        NewConfigWindow window(WxToolkit::topWindow(), dialog);
        // Callers expect IDOK or IDCANCEL, so the wx code is translated here.
        return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    }
    int runCopySettings(CopyConfigSettingsDlg& dialog) override {
        CopySettingsWindow window(WxToolkit::topWindow(), dialog);
        window.ShowModal();
        // Copies are made while the dialog is open, so there is nothing left to confirm and the
        // answer is the same however it was closed.
        return IDCANCEL;
    }
};

}  // namespace

// Every button hands its work to the presenter, which owns the list's entries and selection; the
// wx list is only a picture of them, drawn again by refresh().
ConfigurationsWindow::ConfigurationsWindow(wxWindow* parent, ConfigurationsDlg& dialog)
    : wxDialog(parent, wxID_ANY, "Manage Configurations", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dialog(dialog) {
    dialog.onInitDialog();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListBox(this, 1106, wxDefaultPosition, wxSize(240, 180), 0, nullptr, wxLB_EXTENDED | wxLB_HSCROLL);
    row->Add(m_list, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, 4, "&Add...");
    auto* remove = new wxButton(this, 3, "&Remove");
    auto* copy = new wxButton(this, 5, "C&opy...");
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    for (wxButton* b : {add, remove, copy}) buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0, wxEXPAND);
    row->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(row);
    // Makes Enter close the dialog instead of adding or removing a configuration.
    close->SetDefault();
    Centre();
    // Replaces the presenter's selection with the list's. It must run before onAdd() and
    // onRemove(), as list clicks are not reported to the presenter by themselves.
    auto selection = [this] {
        wxArrayInt chosen;
        m_list->GetSelections(chosen);
        m_dialog.list.selection.clear();
        for (int i : chosen) m_dialog.list.selection.insert(i);
    };
    add->Bind(wxEVT_BUTTON, [this, selection](wxCommandEvent&) {
        selection();
        m_dialog.onAdd();
        refresh();
    });
    // The entries may have changed after this, so the list is rebuilt instead of having single
    // rows deleted.
    remove->Bind(wxEVT_BUTTON, [this, selection](wxCommandEvent&) {
        selection();
        m_dialog.onRemove();
        refresh();
    });
    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onCopy(); });
    refresh();
}

// The entries go in before the selection, because the selected indexes refer to the new rows. Each
// index the presenter leaves in the set must lie within its entries.
void ConfigurationsWindow::refresh() {
    m_list->Clear();
    for (const std::string& e : m_dialog.list.entries) m_list->Append(wx(e));
    for (int i : m_dialog.list.selection) m_list->SetSelection(i);
}

// Ties the dialogs to their commands. The host is static because only its address is handed over,
// and it must still be there whenever a presenter asks for a dialog.
void installProjectSettingsDialogs() {
    static WxConfigDialogHost host;
    setConfigDialogHost(&host);
    installFeatureSettingsPages();
    installSetupDialogs();
    auto settings = [](MainFrame& frame) {
        ToolSettings dialog;
        // The rebuild question is posted to the main frame as a message with its level, not asked
        // from inside the settings dialog. The lambda refers to the frame, which outlives this
        // local presenter.
        dialog.postRebuild = [&frame](int level) { frame.post(FrameMessage(FM_REBUILD_QUESTION, level)); };
        // The window is declared after the presenter and so destroyed first. Its pages'
        // destructors still write to page objects reached through the presenter.
        ProjectSettingsWindow window(nullptr, dialog);
        return window.run() == SETTINGS_OK ? IDOK : IDCANCEL;
    };
    // Both command ids open the same dialog.
    DialogMakers::registerMaker(ID_PROJECT_SETTINGS_DIALOG, settings);
    DialogMakers::registerMaker(ID_PROJECT_SETTINGS, settings);
    // Changes are made while this dialog is open, so it reports IDCANCEL however it ends.
    DialogMakers::registerMaker(ID_BUILD_MANAGE_CONFIGURATIONS, [](MainFrame&) {
        ConfigurationsDlg dialog;
        ConfigurationsWindow window(nullptr, dialog);
        window.ShowModal();
        return IDCANCEL;
    });
    // This command needs a text back as well as a result. The chosen name is filled in only after
    // OK; on Cancel the answer is left untouched.
    DialogMakers::registerAnswerMaker(ID_BUILD_SET_CONFIGURATION, [](MainFrame&, DialogAnswer& answer) {
        SelectConfigurationDlg dialog;
        SelectConfigurationWindow window(WxToolkit::topWindow(), dialog);
        if (window.ShowModal() != wxID_OK) return IDCANCEL;
        answer.text = dialog.chosen;
        return IDOK;
    });
}
