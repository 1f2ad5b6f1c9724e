// Checkable group boxes and frame groups.
#include "checkgroup.h"

#include <algorithm>

#include "xcoreconfig.h"
#include "xpromptrouter.h"

namespace {

// The group boxes attached now, by their windows: a box asks this to find
// the boxes among its parent's children (nested ones, those of its group).
std::map<UiWindow, CCheckableGroupBox*>& attachedBoxes() {
    // The map is made on first use and holds plain pointers without owning them, so each box has
    // to take itself out.
    static std::map<UiWindow, CCheckableGroupBox*> boxes;
    return boxes;
}

}  // namespace

bool pointInRect(const UiRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool intersectRects(const UiRect& a, const UiRect& b, UiRect& common) {
    common.left = std::max(a.left, b.left);
    common.top = std::max(a.top, b.top);
    common.right = std::min(a.right, b.right);
    common.bottom = std::min(a.bottom, b.bottom);
    // Edges that only touch do not meet: with a right edge at 10 and a left edge at 10, the common
    // part has no width.
    if (common.left >= common.right || common.top >= common.bottom) {
        common = UiRect{};
        return false;
    }
    return true;
}

bool liesWithinFrame(const UiRect& control, const UiRect& frame) {
    // The control's right and bottom are tested as points themselves: in a frame whose right edge
    // is 100, a control ending at 99 is inside and one ending at 100 is not.
    return pointInRect(frame, control.left, control.top) && pointInRect(frame, control.right, control.top) &&
           pointInRect(frame, control.left, control.bottom) && pointInRect(frame, control.right, control.bottom);
}

bool liesOverBox(const UiRect& control, const UiRect& box) {
    UiRect common;
    if (!intersectRects(control, box, common)) return false;
    // A box from 10 to 50 under a window from 0 to 100 gives the box itself as the common part, so
    // that window is not over it. A control with exactly the box's rectangle is ruled out too.
    return !(common == box);
}

// ---------------------------------------------------------------------------
// CCheckableGroupBox

CCheckableGroupBox::~CCheckableGroupBox() {
    // The view is asked for its window here, so it must outlive this object or be detached first
    // with attach(nullptr, ...).
    if (m_view) attachedBoxes().erase(m_view->boxWindow());
}

CCheckableGroupBox* CCheckableGroupBox::fromWindow(UiWindow window) {
    auto it = attachedBoxes().find(window);
    return it == attachedBoxes().end() ? nullptr : it->second;
}

void CCheckableGroupBox::attach(ICheckableGroupBoxView* view, IDialogControls* parent) {
    // The old entry goes before the view changes, since its key can only be had from the old view.
    if (m_view) attachedBoxes().erase(m_view->boxWindow());
    m_view = view;
    m_parent = parent;
    if (m_view) attachedBoxes()[m_view->boxWindow()] = this;
}

void CCheckableGroupBox::setStyle(int style) {
    if (!m_view) return;
    if (style == STYLE_CHECKBOX || style == STYLE_RADIO) {
        // The button keeps the style it was first made with; a later call with the other style
        // only shows it again.
        if (!m_button) {
            int width = 0, height = 0;
            const std::string caption = m_view->caption();
            m_view->captionExtent(width, height);
            const UiRect box = m_view->boxRect();
            UiRect rect;
            rect.left = box.left + 5;
            rect.top = box.top;
            // For a caption 80 wide in a box whose left is 10, the button runs from 15 to 125.
            rect.right = rect.left + width + 30;
            rect.bottom = rect.top + height;
            m_button = m_view->createButton(style, caption, rect);
            m_buttonStyle = style;
        }
        m_view->showButton(true);
    } else {
        // The button is hidden, not destroyed, so its check state goes on deciding for the
        // controls. The view gets both calls even when no button was ever made.
        m_view->showButton(false);
        m_view->repaintButton();
    }
}

int CCheckableGroupBox::getCheck() {
    if (!m_view || !m_button) return -1;
    return m_view->buttonCheck();
}

void CCheckableGroupBox::setCheck(int state) {
    if (!m_view || !m_button) return;
    m_view->setButtonCheck(state);
    // A check set by the program updates the controls but does not notify the parent, unlike a
    // click.
    updateControls();
}

void CCheckableGroupBox::showButton(bool visible) {
    if (m_view && m_button) m_view->showButton(visible);
}

void CCheckableGroupBox::onEnable(bool enabled) {
    if (!m_view) return;
    // The button is switched first because updateControls reads its enabled state.
    if (m_button) m_view->enableButton(enabled);
    updateControls();
}

void CCheckableGroupBox::onSetFocus() {
    if (m_view && m_button) m_view->focusButton();
}

void CCheckableGroupBox::onButtonClicked() {
    if (!m_view) return;
    updateControls();
    // The clicked button's own check is not set here; only the others in the group are cleared.
    // Group ids start at 0, so boxes never given one form a single group. setCheck also switches
    // off what lies over each cleared box, or on if that box is inverted.
    if (m_buttonStyle == STYLE_RADIO && m_parent) {
        for (UiWindow child : m_parent->children()) {
            CCheckableGroupBox* other = fromWindow(child);
            if (other && other != this && other->m_groupId == m_groupId) other->setCheck(0);
        }
    }
    // The parent hears of the click last, when the checks and the controls are already up to date.
    m_view->notifyParent(m_view->boxId());
}

void CCheckableGroupBox::updateControls() {
    if (!m_view || !m_parent) return;
    const int state = getCheck();
    const bool buttonOn = m_button && m_view->buttonEnabled();
    // A missing or disabled button switches the controls off in either mode, and so does a check
    // state other than 0 or 1.
    const bool on = buttonOn && ((!enableWhenUnchecked && state == 1) || (enableWhenUnchecked && state == 0));
    const UiWindow self = m_view->boxWindow();
    const UiRect box = m_view->boxRect();
    std::vector<CCheckableGroupBox*> nested;
    for (UiWindow child : m_parent->children()) {
        // The caption button lies over the box as well; disabling it with the rest would leave an
        // unchecked box that can't be checked again.
        if (child == self || child == m_button) continue;
        if (!liesOverBox(m_parent->rectOf(child), box)) continue;
        // Nested boxes wait until the loop is over, because it gives their controls the outer
        // state too and would undo theirs.
        if (CCheckableGroupBox* inner = fromWindow(child)) nested.push_back(inner);
        m_parent->enable(child, on);
    }
    // A nested box's own controls follow that box's own check.
    for (CCheckableGroupBox* inner : nested) {
        if (inner->m_button) inner->m_view->enableButton(on);
        // Setting the same check again is meant only to run the inner box's updateControls. For a
        // box wholly inside this one the recursion does not come back: this box covers it, so
        // liesOverBox rejects it.
        inner->setCheck(inner->getCheck());
    }
}

// ---------------------------------------------------------------------------
// CheckFrame

void CheckFrame::attach(IDialogControls& dialog, int frameId) {
    m_dialog = &dialog;
    // Cleared before the search, so a missing frame does not keep the controls of an earlier one.
    m_controls.clear();
    m_frame = dialog.findControl(frameId);
    if (!m_frame) {
        CoreRef core;
        core->getPromptRouter()->showMessage("Unable to find frame control", XPROMPT_ERROR);
        return;
    }
    m_frameRect = dialog.rectOf(m_frame);
    // Membership is settled once, from the rectangles at this moment; controls moved or created
    // later are not taken in or dropped.
    for (UiWindow window : dialog.descendants())
        if (window != m_frame && liesWithinFrame(dialog.rectOf(window), m_frameRect)) m_controls.push_back(window);
}

void CheckFrame::enable(bool enabled) {
    if (!m_dialog || !m_frame) return;
    m_dialog->enable(m_frame, enabled);
    for (UiWindow window : m_controls) m_dialog->enable(window, enabled);
}

void CheckFrame::show(bool controlsVisible, int frameVisible) {
    if (!m_dialog || !m_frame) return;
    // Controls and frame are separate choices: show(false, 1) leaves an empty frame standing.
    for (UiWindow window : m_controls) m_dialog->show(window, controlsVisible);
    if (frameVisible != -1) m_dialog->show(m_frame, frameVisible != 0);
}

void CheckFrame::moveTo(int y) {
    if (!m_dialog || !m_frame) return;
    // Measured from where the frame stands now, so that a second move keeps
    // the controls with their frame.
    UiRect frame = m_dialog->rectOf(m_frame);
    // With the frame's top at 40 and y at 100, delta is 60, and a control at 55 goes to 115, still
    // 15 below the frame's top.
    const int delta = y - frame.top;
    for (UiWindow window : m_controls) {
        UiRect r = m_dialog->rectOf(window);
        // The height is taken before top changes, since bottom is rebuilt from it.
        const int height = r.height();
        r.top += delta;
        r.bottom = r.top + height;
        m_dialog->place(window, r);
    }
    const int height = frame.height();
    frame.top = y;
    frame.bottom = y + height;
    m_dialog->place(m_frame, frame);
}

bool CheckFrame::isEnabled() {
    if (!m_dialog || !m_frame) return false;
    // The frame answers for the whole group; a control switched on its own does not show here.
    return m_dialog->isEnabled(m_frame);
}
