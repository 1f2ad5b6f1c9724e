// The trigger-event dialogs of the two emulators as windows: the controls
// of their templates laid out in dialog units, the frame groups their
// presenters enable, hide and move (a frame with every control lying inside
// it), and the main frame's makers for Tools > Trace and Event System.
#pragma once
#include <wx/dialog.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checkgroup.h"
#include "controlswx.h"
#include "pellaiceeventdlg.h"
#include "tirraiceeventdlg.h"

class wxButton;
class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxSlider;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class BitEditWindow;

// What both windows share: the template's controls placed in dialog units
// (boxes, texts and buttons never smaller than the toolkit needs for their
// captions), the frame groups by the frame's id, and the plain accessors of
// a control by its id.
class EventDialogWindow : public wxDialog {
public:
    // The frame group of the frame id, collected the first time it is asked.
    CheckFrame& frame(int frameId);

protected:
    // A dialog of that client size in dialog units.
    EventDialogWindow(wxWindow* parent, int width, int height);

    wxPoint at(int x, int y);
    wxSize size(int width, int height);
    wxSize sizeAt(int x, int y, int width, int height);
    wxStaticBox* addBox(int id, int x, int y, int width, int height, bool visible);
    wxStaticText* addLabel(int id, const std::string& text, int x, int y, int width, long style = 0);
    wxCheckBox* addCheck(int id, const std::string& text, int x, int y, int width);
    wxRadioButton* addRadio(int id, const std::string& text, int x, int y, int width, long style = 0);
    wxTextCtrl* addEdit(int id, int x, int y, int width, int height, int maxLength);
    wxButton* addButton(int id, const std::string& text, int x, int y, int width, int height, long style = 0);

    bool checkedOf(int id) const;
    // A radio button is cleared by checking another of its group.
    void checkControl(int id, bool checked);
    std::string textOf(int id) const;
    void putText(int id, const std::string& text);
    void showById(int id, bool shown);
    void closeWith(bool ok);

    WxDialogControls m_controls{this};

private:
    std::map<int, std::unique_ptr<CheckFrame>> m_frames;
};

class PellaIceEventWindow : public EventDialogWindow, public IPellaIceEventView {
public:
    explicit PellaIceEventWindow(wxWindow* parent);
    PellaIceEventDlg& presenter() { return m_presenter; }

    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    std::string getText(int id) const override;
    void setText(int id, const std::string& text) override;
    void showControl(int id, bool shown) override;
    void enableFrame(int frameId, bool enabled) override;
    void showFrame(int frameId, bool controlsShown, int frameShown) override;
    int frameTop(int frameId) const override;
    void moveFrameTo(int frameId, int top) override;
    int sliderPosition() const override;
    void setSliderPosition(int position) override;
    void setSliderRange(int low, int high) override;
    void setSliderTickFrequency(int every) override;
    void placeSizeLabelAtThumb() override;
    void endDialog(int result) override;

private:
    void build();

    wxSlider* m_slider = nullptr;
    PellaIceEventDlg m_presenter{*this};
};

class TirraIceEventWindow : public EventDialogWindow, public ITirraIceEventDlgView {
public:
    explicit TirraIceEventWindow(wxWindow* parent);
    TirraIceEventDlg& presenter() { return m_presenter; }
    // The frames of the template (the editor, the six hidden ones), in the
    // order they are listed.
    static const std::vector<int>& frameIds();

    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    std::string getText(int id) const override;
    void setText(int id, const std::string& text) override;
    void showControl(int id, bool shown) override;
    void enableControl(int id, bool enabled) override;
    void enableFrame(int frameId, bool enabled) override;
    void addListItem(const std::string& text, int data) override;
    void selectListItem(int position) override;
    int selectedListData() const override;
    UiRect windowRect() const override;
    UiRect controlRect(int id) const override;
    void setWindowHeight(int height) override;
    void endDialog(int result) override;

private:
    void build();

    wxListBox* m_list = nullptr;
    // Controls hidden because the window was made too short for them.
    std::set<wxWindow*> m_belowEdge;
    TirraIceEventDlg m_presenter{*this};
};

// Registers the makers of the trigger-event dialogs with the main frame.
void installEventDialogs();
