// BaseControlBar: what the IDE's dockable windows share (the output bar,
// the workspace bar and, later, every debugger window): a help context
// opened with F1 and the client-area insets of the bar. Docking, floating
// and layout are the docking manager's.
#pragma once

class BaseControlBar {
public:
    BaseControlBar();
    virtual ~BaseControlBar() = default;

    virtual void setBorders(int left, int top, int right, int bottom);
    // F1 in the bar or one of its children.
    virtual void onHelp();
    virtual bool onHelpInfo();
    // The bar's help topic when it has one (m_helpId not 0) and the help
    // shows it; otherwise the application's default help.
    virtual void showHelp();

    unsigned helpId() const { return m_helpId; }
    void borders(int& left, int& top, int& right, int& bottom) const;

protected:
    unsigned m_helpId = 0;

private:
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};
