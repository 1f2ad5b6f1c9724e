// The New Project dialog, the wizard frame and its pages as wx windows.
#include "newprojectwx.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#if wxUSE_WEBVIEW
#include <wx/webview.h>
#endif

#include "commandtable.h"
#include "ideoptionswx.h"
#include "mainframe.h"
#include "setupwx.h"
#include "uiseams.h"
#include "wxtoolkit.h"

namespace {

// Rebuilds the control from the list so that entry i of the control is items[i], which lets
// list.selected cross over as a plain index. The items must go in before the selection: with three
// items and selected 2, the third entry exists by the time it is chosen. A negative selected
// leaves the choice without a selection after Clear, and GetSelection then reports -1, so "nothing
// chosen" survives a trip to the control and back.
void fillChoice(wxChoice* choice, const SortedChoice& list) {
    choice->Freeze();
    choice->Clear();
    for (const std::string& item : list.items) choice->Append(wxString::FromUTF8(item));
    if (list.selected >= 0) choice->SetSelection(list.selected);
    choice->Thaw();
}

// Applies both flags every time, so a hidden control still has the right enabled state when it is
// shown again. The callers lay out their panel afterwards, since a sizer gives hidden windows no
// room.
void shown(wxWindow* window, const ControlShown& state) {
    window->Show(state.visible);
    window->Enable(state.enabled);
}

// The inverse of wxString::FromUTF8: the page and dialog objects hold UTF-8 bytes, and all text
// typed into this file's controls passes through here on its way to them.
std::string text(const wxString& s) { return std::string(s.utf8_str()); }

// A New Project that ended with "&Finish" makes its project without the
// wizard; the frame's creation asks the runner all the same.
bool g_finishedWithoutWizard = false;

// ---------------------------------------------------------------------------
// Page windows

class BuildOptionsWindow : public wxPanel, public IWizardPageWindow {
public:
    // Only builds the controls and wires them up. They show no page values, and the model list
    // stays empty, until exchange(false) is called. The panel keeps a reference to the page, so
    // the page has to outlive it.
    BuildOptionsWindow(wxWindow* parent, WizardPageBuildOptions& page) : wxPanel(parent, wxID_ANY), m_page(page) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, 1674, "Would you like your project to be linked with any of the following?"),
                   0, wxALL, 8);
        m_startup = new wxCheckBox(this, IDC_BUILDOPT_STARTUP, "Standard C Startup Module");
        m_crun = new wxCheckBox(this, IDC_BUILDOPT_CRUNTIME, "C Runtime Library");
        m_fp = new wxCheckBox(this, IDC_BUILDOPT_FPLIB, "Floating Point Library  (requires the C Runtime Library)");
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_startup), static_cast<wxWindow*>(m_crun), static_cast<wxWindow*>(m_fp)})
            sizer->Add(w, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        m_frameLabel = new wxStaticText(this, IDC_BUILDOPT_FRAME_LABEL, "Select the appropriate option below:");
        // wxRB_GROUP starts a radio group, and the next radio button made without that style joins
        // it. Static and Dynamic therefore exclude each other only while they are created one
        // after the other in this order.
        m_static =
            new wxRadioButton(this, IDC_BUILDOPT_STATIC, "Static Frames", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_dynamic = new wxRadioButton(this, IDC_BUILDOPT_DYNAMIC, "Dynamic Frames");
        sizer->Add(m_frameLabel, 0, wxALL, 8);
        sizer->Add(m_static, 0, wxLEFT | wxBOTTOM, 16);
        sizer->Add(m_dynamic, 0, wxLEFT | wxBOTTOM, 16);
        m_modelLabel = new wxStaticText(this, IDC_BUILDOPT_MODEL_LABEL,
                                        "Select the appropriate memory model from the following list:");
        m_model = new wxChoice(this, IDC_BUILDOPT_MODEL);
        sizer->Add(m_modelLabel, 0, wxALL, 8);
        sizer->Add(m_model, 0, wxLEFT | wxBOTTOM, 16);
        SetSizer(sizer);
        // The ticks are saved first so that onCRuntime sees the new state of the box, then
        // everything is loaded again because the page may have changed what the other controls
        // show. Without the save, the reload would put the old tick back over the user's click.
        m_crun->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            exchange(true);
            m_page.onCRuntime();
            exchange(false);
        });
        // exchange(true) does not read the two radio buttons, so within this window the page
        // learns of a choice between them only through these two handlers. The reload then sets
        // both buttons from the page's own staticFramesRadio and dynamicFramesRadio.
        m_static->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            m_page.onStaticFrames();
            exchange(false);
        });
        m_dynamic->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            m_page.onDynamicFrames();
            exchange(false);
        });
    }
    // With save true the controls are copied to the page, with false the page to the controls,
    // along with what is visible and enabled. Saving checks nothing and the result is true either
    // way, so this window never holds the user on the page.
    bool exchange(bool save) override {
        if (save) {
            m_page.startupCheck = m_startup->GetValue();
            m_page.cRuntimeCheck = m_crun->GetValue();
            m_page.fpLibraryCheck = m_fp->GetValue();
            // Only the index is written back; the items stay as the page made them. An empty
            // selection is stored as -1, which fillChoice later leaves unselected.
            m_page.memoryModels.selected = m_model->GetSelection();
            return true;
        }
        m_startup->SetValue(m_page.startupCheck);
        m_crun->SetValue(m_page.cRuntimeCheck);
        m_fp->SetValue(m_page.fpLibraryCheck);
        shown(m_fp, m_page.fpLibrary);
        m_static->SetValue(m_page.staticFramesRadio);
        m_dynamic->SetValue(m_page.dynamicFramesRadio);
        shown(m_static, m_page.staticFrames);
        shown(m_dynamic, m_page.dynamicFrames);
        shown(m_frameLabel, m_page.frameKindLabel);
        fillChoice(m_model, m_page.memoryModels);
        // The list and its label follow the same state, so they appear and disappear together.
        shown(m_model, m_page.memoryModel);
        shown(m_modelLabel, m_page.memoryModel);
        // The calls above may have hidden or shown controls, and the sizer closes or opens their
        // gaps only when it is laid out again.
        Layout();
        return true;
    }

private:
    WizardPageBuildOptions& m_page;
    wxCheckBox *m_startup, *m_crun, *m_fp;
    wxStaticText *m_frameLabel, *m_modelLabel;
    wxRadioButton *m_static, *m_dynamic;
    wxChoice* m_model;
};

// Edits up to six linker address spaces and the link configuration. Row i of the three control
// arrays belongs to entry i of the page's rangeTexts, spaceLabels, spaceInUse and state arrays, so
// the order must stay the same on both sides.
class TargetOptionsWindow : public wxPanel, public IWizardPageWindow {
public:
    // Window ids by space index. They do not run in sequence, so they are listed, while the check
    // boxes count up from 1616. Space 2, for example, has edit 1192, label 1226 and check box
    // 1618.
    static constexpr int kEdits[6] = {1223, 1191, 1192, 1228, 1193, 1194};
    static constexpr int kLabels[6] = {1224, 1225, 1226, 1227, 1229, 1230};
    TargetOptionsWindow(wxWindow* parent, WizardPageTargetOptions& page) : wxPanel(parent, wxID_ANY), m_page(page) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Linker Address Spaces");
        box->Add(new wxStaticText(box->GetStaticBox(), 1257,
                                  "Check or edit the address ranges the linker places code and data into\n"
                                  "(hexadecimal low-high, several ranges separated by commas)."),
                 0, wxALL, 6);
        // Two columns with 12 pixels between rows and 16 between columns, so the six cells fall
        // into three rows: spaces 0 and 1, then 2 and 3, then 4 and 5.
        auto* grid = new wxFlexGridSizer(2, 12, 16);
        grid->AddGrowableCol(0);
        grid->AddGrowableCol(1);
        for (std::size_t i = 0; i < 6; ++i) {
            auto* cell = new wxBoxSizer(wxVERTICAL);
            // Each space gets both a plain label and a check box, and exchange gives both the same
            // text. Which of them is seen is up to the page's labelStatics and inUseChecks.
            m_labels[i] = new wxStaticText(box->GetStaticBox(), kLabels[i], "");
            m_checks[i] = new wxCheckBox(box->GetStaticBox(), 1616 + static_cast<int>(i), "");
            m_edits[i] = new wxTextCtrl(box->GetStaticBox(), kEdits[i], "", wxDefaultPosition, wxSize(220, -1));
            cell->Add(m_labels[i], 0, wxBOTTOM, 2);
            cell->Add(m_checks[i], 0, wxBOTTOM, 2);
            cell->Add(m_edits[i], 0, wxEXPAND);
            grid->Add(cell, 1, wxEXPAND);
            // The index is captured by value because the handler runs long after the loop has
            // ended. The page hears of the click first, as it decides whether the range can be
            // edited; the edit box then takes over that state.
            m_checks[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) {
                m_page.onUseSpaceClicked(static_cast<int>(i));
                m_edits[i]->Enable(m_page.rangeEdits[i].enabled);
            });
        }
        box->Add(grid, 1, wxEXPAND | wxALL, 6);
        sizer->Add(box, 1, wxEXPAND | wxALL, 8);
        m_linkBox = new wxStaticBoxSizer(wxVERTICAL, this, "Link Configuration");
        m_linkBox->Add(new wxStaticText(m_linkBox->GetStaticBox(), 1265, "Link Configuration:"), 0, wxALL, 4);
        m_link = new wxChoice(m_linkBox->GetStaticBox(), 4125);
        m_linkBox->Add(m_link, 0, wxALL, 4);
        sizer->Add(m_linkBox, 0, wxEXPAND | wxALL, 8);
        SetSizer(sizer);
        // The new index is stored before the page is told, so onLinkConfigChanged works with the
        // current choice. This is also why exchange(true) does not read this list.
        m_link->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            m_page.linkConfigSelected = m_link->GetSelection();
            m_page.onLinkConfigChanged();
        });
    }
    // Saving takes the range texts exactly as typed; no syntax is checked here. Loading fills the
    // six spaces first and then rebuilds the link configuration list, which happens once, outside
    // the loop.
    bool exchange(bool save) override {
        for (std::size_t i = 0; i < 6; ++i) {
            if (save) {
                m_page.rangeTexts[i] = text(m_edits[i]->GetValue());
                // A space without the in-use option keeps its stored flag, whatever its check box
                // holds.
                if (m_page.hasInUseOption[i]) m_page.spaceInUse[i] = m_checks[i]->GetValue() ? 1 : 0;
                continue;
            }
            // ChangeValue sets the text without sending a text event, so loading does not look
            // like typing.
            m_edits[i]->ChangeValue(wxString::FromUTF8(m_page.rangeTexts[i]));
            m_labels[i]->SetLabel(wxString::FromUTF8(m_page.spaceLabels[i]));
            m_checks[i]->SetLabel(wxString::FromUTF8(m_page.spaceLabels[i]));
            // Any value but zero shows as ticked, while saving writes only 1 or 0; a stored 2
            // would come back as 1.
            m_checks[i]->SetValue(m_page.spaceInUse[i] != 0);
            shown(m_edits[i], m_page.rangeEdits[i]);
            shown(m_labels[i], m_page.labelStatics[i]);
            shown(m_checks[i], m_page.inUseChecks[i]);
        }
        if (!save) {
            m_link->Clear();
            for (const std::string& item : m_page.linkConfigItems) m_link->Append(wxString::FromUTF8(item));
            if (m_page.linkConfigSelected >= 0) m_link->SetSelection(m_page.linkConfigSelected);
            m_linkBox->GetStaticBox()->Show(m_page.linkConfigShown);
            m_linkBox->ShowItems(m_page.linkConfigShown);
            Layout();
        }
        return true;
    }

private:
    WizardPageTargetOptions& m_page;
    std::array<wxStaticText*, 6> m_labels{};
    std::array<wxCheckBox*, 6> m_checks{};
    std::array<wxTextCtrl*, 6> m_edits{};
    wxStaticBoxSizer* m_linkBox = nullptr;
    wxChoice* m_link = nullptr;
};

class NamePageWindow : public wxPanel, public IWizardPageWindow {
public:
    // One window serves two kinds of page. Exactly one of target and tool must be given: the code
    // tests target alone and takes tool for granted when target is null. The check box m_place
    // exists only for a target and the list m_kind only for a debug tool; the other pointer stays
    // null.
    NamePageWindow(wxWindow* parent, WizardTargetDlg* target, WizardToolDlg* tool)
        : wxPanel(parent, wxID_ANY), m_target(target), m_tool(tool) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(
            new wxStaticText(this, wxID_ANY, target ? "Please enter a Target Name" : "Please enter a Debug Tool Name"),
            0, wxALL, 8);
        m_name = new wxTextCtrl(this, target ? 1249 : 1520);
        sizer->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        if (target) {
            m_place = new wxCheckBox(this, 1552, "Place Target File in Project Directory");
            sizer->Add(m_place, 0, wxALL, 8);
        } else {
            sizer->Add(new wxStaticText(this, wxID_ANY, "Communication Type:"), 0, wxALL, 8);
            m_kind = new wxChoice(this, 1032);
            sizer->Add(m_kind, 0, wxLEFT, 8);
        }
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "ERROR");
        // The box and its text are kept as members because exchange shows and hides them. The
        // wording is settled here by the kind of page and does not change afterwards.
        m_errorBox = box->GetStaticBox();
        m_error = new wxStaticText(m_errorBox, 1502,
                                   target ? "The target name entered already exists.\nPlease Enter a new Target Name."
                                          : "The debug tool name entered already exists.\nPlease Enter a new Debug "
                                            "Tool Name.");
        box->Add(m_error, 0, wxALL, 6);
        sizer->Add(box, 0, wxEXPAND | wxALL, 8);
        SetSizer(sizer);
    }
    // Saving only hands over what was typed; it does not look for duplicates. The page's
    // errorShown is read on loading, so an error the page has found becomes visible at the next
    // exchange(false), with the typed name loaded back from the page.
    bool exchange(bool save) override {
        if (save) {
            const std::string typed = text(m_name->GetValue());
            if (m_target) {
                m_target->nameText = typed;
                m_target->placeInProjectDirCheck = m_place->GetValue();
            } else {
                m_tool->nameText = typed;
                m_tool->kinds.selected = m_kind->GetSelection();
            }
            return true;
        }
        const bool error = m_target ? m_target->errorShown : m_tool->errorShown;
        m_errorBox->Show(error);
        m_error->Show(error);
        if (m_target) {
            m_name->ChangeValue(wxString::FromUTF8(m_target->nameText));
            m_place->SetValue(m_target->placeInProjectDirCheck);
        } else {
            m_name->ChangeValue(wxString::FromUTF8(m_tool->nameText));
            fillChoice(m_kind, m_tool->kinds);
        }
        // The error box takes up room only while it is shown, so the panel is laid out again after
        // it may have changed.
        Layout();
        return true;
    }

private:
    WizardTargetDlg* m_target;
    WizardToolDlg* m_tool;
    wxTextCtrl* m_name;
    wxCheckBox* m_place = nullptr;
    wxChoice* m_kind = nullptr;
    wxStaticBox* m_errorBox;
    wxStaticText* m_error;
};

// The help pane: the system's web view when it has a back end, the HTML
// window otherwise; both navigate to every text they are given.
class HelpPane {
public:
    static wxWindow* make(wxWindow* parent) {
#if wxUSE_WEBVIEW
        // The back end is looked for at run time, so a build with web view support can still end
        // up with the HTML window. Both get the same id and size, and the caller holds a plain
        // wxWindow, so nothing else depends on which one was made.
        if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
            return wxWebView::New(parent, 4110, wxWebViewDefaultURLStr, wxDefaultPosition, wxSize(220, 300));
#endif
        return new wxHtmlWindow(parent, 4110, wxDefaultPosition, wxSize(220, 300));
    }
    static void navigate(wxWindow* pane, const std::string& url) {
        // An empty address leaves the text already in the pane instead of clearing it.
        if (url.empty()) return;
#if wxUSE_WEBVIEW
        // make may have returned either kind of window, and the cast finds out which. In a build
        // without web views only the HTML branch below remains.
        if (auto* web = dynamic_cast<wxWebView*>(pane)) {
            web->LoadURL(wxString::FromUTF8(url));
            return;
        }
#endif
        if (auto* html = dynamic_cast<wxHtmlWindow*>(pane)) html->LoadPage(wxString::FromUTF8(url));
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// New Project

NewProjectWindow::NewProjectWindow(wxWindow* parent, NewProjectDlg& dialog)
    : wxDialog(parent, wxID_ANY, "New Project"), m_dialog(dialog) {
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    // Adds one labelled line to the grid. It takes a window, so the name line, which is a sizer
    // holding an edit box and a button, is added by hand further down.
    auto row = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    name = new wxTextCtrl(this, IDC_NEWPROJ_NAME, "", wxDefaultPosition, wxSize(360, -1));
    auto* browse = new wxButton(this, IDC_NEWPROJ_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    nameRow->Add(name, 1, wxEXPAND);
    nameRow->Add(browse, 0, wxLEFT, 4);
    grid->Add(new wxStaticText(this, wxID_ANY, "Project Name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(nameRow, 1, wxEXPAND);
    projectType = new wxChoice(this, IDC_NEWPROJ_TYPE);
    row("Project Type:", projectType);
    family = new wxChoice(this, IDC_NEWPROJ_FAMILY);
    row("CPU Family:", family);
    cpu = new wxChoice(this, IDC_NEWPROJ_CPU);
    row("CPU:", cpu);
    buildType = new wxChoice(this, IDC_NEWPROJ_BUILD_TYPE);
    row("Build Type:", buildType);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    continueButton = new wxButton(this, wxID_ANY, "&Continue");
    finishButton = new wxButton(this, wxID_OK, "&Finish");
    buttons->AddStretchSpacer();
    buttons->Add(continueButton, 0, wxRIGHT, 6);
    buttons->Add(finishButton, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 12);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(sizer);
    finishButton->SetDefault();

    // Set once all the controls exist, as refresh touches nearly all of them, and before
    // onInitDialog, so that the dialog object can already ask for its lists to be shown. The
    // callback holds this window's address, so it must not be called after the window has gone.
    dialog.refresh = [this] { refresh(); };
    // The controls are read before the dialog is told, so onFamilyChanged sees the family just
    // picked and the name typed so far. The handler does not redraw anything itself; new lists
    // reach the controls when the dialog calls its refresh callback.
    family->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        readChoices();
        m_dialog.onFamilyChanged();
    });
    buildType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        readChoices();
        m_dialog.onBuildTypeChanged();
    });
    // These two lists only need their selection stored; no other method of the dialog is called
    // for them.
    for (wxChoice* c : {projectType, cpu}) c->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { readChoices(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readChoices();
        m_dialog.onBrowse();
    });
    continueButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readChoices();
        // Zero keeps the dialog open; any other value becomes the result of ShowModal, which the
        // maker in installProjectDialogs then examines.
        if (const int code = m_dialog.onContinue()) EndModal(code);
        else Raise();  // back above the frame once the message has gone
    });
    // The button carries wxID_OK, but this handler does not skip the event, so the stock closing
    // of wxDialog does not run and OnOK alone decides. Cancel has no handler here and ends the
    // dialog with wxID_CANCEL in the stock way.
    finishButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readChoices();
        if (const int code = m_dialog.OnOK()) EndModal(code);
        else Raise();
    });
    dialog.onInitDialog();
    CentreOnParent();
}

// Copies the name and the four selections to the dialog object; every handler above starts with
// it. It does nothing while refresh is filling the lists, because a list that has just been
// cleared reports -1 and would wipe out the selection about to be restored.
void NewProjectWindow::readChoices() {
    if (m_filling) return;
    m_dialog.nameText = text(name->GetValue());
    m_dialog.projectTypes.selected = projectType->GetSelection();
    m_dialog.families.selected = family->GetSelection();
    m_dialog.cpus.selected = cpu->GetSelection();
    m_dialog.buildTypes.selected = buildType->GetSelection();
}

// The other direction: shows the dialog object's lists, name and Continue state. Calling it before
// the user's input has been read would replace that input with older values, which is why the
// handlers call readChoices first.
void NewProjectWindow::refresh() {
    m_filling = true;
    fillChoice(projectType, m_dialog.projectTypes);
    fillChoice(family, m_dialog.families);
    fillChoice(cpu, m_dialog.cpus);
    fillChoice(buildType, m_dialog.buildTypes);
    // The name is written only when it differs. Refreshing after a change of family then leaves
    // the caret and the selection in the box alone, while a new name from the dialog is shown with
    // the caret at its end.
    if (text(name->GetValue()) != m_dialog.nameText) {
        name->ChangeValue(wxString::FromUTF8(m_dialog.nameText));
        name->SetInsertionPointEnd();
    }
    continueButton->Enable(m_dialog.continueEnabled);
    m_filling = false;
}

// ---------------------------------------------------------------------------
// Subtitle

WizardSubtitleWindow::WizardSubtitleWindow(wxWindow* parent, int id)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
    // wxAutoBufferedPaintDC needs this background style. It also stops the system from erasing the
    // bar before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WizardSubtitleWindow::onPaint, this);
}

// One line of text plus 10 pixels of height. The width is only a starting value, since the
// wizard's sizer stretches the bar across the page area.
wxSize WizardSubtitleWindow::DoGetBestSize() const { return wxSize(300, GetCharHeight() + 10); }

void WizardSubtitleWindow::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect r = GetClientRect();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxString label = GetLabel();
    // An empty label gives a flat bar in the button colour. The width test has to stand before the
    // gradient, whose steps are divided by r.width.
    if (label.empty() || r.width <= 0) {
        dc.SetBrush(wxBrush(face));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        return;
    }
    const wxColour caption = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
    // The colour is kept in doubles because the step per column is mostly a fraction. Going from 0
    // to 240 over 480 columns adds 0.5 each time, which whole numbers would lose; the last column
    // is then drawn at 239. A falling channel works the same way with a negative step.
    double red = caption.Red(), green = caption.Green(), blue = caption.Blue();
    const double dr = (face.Red() - red) / r.width, dg = (face.Green() - green) / r.width,
                 db = (face.Blue() - blue) / r.width;
    for (int x = 0; x < r.width; ++x) {
        dc.SetPen(wxPen(wxColour(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                 static_cast<unsigned char>(blue))));
        // DrawLine leaves out its end point, so the line runs one past the bottom. In a bar 20
        // pixels high it goes from 0 to 20 and colours rows 0 to 19.
        dc.DrawLine(r.x + x, r.y, r.x + x, r.GetBottom() + 1);
        red += dr;
        green += dg;
        blue += db;
    }
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Find gives -1 when there is no tab, and the whole label is then drawn plain at the left. For
    // "Target\tStep 2" it gives 6: Left(6) is "Target" in bold and Mid(7) is "Step 2" at the
    // right.
    const int tab = label.Find('\t');
    if (tab > 0) {
        wxFont bold = normal;
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        dc.SetFont(bold);
        dc.DrawText(label.Left(static_cast<size_t>(tab)), r.x + 2, r.y + 1);
        dc.SetFont(normal);
        const wxString right = label.Mid(static_cast<size_t>(tab) + 1);
        // The plain font must be set before this point, as GetTextExtent measures with the font in
        // use. With a right edge of 299 and a text 80 pixels wide, drawing starts at 217 and
        // leaves a margin of 2.
        dc.DrawText(right, r.GetRight() - 2 - dc.GetTextExtent(right).x, r.y + 1);
    } else {
        dc.SetFont(normal);
        dc.DrawText(label, r.x + 2, r.y + 1);
    }
}

// ---------------------------------------------------------------------------
// Wizard frame

WizardWindow::WizardWindow(wxWindow* parent, WizardDlg& frame)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(frame.title), wxDefaultPosition, wxSize(760, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_frame(frame) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_help = HelpPane::make(this);
    top->Add(m_help, 0, wxEXPAND | wxRIGHT, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_subtitle = new WizardSubtitleWindow(this, 4106);
    m_subtitle->SetLabel("Wizard");
    right->Add(m_subtitle, 0, wxEXPAND);
    // Parent of all page windows, stacked in one vertical sizer. Hidden pages take no room, so the
    // page that is shown fills the area.
    m_pageArea = new wxPanel(this, 4108);
    m_pageArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    right->Add(m_pageArea, 1, wxEXPAND | wxTOP, 4);
    top->Add(right, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    back = new wxButton(this, 4107, "<< &Back");
    next = new wxButton(this, 4105, "&Next >>");
    finish = new wxButton(this, 4104, "&Finish");
    cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    buttons->AddStretchSpacer();
    for (wxButton* b : {back, next, finish, cancel}) buttons->Add(b, 0, wxLEFT, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND | wxALL, 8);
    sizer->Add(new wxStaticLine(this, 4109), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    finish->SetDefault();
    // The buttons, the close box and the help event only pass on to m_frame. None of these
    // handlers skips its event, so not even Cancel closes the window by itself; it ends when
    // endDialog is called.
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_frame.onBack(); });
    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_frame.onNext(); });
    finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_frame.onFinish(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_frame.onCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_frame.onCancel(); });
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { m_frame.showHelp(); });
    // Hands this window to the frame as its IWizardWindow, so the frame may make pages, set the
    // help text or call refresh at once. That needs the page area, the help pane, the subtitle and
    // the buttons, so the call has to follow their creation.
    m_frame.onInitDialog(this);
    CentreOnParent();
}

// The pages are not owned here and may live on, so their window pointers are cleared before the
// base class destroys the panels they point to.
WizardWindow::~WizardWindow() {
    for (auto& [page, window] : m_pages) page->window = nullptr;
}

int WizardWindow::run() { return ShowModal(); }

// Picks a panel by the page's actual type and stores it in m_pages. The panel and its exchange
// interface are two bases of the same object, so both pointers are taken while the concrete type
// is still known. The map holds one window per page: destroy a page's window before making it
// another.
void WizardWindow::createPageWindow(WizardPageBase& page) {
    wxPanel* window = nullptr;
    IWizardPageWindow* exchange = nullptr;
    if (auto* p = dynamic_cast<WizardPageBuildOptions*>(&page)) {
        auto* w = new BuildOptionsWindow(m_pageArea, *p);
        window = w;
        exchange = w;
    } else if (auto* t = dynamic_cast<WizardPageTargetOptions*>(&page)) {
        auto* w = new TargetOptionsWindow(m_pageArea, *t);
        window = w;
        exchange = w;
    } else if (auto* n = dynamic_cast<WizardTargetDlg*>(&page)) {
        auto* w = new NamePageWindow(m_pageArea, n, nullptr);
        window = w;
        exchange = w;
    } else if (auto* d = dynamic_cast<WizardToolDlg*>(&page)) {
        auto* w = new NamePageWindow(m_pageArea, nullptr, d);
        window = w;
        exchange = w;
    } else if (wxPanel* setup = makeSetupWizardPageWindow(m_pageArea, page)) {
        window = setup;
    } else {
        window = new wxPanel(m_pageArea);
    }
    m_pageArea->GetSizer()->Add(window, 1, wxEXPAND);
    m_pages[&page] = window;
    // For a setup page or an empty panel this is null, although pageWindow still finds the panel.
    // Code that wants to exchange data through page.window has to allow for that.
    page.window = exchange;
}

// A page without a window is ignored, so calling this twice does no harm. The page's pointer is
// cleared before the panel goes, and the map entry is erased last because it is what leads to the
// panel.
void WizardWindow::destroyPageWindow(WizardPageBase& page) {
    auto found = m_pages.find(&page);
    if (found == m_pages.end()) return;
    page.window = nullptr;
    found->second->Destroy();
    m_pages.erase(found);
}

// Showing one page does not hide another: the caller has to hide the old one itself. The layout
// afterwards gives the space to what is now visible.
void WizardWindow::showPageWindow(WizardPageBase& page, bool show) {
    if (wxWindow* w = pageWindow(page)) {
        w->Show(show);
        m_pageArea->Layout();
    }
}

wxWindow* WizardWindow::pageWindow(WizardPageBase& page) const {
    auto found = m_pages.find(&page);
    return found == m_pages.end() ? nullptr : found->second;
}

void WizardWindow::setHelpText(const std::string& url) { HelpPane::navigate(m_help, url); }

void WizardWindow::refresh() {
    SetTitle(wxString::FromUTF8(m_frame.title));
    m_subtitle->SetLabel(wxString::FromUTF8(m_frame.subtitle));
    // The subtitle draws its own label, so it is told to repaint after a new text. Finish, below,
    // is only enabled or disabled, never hidden; Back and Next can be both, and the closing Layout
    // moves the buttons together.
    m_subtitle->Refresh();
    back->Show(m_frame.backVisible);
    back->Enable(m_frame.backEnabled);
    next->Show(m_frame.nextVisible);
    next->Enable(m_frame.nextEnabled);
    finish->Enable(m_frame.finishEnabled);
    Layout();
}

void WizardWindow::endDialog(int result) {
    // The frame can call this while the constructor is still running onInitDialog, before
    // ShowModal. EndModal is valid only in a modal loop, so such a call has no effect.
    if (IsModal()) EndModal(result);
}

// ---------------------------------------------------------------------------
// The makers

namespace {

// Stands in front of the stock runner and answers true at once when New Project ended with Finish.
// The flag is cleared as it is read, so it skips a single run and the next request opens the
// wizard as usual.
class WxWizardRunner : public NewProjectWizard {
public:
    bool runNewProjectWizard(MainFrame& frame, void* project) override {
        if (g_finishedWithoutWizard) {
            g_finishedWithoutWizard = false;
            return true;
        }
        return NewProjectWizard::runNewProjectWizard(frame, project);
    }
};

}  // namespace

void installProjectDialogs() {
    // Static because setWizardRunner is given its address, which has to stay valid after this
    // function returns.
    static WxWizardRunner runner;
    setWizardRunner(&runner);
    // The window lives only for the length of one run. The answer comes from frame.result, not
    // from the modal result that run returns.
    setWizardHost([](WizardDlg& frame) {
        WizardWindow window(WxToolkit::topWindow(), frame);
        window.run();
        return frame.result;
    });
    DialogMakers::registerAnswerMaker(ID_FILE_NEW_PROJECT, [](MainFrame&, DialogAnswer& answer) {
        // The dialog object is declared outside the inner block so that it outlives its window:
        // the window refers to it while open, and its fields are still read below when the window
        // is gone.
        NewProjectDlg dialog;
        int result;
        {
            NewProjectWindow window(WxToolkit::topWindow(), dialog);
            result = window.ShowModal();
        }
        // Cancel and every other code become 2, and the answer is left untouched. Only 1, from
        // Finish, and NEWPROJ_RESULT_CONTINUE go on.
        if (result != 1 && result != NEWPROJ_RESULT_CONTINUE) return 2;
        answer.path = dialog.projectPath;
        answer.type = dialog.cpuName;
        answer.parameter1 = dialog.buildType;
        answer.parameter2 = dialog.projectType;
        // Assigned on both ways out, not merely set for Finish, so that Continue also clears a
        // flag left by an earlier Finish whose project never asked the runner.
        g_finishedWithoutWizard = result == 1;
        return result;
    });
    installOptionsSheet();
}
