// The workspace manager.
#include "workspacemanager.h"

#include <algorithm>

#include "docklayout.h"
#include "files.h"
#include "ini.h"
#include "mainframe.h"
#include "persistence.h"
#include "uiseams.h"
#include "xupath.h"

namespace vf = velmora::formats;
namespace vp = velmora::platform;

namespace {

// Writes and reads the files that keep open documents, the main window's placement and the dock
// bars between sessions. Each save builds a tree of named nodes and flushes it through a
// PersistanceStrategy; each load parses the file into such a tree before it changes anything on
// screen. Workspace files also drive the list of recent workspaces, while the dock layouts have
// fixed names in the layout folder, one for normal work and one for debugging. Window placements
// are stored as little-endian 32-bit values, so saving and loading must agree on their order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes, lowest first, without a range check: the caller makes sure that at + 4 is
// within the vector.
uint32_t get32(const std::vector<uint8_t>& in, std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return v;
}

}  // namespace

WorkspaceManager::WorkspaceManager(MainFrame& frame, std::string layoutFolder)
    : m_frame(frame), m_layoutFolder(std::move(layoutFolder)) {
    // The layout file names are appended to the folder by plain concatenation, so it has to end in
    // a separator.
    XuPath::addTrailingSeparator(m_layoutFolder);
}

// Eleven values of four bytes make 44, and that size is also the first value. Negative coordinates
// survive the trip: -1 is stored as FF FF FF FF and read back as -1.
std::vector<uint8_t> WorkspaceManager::placementBytes(const WindowPlacement& p) {
    std::vector<uint8_t> out;
    put32(out, 44);
    put32(out, p.flags);
    put32(out, p.showCmd);
    for (int v : {p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
        put32(out, static_cast<uint32_t>(v));
    return out;
}

bool WorkspaceManager::placementFromBytes(const std::vector<uint8_t>& bytes, WindowPlacement& p) {
    // Both the real length and the recorded size must be 44, which keeps the reads below in range:
    // the last field starts at 12 + 4 * 7 = 40. On false, p is untouched.
    if (bytes.size() != 44 || get32(bytes, 0) != 44) return false;
    p.flags = get32(bytes, 4);
    p.showCmd = get32(bytes, 8);
    int* fields[] = {&p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom};
    for (int i = 0; i < 8; ++i) *fields[i] = static_cast<int>(get32(bytes, 12 + 4 * i));
    return true;
}

void WorkspaceManager::remember(const std::string& path) {
    m_currentWorkspace = path;
    // Dropping an earlier entry first moves a reopened workspace to the front instead of listing
    // it twice; beyond eight the oldest go.
    forget(path);
    m_recent.push_front(path);
    while (m_recent.size() > 8) m_recent.pop_back();
}

void WorkspaceManager::forget(const std::string& path) {
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
}

// The name given to root decides which root is looked for, which is how loadWorkspace tries the
// older one.
bool WorkspaceManager::loadTree(const std::string& path, PersistentTreeNode& root) {
    PersistanceStrategy strategy(path);
    return root.load(strategy);
}

bool WorkspaceManager::saveDockLayout(const std::string& path, bool saveFrames, bool debugWindows) {
    IMainFrameView* view = m_frame.view();
    IDockLayoutView* layout = view ? view->dockLayout() : nullptr;
    PersistentTreeNode root(kRoot);
    DockState state(layout, debugWindows);
    // Without a captured layout the section is left out, and loadDockLayout then has no bars to
    // apply.
    if (state.captureLayout(layout)) state.save(root.addChild("DockState"));
    PersistentTreeNode& toolBars = root.addChild("ToolBarMgr");
    toolBars.setBool("ToolTips", true);
    toolBars.setBool("CoolLook", true);
    toolBars.setBool("LargeButtons", false);
    if (saveFrames) {
        PersistentTreeNode& main = root.addChild("Frames").addChild("MainFrame");
        WindowPlacement placement;
        if (view && view->getPlacement(placement)) main.setBytes("WindowPlacement", placementBytes(placement));
        main.setString("Title", m_frame.titleText());
    }
    PersistanceStrategy strategy(path);
    root.save(strategy);
    return strategy.flush();
}

bool WorkspaceManager::loadDockLayout(const std::string& path, bool restoreFrames, bool debugWindows) {
    // This and the bar count are checked before the window is, so a damaged file is removed even
    // when there is no dock layout to restore.
    if (path.empty() || !vp::isRegularFile(path)) return false;
    // A layout that records more bars than the frame ever has is damaged.
    if (vf::profileGetInt(path, std::string(kRoot) + ".DockState", "Bars", 5000) > kMostBars) {
        vp::removeFile(path);
        return false;
    }
    IMainFrameView* view = m_frame.view();
    IDockLayoutView* layout = view ? view->dockLayout() : nullptr;
    if (!layout) return false;
    PersistentTreeNode root(kRoot);
    if (!loadTree(path, root)) return false;
    if (const PersistentTreeNode* node = root.child("DockState")) {
        DockState state(layout, debugWindows);
        if (state.load(*node)) state.apply(layout);
    }
    if (restoreFrames)
        if (const PersistentTreeNode* frames = root.child("Frames"))
            if (const PersistentTreeNode* main = frames->child("MainFrame")) {
                std::vector<uint8_t> bytes;
                WindowPlacement placement;
                if (main->getBytes("WindowPlacement", bytes) && placementFromBytes(bytes, placement))
                    view->setPlacement(placement);
            }
    return true;
}

bool WorkspaceManager::saveWorkspace(const std::string& path, bool saveDocuments) {
    m_saveDocuments = saveDocuments;
    if (path.empty()) {
        // The flag holds for one call only, so each way out sets it back to true.
        m_saveDocuments = true;
        return false;
    }
    PersistentTreeNode root(kRoot);
    PersistentTreeNode& frames = root.addChild("Frames").addChild("ChildFrames");
    IDocumentHost* host = documentHost();
    IDocument* active = host->activeDocument();
    int n = 0;
    for (IDocument* document : host->documents()) {
        // A document without a path is saved even if unmodified, since saving can give it one. If
        // it still has none it is skipped without using up a number: of three documents with the
        // second nameless, the others become Document-0 and Document-1.
        if (m_saveDocuments && (document->isModified() || document->getPathName().empty())) document->save();
        const std::string docPath = document->getPathName();
        if (docPath.empty()) continue;
        PersistentTreeNode& frame = frames.addChild("Document-" + std::to_string(n++)).addChild("ViewFrame-0");
        frame.setString("DocPathName", docPath);
        frame.setString("DocumentString", "IDE.Document");
        frame.setInt("DocTemplateIndex", 0);
        WindowPlacement placement;
        frame.setBytes("WindowPlacement", placementBytes(placement));
        frame.setBool("IsActiveChildFrame", document == active);
        frame.setBool("IsFrameVisible", true);
    }
    // The document saves may have brought another window forward.
    if (active && host->activeDocument() != active)
        if (IView* view = active->firstView()) view->focus();
    bool written = false;
    {
        PersistanceStrategy strategy(path);
        root.save(strategy);
        written = strategy.flush();
    }
    // Saving the current workspace again leaves the recent list as it is.
    if (path != m_currentWorkspace) remember(path);
    m_saveDocuments = true;
    return written;
}

bool WorkspaceManager::loadWorkspace(const std::string& path) {
    if (path.empty() || !vp::isRegularFile(path)) return false;
    PersistentTreeNode root(kRoot);
    if (!loadTree(path, root)) {
        // The retry starts from a fresh tree, so nothing from the failed attempt is left in it.
        // Only a file that fails under both roots is forgotten; a missing one returned earlier and
        // keeps its place in the list.
        root = PersistentTreeNode(kOldRoot);
        if (!loadTree(path, root)) {
            forget(path);
            return false;
        }
    }
    IDocumentHost* host = documentHost();
    // Closing waits until the file has parsed, so an unreadable workspace leaves the open
    // documents alone.
    host->closeAllDocuments();
    // Relative paths name files from the project's folder, where the
    // workspace lies.
    const std::string folder = XuPath::directoryOf(path, true);
    IDocument* active = nullptr;
    if (const PersistentTreeNode* frames = root.child("Frames"))
        if (const PersistentTreeNode* children = frames->child("ChildFrames"))
            for (const auto& document : children->children())
                for (const auto& frame : document->children()) {
                    const std::string stored = frame->getString("DocPathName");
                    if (stored.empty()) continue;
                    std::string file = stored;
                    // For /work/demo/demo.wsp a stored src/main.c opens /work/demo/src/main.c; an
                    // entry that cannot be made absolute is skipped and the rest still load.
                    if (!XuPath::isAbsolute(file) && !XuPath::makeAbsolute(stored, folder, file)) continue;
                    IDocument* opened = host->openDocumentFile(file);
                    // Only remembered here and focused after the loop, because documents opened
                    // later could take the focus. A flagged document that fails to open does not
                    // count.
                    if (opened && frame->getBool("IsActiveChildFrame", false)) active = opened;
                }
    if (active)
        if (IView* view = active->firstView()) view->focus();
    remember(path);
    return true;
}

bool WorkspaceManager::loadAppDockBars(bool restoreFrames) {
    return loadDockLayout(m_layoutFolder + "AppDockBars.wsp", restoreFrames, false);
}

bool WorkspaceManager::saveAppDockBars(bool saveFrames) {
    return saveDockLayout(m_layoutFolder + "AppDockBars.wsp", saveFrames, false);
}

// The debug layout leaves out the frames both ways, so loading it does not move the main window.
bool WorkspaceManager::loadDebugDockBars() { return loadDockLayout(m_layoutFolder + "DebugDockBars.wsp", false, true); }

bool WorkspaceManager::saveDebugDockBars() { return saveDockLayout(m_layoutFolder + "DebugDockBars.wsp", false, true); }
