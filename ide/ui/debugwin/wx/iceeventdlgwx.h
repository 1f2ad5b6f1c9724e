// The trigger-event dialog of the Pella emulator as a window: the controls
// of its template laid out in dialog units, the frame groups its presenter
// enables, hides and moves (a frame with every control lying inside it),
// and the main frame's maker for Tools > Trace and Event System.
#pragma once
#include <wx/dialog.h>

#include <map>
#include <memory>
#include <string>

#include "checkgroup.h"
#include "controlswx.h"
#include "pellaiceeventdlg.h"

class wxSlider;

class PellaIceEventWindow : public wxDialog, public IPellaIceEventView {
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
    CheckFrame& frame(int frameId);

    WxDialogControls m_controls{this};
    std::map<int, std::unique_ptr<CheckFrame>> m_frames;
    wxSlider* m_slider = nullptr;
    PellaIceEventDlg m_presenter{*this};
};

// Registers the makers of the trigger-event dialogs with the main frame.
void installEventDialogs();
