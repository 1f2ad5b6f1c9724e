// Groups of a dialog's controls that switch on and off together.
//
// CCheckableGroupBox puts a check box (or radio button) into a group box's
// caption and enables the controls that lie over the box only while it is
// checked (or, inverted, while it is unchecked). CheckFrame takes one frame
// control of a dialog and every control that lies wholly inside it as one
// group to enable, show, hide and move together.
//
// Both work on the dialog's own controls through IDialogControls, which the
// window layer implements over its dialog (and tests over rectangles), so
// the rules of which control belongs where are plain code: the two
// rectangle rules below are pure functions.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "progressdlg.h"  // UiRect

// A window of the dialog, as the window layer names it.
using UiWindow = void*;

// Which controls a group helper sees of a dialog. Rectangles are in the
// dialog's client coordinates.
class IDialogControls {
public:
    virtual ~IDialogControls() = default;
    // The control with the id, or null.
    virtual UiWindow findControl(int id) = 0;
    // The dialog's direct children, in window order.
    virtual std::vector<UiWindow> children() = 0;
    // Every window below the dialog (children, their children, ...).
    virtual std::vector<UiWindow> descendants() = 0;
    virtual UiRect rectOf(UiWindow window) = 0;
    virtual int idOf(UiWindow window) = 0;
    virtual void enable(UiWindow window, bool enabled) = 0;
    virtual bool isEnabled(UiWindow window) = 0;
    virtual void show(UiWindow window, bool visible) = 0;
    virtual void place(UiWindow window, const UiRect& rect) = 0;
};

// A point lies in a rectangle when left <= x < right and top <= y < bottom:
// the right and bottom edges are outside.
bool pointInRect(const UiRect& rect, int x, int y);
// The common part of two rectangles; false (and an empty rectangle) when
// they do not meet.
bool intersectRects(const UiRect& a, const UiRect& b, UiRect& common);
// A control belongs to a frame when all four corners of its rectangle lie
// in the frame's rectangle (so a right edge on the frame's right edge is
// outside).
bool liesWithinFrame(const UiRect& control, const UiRect& frame);
// A control lies over a group box when their rectangles meet, unless the
// common part is the whole box (a window that covers the box, such as an
// enclosing frame).
bool liesOverBox(const UiRect& control, const UiRect& box);

// The box's own window and its caption button, as the window layer makes
// them.
class ICheckableGroupBoxView {
public:
    virtual ~ICheckableGroupBoxView() = default;
    // The group box window itself and its control id.
    virtual UiWindow boxWindow() = 0;
    virtual int boxId() = 0;
    virtual UiRect boxRect() = 0;
    virtual std::string caption() = 0;
    // Width and height of the caption text in the box's font.
    virtual void captionExtent(int& width, int& height) = 0;
    // Creates the caption button (style 3 check box, 9 radio button) in the
    // rectangle (dialog coordinates), with the box's font, shown.
    virtual UiWindow createButton(int style, const std::string& caption, const UiRect& rect) = 0;
    virtual void showButton(bool visible) = 0;
    virtual void repaintButton() = 0;
    virtual int buttonCheck() = 0;
    virtual void setButtonCheck(int state) = 0;
    virtual bool buttonEnabled() = 0;
    virtual void enableButton(bool enabled) = 0;
    virtual void focusButton() = 0;
    // The group box tells its parent it was clicked (a click command with
    // the box's id).
    virtual void notifyParent(int boxId) = 0;
};

class CCheckableGroupBox {
public:
    enum : int { STYLE_CHECKBOX = 3, STYLE_RADIO = 9, BUTTON_ID = 0xFFFF };

    CCheckableGroupBox() = default;
    ~CCheckableGroupBox();
    CCheckableGroupBox(const CCheckableGroupBox&) = delete;
    CCheckableGroupBox& operator=(const CCheckableGroupBox&) = delete;

    // Subclasses the template's box: the view and the dialog it lies in.
    void attach(ICheckableGroupBoxView* view, IDialogControls* parent);

    // 3 or 9 makes the caption button (once); any other style hides it.
    void setStyle(int style);
    // The caption button's check state; -1 without one.
    int getCheck();
    void setCheck(int state);
    void setGroupId(int id) { m_groupId = id; }
    int getGroupId() const { return m_groupId; }
    void showButton(bool visible);

    // Messages of the group box: its enabling, the focus, a click of the
    // caption button.
    void onEnable(bool enabled);
    void onSetFocus();
    void onButtonClicked();

    // Inverts the rule for the controls over the box.
    bool enableWhenUnchecked = false;

    // The box whose window this is, among those attached; null for others.
    static CCheckableGroupBox* fromWindow(UiWindow window);

private:
    void updateControls();

    ICheckableGroupBoxView* m_view = nullptr;
    IDialogControls* m_parent = nullptr;
    UiWindow m_button = nullptr;
    int m_buttonStyle = 0;
    int m_groupId = 0;
};

class CheckFrame {
public:
    CheckFrame() = default;
    virtual ~CheckFrame() = default;

    // Collects the frame's controls; a missing frame is reported ("Unable to
    // find frame control") and leaves the group empty.
    void attach(IDialogControls& dialog, int frameId);
    virtual void enable(bool enabled);
    // Shows or hides the controls; then the frame, unless frameVisible is -1.
    virtual void show(bool controlsVisible, int frameVisible);
    // Moves the group so that the frame's top is at y.
    virtual void moveTo(int y);
    virtual bool isEnabled();

    // The controls of the group, in the order the dialog lists them.
    const std::vector<UiWindow>& controls() const { return m_controls; }

private:
    IDialogControls* m_dialog = nullptr;
    UiWindow m_frame = nullptr;
    UiRect m_frameRect;
    std::vector<UiWindow> m_controls;
};
