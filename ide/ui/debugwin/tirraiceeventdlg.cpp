// The Tirra event dialog's presenter and its working copies.
//
// Fields are read and written where the Tirra trace frame has them, moved
// to the event's bytes (the event leaves out the frame's first two bytes).
// A field that does not fit the bytes (a bit-access failure) ends the
// condition fields of that step; the actions are still shown or stored.
#include "tirraiceeventdlg.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "bitedit.h"
#include "iceevents.h"
#include "project.h"
#include "traceutils.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xuexception.h"
#include "xustring.h"

using namespace TirraIceEventIds;

namespace {

// Field ids of the Tirra event (its trace frame's fields).
constexpr int kFieldRead = 3;
constexpr int kFieldWrite = 4;
constexpr int kFieldAddress = 5;
constexpr int kFieldData = 6;
constexpr int kFieldPc = 7;
constexpr int kFieldFlags = 8;
constexpr int kFieldFirstFlagBit = 9;  // C, Z, S, V, D, H: 9 to 14

// The three conditions with a value and a mask.
struct ValueCondition {
    // The first member is the bit in the copy's conditions, the second the field in the event's
    // bytes; the rest are control ids of the dialog.
    int condition;
    int field;
    int check, value, mask, frame;
};
// The position in this table is the n that onCommand passes to onValueCondition (0 program
// counter, 1 address, 2 data), so a reordered row needs the same change there.
constexpr ValueCondition kValueConditions[3] = {
    {TirraIceEventView::kPc, kFieldPc, kPcCheck, kPcValue, kPcMask, kPcFrame},
    {TirraIceEventView::kAddress, kFieldAddress, kAddressCheck, kAddressValue, kAddressMask, kAddressFrame},
    {TirraIceEventView::kData, kFieldData, kDataCheck, kDataValue, kDataMask, kDataFrame},
};

// The seven condition boxes in the order of the working copy's bits.
constexpr int kConditionChecks[7] = {kPcCheck,    kAddressCheck, kDataCheck,     kReadCheck,
                                     kWriteCheck, kFlagsCheck,   kTriggerInCheck};

// A box and the "AND" before it (-1: none).
struct Connector {
    int check;
    int label;
};
// Order matters: a label's visibility depends on the boxes in the rows above it, so the rows must
// follow the order in which the conditions read.
constexpr Connector kConditionConnectors[8] = {
    {kPcCheck, -1},      {kAddressCheck, 1345}, {kDataCheck, 1346},      {kReadCheck, 1347},
    {kWriteCheck, 1348}, {kFlagsCheck, 1349},   {kTriggerInCheck, 1350}, {kTraceFullCheck, -1},
};
constexpr Connector kActionConnectors[4] = {
    {kTraceCheck, -1}, {kBreakCheck, 1351}, {kTriggerOutCheck, 1352}, {kArmCheck, 1353}};

// The event position of a field.
IceFieldBits eventField(int id) {
    IceFieldBits frame{0, 0}, event{0, 0};
    TirraIceEvent::fieldBits(static_cast<std::int16_t>(id), frame);
    return copyIceEventField(event, frame);
}

// Both accessors can throw TraceUtils::Except for a field outside the bytes; the callers catch it
// around a whole group of fields, so the first failure skips the rest of that group.
std::uint32_t fieldValue(const IceEventBytes& bytes, int id) {
    const IceFieldBits f = eventField(id);
    return TraceUtils::GetFrameBits(bytes, f.first, f.second);
}

void setFieldValue(IceEventBytes& bytes, int id, std::uint32_t value) {
    const IceFieldBits f = eventField(id);
    TraceUtils::SetFrameBits(bytes, f.first, f.second, value);
}

// An edit's text as an unsigned hexadecimal number; text that does not
// read as one gives 0 (as the event's own field setters read it).
std::uint32_t hexValue(const std::string& text) { return static_cast<std::uint32_t>(XuString::parseInt(text, 16)); }

// Null when the active project is not a Project, since dynamic_cast then gives null; callers take
// that as "no project".
Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

// The event list, held for the scope.
class EventsRef {
public:
    EventsRef() : m_list(IceEvents::acquire()) {}
    ~EventsRef() { IceEvents::release(); }
    // A copy would release the list a second time for a single acquire, so copying is ruled out.
    EventsRef(const EventsRef&) = delete;
    EventsRef& operator=(const EventsRef&) = delete;
    IceEvents* operator->() const { return m_list; }

private:
    IceEvents* m_list;
};

// The list's Tirra event at the index; none for an index outside the list,
// an empty slot or an event of the other emulator left from another family.
TirraIceEvent* tirraEvent(const EventsRef& events, int index) {
    // The list reports an index or type it cannot serve by throwing; turning that into null lets
    // the loops over the events simply skip the slot.
    try {
        return events->getTirraEvent(index);
    } catch (const IceEvents::Exception&) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The working copy

void TirraIceEventView::reset() {
    // Sizes the arrays as well as clearing them, so a copy made for an empty slot has bytes that
    // the field setters can write to.
    data.assign(TirraIceEvent::kByteCount, 0);
    mask.assign(TirraIceEvent::kByteCount, 0);
    conditions.reset();
    actions.reset();
    traceMode = kOn;
    triggerOutMode = kToggle;
}

void TirraIceEventView::loadFrom(const IIceEvent& event) {
    // Clears first because what follows only adds to it: a mode the action word does not name
    // keeps its default, and conditions not reached after a failed field stay off.
    reset();
    data = event.getData();
    mask = event.getMask();
    // An event has no separate "condition on" bit for these six: a condition counts as set when
    // its field in the mask is not zero.
    try {
        conditions.set(kPc, fieldValue(mask, kFieldPc) != 0);
        conditions.set(kAddress, fieldValue(mask, kFieldAddress) != 0);
        conditions.set(kData, fieldValue(mask, kFieldData) != 0);
        conditions.set(kRead, fieldValue(mask, kFieldRead) != 0);
        conditions.set(kWrite, fieldValue(mask, kFieldWrite) != 0);
        conditions.set(kFlags, fieldValue(mask, kFieldFlags) != 0);
    } catch (const TraceUtils::Except&) {
    }
    // The trigger input is a condition for the user but lives in the action word (0x10), so it is
    // read outside the try and survives a field failure.
    const int word = event.getAction();
    conditions.set(kTriggerIn, (word & 0x10) != 0);
    // The trace bits in this order: the last one set gives the mode.
    const std::pair<int, int> traceBits[] = {{0x02, kOn}, {0x04, kOff}, {0x08, kWhileTrue}};
    // A word with several trace bits is reduced to one mode: 0x06 sets on, then off, and ends as
    // kOff, which actionWord gives back as 0x04.
    for (const auto& [bit, mode] : traceBits)
        if (word & bit) {
            actions.set(kTrace);
            traceMode = mode;
        }
    // The pulse bit 0x20 counts only together with 0x40: 0x60 is a pulse, 0x40 a toggle, and 0x20
    // alone sets no trigger-out action.
    if (word & 0x40) {
        actions.set(kTriggerOut);
        triggerOutMode = (word & 0x20) ? kPulse : kToggle;
    }
    actions.set(kBreak, (word & 0x01) != 0);
    actions.set(kArmNext, (word & 0x80) != 0);
}

// The inverse of the word's decoding in loadFrom; a mode adds bits only when its action is set.
// Trace off, break, a pulse and the trigger input give 0x04 + 0x01 + 0x60 + 0x10 = 0x75.
std::int16_t TirraIceEventView::actionWord() const {
    int word = 0;
    if (actions.test(kTrace)) word |= traceMode == kOn ? 0x02 : traceMode == kOff ? 0x04 : 0x08;
    if (actions.test(kBreak)) word |= 0x01;
    if (actions.test(kTriggerOut)) word |= 0x40 | (triggerOutMode == kPulse ? 0x20 : 0);
    if (actions.test(kArmNext)) word |= 0x80;
    if (conditions.test(kTriggerIn)) word |= 0x10;
    return static_cast<std::int16_t>(word);
}

// ---------------------------------------------------------------------------
// The presenter

TirraIceEventDlg::TirraIceEventDlg(ITirraIceEventDlgView& view) : m_view(view) {}

// One hexadecimal digit stands for four bits, so 16 bits give "%04X" and 8 give "%02X". The number
// is a minimum width: a longer value still prints whole.
std::string TirraIceEventDlg::hexFormat(int width) { return "%0" + std::to_string(width / 4) + "X"; }

void TirraIceEventDlg::OnInitDialog() {
    m_copies.clear();
    {
        // The list is held only while the copies are made; from here on the dialog works on the
        // copies until OK.
        EventsRef events;
        // Each slot gets a copy, even an empty one, so that a position in m_copies is also the
        // event's index in the list and the item data.
        for (int i = 0; i < events->count(); ++i) {
            m_view.addListItem(XuString::format("Event %d", i), i);
            TirraIceEventView copy;
            // An empty slot shows as an event with nothing set.
            if (const TirraIceEvent* event = tirraEvent(events, i)) copy.loadFrom(*event);
            m_copies.push_back(std::move(copy));
        }
        // Read before the first event is shown, because showEvent ends in updateStates, which
        // enables the editor by m_enable. Without a project both switches stay false.
        if (activeProject() != nullptr) {
            m_enable = events->isEnabled();
            m_breakOnFull = events->isBreakOnFull();
        }
    }
    if (!m_copies.empty()) {
        m_view.selectListItem(0);
        // Called directly so that the first event appears whether or not the view reports a
        // selection made by code; a second report is harmless, as the index then equals m_current.
        onSelectionChange();
    }
    if (Core::supportSwitchOn("IceEvents")) {
        m_view.enableControl(kExpand, true);
        m_view.showControl(kExpand, true);
    }
    // Measured before applyExpansion changes the height, while the window still has its full size.
    const UiRect window = m_view.windowRect();
    const UiRect expand = m_view.controlRect(kExpand);
    m_expandedHeight = window.height();
    // Collapsed, the window ends below the expand button with a margin equal to the button's
    // distance from the left edge. With the window at top 100, left 50 and the button at bottom
    // 400, left 62, that is 300 + 12 = 312.
    m_collapsedHeight = (expand.bottom - window.top) + (expand.left - window.left);
    // Needed even after showEvent has run it: with an empty event list no selection was made and
    // the two switches would not be shown.
    updateStates();
    applyExpansion();
    // With the event system disabled updateStates does not get as far as the connectors, so their
    // first state is set here.
    updateConnectors();
}

void TirraIceEventDlg::onSelectionChange() {
    const int index = m_view.selectedListData();
    // A list that lost its choice keeps the event shown as the current one.
    if (!inRange(index) || index == m_current) return;
    // The controls still hold the old event here, so it must be stored before m_current moves on.
    // On the first call m_current is -1 and nothing is stored, which keeps the blank controls from
    // overwriting a copy.
    storeEvent(m_current);
    m_current = index;
    showEvent(index);
}

void TirraIceEventDlg::onCommand(int id) {
    switch (id) {
        case kEnable:
            // The member is the truth and the box follows it: the click flips the member and
            // updateStates sets the box, so one click must arrive here as one command.
            m_enable = !m_enable;
            updateStates();
            break;
        case kBreakOnFull:
            m_breakOnFull = !m_breakOnFull;
            updateStates();
            break;
        case kPcCheck: onValueCondition(0); break;
        case kAddressCheck: onValueCondition(1); break;
        case kDataCheck: onValueCondition(2); break;
        case kFlagsCheck: onFlags(); break;
        case kTriggerInCheck:
        case kReadCheck:
        case kWriteCheck:
            breakAvailability();
            updateConnectors();
            break;
        case kTraceCheck: onTrace(); break;
        case kTriggerOutCheck: onTriggerOut(); break;
        case kBreakCheck:
        case kArmCheck:
        case kTraceFullCheck: updateConnectors(); break;
        case kTraceOn:
        case kTraceOff:
        // The three radio ids are consecutive and in the order of TraceMode: 1293, 1294, 1295 give
        // 0 (kOn), 1 (kOff), 2 (kWhileTrue). The trigger-output pair below relies on the same with
        // 1296 and 1297.
        case kTraceWhileTrue: setTraceMode(id - kTraceOn); break;
        case kTriggerToggle:
        case kTriggerPulse: setTriggerOutMode(id - kTriggerToggle); break;
        case kRawUpdate:
            // The raw view prints the copy, not the controls, so the edits go into the copy first.
            storeEvent(m_current);
            updateRawView();
            break;
        case kResetEvent:
            if (inRange(m_current)) {
                // The copy is reset and shown without a storeEvent before it, which would be
                // wasted, and none may come between: it would bring the old control contents back.
                m_copies[static_cast<std::size_t>(m_current)].reset();
                showEvent(m_current);
            }
            break;
        case kResetAll:
            for (TirraIceEventView& copy : m_copies) copy.reset();
            showEvent(m_current);
            break;
        case kExpand:
            m_expanded = !m_expanded;
            applyExpansion();
            break;
        case kOk: OnOK(); break;
        case kCancel: OnCancel(); break;
        default:  // the disabled "Binary" among them: no effect
            break;
    }
}

void TirraIceEventDlg::onKillFocus(int id) {
    for (int n = 0; n < 3; ++n)
        if (id == kValueConditions[n].value) completeMask(n);
}

// Runs on a click and also from updateStates for each row, so it must depend only on the box's
// present state, not on a change of it.
void TirraIceEventDlg::onValueCondition(int n) {
    const ValueCondition& c = kValueConditions[n];
    const bool on = m_view.isChecked(c.check);
    m_view.enableFrame(c.frame, on);
    if (on) completeMask(n);
    // Goes before updateConnectors because it may clear the Break box, and the "AND" before Break
    // depends on that box.
    breakAvailability();
    updateConnectors();
}

void TirraIceEventDlg::onFlags() {
    m_view.enableFrame(kFlagsFrame, m_view.isChecked(kFlagsCheck));
    breakAvailability();
    updateConnectors();
}

void TirraIceEventDlg::onTrace() {
    m_view.enableFrame(kTraceFrame, m_view.isChecked(kTraceCheck));
    updateConnectors();
}

void TirraIceEventDlg::onTriggerOut() {
    m_view.enableFrame(kTriggerOutFrame, m_view.isChecked(kTriggerOutCheck));
    updateConnectors();
}

void TirraIceEventDlg::setTraceMode(int mode) {
    // storeEvent takes the mode from this member and never reads the radio buttons, so a mode must
    // be set through here.
    m_traceMode = mode;
    m_view.setChecked(kTraceOn, mode == TirraIceEventView::kOn);
    m_view.setChecked(kTraceOff, mode == TirraIceEventView::kOff);
    m_view.setChecked(kTraceWhileTrue, mode == TirraIceEventView::kWhileTrue);
}

void TirraIceEventDlg::setTriggerOutMode(int mode) {
    m_triggerOutMode = mode;
    m_view.setChecked(kTriggerToggle, mode == TirraIceEventView::kToggle);
    m_view.setChecked(kTriggerPulse, mode == TirraIceEventView::kPulse);
}

// Gives a value without a mask a full one, as a zero mask would compare nothing: "001F" gets
// "FFFF", one F per character typed. A mask other than zero is the user's and stays; a value of
// zero leaves the mask alone.
void TirraIceEventDlg::completeMask(int n) {
    const ValueCondition& c = kValueConditions[n];
    const std::string value = m_view.getText(c.value);
    if (hexValue(m_view.getText(c.mask)) == 0 && hexValue(value) != 0)
        m_view.setText(c.mask, std::string(value.size(), 'F'));
}

// Break needs at least one of the seven conditions. When the last one is unchecked the box is
// cleared as well as disabled, so that storeEvent does not pick up a leftover check.
void TirraIceEventDlg::breakAvailability() {
    bool any = false;
    for (int id : kConditionChecks) any = any || m_view.isChecked(id);
    m_view.enableControl(kBreakCheck, any);
    if (!any) m_view.setChecked(kBreakCheck, false);
}

// An "AND" shows when its own box and some earlier box in the table are checked. With program
// counter and data checked but not address, 1345 stays hidden and 1346 shows. The two tables are
// independent, so no "AND" joins a condition to an action.
void TirraIceEventDlg::updateConnectors() {
    const auto table = [this](const Connector* links, std::size_t count) {
        bool before = false;
        for (std::size_t n = 0; n < count; ++n) {
            const bool on = m_view.isChecked(links[n].check);
            if (links[n].label >= 0) m_view.showControl(links[n].label, on && before);
            before = before || on;
        }
    };
    table(kConditionConnectors, std::size(kConditionConnectors));
    table(kActionConnectors, std::size(kActionConnectors));
}

void TirraIceEventDlg::updateStates() {
    m_view.setChecked(kEnable, m_enable);
    m_view.setChecked(kBreakOnFull, m_breakOnFull);
    // The editor frame switches the groups inside it too, so it must go before the handlers below,
    // which disable the groups of unchecked boxes again. They are skipped when the system is off,
    // since they would enable groups inside a disabled editor.
    m_view.enableFrame(kEditor, m_enable);
    if (m_enable) {
        // The sub-frames follow their boxes again.
        for (int n = 0; n < 3; ++n) onValueCondition(n);
        onFlags();
        onTrace();
        onTriggerOut();
        setTraceMode(m_traceMode);
        setTriggerOutMode(m_triggerOutMode);
    }
    updateRawView();
}

void TirraIceEventDlg::updateRawView() {
    // Nothing is written while collapsed or with no current event.
    if (!m_expanded || !inRange(m_current)) return;
    const TirraIceEventView& copy = m_copies[static_cast<std::size_t>(m_current)];
    m_view.setText(kRawData, TraceUtils::bytesToHex(copy.data));
    m_view.setText(kRawMask, TraceUtils::bytesToHex(copy.mask));
    const int word = copy.actionWord() & 0xFF;
    std::string bits;
    // Highest bit first, always eight digits: 0x75 reads "01110101".
    for (int bit = 7; bit >= 0; --bit) bits += (word >> bit) & 1 ? '1' : '0';
    m_view.setText(kRawAction, bits);
}

void TirraIceEventDlg::applyExpansion() {
    // Both heights are zero until OnInitDialog has measured the window; before that there is no
    // size to apply.
    if (m_expandedHeight <= 0 || m_collapsedHeight <= 0) return;
    m_view.setWindowHeight(m_expanded ? m_expandedHeight : m_collapsedHeight);
    m_view.setText(kExpand, m_expanded ? "<<" : ">>");
}

void TirraIceEventDlg::showEvent(int index) {
    if (!inRange(index)) return;
    const TirraIceEventView& copy = m_copies[static_cast<std::size_t>(index)];
    for (std::size_t n = 0; n < std::size(kConditionChecks); ++n)
        m_view.setChecked(kConditionChecks[n], copy.conditions.test(n));
    try {
        // Value and mask with leading zeros, set or not.
        for (const ValueCondition& c : kValueConditions) {
            // The second part of the field's position is its width in bits, which sets the number
            // of digits.
            const std::string format = hexFormat(eventField(c.field).second);
            m_view.setText(c.value, XuString::format(format.c_str(), fieldValue(copy.data, c.field)));
            m_view.setText(c.mask, XuString::format(format.c_str(), fieldValue(copy.mask, c.field)));
        }
        for (int bit = 0; bit < 6; ++bit) {
            m_view.setText(kFlagValues[bit], fieldValue(copy.data, kFieldFirstFlagBit + bit) ? "1" : "0");
            m_view.setText(kFlagMasks[bit], fieldValue(copy.mask, kFieldFirstFlagBit + bit) ? "1" : "0");
        }
    } catch (const TraceUtils::Except&) {
    }
    m_view.setChecked(kTraceCheck, copy.actions.test(TirraIceEventView::kTrace));
    m_view.setChecked(kBreakCheck, copy.actions.test(TirraIceEventView::kBreak));
    m_view.setChecked(kTriggerOutCheck, copy.actions.test(TirraIceEventView::kTriggerOut));
    m_view.setChecked(kArmCheck, copy.actions.test(TirraIceEventView::kArmNext));
    // Sets the members as well as the radio buttons; updateStates applies the members again, so
    // they must already belong to this event.
    setTraceMode(copy.traceMode);
    setTriggerOutMode(copy.triggerOutMode);
    // Comes last, as it enables groups, completes masks and shows connectors from the boxes and
    // texts set above.
    updateStates();
}

// The only way from the controls into a copy; it runs before another event is shown, before the
// raw view is refreshed and on OK.
void TirraIceEventDlg::storeEvent(int index) {
    if (!inRange(index)) return;
    TirraIceEventView& copy = m_copies[static_cast<std::size_t>(index)];
    try {
        for (const ValueCondition& c : kValueConditions) {
            const bool on = m_view.isChecked(c.check);
            copy.conditions.set(static_cast<std::size_t>(c.condition), on);
            if (on) {
                setFieldValue(copy.data, c.field, hexValue(m_view.getText(c.value)));
                setFieldValue(copy.mask, c.field, hexValue(m_view.getText(c.mask)));
            } else {
                // The value stays, to show again when the box is checked.
                setFieldValue(copy.mask, c.field, 0);
            }
        }
        // These are single bits with no value of their own: checked means data 1 and mask 1,
        // unchecked clears both, so unlike the value conditions nothing is kept for later.
        const std::pair<int, int> bits[] = {{kReadCheck, kFieldRead}, {kWriteCheck, kFieldWrite}};
        for (const auto& [check, field] : bits) {
            const bool on = m_view.isChecked(check);
            copy.conditions.set(check == kReadCheck ? TirraIceEventView::kRead : TirraIceEventView::kWrite, on);
            setFieldValue(copy.data, field, on ? 1 : 0);
            setFieldValue(copy.mask, field, on ? 1 : 0);
        }
        // The flag values are stored even with the flags box unchecked, so they show again later;
        // only the masks below depend on the box.
        for (int bit = 0; bit < 6; ++bit)
            setFieldValue(copy.data, kFieldFirstFlagBit + bit,
                          BitEdit::isSet(m_view.getText(kFlagValues[bit])) ? 1 : 0);
        const bool flags = m_view.isChecked(kFlagsCheck);
        copy.conditions.set(TirraIceEventView::kFlags, flags);
        if (flags) {
            for (int bit = 0; bit < 6; ++bit)
                setFieldValue(copy.mask, kFieldFirstFlagBit + bit,
                              BitEdit::isSet(m_view.getText(kFlagMasks[bit])) ? 1 : 0);
        } else {
            // Clears the flags as one field, the same field whose mask loadFrom tests to decide
            // whether the condition is set.
            setFieldValue(copy.mask, kFieldFlags, 0);
        }
    } catch (const TraceUtils::Except&) {
    }
    copy.conditions.set(TirraIceEventView::kTriggerIn, m_view.isChecked(kTriggerInCheck));
    copy.actions.set(TirraIceEventView::kTrace, m_view.isChecked(kTraceCheck));
    // The mode changes only while its action is checked; otherwise the copy keeps the mode it had.
    // The trigger-output mode below follows the same rule.
    if (copy.actions.test(TirraIceEventView::kTrace)) copy.traceMode = m_traceMode;
    copy.actions.set(TirraIceEventView::kBreak, m_view.isChecked(kBreakCheck));
    copy.actions.set(TirraIceEventView::kTriggerOut, m_view.isChecked(kTriggerOutCheck));
    if (copy.actions.test(TirraIceEventView::kTriggerOut)) copy.triggerOutMode = m_triggerOutMode;
    copy.actions.set(TirraIceEventView::kArmNext, m_view.isChecked(kArmCheck));
}

// Compares the copies with the list, so it must run before OnOK writes them. Switches give 1,
// events 2, both 3.
void TirraIceEventDlg::computeChangeResult() {
    EventsRef events;
    // Without a project the switches are neither shown nor written.
    const bool switches =
        activeProject() != nullptr && (events->isEnabled() != m_enable || events->isBreakOnFull() != m_breakOnFull);
    bool changed = false;
    // Bounded by both sizes, so a list whose length has changed since the dialog opened is not
    // read past its end.
    const int n = std::min(static_cast<int>(m_copies.size()), events->count());
    for (int i = 0; i < n && !changed; ++i) {
        const TirraIceEvent* event = tirraEvent(events, i);
        // An empty slot has no event to write to, so edits made to its copy do not count as a
        // change.
        if (event == nullptr) continue;
        const TirraIceEventView& copy = m_copies[static_cast<std::size_t>(i)];
        changed =
            event->getData() != copy.data || event->getMask() != copy.mask || event->getAction() != copy.actionWord();
    }
    m_changeResult = (switches ? 1 : 0) | (changed ? 2 : 0);
}

void TirraIceEventDlg::OnOK() {
    // The current event's latest edits exist only in the controls until this call; the comparison
    // and the check for missing actions both read the copies.
    storeEvent(m_current);
    computeChangeResult();
    // With nothing changed the dialog closes without the question, without writing and without
    // marking the project modified.
    if (m_changeResult == 0) {
        m_view.endDialog(kOk);
        return;
    }
    // Looks at all copies, not just the changed ones, and counts the trigger input as a condition
    // like the others.
    std::string unfinished;
    for (std::size_t i = 0; i < m_copies.size(); ++i)
        if (m_copies[i].conditions.any() && m_copies[i].actions.none())
            unfinished += XuString::format("    Event %d\n", static_cast<int>(i));
    if (!unfinished.empty()) {
        // Nobody to ask: the events are written as the user left them.
        int answer = XPROMPT_ANSWER_YES;
        CoreRef core;
        core->getPromptRouter()->askQuestion(
            "The following events are configured with conditions but no actions:\n\n" + unfinished + "\nContinue?",
            XPROMPT_YES_NO, &answer, false);
        // The dialog stays open with its copies intact and nothing written, so the user can go on
        // editing; the next OK computes the result again.
        if (answer == XPROMPT_ANSWER_NO) return;
    }
    EventsRef events;
    Project* project = activeProject();
    // Only the switches depend on a project; the events below are written without one too.
    if (project != nullptr) {
        events->setEnabled(m_enable);
        events->setBreakOnFull(m_breakOnFull);
    }
    const int n = std::min(static_cast<int>(m_copies.size()), events->count());
    for (int i = 0; i < n; ++i) {
        TirraIceEvent* event = tirraEvent(events, i);
        if (event == nullptr) continue;
        const TirraIceEventView& copy = m_copies[static_cast<std::size_t>(i)];
        event->setData(copy.data);
        event->setMask(copy.mask);
        event->setAction(copy.actionWord());
    }
    // Reached only when something differed, so an OK without changes leaves the project's modified
    // state alone.
    if (project != nullptr) project->setModified(true);
    m_view.endDialog(kOk);
}

void TirraIceEventDlg::OnCancel() { m_view.endDialog(kCancel); }
