// The workspace bar's window and its file tree.
#include "workspacewindow.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace {

// Shows the presenter's tree model in a tree control and passes what the user does there back to
// the model, the file view and the bar. A model change schedules a rebuild from the message loop,
// which deletes the control's nodes and creates them again from the model. While that runs,
// m_rebuilding keeps the selection, expand and collapse events it causes from being written back.
// Nodes lead to model items through ItemData, and m_ids leads from model items to nodes. The panel
// creates the notebook when pages are first wanted and drops it together with the tree.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The control deletes this data with its node. The TreeItem stays the model's: the pointer is
// borrowed.
struct ItemData : wxTreeItemData {
    explicit ItemData(TreeItem* i) : item(i) {}
    TreeItem* item;
};

// A document marked with the letters "inc": the image of an external file.
wxBitmap externalFileImage() {
    wxBitmap base = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16));
    wxBitmap marked(16, 16);
    wxMemoryDC dc(marked);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (base.IsOk()) dc.DrawBitmap(base, 0, 0, true);
    dc.SetFont(wxFontInfo(6).Bold());
    dc.SetTextForeground(wxColour(0, 0, 160));
    dc.DrawText("inc", 1, 8);
    // The bitmap must leave the device context before it is used elsewhere, here by the image
    // list.
    dc.SelectObject(wxNullBitmap);
    return marked;
}

}  // namespace

FileTreeWindow::FileTreeWindow(wxWindow* parent, WorkspaceBar& bar, FileView& view)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_MULTIPLE | wxBORDER_NONE),
      m_bar(bar),
      m_view(view),
      m_images(16, 16, true, 4) {
    // The order of the four Add calls is fixed: add() passes the model's image and selectedImage
    // numbers straight on as indexes, 0 folder, 1 open folder, 2 file, 3 external file.
    m_images.Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    m_images.Add(wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_OTHER, wxSize(16, 16)));
    m_images.Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16)));
    m_images.Add(externalFileImage());
    SetImageList(&m_images);
    m_view.tree().setChangedHandler([this] { scheduleRebuild(); });

    Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
        if (TreeItem* item = modelItem(e.GetItem())) {
            // onDoubleClick takes no item, so the caret is moved to the activated one first.
            m_view.tree().noteCaret(item);
            m_view.onDoubleClick();
        }
    });
    Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        e.Skip();
        noteSelection();
    });
    Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& e) {
        if (!m_rebuilding)
            if (TreeItem* item = modelItem(e.GetItem())) m_view.onItemExpanded(item, true);
    });
    Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& e) {
        if (!m_rebuilding)
            if (TreeItem* item = modelItem(e.GetItem())) m_view.onItemExpanded(item, false);
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_DELETE) m_view.onDeleteKeyUp();
        else e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        m_view.onKillFocus();
    });
    Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& e) {
        // The control drops a drag unless its event is allowed, so the view's answer decides.
        if (m_view.onBeginDrag(modelItem(e.GetItem()))) e.Allow();
    });
    Bind(wxEVT_TREE_END_DRAG, [this](wxTreeEvent& e) { m_view.onDrop(modelItem(e.GetItem())); });
    Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent&) {
        wxMenu menu;
        for (const BarMenuItem& item : m_bar.extendContextMenu()) {
            if (item.text.empty()) {
                // An entry without text is a separator; one that comes before any command is left
                // out, so the menu does not open with a line.
                if (menu.GetMenuItemCount() > 0) menu.AppendSeparator();
                continue;
            }
            menu.Append(item.command, wx(item.text));
        }
        // The choice comes back as a return value, wxID_NONE when the menu is dismissed, so no
        // menu event has to be bound for the bar's commands.
        const int chosen = GetPopupMenuSelectionFromUser(menu);
        if (chosen != wxID_NONE) m_bar.onCommand(chosen);
    });
    rebuild();
}

// The handler holds this window's pointer, so a model change after the window is gone must not
// reach it.
FileTreeWindow::~FileTreeWindow() { m_view.tree().setChangedHandler(nullptr); }

TreeItem* FileTreeWindow::modelItem(const wxTreeItemId& id) const {
    // Null comes back for an invalid id and for the hidden root, which carries no ItemData.
    if (!id.IsOk()) return nullptr;
    auto* data = dynamic_cast<ItemData*>(GetItemData(id));
    return data ? data->item : nullptr;
}

wxTreeItemId FileTreeWindow::itemOf(const TreeItem* item) const {
    auto it = m_ids.find(item);
    return it == m_ids.end() ? wxTreeItemId() : it->second;
}

void FileTreeWindow::noteSelection() {
    if (m_rebuilding) return;
    // The model's selection is replaced as a whole by the control's, since with multiple selection
    // one event can stand for several changed items.
    m_view.tree().clearSelection();
    wxArrayTreeItemIds ids;
    GetSelections(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) m_view.tree().selectItem(modelItem(ids[i]), true);
    const wxTreeItemId focused = GetFocusedItem();
    if (TreeItem* item = modelItem(focused)) m_view.tree().noteCaret(item);
}

void FileTreeWindow::scheduleRebuild() {
    if (m_scheduled) return;
    m_scheduled = true;
    CallAfter([this] {
        // Cleared before the rebuild, so a change reported during it can schedule another; until
        // then ten changes in a row still cost one rebuild.
        m_scheduled = false;
        rebuild();
    });
}

void FileTreeWindow::add(const wxTreeItemId& parent, TreeItem* item) {
    const wxTreeItemId id = AppendItem(parent, wx(item->text), item->image, item->selectedImage, new ItemData(item));
    m_ids[item] = id;
    for (auto& child : item->children) add(id, child.get());
}

void FileTreeWindow::rebuild() {
    m_rebuilding = true;
    Freeze();
    DeleteAllItems();
    // The ids refer to the nodes just deleted; add() fills the map again.
    m_ids.clear();
    const wxTreeItemId root = AddRoot("");
    TreeModel& model = m_view.tree();
    for (auto& child : model.root()->children) add(root, child.get());
    // Expansion and selection wait for a second pass because a node can be expanded only once its
    // children exist.
    model.forEach([this](TreeItem* item) {
        const wxTreeItemId id = itemOf(item);
        if (item->expanded && ItemHasChildren(id)) Expand(id);
        if (item->selected) SelectItem(id, true);
    });
    if (TreeItem* caret = model.caretItem())
        if (wxTreeItemId id = itemOf(caret); id.IsOk()) SetFocusedItem(id);
    Thaw();
    m_rebuilding = false;
}

WorkspaceBarWindow::WorkspaceBarWindow(wxWindow* parent, WorkspaceBar& bar) : wxPanel(parent, wxID_ANY), m_bar(bar) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { m_bar.onHelp(); });
}

bool WorkspaceBarWindow::createPages(const std::string& projectName, FileView& view) {
    if (!m_tabs) {
        m_tabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
        GetSizer()->Add(m_tabs, 1, wxEXPAND);
    }
    m_tree = new FileTreeWindow(m_tabs, m_bar, view);
    m_tabs->AddPage(m_tree, wx(projectName));
    m_tabs->SetSelection(0);
    Layout();
    return true;
}

void WorkspaceBarWindow::removePages() {
    if (!m_tabs) return;
    // The sizer lets go of the notebook before it is destroyed. The tree is the notebook's child
    // and goes with it, hence both pointers are cleared.
    GetSizer()->Detach(m_tabs);
    m_tabs->Destroy();
    m_tabs = nullptr;
    m_tree = nullptr;
    Layout();
}

int WorkspaceBarWindow::activePageIndex() { return m_tabs ? m_tabs->GetSelection() : -1; }
