// The project file tree.
#include "fileview.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "buildrun.h"
#include "debugdata.h"
#include "fileregistry.h"
#include "project.h"
#include "projectfile.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The folder in the form of paths that may not hold a blank, with a
// trailing separator, for comparing folders.
std::string folderKey(const std::string& folder) {
    // Both sides of a folder comparison must pass through here: short form, trailing separator and
    // lower case make different spellings of one folder compare equal as plain strings.
    std::string key = XuPath::shortForm(folder);
    XuPath::addTrailingSeparator(key);
    return XuString::lowerCopy(key);
}

}  // namespace

// ---------------------------------------------------------------------------
// BaseFileView

BaseFileView::BaseFileView(WorkspaceBar* owner) : m_owner(owner) {}

// The qualified call states what happens anyway: during base destruction a virtual call no longer
// reaches a derived override.
BaseFileView::~BaseFileView() { BaseFileView::clear(); }

TreeItem* BaseFileView::insertRootItem(const std::string& text, int image, int selectedImage) {
    return m_tree.insertItem(nullptr, text, image, selectedImage, nullptr);
}

TreeItem* BaseFileView::insertItem(TreeItem* parent, const std::string& text, int image, int selectedImage,
                                   const void* data) {
    return m_tree.insertItem(parent, text, image, selectedImage, data);
}

// The file map and the group list hold plain pointers into the tree, so they are emptied together
// with it. refill calls this while it already holds m_mutex, so the mutex must allow the same
// thread to lock it again.
void BaseFileView::clear() {
    XuMutexLock lock(&m_mutex);
    if (!m_tree.empty()) m_tree.deleteAllItems();
    m_itemsByFile.clear();
    m_groupItems.clear();
}

TreeItem* BaseFileView::itemOfFile(const FileImpl* impl) const {
    auto it = m_itemsByFile.find(impl);
    return it == m_itemsByFile.end() ? nullptr : it->second;
}

// A file without a record counts as removed. If the tree refuses the deletion, the record stays,
// so the map still matches the item that is shown.
bool BaseFileView::removeFileItem(const FileImpl* impl) {
    XuMutexLock lock(&m_mutex);
    auto it = m_itemsByFile.find(impl);
    if (it == m_itemsByFile.end()) return true;
    const bool deleted = m_tree.deleteItem(it->second);
    if (deleted) m_itemsByFile.erase(it);
    m_tree.redraw();
    return deleted;
}

// This reverses FileView::itemText: "x.c  [/p/lib/x.c]" gives "/p/lib/x.c", while a plain "main.c"
// is returned as it is. Callers pass the result to the registry's getFile, so a change to the text
// format must be made in both places.
std::string BaseFileView::getItemPath(const TreeItem* item) const {
    if (!item || item->text.empty()) return std::string();
    const std::size_t open = item->text.find('[');
    if (open == std::string::npos) return item->text;
    std::string path = item->text.substr(open + 1);
    while (!path.empty() && path.back() == ']') path.pop_back();
    return path;
}

// The item's text, not its data pointer, leads to the file here. C and assembler sources can be
// moved; group rows fail because their text names no valid file.
bool BaseFileView::canDrag(const TreeItem* item) {
    Project* project = activeProject();
    if (!project || !item) return false;
    File file = project->getFileRegistry()->getFile(getItemPath(item));
    if (!file.checkValid()) return false;
    const int type = file.getFileType();
    return type == FILE_C || type == FILE_ASM;
}

void BaseFileView::moveItem(TreeItem* dragged, TreeItem* target) {
    Project* project = activeProject();
    if (!project || !dragged || !target) return;
    FileRegistry* registry = project->getFileRegistry();
    TreeItem* parent = dragged->parent;
    const TreeItem* realParent = parent == m_tree.root() ? nullptr : parent;
    // The copy goes after the target when the target has a parent, else first.
    TreeItem* after = target->parent != m_tree.root() ? target : nullptr;
    // The copy must stay among the dragged item's siblings, so a target under another parent puts
    // it first instead.
    if (after && after->parent != parent) after = nullptr;
    TreeItem* copy = m_tree.insertAfter(const_cast<TreeItem*>(realParent), after, dragged->text, dragged->image,
                                        dragged->selectedImage, dragged->data);
    m_tree.setCaretItem(copy);
    // The path is copied out now because removeFileItem below may delete the dragged item, after
    // which its text can no longer be read.
    const std::string draggedPath = getItemPath(dragged);
    File draggedFile = registry->getFile(draggedPath);
    if (draggedFile.checkValid()) removeFileItem(draggedFile.getImpl());
    // The new order of the first group's files.
    if (m_tree.empty()) return;
    std::vector<std::string> order;
    for (const auto& child : m_tree.root()->children.front()->children) {
        const std::string path = getItemPath(child.get());
        File f = registry->getFile(path);
        // One row that does not resolve to a file abandons the reorder before anything is stored,
        // so the registry never receives a partial order.
        if (!f.checkValid()) return;
        if (path.find('.') != std::string::npos) order.push_back(f.getPathName());
    }
    registry->setMemberOrder(order);
    File again = registry->getFile(draggedPath);
    // removeFileItem erased the file's record along with the old item, so the file is tied to its
    // copy again.
    if (again.checkValid()) m_itemsByFile[again.getImpl()] = copy;
}

bool BaseFileView::hasSelectedFiles() { return countSelectedFiles() > 0; }

// Group rows are inserted with null data, so selecting them adds nothing to the count.
int BaseFileView::countSelectedFiles() {
    int n = 0;
    for (TreeItem* item : m_tree.selectedItems())
        if (item->data) ++n;
    return n;
}

void BaseFileView::onDoubleClick() {
    TreeItem* item = m_tree.caretItem();
    Project* project = activeProject();
    if (!item || !project || !item->data) return;
    // The stored pointer is used as a key to search the registry and is not dereferenced, so an
    // item whose file has left the registry ends at the validity check.
    File file = project->getFileRegistry()->findFileByImpl(static_cast<const FileImpl*>(item->data));
    if (!file.checkValid()) return;
    file.refreshTimeStamp();
    const std::string path = file.getPathName();
    // Without source documents there is nothing to open the file in.
    if (!documentHost()->available()) return;
    if (documentHost()->openDocumentFile(path)) return;
    std::string message = "Unable to open file \"" + path + "\".";
    // The system's "no such file" text is added just when the file is missing; for other failures
    // the message names the path alone.
    if (!XuFile::exists(path)) message += std::string("\n\n") + std::strerror(ENOENT);
    CoreRef core;
    core->getPromptRouter()->showMessage(message, XPROMPT_ERROR);
}

void BaseFileView::onKillFocus() {
    m_tree.clearSelection();
    m_tree.redraw();
}

void BaseFileView::onDeleteKeyUp() {
    if (m_owner) m_owner->removeSelectedFiles();
}

// Rows directly below the root are groups and also switch their folder image; deeper rows just
// record the flag. A group without children keeps the closed folder.
void BaseFileView::onItemExpanded(TreeItem* item, bool expanded) {
    if (!item || item->parent != m_tree.root()) {
        if (item) item->expanded = expanded;
        return;
    }
    const bool open = expanded && item->image == m_closedFolderImage && !item->children.empty();
    item->image = item->selectedImage = open ? m_openFolderImage : m_closedFolderImage;
    item->expanded = expanded;
    m_tree.redraw();
}

// The item is remembered even when the drag is refused; m_dragPermitted is what onDrop relies on
// to decide whether anything may move.
bool BaseFileView::onBeginDrag(TreeItem* item) {
    m_dragging = 1;
    m_dragItem = item;
    m_dragPermitted = false;
    if (!item || item->parent == m_tree.root()) return false;
    m_dragPermitted = canDrag(item);
    return m_dragPermitted;
}

bool BaseFileView::canDropOn(TreeItem* item) {
    if (!m_dragging || !item) return false;
    // Besides files that could themselves be dragged, the first group's own row takes a drop.
    // moveItem then finds a target without a sibling position and puts the file first.
    return (!m_tree.empty() && item == m_tree.root()->children.front().get()) || canDrag(item);
}

void BaseFileView::onDrop(TreeItem* target) {
    if (m_dragging != 1 || !m_dragPermitted) return;
    // This must be asked before m_dragging is reset, because canDropOn refuses everything when no
    // drag is running.
    const bool takes = target && canDropOn(target);
    m_dragging = 0;
    m_dragPermitted = false;
    if (!target || !m_dragItem) return;
    if (takes) {
        moveItem(m_dragItem, target);
        // moveItem copies a single row without the dependencies below it and stores the new order;
        // the refill rebuilds the tree from the registry, subtrees included.
        refill();
    }
    m_dragItem = nullptr;
}

// ---------------------------------------------------------------------------
// FileView

FileView::FileView(WorkspaceBar* owner) : BaseFileView(owner) {
    // The positions match the group numbers used by addFileItem and createGroups: 0 for project
    // files, 1 for external files and 2 for web files.
    m_groupNames = {"Project Files", "External Dependencies", isDraxiFamily() ? "Web Files" : ""};
}

std::string FileView::itemText(File& file) {
    const std::string path = file.getPathName();
    std::string text = XuPath::fileNameOf(path, true, true);
    const std::string folder = XuPath::directoryOf(path, true);
    // For a project in /home/p, the file /home/p/main.c shows as "main.c" and /home/p/lib/x.c as
    // "x.c  [/home/p/lib/x.c]". m_projectDirectory must already hold the active project's folder,
    // which addTopLevelFile sets.
    if (folderKey(folder) != XuString::lowerCopy(m_projectDirectory)) text += "  [" + path + "]";
    return text;
}

// With a null parent the file goes into the group that fits it; otherwise it becomes a dependency
// row below the parent, and the method calls itself for the files that one depends on. It returns
// null for an invalid file, one with a filter key, or a group that was not created. The recursion
// locks m_mutex again on the same thread.
TreeItem* FileView::addFileItem(File& file, TreeItem* parent) {
    XuMutexLock lock(&m_mutex);
    if (!file.checkValid() || !file.getFilterKey().empty()) return nullptr;
    int group = 0;
    if (!parent) {
        if (file.isExternal()) group = 1;
        else if (isDraxiFamily() && file.getFileType() == FILE_WEB) group = 2;
    }
    Project* project = activeProject();
    if (!project) return nullptr;
    if (!parent && (static_cast<std::size_t>(group) >= m_groupItems.size() || !m_groupItems[group])) return nullptr;
    const std::string text = itemText(file);
    bool cycle = false;
    // A file already among its own ancestors is still shown but not expanded, which ends the
    // recursion for circular includes: if a.h includes b.h and b.h includes a.h, the inner a.h is
    // a leaf.
    for (const TreeItem* p = parent; p && p != m_tree.root(); p = p->parent)
        if (p->text == text) cycle = true;
    // The external image must directly follow the plain file image, as the enumeration in the
    // header has it.
    const int image = file.isExternal() ? m_fileImage + 1 : m_fileImage;
    TreeItem* item = insertItem(parent ? parent : m_groupItems[group], text, image, image, file.getImpl());
    if (!item) return nullptr;
    // Files placed directly in the external or web group get no dependency rows; dependency rows
    // are expanded whichever kind of file they show.
    if (!cycle && (parent || group == 0)) {
        std::set<std::string> dependencies;
        file.getDependencies(dependencies, false);
        FileRegistry* registry = project->getFileRegistry();
        for (const std::string& path : dependencies) {
            File dependency = registry->getFile(path);
            if (dependency.checkValid()) addFileItem(dependency, item);
        }
    }
    // A file has one record however many rows show it, and the row finished last holds it.
    // Recording after the recursion means that a file repeated below itself ends up with its outer
    // row.
    m_itemsByFile[file.getImpl()] = item;
    if (!parent) m_tree.sortChildren(item, true);
    m_tree.redraw();
    return item;
}

bool FileView::addTopLevelFile(File& file) {
    Project* project = activeProject();
    if (!project) return false;
    m_projectDirectory = project->getDirectory(false);
    if (!m_projectDirectory.empty()) XuPath::addTrailingSeparator(m_projectDirectory);
    // The folder is brought to the form that itemText compares with, and this must come before
    // addFileItem, which builds the text.
    m_projectDirectory = XuString::lowerCopy(folderKey(m_projectDirectory));
    return addFileItem(file, nullptr) != nullptr;
}

bool FileView::addFile(File& file) { return addFileItem(file, nullptr) != nullptr; }

bool FileView::removeFile(File& file) {
    if (!file.checkValid()) return false;
    return removeFileItem(file.getImpl());
}

void FileView::createGroups() {
    XuMutexLock lock(&m_mutex);
    // The third slot stays null outside the family with web files, so code that uses it has to
    // test the pointer.
    m_groupItems.assign(3, nullptr);
    m_groupItems[0] = insertRootItem(m_groupNames[0], m_closedFolderImage, m_closedFolderImage);
    m_groupItems[1] = insertRootItem(m_groupNames[1], m_closedFolderImage, m_closedFolderImage);
    if (isDraxiFamily()) m_groupItems[2] = insertRootItem(m_groupNames[2], m_closedFolderImage, m_closedFolderImage);
    updateProjectGroupLabel();
}

void FileView::updateProjectGroupLabel() {
    Project* project = activeProject();
    if (!project || m_groupItems.empty() || !m_groupItems[0]) return;
    TreeItem* group = m_groupItems[0];
    // The prefix goes in front of the row's present text, so "Project Files" becomes "Standard
    // Project Files".
    group->text = std::string(project->isAssemblyOnly() ? "Assembly Only" : "Standard") + " " + group->text;
    m_tree.redraw();
}

void FileView::refill() {
    XuMutexLock lock(&m_mutex);
    m_tree.beginUpdate();
    // Clearing comes before the project test, so closing the project leaves an empty tree. There
    // is no early return after beginUpdate, which keeps it paired with endUpdate.
    clear();
    Project* project = activeProject();
    if (project) {
        createGroups();
        FileRegistry* registry = project->getFileRegistry();
        if (registry->getFileCount() > 0) {
            std::vector<std::string> paths;
            registry->getFilesByFilterKey(paths, std::string());
            for (const std::string& path : paths) {
                File file = registry->getFile(path);
                if (file.checkValid()) addTopLevelFile(file);
            }
            // The project group is not sorted here; its rows keep the sequence in which the
            // registry listed the paths.
            if (m_groupItems[1]) m_tree.sortChildren(m_groupItems[1], true);
            if (isDraxiFamily() && m_groupItems[2]) m_tree.sortChildren(m_groupItems[2], true);
            m_tree.setCaretItem(m_groupItems[0]);
            onItemExpanded(m_groupItems[0], true);
        }
    }
    m_tree.endUpdate();
}

// Unlike refill, this keeps the rows that are still right and changes just the difference between
// the tree's records and the registry.
void FileView::syncWithRegistry() {
    XuMutexLock lock(&m_mutex);
    Project* project = activeProject();
    if (!project) return;
    m_tree.beginUpdate();
    if (m_tree.empty()) createGroups();
    FileRegistry* registry = project->getFileRegistry();
    std::set<const FileImpl*> members;
    registry->collectEntryIds(members);
    for (auto it = m_itemsByFile.begin(); it != m_itemsByFile.end();) {
        if (members.count(it->first)) {
            // Files that already have a row are struck off, so what is left in the set is what
            // must be added. With rows for A and B and a registry of B and C, A's row is deleted,
            // B stays and C remains to be added.
            members.erase(it->first);
            ++it;
        } else if (m_tree.deleteItem(it->second)) {
            it = m_itemsByFile.erase(it);
        } else {
            ++it;
        }
    }
    for (const FileImpl* impl : members) {
        File file = registry->findFileByImpl(impl);
        if (file.checkValid()) addTopLevelFile(file);
    }
    for (int g = 0; g < 3; ++g)
        if (static_cast<std::size_t>(g) < m_groupItems.size() && m_groupItems[g] && (g < 2 || isDraxiFamily()))
            m_tree.sortChildren(m_groupItems[g], true);
    m_tree.redraw();
    m_tree.endUpdate();
}

void FileView::sortFiles(bool descending) {
    if (!m_groupItems.empty() && m_groupItems[0]) m_tree.sortChildren(m_groupItems[0], true);
    Project* project = activeProject();
    if (!project || m_tree.empty() || m_tree.root()->children.front()->children.empty()) return;
    FileRegistry* registry = project->getFileRegistry();
    // The map does the sorting: its keys are lower-case file names, so walking it gives the names
    // in ascending order without regard to case.
    std::map<std::string, std::string> byName;
    for (const auto& child : m_tree.root()->children.front()->children) {
        const std::string path = getItemPath(child.get());
        File file = registry->getFile(path);
        if (!file.checkValid()) return;
        if (path.find('.') == std::string::npos) continue;
        const std::string key = XuString::lowerCopy(XuPath::fileNameOf(path, false, true));
        byName.emplace(key, file.getPathName());
    }
    std::vector<std::string> order;
    for (const auto& entry : byName) order.push_back(entry.second);
    if (descending) std::reverse(order.begin(), order.end());
    // The order is stored in the registry first because refill rebuilds the rows from there.
    registry->setMemberOrder(order);
    refill();
}

void FileView::removeSelectedFiles() {
    Project* project = activeProject();
    if (!project) return;
    FileRegistry* registry = project->getFileRegistry();
    // The choice is collected as file pointers before anything is removed, so the second loop does
    // not depend on the tree's items or selection. Each pointer is looked up again there, since an
    // earlier removal may have changed the registry.
    std::vector<const FileImpl*> chosen;
    for (TreeItem* item : m_tree.selectedItems()) {
        const FileImpl* impl = static_cast<const FileImpl*>(item->data);
        if (impl && registry->findFileByImpl(impl).checkValid()) chosen.push_back(impl);
    }
    for (const FileImpl* impl : chosen) {
        File file = registry->findFileByImpl(impl);
        if (file.checkValid()) registry->removeFile(file.getPathName());
    }
    m_tree.clearSelection();
    m_tree.redraw();
}

void FileView::buildSelectedFile() {
    TreeItem* item = m_tree.caretItem();
    Project* project = activeProject();
    if (!item || !project || !item->data) return;
    File file = project->getFileRegistry()->findFileByImpl(static_cast<const FileImpl*>(item->data));
    if (!file.checkValid()) return;
    const int type = file.getFileType();
    // C and web files go to the compiler and assembler files to the assembler; for other types,
    // headers included, the command does nothing.
    const char* tool = type == FILE_C || type == FILE_WEB ? "Compiler" : type == FILE_ASM ? "Assembler" : nullptr;
    if (!tool) return;
    CoreRef core;
    const std::string projectPath = initBuildSettings(core->getProjectRegistry()->getActiveProjectPath());
    buildFile(projectPath, file.getPathName(), tool, std::string());
}
