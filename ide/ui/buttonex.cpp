// The hover button's states and drawing plan, and the coloured static.
#include "buttonex.h"

void ButtonEx::preSubclassWindow(unsigned style, unsigned exStyle) {
    m_textFormat = DT_SINGLELINE;
    // BS_CENTER is both a value and the mask of the two side bits, so both bits or neither mean
    // centred; BS_VCENTER works the same way. Style 0x900 gives BS_LEFT and BS_BOTTOM, hence the
    // format 0x20 | 0x0 | 0x8 = 0x28.
    switch (style & BS_CENTER) {
        case BS_LEFT: m_textFormat |= DT_LEFT; break;
        case BS_RIGHT: m_textFormat |= DT_RIGHT; break;
        default: m_textFormat |= DT_CENTER; break;
    }
    switch (style & BS_VCENTER) {
        case BS_TOP: m_textFormat |= DT_TOP; break;
        case BS_BOTTOM: m_textFormat |= DT_BOTTOM; break;
        default: m_textFormat |= DT_VCENTER; break;
    }
    m_flat = (exStyle & WS_EX_TRANSPARENT) != 0;
}

// Pressed and focused are taken from the caller on each drawing, while the hover state comes from
// the pointer tracking.
ButtonExPaint ButtonEx::drawItem(const UiRect& item, const std::string& caption, bool selected, bool focused,
                                 bool disabled) {
    m_pressed = selected;
    m_focused = focused;
    ButtonExPaint paint;
    paint.textFormat = m_textFormat;
    // Only a flat button shows hovering in its frame, and being pressed outranks it.
    if (!m_flat) paint.frame = m_pressed ? ButtonExPaint::Frame::PushPressed : ButtonExPaint::Frame::Push;
    else if (m_pressed) paint.frame = ButtonExPaint::Frame::FlatSunken;
    else if (m_hovered) paint.frame = ButtonExPaint::Frame::FlatRaised;
    else paint.frame = ButtonExPaint::Frame::None;

    paint.textRect = item;
    if (m_iconId != 0) {
        paint.drawIcon = true;
        paint.iconGreyed = disabled;
        UiRect icon;
        if (!caption.empty()) {
            // The text starts where the icon ends: with the item's left at 10 and an icon 16 wide,
            // the icon spans 13 to 29 and the text begins at 29.
            icon.left = item.left + 3;
            paint.textRect.left = item.left + m_iconWidth + 3;
        } else {
            // An icon alone is centred: 16 wide in an item of 40, it starts 12 from the left.
            icon.left = item.left + (item.width() - m_iconWidth) / 2;
        }
        icon.top = item.top + (item.height() - m_iconHeight) / 2;
        icon.right = icon.left + m_iconWidth;
        icon.bottom = icon.top + m_iconHeight;
        paint.iconRect = icon;
    }
    if (!caption.empty()) {
        paint.drawText = true;
        // Disabled is tested first, so a hovered or focused button still gets the grey caption
        // while it is disabled.
        if (disabled) paint.textColour = ButtonExPaint::TextColour::ButtonShadow;
        else if (m_hovered || m_pressed || m_focused) paint.textColour = ButtonExPaint::TextColour::ButtonText;
        else paint.textColour = ButtonExPaint::TextColour::WindowText;
    }
    return paint;
}

int ButtonEx::setIcon(int resourceId) {
    int width = 0, height = 0;
    // A failed load also drops the icon set before, and without a view the call always fails.
    if (!m_view || !m_view->loadIcon(resourceId, width, height)) {
        m_iconId = 0;
        m_iconWidth = m_iconHeight = 0;
        if (m_view) m_view->repaint();
        return 1;
    }
    m_iconId = resourceId;
    m_iconWidth = width;
    m_iconHeight = height;
    m_view->repaint();
    return 0;
}

void ButtonEx::setToolTip(const char* text, bool activate) {
    // Returning here leaves an earlier tip's text and its active state as they were.
    if (!text) return;
    m_toolTipMade = true;
    m_toolAdded = true;
    m_toolTipText = text;
    m_toolTipActive = activate;
    if (m_view) m_view->setToolTip(m_toolTipText, m_toolTipActive);
}

void ButtonEx::onMouseMove(bool overThisButton, bool leftButtonDown) {
    // A drag that began elsewhere does not light the button up.
    if (leftButtonDown && !m_hovered) return;
    if (overThisButton) {
        // Moves keep coming while the pointer is over the button; the test limits the repaint and
        // the leave request to the first one.
        if (!m_hovered) {
            m_hovered = true;
            if (m_view) {
                m_view->repaint();
                m_view->trackMouseLeave();
            }
        }
    } else {
        leaveHover();
    }
}

void ButtonEx::onMouseLeave() { leaveHover(); }

void ButtonEx::leaveHover() {
    // Both a move off the button and the leave message end here, so the second of them must not
    // repaint again.
    if (!m_hovered) return;
    m_hovered = false;
    if (m_view) m_view->repaint();
}

void StaticCtrl::setBackgroundColor(uint32_t colour) {
    // A separate flag is needed because 0 is a valid colour, black.
    m_ownColour = true;
    m_colour = colour;
}
