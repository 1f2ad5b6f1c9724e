// What the editor needs of the main frame and of the application, as
// interfaces they implement: the editor sits below the application shell
// and reaches it only through these, so it can be built and tested without
// it.
//
// The frame registers itself when it is created and unregisters when it
// goes, the application when it starts and ends; every call made while none
// is registered does nothing (and answers as the defaults below say).
#pragma once
#include <string>

// Message-box styles and answers of IEditorFrame::messageBox (the values of
// the shell's toolkit).
enum : int {
    EDITOR_MB_OK = 0x0,
    EDITOR_MB_YESNO = 0x4,
    EDITOR_MB_YESNOCANCEL = 0x3,
    EDITOR_MB_ICONQUESTION = 0x20,
    EDITOR_MB_ICONEXCLAMATION = 0x30,
    EDITOR_MB_ICONINFORMATION = 0x40,
    EDITOR_IDOK = 1,
    EDITOR_IDCANCEL = 2,
    EDITOR_IDYES = 6,
    EDITOR_IDNO = 7,
};

class IEditorFrame {
public:
    virtual ~IEditorFrame() = default;
    // Status line: the message pane, and the caret position pane ("Ln %d,
    // Col %d"; -1 for either resets it to "Ln 1, Col 1").
    virtual void setStatusMessage(const std::string& text, bool fromOtherThread) = 0;
    virtual void setLineCol(int column, int line) = 0;
    virtual void resetLineCol() = 0;
    // Every view of every open document gets the hint (posted when asked).
    virtual void updateAllViews(int hint, void* data, bool post) = 0;
    // Brings the file's editor window to the front (opening it when needed).
    virtual void openSourceLocation(const std::string& path, bool post) = 0;
    virtual void updateTitle() = 0;
    // Lets the source documents save their changes, asking the user.
    virtual void saveModifiedSources() = 0;
    // Find history of the Find box and the clipboard ring.
    virtual void addFindText(const std::string& text) = 0;
    virtual void addClipboardText(const std::string& text) = 0;
    // The workspace bar's registry of open files outside the project.
    virtual void trackDocumentFile(const std::string& path) = 0;
    virtual void touchDocumentFile(const std::string& path) = 0;
    virtual void untrackDocumentFile(const std::string& path) = 0;
    virtual bool isTavikUsedByProject() = 0;
    virtual bool canUseBreakpoints() = 0;

    // A modal message box over the main window; the button pressed.
    virtual int messageBox(const std::string& /*text*/, int style) {
        return (style & 0xF) == EDITOR_MB_YESNO || (style & 0xF) == EDITOR_MB_YESNOCANCEL ? EDITOR_IDYES : EDITOR_IDOK;
    }
    virtual void beginWaitCursor() {}
    virtual void endWaitCursor() {}
    // The save dialog for a document: true with the chosen path in path
    // (which comes in as the proposed name).
    virtual bool promptSaveFileName(std::string& /*path*/, const std::string& /*title*/) { return false; }
    // The application's recent-file list.
    virtual void addRecentFile(const std::string& /*path*/) {}
    // Refills the Find box from the find history.
    virtual void fillFindCombo() {}
    // Edit > Incremental Search: shows the status bar when hidden and the
    // search box in it, with the keyboard focus.
    virtual void activateIncrementalSearch() {}
};

// The registered frame, or null.
IEditorFrame* editorFrame();
void setEditorFrame(IEditorFrame* frame);

class IEditorApplication {
public:
    virtual ~IEditorApplication() = default;
    // The editor-language profile section of a file extension given with its
    // dot ("Editor\\Other Files and Windows" when it has none).
    virtual std::string getEditorSection(const std::string& extension) const = 0;
    // Opens the file as an editor document when it exists; true when it is
    // open afterwards.
    virtual bool openDocumentFile(const std::string& path) = 0;
};

IEditorApplication* editorApplication();
void setEditorApplication(IEditorApplication* application);

// The wait cursor of the frame for a scope.
class EditorWaitCursor {
public:
    EditorWaitCursor() {
        if (IEditorFrame* frame = editorFrame()) frame->beginWaitCursor();
    }
    ~EditorWaitCursor() {
        if (IEditorFrame* frame = editorFrame()) frame->endWaitCursor();
    }
    EditorWaitCursor(const EditorWaitCursor&) = delete;
    EditorWaitCursor& operator=(const EditorWaitCursor&) = delete;
};
