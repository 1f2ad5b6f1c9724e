// The wx windows of the shell's small controls: the hover button, the
// coloured static, the checkable group box (a wxStaticBox whose label is a
// check box or radio button) and the dialog's controls as the group helpers
// see them.
#pragma once
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

#include <memory>

#include "buttonex.h"
#include "checkgroup.h"

// A dialog's controls for CheckFrame and CCheckableGroupBox: the windows
// below the dialog, rectangles in its client coordinates. The children of a
// static box count as the dialog's own (wx puts a box's controls inside it).
class WxDialogControls : public IDialogControls {
public:
    explicit WxDialogControls(wxWindow* dialog) : m_dialog(dialog) {}
    UiWindow findControl(int id) override;
    std::vector<UiWindow> children() override;
    std::vector<UiWindow> descendants() override;
    UiRect rectOf(UiWindow window) override;
    int idOf(UiWindow window) override;
    void enable(UiWindow window, bool enabled) override;
    bool isEnabled(UiWindow window) override;
    void show(UiWindow window, bool visible) override;
    void place(UiWindow window, const UiRect& rect) override;

    static wxWindow* windowOf(UiWindow window) { return static_cast<wxWindow*>(window); }

private:
    wxWindow* m_dialog;
};

// The hover button. wxBU_LEFT, wxBU_RIGHT, wxBU_TOP and wxBU_BOTTOM place
// the caption; wxTRANSPARENT_WINDOW makes it flat. A click sends wxEVT_BUTTON
// with its id.
class ButtonExWindow : public wxControl, public IButtonExView {
public:
    ButtonExWindow(wxWindow* parent, int id, const wxString& label, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);
    ButtonEx& presenter() { return m_button; }
    int setIcon(int resourceId) { return m_button.setIcon(resourceId); }
    void setToolTip(const char* text, bool activate) { m_button.setToolTip(text, activate); }

    void repaint() override { Refresh(); }
    void trackMouseLeave() override {}
    bool loadIcon(int resourceId, int& width, int& height) override;
    void setToolTip(const std::string& text, bool active) override;
    bool AcceptsFocus() const override { return true; }

private:
    wxSize DoGetBestSize() const override;
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void click();

    ButtonEx m_button;
    bool m_held = false;
    bool m_heldInside = false;
};

// A static text on a background colour of its own.
class StaticCtrlWindow : public wxControl {
public:
    StaticCtrlWindow(wxWindow* parent, int id, const wxString& label, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxALIGN_LEFT);
    // 0x00BBGGRR, as the presenter keeps it.
    void setBackgroundColor(uint32_t colour);
    StaticCtrl& presenter() { return m_static; }

private:
    wxSize DoGetBestSize() const override;
    void onPaint(wxPaintEvent& event);
    StaticCtrl m_static;
};

// A group box whose caption is a check box (or a radio button), switching
// the controls over it.
class CheckableGroupBoxWindow : public ICheckableGroupBoxView {
public:
    CheckableGroupBoxWindow(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                            const wxSize& size, bool radio = false);
    ~CheckableGroupBoxWindow() override;
    CCheckableGroupBox& box() { return m_presenter; }
    wxStaticBox* staticBox() const { return m_box; }
    wxWindow* button() const { return m_button; }
    // Enables the box: its button and the controls over it follow.
    void enable(bool enabled);

    UiWindow boxWindow() override { return m_box; }
    int boxId() override { return m_box->GetId(); }
    UiRect boxRect() override;
    std::string caption() override;
    void captionExtent(int& width, int& height) override;
    UiWindow createButton(int style, const std::string& caption, const UiRect& rect) override;
    void showButton(bool visible) override;
    void repaintButton() override;
    int buttonCheck() override;
    void setButtonCheck(int state) override;
    bool buttonEnabled() override;
    void enableButton(bool enabled) override;
    void focusButton() override;
    void notifyParent(int boxId) override;

private:
    WxDialogControls m_parentControls;
    wxCheckBox* m_check = nullptr;
    wxRadioButton* m_radio = nullptr;
    wxWindow* m_button = nullptr;
    wxStaticBox* m_box = nullptr;
    wxString m_caption;
    CCheckableGroupBox m_presenter;
};

// 0x00BBGGRR as a wx colour and back.
wxColour wxColourOf(uint32_t colour);
uint32_t colourValueOf(const wxColour& colour);
