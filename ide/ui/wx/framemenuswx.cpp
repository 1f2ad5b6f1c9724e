// The wx side of the frame's changing parts.
#include "framemenuswx.h"

#include <wx/frame.h>

#include "commandids.h"
#include "commandtable.h"

namespace {

// Carries edits of the frame's menu bar and of the command box between plain command ids,
// positions and UTF-8 text on one side and wx objects on the other, and builds the docking area's
// context menu. wxIdOfCommand and commandOfWxId translate ids at that border, the two helpers here
// translate text. The bar is fetched from the frame on each call, so an absent bar gives empty
// answers. Positions out of range are refused when reading or deleting and clamped when inserting.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

wxMenu* WxMenuBarEditor::menuAt(int menu) {
    wxMenuBar* bar = m_frame.GetMenuBar();
    if (!bar || menu < 0 || menu >= static_cast<int>(bar->GetMenuCount())) return nullptr;
    return bar->GetMenu(static_cast<size_t>(menu));
}

int WxMenuBarEditor::menuCount() {
    wxMenuBar* bar = m_frame.GetMenuBar();
    return bar ? static_cast<int>(bar->GetMenuCount()) : 0;
}

int WxMenuBarEditor::itemCount(int menu) {
    wxMenu* m = menuAt(menu);
    return m ? static_cast<int>(m->GetMenuItemCount()) : 0;
}

// Answers 0 for a separator and -1 for a submenu or a position outside the menu, so a caller can
// walk a menu without knowing wx item kinds.
int WxMenuBarEditor::itemCommand(int menu, int position) {
    wxMenu* m = menuAt(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->GetMenuItemCount())) return -1;
    wxMenuItem* item = m->FindItemByPosition(static_cast<size_t>(position));
    if (item->IsSeparator()) return 0;
    if (item->IsSubMenu()) return -1;
    return commandOfWxId(item->GetId());
}

std::string WxMenuBarEditor::itemText(int menu, int position) {
    wxMenu* m = menuAt(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->GetMenuItemCount())) return std::string();
    return std8(m->FindItemByPosition(static_cast<size_t>(position))->GetItemLabel());
}

void WxMenuBarEditor::insertItem(int menu, int position, int command, const std::string& text) {
    wxMenu* m = menuAt(menu);
    if (!m) return;
    // wx takes an insert position from 0 to the item count. In a menu of 4 items, position 10
    // becomes 4 (append) and -1 becomes 0.
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), m->GetMenuItemCount());
    m->Insert(at, wxIdOfCommand(command), wx(text), wx(statusPrompt(command)));
}

void WxMenuBarEditor::insertSeparator(int menu, int position) {
    wxMenu* m = menuAt(menu);
    if (!m) return;
    m->InsertSeparator(std::min(static_cast<size_t>(std::max(position, 0)), m->GetMenuItemCount()));
}

void WxMenuBarEditor::deleteItem(int menu, int position) {
    wxMenu* m = menuAt(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->GetMenuItemCount())) return;
    // Destroy deletes the item, and its submenu if it has one; Remove would only detach it and
    // leave it to the caller.
    m->Destroy(m->FindItemByPosition(static_cast<size_t>(position)));
}

void WxMenuBarEditor::enableCommand(int command, bool enable) {
    wxMenuBar* bar = m_frame.GetMenuBar();
    // Enable asserts on an id the bar does not hold, so the item is looked up first and an absent
    // command is ignored.
    if (bar && bar->FindItem(wxIdOfCommand(command))) bar->Enable(wxIdOfCommand(command), enable);
}

bool WxMenuBarEditor::isCommandEnabled(int command) {
    wxMenuBar* bar = m_frame.GetMenuBar();
    return bar && bar->FindItem(wxIdOfCommand(command)) && bar->IsEnabled(wxIdOfCommand(command));
}

std::string WxCommandCombo::text() { return m_box ? std8(m_box->GetValue()) : std::string(); }

void WxCommandCombo::setText(const std::string& text) {
    if (m_box) m_box->ChangeValue(wx(text));
}

int WxCommandCombo::count() { return m_box ? static_cast<int>(m_box->GetCount()) : 0; }

std::string WxCommandCombo::entry(int index) {
    return m_box && index >= 0 && index < count() ? std8(m_box->GetString(static_cast<unsigned>(index)))
                                                  : std::string();
}

void WxCommandCombo::insert(int index, const std::string& text) {
    if (!m_box) return;
    // Changing the list can disturb the edit field (Clear empties both), so insert, remove and
    // clear save what the user typed and put it back. ChangeValue does this without sending a text
    // event.
    const std::string typed = this->text();
    m_box->Insert(wx(text), static_cast<unsigned>(std::min(std::max(index, 0), count())));
    m_box->ChangeValue(wx(typed));
}

void WxCommandCombo::remove(int index) {
    if (!m_box || index < 0 || index >= count()) return;
    const std::string typed = text();
    m_box->Delete(static_cast<unsigned>(index));
    m_box->ChangeValue(wx(typed));
}

void WxCommandCombo::clear() {
    if (!m_box) return;
    const std::string typed = text();
    m_box->Clear();
    m_box->ChangeValue(wx(typed));
}

// A box whose destruction has begun counts as missing, which keeps focus() from handing it the
// keyboard.
bool WxCommandCombo::exists() { return m_box && !m_box->IsBeingDeleted(); }

void WxCommandCombo::focus() {
    if (exists()) m_box->SetFocus();
}

// The caller owns the returned menu. Command 0 in an entry stands for a separator.
wxMenu* buildContextMenu(const std::vector<ContextMenuEntry>& entries) {
    auto* menu = new wxMenu;
    for (const ContextMenuEntry& e : entries) {
        if (e.command == 0) {
            menu->AppendSeparator();
            continue;
        }
        // Check is valid only on items made checkable, so the kind is chosen here, before the item
        // exists, even for entries that start unchecked.
        const bool checkable = e.command != ID_TOOLS_CUSTOMIZE;
        wxMenuItem* item = menu->Append(wxIdOfCommand(e.command), wx(e.text), wx(statusPrompt(e.command)),
                                        checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        if (checkable) item->Check(e.checked);
    }
    return menu;
}
