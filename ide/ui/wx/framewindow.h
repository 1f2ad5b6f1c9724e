// The main frame's window: a wxAuiMDIParentFrame whose documents are the
// tabs of its client area (workbook mode shows or hides the tabs), with the
// menu bar, tool bars and keys built from the command tables, the output
// and workspace bars as docking panes of a wxAuiManager and the status bar.
// Every command goes to the presenter, which also says what is enabled.
#pragma once
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <functional>
#include <map>
#include <memory>

#include "auilayout.h"
#include "framemenuswx.h"
#include "mainframe.h"

class OutputBarWindow;
class StatusWindow;
class WorkspaceBarWindow;

class MainFrameWindow : public wxAuiMDIParentFrame, public IMainFrameView {
public:
    // onGone: told once the window is being destroyed.
    MainFrameWindow(MainFrame& frame, std::function<void()> onGone);
    ~MainFrameWindow() override;

    IStatusBarView* createStatusBar(IDEStatus& status) override;
    IOutputBarView* createOutputBar(OutputBar& bar) override;
    IWorkspaceBarView* createWorkspaceBar(WorkspaceBar& bar) override;
    bool createToolBars() override;
    bool createMenus() override;
    void setTitle(const std::string& title) override;
    bool getPlacement(WindowPlacement& placement) override;
    void setPlacement(const WindowPlacement& placement) override;
    void show(int showCommand) override;
    void repaint() override;
    void destroy() override;
    void showControlBar(unsigned barId, bool show) override;
    bool isControlBarVisible(unsigned barId) override;
    bool hasConfigCombo() override { return m_configCombo != nullptr; }
    void clearConfigCombo() override;
    void appendConfigCombo(const std::string& name) override;
    bool selectConfigCombo(const std::string& name) override;
    std::string configComboSelection() override;
    void setWorkbookMode(bool on) override;
    bool isWorkbookMode() override { return m_workbook; }
    IDockLayoutView* dockLayout() override { return &m_layout; }
    bool hasFindCombo() override { return m_findCombo != nullptr; }
    void clearFindCombo() override;
    void appendFindCombo(const std::string& text) override;
    int findComboCount() override;
    int findComboFindExact(const std::string& text) override;
    void selectFindCombo(int index) override;
    std::string findComboText() override;
    std::string findComboSelection() override;
    void showStatusBar(bool show) override;
    bool isStatusBarShown() override;
    IMenuBarEditor* menuBar() override { return &m_menuEditor; }
    ICommandComboView* commandCombo() override { return m_commandCombo ? &m_commandView : nullptr; }
    void popupContextMenu(const std::vector<ContextMenuEntry>& entries, int x, int y) override;
    bool clientScreenRect(int& x, int& y, int& width, int& height) override;
    bool helpOnFocusedBar() override;
    void helpPlace(bool& printPreview, bool& otherWindowActive, bool& floatingWindow) override;
    wxComboBox* findCombo() const { return m_findCombo; }
    wxComboBox* commandComboBox() const { return m_commandCombo; }
    wxMenu* debugWindowsMenu() const { return m_debugWindows; }

    wxAuiManager& aui() { return m_aui; }
    OutputBarWindow* outputWindow() const { return m_output; }
    WorkspaceBarWindow* workspaceWindow() const { return m_workspace; }
    StatusWindow* statusWindow() const { return m_status; }
    wxChoice* configCombo() const { return m_configCombo; }
    // The tool bars' look, as Tools > Customize keeps it: tool tips shown
    // or not, large (32-pixel) buttons or small (16-pixel) ones.
    void setToolBarLook(bool toolTips, bool largeButtons);
    wxAuiToolBar* toolBar(unsigned barId);
    // The pane name of a bar id in the docking manager.
    static wxString paneName(unsigned barId);

private:
    void wrapToolBarRows();
    void onMenuOpen(wxMenuEvent& event);
    void onCommand(wxCommandEvent& event);
    void onUpdateUi(wxUpdateUIEvent& event);
    void onClose(wxCloseEvent& event);
    void fillRecentProjects(wxMenu* submenu);
    void fillDebugWindows(wxMenu* submenu);
    void onContextMenu(wxContextMenuEvent& event);
    wxAcceleratorTable acceleratorTable() const;

    MainFrame& m_frame;
    std::function<void()> m_onGone;
    wxAuiManager m_aui;
    AuiDockLayout m_layout{m_aui};
    OutputBarWindow* m_output = nullptr;
    WorkspaceBarWindow* m_workspace = nullptr;
    StatusWindow* m_status = nullptr;
    wxChoice* m_configCombo = nullptr;
    wxComboBox* m_findCombo = nullptr;
    wxComboBox* m_commandCombo = nullptr;
    wxMenu* m_recentProjects = nullptr;
    wxMenu* m_debugWindows = nullptr;
    WxMenuBarEditor m_menuEditor{*this};
    WxCommandCombo m_commandView{nullptr};
    bool m_workbook = false;
    bool m_gone = false;
};
