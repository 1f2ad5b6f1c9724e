// The list-box editor on a fake list: the empty last entry, in-place edits
// and their refusals, deleting and moving, shortcuts, the scroll range, the
// header strip's buttons, and dragging entries with the test's clock.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "listboxeditor.h"

namespace {

using ctltest::FakeListParent;
using ctltest::FakeListView;
using Strings = std::vector<std::string>;

class ListEditorTest : public ::testing::Test {
protected:
    void init(const Strings& entries, unsigned editorFlags = kListEditorFlags) {
        for (const std::string& e : entries) editor.list().add(e);
        ASSERT_TRUE(editor.initialize(parent, IDC_LIST_EDITOR, editorFlags));
    }
    FakeListView& view() { return *parent.view; }
    Strings texts() const { return editor.list().texts(); }
    int yOf(int index) { return (index - view().top) * FakeListView::kRow + 8; }
    // A plain click on an entry (pressed and released at once).
    void click(int index, bool ctrl = false) {
        editor.onListLButtonDown(5, yOf(index), ctrl, false);
        editor.onListLButtonUp();
    }
    void doubleClick(int index) {
        click(index);
        editor.onListLButtonDblClk(5, yOf(index));
    }
    bool type(const std::string& text, ListKey key) { return view().type(text, key, editor); }

    ctltest::ClockScope clock;
    FakeListParent parent;
    ListBoxEditor editor;
};

TEST_F(ListEditorTest, InitializeSplitsThePlaceAndKeepsOneEmptyLastEntry) {
    init({});
    EXPECT_EQ(texts(), Strings{""});
    EXPECT_TRUE(view().headerMade);
    EXPECT_TRUE(view().headerShown);
    EXPECT_TRUE(editor.initialized);
    // Text 13 + 4 borders against the pictures' 15 + 2.
    EXPECT_EQ(editor.headerHeight, 17);
    EXPECT_EQ(view().header, (UiRect{10, 20, 210, 37}));
    EXPECT_EQ(view().listRect, (UiRect{10, 39, 210, 200}));
    EXPECT_EQ(view().count(-notifySelectionChange), 1);  // posted
    // Buttons from the right: Move Down rightmost.
    EXPECT_EQ(editor.buttonRects[HEADER_DOWN], (UiRect{184, 0, 200, 17}));
    EXPECT_EQ(editor.buttonRects[HEADER_UP], (UiRect{168, 0, 184, 17}));
    EXPECT_EQ(editor.buttonRects[HEADER_DELETE], (UiRect{152, 0, 168, 17}));
    EXPECT_EQ(editor.buttonRects[HEADER_NEW], (UiRect{136, 0, 152, 17}));
    ASSERT_EQ(view().tips.size(), 4u);
    EXPECT_EQ(view().tips[0].text, "New (Insert)");
    EXPECT_EQ(view().tips[0].toolId, 20531);
    EXPECT_EQ(view().tips[3].text, "Move Down (Alt+Down Arrow)");

    ListBoxEditor second;
    FakeListParent other;
    other.view = nullptr;
    second.list().add("inc");
    other.listBoxId = 7;  // the dialog has no list box 1002
    EXPECT_FALSE(second.initialize(other, IDC_LIST_EDITOR, kListEditorFlags));
    EXPECT_EQ(other.view, nullptr);
}

TEST_F(ListEditorTest, AListEndingWithTextGetsAnEmptyEntryAndTheStripFitsItsPictures) {
    parent.listBoxId = IDC_LIST_EDITOR;
    editor.list().add("inc");
    // The pictures taller than the text.
    struct TallParent : FakeListParent {
        std::unique_ptr<IListBoxEditorView> attachListBox(int id, ListBoxEditor& e) override {
            auto v = FakeListParent::attachListBox(id, e);
            view->bitmapHeight = 20;
            return v;
        }
    } tall;
    ASSERT_TRUE(editor.initialize(tall, IDC_LIST_EDITOR, kListEditorFlags));
    EXPECT_EQ(editor.list().texts(), (Strings{"inc", ""}));
    EXPECT_EQ(editor.headerHeight, 22);
    // Without buttons in the flags none is shown.
    ListBoxEditor bare;
    FakeListParent plain;
    ASSERT_TRUE(bare.initialize(plain, IDC_LIST_EDITOR, flagNoEmptyLast));
    EXPECT_EQ(bare.list().count(), 0);
    for (bool shown : bare.buttonShown) EXPECT_FALSE(shown);
    EXPECT_TRUE(plain.view->tips.empty());
}

TEST_F(ListEditorTest, NewTypedAndEnteredAddsTheEntryWithAFreshEmptyOneBelow) {
    init({});
    ASSERT_TRUE(editor.newItem());
    EXPECT_TRUE(view().editOpen);
    EXPECT_EQ(editor.editedIndex(), 0);
    EXPECT_EQ(texts(), (Strings{"", ""}));
    EXPECT_TRUE(type("inc", ListKey::Enter));
    EXPECT_FALSE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"inc", ""}));
    // The same folder in other letters is refused and the edit stays open.
    editor.newItem();
    EXPECT_TRUE(type("INC", ListKey::Enter));
    EXPECT_EQ(view().boxes, Strings{"File Exists: File already specified"});
    EXPECT_TRUE(view().editOpen);
    EXPECT_EQ(view().focus, "edit");
    // New then Esc leaves exactly one empty entry at the end.
    EXPECT_TRUE(type("INC", ListKey::Escape));
    EXPECT_FALSE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"inc", ""}));
}

TEST_F(ListEditorTest, TypingOnTheEmptyLastEntry) {
    init({"a"});
    // A character typed in the list opens the edit with it.
    click(1);
    EXPECT_TRUE(editor.onListChar('x', false));
    EXPECT_TRUE(view().editOpen);
    EXPECT_EQ(view().edit, "x");
    EXPECT_TRUE(view().editCaretAtEnd);
    type("xyz", ListKey::Enter);
    EXPECT_EQ(texts(), (Strings{"a", "xyz", ""}));
    // Ctrl with a letter does not edit.
    click(2);
    EXPECT_FALSE(editor.onListChar('b', true));
    EXPECT_FALSE(view().editOpen);
    // Spaces only: the entry goes, and no empty entry is left until New.
    doubleClick(2);
    ASSERT_TRUE(view().editOpen);
    EXPECT_FALSE(view().editCaretAtEnd);  // the whole text selected
    type("   ", ListKey::Enter);
    EXPECT_EQ(texts(), (Strings{"a", "xyz"}));
    editor.newItem();
    type("", ListKey::Escape);
    EXPECT_EQ(texts(), (Strings{"a", "xyz", ""}));
}

TEST_F(ListEditorTest, DuplicatesAreRefusedIgnoringCase) {
    init({"abc", "def"});
    doubleClick(1);
    type("ABC", ListKey::Enter);
    EXPECT_EQ(view().boxes.size(), 1u);
    EXPECT_TRUE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"abc", "def", ""}));
    // Emptied: the empty last entry counts as an equal text.
    type("", ListKey::Enter);
    EXPECT_EQ(view().boxes.size(), 2u);
    EXPECT_TRUE(view().editOpen);
    // Tab with a duplicate: the message, the focus moves on, the edit stays.
    type("abc", ListKey::Tab);
    EXPECT_EQ(view().boxes.size(), 3u);
    EXPECT_EQ(view().focus, "next");
    EXPECT_TRUE(view().editOpen);
    // Renamed in other letters of its own text: taken.
    type("DEF", ListKey::Enter);
    EXPECT_FALSE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"abc", "DEF", ""}));
}

TEST_F(ListEditorTest, AClickElsewhereEndsTheEditUnlessItHoldsADuplicate) {
    init({"a", "b", "c"});
    doubleClick(0);
    view().edit = "c";
    editor.onListLButtonDown(5, yOf(1), false, false);
    EXPECT_EQ(view().boxes.size(), 1u);
    EXPECT_TRUE(view().editOpen);
    EXPECT_EQ(editor.list().current(), 0);  // the selection did not move
    // An empty edit is cancelled by the click, which then selects.
    view().edit = "";
    editor.onListLButtonDown(5, yOf(1), false, false);
    editor.onListLButtonUp();
    EXPECT_FALSE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
    EXPECT_EQ(editor.list().current(), 1);
    // A changed text is taken by the click.
    doubleClick(1);
    view().edit = "bb";
    click(2);
    EXPECT_EQ(texts(), (Strings{"a", "bb", "c", ""}));
    EXPECT_EQ(editor.list().current(), 2);
}

TEST_F(ListEditorTest, DeleteStopsAtTheEmptyLastEntry) {
    init({"a", "b", "c"});
    click(1);
    click(3, true);  // Ctrl adds the empty last entry to the selection
    EXPECT_EQ(editor.list().selectedCount(), 2);
    EXPECT_FALSE(editor.deleteSelection());
    EXPECT_EQ(texts(), (Strings{"a", "c", ""}));
    EXPECT_EQ(view().count(notifyItemDeleted), 1);
    EXPECT_EQ(editor.lastFromIndex, 1);
    click(2);
    EXPECT_FALSE(editor.deleteSelection());
    EXPECT_EQ(texts(), (Strings{"a", "c", ""}));
    click(0);
    EXPECT_TRUE(editor.onListKeyDown(ListKey::Delete, false, false));
    EXPECT_EQ(texts(), (Strings{"c", ""}));
}

TEST_F(ListEditorTest, MovesStayAmongTheRealEntries) {
    init({"a", "b", "c"});
    for (int i = 0; i < 3; ++i) editor.list().setData(i, 100 + i);
    click(0);
    EXPECT_FALSE(editor.moveUp());
    click(2);
    EXPECT_FALSE(editor.moveDown());  // the last real entry
    EXPECT_TRUE(editor.moveUp());
    EXPECT_EQ(texts(), (Strings{"a", "c", "b", ""}));
    EXPECT_EQ(editor.list().current(), 1);
    EXPECT_EQ(editor.list().data(1), 102u);
    EXPECT_EQ(view().count(notifyItemMoved), 1);
    EXPECT_EQ(editor.lastFromIndex, 2);
    EXPECT_EQ(editor.lastToIndex, 1);
    EXPECT_GT(view().redrawOffs, 0);
    EXPECT_TRUE(view().redraw);
    // Alt+Down with the shortcuts.
    EXPECT_TRUE(editor.onListKeyDown(ListKey::Down, false, true));
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
    // With two entries selected neither move acts.
    click(0);
    click(1, true);
    EXPECT_FALSE(editor.moveUp());
    EXPECT_FALSE(editor.moveDown());
}

TEST_F(ListEditorTest, ShortcutsAndF2FollowTheFlags) {
    init({"a"}, kListEditorFlags & ~flagShortcuts);
    click(0);
    EXPECT_FALSE(editor.onListKeyDown(ListKey::Insert, false, false));
    EXPECT_FALSE(editor.onListKeyDown(ListKey::Delete, false, false));
    EXPECT_FALSE(editor.onListKeyDown(ListKey::Up, false, true));
    // F2 does nothing without the browse flag.
    EXPECT_FALSE(editor.onListKeyDown(ListKey::F2, false, false));
    EXPECT_FALSE(view().editOpen);
    EXPECT_EQ(texts(), (Strings{"a", ""}));

    ListBoxEditor browsing;
    FakeListParent other;
    browsing.list().add("inc");
    ASSERT_TRUE(browsing.initialize(other, IDC_LIST_EDITOR, kListEditorFlags | flagBrowse));
    browsing.onListLButtonDown(5, 8, false, false);
    browsing.onListLButtonUp();
    EXPECT_TRUE(browsing.onListKeyDown(ListKey::F2, false, false));
    ASSERT_TRUE(other.view->editOpen);
    // "..." plus two spaces and two borders taken from the edit's right.
    EXPECT_TRUE(other.view->browseOpen);
    EXPECT_EQ(other.view->editRect, (UiRect{0, -2, 163, 18}));
    EXPECT_EQ(other.view->browseRect, (UiRect{163, -2, 200, 18}));
}

TEST_F(ListEditorTest, TheScrollRangeFollowsTheWidestEntry) {
    init({"ab"});
    EXPECT_EQ(view().extent, 17);  // 2 characters of 7 pixels, plus 3
    editor.newItem();
    type("abcdefghij", ListKey::Enter);
    EXPECT_EQ(view().extent, 73);
    editor.newItem();
    type("abcd", ListKey::Enter);
    EXPECT_EQ(view().extent, 73);  // never narrower when one is added
    EXPECT_TRUE(editor.deleteItem(1));
    EXPECT_EQ(view().extent, 31);  // the next longest
    EXPECT_TRUE(editor.deleteItem(0));
    EXPECT_TRUE(editor.deleteItem(0));
    EXPECT_EQ(texts(), Strings{""});
    EXPECT_EQ(view().extent, 0);
}

TEST_F(ListEditorTest, HeaderButtonsActOnlyWhenReleasedInsideAndNoEditIsOpen) {
    init({"a"});
    const UiRect newButton = editor.buttonRects[HEADER_NEW];
    // Released outside: nothing.
    editor.onHeaderLButtonDown(newButton.left + 2, 5);
    EXPECT_TRUE(view().headerCaptured);
    EXPECT_EQ(editor.pressedButton(), HEADER_NEW);
    editor.onHeaderMouseMove(2, 5);
    EXPECT_FALSE(editor.pressedInside());
    editor.onHeaderLButtonUp(2, 5);
    EXPECT_FALSE(view().headerCaptured);
    EXPECT_FALSE(view().editOpen);
    // Out and back in before the release: the action runs.
    editor.onHeaderLButtonDown(newButton.left + 2, 5);
    editor.onHeaderMouseMove(2, 5);
    editor.onHeaderMouseMove(newButton.left + 3, 6);
    EXPECT_TRUE(editor.pressedInside());
    editor.onHeaderLButtonUp(newButton.left + 3, 6);
    EXPECT_TRUE(view().editOpen);
    // While the edit is open the buttons do nothing.
    const Strings before = texts();
    const UiRect deleteButton = editor.buttonRects[HEADER_DELETE];
    editor.onHeaderLButtonDown(deleteButton.left + 1, 3);
    editor.onHeaderLButtonUp(deleteButton.left + 1, 3);
    EXPECT_EQ(texts(), before);
    EXPECT_TRUE(view().editOpen);
    // Hot under the pointer, cold once it leaves.
    editor.onHeaderMouseMove(deleteButton.left + 1, 3);
    EXPECT_EQ(editor.hotButton(), HEADER_DELETE);
    editor.onHeaderMouseMove(editor.buttonRects[HEADER_UP].left + 1, 3);
    EXPECT_EQ(editor.hotButton(), HEADER_UP);
    editor.onHeaderMouseLeave();
    EXPECT_EQ(editor.hotButton(), -1);
}

TEST_F(ListEditorTest, ANewSizeSplitsTheAreaAgain) {
    init({});
    view().header = {10, 20, 300, 320};
    editor.onHeaderSize();
    EXPECT_EQ(view().header, (UiRect{10, 20, 300, 37}));
    EXPECT_EQ(view().listRect, (UiRect{10, 39, 300, 320}));
    EXPECT_EQ(editor.buttonRects[HEADER_DOWN], (UiRect{274, 0, 290, 17}));
    // No room left for the list: it gets no height.
    view().header = {10, 20, 300, 38};
    editor.onHeaderSize();
    EXPECT_EQ(view().listRect.height(), 0);
    // The strip already at its height: nothing.
    view().listRect = {};
    editor.onHeaderSize();
    EXPECT_EQ(view().listRect, UiRect{});
}

// ---------------------------------------------------------------------------
// Dragging

class DragTest : public ListEditorTest {
protected:
    // Presses on an entry; the drag begins there.
    void press(int index) { editor.onListLButtonDown(5, yOf(index), false, false); }
    void moveTo(int y) { editor.onListMouseMove(5, y); }
    void later(int ms) { clock.clock.advance(ms); }
};

TEST_F(DragTest, AShortOrStillDragMovesNothing) {
    init({"a", "b", "c"});
    press(0);
    ASSERT_TRUE(editor.isDragging());
    EXPECT_TRUE(view().captured);
    later(400);
    editor.onListLButtonUp();  // never moved
    EXPECT_FALSE(view().captured);
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
    press(0);
    moveTo(yOf(2) + 6);
    later(250);  // not more than 250 ms
    editor.onListLButtonUp();
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
    EXPECT_EQ(view().count(notifyItemMoved), 0);
}

TEST_F(DragTest, EscEndsTheDragAndErasesItsLine) {
    init({"a", "b", "c"});
    press(0);
    moveTo(yOf(2) + 6);
    ASSERT_FALSE(view().lines.empty());
    later(500);
    EXPECT_TRUE(editor.onListKeyDown(ListKey::Other, false, false));  // swallowed
    EXPECT_TRUE(editor.isDragging());
    EXPECT_TRUE(editor.onListKeyDown(ListKey::Escape, false, false));
    EXPECT_FALSE(editor.isDragging());
    EXPECT_FALSE(view().captured);
    // Every line drawn was drawn again to erase it.
    EXPECT_EQ(view().lines.size() % 2, 0u);
    editor.onListLButtonUp();
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
}

TEST_F(DragTest, DropsLandBeforeTheTargetAndNeverBehindTheEmptyEntry) {
    init({"a", "b", "c"});
    for (int i = 0; i < 3; ++i) editor.list().setData(i, 10 + i);
    // The upper half of the entry below: where it was.
    press(0);
    moveTo(yOf(1) - 5);
    later(300);
    editor.onListLButtonUp();
    EXPECT_EQ(texts(), (Strings{"a", "b", "c", ""}));
    EXPECT_EQ(view().count(notifyItemMoved), 0);
    // The first entry to the lower half of the last real one: just before
    // the empty last entry, with its data, selected.
    view().top = 0;
    press(0);
    moveTo(yOf(2) + 5);
    later(300);
    editor.onListLButtonUp();
    EXPECT_EQ(texts(), (Strings{"b", "c", "a", ""}));
    EXPECT_EQ(editor.list().data(2), 10u);
    EXPECT_TRUE(editor.list().isSelected(2));
    EXPECT_EQ(editor.list().current(), 2);
    EXPECT_EQ(view().count(notifyItemMoved), 1);
    EXPECT_EQ(editor.lastFromIndex, 0);
    EXPECT_EQ(editor.lastToIndex, 2);
    // Over the empty last entry counts as over the entry above it.
    press(0);
    moveTo(yOf(3) + 7);
    later(300);
    editor.onListLButtonUp();
    EXPECT_EQ(texts(), (Strings{"c", "a", "b", ""}));
    // The empty last entry itself cannot be dragged.
    press(3);
    EXPECT_FALSE(editor.isDragging());
}

TEST_F(DragTest, HoldingBelowTheListScrollsAtOnceThenEverFaster) {
    Strings many;
    for (int i = 0; i < 20; ++i) many.push_back("entry " + std::to_string(i));
    init(many);
    press(0);
    moveTo(40);
    later(260);
    moveTo(100);  // below the five entries in sight
    std::vector<int> gaps;
    uint64_t last = clock.clock.now;
    int top = view().top;
    for (int ms = 0; ms < 1000 && gaps.size() < 7; ++ms) {
        editor.onDragTimer();
        if (view().top != top) {
            gaps.push_back(static_cast<int>(clock.clock.now - last));
            last = clock.clock.now;
            top = view().top;
        }
        later(1);
    }
    EXPECT_EQ(gaps, (std::vector<int>{0, 251, 201, 151, 101, 51, 51}));
    // The last entry that started in sight is the target: the entry lands
    // before it, and the list keeps its scroll position.
    const int topBefore = view().top;
    editor.onListLButtonUp();
    EXPECT_EQ(view().top, topBefore);
    EXPECT_EQ(editor.list().text(editor.lastToIndex), "entry 0");
    EXPECT_EQ(editor.lastToIndex, topBefore + 2);
}

TEST_F(DragTest, NoCaptureMeansAPlainClick) {
    init({"a", "b"});
    view().canCapture = false;
    press(0);
    EXPECT_FALSE(editor.isDragging());
    EXPECT_EQ(editor.list().current(), 0);
}

}  // namespace
