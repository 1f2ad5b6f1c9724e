// WorkspaceBar: the "Project Workspace" bar of the main frame. It holds one
// page, the project file tree (FileView), and follows the life of the
// active project on screen: when another project becomes active it unloads
// the old project's workspace and shows the new one's tree (its
// dependencies rescanned first); it keeps the tree in step with the active
// project's file registry; and it keeps a small registry of its own for the
// open source documents that are not members of the project.
//
// The listeners do no work where they are called: they queue the bar's
// messages (1061 project activated, 1062 file added, 1065 path removed, 1067
// files cleared, 1068 files updated), which the user-interface thread
// handles from its message loop; only the scanning notice (1069) is handled
// at once on the user-interface thread, so the status line shows each file
// as it is scanned.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "basecontrolbar.h"
#include "fileregistry.h"
#include "fileview.h"
#include "uitoolkit.h"
#include "xprojectregistry.h"

class WorkspaceBar;

// The bar's window: a tab window with the file tree's page.
class IWorkspaceBarView {
public:
    virtual ~IWorkspaceBarView() = default;
    // Makes the tab window (when there is none) and the page showing the
    // tree of view, labelled with the project's name.
    virtual bool createPages(const std::string& projectName, FileView& view) = 0;
    virtual void removePages() = 0;
    // The index of the active tab; -1 without a tab window or active tab.
    virtual int activePageIndex() = 0;
};

// Context-menu entries of the bar.
struct BarMenuItem {
    std::string text;  // empty: a separator
    int command;
};

// Commands of the bar's context menu.
enum : int {
    WSB_ADD_FILES = 32900,
    WSB_UPDATE_DEPENDENCIES = 32905,
    WSB_SORT_ASCENDING = 61869,
    WSB_SORT_DESCENDING = 61870,
    WSB_REMOVE_FILES = 40001,
    WSB_BUILD_FILE = 40002,
};

class WorkspaceBarProjRegListener : public XIProjectRegistryListener {
public:
    void projectActivated(const std::string& oldPath, const std::string& newPath) override;
};

class WorkspaceBarFileRegListener : public IFileRegistryListener {
public:
    void fileAdded(File& file) override;
    void fileRemoved(File&) override {}
    void pathRemoved(const std::string& path) override;
    void filesCleared() override;
    void reserved() override;
    void scanning(const std::string& path) override;
};

class WorkspaceBar : public BaseControlBar {
public:
    static constexpr unsigned kBarId = 59140;
    static constexpr unsigned kHelpId = 76916;

    WorkspaceBar();
    ~WorkspaceBar() override;

    // The main window's workspace bar, or null.
    static WorkspaceBar* fromMainFrame();

    void setView(IWorkspaceBarView* view) { m_view = view; }
    IWorkspaceBarView* view() const { return m_view; }

    virtual void removeSelectedFiles();
    virtual bool createPages(const std::string& projectName);
    virtual void removePages();

    void restoreWorkspace(const std::string& projectPath);
    void saveWorkspace(const std::string& projectPath, bool saveDocuments);
    void unloadWorkspace(const std::string& projectPath, bool save);
    void trackDocumentFile(const std::string& path);
    void touchDocumentFile(const std::string& path);
    void untrackDocumentFile(const std::string& path);
    bool hasSelectedFiles();
    int countSelectedFiles();
    FileView* getFileView() const { return m_pages.empty() ? nullptr : m_pages.front().get(); }
    bool getActivePageIndex(int& index);
    bool addFiles(const std::vector<std::string>& paths);
    bool updateAllDependencies();
    void destroyPages();
    static std::string workspacePathOf(const std::string& projectPath);

    // The context menu after the docking entries, and its commands.
    std::vector<BarMenuItem> extendContextMenu();
    void onCommand(int command);

    FileRegistry& outsideFiles() { return m_outsideFiles; }

    // The listeners' requests.
    void postProjectActivated(const std::string& oldPath, const std::string& newPath);
    void postFileAdded(const File& file);
    void postPathRemoved(const std::string& path);
    void postFilesCleared();
    void postFilesUpdated();
    void sendScanning(const std::string& path);
    // Handles what is queued now (the message loop does it by itself).
    void flushMessages();

    bool forwardsPathRemovals() const { return m_forwardPathRemovals; }

private:
    struct Message {
        int id;
        std::string first, second;
        File file;
    };
    void handle(std::vector<Message>& messages);
    void onProjectActivated(const std::string& oldPath, const std::string& newPath);
    void onFileAdded(File& file);
    void onPathRemoved(const std::string& path);
    FileView* activePage();

    std::vector<std::unique_ptr<FileView>> m_pages;
    FileRegistry m_outsideFiles;
    std::unique_ptr<WorkspaceBarFileRegListener> m_fileRegListener;
    std::unique_ptr<WorkspaceBarProjRegListener> m_projRegListener;
    bool m_forwardPathRemovals = true;
    IWorkspaceBarView* m_view = nullptr;
    UiQueue<Message> m_queue;
};
