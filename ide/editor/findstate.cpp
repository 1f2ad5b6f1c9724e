// The shared find state.
#include "findstate.h"

#include <algorithm>

FindState& FindState::instance() {
    static FindState state;
    return state;
}

void FindState::pushFront(std::deque<std::string>& history, const std::string& text, std::size_t limit) {
    // With limit 3, pushing b on a, b, c gives b, a, c; pushing d on a, b, c gives d, a, b.
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.push_front(text);
    while (history.size() > limit) history.pop_back();
}

void FindState::dropEmpty(std::deque<std::string>& history) {
    history.erase(std::remove(history.begin(), history.end(), std::string()), history.end());
}

// Assigns in place, so pointers to the histories stay valid.
void FindState::reset() { *this = FindState(); }
