// FindState: the one find-and-replace state of the IDE. The Find box of the
// main frame, the incremental search, the editor views' own finds and find
// dialogs and the read-only panes' finds all read and write this store: the
// find and replace histories (newest first), the current find and replace
// texts and the last search options. The main frame fills the histories
// from the profile when it is made and writes them back when it goes.
//
// User-interface thread only, so it has no lock.
#pragma once
#include <deque>
#include <string>

class FindState {
public:
    static FindState& instance();

    std::deque<std::string> findHistory;
    std::deque<std::string> replaceHistory;
    std::string findText;
    std::string replaceText;
    bool matchCase = false;
    bool searchDown = true;
    bool wholeWord = false;
    bool regularExpression = false;

    // Puts text at the head of a history (an equal entry, exact and of the
    // same length, removed first) and drops entries from the tail while more
    // than limit remain.
    static void pushFront(std::deque<std::string>& history, const std::string& text, std::size_t limit);
    // Removes the empty entries of a history.
    static void dropEmpty(std::deque<std::string>& history);
    // Back to the start state (for tests).
    void reset();
};
