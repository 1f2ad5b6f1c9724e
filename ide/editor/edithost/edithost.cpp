// EditHost.so: the editor control of the IDE's source windows.
//
// A wxStyledTextCtrl that takes the messages numbered as the Scintilla
// editing component publishes them as they are (they go to the component
// unchanged), the rich-edit text-range request 1099, and the control's own
// messages 1901 to 1960: the edit commands, bookmarks on marker 0, the
// language set-up (our lexer numbers over the component's lexers: 1 plain
// text, 2 C, 3 Vexa assembly, 4 HTML; keyword sets numbered from 1 as the
// language files give them), the automatic indentation rules, incremental
// search, comments, and the index of identifiers and definitions with the
// completion lists and call tips it feeds. Everything the component tells
// goes to the owner as a notification with the published code; a click in
// a margin other than the fold margin is reported as 2026 with its margin,
// and a change of the text buffer as 2027 (apply the language again).
//
// The library exports EditHostCreate and EditHostSend (edithostapi.h); the
// IDE loads it by its full path and makes every editor window's control
// through it.
#include <wx/stc/stc.h>
#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "edithostapi.h"
#include "edithostindex.h"

namespace {

// Our lexer numbers and the component's lexers; each set of keywords as
// the language files number it and the component's keyword list.
struct Lexer {
    int ours;
    int component;
    // The element at index i is the component's list for our set i + 1. In the assembly row, set 2
    // goes to list 2 and set 5 to list 1; the empty vector of plain text makes setKeyWords ignore
    // every set.
    std::vector<int> keywordLists;  // index: our set - 1
    // When set, setKeyWords lowers the words before handing them over; a word left with a capital
    // would match nothing.
    bool lowerCaseWords;            // the component compares lower-case words
    // Empty when the language has none, and toggleLineComment then does nothing. It is never null,
    // since callers build a string from it or read its first character.
    const char* lineComment;
    bool cComments;  // the language knows "/*" ... "*/"
};

// Built at the first call and kept until the process ends, so the references that lexerOf hands
// out stay good.
const std::vector<Lexer>& lexers() {
    static const std::vector<Lexer> table = {
        {1, wxSTC_LEX_NULL, {}, false, "", true},
        {2, wxSTC_LEX_CPP, {0, 1, 2, 3, 4}, false, "//", true},
        {3, wxSTC_LEX_ASM, {0, 2, 3, 4, 1, 5}, true, ";", false},
        {4, wxSTC_LEX_HTML, {0, 1, 2, 3, 4, 5}, false, "", true},
    };
    return table;
}

// An unknown number gets the first row, plain text, so callers always have a row to work with: 9
// is handled like 1.
const Lexer& lexerOf(int ours) {
    for (const Lexer& l : lexers())
        if (l.ours == ours) return l;
    return lexers().front();
}

// The result is counted in bytes, as the component counts positions under the UTF-8 code page.
// That is why an offset in such a string can be added to a document position.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Splits at white space of any kind. Runs of blanks give no empty words, and a text of blanks
// alone gives an empty vector.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) out.push_back(word), word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to push it out, so it is added here.
    if (!word.empty()) out.push_back(word);
    return out;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as much of b as a is
    // long. The casts are needed because tolower takes no negative values, which bytes above 127
    // can be in a plain char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An indentation rule: the words and the style they must have.
struct Rule {
    int style = 0;
    std::vector<std::string> words;
    // The style must be equal as well as the word, so a rule word that the lexer styles
    // differently, as inside a comment, does not count. A rule with no words matches nothing,
    // which is how a rule is switched off.
    bool matches(const std::string& word, int wordStyle) const {
        if (wordStyle != style) return false;
        for (const std::string& w : words)
            if (equalNoCase(w, word)) return true;
        return false;
    }
};

// Requests come in through handle, and events go out through report and reportCommand, which call
// the owner directly. The owner may therefore be called while a request of its own is still
// running.
class EditHostWindow : public wxStyledTextCtrl {
public:
    EditHostWindow(wxWindow* parent, int id, EditHostNotifyFn notify, void* context)
        : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, EDITHOST_CLASS_NAME),
          m_notify(notify),
          m_context(context) {
        // Everything below relies on this code page: offsets into UTF-8 strings are used as
        // document positions throughout.
        SetCodePage(wxSTC_CP_UTF8);
        UsePopUp(wxSTC_POPUP_NEVER);
        // The mouse resting half a second over a word asks for a data tip.
        SetMouseDwellTime(500);
        // The handler for modifications needs the insert and delete events to track index work and
        // line counts; the owner gets all kinds.
        SetModEventMask(wxSTC_MODEVENTMASKALL);
        defineMargins();
        defineMarkers();
        // Bound last, so events raised by the set-up above do not reach the owner.
        bindNotifications();
    }

    // Answers 0 for the control's own messages that have no result. Depending on the message,
    // either parameter may carry an address, which must stay valid for the call.
    intptr_t handle(unsigned message, uintptr_t wParam, intptr_t lParam);

private:
    void defineMargins();
    void defineMarkers();
    void defineFoldMarkers(int style);
    void bindNotifications();
    void report(wxStyledTextEvent& e, int code);
    void reportCommand(int code, const std::string& path);
    void fitNumberMargin();
    void onCharAdded(int ch);
    void indentNewLine(int line);
    void closeBlock(int line);
    std::string wordBefore(int position, int& start);
    std::string lineText(int line);
    void setLanguage(int ours);
    void setKeyWords(int set, const char* text);
    intptr_t incrementalSearch(const char* text, bool next);
    void gotoBookmark(bool forward, bool extend);
    void toggleBookmark();
    void blockComment(bool add);
    void selectedLines(int& first, int& last);
    void lineBlockComment(bool add, const std::string& prefix);
    void toggleLineComment();
    bool findDefinition(EditHostDefinitionRecord& record);
    void addFiles(const char* paths);
    void updateFile(const char* path);

    // May be null: each place that notifies checks it first. The context is handed back with every
    // call and not used otherwise.
    EditHostNotifyFn m_notify;
    void* m_context;
    // Our number, not the component's. It is kept exactly as message 1926 gave it, and lexerOf
    // deals with unknown values at each use.
    int m_lexer = 1;
    bool m_numberMargin = true;
    bool m_autoIndent = true;
    bool m_autoBraces = false;
    bool m_autoCompletion = false;
    bool m_callTips = false;
    bool m_kernelCompletion = false;
    // Set when text is inserted or deleted, cleared when updateFile has indexed the text, and read
    // by message 1944.
    bool m_indexWork = false;
    int m_lookBack = 0;
    // Filled by messages 1947 to 1950 in this order. They start without words, so automatic
    // indentation only copies the previous line's indentation until the owner sets them.
    Rule m_statementStart, m_statementEnd, m_blockStart, m_blockEnd;
};

void EditHostWindow::defineMargins() {
    SetMarginType(EDITHOST_MARGIN_MARKERS, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(EDITHOST_MARGIN_MARKERS, 16);
    // The mask 0x1F has bits 0 to 4 set, so markers 0 to 4 are drawn here. A marker that is in no
    // margin's mask colours the background of its line instead.
    SetMarginMask(EDITHOST_MARGIN_MARKERS, 0x1F);
    SetMarginSensitive(EDITHOST_MARGIN_MARKERS, true);
    SetMarginType(EDITHOST_MARGIN_NUMBERS, wxSTC_MARGIN_NUMBER);
    SetMarginMask(EDITHOST_MARGIN_NUMBERS, 0);
    SetMarginWidth(2, 0);
    SetMarginMask(2, 0);
    SetMarginType(EDITHOST_MARGIN_FOLD, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(EDITHOST_MARGIN_FOLD, wxSTC_MASK_FOLDERS);
    SetMarginSensitive(EDITHOST_MARGIN_FOLD, true);
    // The fold margin starts closed; message 1941 opens it to 14 pixels.
    SetMarginWidth(EDITHOST_MARGIN_FOLD, 0);
    fitNumberMargin();
}

void EditHostWindow::defineMarkers() {
    MarkerDefine(EDITHOST_MARKER_BOOKMARK, wxSTC_MARK_ROUNDRECT, wxColour(0, 0, 128), wxColour(96, 160, 255));
    MarkerDefine(EDITHOST_MARKER_CODELINE, wxSTC_MARK_SMALLRECT, wxColour(0, 128, 0), wxColour(160, 224, 160));
    MarkerDefine(EDITHOST_MARKER_BREAKPOINT, wxSTC_MARK_CIRCLE, wxColour(128, 0, 0), wxColour(224, 0, 0));
    MarkerDefine(EDITHOST_MARKER_BREAKPOINT_OFF, wxSTC_MARK_CIRCLE, wxColour(128, 0, 0), wxColour(255, 255, 255));
    MarkerDefine(EDITHOST_MARKER_PC, wxSTC_MARK_SHORTARROW, wxColour(0, 0, 0), wxColour(255, 255, 0));
    MarkerDefine(EDITHOST_MARKER_PC_LINE, wxSTC_MARK_BACKGROUND, wxColour(0, 0, 0), wxColour(255, 255, 0));
    defineFoldMarkers(0);
}

void EditHostWindow::defineFoldMarkers(int style) {
    const wxColour white(255, 255, 255), grey(128, 128, 128);
    struct Set {
        // The rows of the table below are filled by position, so a change of this order must be
        // made in every row.
        int open, closed, sub, tail, end, openMid, midTail;
    };
    const Set sets[] = {
        {wxSTC_MARK_BOXMINUS, wxSTC_MARK_BOXPLUS, wxSTC_MARK_VLINE, wxSTC_MARK_LCORNER, wxSTC_MARK_BOXPLUSCONNECTED,
         wxSTC_MARK_BOXMINUSCONNECTED, wxSTC_MARK_TCORNER},
        {wxSTC_MARK_CIRCLEMINUS, wxSTC_MARK_CIRCLEPLUS, wxSTC_MARK_VLINE, wxSTC_MARK_LCORNERCURVE,
         wxSTC_MARK_CIRCLEPLUSCONNECTED, wxSTC_MARK_CIRCLEMINUSCONNECTED, wxSTC_MARK_TCORNERCURVE},
        {wxSTC_MARK_ARROWDOWN, wxSTC_MARK_ARROW, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY,
         wxSTC_MARK_EMPTY},
        {wxSTC_MARK_MINUS, wxSTC_MARK_PLUS, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY, wxSTC_MARK_EMPTY,
         wxSTC_MARK_EMPTY},
    };
    // The number comes from the owner's record, so it is checked before it is used as an index: 3
    // takes the last row, while -1 or 4 falls back to row 0.
    const Set& s = sets[style >= 0 && style < 4 ? style : 0];
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, s.open, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDER, s.closed, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, s.sub, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, s.tail, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDEREND, s.end, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, s.openMid, white, grey);
    MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, s.midTail, white, grey);
}

// The width follows the number of digits alone, so the margin stays put while lines are added
// within the same power of ten. Up to 999 lines it fits "_999" and with 12345 lines "_99999"; the
// underscore leaves some space beside the number.
void EditHostWindow::fitNumberMargin() {
    if (!m_numberMargin) {
        // Width 0 hides the margin. The flag stays false, so later line changes do not open it
        // again.
        SetMarginWidth(EDITHOST_MARGIN_NUMBERS, 0);
        return;
    }
    std::string digits = std::to_string(std::max(GetLineCount(), 999));
    std::fill(digits.begin(), digits.end(), '9');
    SetMarginWidth(EDITHOST_MARGIN_NUMBERS, TextWidth(wxSTC_STYLE_LINENUMBER, wx("_" + digits)));
}

void EditHostWindow::report(wxStyledTextEvent& e, int code) {
    if (!m_notify) return;
    // The notification only points into this string, which ends with the function. An owner that
    // needs the text later must copy it during the call.
    const std::string text = utf8(e.GetText());
    EditHostNotification n{};
    n.kind = EDITHOST_NOTIFY;
    n.code = code;
    n.position = e.GetPosition();
    n.ch = e.GetKey();
    n.modifiers = e.GetModifiers();
    n.modificationType = e.GetModificationType();
    n.text = text.c_str();
    n.length = e.GetLength();
    n.linesAdded = e.GetLinesAdded();
    n.message = e.GetMessage();
    n.wParam = static_cast<uintptr_t>(e.GetWParam());
    n.lParam = e.GetLParam();
    n.line = e.GetLine();
    n.foldLevelNow = e.GetFoldLevelNow();
    n.foldLevelPrev = e.GetFoldLevelPrev();
    n.margin = e.GetMargin();
    n.listType = e.GetListType();
    n.x = e.GetX();
    n.y = e.GetY();
    m_notify(m_context, &n);
}

void EditHostWindow::reportCommand(int code, const std::string& path) {
    if (!m_notify) return;
    // The braces zero every field that is not set below, so the owner sees 0 for position, margin
    // and the rest. The text pointer is good only during the call.
    EditHostNotification n{};
    n.kind = EDITHOST_COMMAND;
    n.code = code;
    n.text = path.c_str();
    m_notify(m_context, &n);
}

// None of the handlers skips its event, so each event ends here and does not travel on to the
// parent windows; the owner learns of it through the callback.
void EditHostWindow::bindNotifications() {
    const std::pair<wxEventTypeTag<wxStyledTextEvent>, int> codes[] = {
        {wxEVT_STC_STYLENEEDED, 2000},
        {wxEVT_STC_SAVEPOINTREACHED, 2002},
        {wxEVT_STC_SAVEPOINTLEFT, 2003},
        {wxEVT_STC_ROMODIFYATTEMPT, 2004},
        {wxEVT_STC_DOUBLECLICK, 2006},
        {wxEVT_STC_UPDATEUI, 2007},
        {wxEVT_STC_MACRORECORD, 2009},
        {wxEVT_STC_NEEDSHOWN, 2011},
        {wxEVT_STC_PAINTED, 2013},
        {wxEVT_STC_USERLISTSELECTION, 2014},
        {wxEVT_STC_DWELLSTART, 2016},
        {wxEVT_STC_DWELLEND, 2017},
        {wxEVT_STC_ZOOM, 2018},
        {wxEVT_STC_HOTSPOT_CLICK, 2019},
        {wxEVT_STC_HOTSPOT_DCLICK, 2020},
        {wxEVT_STC_CALLTIP_CLICK, 2021},
        {wxEVT_STC_AUTOCOMP_SELECTION, 2022},
    };
    for (const auto& [type, code] : codes) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const int c = code;
        Bind(type, [this, c](wxStyledTextEvent& e) { report(e, c); });
    }
    Bind(wxEVT_STC_CHARADDED, [this](wxStyledTextEvent& e) {
        // Runs before the report, so the owner hears of the character once indentation and closing
        // brackets are in place. The changes made here are reported as modifications before the
        // 2001.
        onCharAdded(e.GetKey());
        report(e, 2001);
    });
    Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent& e) {
        // Modifications of other kinds, such as styling or markers, leave the text as it is and
        // must not mark the index as out of date.
        if (e.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) {
            m_indexWork = true;
            // The count of added lines is negative after a deletion, so the test for non-zero
            // refits the margin in both directions.
            if (e.GetLinesAdded() != 0 && m_numberMargin) fitNumberMargin();
        }
        report(e, 2008);
    });
    Bind(wxEVT_STC_MARGINCLICK,
         [this](wxStyledTextEvent& e) { report(e, e.GetMargin() == EDITHOST_MARGIN_FOLD ? 2010 : 2026); });
}

std::string EditHostWindow::lineText(int line) { return utf8(GetLine(line)); }

// Sets start even when there is no word; it then equals position and the answer is empty. For
// "foo(" with position 3, start becomes 0 and the answer is "foo".
std::string EditHostWindow::wordBefore(int position, int& start) {
    start = WordStartPosition(position, true);
    return start < position ? utf8(GetTextRange(start, position)) : std::string();
}

// The character is already in the text and the caret stands behind it. Text inserted from here
// raises no further character event, so this does not call itself again.
void EditHostWindow::onCharAdded(int ch) {
    const int caret = GetCurrentPos();
    const int line = LineFromPosition(caret);
    if (ch == '\n' || ch == '\r') {
        // A CR LF pair adds the LF after the CR: indent once, at the LF.
        if (ch == '\r' && GetEOLMode() == wxSTC_EOL_CRLF) return;
        // Must come before indentNewLine, which copies the indentation of the line just left; in
        // the other order the new line would keep the deeper indentation.
        if (line > 0) closeBlock(line - 1);
        if (m_autoIndent && line > 0) indentNewLine(line);
        return;
    }
    if (m_autoBraces) {
        const char closing = ch == '(' ? ')' : ch == '[' ? ']' : ch == '{' ? '}' : '\0';
        // Text inserted at the caret leaves the caret where it is, so it ends up between the two
        // brackets.
        if (closing) InsertText(caret, wxString(closing));
    }
    if (m_autoIndent && ch == '}') closeBlock(line);
    if (m_callTips && ch == '(') {
        int start = 0;
        // The caret stands after the "(", so caret - 1 is the end of the name before it.
        const std::string name = wordBefore(caret - 1, start);
        IndexedDefinition d;
        if (!name.empty() && IdentifierIndex::instance().find(name, std::string(), d) && !d.signature.empty())
            CallTipShow(caret - 1, wx(d.signature));
    }
    // While a list is open the component narrows it by itself as typing goes on, so a new one is
    // built only when none is showing.
    if (m_autoCompletion && (std::isalnum(ch) || ch == '_') && !AutoCompActive()) {
        int start = 0;
        const std::string prefix = wordBefore(caret, start);
        // The style is read where the word begins. In the styles excluded below, and for fewer
        // than three bytes, no list opens.
        const int style = GetStyleAt(start);
        if (prefix.size() >= 3 && style != 1 && style != 2 && style != 3 && style != 6 && style != 15) {
            std::vector<std::string> names = IdentifierIndex::instance().completions(prefix);
            // The word as typed is no completion of itself; without this, a fully typed name would
            // still open a list holding only that name.
            names.erase(std::remove(names.begin(), names.end(), prefix), names.end());
            if (!names.empty()) {
                std::string list;
                for (const std::string& n : names) list += (list.empty() ? "" : " ") + n;
                // The list is one string with blanks between the names. The first argument tells
                // the component how many bytes before the caret are already typed and belong to
                // the chosen word.
                AutoCompShow(static_cast<int>(prefix.size()), wx(list));
            }
        }
    }
}

// The new line takes the indentation of the one before, one step more after
// a line that opens a block or a statement that goes on.
void EditHostWindow::indentNewLine(int line) {
    int previous = line - 1;
    // Indentation is counted in columns, not characters: one tab counts as the whole tab width.
    int indent = GetLineIndentation(previous);
    const std::string text = lineText(previous);
    const int start = PositionFromLine(previous);
    // The line's words with their styles.
    std::vector<std::pair<std::string, int>> found;
    std::string word;
    int wordStart = 0;
    // Runs one step past the end and takes a blank there, so a word that reaches the end of the
    // text is stored too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (!std::isspace(static_cast<unsigned char>(c))) {
            if (word.empty()) wordStart = static_cast<int>(i);
            word += c;
        } else if (!word.empty()) {
            // A word is judged by the style of its first byte alone, even when the lexer splits it
            // into several styles.
            found.push_back({word, GetStyleAt(start + wordStart)});
            word.clear();
        }
    }
    // After a blank line there are no words to judge, and the new line simply gets that line's
    // indentation.
    if (!found.empty()) {
        bool opens = false;
        for (const auto& [w, style] : found)
            if (m_blockStart.matches(w, style)) opens = true;
        // "{" may end a word ("if (x) {").
        if (!opens && !m_blockStart.words.empty() && m_blockStart.words.front().size() == 1) {
            const std::string& last = found.back().first;
            if (last.back() == m_blockStart.words.front()[0]) opens = true;
        }
        // The line must begin with a start word and must not finish the statement, either with an
        // end word or with a one-character end word attached to its last word. With "if" as start
        // and ";" as end, "if (a)" goes on, while "if (a) b();" is finished.
        const bool statement =
            m_statementStart.matches(found.front().first, found.front().second) &&
            !m_statementEnd.matches(found.back().first, found.back().second) &&
            !(found.back().first.size() >= 1 && !m_statementEnd.words.empty() &&
              m_statementEnd.words.front().size() == 1 && found.back().first.back() == m_statementEnd.words.front()[0]);
        // Only one step is added even when both conditions hold. An indent size of 0 means that
        // the tab width serves as the step: with a step of 4, a line at column 4 ending in "{"
        // puts the next one at 8.
        if (opens || statement) indent += GetIndent() > 0 ? GetIndent() : GetTabWidth();
    }
    // A line broken in two keeps the indentation its second half has.
    const std::string rest = lineText(line);
    const std::size_t content = rest.find_first_not_of(" \t\r\n");
    // An empty line, or one whose text starts at its very first byte, goes on to be indented.
    if (content != std::string::npos && content > 0) return;
    SetLineIndentation(line, indent);
    // Puts the caret behind the new indentation, where typing goes on.
    GotoPos(GetLineIndentPosition(line));
}

// A line that closes a block goes back to the indentation before the block.
void EditHostWindow::closeBlock(int line) {
    // Also protects the calls of front() below, which need at least one word.
    if (m_blockEnd.words.empty()) return;
    const std::string text = lineText(line);
    std::size_t p = text.find_first_not_of(" \t");
    if (p == std::string::npos) return;
    std::size_t q = p;
    while (q < text.size() && !std::isspace(static_cast<unsigned char>(text[q]))) ++q;
    const std::string first = text.substr(p, q - p);
    const int style = GetStyleAt(PositionFromLine(line) + static_cast<int>(p));
    // Either the whole first word is an end word, or a one-character end word has other text
    // attached: with "}" as the rule, "};" closes a block as well. The style of the first byte
    // must match in both cases.
    const bool closes = m_blockEnd.matches(first, style) ||
                        (first.size() >= 1 && m_blockEnd.words.front().size() == 1 &&
                         first[0] == m_blockEnd.words.front()[0] && m_blockEnd.matches(first.substr(0, 1), style));
    // The first line has no line above to measure from.
    if (!closes || line == 0) return;
    const int step = GetIndent() > 0 ? GetIndent() : GetTabWidth();
    // One step less than the line above and never below 0: with the line above at 8 and a step of
    // 4 the target is 4.
    const int indent = std::max(0, GetLineIndentation(line - 1) - step);
    // Lines only move to the left. This makes a second run harmless: after a typed "}" has moved
    // the line from 8 to 4, Enter finds it at 4 already and changes nothing.
    if (GetLineIndentation(line) > indent) {
        // Taken before the line moves, because the caret's column is needed as it was. A line
        // going from 8 to 4 takes a caret at column 9 to column 5.
        const int caretColumn = GetColumn(GetCurrentPos());
        const int before = GetLineIndentation(line);
        SetLineIndentation(line, indent);
        // After Enter the caret is on the next line already and must stay there.
        if (LineFromPosition(GetCurrentPos()) == line)
            GotoPos(FindColumn(line, std::max(0, caretColumn - (before - indent))));
    }
}

// The number is kept because setKeyWords and the comment commands look up their table row by it.
// The language must be set before its keyword sets, as the same set number means different lists
// in different languages.
void EditHostWindow::setLanguage(int ours) {
    m_lexer = ours;
    SetLexer(lexerOf(ours).component);
}

void EditHostWindow::setKeyWords(int set, const char* text) {
    const Lexer& lexer = lexerOf(m_lexer);
    // Sets count from 1. A set the language does not have, or a null text, is ignored and the
    // component's lists stay as they are.
    if (set < 1 || set > static_cast<int>(lexer.keywordLists.size()) || !text) return;
    std::string list = text;
    if (lexer.lowerCaseWords)
        for (char& c : list) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SetKeyWords(lexer.keywordLists[set - 1], wx(list));
}

intptr_t EditHostWindow::incrementalSearch(const char* text, bool next) {
    if (!text || !*text) return 0;
    const wxString what = wxString::FromUTF8(text);
    // Without next the search starts at the current match itself, so a growing text keeps its
    // place: with "ab" selected at 10, "abc" is tried at 10 again. With next it starts at 11 and
    // passes over that match.
    const int start = GetSelectionStart() + (next ? 1 : 0);
    SetSearchFlags(0);
    SetTargetStart(start);
    SetTargetEnd(GetLength());
    int at = SearchInTarget(what);
    // Nothing up to the end, so the whole text is searched from the top. This can find the current
    // match again when it is the only one.
    if (at < 0) {
        SetTargetStart(0);
        SetTargetEnd(GetLength());
        at = SearchInTarget(what);
    }
    // The selection has not been touched so far and stays where it was when nothing matches.
    if (at < 0) return 0;
    // A successful search has narrowed the target to the match, so its ends are the match's ends.
    SetSelection(GetTargetStart(), GetTargetEnd());
    EnsureCaretVisible();
    return 1;
}

void EditHostWindow::gotoBookmark(bool forward, bool extend) {
    const int mask = 1 << EDITHOST_MARKER_BOOKMARK;
    const int line = LineFromPosition(GetCurrentPos());
    // Starts beside the caret's line, so a bookmark on that line is not found at once.
    int found = forward ? MarkerNext(line + 1, mask) : MarkerPrevious(line - 1, mask);
    // Goes round at the end or the start of the text. When the caret's line holds the only
    // bookmark, this pass finds that line again.
    if (found < 0) found = forward ? MarkerNext(0, mask) : MarkerPrevious(GetLineCount() - 1, mask);
    if (found < 0) return;
    // The line may lie inside a closed fold, which is opened before the caret goes there.
    EnsureVisible(found);
    // Moving the current position alone leaves the anchor in place and so stretches the selection;
    // GotoLine drops the selection.
    if (extend) SetCurrentPos(PositionFromLine(found));
    else GotoLine(found);
    EnsureCaretVisible();
}

void EditHostWindow::toggleBookmark() {
    const int line = LineFromPosition(GetCurrentPos());
    // The component can hold the same marker several times on one line, so the bookmark is added
    // only when the line has none.
    if (MarkerGet(line) & (1 << EDITHOST_MARKER_BOOKMARK)) MarkerDelete(line, EDITHOST_MARKER_BOOKMARK);
    else MarkerAdd(line, EDITHOST_MARKER_BOOKMARK);
}

// The selected lines, first to last; a selection that ends at the start of
// a line leaves that line out.
void EditHostWindow::selectedLines(int& first, int& last) {
    const int start = GetSelectionStart(), end = GetSelectionEnd();
    first = LineFromPosition(start);
    last = LineFromPosition(end);
    if (last > first && end == PositionFromLine(last)) --last;
}

// A language without C comments (assembly) comments a block line by line:
// its line comment at the start of every selected line, which Uncomment
// takes back, one from each line that starts with it, so that the two give
// the text back as it was. The whole lines stay selected for the next.
void EditHostWindow::lineBlockComment(bool add, const std::string& prefix) {
    int first = 0, last = 0;
    selectedLines(first, last);
    // Must be found out before the edits below, which move the positions it compares.
    const bool wholeLast = last + 1 < GetLineCount() && GetSelectionEnd() == PositionFromLine(last + 1);
    // Groups the edits of all lines into one undo step.
    BeginUndoAction();
    for (int line = first; line <= last; ++line) {
        // Asked again for each line, since the edits on the lines above have moved its start.
        const int at = PositionFromLine(line);
        if (add) {
            InsertText(at, wx(prefix));
        } else if (lineText(line).compare(0, prefix.size(), prefix) == 0) {
            SetTargetStart(at);
            SetTargetEnd(at + static_cast<int>(prefix.size()));
            ReplaceTarget("");
        }
    }
    EndUndoAction();
    // Worked out from line numbers after the edits. Ending at the start of the next line again
    // makes selectedLines give the same lines for the next command.
    const int end = wholeLast ? PositionFromLine(last + 1) : GetLineEndPosition(last);
    SetSelection(PositionFromLine(first), end);
}

void EditHostWindow::blockComment(bool add) {
    int start = GetSelectionStart(), end = GetSelectionEnd();
    if (start == end) return;
    const Lexer& lexer = lexerOf(m_lexer);
    if (!lexer.cComments && *lexer.lineComment) {
        lineBlockComment(add, lexer.lineComment);
        return;
    }
    BeginUndoAction();
    if (add) {
        InsertText(end, "*/");
        InsertText(start, "/*");
        SetSelection(start, end + 4);
    } else {
        const std::string text = utf8(GetTextRange(start, end));
        const std::size_t open = text.find("/*"), close = text.rfind("*/");
        if (open != std::string::npos && close != std::string::npos && close >= open + 2 &&
            text.find_first_not_of(" \t\r\n") == open && text.find_last_not_of(" \t\r\n") == close + 1) {
            // The closing mark is taken out first, so the position of the opening one still holds.
            SetTargetStart(start + static_cast<int>(close));
            SetTargetEnd(start + static_cast<int>(close) + 2);
            ReplaceTarget("");
            SetTargetStart(start + static_cast<int>(open));
            SetTargetEnd(start + static_cast<int>(open) + 2);
            ReplaceTarget("");
            SetSelection(start, end - 4);
        }
    }
    EndUndoAction();
}

// The first pass only looks, the second edits. Comments are removed only if every line with text
// has one; otherwise each such line gets one more. "//a" and "b" thus become "////a" and "//b",
// and the next toggle gives back the first state.
void EditHostWindow::toggleLineComment() {
    const std::string prefix = lexerOf(m_lexer).lineComment;
    if (prefix.empty()) return;
    int first = 0, last = 0;
    selectedLines(first, last);
    bool allCommented = true;
    for (int line = first; line <= last; ++line) {
        const std::string text = lineText(line);
        const std::size_t p = text.find_first_not_of(" \t");
        // Blank lines take no part in the decision and get no prefix; a selection of blank lines
        // alone stays unchanged.
        if (p == std::string::npos || text[p] == '\r' || text[p] == '\n') continue;
        if (text.compare(p, prefix.size(), prefix) != 0) allCommented = false;
    }
    BeginUndoAction();
    for (int line = first; line <= last; ++line) {
        const std::string text = lineText(line);
        const std::size_t p = text.find_first_not_of(" \t");
        if (p == std::string::npos || text[p] == '\r' || text[p] == '\n') continue;
        const int at = PositionFromLine(line) + static_cast<int>(p);
        if (allCommented) {
            SetTargetStart(at);
            SetTargetEnd(at + static_cast<int>(prefix.size()));
            ReplaceTarget("");
        } else {
            InsertText(at, wx(prefix));
        }
    }
    EndUndoAction();
}

// The record's position is both input and output: the place in this text to look at, then the
// position of the definition found. The record is left untouched when the answer is false.
bool EditHostWindow::findDefinition(EditHostDefinitionRecord& record) {
    const int position = record.position;
    const int start = WordStartPosition(position, true), end = WordEndPosition(position, true);
    if (start >= end) return false;
    const std::string word = utf8(GetTextRange(start, end));
    IndexedDefinition d;
    if (!IdentifierIndex::instance().find(word, std::string(), d)) return false;
    // A path that does not fit with its closing zero counts as not found; a shortened one would
    // name another file.
    if (d.path.size() >= sizeof record.path) return false;
    std::memcpy(record.path, d.path.c_str(), d.path.size() + 1);
    record.position = static_cast<int32_t>(d.position);
    return true;
}

// Each file is announced before it is indexed, so the owner can show progress. The closing notice
// comes even for an empty list, but not for a null one.
void EditHostWindow::addFiles(const char* paths) {
    if (!paths) return;
    for (const std::string& path : IdentifierIndex::splitPaths(paths)) {
        reportCommand(EDITHOST_INDEXING_FILE, path);
        IdentifierIndex::instance().addFile(path);
    }
    reportCommand(EDITHOST_INDEXES_CREATED, std::string());
}

void EditHostWindow::updateFile(const char* path) {
    if (!path || !*path) return;
    reportCommand(EDITHOST_INDEXING_FILE, path);
    // Indexes the text in the control, not the file on disk, so changes not yet saved are
    // included.
    IdentifierIndex::instance().setText(path, utf8(GetText()));
    // Cleared before the notice, so an owner that asks with 1944 from inside its callback already
    // gets 0.
    m_indexWork = false;
    reportCommand(EDITHOST_INDEXES_UPDATED, std::string());
}

intptr_t EditHostWindow::handle(unsigned message, uintptr_t wParam, intptr_t lParam) {
    const auto text = [](uintptr_t p) { return reinterpret_cast<const char*>(p); };
    switch (message) {
        case 1099: return SendMsg(2162, 0, lParam);
        case 1901: Undo(); return 0;
        case 1902: Redo(); return 0;
        case 1903: Cut(); return 0;
        case 1904: Copy(); return 0;
        case 1905: Paste(); return 0;
        case 1906:
            if (GetSelectionStart() != GetSelectionEnd()) ReplaceSelection(wxString());
            return 0;
        case 1917: gotoBookmark(true, false); return 0;
        case 1918: toggleBookmark(); return 0;
        case 1919: gotoBookmark(false, false); return 0;
        case 1921: gotoBookmark(true, true); return 0;
        case 1922: gotoBookmark(false, true); return 0;
        case 1925:
            if (wParam) ReplaceSelection(wxString::FromUTF8(text(wParam)));
            return 0;
        case 1926: setLanguage(static_cast<int>(wParam)); return 0;
        case 1927: m_callTips = wParam != 0; return 0;
        case 1930: return incrementalSearch(text(wParam), lParam != 0);
        case 1931: addFiles(text(wParam)); return 0;
        // The null test comes first and keeps isCandidate from being called without a name.
        case 1932: return wParam && IdentifierIndex::instance().isCandidate(text(wParam)) ? 1 : 0;
        // The path comes in lParam here, unlike the path lists of 1931 and 1934, which come in
        // wParam.
        case 1933: updateFile(reinterpret_cast<const char*>(lParam)); return 0;
        case 1934: addFiles(text(wParam)); return 0;
        case 1935: IdentifierIndex::instance().clear(); return 0;
        case 1937: m_autoBraces = wParam != 0; return 0;
        case 1940:
            m_numberMargin = wParam != 0;
            // The flag alone changes nothing on the screen; the width has to be set anew.
            fitNumberMargin();
            return 0;
        case 1941: {
            // The record is read during the call and not kept. HTML folding is not part of it and
            // comes in lParam.
            const auto* fold = reinterpret_cast<const EditHostFoldRecord*>(wParam);
            if (!fold) return 0;
            SetProperty("fold", fold->foldMargin ? "1" : "0");
            // Blank lines after a block stay visible when the block is folded.
            SetProperty("fold.compact", "0");
            SetProperty("fold.comment", fold->foldComments ? "1" : "0");
            SetProperty("fold.preprocessor", fold->foldPreprocessor ? "1" : "0");
            SetProperty("fold.html", lParam ? "1" : "0");
            defineFoldMarkers(fold->foldStyle);
            SetFoldFlags(16);
            SetMarginWidth(EDITHOST_MARGIN_FOLD, fold->foldMargin ? 14 : 0);
            return 0;
        }
        case 1942: m_autoIndent = wParam != 0; return 0;
        case 1943: SetIndentationGuides(wParam ? wxSTC_IV_LOOKBOTH : wxSTC_IV_NONE); return 0;
        case 1944: return m_indexWork ? 1 : 0;
        case 1945: m_autoCompletion = wParam != 0; return 0;
        case 1947:
        case 1948:
        case 1949:
        case 1950: {
            // The four messages differ only in the rule they fill: wParam is the style, lParam the
            // words with blanks between them. A null lParam empties the rule and so switches it
            // off.
            Rule& rule = message == 1947   ? m_statementStart
                         : message == 1948 ? m_statementEnd
                         : message == 1949 ? m_blockStart
                                           : m_blockEnd;
            rule.style = static_cast<int>(wParam);
            rule.words = lParam ? words(reinterpret_cast<const char*>(lParam)) : std::vector<std::string>();
            return 0;
        }
        case 1951: m_lookBack = static_cast<int>(wParam); return 0;
        case 1952: return PointFromPosition(GetCurrentPos()).x;
        case 1953: return PointFromPosition(GetCurrentPos()).y;
        case 1954: return PositionFromPoint(wxPoint(static_cast<int>(wParam), static_cast<int>(lParam)));
        case 1955: m_kernelCompletion = wParam != 0; return 0;
        case 1957: {
            auto* record = reinterpret_cast<EditHostDefinitionRecord*>(lParam);
            return record && findDefinition(*record) ? 1 : 0;
        }
        case 1958: blockComment(true); return 0;
        case 1959: blockComment(false); return 0;
        case 1960: toggleLineComment(); return 0;
        // The text must stay UTF-8: the window library converts it as such.
        case 2037: return 0;
        case 2358: {
            // The buffer is exchanged before the notice goes out, so the language the owner
            // applies in its callback reaches the new buffer.
            const intptr_t result = SendMsg(2358, wParam, lParam);
            EditHostNotification n{};
            n.kind = EDITHOST_NOTIFY;
            n.code = 2027;
            if (m_notify) m_notify(m_context, &n);
            return result;
        }
        // Caught here because the set number is ours, counted from 1, and has to be turned into
        // the component's list; passed on directly it would fill the wrong one.
        case 4005: setKeyWords(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam)); return 0;
        default: return SendMsg(static_cast<int>(message), wParam, lParam);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* EditHostCreate(void* parent, int id, EditHostNotifyFn notify,
                                                                       void* context) {
    auto* window = static_cast<wxWindow*>(parent);
    if (!window) return nullptr;
    // Held as a wxWindow pointer before it becomes void*, because EditHostSend casts back to
    // exactly that type; the address of the derived class need not be the same. The parent window
    // owns the control and destroys it with itself.
    wxWindow* control = new EditHostWindow(window, id, notify, context);
    return control;
}

extern "C" __attribute__((visibility("default"))) intptr_t EditHostSend(void* control, unsigned message,
                                                                        uintptr_t wParam, intptr_t lParam) {
    // A null pointer or a wxWindow of another class gives null here and the answer 0. The pointer
    // itself must be one that EditHostCreate returned, or another wxWindow pointer, to a window
    // that still exists.
    auto* window = dynamic_cast<EditHostWindow*>(static_cast<wxWindow*>(control));
    return window ? window->handle(message, wParam, lParam) : 0;
}
