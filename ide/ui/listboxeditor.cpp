// The list-box editor: entries, in-place editing, buttons and their strip.
#include "listboxeditor.h"

#include <algorithm>

#include "xustring.h"

const char* const kDuplicateEntryText = "File already specified";
const char* const kDuplicateEntryCaption = "File Exists";

const char* headerToolTip(int button) {
    switch (button) {
        case HEADER_NEW: return "New (Insert)";
        case HEADER_DELETE: return "Delete (Delete)";
        case HEADER_UP: return "Move Up (Alt+Up Arrow)";
        case HEADER_DOWN: return "Move Down (Alt+Down Arrow)";
        // An index outside the four buttons gives an empty string, not null, so the result can go
        // straight into a std::string.
        default: return "";
    }
}

namespace {

bool blank(const std::string& text) { return XuString::trimmed(text, " \t\r\n").empty(); }

// Right and bottom edges are outside. Buttons laid side by side share an edge, and a point on it
// belongs to the right-hand one only.
bool inRect(const UiRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

ListBoxEditor::ListBoxEditor() = default;

ListBoxEditor::~ListBoxEditor() {
    // The drag holds references to m_list and the view, so it goes while both still exist.
    m_drag.reset();
    // An edit still open is taken down without endEdit: its text is dropped and no hook or
    // notification runs.
    if (m_view && m_edit) {
        if (m_edit->browseId) m_view->destroyBrowseButton();
        m_view->destroyEdit();
    }
}

// The index >= 0 test matters for an empty list, where count() - 1 is -1 and an index of -1 would
// otherwise reach text(-1).
bool ListBoxEditor::isEmptyLastEntry(int index) const {
    return !(flags & flagNoEmptyLast) && index >= 0 && index == m_list.count() - 1 && m_list.text(index).empty();
}

void ListBoxEditor::setWindowText(const std::string& text) {
    m_caption = text;
    if (m_view) m_view->repaintHeader();
}

// ---------------------------------------------------------------------------
// Attaching

bool ListBoxEditor::initializeById(int listBoxId, IListBoxEditorParent& parent, unsigned editorFlags) {
    return initialize(parent, listBoxId, editorFlags);
}

bool ListBoxEditor::initialize(IListBoxEditorParent& parent, int listBoxId, unsigned editorFlags) {
    std::unique_ptr<IListBoxEditorView> view = parent.attachListBox(listBoxId, *this);
    // Nothing has been changed yet at this point, so a failed attach leaves the editor as it was.
    if (!view) return false;
    m_view = std::move(view);
    flags = editorFlags;
    m_view->createHeader();
    headerHeight = toolbarHeight();

    // The strip takes the top of the list box's place.
    const UiRect area = m_view->listBoxRect();
    UiRect header = area;
    header.bottom = area.top + headerHeight;
    UiRect list = area;
    // With a list box from 10 to 110, a strip 20 high and a border of 1, the header takes 10 to 30
    // and the list 32 to 110. The next line gives a box too short for this a list of no height
    // instead of a negative one.
    list.top = header.bottom + 2 * m_view->borderHeight();
    if (list.top > list.bottom) list.top = list.bottom;
    m_view->placeHeader(header);
    m_view->placeList(list);

    // The order counts: layoutButtons reads buttonShown, headerHeight and the placed strip, and
    // the tool tips copy the rectangles it works out.
    setButtons(flags);
    layoutButtons();
    if ((flags & flagButtons) && (flags & flagToolTips)) updateToolTips();

    // The entry goes straight into the model, without insertEntry, because the extent and the
    // display are brought up to date for all entries below.
    if (!(flags & flagNoEmptyLast) && (m_list.count() == 0 || !m_list.text(m_list.count() - 1).empty())) m_list.add("");

    notifySelChange();
    m_view->showHeader(true);
    // Until this is set relayout does nothing, so a size notice caused by placing the header above
    // cannot start a second layout.
    initialized = true;
    // Starts from the extent the model has already, so a wider range set beforehand is kept.
    int widest = m_list.horizontalExtent();
    for (int i = 0; i < m_list.count(); ++i) widest = std::max(widest, entryWidth(m_list.text(i)));
    m_list.setHorizontalExtent(widest);
    m_view->setHorizontalExtent(widest);
    m_view->listChanged();
    return true;
}

// ---------------------------------------------------------------------------
// The list's own changes

int ListBoxEditor::entryWidth(const std::string& text) { return (m_view ? m_view->textWidth(text) : 0) + 3; }

// Only ever grows the range; shrinking it after a removal is left to fitExtent.
void ListBoxEditor::widenExtent(const std::string& text) {
    const int width = entryWidth(text);
    if (width <= m_list.horizontalExtent()) return;
    m_list.setHorizontalExtent(width);
    if (m_view) m_view->setHorizontalExtent(width);
}

void ListBoxEditor::fitExtent() {
    int longest = -1;
    std::size_t length = 0;
    for (int i = 0; i < m_list.count(); ++i)
        if (m_list.text(i).size() > length) {
            length = m_list.text(i).size();
            longest = i;
        }
    // A list with no entries, or only empty ones, gets 0 without the margin that entryWidth adds.
    const int width = longest < 0 ? 0 : entryWidth(m_list.text(longest));
    m_list.setHorizontalExtent(width);
    if (m_view) m_view->setHorizontalExtent(width);
}

// An index of -1 appends. The result is the place the entry got, which newItem relies on, or a
// negative number when the model refused it.
int ListBoxEditor::insertEntry(int index, const std::string& text, uint32_t data) {
    const int at = m_list.insert(index, text, data);
    if (at >= 0) widenExtent(text);
    if (m_view) m_view->listChanged();
    return at;
}

bool ListBoxEditor::removeEntry(int index) {
    if (!m_list.remove(index)) return false;
    fitExtent();
    if (m_view) m_view->listChanged();
    return true;
}

// The text is changed by inserting a new entry before the old one and removing the old: "x" for
// entry 1 of a, b, c gives a, x, b, c and then a, x, c. The entry's data, its selection and the
// current index are read first and put back, as the two steps can disturb them.
void ListBoxEditor::replaceEntryText(int index, const std::string& text) {
    if (!m_list.valid(index)) return;
    const uint32_t data = m_list.data(index);
    const bool selected = m_list.isSelected(index);
    const int current = m_list.current();
    if (m_view) m_view->setRedraw(false);
    m_list.insert(index, text, data);
    widenExtent(text);
    m_list.remove(index + 1);
    fitExtent();
    if (m_list.isMultipleSelection()) m_list.setSelected(index, selected);
    m_list.setCurrent(current);
    if (m_view) {
        m_view->setRedraw(true);
        m_view->listChanged();
    }
}

// ---------------------------------------------------------------------------
// Notifications and hooks

void ListBoxEditor::notifySelChange() {
    // Posted, because beginEdit and ensureSelection call this in the middle of their work; the
    // parent then reacts once the operation is over.
    if (m_view) m_view->notifyParent(notifySelectionChange, true);
}

// With no current entry the last one becomes current. The parent is notified whether or not
// anything changed.
void ListBoxEditor::ensureSelection() {
    if (m_list.current() < 0 && m_list.count() > 0) {
        const int last = m_list.count() - 1;
        if (m_list.isMultipleSelection()) m_list.setSelected(last, true);
        m_list.setCurrent(last);
        if (m_view) m_view->listChanged();
    }
    notifySelChange();
}

void ListBoxEditor::onItemRenamed(int index, const std::string&, const std::string& newText) {
    // A text of white space only counts as empty and deletes the entry. Otherwise, if the entry
    // was the last one, it has used up the empty place and a new empty entry is appended.
    if (XuString::trimmed(newText, " \t\r\n").empty()) {
        deleteItem(index);
    } else if (index == m_list.count() - 1 && !(flags & flagNoEmptyLast)) {
        insertEntry(-1, "");
    }
}

void ListBoxEditor::onItemAdded(int index, const std::string& text) {
    // For the empty last entry itself deleteItem refuses, so leaving that one empty keeps it in
    // the list.
    if (blank(text)) deleteItem(index);
}

void ListBoxEditor::onItemMoved(int fromIndex, int toIndex, const std::string&) {
    // The notification carries only a code, so the indexes are stored before it is sent for the
    // parent to read.
    lastFromIndex = fromIndex;
    lastToIndex = toIndex;
    if (m_view) m_view->notifyParent(notifyItemMoved, false);
}

bool ListBoxEditor::canDeleteItem(int, const std::string&) { return true; }

// ---------------------------------------------------------------------------
// The actions

bool ListBoxEditor::newItem() {
    // For a, "" the last entry is empty already, so nothing is added here. The second insertion
    // gives a, "", "" and returns 2, and entry 1 is edited while entry 2 stays as the empty last
    // one. With flagNoEmptyLast, a alone becomes a, "" and entry 1 is edited.
    if (m_list.count() == 0 || !m_list.text(m_list.count() - 1).empty()) insertEntry(-1, "");
    int n = m_list.count();
    if (!(flags & flagNoEmptyLast)) n = insertEntry(-1, "");
    beginEdit(n - 1, true, std::nullopt);
    // Set only after beginEdit, which may first end an open edit, and endEdit clears this flag.
    addingNew = true;
    // beginEdit adds the entry to a multiple selection; here the others are dropped so that the
    // new entry alone is selected.
    if (m_list.isMultipleSelection()) {
        m_list.clearSelection();
        m_list.setSelected(n - 1, true);
        m_list.setCurrent(n - 1);
        if (m_view) m_view->listChanged();
    }
    return true;
}

bool ListBoxEditor::deleteItem(int index) {
    // The empty last entry cannot be deleted, which also lets the hooks call this for a blank text
    // without checking where it stands.
    if (!m_list.valid(index) || isEmptyLastEntry(index)) return false;
    if (!canDeleteItem(index, m_list.text(index))) return false;
    if (m_view) m_view->setRedraw(false);
    removeEntry(index);
    // The entry that followed has moved up to this index and becomes current, so repeated deletes
    // work down the list.
    if (!m_list.isMultipleSelection()) m_list.setCurrent(index);
    if (m_view) {
        m_view->setRedraw(true);
        m_view->listChanged();
    }
    lastFromIndex = index;
    if (m_view) m_view->notifyParent(notifyItemDeleted, false);
    return true;
}

bool ListBoxEditor::deleteSelection() {
    if (!m_list.isMultipleSelection()) return deleteItem(m_list.current());
    // Indexes shift with each removal, so the first selected entry is looked up anew. A refusal
    // must leave the loop, since the count would no longer fall. Entries deleted before it stay
    // deleted: with a and the empty last entry selected, a goes and the result is still false.
    while (m_list.selectedCount() > 0)
        if (!deleteItem(m_list.firstSelected())) return false;
    return true;
}

// Moves the upper entry of the pair below the lower one, with its data: index 2 of a, b, c removes
// b, giving a, c, and inserts it at 2, giving a, c, b.
void ListBoxEditor::swapWithPrevious(int index) {
    if (index < 1 || !m_list.valid(index)) return;
    const std::string text = m_list.text(index - 1);
    const uint32_t data = m_list.data(index - 1);
    m_list.remove(index - 1);
    m_list.insert(index, text, data);
}

void ListBoxEditor::moveItem(int from, int to) {
    if (m_view) m_view->setRedraw(false);
    // Works for neighbouring places only. The larger index names the pair, so 3 to 2 and 2 to 3
    // both swap entries 2 and 3.
    swapWithPrevious(to > from ? to : from);
    if (m_list.isMultipleSelection()) {
        m_list.clearSelection();
        m_list.setSelected(to, true);
    }
    m_list.setCurrent(to);
    if (m_view) {
        m_view->setRedraw(true);
        m_view->listChanged();
    }
    onItemMoved(from, to, m_list.text(to));
}

bool ListBoxEditor::moveUp() {
    int index = m_list.current();
    if (m_list.isMultipleSelection()) {
        if (m_list.selectedCount() != 1) return false;
        index = m_list.firstSelected();
    }
    // m counts the entries that may move, leaving out the empty last one. For a, b, "" it is 2, so
    // only entry 1 can go up. An empty list gives 0 and refuses everything.
    const int m = m_list.count() - (isEmptyLastEntry(m_list.count() - 1) ? 1 : 0);
    if (index < 1 || index > m - 1) return false;
    moveItem(index, index - 1);
    return true;
}

bool ListBoxEditor::moveDown() {
    int index = m_list.current();
    if (m_list.isMultipleSelection()) {
        if (m_list.selectedCount() != 1) return false;
        index = m_list.firstSelected();
    }
    const int m = m_list.count() - (isEmptyLastEntry(m_list.count() - 1) ? 1 : 0);
    // The lowest movable entry is refused too, so nothing gets below the empty last one: in a, b,
    // "" only entry 0 can go down.
    if (index < 0 || index > m - 2) return false;
    moveItem(index, index + 1);
    return true;
}

// Reached from F2 in the edit and from the browse button; an editor that can browse overrides it.
void ListBoxEditor::browse() {}

// ---------------------------------------------------------------------------
// In-place editing

bool ListBoxEditor::editSelected(std::optional<char> character) {
    // Space and backspace open the edit on the entry's present text; another character replaces
    // that text.
    if (character && (*character == ' ' || *character == '\b')) character.reset();
    const int current = m_list.current();
    if (current < 0) return false;
    // endEdit compares with this to tell a renamed entry from an added one.
    textBeforeEdit = m_list.text(current);
    if (character) return beginEdit(current, false, std::string(1, *character));
    return beginEdit(current, false, std::nullopt);
}

bool ListBoxEditor::beginEdit(int index, bool isNew, std::optional<std::string> initialText) {
    // There is one set of edit windows, so an edit still open is finished before the next begins.
    if (m_edit) endEdit();
    notifySelChange();
    // A new edit starts uncancelled, whatever ended the one before.
    editCancelled = false;
    Edit edit;
    edit.entryIndex = index;
    edit.isNew = isNew;
    // Must be read before the current entry is changed below; editEscape goes back to it when a
    // new entry is given up.
    edit.previousSelection = m_list.current();
    if (m_list.isMultipleSelection()) m_list.setSelected(index, true);
    m_list.setCurrent(index);
    if (!m_view) {
        m_edit = edit;
        return true;
    }
    m_view->listChanged();
    UiRect rect = m_view->itemRect(index);
    rect.top -= 2;
    rect.bottom += 2;
    UiRect button;
    if (flags & flagBrowse) {
        // The button is as wide as "..." with a space and a border on each side. With 9 for the
        // dots, 3 for a space and 1 for a border that is 17, so a rectangle from 0 to 200 gives
        // the edit 0 to 183 and the button 183 to 200.
        const int width = m_view->editTextWidth("...") + 2 * m_view->editTextWidth(" ") + 2 * m_view->borderWidth();
        button = rect;
        rect.right = std::max(rect.left, rect.right - width);
        button.left = rect.right;
        edit.browseId = ID_LBE_BROWSE;
    }
    // Stored before the windows are made, so isEditing() is already true for anything that asks
    // while they are being created.
    m_edit = edit;
    // A typed first character puts the caret at the end so that typing goes on after it; the
    // entry's own text comes up selected.
    m_view->createEdit(rect, initialText ? *initialText : m_list.text(index), initialText.has_value());
    if (flags & flagBrowse) m_view->createBrowseButton(button);
    return true;
}

bool ListBoxEditor::isDuplicate(const std::string& text, int skip, int skipAlso) const {
    for (int i = 0; i < m_list.count(); ++i) {
        // A skip of -1 matches no index and so leaves nothing out.
        if (i == skip || i == skipAlso) continue;
        if (XuString::equalsNoCase(m_list.text(i), text)) return true;
    }
    return false;
}

void ListBoxEditor::refuseDuplicate() {
    if (!m_view) return;
    m_view->messageBox(kDuplicateEntryText, kDuplicateEntryCaption);
    // The box took the focus from the list.
    focusLost = true;
    // editEnter leaves out the current entry when it looks for duplicates, so the current entry
    // has to be the edited one again before the user's next try.
    if (m_edit && m_list.valid(m_edit->entryIndex)) {
        m_list.setCurrent(m_edit->entryIndex);
        m_view->listChanged();
    }
    m_view->focusEdit();
}

void ListBoxEditor::editEnter() {
    if (!m_edit || !m_view) return;
    const std::string text = m_view->editText();
    // On a duplicate the edit stays open with the user's text, and the entry is not touched.
    if (isDuplicate(text, m_list.current(), -1)) {
        refuseDuplicate();
        return;
    }
    const int index = m_edit->entryIndex;
    replaceEntryText(index, text);
    // endEdit works on the current entry, so the edited one is made current before it is called.
    if (m_list.valid(index)) {
        if (m_list.isMultipleSelection()) m_list.setSelected(index, true);
        m_list.setCurrent(index);
    }
    endEdit();
}

void ListBoxEditor::editEscape() {
    if (!m_edit) return;
    if (m_edit->isNew) {
        const int index = m_edit->entryIndex;
        const int previous = m_edit->previousSelection;
        removeEntry(index);
        m_list.clearSelection();
        // Removing the new entry moves later ones up: with entry 1 removed, a previous selection
        // of 2 becomes 1. A previous index equal to the removed one stays, and now means the entry
        // that followed.
        const int restore = previous > index ? previous - 1 : previous;
        if (m_list.isMultipleSelection() && restore >= 0) m_list.setSelected(restore, true);
        m_list.setCurrent(restore);
    }
    // Makes endEdit skip the renamed and added hooks, so it must be set before the call.
    editCancelled = true;
    endEdit();
}

void ListBoxEditor::commitEdit() {
    if (!m_edit || !m_view) return;
    editCancelled = false;
    // An emptied edit is treated like Esc: a new entry is removed and an existing one keeps its
    // old text.
    if (!m_view->editText().empty()) editEnter();
    else editEscape();
}

bool ListBoxEditor::onEditKey(ListKey key, bool shift) {
    if (!m_edit) return false;
    switch (key) {
        case ListKey::Enter:
            editCancelled = false;
            editEnter();
            return true;
        case ListKey::Escape:
            editCancelled = false;
            editEscape();
            return true;
        case ListKey::F2:
            if (!m_edit->browseId || !m_view) return false;
            editCancelled = false;
            m_view->focusBrowseButton();
            browse();
            return true;
        case ListKey::Tab:
            editCancelled = false;
            editEnter();
            if (m_view) m_view->moveFocus(!shift);
            return true;
        default: return false;
    }
}

void ListBoxEditor::endEdit() {
    if (!m_edit) return;
    if (m_view) {
        if (m_edit->browseId) m_view->destroyBrowseButton();
        m_view->destroyEdit();
    }
    // Cleared before the hooks run, so a hook that opens another edit does not come back into this
    // one through beginEdit.
    m_edit.reset();

    const int current = m_list.current();
    const bool wasLast = current >= 0 && current == m_list.count() - 1;
    // This is about the place, not the text: by now the last entry may hold what the user typed.
    const bool onEmptyLast = wasLast && !(flags & flagNoEmptyLast);
    if (current >= 0 && !editCancelled) {
        const std::string text = m_list.text(current);
        // Three cases. A last entry that had text before is a rename, and onItemRenamed appends
        // the empty entry itself. A new entry, or text typed into the empty last one, is an
        // addition: b typed into a, "" gives a, b, and an empty entry is appended after it.
        // Entries elsewhere are renamed if their text differs.
        if (wasLast && text != textBeforeEdit && !textBeforeEdit.empty()) {
            onItemRenamed(current, textBeforeEdit, text);
        } else if (addingNew || onEmptyLast) {
            onItemAdded(current, text);
            if (onEmptyLast && !XuString::trimmed(text, " \t\r\n").empty()) insertEntry(-1, "");
        } else if (text != textBeforeEdit) {
            onItemRenamed(current, textBeforeEdit, text);
        }
    }
    textBeforeEdit.clear();
    addingNew = false;
    // The hooks may have deleted the entry, so the selection is settled only after them.
    ensureSelection();
    if (m_view) m_view->listChanged();
}

// ---------------------------------------------------------------------------
// The list box's clicks and keys

bool ListBoxEditor::onListChar(char character, bool ctrl) {
    if (!(flags & flagTypeToEdit) || ctrl || m_drag) return false;
    // The cast keeps characters above 0x7F from looking negative, and so like control characters,
    // where char is signed.
    if (static_cast<unsigned char>(character) < 0x20 && character != '\b') return false;
    editSelected(character);
    return true;
}

bool ListBoxEditor::onListKeyDown(ListKey key, bool shift, bool alt) {
    if (m_drag) {
        m_drag->onKey(key == ListKey::Escape ? UI_KEY_ESCAPE : 0);
        if (!m_drag->isRunning()) {
            int from = 0, to = 0;
            // Called for its cleaning up, the line erased and the capture released; a cancelled
            // drag moves nothing, so the indexes are not used.
            m_drag->finish(from, to);
            m_drag.reset();
        }
        return true;
    }
    const bool shortcuts = (flags & flagShortcuts) != 0;
    switch (key) {
        case ListKey::Insert:
            if (!shortcuts) return false;
            newItem();
            return true;
        case ListKey::Delete:
            if (!shortcuts) return false;
            deleteSelection();
            return true;
        case ListKey::F2:
            if (!(flags & flagBrowse)) return false;
            editSelected(std::nullopt);
            return true;
        case ListKey::Up:
        case ListKey::Down:
            if (alt) {
                if (!shortcuts) return false;
                if (key == ListKey::Up) moveUp();
                else moveDown();
                return true;
            }
            [[fallthrough]];
        case ListKey::Home:
        case ListKey::End:
        case ListKey::PageUp:
        case ListKey::PageDown: {
            if (alt) return false;
            // A page is the number of whole entries that fit: a client height of 100 and entries
            // 16 high give 6. It stays at 1 for a very low list or without a view.
            int page = 1;
            if (m_view) {
                const UiRect first = m_view->itemRect(m_view->topIndex());
                if (first.height() > 0) page = std::max(1, m_view->clientRect().height() / first.height());
            }
            const auto navigation = key == ListKey::Up       ? ListBoxModel::Key::Up
                                    : key == ListKey::Down   ? ListBoxModel::Key::Down
                                    : key == ListKey::Home   ? ListBoxModel::Key::Home
                                    : key == ListKey::End    ? ListBoxModel::Key::End
                                    : key == ListKey::PageUp ? ListBoxModel::Key::PageUp
                                                             : ListBoxModel::Key::PageDown;
            m_list.navigate(navigation, shift, page);
            if (m_view) {
                const int current = m_list.current();
                const int top = m_view->topIndex();
                // Scrolls just far enough to show the current entry: with top 0 and a page of 6,
                // going to entry 6 sets the top to 1.
                if (current < top) m_view->setTopIndex(current);
                else if (current >= top + page) m_view->setTopIndex(current - page + 1);
                m_view->listChanged();
                m_view->notifyParent(notifySelectionChange, false);
            }
            return true;
        }
        default: return false;
    }
}

void ListBoxEditor::onListLButtonDown(int x, int y, bool ctrl, bool shift) {
    focusLost = false;
    bool outside = true;
    const int hit = m_view && m_list.count() > 0 ? m_view->itemFromPoint(x, y, outside) : -1;
    if (m_edit) {
        if (m_edit->entryIndex == -1) return;
        if (hit != m_edit->entryIndex && m_view) {
            const std::string text = m_view->editText();
            // The last entry is left out as well, so an emptied text does not clash with the empty
            // last entry and can reach commitEdit, which treats it as Esc. editEnter makes its own
            // check without that exception.
            if (isDuplicate(text, m_edit->entryIndex, m_list.count() - 1)) {
                m_view->messageBox(kDuplicateEntryText, kDuplicateEntryCaption);
                focusLost = true;
                m_view->focusEdit();
                return;
            }
        }
        commitEdit();
    }
    // Set when commitEdit met a duplicate and showed the message box. The click then ends here,
    // and the edit stays open on its entry.
    if (focusLost) {
        focusLost = false;
        return;
    }
    // The list's own click: a click below the last entry takes the last.
    bool outsideNow = true;
    // Asked again because ending the edit may have added or removed entries, so the earlier hit
    // may name another one.
    const int index = m_view && m_list.count() > 0 ? m_view->itemFromPoint(x, y, outsideNow) : -1;
    if (!m_list.valid(index)) return;
    m_list.click(index, ctrl, shift);
    if (m_view) {
        m_view->listChanged();
        m_view->notifyParent(notifySelectionChange, false);
    }
    if ((flags & flagDragDrop) && m_view && !ctrl && !shift) {
        m_drag = std::make_unique<ListBoxDragWnd>(m_list, *m_view);
        m_drag->keepsEmptyLast = !(flags & flagNoEmptyLast);
        // A drag that could not begin is dropped at once; while m_drag exists, the list's keys go
        // to it.
        if (!m_drag->beginDrag(x, y)) m_drag.reset();
    }
}

void ListBoxEditor::onListLButtonDblClk(int, int) {
    if (!m_edit) editSelected(std::nullopt);
}

void ListBoxEditor::onListMouseMove(int x, int y) {
    if (m_drag) m_drag->onMouseMove(x, y);
}

void ListBoxEditor::onListLButtonUp() {
    if (!m_drag) return;
    m_drag->onLButtonUp();
    int from = 0, to = 0;
    const bool moved = m_drag->finish(from, to);
    // The drag is gone before the parent is told, so isDragging() is already false when it reacts.
    m_drag.reset();
    if (moved) onItemMoved(from, to, m_list.text(to));
}

void ListBoxEditor::onDragTimer() {
    if (m_drag) m_drag->tick();
}

// ---------------------------------------------------------------------------
// The header strip

int ListBoxEditor::toolbarHeight() {
    if (!m_view) return 0;
    // The strip fits the taller of the caption and the pictures: text 13 high with a border of 1
    // needs 17, a picture 16 high needs 18, so the height is 18. Hidden buttons count too.
    int height = m_view->headerTextHeight() + 4 * m_view->borderHeight();
    for (int i = 0; i < HEADER_BUTTONS; ++i) {
        int w = 0, h = 0;
        if (m_view->bitmapSize(i, w, h)) height = std::max(height, h + 2);
    }
    return height;
}

void ListBoxEditor::setButtons(unsigned buttonFlags) {
    // Relies on the four button flags being neighbouring bits in the order of the HEADER_ indexes:
    // for 2, flagNewButton << 2 is 0x0400, flagUpButton.
    for (int i = 0; i < HEADER_BUTTONS; ++i) buttonShown[i] = (buttonFlags & (flagNewButton << i)) != 0;
}

void ListBoxEditor::layoutButtons() {
    if (!m_view) return;
    const UiRect strip = m_view->headerRect();
    int right = strip.width();
    // Laid out from the right edge, in the strip's own coordinates. In a strip 200 wide with
    // pictures 16 wide, Down gets 184 to 200 and New 136 to 152. A hidden button gets an empty
    // rectangle and takes no room.
    for (int i = HEADER_BUTTONS - 1; i >= 0; --i) {
        buttonRects[i] = UiRect{};
        if (!buttonShown[i]) continue;
        int w = 0, h = 0;
        m_view->bitmapSize(i, w, h);
        buttonRects[i] = UiRect{right - w, 0, right, headerHeight};
        right -= w;
    }
}

void ListBoxEditor::updateToolTips() {
    if (!m_view || !(flags & flagButtons) || !(flags & flagToolTips)) return;
    std::vector<HeaderToolTip> tips;
    for (int i = 0; i < HEADER_BUTTONS; ++i)
        if (buttonShown[i]) tips.push_back({IDS_LBE_NEW + i, buttonRects[i], headerToolTip(i)});
    m_view->setToolTips(tips, true);
}

void ListBoxEditor::relayout() {
    if (!m_view || !initialized) return;
    const UiRect area = m_view->headerRect();
    // Placing the header below gives it just this height, so the size notice that follows stops
    // here instead of laying out again.
    if (area.height() == headerHeight) return;
    UiRect header = area;
    header.bottom = area.top + headerHeight;
    UiRect list = area;
    // The header's rectangle is taken as the room for both windows. With a strip of 20 and a
    // border of 1, a height of 100 leaves the list 78, while 22 or less leaves it none.
    if (area.height() > headerHeight + 2 * m_view->borderHeight()) {
        list.top = header.bottom + 2 * m_view->borderHeight();
    } else {
        list.top = list.bottom = header.bottom;
    }
    m_view->placeHeader(header);
    m_view->placeList(list);
    layoutButtons();
    updateToolTips();
    m_view->repaintHeader();
    m_view->listChanged();
}

void ListBoxEditor::onHeaderSize() { relayout(); }

int ListBoxEditor::buttonAt(int x, int y) const {
    for (int i = 0; i < HEADER_BUTTONS; ++i)
        if (buttonShown[i] && inRect(buttonRects[i], x, y)) return i;
    return -1;
}

void ListBoxEditor::onHeaderLButtonDown(int x, int y) {
    const int button = buttonAt(x, y);
    if (button < 0 || !m_view) return;
    m_pressedButton = button;
    m_pressedInside = true;
    m_view->captureHeaderMouse(true);
    m_view->repaintHeader();
}

void ListBoxEditor::onHeaderMouseMove(int x, int y) {
    if (!m_view) return;
    // While a button is held, only that button matters: the hot button stays as it is, and the
    // strip is repainted only when the pointer crosses the held button's edge.
    if (m_pressedButton >= 0) {
        const bool inside = inRect(buttonRects[m_pressedButton], x, y);
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            m_view->repaintHeader();
        }
        return;
    }
    const int hot = buttonAt(x, y);
    if (hot != m_hotButton) {
        m_hotButton = hot;
        m_view->repaintHeader();
    }
}

void ListBoxEditor::onHeaderLButtonUp(int x, int y) {
    if (m_pressedButton < 0 || !m_view) return;
    const int button = m_pressedButton;
    const bool inside = inRect(buttonRects[button], x, y);
    // The held state is cleared and the capture released before the action runs, since the action
    // may open an edit or notify the parent.
    m_pressedButton = -1;
    m_pressedInside = false;
    m_view->captureHeaderMouse(false);
    m_view->repaintHeader();
    // The button acts on release, and only if the pointer is still inside it. While an entry is
    // being edited the click does nothing.
    if (inside && !m_edit && (flags & flagButtons)) runButton(button);
}

void ListBoxEditor::onHeaderMouseLeave() {
    if (m_hotButton < 0 || !m_view) return;
    m_hotButton = -1;
    m_view->repaintHeader();
}

void ListBoxEditor::runButton(int button) {
    switch (button) {
        case HEADER_NEW: newItem(); break;
        case HEADER_DELETE: deleteSelection(); break;
        case HEADER_UP: moveUp(); break;
        case HEADER_DOWN: moveDown(); break;
        default: break;
    }
    // The focus goes back to the list unless New has opened an edit, which would lose it.
    if (m_view && !m_edit) m_view->focusList();
}
