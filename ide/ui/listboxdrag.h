// ListBoxDragWnd: moving one entry of a list box to another place with the
// mouse. The list-box editor starts it after a click in its list; while the
// button is held a thin line between two entries shows where the entry will
// land, and the list scrolls by itself while the pointer stays above or
// below it (first at once, then each step 50 ms sooner, down to every 50
// ms). A drag that lasts 250 ms or less, that never moved far enough, or
// that Esc ended moves nothing.
//
// The drag is driven step by step by the window that holds the mouse
// capture: beginDrag at the press, onMouseMove, onKey, tick (the loop's turn,
// which auto-scrolls) and onLButtonUp, then finish applies the move. Times
// come from uiClock(), so tests set them.
#pragma once
#include <cstdint>
#include <string>

#include "listboxmodel.h"
#include "progressdlg.h"  // UiRect

// The list's window as a drag sees it (list client coordinates).
class IListBoxView {
public:
    virtual ~IListBoxView() = default;
    // Shows the model as it stands (unless redrawing is off).
    virtual void listChanged() = 0;
    // Redrawing off and on again around multi-step changes: the list
    // repaints once.
    virtual void setRedraw(bool on) = 0;
    virtual UiRect clientRect() = 0;
    // The entry's rectangle where it stands now (it may lie outside the
    // client area).
    virtual UiRect itemRect(int index) = 0;
    // The entry under the point; outside when the point lies below every
    // entry (the last one is answered then).
    virtual int itemFromPoint(int x, int y, bool& outside) = 0;
    virtual int topIndex() = 0;
    virtual void setTopIndex(int index) = 0;
    // Width of the text in the list's font.
    virtual int textWidth(const std::string& text) = 0;
    virtual void setHorizontalExtent(int extent) = 0;

    // The drag's own: the mouse capture (false: none can be had, no drag),
    // the insertion line drawn by inversion (the same y again erases it),
    // the system's double-click distance.
    virtual bool captureMouse(bool capture) = 0;
    virtual void drawInsertionLine(int y) = 0;
    virtual void doubleClickSize(int& width, int& height) = 0;
};

class ListBoxDragWnd {
public:
    // Scroll zones, by where the pointer is against the list.
    enum : int { ZONE_LEFT = 1, ZONE_ABOVE = 2, ZONE_RIGHT = 4, ZONE_BELOW = 8 };

    ListBoxDragWnd(ListBoxModel& list, IListBoxView& view);
    ~ListBoxDragWnd();
    ListBoxDragWnd(const ListBoxDragWnd&) = delete;
    ListBoxDragWnd& operator=(const ListBoxDragWnd&) = delete;

    // At the press, with the pointer where the list took the click: false
    // when there is nothing to drag (no current entry, the empty last entry)
    // or no capture.
    bool beginDrag(int x, int y);
    void onMouseMove(int x, int y);
    void onLButtonUp();
    // Every key is swallowed while the drag runs; Esc cancels it.
    bool onKey(int keyCode);
    // The application is quitting.
    void onQuit();
    // A turn of the drag's loop: auto-scrolling while in a scroll zone.
    void tick();
    // True until the button is released or the drag cancelled.
    bool isRunning() const { return active && !cancelled; }
    // Ends the drag (the line erased, the capture released) and applies the
    // move; true with the old and the new index when an entry moved.
    bool finish(int& fromIndex, int& toIndex);

    void autoScroll();
    void scrollBy(int delta);
    void drawInsertionLine(int y);

    // Members, with their values at construction.
    bool active = false;
    bool cancelled = false;
    bool started = false;
    bool keepsEmptyLast = true;
    int firstScrollDelay = 300;
    int scrollInterval = 0;
    int minScrollInterval = 50;
    int scrollIntervalStep = 50;
    uint64_t lastScrollTick = 0;
    uint64_t startTick = 0;
    uint64_t endTick = 0;
    int minDragTime = 250;
    int scrollZone = 0;
    int lineY = -1;
    int draggedIndex = -1;
    int targetIndex = -2;
    int startX = 0, startY = 0;

private:
    void endDrag();
    // Line positions: an entry's top, or its bottom, one pixel below.
    void moveLine(int y);

    ListBoxModel& m_list;
    IListBoxView& m_view;
    bool m_captured = false;
};

// Esc, as the drag and the in-place edit know it.
enum : int { UI_KEY_ESCAPE = 27 };
