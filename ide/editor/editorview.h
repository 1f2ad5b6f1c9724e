// CEditorView and CEditorDoc: the editor window's view and document bases.
//
// The view's whole window is the outside editor control (EditHostCtrl),
// which holds and draws the text; the view loads and saves the document's
// text through it, runs the edit commands with their enabling rules,
// dispatches the control's notifications to overridable hooks, shows the
// status texts of the control's identifier index, and offers the searches
// and the identifier commands (update the index, go to a definition).
//
// The document keeps no text of its own: its text, modified and read-only
// states live in its view's control. It keeps what the framework keeps of a
// document (path, title, views) and the framework's open, save and close
// sequences, which the source document (IDEDoc) extends.
//
// Both are presenters: the wx layer's document and view objects own one
// each, forward the framework's calls and give them their window through
// the site interfaces below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "edithostctrl.h"

class CEditorDoc;
class CEditorFindReplaceDlg;

// Command ids the editor views and documents answer.
namespace editorcmd {
enum : int {
    FILE_NEW = 57600,
    FILE_OPEN = 57601,
    FILE_CLOSE = 57602,
    FILE_SAVE = 57603,
    FILE_SAVE_AS = 57604,
    EDIT_CLEAR = 57632,
    EDIT_COPY = 57634,
    EDIT_CUT = 57635,
    EDIT_FIND = 57636,
    EDIT_PASTE = 57637,
    EDIT_REPLACE = 57641,
    EDIT_SELECT_ALL = 57642,
    EDIT_UNDO = 57643,
    EDIT_REDO = 57644,
    EDIT_DELETE_SELECTION = 32798,
    INCREMENTAL_SEARCH = 33049,
    UPDATE_COMPLETION_DATABASE = 32910,
    GOTO_DEFINITION = 32911,
    FIND_AGAIN = 45041,
    FIND_NEXT_SELECTED = 45042,
    FIND_PREVIOUS = 45043,
    FIND_PREVIOUS_SELECTED = 45044,
};
}

// The state a command's menu entry or button shows.
struct CmdUiState {
    bool enabled = false;
    bool checked = false;
};

// The view's window, made by the wx layer.
class IEditorViewWindow : public IEditHostMaker {
public:
    // The frame window's caption.
    virtual void setFrameTitle(const std::string& title) = 0;
    // The frame's active view is this one.
    virtual bool isActiveView() = 0;
    // Brings the view's frame to the front and gives it the focus.
    virtual void activateFrame() = 0;
};

class CEditorView {
public:
    CEditorView();
    virtual ~CEditorView();
    CEditorView(const CEditorView&) = delete;
    CEditorView& operator=(const CEditorView&) = delete;

    EditHostCtrl& getEditHostCtrl() { return m_editHostCtrl; }
    CEditorDoc* getDocument() const { return m_document; }
    // Called by CEditorDoc::addView and removeView.
    void setDocument(CEditorDoc* document) { m_document = document; }
    IEditorViewWindow* window() const { return m_window; }

    // The window is made: the control is created in it; false fails the
    // view's creation (no control library).
    bool onCreate(IEditorViewWindow* window);
    // The window goes: nothing is sent to the control any more.
    virtual void onDestroy();

    // The framework's initial update, its update of all views and the view's
    // activation.
    virtual void onInitialUpdate() {}
    virtual void onUpdate(CEditorView* /*sender*/, int /*hint*/, void* /*data*/) {}
    // An activated view becomes the find dialog's target.
    virtual void onActivateView(bool activate);

    // Loading: the bytes go to the control in blocks of up to 4096, with the
    // control's modification events and undo collection off; the control is
    // read-only when readOnly is set (and useReadOnlyAttribute).
    void loadText(const std::string& bytes, bool readOnly);
    // Saving: the control's text, fetched in blocks of 4095 bytes.
    std::string storeText() const;

    // The commands of the view: the handler, and what its entry shows. False
    // for a command the view does not answer.
    virtual bool onCmdMsg(int command);
    virtual bool onCmdUi(int command, CmdUiState& state);

    // The control's notifications and its index reports.
    void onNotify(const EditHostNotification& notification);
    void onIndexReport(int code, const std::string& path);

    // Searches the control: the match is selected; its position or -1.
    long searchWrapping(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression);
    long searchOnce(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression);
    long findInRange(int flags, EditHostTextToFind& find, bool select);
    static int searchFlags(bool matchCase, bool wholeWord, bool regularExpression);

    // The shared find state after a search of the view: empty history
    // entries go and the main frame's Find box is refilled.
    void saveSharedFindState();

    // The find and replace actions (of the Find and Replace dialogs, F3 and
    // the selected-text searches). Each stores its text and options in the
    // shared find state. A search that finds nothing says "Cannot find the
    // string '%s'."; a replacement that finds no next match "Finished
    // searching for '%s'.".
    bool findNext(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression);
    // F3 (down) and Shift+F3 (up) with the last text and options; the Find
    // dialog when there is none.
    void findAgain(bool down);
    // Ctrl+F3 and Shift+Ctrl+F3: the selected text (one line) or the word at
    // the selection's start becomes the last text and is searched for.
    void findSelectedText(bool down);
    // The selection is a match of the text.
    bool selectionMatches(const std::string& text, bool matchCase, bool wholeWord, bool regularExpression);
    // Replace: the selected match is replaced and the next one selected.
    void replaceCurrent(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression,
                        const std::string& replacement);
    // Replace All over the whole text or within the selection, in one undo
    // step; the count is reported. A match of no characters moves the search
    // one character on, so that every pattern ends.
    bool replaceAll(const std::string& text, const std::string& replacement, bool matchCase, bool wholeWord,
                    bool regularExpression);
    bool replaceAllInSelection(const std::string& text, const std::string& replacement, bool matchCase, bool wholeWord,
                               bool regularExpression);
    // Mark All: each match's line gets the bookmark and the match the
    // indicator.
    bool markAll(const std::string& text, bool matchCase, bool wholeWord, bool regularExpression);
    // Opens the Find (or Replace) dialog for this view: the one open is
    // reused when it is of the kind, else closed first. The search text is
    // the selection (when it is one line) or the last one.
    virtual void showFindDialog(bool findOnly);
    // What the dialog asked for (its last action) is carried out.
    void onFindDialogAction(CEditorFindReplaceDlg& dialog);
    // The open Find or Replace dialog, or null.
    static CEditorFindReplaceDlg* findDialog();
    // Closes it (the last editor view goes, or tests).
    static void closeFindDialog();
    // Moves an open find dialog away from the selection's start.
    void moveFindDialogOffCaret();
    // How many replacements the last Replace All made.
    int lastReplacements = 0;

    virtual void clearMarks();
    virtual bool hasMarks() const { return m_marksShown; }
    // The control's identifier index of the document: unless forced, only
    // when the control reports work (1944).
    virtual void updateCompletionDatabase(bool force);
    // Go to the definition of the word at definitionPosition (1957).
    void onGotoDefinition();
    virtual void clearContents();

    // The notification hooks; the base does nothing but fold on a click in
    // the fold margin.
    virtual void onStyleNeeded(const EditHostNotification&) {}
    virtual void onCharAdded(const EditHostNotification&) {}
    virtual void onSavePointReached(const EditHostNotification&) {}
    virtual void onSavePointLeft(const EditHostNotification&) {}
    virtual void onModifyAttemptReadOnly(const EditHostNotification&) {}
    virtual void onDoubleClick(const EditHostNotification&) {}
    virtual void onContextClick(const EditHostNotification&) {}
    virtual void onUpdateUi(const EditHostNotification&) {}
    virtual void onModified(const EditHostNotification&) {}
    virtual void onMacroRecord(const EditHostNotification&) {}
    virtual void onMarginClick(const EditHostNotification& notification);
    virtual void onNeedShown(const EditHostNotification&) {}
    virtual void onPainted(const EditHostNotification&) {}
    virtual void onUserListSelection(const EditHostNotification&) {}
    virtual void onDwellStart(const EditHostNotification&) {}
    virtual void onDwellEnd(const EditHostNotification&) {}
    virtual void onZoom(const EditHostNotification&) {}
    virtual void onHotSpotClick(const EditHostNotification&) {}
    virtual void onHotSpotDoubleClick(const EditHostNotification&) {}
    virtual void onCallTipClick(const EditHostNotification&) {}
    virtual void onAutoCSelection(const EditHostNotification&) {}
    virtual void onLanguageRequest(const EditHostNotification&) {}

    bool useReadOnlyAttribute = true;
    int markIndicator = 8;
    long definitionPosition = 0;

protected:
    void storeFind(const std::string& text, bool down, bool matchCase, bool wholeWord, bool regularExpression);
    void showTextNotFound(const std::string& text);
    void showFinishedSearching(const std::string& text);
    // Replaces the selected match; the inserted text's length.
    long replaceSelected(const std::string& replacement, bool regularExpression);
    // The view's window is gone: the find dialog leaves it.
    void windowGone();

    EditHostCtrl m_editHostCtrl;
    CEditorDoc* m_document = nullptr;
    IEditorViewWindow* m_window = nullptr;
    bool m_marksShown = false;
};

// The framework document's own side, made by the wx layer.
class IEditorDocSite {
public:
    virtual ~IEditorDocSite() = default;
    // Closes the document's frame windows (their close is not asked).
    virtual void closeFrames() = 0;
    // The path or title changed.
    virtual void pathChanged() {}
    // The framework's end of a document: its views and frames go and the
    // document object is deleted. Nothing of the document may be used after.
    virtual void destroy() = 0;
};

class CEditorDoc {
public:
    CEditorDoc();
    virtual ~CEditorDoc();
    CEditorDoc(const CEditorDoc&) = delete;
    CEditorDoc& operator=(const CEditorDoc&) = delete;

    void setSite(IEditorDocSite* site) { m_site = site; }
    IEditorDocSite* site() const { return m_site; }

    // What the framework keeps of a document.
    const std::string& getPathName() const { return m_pathName; }
    // Sets the path (the title becomes its file name) and adds it to the
    // application's recent files when asked.
    virtual void setPathName(const std::string& path, bool addToRecentFiles = true);
    const std::string& getTitle() const { return m_title; }
    void setTitle(const std::string& title);
    void addView(CEditorView* view);
    void removeView(CEditorView* view);
    const std::vector<CEditorView*>& views() const { return m_views; }
    void updateAllViews(CEditorView* sender, int hint, void* data = nullptr);
    // The first editor view, or null.
    virtual CEditorView* getView() const;

    // The framework's document operations.
    virtual bool isModified();
    virtual void setModifiedFlag(bool modified);
    virtual void deleteContents();
    virtual bool onNewDocument();
    virtual bool onOpenDocument(const std::string& path);
    virtual bool onSaveDocument(const std::string& path);
    virtual void onCloseDocument();
    // Save As logic: an empty path asks for a name (proposing the document's
    // own, or its title when it has none and replace is set); with replace
    // the document takes the saved name.
    virtual bool doSave(const std::string& path, bool replace);
    // File Save: the document's path, or Save As without one.
    virtual bool doFileSave();
    // The framework's question before a close; true when the close may go on.
    virtual bool saveModified();
    virtual bool canCloseFrame() { return saveModified(); }
    virtual void setUpLanguage(const std::string& /*path*/) {}

    virtual bool onCmdMsg(int command);
    virtual bool onCmdUi(int command, CmdUiState& state);

    // The documents that exist, in the order they were made.
    static const std::vector<CEditorDoc*>& openDocuments();
    // The open document of a path (the same file), or null.
    static CEditorDoc* findDocument(const std::string& path);

    // The last failure of a load or save, for the message that reports it.
    const std::string& lastError() const { return m_lastError; }

protected:
    std::string m_pathName;
    std::string m_title;
    std::vector<CEditorView*> m_views;
    IEditorDocSite* m_site = nullptr;
    std::string m_lastError;
};

// True when the file's mode gives its owner no write bit. (The owner's bit is
// asked, not access(): root may write anything.)
bool isReadOnlyFile(const std::string& path);
