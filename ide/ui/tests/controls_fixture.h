// Fake windows for the tests of the shell's controls: a list box with its
// in-place edit and header strip laid out on a fixed grid (entries 16
// pixels high, five in sight, 7 pixels a character), a dialog of controls
// given by rectangles, and a dialog host that runs the list dialogs with a
// script.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checkgroup.h"
#include "listboxeditor.h"
#include "listdialogs.h"
#include "uiclock.h"
#include "uitoolkit.h"

namespace ctltest {

class FakeListView : public IListBoxEditorView {
public:
    explicit FakeListView(ListBoxModel* model) : list(model) {}

    // --- the list box ---
    void listChanged() override { ++changes; }
    void setRedraw(bool on) override {
        if (!on) ++redrawOffs;
        redraw = on;
    }
    UiRect clientRect() override { return {0, 0, 200, 5 * kRow}; }
    UiRect itemRect(int index) override { return {0, (index - top) * kRow, 200, (index - top + 1) * kRow}; }
    int itemFromPoint(int, int y, bool& outside) override {
        const int count = list->count();
        int index = top + (y >= 0 ? y / kRow : -1 - (-y - 1) / kRow);
        // Outside the client area counts as outside every entry.
        outside = index < 0 || index >= count || y < 0 || y >= clientRect().bottom;
        return std::max(0, std::min(index, count - 1));
    }
    int topIndex() override { return top; }
    void setTopIndex(int index) override { top = std::max(0, index); }
    int textWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    void setHorizontalExtent(int e) override { extent = e; }
    bool captureMouse(bool capture) override {
        if (!canCapture) return false;
        captured = capture;
        return true;
    }
    void drawInsertionLine(int y) override { lines.push_back(y); }
    void doubleClickSize(int& w, int& h) override { w = h = 4; }

    // --- editor's own ---
    UiRect listBoxRect() override { return {10, 20, 210, 200}; }
    int borderWidth() override { return 1; }
    int borderHeight() override { return 1; }
    void focusList() override { focus = "list"; }
    void createEdit(const UiRect& rect, const std::string& text, bool caretAtEnd) override {
        editOpen = true;
        editRect = rect;
        edit = text;
        editCaretAtEnd = caretAtEnd;
        ++editsOpened;
        focus = "edit";
    }
    void destroyEdit() override { editOpen = false; }
    std::string editText() override { return edit; }
    void setEditText(const std::string& text) override { edit = text; }
    void selectAllEditText() override { editAllSelected = true; }
    void focusEdit() override { focus = "edit"; }
    int editTextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    void createBrowseButton(const UiRect& rect) override {
        browseOpen = true;
        browseRect = rect;
    }
    void destroyBrowseButton() override { browseOpen = false; }
    void focusBrowseButton() override { focus = "browse"; }
    void messageBox(const std::string& text, const std::string& caption) override {
        boxes.push_back(caption + ": " + text);
    }
    void moveFocus(bool forward) override { focus = forward ? "next" : "previous"; }
    void notifyParent(int code, bool posted) override { notes.push_back(posted ? -code : code); }
    void createHeader() override { headerMade = true; }
    int headerTextHeight() override { return 13; }
    bool bitmapSize(int, int& w, int& h) override {
        w = 16;
        h = bitmapHeight;
        return true;
    }
    UiRect headerRect() override { return header; }
    void placeHeader(const UiRect& r) override { header = r; }
    void placeList(const UiRect& r) override { listRect = r; }
    void showHeader(bool v) override { headerShown = v; }
    void repaintHeader() override { ++headerPaints; }
    void setToolTips(const std::vector<HeaderToolTip>& t, bool) override { tips = t; }
    void captureHeaderMouse(bool c) override { headerCaptured = c; }

    // Types into the open edit and presses a key there.
    bool type(const std::string& text, ListKey key, ListBoxEditor& editor) {
        edit = text;
        return editor.onEditKey(key, false);
    }
    // Notifications of one code (posted ones are kept negative).
    int count(int code) const { return static_cast<int>(std::count(notes.begin(), notes.end(), code)); }

    static constexpr int kRow = 16;
    ListBoxModel* list;
    int top = 0, extent = 0, changes = 0, redrawOffs = 0, editsOpened = 0, headerPaints = 0;
    int bitmapHeight = 15;
    bool redraw = true, canCapture = true, captured = false;
    std::vector<int> lines;
    bool editOpen = false, editCaretAtEnd = false, editAllSelected = false, browseOpen = false;
    UiRect editRect, browseRect, header, listRect;
    std::string edit, focus;
    std::vector<std::string> boxes;
    std::vector<int> notes;
    std::vector<HeaderToolTip> tips;
    bool headerMade = false, headerShown = false, headerCaptured = false;
};

// A dialog with one list box of the id; the view it makes stays reachable.
class FakeListParent : public IListDialogView {
public:
    std::unique_ptr<IListBoxEditorView> attachListBox(int id, ListBoxEditor& editor) override {
        if (id != listBoxId) return nullptr;
        auto v = std::make_unique<FakeListView>(&editor.list());
        view = v.get();
        return v;
    }
    void setCaption(const std::string& c) override { captions.push_back(c); }
    void endDialog(int result) override { ended = result; }

    int listBoxId = IDC_LIST_EDITOR;
    FakeListView* view = nullptr;
    std::vector<std::string> captions;
    int ended = 0;
};

// Runs a list dialog: initialises it on a fake window, then the script acts
// as the user, who ends with OK or Cancel.
class ScriptedListHost : public IListDialogHost {
public:
    int runListDialog(ListBoxEditorDlg& dialog) override {
        window = std::make_unique<FakeListParent>();
        if (!dialog.onInitDialog(*window)) return IDCANCEL;
        if (script) script(dialog, *window->view);
        return window->ended ? window->ended : IDCANCEL;
    }
    std::function<void(ListBoxEditorDlg&, FakeListView&)> script;
    std::unique_ptr<FakeListParent> window;
};

// Controls of a dialog given as id and rectangle; a window is its index + 1.
class FakeDialog : public IDialogControls {
public:
    struct Control {
        int id;
        UiRect rect;
        bool enabled = true;
        bool visible = true;
    };
    UiWindow add(int id, UiRect rect) {
        controls.push_back({id, rect});
        return handle(controls.size() - 1);
    }
    static UiWindow handle(std::size_t index) { return reinterpret_cast<UiWindow>(index + 1); }
    Control& at(UiWindow w) { return controls.at(reinterpret_cast<std::size_t>(w) - 1); }
    Control& byId(int id) {
        for (Control& c : controls)
            if (c.id == id) return c;
        throw std::out_of_range("no control");
    }

    UiWindow findControl(int id) override {
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].id == id) return handle(i);
        return nullptr;
    }
    std::vector<UiWindow> children() override {
        std::vector<UiWindow> out;
        for (std::size_t i = 0; i < controls.size(); ++i) out.push_back(handle(i));
        return out;
    }
    std::vector<UiWindow> descendants() override { return children(); }
    UiRect rectOf(UiWindow w) override { return at(w).rect; }
    int idOf(UiWindow w) override { return at(w).id; }
    void enable(UiWindow w, bool e) override { at(w).enabled = e; }
    bool isEnabled(UiWindow w) override { return at(w).enabled; }
    void show(UiWindow w, bool v) override { at(w).visible = v; }
    void place(UiWindow w, const UiRect& r) override { at(w).rect = r; }

    std::vector<Control> controls;
};

// The test's clock for the time the controls measure.
class ClockScope {
public:
    ClockScope() { setUiClock(&clock); }
    ~ClockScope() { setUiClock(nullptr); }
    ManualClock clock;
};

}  // namespace ctltest
