// ListBoxModel: the entries of a list box as the shell's list editors keep
// them: texts with 32-bit item data, the selection (one entry, or several in
// an extended-selection list), the current entry (the one with the focus
// mark) and the horizontal scroll extent. Which entry is first in sight is
// the window's.
//
// The list-box editor and its drag own the list's state here and the window
// layer only shows it, so that clicks, keys and drags can be tried without
// a window. Clicks and navigation keys follow the usual list-box rules:
// a plain click selects one entry, Ctrl adds or removes one, Shift extends
// from the anchor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ListBoxEntry {
    std::string text;
    uint32_t data = 0;
};

class ListBoxModel {
public:
    explicit ListBoxModel(bool multipleSelection = true) : m_multiple(multipleSelection) {}

    bool isMultipleSelection() const { return m_multiple; }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    const std::string& text(int index) const;
    uint32_t data(int index) const { return valid(index) ? m_entries[index].data : 0; }
    void setData(int index, uint32_t data) {
        if (valid(index)) m_entries[index].data = data;
    }
    std::vector<std::string> texts() const;

    // Appends; the new entry's index.
    int add(const std::string& text, uint32_t data = 0);
    // Inserts before index (-1 or the count: at the end); the new index, -1
    // for an index past the end.
    int insert(int index, const std::string& text, uint32_t data = 0);
    // False for an index outside the list. Selection and the current entry
    // follow the entries that remain.
    bool remove(int index);
    void clear();

    // The current entry, -1 for none.
    int current() const { return m_current; }
    // Makes the entry current; in a single-selection list also the selected
    // one. -1 clears the current entry (and a single selection).
    void setCurrent(int index);
    bool isSelected(int index) const { return valid(index) && m_selected[index]; }
    // Selects or deselects one entry; an index outside the list does
    // nothing.
    void setSelected(int index, bool selected);
    void clearSelection();
    int selectedCount() const;
    std::vector<int> selection() const;
    // The lowest selected entry, -1 when none.
    int firstSelected() const;

    // A click on the entry (-1: below the last entry) with the modifiers.
    void click(int index, bool ctrl, bool shift);
    // Navigation keys.
    enum class Key { Up, Down, Home, End, PageUp, PageDown };
    void navigate(Key key, bool shift, int pageSize);

    int horizontalExtent() const { return m_extent; }
    void setHorizontalExtent(int extent) { m_extent = extent < 0 ? 0 : extent; }

    // The caller owns redrawing: a counter of changes the window has not
    // shown yet lets it repaint once after several.
    unsigned changeCount() const { return m_changes; }

private:
    void changed() { ++m_changes; }
    void selectOnly(int index);

    bool m_multiple;
    std::vector<ListBoxEntry> m_entries;
    std::vector<bool> m_selected;
    int m_current = -1;
    int m_anchor = -1;
    int m_extent = 0;
    unsigned m_changes = 0;
};
