// Dragging a list entry to a new place.
#include "listboxdrag.h"

#include <algorithm>

#include "uiclock.h"

ListBoxDragWnd::ListBoxDragWnd(ListBoxModel& list, IListBoxView& view) : m_list(list), m_view(view) {}

ListBoxDragWnd::~ListBoxDragWnd() {
    if (active) endDrag();
}

bool ListBoxDragWnd::beginDrag(int x, int y) {
    const int current = m_list.current();
    if (current < 0) return false;
    if (keepsEmptyLast && current == m_list.count() - 1) return false;
    if (!m_view.captureMouse(true)) return false;
    m_captured = true;
    draggedIndex = current;
    targetIndex = -2;
    cancelled = false;
    active = true;
    lineY = -1;
    started = false;
    scrollZone = 0;
    startX = x;
    startY = y;
    startTick = endTick = uiClock()->nowMs();
    return true;
}

void ListBoxDragWnd::drawInsertionLine(int y) {
    m_view.drawInsertionLine(y);
    lineY = y;
}

void ListBoxDragWnd::moveLine(int y) {
    if (y == lineY) return;
    if (lineY != -1) m_view.drawInsertionLine(lineY);
    drawInsertionLine(y);
}

void ListBoxDragWnd::onMouseMove(int x, int y) {
    if (!active) return;
    if (!started) {
        int width = 4, height = 4;
        m_view.doubleClickSize(width, height);
        const long dx = x - startX, dy = y - startY;
        if (dx * dx + dy * dy > static_cast<long>(width) * width + static_cast<long>(height) * height) started = true;
    }
    bool outside = true;
    int index = m_list.count() > 0 ? m_view.itemFromPoint(x, y, outside) : -1;
    // The empty last entry takes no part: it counts as the entry above it.
    if (keepsEmptyLast && index == m_list.count() - 1 && index > 0) index -= 1;
    if (!outside && m_list.valid(index)) {
        const UiRect r = m_view.itemRect(index);
        if (y < r.top + r.height() / 2) {
            targetIndex = index;
            moveLine(r.top + 1);
        } else {
            targetIndex = index + 1 >= m_list.count() ? -1 : index + 1;
            moveLine(r.bottom + 1);
        }
    }
    const uint64_t now = uiClock()->nowMs();
    if (started && now - startTick > static_cast<uint64_t>(minDragTime)) {
        const UiRect client = m_view.clientRect();
        int zone = 0;
        if (x < client.left) zone |= ZONE_LEFT;
        if (y < client.top) zone |= ZONE_ABOVE;
        if (x >= client.right) zone |= ZONE_RIGHT;
        if (y >= client.bottom) zone |= ZONE_BELOW;
        if (scrollZone == 0 && zone != 0) scrollInterval = firstScrollDelay;
        scrollZone = zone;
    }
}

void ListBoxDragWnd::onLButtonUp() { active = false; }

bool ListBoxDragWnd::onKey(int keyCode) {
    if (keyCode == UI_KEY_ESCAPE) cancelled = true;
    return true;
}

void ListBoxDragWnd::onQuit() { cancelled = true; }

void ListBoxDragWnd::tick() {
    if (isRunning() && scrollZone != 0) autoScroll();
}

void ListBoxDragWnd::autoScroll() {
    const uint64_t now = uiClock()->nowMs();
    if (now - lastScrollTick <= static_cast<uint64_t>(scrollInterval)) return;
    if (scrollZone & ZONE_ABOVE) scrollBy(-1);
    else if (scrollZone & ZONE_BELOW) scrollBy(+1);
    lastScrollTick = now;
    scrollInterval = std::max(minScrollInterval, scrollInterval - scrollIntervalStep);
}

void ListBoxDragWnd::scrollBy(int delta) {
    const int count = m_list.count();
    if (count == 0) return;
    const int top = m_view.topIndex();
    const UiRect client = m_view.clientRect();
    if (delta < 0 && top == 0) return;
    if (delta > 0 && m_view.itemRect(count - 1).bottom <= client.bottom) return;
    // Before the step: the last entry that starts in sight.
    int lastStarted = top;
    while (lastStarted + 1 < count && m_view.itemRect(lastStarted + 1).top < client.bottom) ++lastStarted;
    if (lineY != -1) {
        m_view.drawInsertionLine(lineY);
        lineY = -1;
    }
    m_view.setTopIndex(std::max(0, top + delta));
    if (delta < 0) {
        targetIndex = m_view.topIndex();
        drawInsertionLine(m_view.itemRect(targetIndex).top);
    } else {
        targetIndex = lastStarted >= count - 1 ? -1 : lastStarted;
        // The line shows where the entry lands: above the target, or after
        // the last entry that takes part.
        if (targetIndex >= 0) {
            drawInsertionLine(m_view.itemRect(targetIndex).top);
        } else {
            const int lastReal = keepsEmptyLast ? count - 2 : count - 1;
            if (lastReal >= 0) drawInsertionLine(m_view.itemRect(lastReal).bottom);
        }
    }
}

void ListBoxDragWnd::endDrag() {
    if (lineY != -1) {
        m_view.drawInsertionLine(lineY);
        lineY = -1;
    }
    endTick = uiClock()->nowMs();
    if (m_captured) m_view.captureMouse(false);
    m_captured = false;
    active = false;
}

bool ListBoxDragWnd::finish(int& fromIndex, int& toIndex) {
    endDrag();
    if (!started || endTick - startTick <= static_cast<uint64_t>(minDragTime) || cancelled || targetIndex == -2 ||
        targetIndex == draggedIndex || !m_list.valid(draggedIndex))
        return false;
    const int count = m_list.count();
    int target = targetIndex;
    if (draggedIndex < target) --target;
    if (target == -1 && keepsEmptyLast) target = count - 2;
    const int landing = target == -1 ? count - 1 : target;
    // Dropped where it stood (the upper half of the entry below it).
    if (landing == draggedIndex) return false;

    const std::string text = m_list.text(draggedIndex);
    const uint32_t data = m_list.data(draggedIndex);
    const int top = m_view.topIndex();
    m_view.setRedraw(false);
    m_list.remove(draggedIndex);
    const int at = m_list.insert(target, text, data);
    if (m_list.isMultipleSelection()) m_list.setSelected(at, true);
    m_list.setCurrent(at);
    m_view.setTopIndex(top);
    m_view.setRedraw(true);
    m_view.listChanged();
    fromIndex = draggedIndex;
    toIndex = at;
    return true;
}
