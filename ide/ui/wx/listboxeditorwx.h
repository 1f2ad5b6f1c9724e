// The wx windows of the list-box editor and of the list-editing dialogs.
//
// EditorListCtrl is the list box: a one-column report list without header
// that shows the editor's entries as they stand (a virtual list) and hands
// every click, key and drag of the user to the editor. HeaderStrip is the
// strip above it with the caption and the four buttons, painted in the
// desktop theme's look: flat, lit under the pointer, pressed while held.
// WxListBoxEditorView ties both (and the in-place edit, its "..." button and
// the drag's insertion line) to the editor. ListDialogWindow is the dialog
// of the three list dialogs, which WxListDialogHost runs.
#pragma once
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

#include "listdialogs.h"

class WxListBoxEditorView;

class EditorListCtrl : public wxListCtrl {
public:
    EditorListCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    // The editor's entries shown; null shows none.
    void setModel(const ListBoxModel* model) { m_model = model; }
    void setOwner(WxListBoxEditorView* owner) { m_owner = owner; }
    // The window that takes the mouse and keys (the list inside the control).
    wxWindow* area() const;

private:
    wxString OnGetItemText(long item, long column) const override;

    const ListBoxModel* m_model = nullptr;
    WxListBoxEditorView* m_owner = nullptr;
    wxWindow* m_area = nullptr;
};

class HeaderStrip : public wxWindow {
public:
    HeaderStrip(wxWindow* parent, ListBoxEditor& editor);
    void setOwner(WxListBoxEditorView* owner) { m_owner = owner; }
    void setTips(const std::vector<HeaderToolTip>& tips, bool active);

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);

    ListBoxEditor& m_editor;
    WxListBoxEditorView* m_owner = nullptr;
    std::vector<HeaderToolTip> m_tips;
    bool m_tipsActive = false;
    int m_tipShown = -1;
};

class WxListBoxEditorView : public IListBoxEditorView, public wxEvtHandler {
public:
    WxListBoxEditorView(ListBoxEditor& editor, wxWindow* dialog, EditorListCtrl* list);
    ~WxListBoxEditorView() override;

    // Notifications to the dialog (the list box's id and the code).
    std::function<void(int code)> onNotify;

    // IListBoxView
    void listChanged() override;
    void setRedraw(bool on) override;
    UiRect clientRect() override;
    UiRect itemRect(int index) override;
    int itemFromPoint(int x, int y, bool& outside) override;
    int topIndex() override;
    void setTopIndex(int index) override;
    int textWidth(const std::string& text) override;
    void setHorizontalExtent(int extent) override;
    bool captureMouse(bool capture) override;
    void drawInsertionLine(int y) override;
    void doubleClickSize(int& width, int& height) override;
    // IListBoxEditorView
    UiRect listBoxRect() override;
    int borderWidth() override;
    int borderHeight() override;
    void focusList() override;
    void createEdit(const UiRect& rect, const std::string& text, bool caretAtEnd) override;
    void destroyEdit() override;
    std::string editText() override;
    void setEditText(const std::string& text) override;
    void selectAllEditText() override;
    void focusEdit() override;
    int editTextWidth(const std::string& text) override;
    void createBrowseButton(const UiRect& rect) override;
    void destroyBrowseButton() override;
    void focusBrowseButton() override;
    void messageBox(const std::string& text, const std::string& caption) override;
    void moveFocus(bool forward) override;
    void notifyParent(int code, bool posted) override;
    void createHeader() override;
    int headerTextHeight() override;
    bool bitmapSize(int button, int& width, int& height) override;
    UiRect headerRect() override;
    void placeHeader(const UiRect& rect) override;
    void placeList(const UiRect& rect) override;
    void showHeader(bool visible) override;
    void repaintHeader() override;
    void setToolTips(const std::vector<HeaderToolTip>& tips, bool active) override;
    void captureHeaderMouse(bool capture) override;

    // What the list's and the strip's windows forward.
    void onListMouse(wxMouseEvent& event);
    void onListKey(wxKeyEvent& event);
    void onListChar(wxKeyEvent& event);
    void onListCharHook(wxKeyEvent& event);
    void onHeaderMouse(wxMouseEvent& event);
    void onHeaderCaptureLost();
    void onHeaderSize();

    EditorListCtrl* list() const { return m_list.get(); }
    HeaderStrip* header() const { return m_header.get(); }
    wxTextCtrl* edit() const { return m_edit.get(); }
    wxWindow* browseButton() const { return m_browse.get(); }
    wxWindow* insertionLine() const { return m_line.get(); }

private:
    void onEditCharHook(wxKeyEvent& event);
    void onBrowseButton(wxCommandEvent& event);
    void onDragTimer(wxTimerEvent& event);
    void syncColumnWidth();
    int rowHeight();
    void dispose(wxWindow* window);

    ListBoxEditor& m_editor;
    wxWeakRef<wxWindow> m_dialog;
    wxWeakRef<EditorListCtrl> m_list;
    wxWeakRef<HeaderStrip> m_header;
    wxWeakRef<wxTextCtrl> m_edit;
    wxWeakRef<wxWindow> m_browse;
    wxWeakRef<wxWindow> m_line;
    int m_lineY = -1;
    int m_redrawOff = 0;
    bool m_changedWhileOff = false;
    int m_extent = 0;
    wxTimer m_dragTimer;
};

// An editor attaches to a dialog's list box through this: it finds the
// window with the id (an EditorListCtrl, or any window whose place the list
// then takes) and makes the editor's windows there.
class WxListBoxEditorParent : public IListBoxEditorParent {
public:
    explicit WxListBoxEditorParent(wxWindow* dialog) : m_dialog(dialog) {}
    std::unique_ptr<IListBoxEditorView> attachListBox(int listBoxId, ListBoxEditor& editor) override;
    // Where the editor's notifications go.
    std::function<void(int listBoxId, int code)> onNotify;
    // The view made last (the window layer's tests look at its windows).
    WxListBoxEditorView* lastView() const { return m_last; }

private:
    wxWindow* m_dialog;
    WxListBoxEditorView* m_last = nullptr;
};

class ListDialogWindow : public wxDialog, public IListDialogView {
public:
    ListDialogWindow(wxWindow* parent, ListBoxEditorDlg& dialog);
    std::unique_ptr<IListBoxEditorView> attachListBox(int listBoxId, ListBoxEditor& editor) override;
    void setCaption(const std::string& caption) override;
    void endDialog(int result) override;
    WxListBoxEditorView* editorView() const { return m_parent.lastView(); }

private:
    ListBoxEditorDlg& m_dialog;
    WxListBoxEditorParent m_parent;
};

class WxListDialogHost : public IListDialogHost {
public:
    int runListDialog(ListBoxEditorDlg& dialog) override;
    // The dialog window while one runs (for the window layer's tests).
    static ListDialogWindow* running();
};

// Installs the shell's dialog hosts of the building blocks (the list
// dialogs, the file extension group dialog).
void installShellDialogs();
