// The editor control in memory.
#include "fakeedithost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

using namespace edithost;

// Answers the editor control's numbered messages in send() from plain fields: one byte string for
// the text, an anchor and a caret for the selection, a bit mask of markers per line, and whole
// copies of the text for undo and redo. Changes asked for by messages or by the simulated keys go
// through edit(), which checks read-only, keeps the undo copy, moves the markers and notifies;
// UNDO and REDO swap the text directly. Notifications run inside the call that causes them, so a
// handler may send messages back before that call returns. Searches share one target range, which
// the replace message then uses. The clipboard is static, so all instances share it.
std::string FakeEditHost::clipboard;

namespace {

// Tells which of the two parameters carries a null-terminated text, so that send() can copy it
// into the log while the pointer is still good. A message left out here is logged without text.
// SETKEYWORDS depends on its entry, because its handler stores the logged copy.
const char* textArgument(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case STYLESETFONT:
        case AUTOCSHOW:
        case REPLACESEL:
        case CALLTIPSHOW:
        case SETKEYWORDS:
        case UPDATE_COMPLETION_FILE:
        case SET_STATEMENT_START_RULE:
        case SET_STATEMENT_END_RULE:
        case SET_BLOCK_START_RULE:
        case SET_BLOCK_END_RULE: return reinterpret_cast<const char*>(lParam);
        case INSERT_TEXT:
        case INCREMENTAL_SEARCH:
        case ADD_COMPLETION_FILES:
        case IS_COMPLETION_CANDIDATE:
        case UPDATE_COMPLETION_FILES: return reinterpret_cast<const char*>(wParam);
        default: return nullptr;
    }
}

// Compares single bytes; the cast keeps bytes from 0x80 up from reaching tolower as negative
// values, which is undefined.
bool sameNoCase(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

// An empty text still has one line, so the marker list starts with one entry. MARKERADD and others
// check a line only against lineCount() before indexing the list, so the two must stay equal.
FakeEditHost::FakeEditHost() : m_markers(1, 0) {}

// Returns copies in the order sent, so the result stays valid while further messages are logged.
std::vector<FakeEditHost::Message> FakeEditHost::messages(unsigned message) const {
    std::vector<Message> out;
    for (const Message& m : m_log)
        if (m.message == message) out.push_back(m);
    return out;
}

// Counts line breaks plus one: "ab\n" has two lines, the second one empty.
long FakeEditHost::lineCount() const { return static_cast<long>(std::count(m_text.begin(), m_text.end(), '\n')) + 1; }

long FakeEditHost::lineStart(long line) const {
    if (line <= 0) return 0;
    long seen = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i)
        if (m_text[i] == '\n' && ++seen == line) return static_cast<long>(i) + 1;
    return static_cast<long>(m_text.size());
}

// A position on a line break belongs to the line which that break ends, since only the breaks
// before the position are counted.
long FakeEditHost::lineOf(long position) const {
    position = clamp(position);
    return static_cast<long>(std::count(m_text.begin(), m_text.begin() + position, '\n'));
}

// Stops before a carriage return as well as a line feed, so neither byte of a CRLF ending counts
// as part of the line.
long FakeEditHost::lineEndOf(long line) const {
    long end = lineStart(line);
    while (end < static_cast<long>(m_text.size()) && m_text[end] != '\n' && m_text[end] != '\r') ++end;
    return end;
}

long FakeEditHost::clamp(long position) const {
    return std::max(0L, std::min(position, static_cast<long>(m_text.size())));
}

// A tab moves to the next multiple of the tab width: with width 4, a tab at column 5 leads to (5 /
// 4 + 1) * 4 = 8, and one at column 4 also leads to 8. The width must not be zero, which
// SETTABWIDTH ensures with its minimum of 1.
long FakeEditHost::column(long position) const {
    position = clamp(position);
    long col = 0;
    for (long i = lineStart(lineOf(position)); i < position; ++i)
        col = m_text[i] == '\t' ? (col / m_tabWidth + 1) * m_tabWidth : col + 1;
    return col;
}

// Bytes from 0x80 up count as word characters, so a multibyte UTF-8 character is not split by the
// word searches.
bool FakeEditHost::isWordChar(char c) const {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Collects the matches in the range and takes the first, or the last when start is greater than
// end, which means searching backwards. With "abcabc", searching "abc" from 6 to 0 finds 0 and 3
// and returns 3. A match also becomes the target range, here 3 to 6, even for callers that only
// asked for a position; without a match the target is left as it was.
long FakeEditHost::find(const std::string& what, long start, long end, int flags) const {
    if (what.empty()) return -1;
    const bool backwards = start > end;
    const long low = clamp(std::min(start, end)), high = clamp(std::max(start, end));
    const bool matchCase = (flags & EDITHOST_FIND_MATCHCASE) != 0;
    const bool wholeWord = (flags & EDITHOST_FIND_WHOLEWORD) != 0;
    std::vector<std::pair<long, long>> hits;
    if (flags & EDITHOST_FIND_REGEXP) {
        try {
            std::regex re(what, matchCase ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
            // The expression sees only a copy of the range, so ^ and $ also match at the range's
            // ends, and positions must have low added to become text positions.
            const std::string range = m_text.substr(low, high - low);
            for (auto it = std::sregex_iterator(range.begin(), range.end(), re); it != std::sregex_iterator(); ++it)
                if (it->length() > 0 || true)
                    hits.push_back({low + static_cast<long>(it->position()), static_cast<long>(it->length())});
        } catch (const std::regex_error&) {
            // A pattern that does not compile counts as not found instead of letting the exception
            // out of send().
            return -1;
        }
    } else {
        const long n = static_cast<long>(what.size());
        for (long p = low; p + n <= high; ++p) {
            bool equal = true;
            for (long i = 0; i < n && equal; ++i)
                equal = matchCase ? m_text[p + i] == what[i] : sameNoCase(m_text[p + i], what[i]);
            if (!equal) continue;
            // The neighbours are looked up in the whole text, not just the range, so a range that
            // starts inside a word does not make the rest of it a whole word.
            if (wholeWord && ((p > 0 && isWordChar(m_text[p - 1])) ||
                              (p + n < static_cast<long>(m_text.size()) && isWordChar(m_text[p + n]))))
                continue;
            hits.push_back({p, n});
        }
    }
    if (hits.empty()) return -1;
    const auto& hit = backwards ? hits.back() : hits.front();
    const_cast<FakeEditHost*>(this)->m_targetStart = hit.first;
    const_cast<FakeEditHost*>(this)->m_targetEnd = hit.first + hit.second;
    return hit.first;
}

// Calls the handler synchronously, if one is set.
void FakeEditHost::notify(EditHostNotification n) {
    if (m_notify) m_notify(n);
}

// Sends nothing unless the event mask includes the type, which is how a caller silences changes
// during a load. The mask is tested against the bare type, before the extra bit is added.
// linesAdded is negative for a deletion.
void FakeEditHost::notifyModified(int type, long position, long length, long linesAdded) {
    if (!(m_modEventMask & type)) return;
    EditHostNotification n{};
    n.kind = EDITHOST_NOTIFY;
    n.code = N_MODIFIED;
    n.modificationType = type | 0x10;
    n.position = position;
    n.length = length;
    n.linesAdded = linesAdded;
    notify(n);
}

// Keeps the whole text as it is before an edit, so it must run before m_text changes. A new edit
// also drops the redo copies, which no longer follow from the current text. With undo collection
// off, neither list is touched.
void FakeEditHost::snapshot() {
    if (!m_undoCollection) return;
    // Within an undo action only its first edit keeps the text before it.
    if (m_undoActionDepth > 0) {
        if (m_undoActionTaken) return;
        m_undoActionTaken = true;
    }
    m_undo.push_back(m_text);
    m_redo.clear();
}

// Replaces the bytes between from and to with insert; either may be empty, and the ends may come
// in either order. Returns false only when the text is read-only. The caret and anchor are not
// moved here: callers set them after a true result, so a refused edit leaves the selection alone.
bool FakeEditHost::edit(long from, long to, const std::string& insert, bool user) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    // An edit that changes nothing succeeds before the read-only check, so it neither notifies nor
    // takes an undo step.
    if (from == to && insert.empty()) return true;
    if (m_readOnly) {
        EditHostNotification n{};
        n.kind = EDITHOST_NOTIFY;
        n.code = N_MODIFYATTEMPTRO;
        notify(n);
        // The flag is read again because the handler may have lifted read-only in response to the
        // attempt; the edit then goes ahead.
        if (m_readOnly) return false;
    }
    (void)user;
    snapshot();
    // Remembered before either half of the edit, so that a replacement, which deletes and inserts,
    // reports leaving the save point once.
    const bool wasModified = m_modified;
    if (to > from) {
        const long firstLine = lineOf(from);
        const long removedLines = static_cast<long>(std::count(m_text.begin() + from, m_text.begin() + to, '\n'));
        // The markers of removed lines join the line where the removal began.
        for (long i = 1; i <= removedLines && firstLine + i < static_cast<long>(m_markers.size()); ++i)
            m_markers[firstLine] |= m_markers[firstLine + i];
        if (removedLines > 0)
            m_markers.erase(m_markers.begin() + firstLine + 1,
                            m_markers.begin() + std::min<long>(firstLine + 1 + removedLines, m_markers.size()));
        m_text.erase(from, to - from);
        m_modified = true;
        // The handler sees the text with the old part gone and the new part not yet inserted.
        notifyModified(EDITHOST_MOD_DELETETEXT, from, to - from, -removedLines);
    }
    if (!insert.empty()) {
        const long line = lineOf(from);
        const long added = static_cast<long>(std::count(insert.begin(), insert.end(), '\n'));
        m_text.insert(static_cast<std::size_t>(from), insert);
        // A line broken at its start takes its markers down with it.
        const bool atLineStart = from == lineStart(line) && added > 0;
        m_markers.insert(m_markers.begin() + (atLineStart ? line : line + 1), added, 0u);
        m_modified = true;
        notifyModified(EDITHOST_MOD_INSERTTEXT, from, static_cast<long>(insert.size()), added);
    }
    m_markers.resize(lineCount(), 0);
    if (!wasModified && m_modified) {
        EditHostNotification n{};
        n.kind = EDITHOST_NOTIFY;
        n.code = N_SAVEPOINTLEFT;
        notify(n);
    }
    return true;
}

// Acts as typed input: the text replaces the selection and the caret ends behind it. A single byte
// also sends the character notification, after the caret has moved, so that a handler reading the
// position finds it behind the new character. Longer strings send none.
void FakeEditHost::type(const std::string& t) {
    const long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    if (!edit(from, to, t, true)) return;
    m_caret = m_anchor = from + static_cast<long>(t.size());
    if (t.size() == 1) {
        EditHostNotification n{};
        n.kind = EDITHOST_NOTIFY;
        n.code = N_CHARADDED;
        n.ch = static_cast<unsigned char>(t[0]);
        notify(n);
    }
}

// Removes the selection or, without one, the byte after the caret. At the end of the text the
// range stays empty and nothing happens.
void FakeEditHost::pressDelete() {
    long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    if (from == to) to = std::min(to + 1, static_cast<long>(m_text.size()));
    if (edit(from, to, std::string(), true)) m_caret = m_anchor = from;
}

// Removes the selection or, without one, the byte before the caret; at position 0 the range stays
// empty and nothing happens.
void FakeEditHost::pressBackspace() {
    long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    if (from == to) from = std::max(0L, from - 1);
    if (edit(from, to, std::string(), true)) m_caret = m_anchor = from;
}

// Logs the message first and then carries it out, so the log holds unknown messages too, and
// messages sent by a handler come after the one that caused them. The meaning of wParam, lParam
// and the result depends on the message; one with no case returns 0.
intptr_t FakeEditHost::send(unsigned message, uintptr_t wParam, intptr_t lParam) {
    Message logged{message, wParam, lParam, {}};
    if (const char* t = textArgument(message, wParam, lParam)) logged.text = t;
    // This text comes with a byte count and need not end in a null, so it is copied by length and
    // may contain null bytes.
    if (message == ADDTEXT && lParam) logged.text.assign(reinterpret_cast<const char*>(lParam), wParam);
    m_log.push_back(logged);
    // Signed copies, so that a -1 passed through the unsigned wParam is seen as negative by the
    // cases that give it a meaning.
    const long wl = static_cast<long>(wParam);
    const long ll = static_cast<long>(lParam);
    const long length = static_cast<long>(m_text.size());
    switch (message) {
        case GETDIRECTFUNCTION: return 0x1001;
        case GETDIRECTPOINTER: return 0x2002;
        case ADDTEXT: {
            const std::string add(reinterpret_cast<const char*>(lParam), wParam);
            // Inserts at the caret without replacing a selection, unlike REPLACESEL, and then
            // collapses the selection behind the new text. Repeated calls therefore append one
            // block after another.
            if (edit(m_caret, m_caret, add, false)) m_caret = m_anchor = m_caret + static_cast<long>(add.size());
            return 0;
        }
        case CLEARALL:
            if (edit(0, length, std::string(), false)) m_caret = m_anchor = 0;
            return 0;
        case GETLENGTH:
        case GETTEXTLENGTH: return length;
        case GETCURRENTPOS: return m_caret;
        case GETSTYLEAT: return 0;
        case SETUNDOCOLLECTION: m_undoCollection = wParam != 0; return 0;
        case SELECTALL:
            m_anchor = 0;
            m_caret = length;
            return 0;
        case SETSAVEPOINT:
            if (m_modified) {
                // Cleared before notifying, so a handler that asks GETMODIFY gets 0. When the text
                // is already unmodified, no notification is sent.
                m_modified = false;
                EditHostNotification n{};
                n.kind = EDITHOST_NOTIFY;
                n.code = N_SAVEPOINTREACHED;
                notify(n);
            }
            return 0;
        case CANREDO: return !m_redo.empty();
        case GETVIEWWS: return m_viewWs;
        case SETVIEWWS: m_viewWs = static_cast<int>(wParam); return 0;
        case GOTOLINE: m_caret = m_anchor = lineStart(std::max(0L, std::min(wl, lineCount() - 1))); return 0;
        case GOTOPOS: m_caret = m_anchor = clamp(wl); return 0;
        case SETANCHOR: m_anchor = clamp(wl); return 0;
        case SETCURRENTPOS: m_caret = clamp(wl); return 0;
        case SETTABWIDTH: m_tabWidth = std::max(1, static_cast<int>(wParam)); return 0;
        case MARKERADD: {
            // A line's markers are the 32 bits of one unsigned value, hence the limit of 31.
            if (wl < 0 || wl >= lineCount() || ll < 0 || ll > 31) return -1;
            m_markers[wl] |= 1u << ll;
            return 1;
        }
        case MARKERDELETE:
            if (wl >= 0 && wl < lineCount()) {
                // Marker -1 stands for all markers of the line.
                if (ll == -1) m_markers[wl] = 0;
                else if (ll >= 0 && ll <= 31) m_markers[wl] &= ~(1u << ll);
            }
            return 0;
        case MARKERDELETEALL:
            // Here the marker number is in wParam, and -1 clears every marker on every line.
            for (unsigned& m : m_markers) m = wl == -1 ? 0 : (m & ~(1u << wl));
            return 0;
        case MARKERGET: return wl >= 0 && wl < lineCount() ? m_markers[wl] : 0;
        case GETMARGINWIDTHN: return wl == EDITHOST_MARGIN_NUMBERS && m_numberMargin ? numberMarginWidth : 0;
        case GETCOLUMN: return column(wl);
        case GETLINEENDPOSITION: return lineEndOf(wl);
        case GETREADONLY: return m_readOnly ? 1 : 0;
        case SETREADONLY: m_readOnly = wParam != 0; return 0;
        case GETSELECTIONSTART: return std::min(m_anchor, m_caret);
        case GETSELECTIONEND: return std::max(m_anchor, m_caret);
        case FINDTEXT: {
            auto* f = reinterpret_cast<EditHostTextToFind*>(lParam);
            if (!f || !f->lpstrText) return -1;
            // A negative end means the end of the text. It must be replaced before find(), which
            // would otherwise take an end below the start for a backward search.
            const long end = f->chrg.cpMax < 0 ? length : f->chrg.cpMax;
            const long at = find(f->lpstrText, f->chrg.cpMin, end, static_cast<int>(wParam));
            if (at >= 0) {
                // find() has just set the target to the match, so its ends are read from there.
                f->chrgText.cpMin = m_targetStart;
                f->chrgText.cpMax = m_targetEnd;
            }
            return at;
        }
        case GETFIRSTVISIBLELINE: return m_firstVisible;
        case GETLINE: {
            if (wl < 0 || wl >= lineCount()) return 0;
            const long start = lineStart(wl), end = wl + 1 < lineCount() ? lineStart(wl + 1) : length;
            if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), m_text.data() + start, end - start);
            return end - start;
        }
        case LINELENGTH: {
            if (wl < 0 || wl >= lineCount()) return 0;
            return (wl + 1 < lineCount() ? lineStart(wl + 1) : length) - lineStart(wl);
        }
        case GETCURLINE: {
            const long line = lineOf(m_caret);
            const long start = lineStart(line), end = line + 1 < lineCount() ? lineStart(line + 1) : length;
            // Without a buffer the answer is the size to allocate, including the terminator. With
            // one, wParam is the buffer's size, the line is cut to fit, and the result is the
            // caret's offset in the line, not a length.
            if (!lParam) return end - start + 1;
            const long n = std::min(end - start, std::max(0L, wl - 1));
            std::memcpy(reinterpret_cast<char*>(lParam), m_text.data() + start, n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return m_caret - start;
        }
        case GETLINECOUNT: return lineCount();
        case GETMODIFY: return m_modified ? 1 : 0;
        case SETSEL: {
            // A negative end means the end of the text, and a negative start means no selection:
            // (0, -1) selects everything, while (-1, 5) only puts the caret at 5.
            const long caret = ll < 0 ? length : clamp(ll);
            m_anchor = wl < 0 ? caret : clamp(wl);
            m_caret = caret;
            return 0;
        }
        case GETSELTEXT: {
            const long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
            if (lParam) {
                std::memcpy(reinterpret_cast<char*>(lParam), m_text.data() + from, to - from);
                reinterpret_cast<char*>(lParam)[to - from] = '\0';
            }
            // The count includes the terminating null, so a first call without a buffer gives the
            // size to allocate for the second.
            return to - from + 1;
        }
        case GETTEXTRANGE:
        case RICHEDIT_GETTEXTRANGE: {
            auto* r = reinterpret_cast<EditHostTextRange*>(lParam);
            if (!r || !r->lpstrText) return 0;
            // A negative end means the end of the text. The buffer needs one byte more than the
            // range for the null, which the returned count leaves out.
            const long from = clamp(r->chrg.cpMin), to = r->chrg.cpMax < 0 ? length : clamp(r->chrg.cpMax);
            if (to < from) return 0;
            std::memcpy(r->lpstrText, m_text.data() + from, to - from);
            r->lpstrText[to - from] = '\0';
            return to - from;
        }
        case POINTXFROMPOSITION: return column(ll) * 8;
        case POINTYFROMPOSITION: return (lineOf(ll) - m_firstVisible) * 16;
        case LINEFROMPOSITION: return lineOf(wl);
        // Scrolls by a relative number of lines and keeps the first visible line between 0 and the
        // last line.
        case LINESCROLL: m_firstVisible = std::max(0L, std::min(m_firstVisible + ll, lineCount() - 1)); return 0;
        case SCROLLCARET: return 0;
        case REPLACESEL:
        case INSERT_TEXT: {
            const std::string t =
                message == REPLACESEL ? reinterpret_cast<const char*>(lParam) : reinterpret_cast<const char*>(wParam);
            const long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
            if (edit(from, to, t, false)) m_caret = m_anchor = from + static_cast<long>(t.size());
            return 0;
        }
        case CANPASTE: return !m_readOnly && !clipboard.empty();
        case CANUNDO: return !m_undo.empty();
        case EMPTYUNDOBUFFER:
            m_undo.clear();
            m_redo.clear();
            return 0;
        case CLEAR:
        case DELETE_SELECTION: {
            const long from = std::min(m_anchor, m_caret);
            long to = std::max(m_anchor, m_caret);
            // Only CLEAR takes the next byte when nothing is selected; DELETE_SELECTION then does
            // nothing.
            if (message == CLEAR && from == to) to = std::min(to + 1, length);
            if (edit(from, to, std::string(), false)) m_caret = m_anchor = from;
            return 0;
        }
        case SETOVERTYPE: m_overtype = wParam != 0; return 0;
        case GETOVERTYPE: return m_overtype ? 1 : 0;
        case GETTARGETSTART: return m_targetStart;
        case GETTARGETEND: return m_targetEnd;
        case TARGETFROMSELECTION:
            m_targetStart = std::min(m_anchor, m_caret);
            m_targetEnd = std::max(m_anchor, m_caret);
            return 0;
        case BEGINUNDOACTION:
            // Actions nest, and only the outermost one starts a new undo step; resetting the flag
            // in an inner one would split the step in two.
            if (m_undoActionDepth++ == 0) m_undoActionTaken = false;
            return 0;
        case ENDUNDOACTION:
            // An end without a begin is ignored, so the depth cannot fall below zero.
            if (m_undoActionDepth > 0) --m_undoActionDepth;
            return 0;
        case REPLACETARGETRE: {
            // The text as given (tagged parts of a regular expression are not
            // substituted here).
            const std::string t = static_cast<long>(wParam) < 0
                                      ? std::string(reinterpret_cast<const char*>(lParam))
                                      : std::string(reinterpret_cast<const char*>(lParam), wParam);
            const long from = clamp(m_targetStart), to = clamp(m_targetEnd);
            // The target then covers the new text: replacing 3 to 6 with "hello" makes it 3 to 8,
            // so a caller can continue searching from its end.
            if (edit(from, to, t, false)) m_targetEnd = from + static_cast<long>(t.size());
            return static_cast<intptr_t>(t.size());
        }
        case SETINDICATORCURRENT: m_indicator = static_cast<int>(wParam); return 0;
        // Fills are only recorded, with the current indicator, the start and the length, so
        // SETINDICATORCURRENT has to come first.
        case INDICATORFILLRANGE: indicatorFills.push_back({m_indicator, wl, ll}); return 0;
        case SETSEARCHFLAGS: m_searchFlags = static_cast<int>(wParam); return 0;
        case SEARCHINTARGET: {
            const std::string what(reinterpret_cast<const char*>(lParam), wParam);
            // Uses the flags of the last SETSEARCHFLAGS and searches backwards when the target's
            // start is behind its end. A match shrinks the target to itself, so the range must be
            // set again before each further search.
            return find(what, m_targetStart, m_targetEnd, m_searchFlags);
        }
        case COPYTEXT:
            if (lParam) clipboard.assign(reinterpret_cast<const char*>(lParam), static_cast<std::size_t>(wl));
            return 0;
        case TOGGLE_BOOKMARK: {
            const long line = lineOf(m_caret);
            m_markers[line] ^= 1u << EDITHOST_MARKER_BOOKMARK;
            return 0;
        }
        case ENSUREVISIBLE: return 0;
        case WORDSTARTPOSITION: {
            // Walks left over word characters, as WORDENDPOSITION walks right: in "foo bar"
            // position 5 gives 4 and 7. Where no word character adjoins on that side, the position
            // itself comes back.
            long p = clamp(wl);
            while (p > 0 && isWordChar(m_text[p - 1])) --p;
            return p;
        }
        case WORDENDPOSITION: {
            long p = clamp(wl);
            while (p < length && isWordChar(m_text[p])) ++p;
            return p;
        }
        case SETWRAPMODE: m_wrapMode = static_cast<int>(wParam); return 0;
        case GETWRAPMODE: return m_wrapMode;
        case GETDOCPOINTER: return 0x3003;
        case SETMODEVENTMASK: m_modEventMask = static_cast<int>(wParam); return 0;
        case GETMODEVENTMASK: return m_modEventMask;
        case LINESONSCREEN: return linesShown;
        case SETKEYWORDS: m_keywords[static_cast<int>(wParam)] = logged.text; return 0;
        case SET_LANGUAGE: m_lexer = static_cast<int>(wParam); return 0;
        case SET_NUMBER_MARGIN: m_numberMargin = wParam != 0; return 0;
        case UNDO:
            if (!m_undo.empty()) {
                // Undo and redo trade the current text for the last copy, so each step can be
                // reversed. Only the text is kept in the copies: the marker list is fitted to the
                // new line count, and the caret is clamped because the restored text may be
                // shorter.
                m_redo.push_back(m_text);
                m_text = m_undo.back();
                m_undo.pop_back();
                m_markers.resize(lineCount(), 0);
                m_caret = m_anchor = clamp(m_caret);
                m_modified = true;
            }
            return 0;
        case REDO:
            if (!m_redo.empty()) {
                m_undo.push_back(m_text);
                m_text = m_redo.back();
                m_redo.pop_back();
                m_markers.resize(lineCount(), 0);
                m_caret = m_anchor = clamp(m_caret);
                m_modified = true;
            }
            return 0;
        case COPY:
        case CUT: {
            const long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
            // Without a selection the clipboard keeps what it had.
            if (from == to) return 0;
            clipboard = m_text.substr(from, to - from);
            // In a read-only text a cut still copies, but edit() refuses the deletion and the
            // selection stays.
            if (message == CUT && edit(from, to, std::string(), false)) m_caret = m_anchor = from;
            return 0;
        }
        case PASTE: {
            const long from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
            if (edit(from, to, clipboard, false)) m_caret = m_anchor = from + static_cast<long>(clipboard.size());
            return 0;
        }
        case INCREMENTAL_SEARCH: {
            const std::string what = reinterpret_cast<const char*>(wParam);
            // With lParam zero the search starts at the current match, so it can stay in place
            // while the text being typed grows; otherwise it starts one byte on to reach the next
            // match. In "foo foo" with 0 to 3 selected, the next "foo" is at 4, and the one after
            // that is found by wrapping to 0.
            const long start = std::min(m_anchor, m_caret) + (lParam ? 1 : 0);
            long at = find(what, start, length, 0);
            if (at < 0) at = find(what, 0, length, 0);
            if (at >= 0) {
                m_anchor = at;
                m_caret = at + static_cast<long>(what.size());
            }
            return at >= 0 ? 1 : 0;
        }
        case HAS_COMPLETION_WORK: return completionWork ? 1 : 0;
        case IS_COMPLETION_CANDIDATE: return 1;
        case FIND_DEFINITION: {
            auto* record = reinterpret_cast<EditHostDefinitionRecord*>(lParam);
            // A path that fills the record's whole buffer is refused too, because the copy
            // includes the terminating null. On a refusal the record is not written.
            if (!record || definitionPath.empty() || definitionPath.size() >= sizeof record->path) return 0;
            std::memcpy(record->path, definitionPath.c_str(), definitionPath.size() + 1);
            record->position = static_cast<int32_t>(definitionPosition);
            return 1;
        }
        case GET_CARET_X: return column(m_caret) * 8;
        case GET_CARET_Y: return (lineOf(m_caret) - m_firstVisible) * 16;
        default: return 0;
    }
}
