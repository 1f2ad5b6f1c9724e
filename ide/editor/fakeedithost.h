// FakeEditHost: an editor control in memory, for the presenters' tests and
// for the tools that drive an editor without a window. It answers the
// messages the editor sends (the Scintilla-numbered ones for text,
// positions, lines, selection, markers, modification and search, and the
// control's own editing and incremental-search messages) the way the real
// control does, keeps a log of every message with its arguments, and sends
// the notifications a user's typing makes (modified, attempt to change a
// read-only text, save point left and reached).
//
// The behaviour that both controls share is checked against the real one by
// the desktop contract test, so tests written against this one hold for the
// program.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "edithostctrl.h"

class FakeEditHost : public IEditHostEndpoint {
public:
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        std::string text;  // the text argument of messages that take one
    };
    using Notify = std::function<void(const EditHostNotification&)>;

    FakeEditHost();
    intptr_t send(unsigned message, uintptr_t wParam, intptr_t lParam) override;

    // Where the notifications go (the view's handler).
    void setNotify(Notify notify) { m_notify = std::move(notify); }

    // The user types text at the caret (replacing the selection), deletes
    // the character after the caret (forward) or before it.
    void type(const std::string& text);
    void pressDelete();
    void pressBackspace();

    const std::string& text() const { return m_text; }
    long caret() const { return m_caret; }
    long anchor() const { return m_anchor; }
    bool readOnly() const { return m_readOnly; }
    bool modified() const { return m_modified; }
    int modEventMask() const { return m_modEventMask; }
    int lexer() const { return m_lexer; }
    bool undoCollection() const { return m_undoCollection; }
    const std::map<int, std::string>& keywords() const { return m_keywords; }
    const std::vector<Message>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // The messages of the log, in order, with the given numbers.
    std::vector<Message> messages(unsigned message) const;
    bool sent(unsigned message) const { return !messages(message).empty(); }

    // The shared clipboard of the fake controls.
    static std::string clipboard;
    // The answer to 1944 (pending index work) and 1957 (a definition).
    bool completionWork = false;
    std::string definitionPath;
    long definitionPosition = 0;
    int linesShown = 30;
    int numberMarginWidth = 40;
    // How many undo steps the text keeps (an undo action is one).
    std::size_t undoSteps() const { return m_undo.size(); }
    // The ranges the indicators were filled over: indicator, position, length.
    struct IndicatorFill {
        int indicator;
        long position, length;
    };
    std::vector<IndicatorFill> indicatorFills;

private:
    long lineStart(long line) const;
    long lineCount() const;
    long lineOf(long position) const;
    long lineEndOf(long line) const;
    long clamp(long position) const;
    long column(long position) const;
    bool isWordChar(char c) const;
    long find(const std::string& what, long start, long end, int flags) const;
    // Replaces [from, to) by text as the user or a message does; false when
    // the text is read-only (after the read-only notification).
    bool edit(long from, long to, const std::string& text, bool user);
    void notifyModified(int type, long position, long length, long linesAdded);
    void notify(EditHostNotification n);
    void snapshot();

    std::string m_text;
    long m_caret = 0, m_anchor = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_undoCollection = true;
    int m_modEventMask = 0x7FFFF;
    int m_viewWs = 0;
    bool m_overtype = false;
    int m_wrapMode = 0;
    int m_tabWidth = 8;
    long m_firstVisible = 0;
    long m_targetStart = 0, m_targetEnd = 0;
    int m_undoActionDepth = 0;
    bool m_undoActionTaken = false;
    int m_indicator = 0;
    int m_searchFlags = 0;
    int m_lexer = 1;
    bool m_numberMargin = true;
    std::map<int, std::string> m_keywords;
    std::vector<unsigned> m_markers;  // per line
    std::vector<std::string> m_undo, m_redo;
    std::vector<Message> m_log;
    Notify m_notify;
};
