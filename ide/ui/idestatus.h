// IDEStatus: the main frame's status bar: the message line, the
// incremental-search box, the caret position, the debugger's state, the
// target connection (only for families with the emulator trace and event
// system), the Caps Lock and overtype indicators and a reserved read-only
// pane.
#pragma once
#include <string>
#include <vector>

class IIncSearchWindow;

// Pane ids of the status bar.
enum : int {
    STATUS_MESSAGE = 0,
    STATUS_INCSEARCH = 440,
    STATUS_POSITION = 59144,
    STATUS_DEBUG_STATE = 103,
    STATUS_CONNECTION = 110,
    STATUS_CAPS = 59137,
    STATUS_OVERTYPE = 59140,
    STATUS_READONLY = 109,
};

class IStatusBarView {
public:
    virtual ~IStatusBarView() = default;
    virtual void setPaneText(int index, const std::string& text) = 0;
    virtual void setPositionText(const std::string& text) = 0;
    virtual void showIncSearch(bool show) = 0;
    virtual void setMinHeight(int pixels) = 0;
    // The incremental-search box in the bar; null when there is none.
    virtual IIncSearchWindow* incSearchWindow() { return nullptr; }
};

class IDEStatus {
public:
    IDEStatus();

    // The pane ids in order and, for each, the text whose width it takes.
    const std::vector<int>& indicators() const { return m_indicators; }
    static std::string widthText(int paneId);
    int paneIndex(int paneId) const;

    // Window creation: the position box says "Ln 1, Col 1", the connection
    // pane (when there is one) is empty, the bar at least 25 pixels high.
    bool onCreate(IStatusBarView* view);
    void detachView() { m_view = nullptr; }

    bool setLineCol(int column, int line);
    void resetLineCol();
    // Sets a pane's text by its id; nothing for a pane the bar does not have.
    void setPaneTextById(int paneId, const std::string& text);
    const std::string& positionText() const { return m_position; }
    std::string paneText(int paneId) const;

private:
    std::vector<int> m_indicators;
    std::vector<std::string> m_texts;
    std::string m_position = "Ln 1, Col 1";
    IStatusBarView* m_view = nullptr;
};

// The emulator trace and event system exists for the target family (asked
// without the debug tool).
bool isIceSupportedByFamily();
