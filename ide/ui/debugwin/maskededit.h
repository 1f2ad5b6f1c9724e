// MaskedEdit: the text of a debug window that the user overwrites in place.
//
// A mask lays the text out: each position is either a literal the user
// cannot change or an input position that takes one character of a class
// ("#" digit, "&" any, "?" letter, "A" letter or digit, "B" binary digit,
// "H" hexadecimal digit or "?", "L" letter made lower case, "R" row break,
// "S" blank, "U" letter made upper case). A backslash makes the next
// character literal. The owner sets the mask and the values and learns of
// edits through its notification: kind 0 Enter (commit), 1 the field at a
// position may have changed, 2 the mouse is over a position.
//
// This is the control's logic with no window: content, caret and selection,
// colour runs and the snapshots; a view shows text() with the runs and
// forwards keys, characters and clicks. Positions in the mask and in the
// shown text are the same numbers (one character per mask position).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MaskedEdit {
public:
    enum Key {
        KeyBackspace,
        KeyTab,
        KeyEnter,
        KeyPageUp,
        KeyPageDown,
        KeyEnd,
        KeyHome,
        KeyLeft,
        KeyRight,
        KeyUp,
        KeyDown,
        KeyInsert,
        KeyDelete
    };
    struct ColourRun {
        int from = 0, to = 0;  // end exclusive
        uint32_t colour = 0;   // 0xRRGGBB
        bool operator==(const ColourRun&) const = default;
    };

    // --- the owner's side ---
    bool setMask(const std::string& maskText);
    // Writes the source's characters into the input positions from pos on;
    // a character the position does not take is dropped (without strict, a
    // prompt character leaves the position as it is). pos 0 starts from the
    // empty template.
    bool setText(const std::string& source, int pos, bool insert, bool strict);
    // A text shown as it stands (every position a literal).
    void setPlainText(const std::string& text);
    void setCharColour(int from, int to, uint32_t colour);
    bool setCharAt(int pos, char ch);
    // A backslash before each mask code letter and each backslash not
    // preceded by one.
    static void escapeForMask(std::string& text);
    void setAutoAdvance(bool on) { m_autoAdvance = on; }
    bool autoAdvance() const { return m_autoAdvance; }
    // kind, position.
    std::function<void(int, int)> notify;
    std::function<void()> beep;
    // After Enter: the debug windows fetch again.
    std::function<void()> afterEnter;
    // Called whenever the shown text, its colours or the caret changed.
    std::function<void()> changed;
    // The visible size in characters that the view reports.
    void setVisibleSize(int columns, int rows) {
        m_columns = columns;
        m_rows = rows;
    }
    int visibleColumns() const { return m_columns; }
    int visibleRows() const { return m_rows; }

    // --- what a view shows ---
    const std::string& text() const { return m_content; }
    const std::vector<ColourRun>& colourRuns() const { return m_runs; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    void setSelection(int start, int end);

    // --- what a view forwards ---
    void typeChar(char ch);
    void keyDown(Key key, bool shift = false);
    void click(int pos);
    void mouseOver(int pos);
    // The selected input characters (prompt characters as blanks).
    std::string copySelection() const;
    void paste(const std::string& text);

    // --- the mask ---
    static bool isMaskCode(char ch);
    static bool isLiteral(unsigned char maskByte) { return maskByte != 0 && maskByte < 128; }
    static bool isRowBreak(unsigned char maskByte) { return maskByte == ('R' | 128) || maskByte == ('h' | 128); }
    const std::string& maskBytes() const { return m_mask; }
    std::string buildTemplate() const;
    bool isValidChar(int pos, char& ch) const;
    int nextInput(int pos) const;
    int prevInput(int pos) const;
    int fieldStart(int pos) const;
    int fieldEnd(int pos) const;
    std::string fieldText(int pos) const;
    int rowLength() const;
    bool isModified() const { return m_content != m_before; }
    bool undoToSnapshot();

private:
    bool isInput(int pos) const { return pos >= 0 && pos < size() && (static_cast<unsigned char>(m_mask[pos]) & 128); }
    int size() const { return static_cast<int>(m_mask.size()); }
    void compileMask();
    void clearText() { m_content = buildTemplate(); }
    void refresh();
    void showCharAt(int) { touched(); }
    void touched() {
        if (changed) changed();
    }
    void notifyOwner(int pos) {
        if (notify) notify(1, pos);
    }
    void doBeep() {
        if (beep) beep();
    }
    bool insertCharAt(int pos, char ch, bool redraw);
    void deleteRange(int end, int start);
    int snapToEntered(int pos) const;
    int moveToInput(int pos, int direction, int length);
    int moveRow(int pos, int direction, int length);
    int prevRow(int pos) const;
    int nextRow(int pos) const;
    void zeroSelection(int start, int end);

    std::string m_mask;
    std::string m_content;
    std::string m_before, m_lastShown;
    std::vector<ColourRun> m_runs;
    char m_prompt = ' ';
    bool m_keyHandled = false;
    bool m_insertMode = false;
    bool m_autoAdvance = false;
    int m_selStart = 0, m_selEnd = 0;
    int m_columns = 80, m_rows = 20;
};
