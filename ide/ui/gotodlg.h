// GotoDlg: Edit > Go to Line ("Go to Line Number"): the user types a line
// number and the active source editor moves there. The box opens with the
// caret's line selected; a number may not begin with "0"; a number beyond
// the end goes to the last line; an empty or zero number keeps the box open.
//
// IncSearchDlg: the incremental-search box of the status bar: each change
// of its text searches the active editor again, ">" (or Enter) goes to the
// next match and records the text in the find history, Escape gives the
// focus back to the editor and hides the box.
//
// Both are presenters over a small window interface the wx layer gives.
#pragma once
#include <functional>
#include <string>

class IGotoDlgWindow {
public:
    virtual ~IGotoDlgWindow() = default;
    virtual void setLineText(const std::string& text) = 0;
    virtual std::string lineText() = 0;
    // Selects the whole text and scrolls it into view.
    virtual void selectLineText() = 0;
    virtual void endDialog(bool ok) = 0;
};

class GotoDlg {
public:
    using Runner = std::function<bool(GotoDlg&)>;
    // How the dialog is shown modally (the wx layer installs its window);
    // without one the dialog does not open.
    static void setRunner(Runner runner);
    // Runs the dialog; true when it closed with "Go To".
    bool doModal();

    // The window's steps.
    void onInitDialog(IGotoDlgWindow* window);
    void onLineChanged();
    void onOK();

    unsigned lineNumber = 1;
    std::string initialText;

private:
    IGotoDlgWindow* m_window = nullptr;
};

class IncSearchDlg;

class IIncSearchWindow {
public:
    virtual ~IIncSearchWindow() = default;
    virtual void bind(IncSearchDlg* presenter) = 0;
    virtual std::string searchText() = 0;
    virtual void showBox(bool show) = 0;
    virtual void focusBox() = 0;
};

class IncSearchDlg {
public:
    void setWindow(IIncSearchWindow* window);
    IIncSearchWindow* window() const { return m_window; }
    // Shows the box with the keyboard focus.
    void activate();
    // One search: from the current match, or the next one with next.
    void search(bool next);
    // Escape: back to the editor, the box hidden.
    void onEscape();

private:
    IIncSearchWindow* m_window = nullptr;
};
