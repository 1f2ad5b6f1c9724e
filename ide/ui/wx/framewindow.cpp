// The main frame's window.
#include "framewindow.h"

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/aui/floatpane.h>
#include <wx/print.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "commandids.h"
#include "customize.h"
#include "frameenabling.h"
#include "icons.h"
#include "idestatus.h"
#include "outputbar.h"
#include "outputwindow.h"
#include "statuswindow.h"
#include "workspacebar.h"
#include "workspacewindow.h"

namespace {

// Builds the main window from the command tables and passes events between wx and the presenter
// m_frame. Menus, tool buttons and accelerator keys share the ids from wxIdOfCommand, so they meet
// in onCommand and onUpdateUi, which translate the id back and ask the presenter. Bars are panes
// of m_aui, found again by the name paneName gives them; changes to a pane show only after
// m_aui.Update(). m_gone marks the window as going, and handlers that may run late test it before
// calling the presenter.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// Translates a table key to a wx key code. Function keys are mapped by offset, so VKEY_F1 + 4
// becomes WXK_F1 + 4, which is F5. A key without a case passes unchanged and must already have the
// same code in wx.
int wxKeyOf(int key) {
    if (key >= VKEY_F1 && key <= VKEY_F12) return WXK_F1 + (key - VKEY_F1);
    switch (key) {
        case VKEY_DELETE: return WXK_DELETE;
        case VKEY_CANCEL: return WXK_CANCEL;
        case VKEY_MINUS: return '-';
        default: return key;
    }
}

// Builds one menu level and calls itself for submenus: id 0 is a separator, -1 a submenu, anything
// else a command. The two reference parameters go down the recursion unchanged, so the submenus to
// be refilled later are reported from whatever depth they sit at.
wxMenu* buildMenu(const std::vector<MenuItemDef>& items, wxMenu*& recentProjects, wxMenu*& debugWindows) {
    auto* menu = new wxMenu;
    for (const MenuItemDef& item : items) {
        if (item.id == 0) {
            menu->AppendSeparator();
        } else if (item.id == -1) {
            wxMenu* sub = buildMenu(item.items, recentProjects, debugWindows);
            // The submenu is recognised by its first entry alone. If another item came first in
            // the table, the pointer would stay null and onMenuOpen would not refill the submenu.
            if (!item.items.empty() && item.items.front().id == ID_RECENT_PROJECT_FIRST) recentProjects = sub;
            if (!item.items.empty() && item.items.front().id == ID_VIEW_DEBUG_WINDOWS) debugWindows = sub;
            menu->AppendSubMenu(sub, wx(item.text));
        } else {
            // onUpdateUi sets a check mark for these commands, which a menu item can show only if
            // it was created as a check item.
            const bool checkable = item.id == ID_VIEW_WORKSPACE || item.id == ID_VIEW_OUTPUT ||
                                   item.id == ID_WORKBOOK_MODE || item.id == ID_VIEW_STATUS_BAR;
            menu->Append(wxIdOfCommand(item.id), wx(item.text), wx(statusPrompt(item.id)),
                         checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        }
    }
    return menu;
}

}  // namespace

MainFrameWindow::MainFrameWindow(MainFrame& frame, std::function<void()> onGone)
    : wxAuiMDIParentFrame(nullptr, wxID_ANY, "Velmora", wxDefaultPosition, wxSize(1024, 768),
                          wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU),
      m_frame(frame),
      m_onGone(std::move(onGone)) {
    // The manager needs its window before panes are added. The documents' client window takes the
    // centre, and the bars dock around it.
    m_aui.SetManagedWindow(this);
    m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    // Bound without an id, so this receives menu picks, tool button clicks and accelerator keys
    // alike.
    Bind(wxEVT_MENU, &MainFrameWindow::onCommand, this);
    Bind(wxEVT_UPDATE_UI, &MainFrameWindow::onUpdateUi, this);
    Bind(wxEVT_MENU_OPEN, &MainFrameWindow::onMenuOpen, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrameWindow::onClose, this);
    Bind(wxEVT_CONTEXT_MENU, &MainFrameWindow::onContextMenu, this);
    // The presenter is told after the activation has been fully handled, not in the middle of it.
    // m_gone is tested twice because the window may start to go between the event and the deferred
    // call.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (!m_gone && e.GetActive())
            CallAfter([this] {
                if (!m_gone) m_frame.onActivate(true);
            });
    });
    SetAcceleratorTable(acceleratorTable());
}

// m_gone is set first so that events arriving during teardown no longer reach the presenter.
// UnInit has to run while the managed window still exists, because it takes the manager's event
// handler off it.
MainFrameWindow::~MainFrameWindow() {
    m_gone = true;
    if (m_onGone) m_onGone();
    m_aui.UnInit();
}

// The name is the key under which a bar is added and later looked up, so both sides must go
// through this function. A bar id of 7, if it is neither the output nor the workspace bar, gives
// "toolbar7".
wxString MainFrameWindow::paneName(unsigned barId) {
    switch (barId) {
        case OutputBar::kBarId: return "output";
        case WorkspaceBar::kBarId: return "workspace";
        default: return wxString::Format("toolbar%u", barId);
    }
}

wxAcceleratorTable MainFrameWindow::acceleratorTable() const {
    std::vector<wxAcceleratorEntry> entries;
    for (const AcceleratorDef& a : accelerators()) {
        int flags = 0;
        if (a.modifiers & ACCEL_CTRL) flags |= wxACCEL_CTRL;
        if (a.modifiers & ACCEL_SHIFT) flags |= wxACCEL_SHIFT;
        if (a.modifiers & ACCEL_ALT) flags |= wxACCEL_ALT;
        // The entry carries the command's wx id, so a key press arrives as a menu event and takes
        // the same path as a click.
        entries.emplace_back(flags, wxKeyOf(a.key), wxIdOfCommand(a.command));
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

IStatusBarView* MainFrameWindow::createStatusBar(IDEStatus& status) {
    m_status = new StatusWindow(this, status);
    SetStatusBar(m_status);
    return m_status;
}

IOutputBarView* MainFrameWindow::createOutputBar(OutputBar& bar) {
    m_output = new OutputBarWindow(this, bar);
    // Seven tenths of the client width, multiplied before dividing to keep the precision: 1000
    // pixels give 700.
    const int width = GetClientSize().x * 7 / 10;
    m_aui.AddPane(m_output, wxAuiPaneInfo()
                                .Name(paneName(OutputBar::kBarId))
                                .Caption("Output")
                                .Bottom()
                                .BestSize(width, 130)
                                .MinSize(120, 60)
                                .FloatingSize(width, 200)
                                .CloseButton(true)
                                .MaximizeButton(false));
    return m_output;
}

IWorkspaceBarView* MainFrameWindow::createWorkspaceBar(WorkspaceBar& bar) {
    m_workspace = new WorkspaceBarWindow(this, bar);
    m_aui.AddPane(m_workspace, wxAuiPaneInfo()
                                   .Name(paneName(WorkspaceBar::kBarId))
                                   .Caption("Project Workspace")
                                   .Left()
                                   .BestSize(180, -1)
                                   .MinSize(120, 100)
                                   .FloatingSize(220, 400)
                                   .CloseButton(true)
                                   .MaximizeButton(false));
    // AddPane only records a pane; Update lays it out. createOutputBar makes no such call, so a
    // pane it added earlier appears with this one.
    m_aui.Update();
    return m_workspace;
}

// Creates the bars from the table, where button id 0 is a separator and three ids stand for boxes
// instead of buttons. The boxes are children of their bar, and the members only point at them;
// they stay null if the table has no such id, which the box methods below allow for.
bool MainFrameWindow::createToolBars() {
    int row = 0;
    int position = 0;
    for (const ToolBarDef& def : toolBars(isIceSupportedByFamily())) {
        auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
        bar->SetToolBitmapSize(wxSize(16, 16));
        for (int id : def.buttons) {
            if (id == 0) {
                bar->AddSeparator();
            } else if (id == ID_BUILD_SET_CONFIGURATION) {
                m_configCombo = new wxChoice(bar, wxID_ANY, wxDefaultPosition, wxSize(200, -1));
                m_configCombo->SetToolTip("Select Build Configuration");
                m_configCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_frame.onConfigurationComboSelect(); });
                bar->AddControl(m_configCombo);
            } else if (id == ID_EDIT_FIND) {
                m_findCombo = new wxComboBox(bar, wxID_ANY, "", wxDefaultPosition, wxSize(150, -1), 0, nullptr,
                                             wxTE_PROCESS_ENTER);
                m_findCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_frame.onFindComboEnter(); });
                m_findCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { m_frame.onFindComboSelect(); });
                bar->AddControl(m_findCombo);
            } else if (id == ID_COMMAND_COMBO) {
                m_commandCombo = new wxComboBox(bar, wxID_ANY, "", wxDefaultPosition, wxSize(300, -1), 0, nullptr,
                                                wxTE_PROCESS_ENTER);
                m_commandCombo->SetToolTip("Command");
                m_commandCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_frame.runCommand(); });
                // The view was constructed over a null box. Assigning into the member keeps its
                // address, which commandCombo() hands out.
                m_commandView = WxCommandCombo(m_commandCombo);
                bar->AddControl(m_commandCombo);
            } else {
                // A debug window's button shows pressed while its window is visible.
                bar->AddTool(wxIdOfCommand(id), wx(toolTip(id)), commandBitmap(id), wxNullBitmap,
                             isPressedCommand(id) ? wxITEM_CHECK : wxITEM_NORMAL, wx(toolTip(id)), wx(statusPrompt(id)),
                             nullptr);
            }
        }
        // Realize works out the bar's size from its tools, so it must follow the last one added
        // and precede AddPane.
        bar->Realize();
        bar->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, [this](wxAuiToolBarEvent&) {
            // The presenter expects screen coordinates, as onContextMenu also gives it, so the
            // mouse position is read directly.
            const wxPoint at = wxGetMousePosition();
            m_frame.OnContextMenu(at.x, at.y);
        });
        // A bar with nextTo 0 opens a new row; another value continues the current one. Values 0,
        // 5, 0 give rows 1, 1, 2 and positions 0, 1, 0.
        if (def.nextTo == 0) {
            ++row;
            position = 0;
        }
        m_aui.AddPane(bar, wxAuiPaneInfo()
                               .Name(paneName(def.id))
                               .Caption(wx(def.title))
                               .ToolbarPane()
                               .Top()
                               .Row(row)
                               .Position(position++)
                               .Show(def.visible));
    }
    const ToolBarSwitches look = CustomizeSheet::loadSwitches();
    // The bars were just built with tips and 16-pixel pictures, so only a different saved look
    // needs the extra pass.
    if (!look.toolTips || look.largeButtons) setToolBarLook(look.toolTips, look.largeButtons);
    return true;
}

// GetPane answers an unknown name with an invalid pane, not null, hence IsOk. The cast gives null
// for a pane that is no tool bar, such as the output bar.
wxAuiToolBar* MainFrameWindow::toolBar(unsigned barId) {
    wxAuiPaneInfo& pane = m_aui.GetPane(paneName(barId));
    return pane.IsOk() ? dynamic_cast<wxAuiToolBar*>(pane.window) : nullptr;
}

// Changes the existing bars in place, so it can run at any time after createToolBars. Bars missing
// from the manager are skipped.
void MainFrameWindow::setToolBarLook(bool toolTips, bool largeButtons) {
    const int side = largeButtons ? 32 : 16;
    auto tip = [toolTips](const char* text) { return toolTips ? wxString(text) : wxString(); };
    if (m_configCombo) m_configCombo->SetToolTip(tip("Select Build Configuration"));
    if (m_commandCombo) m_commandCombo->SetToolTip(tip("Command"));
    for (const ToolBarDef& def : toolBars(isIceSupportedByFamily())) {
        wxAuiToolBar* bar = toolBar(def.id);
        if (!bar) continue;
        bar->SetToolBitmapSize(wxSize(side, side));
        for (int id : def.buttons) {
            wxAuiToolBarItem* tool = id ? bar->FindTool(wxIdOfCommand(id)) : nullptr;
            if (!tool || tool->GetWindow()) continue;  // a control (the combos) has no picture
            bar->SetToolShortHelp(tool->GetId(), toolTips ? wx(toolTip(id)) : wxString());
            const wxBitmap picture = commandBitmap(id, side);
            tool->SetBitmap(picture);
            // The greyed picture is derived from the new one; otherwise a disabled button would
            // keep its picture of the old size.
            tool->SetDisabledBitmap(wxBitmap(picture.ConvertToImage().ConvertToDisabled()));
        }
        bar->Realize();
        // The pane keeps its own copy of the size, so it is refreshed after Realize.
        // wrapToolBarRows reads that copy, which is why it runs after this loop.
        m_aui.GetPane(bar).BestSize(bar->GetBestSize()).MinSize(bar->GetBestSize());
    }
    wrapToolBarRows();
    m_aui.Update();
}

void MainFrameWindow::wrapToolBarRows() {
    // The shown bars of the top dock in their rows and order; a row wider
    // than the frame moves the bars that do not fit into a row below it
    // (and the rows after it down by one), as bars grown large would
    // otherwise cover each other.
    std::vector<wxAuiPaneInfo*> bars;
    // The pointers collected here lead into the manager's own array, so writing through them moves
    // the real panes. No pane may be added or removed while they are in use.
    wxAuiPaneInfoArray& panes = m_aui.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].IsToolbar() && panes[i].IsShown() && panes[i].dock_direction == wxAUI_DOCK_TOP)
            bars.push_back(&panes[i]);
    // The array need not be in screen order, and the loop below relies on meeting the bars row by
    // row, left to right.
    std::stable_sort(bars.begin(), bars.end(), [](const wxAuiPaneInfo* a, const wxAuiPaneInfo* b) {
        return a->dock_row != b->dock_row ? a->dock_row < b->dock_row : a->dock_pos < b->dock_pos;
    });
    const int room = GetClientSize().GetWidth();
    // shift counts the rows inserted so far. With 1000 pixels of room, bars of 600 and 500 in row
    // 1 and one of 300 in row 2: the second does not fit (1100), so shift becomes 1 and it goes to
    // row 2; the third then lands in row 2 + 1 = 3.
    int shift = 0, row = -1, used = 0;
    for (wxAuiPaneInfo* pane : bars) {
        if (pane->dock_row + shift != row) {
            row = pane->dock_row + shift;
            used = 0;
        }
        const int width = pane->best_size.GetWidth();
        // used > 0 leaves a bar wider than the frame in the row it starts, as a further row would
        // give it no more room.
        if (used > 0 && used + width > room) {
            ++shift;
            ++row;
            used = 0;
        }
        pane->dock_row = row;
        // Here the position is a pixel offset, the sum of the widths before it, while
        // createToolBars gives plain ordinals. Both order the bars the same way.
        pane->dock_pos = used;
        used += width;
    }
}

bool MainFrameWindow::createMenus() {
    auto* menuBar = new wxMenuBar;
    for (const MenuDef& menu : mainMenu())
        menuBar->Append(buildMenu(menu.items, m_recentProjects, m_debugWindows), wx(menu.title));
    SetMenuBar(menuBar);
    return true;
}

void MainFrameWindow::fillRecentProjects(wxMenu* submenu) {
    while (submenu->GetMenuItemCount() > 0) submenu->Destroy(submenu->FindItemByPosition(0));
    // The list is asked for anew on each call, so the old items are dropped first. The entries
    // share the status prompt of the first project id.
    for (const MenuEntry& entry : m_frame.updateRecentProjectsMenu())
        submenu->Append(wxIdOfCommand(entry.id), wx(entry.text), wx(statusPrompt(ID_RECENT_PROJECT_FIRST)))
            ->Enable(entry.enabled);
}

void MainFrameWindow::fillDebugWindows(wxMenu* submenu) {
    // Built once, the first time the View menu drops down.
    if (m_frame.debugWindowsMenuBuilt()) return;
    // The entries are fetched before the submenu is emptied. What gets cleared is the content
    // buildMenu took from the menu table.
    const std::vector<MenuEntry> entries = m_frame.updateDebugWindowsMenu();
    while (submenu->GetMenuItemCount() > 0) submenu->Destroy(submenu->FindItemByPosition(0));
    for (const MenuEntry& entry : entries)
        submenu->Append(wxIdOfCommand(entry.id), wx(entry.text), wx(statusPrompt(entry.id)))->Enable(entry.enabled);
}

void MainFrameWindow::onMenuOpen(wxMenuEvent& event) {
    event.Skip();
    // Recent projects are refilled whichever menu opens, so the submenu is current before the user
    // can reach it.
    if (m_recentProjects) fillRecentProjects(m_recentProjects);
    // The Debug Windows submenu is built when the View menu drops down.
    if (m_debugWindows && (event.GetMenu() == m_debugWindows || event.GetMenu() == m_debugWindows->GetParent()))
        fillDebugWindows(m_debugWindows);
    // The Tools menu follows the CPU, the debug tool and the session.
    wxMenuBar* bar = GetMenuBar();
    // The Tools menu is known by its position, which is checked against the bar as it is now
    // before GetMenu is called with it.
    const int tools = m_frame.toolsMenuPosition();
    if (bar && tools >= 0 && tools < static_cast<int>(bar->GetMenuCount()) && event.GetMenu() == bar->GetMenu(tools))
        m_frame.updateDebugMenu();
}

void MainFrameWindow::onContextMenu(wxContextMenuEvent& event) {
    // The docking area's own menu: the frame, its tool bars and dock bars;
    // the panes and editors have theirs.
    wxObject* source = event.GetEventObject();
    // Context menu events travel up from child windows, so those of panes and editors can arrive
    // here too; skipping leaves them to other handlers.
    if (source != this && !dynamic_cast<wxAuiToolBar*>(source)) {
        event.Skip();
        return;
    }
    const wxPoint at = event.GetPosition();
    // A request from the keyboard has no mouse position; it is passed on as -1, -1.
    if (at == wxDefaultPosition) m_frame.OnContextMenu(-1, -1);
    else m_frame.OnContextMenu(at.x, at.y);
}

void MainFrameWindow::popupContextMenu(const std::vector<ContextMenuEntry>& entries, int x, int y) {
    // The menu belongs to no menu bar, so it must be deleted here. PopupMenu returns only once the
    // menu has closed, so the pointer outlives its use.
    std::unique_ptr<wxMenu> menu(buildContextMenu(entries));
    PopupMenu(menu.get(), ScreenToClient(wxPoint(x, y)));
}

bool MainFrameWindow::clientScreenRect(int& x, int& y, int& width, int& height) {
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    const wxSize size = GetClientSize();
    x = origin.x;
    y = origin.y;
    width = size.x;
    height = size.y;
    return true;
}

bool MainFrameWindow::helpOnFocusedBar() {
    // The window with the keyboard, or one around it, that has help of its
    // own (the Workspace, the Output window) takes the request.
    wxWindow* focus = wxWindow::FindFocus();
    // Without a focused child inside this very frame there is nobody to ask. A focus in a floating
    // pane also gives false, since its top-level window is another one.
    if (!focus || focus == this || wxGetTopLevelParent(focus) != this) return false;
    wxHelpEvent help(wxEVT_HELP, focus->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    help.SetEventObject(focus);
    // The event climbs from the focused window through its parents until one handles it. False
    // means none did, so the caller can offer its own help.
    return focus->ProcessWindowEvent(help);
}

// Reports three independent facts. A shown print preview counts even without the focus, and a
// focused floating pane sets both otherWindowActive and floatingWindow. With no focus in the
// program, the last two stay false.
void MainFrameWindow::helpPlace(bool& printPreview, bool& otherWindowActive, bool& floatingWindow) {
    printPreview = otherWindowActive = floatingWindow = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxPreviewFrame*>(w) && w->IsShown()) printPreview = true;
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* active = focus ? wxGetTopLevelParent(focus) : nullptr;
    if (active && active != this) {
        otherWindowActive = true;
        floatingWindow = dynamic_cast<wxAuiFloatingFrame*>(active) != nullptr;
    }
}

bool MainFrameWindow::isStatusBarShown() { return GetStatusBar() && GetStatusBar()->IsShown(); }

void MainFrameWindow::onCommand(wxCommandEvent& event) {
    const int command = commandOfWxId(event.GetId());
    // Ids that are no command of ours, and commands the presenter declines, are skipped so that wx
    // can still act on them.
    if (command < 0 || !m_frame.onCommand(command)) event.Skip();
}

void MainFrameWindow::onUpdateUi(wxUpdateUIEvent& event) {
    const int id = commandOfWxId(event.GetId());
    if (id < 0 || m_gone) {
        event.Skip();
        return;
    }
    // The window itself knows this state, so the check mark comes straight from the status bar and
    // the presenter is not asked.
    if (id == ID_VIEW_STATUS_BAR) {
        event.Check(GetStatusBar() && GetStatusBar()->IsShown());
        return;
    }
    event.Enable(m_frame.isCommandEnabled(id));
    // The first group is checked wherever it appears. Other pressed commands are marked only for a
    // tool bar, since their menu items are not check items.
    if (id == ID_VIEW_WORKSPACE || id == ID_VIEW_OUTPUT || id == ID_WORKBOOK_MODE || id == ID_EDIT_EVENT_SYSTEM)
        event.Check(m_frame.isCommandChecked(id));
    else if (isPressedCommand(id) && dynamic_cast<wxAuiToolBar*>(event.GetEventObject()))
        event.Check(m_frame.isCommandPressed(id));
}

void MainFrameWindow::onClose(wxCloseEvent& event) {
    // After destroy() the decision has been made, so the event goes on to the default handling and
    // the presenter is not asked again.
    if (m_gone) {
        event.Skip();
        return;
    }
    // A refusal is turned into a veto only if the event allows one. An accepted close is not
    // skipped, so this handler does not destroy the window itself; destroy() does that.
    if (!m_frame.onClose() && event.CanVeto()) event.Veto();
}

void MainFrameWindow::setTitle(const std::string& title) { SetTitle(wx(title)); }

bool MainFrameWindow::getPlacement(WindowPlacement& p) {
    const wxRect r = GetRect();
    p.flags = IsMaximized() ? 2 : 0;
    // The minimised state is tested first, so a window that is both iconized and maximized is
    // reported as minimised.
    p.showCmd = IsIconized() ? SW_SHOWMINIMIZED : IsMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = r.x;
    p.top = r.y;
    // Right and bottom are edges, not sizes: x 100 and width 800 give 900, and setPlacement
    // subtracts again to get 800.
    p.right = r.x + r.width;
    p.bottom = r.y + r.height;
    return true;
}

void MainFrameWindow::setPlacement(const WindowPlacement& p) {
    // An empty or inverted rectangle is ignored and the window keeps its size. The show state is
    // not applied here; show() takes it as its argument.
    if (p.right > p.left && p.bottom > p.top) SetSize(p.left, p.top, p.right - p.left, p.bottom - p.top);
}

void MainFrameWindow::show(int showCommand) {
    if (showCommand == SW_HIDE) {
        Hide();
        return;
    }
    // Under a window manager the first show of the frame lays it out once
    // in no room at all (before the manager has told its borders), which
    // the menu bar's titles cannot take: the bar joins the frame once the
    // frame has the width of its titles, or once it is on the screen at
    // all (a frame kept narrower still has its menus).
    wxMenuBar* bar = GetMenuBar();
    if (bar && !IsShown() && bar->IsShown()) {
        const int needed = bar->GetBestSize().x;
        bar->Show(false);
        // The flag is shared between the copies of the handler. The handler stays bound, and the
        // cleared flag makes it act only once.
        auto held = std::make_shared<bool>(true);
        Bind(wxEVT_SIZE, [this, held, needed](wxSizeEvent& event) {
            event.Skip();
            if (!*held || m_gone || (GetSize().x < needed && !IsShownOnScreen())) return;
            *held = false;
            // The menu bar returns after the current size event has finished, and SendSizeEvent
            // then lays out the frame again with the bar in place.
            CallAfter([this] {
                if (m_gone) return;
                if (wxMenuBar* menus = GetMenuBar()) menus->Show(true);
                SendSizeEvent();
            });
        });
    }
    Show(true);
    if (showCommand == SW_SHOWMAXIMIZED) Maximize(true);
    else if (showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE)
        Iconize(true);
    m_aui.Update();
}

void MainFrameWindow::repaint() {
    // Refresh only marks the window as dirty; Update paints it at once instead of waiting for the
    // event loop.
    Refresh();
    Update();
}

void MainFrameWindow::destroy() {
    // Destroy may delete the window later, from the event loop, so the flag keeps events in
    // between away from the presenter.
    m_gone = true;
    Destroy();
}

void MainFrameWindow::showControlBar(unsigned barId, bool show) {
    wxAuiPaneInfo& pane = m_aui.GetPane(paneName(barId));
    if (!pane.IsOk()) return;
    pane.Show(show);
    m_aui.Update();
}

bool MainFrameWindow::isControlBarVisible(unsigned barId) {
    wxAuiPaneInfo& pane = m_aui.GetPane(paneName(barId));
    return pane.IsOk() && pane.IsShown();
}

void MainFrameWindow::clearConfigCombo() {
    if (m_configCombo) m_configCombo->Clear();
}

void MainFrameWindow::appendConfigCombo(const std::string& name) {
    if (m_configCombo) m_configCombo->Append(wx(name));
}

bool MainFrameWindow::selectConfigCombo(const std::string& name) {
    if (!m_configCombo) return false;
    // The search ignores case, unlike findComboFindExact. An unknown name leaves the selection as
    // it was.
    const int index = m_configCombo->FindString(wx(name), false);
    if (index == wxNOT_FOUND) return false;
    m_configCombo->SetSelection(index);
    return true;
}

std::string MainFrameWindow::configComboSelection() {
    return m_configCombo ? std8(m_configCombo->GetStringSelection()) : std::string();
}

void MainFrameWindow::setWorkbookMode(bool on) {
    m_workbook = on;
    // The documents' tabs show in workbook mode only.
    if (auto* client = GetClientWindow()) {
        // Height 0 hides the tabs while the documents stay open, and -1 gives back the notebook's
        // own height.
        if (auto* book = dynamic_cast<wxAuiNotebook*>(client)) book->SetTabCtrlHeight(on ? -1 : 0);
        client->Layout();
    }
    m_aui.Update();
}

// ---------------------------------------------------------------------------
// The Find box

void MainFrameWindow::clearFindCombo() {
    if (m_findCombo) m_findCombo->Clear();
}

void MainFrameWindow::appendFindCombo(const std::string& text) {
    if (m_findCombo) m_findCombo->Append(wx(text));
}

int MainFrameWindow::findComboCount() { return m_findCombo ? static_cast<int>(m_findCombo->GetCount()) : 0; }

int MainFrameWindow::findComboFindExact(const std::string& text) {
    if (!m_findCombo) return -1;
    const int index = m_findCombo->FindString(wx(text), true);
    return index == wxNOT_FOUND ? -1 : index;
}

void MainFrameWindow::selectFindCombo(int index) {
    // SetSelection asserts on an index outside the list, so such an index is ignored.
    if (m_findCombo && index >= 0 && index < static_cast<int>(m_findCombo->GetCount()))
        m_findCombo->SetSelection(index);
}

std::string MainFrameWindow::findComboText() { return m_findCombo ? std8(m_findCombo->GetValue()) : std::string(); }

// The entry picked from the list, whereas findComboText gives what stands in the edit field, typed
// or picked.
std::string MainFrameWindow::findComboSelection() {
    return m_findCombo ? std8(m_findCombo->GetStringSelection()) : std::string();
}

void MainFrameWindow::showStatusBar(bool show) {
    if (!GetStatusBar() || GetStatusBar()->IsShown() == show) return;
    GetStatusBar()->Show(show);
    // Showing or hiding the bar does not lay out the frame, so a size event is sent to give its
    // strip to the client area or take it back.
    SendSizeEvent();
}
