// ButtonEx, the push button that shows an icon, lights up while the pointer
// is over it, can be flat and carries its own tool tip; and StaticCtrl, a
// static text on a background colour of its own.
//
// Dialogs put them over their own controls (the CPU frequency list's icon
// buttons, the project settings' notice line). The presenters decide what a
// button looks like in each state (ButtonEx::drawItem gives the plan: frame,
// icon place, text place and colour); the window layer draws that plan with
// the system's colours.
#pragma once
#include <cstdint>
#include <string>

#include "progressdlg.h"  // UiRect

// Button styles that place the caption (the window layer gives its own
// alignment in these terms).
enum : unsigned {
    BS_LEFT = 0x100,
    BS_RIGHT = 0x200,
    BS_CENTER = 0x300,
    BS_TOP = 0x400,
    BS_BOTTOM = 0x800,
    BS_VCENTER = 0xC00,
};
// Text format of a caption.
enum : unsigned {
    DT_LEFT = 0x0,
    DT_TOP = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x20,
};
// The extended style bit that makes the shell's owner-drawn controls flat.
enum : unsigned { WS_EX_TRANSPARENT = 0x20 };

// One drawing of a ButtonEx.
struct ButtonExPaint {
    enum class Frame {
        Push,         // the system's push-button frame
        PushPressed,  // the same, drawn pushed
        FlatSunken,   // thin sunken edge, no face
        FlatRaised,   // thin raised edge
        None,         // flat and idle: nothing
    };
    // The colour of the caption, one of the system's.
    enum class TextColour { ButtonShadow, ButtonText, WindowText };

    Frame frame = Frame::Push;
    bool drawIcon = false;
    UiRect iconRect;
    bool iconGreyed = false;
    bool drawText = false;
    UiRect textRect;
    TextColour textColour = TextColour::WindowText;
    unsigned textFormat = DT_SINGLELINE;
};

// What the button needs of its window.
class IButtonExView {
public:
    virtual ~IButtonExView() = default;
    virtual void repaint() = 0;
    // Asks to be told once the pointer leaves the button.
    virtual void trackMouseLeave() = 0;
    // The program's icon of the id and its size; false when there is none.
    virtual bool loadIcon(int resourceId, int& width, int& height) = 0;
    // The tool tip's text and whether it shows.
    virtual void setToolTip(const std::string& text, bool active) = 0;
};

class ButtonEx {
public:
    ButtonEx() = default;

    void setView(IButtonExView* view) { m_view = view; }
    // When attached to the dialog's control: the caption's alignment from
    // the button's style; the extended style's transparent bit makes it flat.
    void preSubclassWindow(unsigned style, unsigned exStyle = 0);
    // The plan of one drawing of the item rectangle.
    ButtonExPaint drawItem(const UiRect& item, const std::string& caption, bool selected, bool focused, bool disabled);
    // 0 with the icon kept, 1 when the id has none (the button then has no
    // icon).
    int setIcon(int resourceId);
    // A null text does nothing; the tool tip is made on first use and keeps
    // one tool.
    void setToolTip(const char* text, bool activate);

    // Pointer tracking: the pointer moved (over this button or another
    // window; with the left button held or not), and it left.
    void onMouseMove(bool overThisButton, bool leftButtonDown);
    void onMouseLeave();

    bool isHovered() const { return m_hovered; }
    bool isFlat() const { return m_flat; }
    bool hasIcon() const { return m_iconId != 0; }
    int iconId() const { return m_iconId; }
    int iconWidth() const { return m_iconWidth; }
    int iconHeight() const { return m_iconHeight; }
    unsigned textFormat() const { return m_textFormat; }
    bool hasToolTip() const { return m_toolTipMade; }
    int toolCount() const { return m_toolAdded ? 1 : 0; }
    const std::string& toolTipText() const { return m_toolTipText; }
    bool toolTipActive() const { return m_toolTipActive; }

private:
    void leaveHover();

    IButtonExView* m_view = nullptr;
    bool m_toolTipMade = false;
    bool m_toolAdded = false;
    std::string m_toolTipText;
    bool m_toolTipActive = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_hovered = false;
    int m_iconId = 0;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    unsigned m_textFormat = DT_SINGLELINE;
    bool m_flat = false;
};

// The colour a StaticCtrl paints behind itself and its text.
class StaticCtrl {
public:
    StaticCtrl() = default;
    // 0x00BBGGRR; replaces the background (the system's window colour until
    // then).
    void setBackgroundColor(uint32_t colour);
    bool hasOwnColour() const { return m_ownColour; }
    uint32_t backgroundColour() const { return m_colour; }

private:
    bool m_ownColour = false;
    uint32_t m_colour = 0;
};

// Red, green and blue as 0x00BBGGRR.
inline uint32_t rgbColour(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
