// The wx windows of the New Project dialog and the wizard: the dialog's
// lists and name field, the wizard frame (the help pane at the left, the
// subtitle bar drawn with its gradient, the page area, Back, Next, Finish
// and Cancel) and the windows of its pages. installProjectDialogs registers
// the makers of New Project and Options and the wizard's runner.
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <map>

#include "newprojectwizard.h"

class NewProjectWindow : public wxDialog {
public:
    NewProjectWindow(wxWindow* parent, NewProjectDlg& dialog);
    void refresh();

    wxChoice* projectType = nullptr;
    wxChoice* buildType = nullptr;
    wxChoice* family = nullptr;
    wxChoice* cpu = nullptr;
    wxTextCtrl* name = nullptr;
    wxButton* continueButton = nullptr;
    wxButton* finishButton = nullptr;

private:
    void readChoices();
    NewProjectDlg& m_dialog;
    bool m_filling = false;
};

// The subtitle: a gradient from the caption colour to the button face, the
// text in bold before a tab and plain after it, right-aligned.
class WizardSubtitleWindow : public wxControl {
public:
    WizardSubtitleWindow(wxWindow* parent, int id);
    void onPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override;
};

class WizardWindow : public wxDialog, public IWizardWindow {
public:
    WizardWindow(wxWindow* parent, WizardDlg& frame);
    ~WizardWindow() override;
    int run();

    // IWizardWindow
    void createPageWindow(WizardPageBase& page) override;
    void destroyPageWindow(WizardPageBase& page) override;
    void showPageWindow(WizardPageBase& page, bool show) override;
    void setHelpText(const std::string& text) override;
    void refresh() override;
    void endDialog(int result) override;

    wxWindow* pageWindow(WizardPageBase& page) const;
    wxWindow* helpPane() const { return m_help; }
    wxButton* back = nullptr;
    wxButton* next = nullptr;
    wxButton* finish = nullptr;
    wxButton* cancel = nullptr;

private:
    WizardDlg& m_frame;
    WizardSubtitleWindow* m_subtitle = nullptr;
    wxPanel* m_pageArea = nullptr;
    wxWindow* m_help = nullptr;
    std::map<WizardPageBase*, wxWindow*> m_pages;
};

void installProjectDialogs();
