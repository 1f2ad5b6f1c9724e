// The project file tree, the page of the workspace bar.
//
// BaseFileView holds the tree's items and records, the item-to-path rule,
// drag and drop and the tree's events; FileView shows the active project's
// file registry under the groups "Project Files", "External Dependencies"
// and (for the Vexa family, whose projects have web files) "Web Files",
// each project source with the tree of its include dependencies below it.
// A double click opens a file, the user may remove files, build one, sort
// the project's files by name or reorder them by dragging; every reorder is
// stored as the new member order of the project's files.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "treemodel.h"
#include "xumutex.h"

class File;
class FileImpl;
class WorkspaceBar;

// Images of the tree's items.
enum : int { FILEVIEW_CLOSED_FOLDER = 0, FILEVIEW_OPEN_FOLDER = 1, FILEVIEW_FILE = 2, FILEVIEW_EXTERNAL_FILE = 3 };

class BaseFileView {
public:
    explicit BaseFileView(WorkspaceBar* owner);
    virtual ~BaseFileView();
    BaseFileView(const BaseFileView&) = delete;
    BaseFileView& operator=(const BaseFileView&) = delete;

    virtual bool addFile(File& file) = 0;
    virtual bool removeFileItem(const FileImpl* impl);
    virtual bool removeFile(File& file) = 0;
    virtual void refill() {}
    virtual void syncWithRegistry() {}
    virtual void updateProjectGroupLabel() = 0;
    virtual void sortFiles(bool) {}
    virtual void removeSelectedFiles() = 0;
    virtual void buildSelectedFile() {}
    virtual std::string getItemPath(const TreeItem* item) const;
    virtual void moveItem(TreeItem* dragged, TreeItem* target);
    virtual bool canDrag(const TreeItem* item);
    virtual void loadImages() {}
    virtual void createGroups() = 0;
    virtual void clear();
    virtual TreeItem* insertRootItem(const std::string& text, int image, int selectedImage);
    virtual TreeItem* insertItem(TreeItem* parent, const std::string& text, int image, int selectedImage,
                                 const void* data);

    bool hasSelectedFiles();
    int countSelectedFiles();

    // Events of the tree's window.
    void onDoubleClick();
    void onKillFocus();
    void onDeleteKeyUp();
    void onItemExpanded(TreeItem* item, bool expanded);
    // Drag and drop: whether the item may be dragged (a top-level item never
    // is), whether the pointer's item takes a drop, and the drop.
    bool onBeginDrag(TreeItem* item);
    bool canDropOn(TreeItem* item);
    void onDrop(TreeItem* target);
    bool dragging() const { return m_dragging != 0; }

    TreeModel& tree() { return m_tree; }
    const std::vector<std::string>& groupNames() const { return m_groupNames; }
    const std::vector<TreeItem*>& groupItems() const { return m_groupItems; }
    TreeItem* itemOfFile(const FileImpl* impl) const;
    const std::string& projectDirectory() const { return m_projectDirectory; }

protected:
    WorkspaceBar* m_owner;
    std::vector<std::string> m_groupNames;
    std::vector<TreeItem*> m_groupItems;
    std::map<const FileImpl*, TreeItem*> m_itemsByFile;
    XuMutex m_mutex;
    int m_closedFolderImage = FILEVIEW_CLOSED_FOLDER;
    int m_openFolderImage = FILEVIEW_OPEN_FOLDER;
    int m_fileImage = FILEVIEW_FILE;
    int m_dragging = 0;
    bool m_dragPermitted = false;
    TreeItem* m_dragItem = nullptr;
    std::string m_projectDirectory;
    TreeModel m_tree;
};

class FileView : public BaseFileView {
public:
    explicit FileView(WorkspaceBar* owner);

    bool addFile(File& file) override;
    bool removeFile(File& file) override;
    void refill() override;
    void syncWithRegistry() override;
    void updateProjectGroupLabel() override;
    void sortFiles(bool descending) override;
    void removeSelectedFiles() override;
    void buildSelectedFile() override;
    void createGroups() override;

    bool addTopLevelFile(File& file);
    TreeItem* addFileItem(File& file, TreeItem* parent);

    // The text of a file's item: its name, and "  [" full path "]" when its
    // folder is not the project's.
    std::string itemText(File& file);
};
