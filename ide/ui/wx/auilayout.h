// The docking layout of the main frame's docking manager (wxAuiManager),
// as the layout files keep it: each pane with what the layout keys can say
// of it and the manager's own description of the pane and of its dock's
// size, which bring it back where it was.
#pragma once
#include <wx/aui/aui.h>

#include "docklayout.h"

class AuiDockLayout : public IDockLayoutView {
public:
    explicit AuiDockLayout(wxAuiManager& manager) : m_aui(manager) {}
    std::vector<DockPane> panes() override;
    void applyPanes(const std::vector<DockPane>& panes) override;
    void screenSize(int& width, int& height) override;

    // The bar id and class of a pane name ("output", "workspace",
    // "toolbar<id>"; any other name is its own class).
    static void classify(const std::string& name, unsigned& barId, std::string& className);

private:
    wxAuiManager& m_aui;
};
