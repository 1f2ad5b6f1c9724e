// The listeners of a model registry (CPUs, targets, debug tools).
#pragma once
#include <algorithm>
#include <vector>

template <class Listener>
class ListenerList {
public:
    // Adds a listener once; false for none.
    bool add(Listener* listener) {
        if (listener == nullptr) return false;
        if (std::find(m_items.begin(), m_items.end(), listener) == m_items.end()) m_items.push_back(listener);
        return true;
    }
    void remove(Listener* listener) {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), listener), m_items.end());
    }
    // Calls tell(listener) for every listener there when the call begins, so
    // that a listener may leave or join while it is told.
    template <class Tell>
    void tellAll(Tell tell) const {
        for (Listener* l : std::vector<Listener*>(m_items)) tell(l);
    }

private:
    std::vector<Listener*> m_items;
};
