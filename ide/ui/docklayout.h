// The docking layout of the main frame: DockState captures which docking
// panes (the output and workspace bars, the tool bars, the debug windows)
// are where, stores that as the "DockState" node of a workspace tree and
// applies it again; DockBar holds the rule for how far a splitter between
// docked windows may be dragged.
//
// The frame's docking manager is reached through IDockLayoutView, which
// the wx frame gives: each pane with what the layout keys can say of it
// (its bar id, class and window names, whether it floats, where and how
// big it is) and the docking manager's own description of it, which is
// what brings it back exactly.
//
// Two layouts are kept: the editing layout never records the debug windows
// (their class names are on the exclusion list), the debugging layout
// records every visible pane. A hidden pane is recorded in neither, and
// applying a layout leaves the panes it does not name as they are.
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

class PersistentTreeNode;

struct DockPane {
    std::string name;  // the docking manager's name of the pane
    unsigned barId = 0;
    std::string className;   // "OutputBar", "WorkspaceBar", "ToolBar", a debug window's class
    std::string windowName;  // the caption
    bool visible = true;
    bool floating = false;
    bool horizontal = true;
    int x = -1, y = -1;  // where a floating pane stands
    int width = 0, height = 0;
    int dockDirection = 0;    // 1 top, 2 right, 3 bottom, 4 left, 5 centre
    std::string perspective;  // the docking manager's own description
    std::string dockSize;     // the docking manager's size of the dock the pane is in
};

class IDockLayoutView {
public:
    virtual ~IDockLayoutView() = default;
    // Every docking pane, in the frame's order.
    virtual std::vector<DockPane> panes() = 0;
    // Applies the panes given, found by name; the others stay as they are.
    virtual void applyPanes(const std::vector<DockPane>& panes) = 0;
    virtual void screenSize(int& width, int& height) = 0;
};

class DockState {
public:
    DockState(IDockLayoutView* manager, bool includeExcludedBars);

    static void excludeBarClass(const std::string& name);
    static void clearExcludedBarClasses();
    static std::set<std::string> excludedBarClasses();

    // Takes the visible panes that the layout keeps; false without a frame.
    bool captureLayout(IDockLayoutView* frame);
    // As the "DockState" node: "Bars", "ScreenCX", "ScreenCY" and one child
    // "Bar-<n>" per entry.
    void save(PersistentTreeNode& node) const;
    // The entries of a "DockState" node (a pane by its "Perspective" or, for
    // one written without it, its bar id); false for a node without "Bars".
    bool load(const PersistentTreeNode& node);
    // Applies the entries to the frame.
    void apply(IDockLayoutView* frame) const;

    const std::vector<DockPane>& entries() const { return m_entries; }

private:
    IDockLayoutView* m_manager;
    bool m_includeExcludedBars;
    std::vector<DockPane> m_entries;
};

// What the docking manager hands the splitter rule and what it gets back.
struct SplitterLimitRecord {
    int lower = 0, upper = 0;  // written by the rule
    int index = 0;             // the splitter's bar among the dock bar's entries
    bool horizontal = true;
    bool betweenBars = true;  // between bars of one row, else on the dock bar's inner edge
    int x = 0, y = 0;         // the splitter's position
    int minX = 0, minY = 0;   // the smallest allowed position
};

struct DockBarEntry {
    enum Kind { ROW_END, PLACEHOLDER, BAR } kind = BAR;
    bool visible = true;
    int extent = 0;  // the bar's extent across the row
};

struct DockRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class DockBar {
public:
    enum Side { NONE, TOP, BOTTOM, LEFT, RIGHT };
    // The range in which the splitter may be dragged: 24 pixels for each
    // visible bar on either side (a hidden bar reserves nothing), or within
    // the frame's remaining client area less 19 pixels on the inner edge.
    static void getSplitterLimits(SplitterLimitRecord* record, const std::vector<DockBarEntry>& entries,
                                  const DockRect& client, const DockRect& remaining, Side side);
};
