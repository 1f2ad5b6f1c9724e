// The status bar.
#include "idestatus.h"

#include "uiseams.h"
#include "xustring.h"

bool isIceSupportedByFamily() { return debuggerState()->isIceSupportedByFamily(); }

IDEStatus::IDEStatus() {
    m_indicators = {STATUS_MESSAGE, STATUS_INCSEARCH, STATUS_POSITION, STATUS_DEBUG_STATE};
    if (isIceSupportedByFamily()) m_indicators.push_back(STATUS_CONNECTION);
    m_indicators.insert(m_indicators.end(), {STATUS_CAPS, STATUS_OVERTYPE, STATUS_READONLY});
    m_texts.resize(m_indicators.size());
}

std::string IDEStatus::widthText(int paneId) {
    switch (paneId) {
        case STATUS_POSITION: return "Ln 9999, Col 9999";
        case STATUS_DEBUG_STATE: return "STOP(100)";
        case STATUS_CONNECTION: return "_Connected to target_";
        case STATUS_CAPS: return "CAP";
        case STATUS_OVERTYPE: return "OVR";
        case STATUS_READONLY: return "READ";
        default: return std::string();
    }
}

int IDEStatus::paneIndex(int paneId) const {
    for (std::size_t i = 0; i < m_indicators.size(); ++i)
        if (m_indicators[i] == paneId) return static_cast<int>(i);
    return -1;
}

bool IDEStatus::onCreate(IStatusBarView* view) {
    if (!view) return false;
    m_view = view;
    m_view->setPositionText(m_position);
    if (paneIndex(STATUS_CONNECTION) >= 0) setPaneTextById(STATUS_CONNECTION, "");
    m_view->setMinHeight(25);
    return true;
}

bool IDEStatus::setLineCol(int column, int line) {
    if (column == -1 || line == -1) {
        resetLineCol();
        return true;
    }
    m_position = XuString::format("Ln %d, Col %d", line, column);
    if (m_view) m_view->setPositionText(m_position);
    return true;
}

void IDEStatus::resetLineCol() {
    m_position = "Ln 1, Col 1";
    if (m_view) m_view->setPositionText(m_position);
    if (!documentHost()->activeView() && m_view) m_view->showIncSearch(false);
}

void IDEStatus::setPaneTextById(int paneId, const std::string& text) {
    const int index = paneIndex(paneId);
    if (index < 0) return;
    m_texts[index] = text;
    if (m_view) m_view->setPaneText(index, text);
}

std::string IDEStatus::paneText(int paneId) const {
    const int index = paneIndex(paneId);
    return index < 0 ? std::string() : m_texts[index];
}
