// WorkspaceManager: the main frame's keeper of workspace files.
//
// A project's workspace (the ".wsp" beside the project file) holds the open
// documents and, through the file format, the bookmarks; the window layouts
// hold the docking panes and, when asked, the main window's placement: the
// editing layout "AppDockBars.wsp" (read at start-up, written at shut-down
// and when debugging starts) and the debugging layout "DebugDockBars.wsp",
// both in the per-user folder. Every operation answers with its result
// only; nothing is shown.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class MainFrame;
struct WindowPlacement;
class PersistentTreeNode;

class WorkspaceManager {
public:
    // layoutFolder ends with a separator.
    WorkspaceManager(MainFrame& frame, std::string layoutFolder);

    bool loadDockLayout(const std::string& path, bool restoreFrames, bool debugWindows);
    bool saveDockLayout(const std::string& path, bool saveFrames, bool debugWindows);
    bool loadWorkspace(const std::string& path);
    bool saveWorkspace(const std::string& path, bool saveDocuments);

    bool loadAppDockBars(bool restoreFrames);
    bool saveAppDockBars(bool saveFrames);
    bool loadDebugDockBars();
    bool saveDebugDockBars();

    const std::string& layoutFolder() const { return m_layoutFolder; }
    const std::string& currentWorkspace() const { return m_currentWorkspace; }
    // The workspace files used lately, newest first, at most 8.
    const std::deque<std::string>& recentWorkspaces() const { return m_recent; }

    // The 44-byte window-placement record of the files and back.
    static std::vector<uint8_t> placementBytes(const WindowPlacement& placement);
    static bool placementFromBytes(const std::vector<uint8_t>& bytes, WindowPlacement& placement);

    static constexpr const char* kRoot = "WorkState_v1_2";
    static constexpr const char* kOldRoot = "WorkState_v1_1";
    static constexpr int kMostBars = 50;

private:
    void remember(const std::string& path);
    void forget(const std::string& path);
    bool loadTree(const std::string& path, PersistentTreeNode& root);

    MainFrame& m_frame;
    std::string m_layoutFolder;
    std::string m_currentWorkspace;
    std::deque<std::string> m_recent;
    bool m_saveDocuments = true;
};
