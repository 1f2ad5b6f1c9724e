// The workspace bar's window: a tab window holding the project file tree,
// a wxTreeCtrl that mirrors its presenter's items.
#pragma once
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "workspacebar.h"

class FileTreeWindow : public wxTreeCtrl {
public:
    FileTreeWindow(wxWindow* parent, WorkspaceBar& bar, FileView& view);
    ~FileTreeWindow() override;
    // Shows the presenter's items (from the message loop, once per burst of
    // changes).
    void scheduleRebuild();
    void rebuild();
    wxTreeItemId itemOf(const TreeItem* item) const;

private:
    void add(const wxTreeItemId& parent, TreeItem* item);
    TreeItem* modelItem(const wxTreeItemId& id) const;
    void noteSelection();

    WorkspaceBar& m_bar;
    FileView& m_view;
    wxImageList m_images;
    bool m_rebuilding = false;
    bool m_scheduled = false;
    std::map<const TreeItem*, wxTreeItemId> m_ids;
};

class WorkspaceBarWindow : public wxPanel, public IWorkspaceBarView {
public:
    WorkspaceBarWindow(wxWindow* parent, WorkspaceBar& bar);

    bool createPages(const std::string& projectName, FileView& view) override;
    void removePages() override;
    int activePageIndex() override;

    FileTreeWindow* tree() const { return m_tree; }

private:
    WorkspaceBar& m_bar;
    wxNotebook* m_tabs = nullptr;
    FileTreeWindow* m_tree = nullptr;
};
