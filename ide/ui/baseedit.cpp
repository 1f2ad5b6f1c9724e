// The read-only text panes' text model.
#include "baseedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xustring.h"

EditLanguage EditLanguage::defaultLanguage() {
    EditLanguage lang;
    // Sets 2 and 4 are left empty, so under this language findTokenEnd takes no extra closing
    // character and colourSingleChar returns 0, which leaves lines in the plain colour.
    for (unsigned c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (letter) lang.sets[0].set(c);
        if (letter || digit) lang.sets[1].set(c);
    }
    for (const char* p = "()[]{}<>,;:.+-*/=!&|^~%?\"'\\#@$"; *p; ++p) lang.sets[3].set(static_cast<unsigned char>(*p));
    return lang;
}

// clear() leaves one empty line behind, and insertAtEnd depends on that: it takes m_lines.back()
// without a check.
BaseEdit::BaseEdit() : m_language(std::make_unique<EditLanguage>(EditLanguage::defaultLanguage())) { clear(); }

BaseEdit::~BaseEdit() = default;

// ---------------------------------------------------------------------------
// Text

const std::string& BaseEdit::lineText(int line) const {
    static const std::string empty;
    return line >= 0 && line < lineCount() ? m_lines[line].text : empty;
}

int BaseEdit::storedLength(int line) const {
    if (line < 0 || line >= lineCount()) return 0;
    return static_cast<int>(m_lines[line].text.size() + m_lines[line].terminator.size());
}

void BaseEdit::replaceLine(int line, const std::string& text) {
    if (line < 0 || line >= lineCount() || m_lines[line].text == text) return;
    m_lines[line].text = text;
    if (static_cast<std::size_t>(line) < m_colours.size()) m_colours[line].reset();
    m_modified = true;
    notify(EDIT_CHANGED);
}

std::string BaseEdit::text() const {
    std::string all;
    for (const Line& l : m_lines) all += l.text + l.terminator;
    return all;
}

// Cuts complete lines off the front of pending and leaves the unfinished rest for the next call.
// With blocks "a\r" and "\nb", the first call stores no line and keeps "a\r"; the second sees
// "a\r\nb", stores "a" with CR LF and keeps "b".
void BaseEdit::appendBlock(const char* data, std::size_t size, std::string& pending) {
    // A line ends at LF, at CR LF, or at a CR alone. A CR at the very end of
    // the block waits in pending: the next block may begin with its LF.
    pending.append(data, size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = pending.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        Line line;
        line.text = pending.substr(start, end - start);
        if (pending[end] == '\n') {
            line.terminator = "\n";
            start = end + 1;
        } else if (end + 1 == pending.size()) {
            break;  // a CR whose next character has not come yet
        } else if (pending[end + 1] == '\n') {
            line.terminator = "\r\n";
            start = end + 2;
        } else {
            line.terminator = "\r";
            start = end + 1;
        }
        m_lines.push_back(std::move(line));
    }
    pending.erase(0, start);
}

// Adds a last line without terminator in every case, so "a\n" becomes the two lines "a" and "",
// and an empty text still gives one line.
void BaseEdit::finishText(std::string& pending) {
    // The text ends here: a CR still waiting ends its line.
    if (!pending.empty() && pending.back() == '\r') {
        pending.pop_back();
        m_lines.push_back(Line{pending, "\r"});
        pending.clear();
    }
    m_lines.push_back(Line{pending, std::string()});
}

void BaseEdit::growTables() {
    m_colours.resize(m_lines.size());
    m_lineRecords.resize(m_lines.size());
}

// Leaves m_modified as it was; a caller that counts the new text as a change sets the flag itself,
// as repairLineEnds does.
void BaseEdit::setText(const std::string& text) {
    m_lines.clear();
    std::string pending;
    appendBlock(text.data(), text.size(), pending);
    finishText(pending);
    resetLineTables();
    notify(EDIT_CHANGED);
}

void BaseEdit::insertAtEnd(const std::string& text) {
    if (text.empty()) return;
    // The old last line goes back through the parser, because the new text may continue it or
    // complete a CR it ends with: "a\r" plus "\nb" becomes "a" with CR LF, then "b".
    std::string pending = std::move(m_lines.back().text);
    m_lines.pop_back();
    // Index of the old last line. Lines before it keep their colours; its own slot is reset, and
    // growTables adds empty slots for the lines after it.
    const std::size_t firstChanged = m_lines.size();
    appendBlock(text.data(), text.size(), pending);
    m_lines.push_back(Line{pending, std::string()});
    if (m_colours.size() > firstChanged) m_colours[firstChanged].reset();  // the old last line changed
    growTables();
    notify(EDIT_CHANGED);
}

void BaseEdit::clear() {
    m_lines.assign(1, Line{});
    resetLineTables();
    notify(EDIT_CHANGED);
}

void BaseEdit::resetLineTables() {
    // Clearing before growing matters: resize alone would keep the runs and records of text that
    // is no longer there.
    m_colours.clear();
    m_lineRecords.clear();
    growTables();
}

// ---------------------------------------------------------------------------
// Observers

void BaseEdit::addObserver(IEditObserver* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void BaseEdit::removeObserver(IEditObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void BaseEdit::notify(int message, const void* sender) {
    // Iterates over a copy, so an observer may add or remove observers inside editChanged without
    // invalidating the loop; the changed list counts from the next notification.
    const std::vector<IEditObserver*> observers = m_observers;
    for (IEditObserver* o : observers)
        if (o != sender) o->editChanged(message, sender);
}

// ---------------------------------------------------------------------------
// Characters, tokens and colours

int BaseEdit::classifyChar(unsigned c, bool blanksSeparate) const {
    if (c > 255) return 1;
    // With blanksSeparate off a blank falls in class 1, so it ends a word just as a delimiter
    // does.
    if (c == ' ' || c == '\t') return blanksSeparate ? 0 : 1;
    if (m_language && m_language->inSet(3, c)) return 1;
    return 2;
}

const char* BaseEdit::findTokenEnd(const char* p, std::size_t n) const {
    if (!p || n == 0) return nullptr;
    const auto at = [](const char* q) { return static_cast<unsigned char>(*q); };
    const char* const end = p + n;
    const char* q = p;
    if (classifyChar(at(q), true) == 0) {
        ++q;
        while (q < end && classifyChar(at(q), true) == 0) ++q;
        return q;
    }
    const EditLanguage* lang = m_language.get();
    // A delimiter outside sets 0 and 1 passes neither test, so the result may equal p: "foo("
    // gives the end of "foo", then an empty token at "(". A caller must advance by itself, as
    // colourLine does by taking at least 1.
    if (classifyChar(at(q), false) == 2 || (lang && lang->inSet(0, at(q)))) ++q;
    while (q < end && (classifyChar(at(q), false) == 2 || (lang && lang->inSet(1, at(q))))) ++q;
    if (q < end && lang && lang->inSet(2, at(q) & ~1u)) ++q;
    return q;
}

int BaseEdit::colourSingleChar(int, const char* text, const char* token, int tokenLength, int remaining,
                               uint32_t& pending, LineColours* colours) const {
    if (!text || !token || remaining < 0 || remaining < tokenLength || !colours || !m_language) return 0;
    if (!m_language->inSet(4, static_cast<unsigned char>(*token) & ~1u)) return 0;
    // The pending run is pushed first to keep the runs in text order. It then restarts at length 0
    // in its own colour, and the single character gets a run of length 1.
    if (runLength(pending) > 0) colours->push_back(pending);
    pending = colourRun(runColour(pending), 0);
    colours->push_back(colourRun(static_cast<unsigned>(m_language->categoryColour[3]), 1));
    return 1;
}

// Start 0 replaces the line's runs; a later start continues the existing ones. Tokens add their
// lengths to one pending plain run, which is pushed when it is full, when a specially coloured
// character cuts in, or at the end.
LineColours* BaseEdit::colourLine(int line, int start) {
    m_colouringLine = line + 1;
    if (line < 0 || line >= lineCount()) return nullptr;
    const std::string& text = m_lines[line].text;
    const int length = static_cast<int>(text.size());
    const bool hasSlot = static_cast<std::size_t>(line) < m_colours.size();
    if (length == 0) {
        if (start != 0 || !hasSlot) return nullptr;
        m_colours[line] = std::make_unique<LineColours>(1, colourRun(0, 0));
        return m_colours[line].get();
    }
    if (start == 0) {
        if (!hasSlot) return nullptr;
        m_colours[line] = std::make_unique<LineColours>();
    } else {
        LineColours* existing = hasSlot ? m_colours[line].get() : nullptr;
        if (!existing || existing->empty()) return nullptr;
        // The kept runs must end exactly at start, or the new ones would be shifted: runs of 5 and
        // 3 characters allow start 8 but not 6.
        unsigned sum = 0;
        for (uint32_t run : *existing) sum += runLength(run);
        if (static_cast<int>(sum) != start) return nullptr;
        if (start == length) return existing;
    }
    if (!m_language) return nullptr;
    LineColours* colours = m_colours[line].get();
    const unsigned plain = static_cast<unsigned>(m_language->categoryColour[0]);
    uint32_t pending = colourRun(plain, 0);
    const auto flushPending = [&] {
        if (runLength(pending) > 0) colours->push_back(pending);
        pending = colourRun(plain, 0);
    };
    int pos = start;
    while (const char* end = findTokenEnd(text.data() + pos, static_cast<std::size_t>(length - pos))) {
        const char* token = text.data() + pos;
        const int tokenLength = std::max(1, static_cast<int>(end - token));
        int consumed = colourSingleChar(line, text.data(), token, tokenLength, length - pos, pending, colours);
        if (consumed == 0) {
            consumed = tokenLength;
            // With 65530 characters pending, a token of 10 makes 65540; one run of 65535 is pushed
            // and 5 stay pending.
            unsigned run = runLength(pending) + static_cast<unsigned>(consumed);
            // A run holds at most 65535 characters; a longer one goes on in the next.
            while (run > 0xFFFF) {
                colours->push_back(colourRun(plain, 0xFFFF));
                run -= 0xFFFF;
            }
            pending = colourRun(plain, run);
        }
        pos += consumed;
        if (pos >= length) break;
    }
    flushPending();
    return colours;
}

const LineColours* BaseEdit::lineColours(int line) const {
    return line >= 0 && static_cast<std::size_t>(line) < m_colours.size() ? m_colours[line].get() : nullptr;
}

LineColours* BaseEdit::lineColoursForUpdate(int line) {
    if (line < 0 || static_cast<std::size_t>(line) >= m_colours.size()) return nullptr;
    if (!m_colours[line]) m_colours[line] = std::make_unique<LineColours>();
    return m_colours[line].get();
}

// Zeroes the records from first to last, both included; the slots stay, so the table still matches
// the line count. A last below first counts as first, and one past the end is cut to the table.
void BaseEdit::removeLineRecords(int first, int last) {
    if (first < 0 || static_cast<std::size_t>(first) > m_lineRecords.size()) return;
    const std::size_t from = static_cast<std::size_t>(first);
    const std::size_t to = std::min(m_lineRecords.size(), static_cast<std::size_t>(std::max(first, last)) + 1);
    std::fill(m_lineRecords.begin() + static_cast<std::ptrdiff_t>(from),
              m_lineRecords.begin() + static_cast<std::ptrdiff_t>(to), 0);
}

// ---------------------------------------------------------------------------
// Files

void BaseEdit::reportOpenFailure(const std::string& path) {
    CoreRef core;
    core->getOutputBroker()->postLine("Notice", XuString::format("Unable to open the file, %s", path.c_str()), 2);
}

bool BaseEdit::readFile(const std::string& path) {
    WaitCursor wait;
    // Binary mode hands over CR and LF bytes as stored, which the line parser needs to record each
    // terminator.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reportOpenFailure(path);
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    // ftell gives -1 when it fails; the loop then runs until fread returns nothing instead of
    // stopping at the length.
    const long fileLength = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // The old text is gone from here on, so a rejected file ends in clear(), which restores the
    // one empty line.
    m_lines.clear();
    std::vector<char> buffer(kReadBlock + 1);
    std::string pending;
    long total = 0;
    bool failed = false;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        const std::size_t got = std::fread(buffer.data(), 1, kReadBlock, file);
        if (got == 0) break;
        // The block parser works on zero-ended text: a NUL inside the bytes
        // read means this is no text it can take.
        if (std::memchr(buffer.data(), '\0', got)) {
            failed = true;
            break;
        }
        appendBlock(buffer.data(), got, pending);
        total += static_cast<long>(got);
        if (fileLength >= 0 && total >= fileLength) break;
    }
    std::fclose(file);
    if (failed) {
        clear();
        reportOpenFailure(path);
        return false;
    }
    finishText(pending);
    resetLineTables();
    // Sent once the line tables match the new lines, so an observer can read text and colour slots
    // at once.
    notify(EDIT_INIT_CONTROLLER);
    notify(EDIT_CHANGED);
    return true;
}

bool BaseEdit::openFile(const std::string& path) {
    try {
        if (!readFile(path)) return false;
    } catch (...) {
        reportOpenFailure(path);
        return false;
    }
    if (!m_readOnly) repairLineEnds();
    return true;
}

void BaseEdit::repairLineEnds() {
    m_lineEndsRepaired = false;
    // Only a first check: lines ending in CR LF pass, but "ab" with a bare LF (t = 2, s = 3) also
    // sets fault. Comparing before and after decides.
    bool fault = false;
    for (int i = 0; i < lineCount() && !fault; ++i) {
        const int t = static_cast<int>(m_lines[i].text.size());
        const int s = storedLength(i);
        if (s <= 1 || s == t + 2) continue;
        const std::string whole = m_lines[i].text + m_lines[i].terminator;
        std::size_t p = static_cast<std::size_t>(t);
        for (;;) {
            if (p + 1 >= whole.size() || whole[p + 1] != '\n') {
                fault = true;
                break;
            }
            p = whole.find('\r', p + 1);
            if (p == std::string::npos) break;
        }
    }
    if (!fault) return;
    const std::string before = text();
    std::string after;
    after.reserve(before.size() + 16);
    for (std::size_t i = 0; i < before.size(); ++i) {
        after += before[i];
        // Every CR comes to be followed by LF: one at the very end, or before
        // any other character (a second CR included), gets one.
        if (before[i] == '\r' && (i + 1 == before.size() || before[i + 1] != '\n')) after += '\n';
    }
    // Text whose only breaks are bare LFs comes through unchanged, and then neither the lines nor
    // the modified flag are touched; "a\rb" becomes "a\r\nb" and goes on.
    if (after == before) return;
    m_lineEndsRepaired = true;
    setText(after);
    m_modified = true;
}
