// The Breakpoints dialog's rows and actions.
#include "breakpointdlg.h"

#include <cstdio>

#include "breakpoint.h"
#include "breakpointmanager.h"

namespace {

// One reference on the breakpoint manager for an operation.
struct ManagerRef {
    // Holding the reference in an object gives it back on every way out, including the early
    // return in goToCode.
    BreakpointManager* manager = BreakpointManager::acquire();
    ~ManagerRef() { BreakpointManager::release(); }
    BreakpointManager* operator->() const { return manager; }
};

}  // namespace

std::string BreakpointDlg::rowText(int number, const Breakpoint& b) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%03d] ", number);
    std::string text = buffer;
    switch (b.preserveType) {
        case Breakpoint::kAddress:
            if (!b.addressText.empty()) {
                text += b.addressText;
            } else {
                std::snprintf(buffer, sizeof buffer, "%04x", b.address);
                text += buffer;
            }
            break;
        case Breakpoint::kSymbol: text += b.pathName + ":" + b.symbol; break;
        default: text += b.pathName + ":" + std::to_string(b.lineNumber); break;
    }
    return text;
}

// Pending removals are dropped too, so reopening starts from what the manager holds now.
void BreakpointDlg::initDialog() {
    m_rows.clear();
    m_removals.clear();
    ManagerRef manager;
    for (int number : manager->getAll()) {
        const Breakpoint* b = manager->getBreakpoint(number);
        if (!b) continue;
        Row row;
        row.number = number;
        row.text = rowText(number, *b);
        row.checked = b->enabled;
        m_rows.push_back(row);
    }
}

void BreakpointDlg::enableAll(bool enable) {
    for (Row& row : m_rows) row.checked = enable;
}

void BreakpointDlg::removeSelected() {
    std::vector<Row> kept;
    for (Row& row : m_rows) {
        // The removal is only noted here; the breakpoint stays in the manager until onOk.
        if (row.selected) m_removals.insert(row.number);
        else kept.push_back(row);
    }
    m_rows = std::move(kept);
}

void BreakpointDlg::removeAll() {
    ManagerRef manager;
    // The numbers come from the manager, not from the rows, so breakpoints added since initDialog
    // are marked too.
    for (int number : manager->getAll()) m_removals.insert(number);
    m_rows.clear();
}

bool BreakpointDlg::goToCode() {
    const Row* focused = nullptr;
    for (const Row& row : m_rows)
        if (row.focused) {
            focused = &row;
            break;
        }
    if (!focused || focused->number == -1 || !goToSource) return false;
    std::string path;
    int line = 0;
    {
        // Path and line are copied out and the reference is given back before goToSource runs, so
        // no breakpoint pointer is held across the callback.
        ManagerRef manager;
        const Breakpoint* b = manager->getBreakpoint(focused->number);
        if (!b) return false;
        path = b->pathName;
        line = b->lineNumber;
    }
    if (line == 0 || !goToSource(path, line)) return false;
    onOk();
    return true;
}

void BreakpointDlg::onOk() {
    ManagerRef manager;
    for (int number : m_removals) manager->removeBreakpoint(number, true);
    for (const Row& row : m_rows) {
        // A row whose breakpoint has gone since the snapshot is skipped.
        if (Breakpoint* b = manager->getBreakpoint(row.number)) {
            if (row.checked) b->enable();
            else b->disable();
        }
    }
    // A second onOk then has nothing to remove again, but still applies the check marks.
    m_removals.clear();
}
