// The docking bar base.
#include "basecontrolbar.h"

#include "uiseams.h"

// The qualified call binds to this class's setBorders without virtual dispatch. A derived override
// is not reached while the base is being constructed, so even a bar that overrides it starts with
// insets of 1.
BaseControlBar::BaseControlBar() { BaseControlBar::setBorders(1, 1, 1, 1); }

void BaseControlBar::setBorders(int left, int top, int right, int bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void BaseControlBar::borders(int& left, int& top, int& right, int& bottom) const {
    left = m_left;
    top = m_top;
    right = m_right;
    bottom = m_bottom;
}

void BaseControlBar::onHelp() { showHelp(); }

bool BaseControlBar::onHelpInfo() {
    onHelp();
    return true;
}

void BaseControlBar::showHelp() {
    IHelpBrowser* help = helpBrowser();
    if (m_helpId != 0 && help->showContext(m_helpId)) return;
    help->showHelpFile();
}
