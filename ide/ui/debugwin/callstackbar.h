// The Call Stack window: the frames of the stopped target, innermost first,
// an arrow on the innermost, the chosen frame highlighted; a double-click
// makes a frame the scope of expressions and shows its source.
#pragma once
#include <string>
#include <vector>

#include "debugbar.h"

class CallStackBar : public BaseDebugBar {
public:
    explicit CallStackBar(DebugBarManager& manager, const std::string& title = "Call Stack");
    ~CallStackBar() override;

    void clearData() override;
    void fetchData(bool flag) override;
    void redisplay() override;

    // The pane's double-click on a line (counted from 0).
    void doubleClick(int line);

    // What the pane shows: its text, per line the arrow and the highlight.
    const std::string& text() const { return m_text; }
    int lineCount() const { return static_cast<int>(m_arrow.size()); }
    bool hasArrow(int line) const { return line >= 0 && line < lineCount() && m_arrow[line]; }
    bool isHighlighted(int line) const { return line >= 0 && line < lineCount() && m_highlight[line]; }
    int caretLine() const { return m_caretLine; }
    void setCaretLine(int line) { m_caretLine = line; }
    // How many times the pane's text was replaced.
    int textReplacements() const { return m_replacements; }

private:
    std::string m_text;
    std::vector<bool> m_arrow, m_highlight;
    int m_caretLine = 0;
    bool m_frameSelected = false;
    int m_replacements = 0;
};
