// IDEView: the window in which the user edits one source file, the view of
// an IDEDoc on the editor view base. It keeps the frame's title (the
// modified mark "*" and "   (read only)"), the caret position in the status
// bar, the focus, the question asked when the user types into a read-only
// file, moving to a line, and the document hints through which the frame,
// the documents and the debugger ask every source view to refresh.
//
// Its companion IdeEditController owns the per-view state shared with the
// debugger (breakpoint, bookmark, program-counter and code-line markers)
// and gets the first chance at every command that reaches the view.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "editorview.h"

class IDEDoc;
class IDEView;
struct EditHostNotification;

class IdeEditController {
public:
    explicit IdeEditController(IDEView* view) : m_view(view) {}
    virtual ~IdeEditController() = default;

    // Moves to a line as the user counts lines (from 1): made visible, the
    // caret at its start, scrolled to the middle of the window (unless lines
    // wrap), selected to its end when asked. Outside the text nothing moves.
    void gotoLine(int line, bool select);
    // The word around a text position outside comments and strings.
    bool wordAt(long position, std::string& word);

    // The commands the view hands over first; false for one not taken.
    virtual bool onCmdMsg(int /*command*/) { return false; }
    virtual bool onCmdUi(int /*command*/, CmdUiState& /*state*/) { return false; }

    // The markers of the view.
    virtual void initialise();
    virtual void refreshBreakpointMarkers() {}
    virtual void updatePcMarker() {}
    virtual void markCodeLines() {}
    virtual void clearCodeLines() {}
    virtual void onTextLinesChanged(const EditHostNotification& /*notification*/) {}
    virtual void toggleBreakpoint() {}
    // The view was activated: the code lines follow the debug session.
    virtual void onActivate() { clearCodeLines(); }
    // The mouse rests over a text position (a data tip), or moved on.
    virtual void onDwellStart(long /*position*/) {}
    void onDwellEnd();
    // The context menu at a point of the control's window and of the screen.
    virtual void showContextMenu(int /*clientX*/, int /*clientY*/, int /*screenX*/, int /*screenY*/) {}
    // The file's bookmarks into the process-wide table, and back from it.
    virtual void storeBookmarks();
    virtual void restoreBookmarks();
    // The file changed outside the IDE and the user agreed to reload it.
    virtual void reloadDocument();
    void toggleWhitespace();

    int32_t pcAddress = 0;
    bool pcMarksCleared = false;
    bool codeLinesMarked = false;
    long lineCountSeen = 0;
    bool modifiedSeen = false;

protected:
    IDEDoc* document() const;
    IDEView* m_view;
};

class IDEView : public CEditorView {
public:
    IDEView();
    // What makes the controllers of new views (a richer controller than the
    // plain one, installed by the application); null for the plain one.
    using ControllerFactory = std::unique_ptr<IdeEditController> (*)(IDEView* view);
    static void setControllerFactory(ControllerFactory factory);
    ~IDEView() override;

    IdeEditController* controller() const { return m_controller.get(); }
    // A controller with more commands (or a test's) takes the plain one's place.
    void setController(std::unique_ptr<IdeEditController> controller) { m_controller = std::move(controller); }
    IDEDoc* getIdeDoc() const;

    void gotoLine(int line, bool select);
    void updateTitle();
    // The Find box's search: down, no case or whole word, as a regular
    // expression; true with the match selected.
    bool findForward(const std::string& text);
    // The caret's line and column in the status bar.
    void updatePositionPane();

    void onInitialUpdate() override;
    void onUpdate(CEditorView* sender, int hint, void* data) override;
    void onActivateView(bool activate) override;
    void onDestroy() override;
    bool onCmdMsg(int command) override;
    bool onCmdUi(int command, CmdUiState& state) override;
    // The window got or lost the keyboard focus; was activated as a child.
    void onSetFocus();
    void onKillFocus();
    void onChildActivate() { updateTitle(); }

    void onModifyAttemptReadOnly(const EditHostNotification& notification) override;
    void onModified(const EditHostNotification& notification) override;
    void onContextClick(const EditHostNotification& notification) override;
    void onUpdateUi(const EditHostNotification& notification) override;
    void onDwellStart(const EditHostNotification& notification) override;
    void onDwellEnd(const EditHostNotification& notification) override;

    // Whether new source views show white space (hint 109 toggles it).
    static bool showWhitespace;

private:
    std::unique_ptr<IdeEditController> m_controller;
};
