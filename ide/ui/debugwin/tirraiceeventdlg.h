// The Tirra emulator's event dialog "Trace and Event System": the user
// edits the four trigger events of the in-circuit emulator of CPU family 0
// and the event system's two switches. A trigger event is a condition on
// the emulator's trace bus (program counter, register address and data,
// register read and write, the flags, the trigger input) and the actions
// that follow a match (trace on, off or while true, break, a trigger-output
// toggle or pulse, arming the next event). The main frame runs the dialog
// modally and, when OK reports a change, sends the events to a stopped
// target; the dialog itself never talks to the emulator.
//
// TirraIceEventDlg is the presenter: it edits one working copy per event
// (TirraIceEventView) and writes them into the event list only on OK. The
// view is the dialog window; it addresses controls and frame groups by the
// ids of the dialog template (TirraIceEventIds), a frame group being a
// frame control with every control lying inside it.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "iceevent.h"
#include "progressdlg.h"  // UiRect

namespace TirraIceEventIds {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kEnable = 1366;       // "Enable event system"
constexpr int kBreakOnFull = 1099;  // "Break when trace buffer is full"
constexpr int kEventList = 1245;    // "Event 0" ... with the event's index as item data
constexpr int kEditor = 1368;       // frame of the event editor
// Conditions.
constexpr int kPcCheck = 1278;
constexpr int kPcValue = 1248;
constexpr int kPcMask = 1249;
constexpr int kPcFrame = 1302;
constexpr int kAddressCheck = 1281;
constexpr int kAddressValue = 1250;
constexpr int kAddressMask = 1251;
constexpr int kAddressFrame = 1303;
constexpr int kDataCheck = 1280;
constexpr int kDataValue = 1252;
constexpr int kDataMask = 1253;
constexpr int kDataFrame = 1304;
constexpr int kReadCheck = 1300;
constexpr int kWriteCheck = 1310;
constexpr int kFlagsCheck = 1282;
constexpr int kFlagsFrame = 1298;
// The bits C, Z, S, V, D, H: their values and masks.
constexpr int kFlagValues[6] = {1331, 1333, 1335, 1337, 1339, 1341};
constexpr int kFlagMasks[6] = {1332, 1334, 1336, 1338, 1340, 1342};
constexpr int kTriggerInCheck = 1277;
constexpr int kTraceFullCheck = 1279;  // hidden and disabled: no part of the event
constexpr int kConditionAnds[6] = {1345, 1346, 1347, 1348, 1349, 1350};
// Actions.
constexpr int kTraceCheck = 1292;
constexpr int kTraceOn = 1293;
constexpr int kTraceOff = 1294;
constexpr int kTraceWhileTrue = 1295;
constexpr int kTraceFrame = 1301;
constexpr int kBreakCheck = 1289;
constexpr int kTriggerOutCheck = 1290;
constexpr int kTriggerToggle = 1296;
constexpr int kTriggerPulse = 1297;
constexpr int kTriggerOutFrame = 1299;
constexpr int kArmCheck = 1291;
constexpr int kActionAnds[3] = {1351, 1352, 1353};
// Buttons.
constexpr int kResetEvent = 1385;
constexpr int kResetAll = 1247;
constexpr int kExpand = 1308;  // ">>": the raw view
// The raw view.
constexpr int kRawData = 1305;
constexpr int kRawMask = 1306;
constexpr int kRawAction = 1309;
constexpr int kRawBinary = 1307;
constexpr int kRawUpdate = 1246;
}  // namespace TirraIceEventIds

class ITirraIceEventDlgView {
public:
    virtual ~ITirraIceEventDlgView() = default;
    virtual bool isChecked(int id) const = 0;
    // A radio button is cleared by checking another of its group.
    virtual void setChecked(int id, bool checked) = 0;
    virtual std::string getText(int id) const = 0;
    // An edit's text, or a button's or label's caption.
    virtual void setText(int id, const std::string& text) = 0;
    virtual void showControl(int id, bool shown) = 0;
    virtual void enableControl(int id, bool enabled) = 0;
    // Frame groups: the frame and its controls together.
    virtual void enableFrame(int frameId, bool enabled) = 0;
    // The event list: an item with its data; the item at a position chosen
    // (the list may sort); the chosen item's data, -1 with none.
    virtual void addListItem(const std::string& text, int data) = 0;
    virtual void selectListItem(int position) = 0;
    virtual int selectedListData() const = 0;
    // The dialog's whole window and a control, in one frame of reference
    // (the window's own rectangle takes in its title and borders).
    virtual UiRect windowRect() const = 0;
    virtual UiRect controlRect(int id) const = 0;
    // The window to that height, its place and width kept.
    virtual void setWindowHeight(int height) = 0;
    // Closes the dialog with the button's id.
    virtual void endDialog(int result) = 0;
};

// The dialog's working copy of one event.
class TirraIceEventView {
public:
    // 0 program counter, 1 register address, 2 register data, 3 register
    // read, 4 register write, 5 flags, 6 trigger in.
    enum Condition { kPc, kAddress, kData, kRead, kWrite, kFlags, kTriggerIn };
    // 0 trace, 1 break, 2 trigger out, 3 arm next event.
    enum Action { kTrace, kBreak, kTriggerOut, kArmNext };
    enum TraceMode { kOn, kOff, kWhileTrue };
    enum TriggerOutMode { kToggle, kPulse };

    std::bitset<7> conditions;
    IceEventBytes data;
    IceEventBytes mask;
    std::bitset<4> actions;
    int traceMode = kOn;
    int triggerOutMode = kToggle;

    TirraIceEventView() { reset(); }
    // Six zero bytes of data and of mask, nothing chosen.
    void reset();
    // The event's bytes, the conditions its masks and action word set, and
    // the actions of its word.
    void loadFrom(const IIceEvent& event);
    // The action word the copy stands for.
    std::int16_t actionWord() const;
};

class TirraIceEventDlg {
public:
    explicit TirraIceEventDlg(ITirraIceEventDlgView& view);
    TirraIceEventDlg(const TirraIceEventDlg&) = delete;
    TirraIceEventDlg& operator=(const TirraIceEventDlg&) = delete;

    void OnInitDialog();
    void OnOK();
    // Closes without writing anything.
    void OnCancel();

    // A click of a button, check box or radio button, by its id.
    void onCommand(int id);
    // The event list's choice changed.
    void onSelectionChange();
    // An edit losing the focus.
    void onKillFocus(int id);

    // Read by the opener after OK: 0 nothing changed, 1 the switches, 2 the
    // events, 3 both.
    int changeResult() const { return m_changeResult; }
    const std::vector<TirraIceEventView>& workingCopies() const { return m_copies; }
    int currentEvent() const { return m_current; }
    bool isExpanded() const { return m_expanded; }

    // The "%0<n>X" form of a field of that many bits (n its hexadecimal
    // digits).
    static std::string hexFormat(int width);

private:
    void showEvent(int index);
    void storeEvent(int index);
    void completeMask(int condition);
    void updateStates();
    void breakAvailability();
    void updateConnectors();
    void updateRawView();
    void applyExpansion();
    void onValueCondition(int condition);
    void onFlags();
    void onTrace();
    void onTriggerOut();
    void setTraceMode(int mode);
    void setTriggerOutMode(int mode);
    void computeChangeResult();
    bool inRange(int index) const { return index >= 0 && index < static_cast<int>(m_copies.size()); }

    ITirraIceEventDlgView& m_view;
    std::vector<TirraIceEventView> m_copies;
    int m_current = -1;
    bool m_enable = false;
    bool m_breakOnFull = false;
    int m_traceMode = TirraIceEventView::kOn;
    int m_triggerOutMode = TirraIceEventView::kToggle;
    bool m_expanded = false;
    int m_expandedHeight = 0;
    int m_collapsedHeight = 0;
    int m_changeResult = 0;
};
