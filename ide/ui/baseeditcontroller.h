// BaseEditController: the controller of the read-only text panes over their
// BaseEdit model: word-wise caret moves and selection, the word around a
// position, Shift+Tab (unindent or back to the previous tab stop), typing with
// undo merging, the wheel and the print keys.
//
// It keeps the caret, the selection and the undo records itself; the pane's
// window shows them and hands it the keys, the wheel and the print request.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "baseedit.h"

struct EditPos {
    int line = 0;
    int column = 0;
    bool operator==(const EditPos&) const = default;
    bool operator<(const EditPos& o) const { return line != o.line ? line < o.line : column < o.column; }
};

// The selection modes of the text control: characters, whole lines, and the
// two column modes (Shift+Tab leaves those alone).
enum class EditSelectionMode { Characters = 0, Lines = 2, Columns = 3, ColumnLines = 4 };

// Key codes the pane hands on: the P key and F1.
enum : int { PANE_KEY_P = 0x50, PANE_KEY_F1 = 0x70 };

class BaseEditController {
public:
    explicit BaseEditController(BaseEdit& model) : m_model(model) {}

    BaseEdit& model() { return m_model; }

    // Caret and selection (the anchor is where the selection started).
    EditPos caret() const { return m_caret; }
    void setCaret(EditPos pos);
    void setSelection(EditPos anchor, EditPos caret, EditSelectionMode mode = EditSelectionMode::Characters);
    void clearSelection();
    bool hasSelection() const { return m_anchor != m_caret; }
    EditPos anchor() const { return m_anchor; }
    EditSelectionMode selectionMode() const { return m_mode; }

    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int columns) { m_tabWidth = columns; }
    bool overwrite() const { return m_overwrite; }
    void setOverwrite(bool on) { m_overwrite = on; }
    // Whether typed characters may join the previous typing record.
    void setMergeTyping(bool on) { m_mergeTyping = on; }
    // The longest line typing may make.
    static constexpr int kMaxLineLength = 0xFFFF;

    // Words: a run of one character class (blanks separate). Line or column
    // -1 stands for the caret's. False for a position outside the text.
    bool findWord(std::string& word, int line, int column, bool forward, int& outLine, int& outColumn) const;
    EditPos previousWordStart(EditPos pos, bool skipBlanks) const;
    EditPos nextWordStart(EditPos pos, bool skipBlanks) const;
    // The word at a position (double click): its text and columns.
    std::string wordAround(int line, int column, int& startColumn, int& endColumn) const;
    static std::string trimWord(const std::string& text, int startColumn, int endColumn, int& outStart, int& outEnd);

    // Commands.
    void onWordLeft();
    void onWordRight();
    void onSelectWordLeft();
    void onSelectWordRight();
    void onBackTab();
    void insertTypedText(const std::string& text);
    bool canUndo() const { return !m_undo.empty(); }
    bool undo();

    // The lines a wheel notch scrolls (negative up): wheelLines from the
    // system, the first visible line and how many are visible.
    int onMouseWheel(int wheelDelta, int wheelLines, int firstVisible, int visibleLines) const;
    // Ctrl+P and Ctrl+F1 print the pane; true when the key was taken.
    bool preTranslateKey(int key, bool ctrl);
    // Nothing for a pane whose first line is empty; otherwise the printer.
    void printPane();
    void setPrinter(std::function<void()> printer) { m_printer = std::move(printer); }

    // The display column of a character column (tabs expanded) and back.
    int displayColumn(int line, int column) const;
    int columnAtDisplay(int line, int display) const;

private:
    struct UndoRecord {
        bool insertion = false;
        int line = 0;
        int column = 0;
        std::string text;                                   // an insertion's text
        std::vector<std::pair<int, std::string>> oldLines;  // a line edit's old texts
        EditPos caretBefore;
    };
    int classOf(char c, bool blanksSeparate) const;
    int effectiveTabWidth() const { return m_tabWidth < 1 ? 1 : m_tabWidth; }
    EditPos homePosition() const;
    void moveCaret(EditPos pos, bool extend);
    void plainInsert(const std::string& text);

    BaseEdit& m_model;
    EditPos m_caret;
    EditPos m_anchor;
    EditSelectionMode m_mode = EditSelectionMode::Characters;
    int m_tabWidth = 8;
    bool m_overwrite = false;
    bool m_mergeTyping = true;
    std::vector<UndoRecord> m_undo;
    int m_typingRecord = -1;  // the undo record typing may extend
    std::function<void()> m_printer;
};
