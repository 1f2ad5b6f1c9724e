// The docking layout and the splitter rule.
#include "docklayout.h"

#include <algorithm>

#include "persistence.h"

namespace {

// A function-local static is built on first use, so no caller depends on the order in which static
// objects are initialised. The set below is built the same way, and the three static methods that
// touch it hold this mutex while they do.
std::mutex& exclusionMutex() {
    static std::mutex m;
    return m;
}

std::set<std::string>& exclusionSet() {
    static std::set<std::string> set;
    return set;
}

}  // namespace

DockState::DockState(IDockLayoutView* manager, bool includeExcludedBars)
    : m_manager(manager), m_includeExcludedBars(includeExcludedBars) {}

// The list belongs to the process, not to one DockState, so a name added here affects the later
// captures and applies of all of them. Adding a name twice changes nothing.
void DockState::excludeBarClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(exclusionMutex());
    exclusionSet().insert(name);
}

void DockState::clearExcludedBarClasses() {
    std::lock_guard<std::mutex> lock(exclusionMutex());
    exclusionSet().clear();
}

std::set<std::string> DockState::excludedBarClasses() {
    std::lock_guard<std::mutex> lock(exclusionMutex());
    // The copy is made before the lock is released, so a caller can walk it while another thread
    // changes the list.
    return exclusionSet();
}

// A null frame leaves the earlier entries in place. An object built without a manager adopts the
// first frame captured, and save then asks it for the screen size; the pointer is not owned.
bool DockState::captureLayout(IDockLayoutView* frame) {
    if (!frame) return false;
    m_entries.clear();
    if (!m_manager) m_manager = frame;
    const std::set<std::string> excluded = excludedBarClasses();
    for (const DockPane& pane : frame->panes()) {
        const bool kept = pane.className.empty() || !excluded.count(pane.className) || m_includeExcludedBars;
        if (kept && pane.visible) m_entries.push_back(pane);
    }
    return true;
}

void DockState::save(PersistentTreeNode& node) const {
    int width = 0, height = 0;
    if (m_manager) m_manager->screenSize(width, height);
    node.setInt("Bars", static_cast<long>(m_entries.size()));
    node.setInt("ScreenCX", width);
    node.setInt("ScreenCY", height);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const DockPane& p = m_entries[i];
        PersistentTreeNode& bar = node.addChild("Bar-" + std::to_string(i));
        bar.setInt("BarID", p.barId);
        if (p.floating) {
            bar.setBool("Horz", p.horizontal);
            bar.setBool("Floating", true);
        }
        // -1 stands for no position and is not written; load falls back to -1 for a missing key,
        // so the value survives the round trip.
        if (p.x != -1) bar.setInt("XPos", p.x);
        if (p.y != -1) bar.setInt("YPos", p.y);
        bar.setInt("Style", 0);
        bar.setInt("ExStyle", 0);
        bar.setBool("PrevFloating", p.floating);
        bar.setBool("MDIChild", false);
        int screen = 0, screenHeight = 0;
        if (m_manager) m_manager->screenSize(screen, screenHeight);
        // The width is stored in millionths of the screen width: 480 pixels on a 1920 pixel screen
        // give 250000. An unknown screen width gives 0 instead of a division by zero, and a pane
        // wider than the screen is capped at 1000000.
        const long share = screen > 0 ? static_cast<long>(1000000.0 * p.width / screen) : 0;
        bar.setString("PctWidth", std::to_string(std::min(share, 1000000L)));
        bar.setInt("MRUFloatCX", p.width);
        bar.setInt("MRUFloatCY", p.height);
        bar.setInt("MRUHorzDockCX", p.width);
        bar.setInt("MRUHorzDockCY", p.height);
        bar.setInt("MRUVertDockCX", p.width);
        bar.setInt("MRUVertDockCY", p.height);
        bar.setInt("MRUDockingState", p.dockDirection);
        bar.setInt("DockingStyle", p.dockDirection);
        bar.setInt("TypeID", 0);
        bar.setString("ClassName", p.className);
        bar.setString("WindowName", p.windowName);
        bar.setInt("ResourceID", p.barId);
        bar.setString("Name", p.name);
        bar.setString("Perspective", p.perspective);
        bar.setString("DockSize", p.dockSize);
    }
}

// A node without "Bars" is refused before the entries are cleared, so a failed load keeps the
// current layout. A numbered child that is missing is skipped and the rest still load.
bool DockState::load(const PersistentTreeNode& node) {
    if (!node.has("Bars")) return false;
    m_entries.clear();
    const long bars = node.getInt("Bars");
    for (long i = 0; i < bars; ++i) {
        const PersistentTreeNode* bar = node.child("Bar-" + std::to_string(i));
        if (!bar) continue;
        DockPane p;
        p.barId = static_cast<unsigned>(bar->getInt("BarID"));
        p.floating = bar->getBool("Floating", false);
        p.horizontal = bar->getBool("Horz", true);
        p.x = static_cast<int>(bar->getInt("XPos", -1));
        p.y = static_cast<int>(bar->getInt("YPos", -1));
        // save writes the same width and height under the floating and both docked keys, so
        // reading one pair restores the size.
        p.width = static_cast<int>(bar->getInt("MRUFloatCX"));
        p.height = static_cast<int>(bar->getInt("MRUFloatCY"));
        p.dockDirection = static_cast<int>(bar->getInt("DockingStyle"));
        p.className = bar->getString("ClassName");
        p.windowName = bar->getString("WindowName");
        p.name = bar->getString("Name");
        p.perspective = bar->getString("Perspective");
        p.dockSize = bar->getString("DockSize");
        p.visible = bar->getBool("Visible", true);
        m_entries.push_back(p);
    }
    return true;
}

// The exclusion test runs again here because load takes entries unfiltered and the list may have
// changed since the capture.
void DockState::apply(IDockLayoutView* frame) const {
    if (!frame) return;
    // The debug windows of a layout that does not keep them stay as they are.
    const std::set<std::string> excluded = excludedBarClasses();
    std::vector<DockPane> panes;
    for (const DockPane& p : m_entries)
        if (m_includeExcludedBars || p.className.empty() || !excluded.count(p.className)) panes.push_back(p);
    frame->applyPanes(panes);
}

void DockBar::getSplitterLimits(SplitterLimitRecord* r, const std::vector<DockBarEntry>& entries,
                                const DockRect& client, const DockRect& remaining, Side side) {
    if (!r) return;
    const int n = static_cast<int>(entries.size());
    if (r->betweenBars) {
        int before = 0, after = 0;
        // Counting stops at the end of the row, and the splitter's own bar counts as before it.
        // For ROW_END, BAR, BAR, BAR, ROW_END with index 1 and all bars visible, before is 1 and
        // after is 2; a client area from 0 to 800 then gives the range 24 to 752.
        for (int i = std::min(r->index, n - 1); i >= 1; --i) {
            if (entries[i].kind == DockBarEntry::ROW_END) break;
            if (entries[i].kind == DockBarEntry::BAR && entries[i].visible) ++before;
        }
        for (int i = r->index + 1; i < n; ++i) {
            if (entries[i].kind == DockBarEntry::ROW_END) break;
            if (entries[i].kind == DockBarEntry::BAR && entries[i].visible) ++after;
        }
        if (r->horizontal) {
            r->lower = client.left + 24 * before;
            r->upper = client.right - 24 * after;
        } else {
            r->lower = client.top + 24 * before;
            r->upper = client.bottom - 24 * after;
        }
        return;
    }
    int thickness = 0;
    // The thickest bar from the splitter's entry to the end of the row sets how far the row can
    // shrink.
    for (int i = std::max(0, r->index); i < n && entries[i].kind != DockBarEntry::ROW_END; ++i)
        if (entries[i].kind == DockBarEntry::BAR) thickness = std::max(thickness, entries[i].extent);
    switch (side) {
        case TOP:
            // With y at 200 and a thickness of 100, the top row can shrink until the splitter
            // reaches 119, which leaves it 19 pixels.
            r->lower = r->y - thickness + 19;
            r->upper = std::max(remaining.bottom - 19, r->minY);
            break;
        case BOTTOM:
            r->lower = remaining.top + 19;
            r->upper = r->y + thickness - 19;
            // When the remaining area is already too small, the limit moves to the splitter's
            // present position, so the range does not force it to jump.
            if (r->y < r->lower) r->lower = r->y;
            break;
        case LEFT:
            r->lower = r->x - thickness + 19;
            r->upper = std::max(remaining.right - 19, r->minX);
            break;
        case RIGHT:
            r->lower = remaining.left + 19;
            r->upper = r->x + thickness - 19;
            if (r->x < r->lower) r->lower = r->x;
            break;
        case NONE: break;
    }
}
