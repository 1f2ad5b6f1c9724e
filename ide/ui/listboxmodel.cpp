// The list box's entries, selection and scroll state.
#include "listboxmodel.h"

#include <algorithm>

const std::string& ListBoxModel::text(int index) const {
    static const std::string none;
    return valid(index) ? m_entries[index].text : none;
}

std::vector<std::string> ListBoxModel::texts() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const ListBoxEntry& e : m_entries) out.push_back(e.text);
    return out;
}

int ListBoxModel::add(const std::string& text, uint32_t data) { return insert(-1, text, data); }

int ListBoxModel::insert(int index, const std::string& text, uint32_t data) {
    if (index < 0) index = count();
    if (index > count()) return -1;
    m_entries.insert(m_entries.begin() + index, ListBoxEntry{text, data});
    m_selected.insert(m_selected.begin() + index, false);
    if (m_current >= index) ++m_current;
    if (m_anchor >= index) ++m_anchor;
    changed();
    return index;
}

bool ListBoxModel::remove(int index) {
    if (!valid(index)) return false;
    m_entries.erase(m_entries.begin() + index);
    m_selected.erase(m_selected.begin() + index);
    if (m_current == index) {
        m_current = -1;
    } else if (m_current > index) {
        --m_current;
    }
    if (m_anchor == index) m_anchor = -1;
    else if (m_anchor > index) --m_anchor;
    changed();
    return true;
}

void ListBoxModel::clear() {
    m_entries.clear();
    m_selected.clear();
    m_current = m_anchor = -1;
    changed();
}

void ListBoxModel::setCurrent(int index) {
    if (!valid(index)) index = -1;
    m_current = index;
    if (!m_multiple) {
        std::fill(m_selected.begin(), m_selected.end(), false);
        if (index >= 0) m_selected[index] = true;
    }
    if (index >= 0) m_anchor = index;
    changed();
}

void ListBoxModel::clearSelection() {
    std::fill(m_selected.begin(), m_selected.end(), false);
    if (!m_multiple) m_current = -1;
    changed();
}

void ListBoxModel::setSelected(int index, bool selected) {
    if (valid(index)) {
        if (!m_multiple && selected) std::fill(m_selected.begin(), m_selected.end(), false);
        m_selected[index] = selected;
        if (!m_multiple) m_current = selected ? index : (m_current == index ? -1 : m_current);
    }
    changed();
}

int ListBoxModel::selectedCount() const {
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
}

std::vector<int> ListBoxModel::selection() const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (m_selected[i]) out.push_back(i);
    return out;
}

int ListBoxModel::firstSelected() const {
    for (int i = 0; i < count(); ++i)
        if (m_selected[i]) return i;
    return -1;
}

void ListBoxModel::selectOnly(int index) {
    std::fill(m_selected.begin(), m_selected.end(), false);
    if (valid(index)) m_selected[index] = true;
    m_current = valid(index) ? index : m_current;
}

void ListBoxModel::click(int index, bool ctrl, bool shift) {
    if (!valid(index)) return;
    if (!m_multiple) {
        setCurrent(index);
        return;
    }
    if (shift && valid(m_anchor)) {
        if (!ctrl) std::fill(m_selected.begin(), m_selected.end(), false);
        const int low = std::min(m_anchor, index), high = std::max(m_anchor, index);
        for (int i = low; i <= high; ++i) m_selected[i] = true;
        m_current = index;
    } else if (ctrl) {
        m_selected[index] = !m_selected[index];
        m_current = m_anchor = index;
    } else {
        selectOnly(index);
        m_anchor = index;
    }
    changed();
}

void ListBoxModel::navigate(Key key, bool shift, int pageSize) {
    if (count() == 0) return;
    int target = m_current < 0 ? 0 : m_current;
    const int page = std::max(1, pageSize - 1);
    switch (key) {
        case Key::Up: target = std::max(0, target - 1); break;
        case Key::Down: target = std::min(count() - 1, target + 1); break;
        case Key::Home: target = 0; break;
        case Key::End: target = count() - 1; break;
        case Key::PageUp: target = std::max(0, target - page); break;
        case Key::PageDown: target = std::min(count() - 1, target + page); break;
    }
    click(target, false, shift && m_multiple);
}
