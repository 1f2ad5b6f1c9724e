// The output panes: the six read-only text panes of the output bar.
//
// BaseOutputCtrl appends text at the end, clears itself, owns the pipe a
// child process (Find in Files' search) writes into, and answers whether a
// line names a source location and where that file is. BuildOutputCtrl
// reads build lines "name(line) : text" and "name(line,column) : text";
// FindOutputCtrl reads search results "name:line:text". The pane's
// controller part opens the location of a double-clicked line and walks the
// location lines with F4 and Shift+F4, wrapping around. The Debug, Messages
// and Command panes are plain panes without location lines.
#pragma once
#include <memory>
#include <string>

#include "baseedit.h"

class PipedOutput;
class BaseOutputCtrlPipedOutputListener;

// What a pane's window does for the presenter (the read-only text control
// over the pane's model).
class IOutputPaneView {
public:
    virtual ~IOutputPaneView() = default;
    // The text went to the end of the model; the view shows it there (no
    // caret movement, no scrolling to it).
    virtual void appendText(const std::string& text) = 0;
    virtual void clear() = 0;
    // Caret and selection, 0-based lines and columns.
    virtual int caretLine() = 0;
    virtual int caretColumn() = 0;
    virtual bool hasSelection() = 0;
    virtual int selectionFirstLine() = 0;
    // Selects the line from endColumn back to startColumn (the caret at the
    // start) and scrolls it into view.
    virtual void markLine(int line, int startColumn, int endColumn) = 0;
    // Selects the whole line.
    virtual void selectLine(int line) = 0;
    virtual void setFocus() = 0;
};

// The pane's context menu, as the presenter offers it.
struct PaneMenuItem {
    std::string text;
    int command;
    bool enabled;
};

class BaseOutputCtrl {
public:
    explicit BaseOutputCtrl(int paneIndex);
    virtual ~BaseOutputCtrl();
    BaseOutputCtrl(const BaseOutputCtrl&) = delete;
    BaseOutputCtrl& operator=(const BaseOutputCtrl&) = delete;

    // The pane window: its name is the caption followed by " Output".
    bool createPane(IOutputPaneView* view, const std::string& caption, unsigned childId);
    void detachView() { m_view = nullptr; }
    IOutputPaneView* view() const { return m_view; }
    const std::string& paneName() const { return m_paneName; }
    unsigned childId() const { return m_childId; }

    virtual void appendText(const std::string& text);
    virtual void clear();
    // Whether a line names a location (file, and line; the column is parsed
    // and not used).
    virtual bool parseLocation(const std::string& line, std::string& file, int& column, int& lineNumber);
    // Finds the file: an absolute name as it stands, else below the active
    // project's folder, else below its configuration's output folder.
    virtual bool resolveFile(std::string& file);

    // Controller.
    void gotoLocation(bool forward);
    void gotoNextLocation();
    void gotoPreviousLocation();
    bool openLineLocation(int line);
    void onDoubleClick(int line);
    // F4 in the pane.
    void onKey(int key);
    void updateCaretStatus();
    std::vector<PaneMenuItem> contextMenu();
    void onEditClear();

    // The write end of the pane's pipe (made with its reader on first use);
    // -1 when it cannot be made. The reader hands the text to the output
    // bar's current Find in Files pane.
    int getPipeWriteHandle();

    BaseEdit& model() { return m_model; }
    const int paneIndex;

    // The text as the pane shows it: bytes with the top bit set become
    // blanks.
    static std::string displayText(const std::string& text);

private:
    bool visit(int line);

    BaseEdit m_model;
    IOutputPaneView* m_view = nullptr;
    std::string m_paneName;
    unsigned m_childId = 0;
    std::unique_ptr<PipedOutput> m_pipedOutput;
    std::unique_ptr<BaseOutputCtrlPipedOutputListener> m_pipedListener;
};

class BuildOutputCtrl : public BaseOutputCtrl {
public:
    using BaseOutputCtrl::BaseOutputCtrl;
    bool parseLocation(const std::string& line, std::string& file, int& column, int& lineNumber) override;
};

class FindOutputCtrl : public BaseOutputCtrl {
public:
    using BaseOutputCtrl::BaseOutputCtrl;
    bool parseLocation(const std::string& line, std::string& file, int& column, int& lineNumber) override;
    // The folder of the last search, with a trailing separator.
    std::string searchFolder;
};

// Key codes the pane takes.
enum : int { PANE_KEY_F4 = 0x73 };

// Command ids of the pane's context menu.
enum : int { PANE_COPY = 57634, PANE_CLEAR = 57632, PANE_PRINT = 57607, PANE_CLEAR_COMMAND = 32787 };
