// The modeless Find and Replace dialogs of the editor views: one at a time
// for the whole program. The dialog keeps its options and the search and
// replacement histories (the shared find state's), and tells its target
// view what the user asked for; the view carries it out. The window layer
// shows the fields and calls the handlers.
#pragma once
#include <deque>
#include <functional>
#include <string>

class CEditorView;

class CEditorFindReplaceDlg {
public:
    enum Action {
        ACTION_CLOSE = 0,
        ACTION_FIND_NEXT = 1,
        ACTION_MARK_ALL = 2,
        ACTION_REPLACE = 3,
        ACTION_REPLACE_ALL = 4
    };
    enum : unsigned { OPTION_DOWN = 1, OPTION_WHOLE_WORD = 2, OPTION_MATCH_CASE = 4, OPTION_SELECTION = 0x20000 };
    static constexpr std::size_t kTextLimit = 128;
    static constexpr std::size_t kHistoryLimit = 15;

    // The fields as given; true when the window layer made the window.
    bool create(bool findOnly, const std::string& findText, const std::string& replaceText, unsigned options,
                CEditorView* target);
    // The control states after opening (the window shows them).
    void onInitDialog();

    // The controls' states the window shows.
    struct Controls {
        bool wholeWordChecked = false, wholeWordEnabled = true;
        bool upChecked = false, upEnabled = true;  // Find dialog
        bool selectionEnabled = false;             // Replace dialog
        bool actionsEnabled = false;               // Find Next, Mark All, Replace, Replace All
        bool findNextEnabled = false, replaceEnabled = false;
        bool findNextDefault = true;  // else Replace All is the default
    };
    Controls controls;

    // The handlers. A button takes the window's texts first (false when a
    // text is longer than the dialog takes: nothing happens then).
    bool onButton(Action action);
    void onRegularExpression(bool on);
    void onReplaceIn(bool selection);
    void onFindTextEdited(const std::string& text);
    void updateButtons();
    void fillBoxes();

    // The fields.
    int lastAction = ACTION_CLOSE;
    std::deque<std::string>* findHistory = nullptr;
    std::deque<std::string>* replaceHistory = nullptr;
    CEditorView* targetView = nullptr;
    bool regularExpression = false;
    bool matchCase = false;
    bool wholeWord = false;
    bool searchDown = true;
    bool findOnly = true;
    bool replaceInSelection = false;
    bool selectionAvailable = false;
    std::string findText;
    std::string replaceText;

    // The window layer: makes the dialog's window (false when it cannot),
    // and closes it.
    using WindowMaker = std::function<bool(CEditorFindReplaceDlg&)>;
    static void setWindowMaker(WindowMaker maker, std::function<void(CEditorFindReplaceDlg&)> closer);
    void closeWindow();
    // Moves the window off a point of the view's control (its client
    // coordinates), where a found text now lies under it.
    using WindowMover = std::function<void(CEditorFindReplaceDlg&, CEditorView&, int x, int y)>;
    static void setWindowMover(WindowMover mover);
    void moveOffPoint(CEditorView& view, int x, int y);

private:
    void updateHistories();
};

// Where the dialog goes so that it no longer covers a point (screen
// coordinates): above the point when it fits there, its bottom 20 pixels
// above it, else below, its top 40 pixels below it, when it fits there; false
// when the point is not under the dialog or it fits on neither side.
bool findDialogTopOffPoint(int left, int top, int width, int height, int pointX, int pointY, int screenHeight,
                           int& newTop);
