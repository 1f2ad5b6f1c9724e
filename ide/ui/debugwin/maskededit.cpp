// The masked edit's rules: the mask, typing, keys, fields and the clipboard.
#include "maskededit.h"

#include <cctype>
#include <cstring>

namespace {
const char kCodes[] = "#&?ABHLRSU";
}

bool MaskedEdit::isMaskCode(char ch) { return ch != 0 && std::strchr(kCodes, ch) != nullptr; }

bool MaskedEdit::setMask(const std::string& maskText) {
    m_mask = maskText;
    compileMask();
    clearText();
    m_runs.clear();
    m_before = m_lastShown = buildTemplate();
    if (m_selStart > size()) m_selStart = m_selEnd = 0;
    touched();
    return true;
}

void MaskedEdit::compileMask() {
    std::string out;
    out.reserve(m_mask.size());
    bool escaped = false;
    for (char c : m_mask) {
        if (c == '\\') {
            if (escaped) out += '\\';  // the escape stays in force
            escaped = true;
            continue;
        }
        if (!escaped && isMaskCode(c)) out += static_cast<char>(static_cast<unsigned char>(c) | 128);
        else out += c;
        escaped = false;
    }
    m_mask = out;
}

std::string MaskedEdit::buildTemplate() const {
    std::string t;
    t.reserve(m_mask.size());
    for (char m : m_mask) t += isLiteral(static_cast<unsigned char>(m)) ? m : m_prompt;
    return t;
}

void MaskedEdit::escapeForMask(std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isMaskCode(c) || (c == '\\' && (i == 0 || text[i - 1] != '\\'))) out += '\\';
        out += c;
    }
    text = out;
}

bool MaskedEdit::isValidChar(int pos, char& ch) const {
    if (!isInput(pos)) return false;
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (static_cast<unsigned char>(m_mask[pos]) & 127) {
        case '#': return std::isdigit(c) != 0;
        case '&': return true;
        case '?': return std::isalpha(c) != 0;
        case 'A': return std::isalnum(c) != 0;
        case 'B': return ch == '0' || ch == '1';
        case 'H': return std::isxdigit(c) != 0 || ch == '?';
        case 'L':
            if (!std::isalpha(c)) return false;
            ch = static_cast<char>(std::tolower(c));
            return true;
        case 'R': return ch == '\n';
        case 'S': return ch == ' ';
        case 'U':
            if (!std::isalpha(c)) return false;
            ch = static_cast<char>(std::toupper(c));
            return true;
        default: return false;
    }
}

int MaskedEdit::nextInput(int pos) const {
    if (m_mask.empty() || pos >= size()) return pos;
    for (int p = pos + 1; p < size(); ++p)
        if (isInput(p)) return p;
    return -1;
}

int MaskedEdit::prevInput(int pos) const {
    for (int p = std::min(pos, size()) - 1; p >= 0; --p)
        if (isInput(p)) return p;
    return -1;
}

int MaskedEdit::rowLength() const {
    int first = -1;
    for (int p = 0; p < size(); ++p)
        if (isInput(p) && isRowBreak(static_cast<unsigned char>(m_mask[p]))) {
            if (first < 0) first = p;
            else return p - first;
        }
    return first < 0 ? size() : size() - first;
}

int MaskedEdit::prevRow(int pos) const {
    for (int p = pos - rowLength(); p >= 0; --p)
        if (isInput(p)) return p;
    return pos;
}

int MaskedEdit::nextRow(int pos) const {
    if (pos >= size()) return pos;
    for (int p = pos + rowLength(); p < size(); ++p)
        if (isInput(p)) return p;
    return pos;
}

int MaskedEdit::fieldStart(int pos) const {
    if (pos < 0 || pos >= size()) return pos;
    if (!isInput(pos) && m_autoAdvance) {
        const int n = nextInput(pos);
        if (n >= 0) pos = n;
    }
    for (int p = pos - 1; p >= 0; --p)
        if (!isInput(p)) return p + 1;
    return 0;
}

int MaskedEdit::fieldEnd(int pos) const {
    if (pos < 0 || pos >= size()) return pos;
    if (!isInput(pos)) return pos - 1;
    int p = pos;
    while (p + 1 < size() && isInput(p + 1)) ++p;
    return p;
}

std::string MaskedEdit::fieldText(int pos) const {
    if (pos < 0 || pos >= size()) return std::string();
    const int from = fieldStart(pos), to = fieldEnd(pos);
    if (to < from) return std::string();
    return m_content.substr(from, to - from + 1);
}

void MaskedEdit::refresh() {
    m_before = m_lastShown;
    m_lastShown = m_content;
    touched();
}

bool MaskedEdit::undoToSnapshot() {
    if (!isModified()) return false;
    m_content = m_before;
    refresh();
    return true;
}

bool MaskedEdit::setText(const std::string& source, int pos, bool insert, bool strict) {
    if (m_mask.empty() || pos < 0 || pos >= size()) return false;
    if (pos == 0) clearText();
    m_runs.clear();
    if (!isInput(pos)) {
        pos = nextInput(pos);
        if (pos < 0 || pos >= size()) return false;
    }
    for (char c : source) {
        if (!isInput(pos)) break;
        char ch = c;
        if (isValidChar(pos, ch)) {
            if (insert) insertCharAt(pos, ch, false);
            else m_content[pos] = ch;
            pos = nextInput(pos);
        } else if (!strict && c == m_prompt) {
            pos = nextInput(pos);
        }
    }
    refresh();
    return true;
}

void MaskedEdit::setPlainText(const std::string& text) {
    m_mask.clear();
    for (char c : text) m_mask += (static_cast<unsigned char>(c) & 128) ? '?' : (c == 0 ? ' ' : c);
    m_content = m_mask;
    m_runs.clear();
    m_before = m_lastShown = m_content;
    m_selStart = m_selEnd = 0;
    touched();
}

void MaskedEdit::setCharColour(int from, int to, uint32_t colour) {
    if (from < 0) from = 0;
    if (to > static_cast<int>(m_content.size())) to = static_cast<int>(m_content.size());
    if (to <= from) return;
    m_runs.push_back({from, to, colour});
    touched();
}

bool MaskedEdit::setCharAt(int pos, char ch) {
    if (pos < 0 || pos >= static_cast<int>(m_content.size())) return false;
    m_content[pos] = ch;
    refresh();
    return true;
}

void MaskedEdit::setSelection(int start, int end) {
    m_selStart = start;
    m_selEnd = end < start ? start : end;
    touched();
}

bool MaskedEdit::insertCharAt(int pos, char ch, bool redraw) {
    if (pos < 0 || pos >= size()) return false;
    const int last = prevInput(size());
    if (last < 0) return false;
    int c = last;
    while (c >= 0 && isInput(c) && m_content[c] == m_prompt) c = prevInput(c);
    if (c == last) return false;
    // Every character from pos to c moves one input position on.
    std::vector<int> positions;
    for (int p = pos; p >= 0 && p <= last; p = nextInput(p)) {
        if (isInput(p)) positions.push_back(p);
        if (p == last) break;
    }
    for (int i = static_cast<int>(positions.size()) - 1; i > 0; --i)
        if (positions[i - 1] <= c) m_content[positions[i]] = m_content[positions[i - 1]];
    m_content[pos] = ch;
    if (redraw) {
        refresh();
        const int n = nextInput(pos);
        setSelection(n < 0 ? pos + 1 : n, n < 0 ? pos + 1 : n);
    }
    return true;
}

void MaskedEdit::deleteRange(int end, int start) {
    if (end < 0 || end > size()) return;
    if (start < size() && !isInput(start)) {
        start = nextInput(start);
        if (start < 0 || start > end) return;
    }
    if (end == size()) end = -1;
    else if (!isInput(end)) end = nextInput(end);
    while (end >= 0 && start >= 0) {
        m_content[start] = m_content[end];
        start = nextInput(start);
        end = nextInput(end);
        if (end >= size()) end = -1;
    }
    for (int p = start; p >= 0 && p < size(); p = nextInput(p))
        if (isInput(p)) m_content[p] = m_prompt;
}

int MaskedEdit::snapToEntered(int pos) const {
    if (pos == 0) return 1;
    if (pos >= size()) {
        if (pos - 1 >= 0 && (!isInput(pos - 1) || m_content[pos - 1] == m_prompt)) pos = pos - 1;
        else return pos;
    }
    int at = isInput(pos) ? pos : nextInput(pos);
    if (at >= 0 && at < size() && m_content[at] != m_prompt) return pos;
    int p = isInput(pos) ? pos : prevInput(pos);
    while (p > 0) {
        if (m_content[p] != m_prompt) return p + 1;
        p = prevInput(p);
    }
    if (!m_content.empty() && m_content[0] != m_prompt) return 1;
    return nextInput(-1);
}

int MaskedEdit::moveToInput(int pos, int direction, int length) {
    if (m_mask.empty()) return pos;
    if (direction < 0) {
        pos = prevInput(pos);
        if (pos < 0) return -1;
        setSelection(pos, pos + length);
        return pos;
    }
    const int p = nextInput(pos);
    if (p == -1 || p >= size()) {
        if (pos == -1) setSelection(0, 0);
        else {
            const int at = (pos < size() && !isInput(pos)) ? pos : pos + 1;
            setSelection(at, at);
        }
        return -1;
    }
    setSelection(p, p + length);
    return p;
}

int MaskedEdit::moveRow(int pos, int direction, int length) {
    const int p = direction < 0 ? prevRow(pos) : nextRow(pos);
    if (p < 0 || p >= size()) return -1;
    setSelection(p, p + length);
    return p;
}

void MaskedEdit::zeroSelection(int start, int end) {
    for (int p = start; p < end && p < size(); ++p)
        if (isInput(p) && !isRowBreak(static_cast<unsigned char>(m_mask[p]))) m_content[p] = '0';
}

void MaskedEdit::typeChar(char ch) {
    const int start = m_selStart, end = m_selEnd;
    const int n = size();
    if (m_keyHandled) {
        m_keyHandled = false;
        return;
    }
    if (start >= n) return;
    int pos;
    if (start == end) {
        if (!m_autoAdvance && !isInput(start)) return;
        pos = moveToInput(start - 1, +1, 0);
        if (pos == -1) {
            doBeep();
            return;
        }
    } else {
        if (!isInput(start) || isRowBreak(static_cast<unsigned char>(m_mask[start]))) pos = moveToInput(start, +1, 0);
        else pos = start;
        if (pos == -1 || pos >= end) {
            doBeep();
            return;
        }
    }
    if (isRowBreak(static_cast<unsigned char>(m_mask[pos]))) return;
    if (!isValidChar(pos, ch)) {
        doBeep();
        return;
    }
    if (start != end) zeroSelection(pos + 1, end);
    if (m_insertMode) insertCharAt(pos, ch, true);
    else m_content[pos] = ch;
    showCharAt(pos);
    if (pos + 1 < n) {
        if (!isInput(pos + 1) && m_autoAdvance) {
            notifyOwner(pos);
            int p = pos;
            do {
                p = moveToInput(p, +1, 0);
            } while (p >= 0 && isRowBreak(static_cast<unsigned char>(m_mask[p])));
        } else {
            setSelection(pos + 1, pos + 1);
        }
    } else {
        setSelection(pos + 1, pos + 1);
    }
    m_keyHandled = false;
}

void MaskedEdit::keyDown(Key key, bool shift) {
    const int start = m_selStart, end = m_selEnd;
    const int n = size();
    m_keyHandled = false;
    switch (key) {
        case KeyBackspace:
            if (start != end) {
                zeroSelection(start, end);
                refresh();
                setSelection(start, end);
            } else {
                const int p = prevInput(start);
                if (p != start - 1) notifyOwner(start);
                if (p >= 0) {
                    if (!isRowBreak(static_cast<unsigned char>(m_mask[p]))) {
                        m_content[p] = '0';
                        refresh();
                    }
                    setSelection(p, p);
                }
            }
            if (notify) notify(1, end);
            break;
        case KeyTab:
            notifyOwner(start);
            if (start >= 0 && start < n) {
                int pos = start;
                if (!isInput(pos) && pos > 0) --pos;
                while (pos + 1 < n && isInput(pos + 1)) {
                    const int next = moveToInput(pos, +1, 0);
                    if (next < 0) break;
                    pos = next;
                }
                if (pos + 1 < n && !isInput(pos + 1)) moveToInput(pos, +1, 0);
            }
            break;
        case KeyEnter:
            if (notify) notify(0, start);
            setSelection(start, start);
            if (afterEnter) afterEnter();
            break;
        case KeyPageUp:
        case KeyPageDown:
            notifyOwner(start);
            if (key == KeyPageUp && start < 0) setSelection(nextInput(-1), nextInput(-1));
            else setSelection(start, start);
            break;
        case KeyEnd:
            notifyOwner(start);
            if (shift) setSelection(start, n);
            else {
                int p = snapToEntered(n);
                if (p != n && p >= 0 && p < n && !isInput(p)) p = moveToInput(p, +1, 0);
                if (p >= 0) setSelection(p, p);
            }
            break;
        case KeyHome:
            notifyOwner(start);
            if (shift) setSelection(0, start);
            else moveToInput(-1, +1, 0);
            break;
        case KeyLeft:
            if (shift) {
                if (start > 0) setSelection(start - 1, end);
                return;
            }
            if (moveToInput(end, -1, 0) != start - 1) notifyOwner(start);
            break;
        case KeyRight:
            if (shift) {
                if (end < n) setSelection(start, end + 1);
                return;
            }
            if (moveToInput(end, +1, 0) != start + 1) notifyOwner(start);
            break;
        case KeyUp:
        case KeyDown:
            notifyOwner(start);
            if (shift) return;
            moveRow(start != end ? end : start, key == KeyUp ? -1 : +1, 0);
            break;
        case KeyInsert: break;
        case KeyDelete:
            if (start != end) {
                zeroSelection(start, end);
                refresh();
                setSelection(start, end);
            } else if (start > 0 && start < n) {
                if (isInput(start) && !isRowBreak(static_cast<unsigned char>(m_mask[start]))) {
                    m_content[start] = '0';
                    refresh();
                }
                const int p = nextInput(start);
                if (p != start + 1) notifyOwner(start);
                if (p >= 0) setSelection(p, p);
            }
            break;
    }
    // A view forwards no character for a key it handed here, so nothing
    // is left to drop.
}

void MaskedEdit::click(int pos) {
    if (m_mask.empty()) return;
    setSelection(pos, pos);
    int p = snapToEntered(pos);
    if (p != size() && p >= 0 && p < size() && !isInput(p)) p = moveToInput(p, +1, 0);
    if (p >= 0 && p != pos) setSelection(p, p);
}

void MaskedEdit::mouseOver(int pos) {
    if (notify) notify(2, pos);
}

std::string MaskedEdit::copySelection() const {
    std::string out;
    for (int p = m_selStart; p < m_selEnd && p < size(); ++p)
        if (isInput(p)) out += m_content[p] == m_prompt ? ' ' : m_content[p];
    return out;
}

void MaskedEdit::paste(const std::string& text) {
    int start = m_selStart;
    if (start < 0 || start >= size()) return;
    if (m_selEnd != start) deleteRange(m_selEnd, start);
    setText(text, start, true, true);
    if (!isInput(start)) {
        const int n = nextInput(start);
        if (n >= 0 && n < size()) start = n;
    }
    setSelection(start, start);
}
