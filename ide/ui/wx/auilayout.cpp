// The docking layout over wxAuiManager.
#include "auilayout.h"

#include <wx/display.h>
#include <wx/tokenzr.h>

#include <map>

#include "outputbar.h"
#include "workspacebar.h"

namespace {

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// The "dock_size(direction,layer,row)=size" parts of a perspective, by
// their "(direction,layer,row)".
std::map<std::string, std::string> dockSizes(const wxString& perspective) {
    std::map<std::string, std::string> out;
    wxStringTokenizer parts(perspective, "|");
    while (parts.HasMoreTokens()) {
        const std::string part = std8(parts.GetNextToken());
        if (part.rfind("dock_size", 0) != 0) continue;
        const std::size_t open = part.find('('), close = part.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        out[part.substr(open, close - open + 1)] = part;
    }
    return out;
}

std::string dockKey(const wxAuiPaneInfo& p) {
    return "(" + std::to_string(p.dock_direction) + "," + std::to_string(p.dock_layer) + "," +
           std::to_string(p.dock_row) + ")";
}

}  // namespace

void AuiDockLayout::classify(const std::string& name, unsigned& barId, std::string& className) {
    if (name == "output") {
        barId = OutputBar::kBarId;
        className = "OutputBar";
    } else if (name == "workspace") {
        barId = WorkspaceBar::kBarId;
        className = "WorkspaceBar";
    } else if (name.rfind("toolbar", 0) == 0) {
        barId = static_cast<unsigned>(std::strtoul(name.c_str() + 7, nullptr, 10));
        className = "ToolBar";
    } else {
        barId = 0;
        className = name;
    }
}

std::vector<DockPane> AuiDockLayout::panes() {
    std::vector<DockPane> out;
    const std::map<std::string, std::string> docks = dockSizes(m_aui.SavePerspective());
    wxAuiPaneInfoArray& all = m_aui.GetAllPanes();
    for (std::size_t i = 0; i < all.GetCount(); ++i) {
        wxAuiPaneInfo& p = all[i];
        if (p.dock_direction == wxAUI_DOCK_CENTER) continue;
        DockPane d;
        d.name = std8(p.name);
        classify(d.name, d.barId, d.className);
        d.windowName = std8(p.caption);
        d.visible = p.IsShown();
        d.floating = p.IsFloating();
        d.horizontal = p.dock_direction == wxAUI_DOCK_TOP || p.dock_direction == wxAUI_DOCK_BOTTOM;
        if (d.floating) {
            d.x = p.floating_pos.x;
            d.y = p.floating_pos.y;
        }
        const wxSize size = p.rect.IsEmpty() ? p.best_size : p.rect.GetSize();
        d.width = size.x;
        d.height = size.y;
        d.dockDirection = p.dock_direction;
        d.perspective = std8(m_aui.SavePaneInfo(p));
        auto dock = docks.find(dockKey(p));
        if (dock != docks.end()) d.dockSize = dock->second;
        out.push_back(d);
    }
    return out;
}

void AuiDockLayout::applyPanes(const std::vector<DockPane>& panes) {
    std::map<std::string, const DockPane*> given;
    for (const DockPane& d : panes)
        if (!d.perspective.empty()) given[d.name] = &d;
    // The whole layout as the manager reads it: the given panes as stored,
    // the others (the documents among them) as they are now.
    wxString perspective = "layout2|";
    wxAuiPaneInfoArray& all = m_aui.GetAllPanes();
    for (std::size_t i = 0; i < all.GetCount(); ++i) {
        auto it = given.find(std8(all[i].name));
        perspective += (it != given.end() ? wx(it->second->perspective) : m_aui.SavePaneInfo(all[i])) + "|";
    }
    std::map<std::string, std::string> docks = dockSizes(m_aui.SavePerspective());
    for (const auto& [name, pane] : given) {
        if (pane->dockSize.empty()) continue;
        const std::size_t open = pane->dockSize.find('('), close = pane->dockSize.find(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            docks[pane->dockSize.substr(open, close - open + 1)] = pane->dockSize;
    }
    for (const auto& [key, part] : docks) perspective += wx(part) + "|";
    m_aui.LoadPerspective(perspective, true);
}

void AuiDockLayout::screenSize(int& width, int& height) {
    const wxSize size = wxGetDisplaySize();
    width = size.x;
    height = size.y;
}
