/*
 * Keeps a caret and a selection over the lines of a BaseEdit model and turns word moves,
 * Shift+Tab, typing, undo, the wheel and print keys into changes of that state or of the model.
 * Word moves go through findWord, which groups characters by the model's classifyChar. Edits go
 * through the model's replaceLine, which notifies its observers, and leave an undo record holding
 * either whole old lines or one typed insertion. undo takes the newest record first, and the
 * columns stored in the records rely on that order.
 */
#include "baseeditcontroller.h"

#include <algorithm>

int BaseEditController::classOf(char c, bool blanksSeparate) const {
    return m_model.classifyChar(static_cast<unsigned char>(c), blanksSeparate);
}

void BaseEditController::setCaret(EditPos pos) {
    m_caret = m_anchor = pos;
    m_mode = EditSelectionMode::Characters;
}

void BaseEditController::setSelection(EditPos anchor, EditPos caret, EditSelectionMode mode) {
    m_anchor = anchor;
    m_caret = caret;
    m_mode = mode;
}

void BaseEditController::clearSelection() {
    m_anchor = m_caret;
    m_mode = EditSelectionMode::Characters;
}

// ---------------------------------------------------------------------------
// Words

bool BaseEditController::findWord(std::string& word, int line, int column, bool forward, int& outLine,
                                  int& outColumn) const {
    // -1 stands for the caret's own line or column. A position out of range returns false and
    // leaves the out parameters unset.
    if (line == -1) line = m_caret.line;
    if (column == -1) column = m_caret.column;
    word.clear();
    if (line < 0 || line >= m_model.lineCount() || column < 0) return false;
    const std::string& text = m_model.lineText(line);
    const int length = static_cast<int>(text.size());
    if (column > length) return false;
    if (forward) {
        if (column == length) {
            // The "word" at a line's end is its line break.
            if (line + 1 < m_model.lineCount()) {
                const int stored = m_model.storedLength(line);
                // One newline per terminator character, so a CR LF break gives "\n\n". At the end
                // of the last line the word stays empty and the position does not move, yet the
                // result is true.
                word = std::string(stored - length, '\n');
                outLine = line + 1;
                outColumn = 0;
            } else {
                outLine = line;
                outColumn = column;
            }
            return true;
        }
        // A word is a run of one class: "foo  bar" from column 0 ends at 3, from 3 at 5, and
        // adjoining delimiters such as "->" count as one.
        const int cls = classOf(text[column], true);
        int end = column + 1;
        while (end < length && classOf(text[end], true) == cls) ++end;
        word = text.substr(column, end - column);
        outLine = line;
        outColumn = end;
        return true;
    }
    if (column > 0) {
        const int cls = classOf(text[column - 1], true);
        int start = column - 1;
        while (start > 0 && classOf(text[start - 1], true) == cls) --start;
        word = text.substr(start, column - start);
        outLine = line;
        outColumn = start;
        return true;
    }
    if (line > 0) {
        const std::string& previous = m_model.lineText(line - 1);
        word = std::string(m_model.storedLength(line - 1) - previous.size(), '\n');
        outLine = line - 1;
        outColumn = static_cast<int>(previous.size());
        return true;
    }
    outLine = outColumn = 0;
    return true;
}

EditPos BaseEditController::previousWordStart(EditPos pos, bool skipBlanks) const {
    std::string word;
    EditPos r;
    if (!findWord(word, pos.line, pos.column, false, r.line, r.column)) return pos;
    // In "foo  bar", column 5 first yields the blank run starting at 3, then a second step reaches
    // 0. Crossing a line break also takes a second step, so the caret lands at the start of the
    // previous line's last run, not at its end.
    const bool blankRun = !word.empty() && r.line == pos.line && classOf(word[0], true) == 0;
    if (skipBlanks && r.column > 0 && (blankRun || r.line != pos.line)) {
        EditPos again;
        if (findWord(word, r.line, r.column, false, again.line, again.column)) r = again;
    }
    return r;
}

EditPos BaseEditController::nextWordStart(EditPos pos, bool skipBlanks) const {
    std::string word;
    EditPos r;
    if (!findWord(word, pos.line, pos.column, true, r.line, r.column)) return pos;
    if (skipBlanks && r.column < static_cast<int>(m_model.lineText(r.line).size())) {
        EditPos again;
        // The second step counts only if it passes blanks: "foo  bar" goes from 0 to 5, while
        // "foo(" stops at 3.
        if (findWord(word, r.line, r.column, true, again.line, again.column) && !word.empty() &&
            classOf(word[0], true) == 0)
            r = again;
    }
    return r;
}

std::string BaseEditController::trimWord(const std::string& text, int startColumn, int endColumn, int& outStart,
                                         int& outEnd) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The columns shrink with the text: "  ab " at columns 4 to 9 becomes "ab" at 6 to 8.
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    outStart = startColumn + static_cast<int>(first);
    outEnd = endColumn - static_cast<int>(text.size() - last);
    return text.substr(first, last - first);
}

std::string BaseEditController::wordAround(int line, int column, int& startColumn, int& endColumn) const {
    startColumn = endColumn = column;
    const std::string& text = m_model.lineText(line);
    if (text.empty()) return {};
    std::string before, after;
    int beforeStart = column, afterEnd = column, l = 0;
    if (column > 0 && !findWord(before, line, column, false, l, beforeStart)) return {};
    if (column < static_cast<int>(text.size()) && !findWord(after, line, column, true, l, afterEnd)) return {};
    bool beforeUsable = !before.empty() && before.back() != ' ';
    // Of a blank run ending in a tab only that tab is kept. It counts as class 1 below, so it
    // gives way to text on the other side, and alone it is trimmed to nothing.
    if (beforeUsable && before.back() == '\t') {
        before = "\t";
        beforeStart = column - 1;
    }
    bool afterUsable = !after.empty() && after.front() != ' ';
    if (afterUsable && after.front() == '\t') {
        after = "\t";
        afterEnd = column + 1;
    }
    std::string chosen;
    int from = column, to = column;
    if (!beforeUsable && !afterUsable) return {};
    if (!beforeUsable) {
        chosen = after;
        to = afterEnd;
    } else if (!afterUsable) {
        chosen = before;
        from = beforeStart;
    } else {
        // A delimiter run shrinks to the one character touching column, and a delimiter yields to
        // a word beside it: "(foo" at 1 and "foo(" at 3 both give "foo". Two word halves join, so
        // "foobar" at 3 gives columns 0 to 6.
        if (classOf(before.back(), false) == 1) {
            before = before.substr(before.size() - 1);
            beforeStart = column - 1;
        }
        if (classOf(after.front(), false) == 1) {
            after = after.substr(0, 1);
            afterEnd = column + 1;
        }
        if (classOf(before.front(), false) == 1) {
            chosen = after;
            to = afterEnd;
        } else if (classOf(after.front(), false) == 1) {
            chosen = before;
            from = beforeStart;
        } else {
            chosen = before + after;
            from = beforeStart;
            to = afterEnd;
        }
    }
    return trimWord(chosen, from, to, startColumn, endColumn);
}

void BaseEditController::moveCaret(EditPos pos, bool extend) {
    // Returns before touching the anchor, so a selection would survive when the caret has nowhere
    // to go; onWordLeft and onWordRight therefore call clearSelection first.
    if (pos == m_caret) return;
    m_caret = pos;
    if (!extend) m_anchor = pos;
}

void BaseEditController::onWordLeft() {
    clearSelection();
    moveCaret(previousWordStart(m_caret, true), false);
}

void BaseEditController::onWordRight() {
    clearSelection();
    moveCaret(nextWordStart(m_caret, true), false);
}

void BaseEditController::onSelectWordLeft() { moveCaret(previousWordStart(m_caret, true), true); }

void BaseEditController::onSelectWordRight() { moveCaret(nextWordStart(m_caret, true), true); }

// ---------------------------------------------------------------------------
// Shift+Tab

int BaseEditController::displayColumn(int line, int column) const {
    const std::string& text = m_model.lineText(line);
    const int tab = effectiveTabWidth();
    int display = 0;
    // A tab jumps to the next multiple of tab, which must be at least 1 for the division. With
    // width 4, column 2 of "a\tb" is display column 4.
    for (int i = 0; i < column && i < static_cast<int>(text.size()); ++i)
        display = text[i] == '\t' ? (display / tab + 1) * tab : display + 1;
    return display;
}

// The inverse of displayColumn, rounded down: inside a tab it gives the tab's own column, and past
// the end the line length. With width 4, display 2 in "\tx" is column 0.
int BaseEditController::columnAtDisplay(int line, int display) const {
    const std::string& text = m_model.lineText(line);
    const int tab = effectiveTabWidth();
    int at = 0, column = 0;
    while (column < static_cast<int>(text.size())) {
        const int next = text[column] == '\t' ? (at / tab + 1) * tab : at + 1;
        if (next > display) break;
        at = next;
        ++column;
    }
    return column;
}

EditPos BaseEditController::homePosition() const {
    const std::string& text = m_model.lineText(m_caret.line);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || static_cast<int>(first) == m_caret.column) return {m_caret.line, 0};
    return {m_caret.line, static_cast<int>(first)};
}

void BaseEditController::onBackTab() {
    if (m_mode == EditSelectionMode::Columns || m_mode == EditSelectionMode::ColumnLines) return;
    // A tab width of 0 counts as 1 (there are no tab stops to go back to).
    const int tab = effectiveTabWidth();
    if (hasSelection() && m_anchor.line != m_caret.line) {
        if (m_model.isReadOnly()) return;
        m_mode = EditSelectionMode::Lines;
        const EditPos first = std::min(m_anchor, m_caret);
        EditPos last = std::max(m_anchor, m_caret);
        // A selection ending at the start of a line does not take that line.
        const int lastLine = last.column == 0 ? last.line - 1 : last.line;
        UndoRecord record;
        record.caretBefore = m_caret;
        for (int line = first.line; line <= lastLine; ++line) {
            std::string text = m_model.lineText(line);
            std::size_t cut = 0;
            // Takes one level: a single leading tab, or up to tab spaces. With width 4, six spaces
            // lose 4 and two lose 2.
            if (!text.empty() && text[0] == '\t') cut = 1;
            else
                while (cut < text.size() && static_cast<int>(cut) < tab && text[cut] == ' ') ++cut;
            if (cut == 0) continue;
            // The old lines gather in one record, so a single undo brings back the whole block.
            record.oldLines.emplace_back(line, text);
            m_model.replaceLine(line, text.substr(cut));
        }
        if (!record.oldLines.empty()) {
            m_undo.push_back(std::move(record));
            m_typingRecord = -1;
        }
        const auto clamp = [this](EditPos p) {
            p.column = std::min<int>(p.column, static_cast<int>(m_model.lineText(p.line).size()));
            return p;
        };
        m_anchor = clamp(m_anchor);
        m_caret = clamp(m_caret);
        return;
    }
    clearSelection();
    if (m_caret.column == 0) return;
    if (tab == 1) {
        moveCaret({m_caret.line, m_caret.column - 1}, false);
        return;
    }
    const int v = displayColumn(m_caret.line, m_caret.column);
    if (v > 0 && v < tab) {
        moveCaret(homePosition(), false);
        return;
    }
    // Goes to the tab stop before: with width 4, display column 10 goes to 8, and 8 itself to 4.
    const int target = v % tab ? v - v % tab : v - tab;
    moveCaret({m_caret.line, columnAtDisplay(m_caret.line, target)}, false);
}

// ---------------------------------------------------------------------------
// Typing and undo

void BaseEditController::plainInsert(const std::string& text) {
    std::string line = m_model.lineText(m_caret.line);
    const int column = std::min<int>(m_caret.column, static_cast<int>(line.size()));
    UndoRecord record;
    record.caretBefore = m_caret;
    record.oldLines.emplace_back(m_caret.line, line);
    line.insert(column, text);
    m_model.replaceLine(m_caret.line, line);
    m_undo.push_back(std::move(record));
    // -1 closes the typing run, so text typed later starts a record of its own.
    m_typingRecord = -1;
    setCaret({m_caret.line, column + static_cast<int>(text.size())});
}

void BaseEditController::insertTypedText(const std::string& text) {
    if (text.empty() || m_model.isReadOnly()) return;
    std::string line = m_model.lineText(m_caret.line);
    const int column = std::min<int>(m_caret.column, static_cast<int>(line.size()));
    if (m_overwrite) {
        if (column >= static_cast<int>(line.size()) || hasSelection()) {
            plainInsert(text);
            return;
        }
        UndoRecord record;
        record.caretBefore = m_caret;
        record.oldLines.emplace_back(m_caret.line, line);
        // replace stops at the line's end and the rest extends it: typing "XY" at column 2 of
        // "abc" gives "abXY".
        line.replace(column, text.size(), text);
        m_model.replaceLine(m_caret.line, line);
        m_undo.push_back(std::move(record));
        m_typingRecord = -1;
        setCaret({m_caret.line, column + static_cast<int>(text.size())});
        return;
    }
    // These cases still insert the text, but with the whole old line in a record that later typing
    // does not join.
    if (hasSelection() || text.size() == 2 || static_cast<int>(line.size() + text.size()) > kMaxLineLength) {
        plainInsert(text);
        return;
    }
    line.insert(column, text);
    m_model.replaceLine(m_caret.line, line);
    const EditPos before = m_caret;
    setCaret({m_caret.line, column + static_cast<int>(text.size())});
    // Typing joins the newest record only when it continues right behind it in the same character
    // class. "a" then "b" at columns 4 and 5 become one record "ab"; a blank after them is class 1
    // and starts another, so undo works run by run.
    if (m_mergeTyping && m_typingRecord >= 0 && m_typingRecord + 1 == static_cast<int>(m_undo.size())) {
        UndoRecord& last = m_undo.back();
        if (last.insertion && last.line == before.line && last.column + static_cast<int>(last.text.size()) == column &&
            classOf(last.text[0], false) == classOf(text[0], false)) {
            last.text += text;
            return;
        }
    }
    UndoRecord record;
    record.insertion = true;
    record.line = before.line;
    record.column = column;
    record.text = text;
    record.caretBefore = before;
    m_undo.push_back(std::move(record));
    m_typingRecord = static_cast<int>(m_undo.size()) - 1;
}

bool BaseEditController::undo() {
    if (m_undo.empty()) return false;
    UndoRecord record = std::move(m_undo.back());
    m_undo.pop_back();
    m_typingRecord = -1;
    if (record.insertion) {
        std::string line = m_model.lineText(record.line);
        // The stored column fits because newer records are undone first, which brings the line
        // back to its state after this insertion, as long as it changed only through recorded
        // edits.
        line.erase(record.column, record.text.size());
        m_model.replaceLine(record.line, line);
    } else {
        for (auto it = record.oldLines.rbegin(); it != record.oldLines.rend(); ++it)
            m_model.replaceLine(it->first, it->second);
    }
    // A merged record still holds the caret from before its first character, so the caret returns
    // to the start of the run.
    setCaret(record.caretBefore);
    return true;
}

// ---------------------------------------------------------------------------
// Wheel and printing

int BaseEditController::onMouseWheel(int wheelDelta, int wheelLines, int firstVisible, int visibleLines) const {
    if (wheelDelta > 0) return -std::min(wheelLines, firstVisible);
    const int lines = m_model.lineCount();
    const int after = firstVisible + visibleLines;
    if (after >= lines) return 0;
    return std::min(wheelLines, lines - after);
}

bool BaseEditController::preTranslateKey(int key, bool ctrl) {
    // Ctrl with either key counts as handled even when printPane has nothing to print.
    if (!ctrl || (key != PANE_KEY_P && key != PANE_KEY_F1)) return false;
    printPane();
    return true;
}

void BaseEditController::printPane() {
    if (m_model.lineText(0).empty()) return;
    if (m_printer) m_printer();
}
