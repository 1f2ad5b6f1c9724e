// The windows of the Project Settings dialog and the configuration
// dialogs: a property sheet with a tree of pages over the ToolSettings
// presenter, each page a panel built from a table of its controls and
// bound to its presenter's fields; Manage, Add, Copy and Select
// Configuration as plain dialogs.
#pragma once
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/treebook.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "configdialogs.h"
#include "toolsettings.h"

// One control of a page and the presenter field it shows.
struct SettingsField {
    // GROUP opens a group box (its caption, its id) that holds the fields
    // after it up to GROUP_END; they show and work only while it does.
    enum Kind { CHECK, CHOICE, EDIT, NUMBER, BUTTON, RADIO, TEXT, GROUP, GROUP_END };
    Kind kind = CHECK;
    int id = 0;
    std::string caption;
    int labelId = 0;  // the label beside a choice or edit
    bool* flag = nullptr;
    ChoiceList* list = nullptr;
    std::string* text = nullptr;
    int* number = nullptr;
    std::function<void()> onChange;  // after the control was read
};

class SettingsPageWindow : public wxPanel, public IPageView {
public:
    SettingsPageWindow(wxWindow* parent, ToolSettingsPage& page, std::vector<SettingsField> fields);
    ~SettingsPageWindow() override;
    void gather() override;
    void show() override;
    ToolSettingsPage& page() { return m_page; }
    wxWindow* control(int id) const;

private:
    struct Bound {
        SettingsField field;
        wxWindow* window = nullptr;
        wxWindow* label = nullptr;
        int groupId = 0;  // the group box the field lies in (0: none)
    };
    ToolSettingsPage& m_page;
    std::vector<Bound> m_bound;
    bool m_busy = false;
};

class ProjectSettingsWindow : public wxPropertySheetDialog, public IToolSettingsView {
public:
    ProjectSettingsWindow(wxWindow* parent, ToolSettings& dialog);
    ~ProjectSettingsWindow() override;

    void configurationsChanged() override;
    void setMessage(const std::string& text) override;
    void activatePage(int templateId) override;
    void enablePage(int templateId, bool enabled) override;
    void endDialog(int result) override;

    wxTreebook* tree() const { return static_cast<wxTreebook*>(GetBookCtrl()); }
    wxChoice* configurations() const { return m_combo; }
    SettingsPageWindow* pageWindow(int templateId) const;
    // Runs the dialog; the presenter's result.
    int run();

private:
    void build();
    ToolSettings& m_dialog;
    wxChoice* m_combo = nullptr;
    wxStaticText* m_message = nullptr;
    wxTimer m_timer;
    std::map<int, SettingsPageWindow*> m_pages;
    std::map<int, size_t> m_pageIndex;
    bool m_building = false;
};

class ConfigurationsWindow : public wxDialog {
public:
    ConfigurationsWindow(wxWindow* parent, ConfigurationsDlg& dialog);
    wxListBox* list() const { return m_list; }
    void refresh();

private:
    ConfigurationsDlg& m_dialog;
    wxListBox* m_list = nullptr;
};

// Registers the makers of the main frame's commands 40003, 32876, 32904
// and 32903 and the host of the configuration dialogs' own dialogs.
void installProjectSettingsDialogs();
