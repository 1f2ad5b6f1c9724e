// What the editor needs of the main frame, as an interface the frame
// implements: the editor sits below the application shell and reaches the
// frame only through this, so it can be built and tested without it.
//
// The frame registers itself when it is created and unregisters when it
// goes; every call made while no frame is registered does nothing.
#pragma once
#include <string>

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
};

// The registered frame, or null.
IEditorFrame* editorFrame();
void setEditorFrame(IEditorFrame* frame);
