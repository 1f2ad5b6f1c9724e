// The Pella emulator's event dialog "Trace and Event System": the user
// edits the single trigger event of the Pella emulator and switches the
// event system on or off. The main frame runs it modally when the
// emulator's events are supported and the CPU family is 2, and reads the
// changed flag afterwards (to have the debugger send the events); the
// dialog never talks to the emulator itself.
//
// PellaIceEventDlg is the presenter: it works on a copy of event 0
// (PellaIceEventCopy), shows it in the view and on OK writes it back when
// something differs. The view is the dialog window; it addresses controls
// and frame groups by the ids of the dialog template (PellaIceEventIds), a
// frame group being a frame control with every control lying inside it.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iceevent.h"

namespace PellaIceEventIds {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kEnable = 1366;   // check box "Enable event system"
constexpr int kArea = 1368;     // frame of the condition and action area
constexpr int kPcCheck = 1278;  // "Program Counter:"
constexpr int kPcFrame = 1302;
constexpr int kPcData = 1248;
constexpr int kPcMask = 1249;
constexpr int kPortChecks[5] = {1386, 1387, 1388, 1389, 1390};
constexpr int kPortOuterFrames[5] = {1006, 1007, 1008, 1009, 1013};
constexpr int kPortInnerFrames[5] = {1391, 1392, 1397, 1408, 1414};
constexpr int kPortData[5] = {1393, 1395, 1398, 1409, 1415};
constexpr int kPortMasks[5] = {1394, 1396, 1406, 1410, 1416};
constexpr int kPortAnds[5] = {1402, 1403, 1404, 1407, 1413};
constexpr int kTriggerCheck = 1277;  // "Trigger In"
constexpr int kTriggerAnd = 1350;
constexpr int kTriggerFrame = 1010;  // the trigger-input row
constexpr int kTriggerValueFrame = 1312;
constexpr int kTrigger0 = 1411;
constexpr int kTrigger1 = 1412;
constexpr int kBreak = 1289;           // "Break"
constexpr int kBufferPosition = 1399;  // "Event Position in Buffer"
constexpr int kLimitFrame = 1012;
constexpr int kSlider = 1400;     // buffer limit, 0 to 64, tick every 4
constexpr int kSizeLabel = 1011;  // "%dK", moves with the thumb
constexpr int kResetEvent = 1385;
}  // namespace PellaIceEventIds

class IPellaIceEventView {
public:
    virtual ~IPellaIceEventView() = default;
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual std::string getText(int id) const = 0;
    virtual void setText(int id, const std::string& text) = 0;
    virtual void showControl(int id, bool shown) = 0;
    // Frame groups: the frame and its controls together.
    virtual void enableFrame(int frameId, bool enabled) = 0;
    // frameShown -1 leaves the frame itself as it is.
    virtual void showFrame(int frameId, bool controlsShown, int frameShown) = 0;
    virtual int frameTop(int frameId) const = 0;
    // The frame to that vertical position, its controls by the same distance.
    virtual void moveFrameTo(int frameId, int top) = 0;
    virtual int sliderPosition() const = 0;
    virtual void setSliderPosition(int position) = 0;
    virtual void setSliderRange(int low, int high) = 0;
    virtual void setSliderTickFrequency(int every) = 0;
    // The size label's left edge to the thumb's, size and height kept.
    virtual void placeSizeLabelAtThumb() = 0;
    // Closes the dialog with the button's id.
    virtual void endDialog(int result) = 0;
};

class PellaIceEventCopy {
public:
    // Condition bits: 0 the program counter, 1 to 5 the CPU's ports in their
    // order, 6 the trigger input.
    std::bitset<7> conditions;
    IceEventBytes data;
    IceEventBytes mask;
    // The action choice as two complementary bits: 0 Break, 1 the event
    // position in the buffer.
    std::bitset<2> action;
    std::uint16_t bufferLimit = 0;

    PellaIceEventCopy() { reset(); }
    // Zero data and mask, no condition, Break, limit 0.
    void reset();
    bool isBreak() const { return action.test(0); }
    void setBreak(bool on) {
        action.set(0, on);
        action.set(1, !on);
    }
    // The event's bytes, the conditions its mask sets and its action.
    void loadFrom(const IIceEvent& event, const std::vector<std::string>& ports);
};

class PellaIceEventDlg {
public:
    explicit PellaIceEventDlg(IPellaIceEventView& view);
    ~PellaIceEventDlg();
    PellaIceEventDlg(const PellaIceEventDlg&) = delete;
    PellaIceEventDlg& operator=(const PellaIceEventDlg&) = delete;

    void OnInitDialog();
    void OnOK();
    // Closes without writing anything.
    void OnCancel();

    // A click of a button or check box, by its id.
    void onCommand(int id);
    // An edit losing the focus.
    void onKillFocus(int id);
    // The slider moved.
    void onHScroll();

    void fillMaskFromData(int dataId, int maskId);
    void updateAndLabels();
    void enableLimitFrame();
    void updateSizeLabel();
    void applyEnableState();
    static std::string hexFormat(int digits);
    void showEventCopy();
    void readControls();
    void isChanged();

    // Read by the main frame after the dialog closed.
    bool changed() const { return m_changed; }
    const PellaIceEventCopy* eventCopy() const { return m_copy.get(); }
    bool editedEnable() const { return m_enable; }
    const std::vector<std::string>& ports() const { return m_ports; }

private:
    void onProgramCounter();
    void onPort(int group);
    void onTriggerIn();
    void setTriggerValue(int value);
    int portCount() const;

    IPellaIceEventView& m_view;
    std::unique_ptr<PellaIceEventCopy> m_copy;
    bool m_enable = false;
    int m_triggerValue = 0;
    bool m_changed = false;
    std::vector<std::string> m_ports;
};
