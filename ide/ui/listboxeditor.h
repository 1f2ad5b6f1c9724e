// ListBoxEditor: an ordinary list box of a dialog made into an editable list
// of text entries (include folders, defines, object files).
//
// Above the list, in the space the list box had, a header strip shows a
// caption and the buttons New, Delete, Move Up and Move Down. An entry is
// edited in place, in an edit laid over it (with a "..." browse button when
// asked); the list keeps an empty entry at its end on which the user types a
// new one; a text that another entry has already (ignoring case) is refused
// with "File already specified"; Insert, Delete, Alt+Up and Alt+Down act in
// the list, entries can be dragged to a new place, and the horizontal scroll
// range follows the widest entry. The parent hears of it through
// notifications with the list box's id.
//
// The editor owns the list's entries (ListBoxModel); the window layer shows
// them, forwards the user's clicks and keys (the on... operations), and
// makes the windows it is asked for. The browsing list boxes and the list
// dialogs build on it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "listboxdrag.h"
#include "listboxmodel.h"

// Option flags of an editor.
enum : unsigned {
    flagBrowse = 0x0001,
    flagTypeToEdit = 0x0002,
    flagButtons = 0x0004,
    flagToolTips = 0x0008,
    flagShortcuts = 0x0010,
    flagDragDrop = 0x0020,
    flagNoEmptyLast = 0x0040,
    flagNewButton = 0x0100,
    flagDeleteButton = 0x0200,
    flagUpButton = 0x0400,
    flagDownButton = 0x0800,
};
// What every list editor of the IDE is made with: all four buttons with
// tool tips, shortcuts, drag and drop, type-to-edit, an empty last entry.
constexpr unsigned kListEditorFlags = 0x0F3E;

// Notification codes to the parent.
enum : int {
    notifySelectionChange = 1,
    notifyItemDeleted = 10,
    notifyItemMoved = 11,
};

// The header buttons by index, their pictures and tool tips.
enum : int { HEADER_NEW = 0, HEADER_DELETE = 1, HEADER_UP = 2, HEADER_DOWN = 3, HEADER_BUTTONS = 4 };
enum : int { IDB_LBE_NEW = 20516, IDB_LBE_DELETE = 20517, IDB_LBE_UP = 20518, IDB_LBE_DOWN = 20519 };
enum : int { IDS_LBE_NEW = 20531 };
// "New (Insert)", "Delete (Delete)", "Move Up (Alt+Up Arrow)", "Move Down (Alt+Down Arrow)".
const char* headerToolTip(int button);

// Control ids inside the list box.
enum : int { ID_LBE_EDIT = 100, ID_LBE_BROWSE = 101 };

struct HeaderToolTip {
    int toolId = 0;
    UiRect rect;
    std::string text;
};

// The editor's windows: the list box with its in-place edit and browse
// button, the header strip, and the dialog they sit in.
class IListBoxEditorView : public IListBoxView {
public:
    // The list box's rectangle in the parent's coordinates, where the
    // dialog placed it, and the system's border sizes.
    virtual UiRect listBoxRect() = 0;
    virtual int borderWidth() = 0;
    virtual int borderHeight() = 0;
    virtual void focusList() = 0;

    // The in-place edit over an entry (list coordinates), with the text, the
    // caret at the end or all of it selected; shown and focused.
    virtual void createEdit(const UiRect& rect, const std::string& text, bool caretAtEnd) = 0;
    virtual void destroyEdit() = 0;
    virtual std::string editText() = 0;
    virtual void setEditText(const std::string& text) = 0;
    virtual void selectAllEditText() = 0;
    virtual void focusEdit() = 0;
    virtual int editTextWidth(const std::string& text) = 0;
    virtual void createBrowseButton(const UiRect& rect) = 0;
    virtual void destroyBrowseButton() = 0;
    virtual void focusBrowseButton() = 0;

    // The dialog: a message box (OK only), moving the focus to the next or
    // previous tab stop counted from the list box, the notifications.
    virtual void messageBox(const std::string& text, const std::string& caption) = 0;
    virtual void moveFocus(bool forward) = 0;
    virtual void notifyParent(int code, bool posted) = 0;

    // The header strip: made over the list box's top, with the parent's
    // font; its text height, the pictures' sizes, placing and painting.
    virtual void createHeader() = 0;
    virtual int headerTextHeight() = 0;
    virtual bool bitmapSize(int button, int& width, int& height) = 0;
    virtual UiRect headerRect() = 0;
    virtual void placeHeader(const UiRect& rect) = 0;
    virtual void placeList(const UiRect& rect) = 0;
    virtual void showHeader(bool visible) = 0;
    virtual void repaintHeader() = 0;
    virtual void setToolTips(const std::vector<HeaderToolTip>& tips, bool active) = 0;
    virtual void captureHeaderMouse(bool capture) = 0;
};

class ListBoxEditor;

// The dialog an editor attaches to: it finds the list box by its id and
// makes the editor's windows over it.
class IListBoxEditorParent {
public:
    virtual ~IListBoxEditorParent() = default;
    // Null when the dialog has no such list box.
    virtual std::unique_ptr<IListBoxEditorView> attachListBox(int listBoxId, ListBoxEditor& editor) = 0;
};

// Keys of the list and of the in-place edit.
enum class ListKey { Insert, Delete, F2, Up, Down, Home, End, PageUp, PageDown, Enter, Escape, Tab, Other };

class ListBoxEditor {
public:
    ListBoxEditor();
    virtual ~ListBoxEditor();
    ListBoxEditor(const ListBoxEditor&) = delete;
    ListBoxEditor& operator=(const ListBoxEditor&) = delete;

    virtual bool initializeById(int listBoxId, IListBoxEditorParent& parent, unsigned flags);
    virtual bool initialize(IListBoxEditorParent& parent, int listBoxId, unsigned flags);
    virtual void endEdit();
    virtual void notifySelChange();
    virtual void ensureSelection();
    virtual void onItemRenamed(int index, const std::string& oldText, const std::string& newText);
    virtual void onItemAdded(int index, const std::string& text);
    virtual void onItemMoved(int fromIndex, int toIndex, const std::string& text);
    virtual bool canDeleteItem(int index, const std::string& text);
    virtual bool newItem();
    virtual bool deleteSelection();
    virtual bool moveDown();
    virtual bool moveUp();
    // The character (none for a space or backspace) starts the text.
    virtual bool editSelected(std::optional<char> character);
    virtual int toolbarHeight();
    virtual void layoutButtons();
    virtual void updateToolTips();
    virtual void relayout();
    virtual void setButtons(unsigned flags);
    virtual bool beginEdit(int index, bool isNew, std::optional<std::string> initialText);
    virtual void swapWithPrevious(int index);
    virtual bool deleteItem(int index);
    virtual void browse();

    // The list's entries; filled by the dialog before initialize.
    ListBoxModel& list() { return m_list; }
    const ListBoxModel& list() const { return m_list; }
    IListBoxEditorView* view() { return m_view.get(); }
    // The header's caption.
    void setWindowText(const std::string& text);
    const std::string& windowText() const { return m_caption; }

    // --- what the window layer forwards ---
    // The list box: characters and keys (true when taken), clicks, focus,
    // the mouse while a drag runs and the drag's timer.
    bool onListChar(char character, bool ctrl);
    bool onListKeyDown(ListKey key, bool shift, bool alt);
    void onListLButtonDown(int x, int y, bool ctrl, bool shift);
    void onListLButtonDblClk(int x, int y);
    void onListKillFocus() { focusLost = true; }
    void onListMouseMove(int x, int y);
    void onListLButtonUp();
    void onDragTimer();
    bool isDragging() const { return m_drag != nullptr; }
    // The in-place edit's keys (true when taken) and the browse button.
    bool onEditKey(ListKey key, bool shift);
    void onBrowseClicked() { browse(); }
    // The header strip: the mouse, its leaving, a new size.
    void onHeaderLButtonDown(int x, int y);
    void onHeaderMouseMove(int x, int y);
    void onHeaderLButtonUp(int x, int y);
    void onHeaderMouseLeave();
    void onHeaderSize();

    // --- the state the windows show ---
    unsigned flags = 0;
    bool initialized = false;
    bool addingNew = false;
    std::string textBeforeEdit;
    bool editCancelled = false;
    bool focusLost = false;
    int lastFromIndex = -1;
    int lastToIndex = -1;
    int headerHeight = 0;
    UiRect buttonRects[HEADER_BUTTONS];
    bool buttonShown[HEADER_BUTTONS] = {true, true, true, true};
    bool isEditing() const { return m_edit.has_value(); }
    int editedIndex() const { return m_edit ? m_edit->entryIndex : -1; }
    bool hasBrowseButton() const { return m_edit && m_edit->browseId != 0; }
    // The button under the pointer (-1 none), the one held and whether the
    // pointer is inside it.
    int hotButton() const { return m_hotButton; }
    int pressedButton() const { return m_pressedButton; }
    bool pressedInside() const { return m_pressedInside; }
    // The empty last entry exists (the last entry, empty, with the flag off).
    bool isEmptyLastEntry(int index) const;

protected:
    // What the browsing editors need: the in-place edit's text and the list
    // box's own changes with the scroll range kept.
    int insertEntry(int index, const std::string& text, uint32_t data = 0);
    bool removeEntry(int index);
    // Enter or Esc to an open edit by its text, as a click elsewhere does.
    void commitEdit();

    std::unique_ptr<IListBoxEditorView> m_view;

private:
    struct Edit {
        int entryIndex = -1;
        bool isNew = false;
        int previousSelection = -1;
        int browseId = 0;
    };
    void widenExtent(const std::string& text);
    void fitExtent();
    int entryWidth(const std::string& text);
    void replaceEntryText(int index, const std::string& text);
    // A text that another entry has already, ignoring case (skipping one or
    // two entries).
    bool isDuplicate(const std::string& text, int skip, int skipAlso) const;
    void refuseDuplicate();
    void editEnter();
    void editEscape();
    int buttonAt(int x, int y) const;
    void runButton(int button);
    void moveItem(int from, int to);

    ListBoxModel m_list;
    std::string m_caption;
    std::optional<Edit> m_edit;
    std::unique_ptr<ListBoxDragWnd> m_drag;
    int m_hotButton = -1;
    int m_pressedButton = -1;
    bool m_pressedInside = false;
};

// "File already specified" in "File Exists".
extern const char* const kDuplicateEntryText;
extern const char* const kDuplicateEntryCaption;
