// The Pella event dialog's presenter and its working copy.
//
// Every condition (program counter, each port, trigger input) is loaded,
// shown and read on its own: a bit-access failure of one, or a CPU port
// whose name is no field of the trace frame, leaves the others as they are
// and never leaves the dialog.
#include "pellaiceeventdlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "iceevents.h"
#include "project.h"
#include "traceconfig.h"
#include "tracedata.h"
#include "traceframe.h"
#include "traceutils.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xtraceregistry.h"
#include "xuexception.h"
#include "xustring.h"

using namespace PellaIceEventIds;

namespace {

// The trace data's frame layout, or none.
const ITraceFrame* frameLayout() {
    const ITraceFrame* layout = nullptr;
    TraceRegistry* registry = TraceRegistry::acquire();
    try {
        layout = registry->getTraceData()->traceFrame();
    } catch (const XuNullObjectException&) {
    }
    TraceRegistry::release();
    return layout;  // owned by the trace data, which lives with the core services
}

// A field of the layout; false when the layout has none of that name.
bool fieldOf(const ITraceFrame& layout, const std::string& name, IceFieldBits& position) {
    if (!layout.hasField(name)) return false;
    copyPellaIceEventField(position, layout.fieldBits(name));
    return true;
}

// Runs one condition's step; a bit-access failure ends that step only.
template <class Step>
void eachOnItsOwn(Step step) {
    try {
        step();
    } catch (const TraceUtils::Except&) {
    }
}

// An edit's text as an unsigned hexadecimal number: leading blanks skipped,
// an optional "0x", up to the first character that is no digit.
std::uint32_t hexValue(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

// The list's one Pella event; none for an empty slot or another kind.
PellaIceEvent* eventZero(IceEvents* list) {
    if (list->count() < 1) return nullptr;
    try {
        return list->getPellaEvent(0);
    } catch (const IceEvents::Exception&) {
        return nullptr;
    }
}

class EventsRef {
public:
    EventsRef() : list(IceEvents::acquire()) {}
    ~EventsRef() { IceEvents::release(); }
    EventsRef(const EventsRef&) = delete;
    EventsRef& operator=(const EventsRef&) = delete;
    IceEvents* list;
};

}  // namespace

// ---------------------------------------------------------------------------
// The working copy

void PellaIceEventCopy::reset() {
    data.assign(PellaIceEvent::kByteCount, 0);
    mask.assign(PellaIceEvent::kByteCount, 0);
    conditions.reset();
    setBreak(true);
    bufferLimit = 0;
}

void PellaIceEventCopy::loadFrom(const IIceEvent& event, const std::vector<std::string>& ports) {
    data = event.getData();
    mask = event.getMask();
    if (const ITraceFrame* layout = frameLayout()) {
        IceFieldBits f;
        eachOnItsOwn([&] {
            if (fieldOf(*layout, "address", f))
                conditions.set(0, TraceUtils::GetFrameBits(mask, f.first, f.second) != 0);
        });
        for (std::size_t n = 0; n < ports.size() && n < 5; ++n)
            eachOnItsOwn([&] {
                if (fieldOf(*layout, ports[n], f))
                    conditions.set(n + 1, TraceUtils::GetFrameBits(mask, f.first, f.second) != 0);
            });
        eachOnItsOwn([&] {
            if (fieldOf(*layout, "triggerin", f))
                conditions.set(6, TraceUtils::GetFrameBits(mask, f.first, f.second) == 1);
        });
    }
    std::int16_t word = 0;
    std::uint16_t limit = 0;
    event.getActionAndLimit(word, limit);
    bufferLimit = limit;
    if (word & 0x03) {
        setBreak((word & 0x01) != 0);
    } else {
        setBreak(true);
        bufferLimit = 0;
    }
}

// ---------------------------------------------------------------------------
// The presenter

PellaIceEventDlg::PellaIceEventDlg(IPellaIceEventView& view) : m_view(view) {}

PellaIceEventDlg::~PellaIceEventDlg() = default;

int PellaIceEventDlg::portCount() const { return static_cast<int>(std::min<std::size_t>(m_ports.size(), 5)); }

std::string PellaIceEventDlg::hexFormat(int digits) { return "%0" + std::to_string(digits) + "X"; }

void PellaIceEventDlg::OnInitDialog() {
    m_ports.clear();
    getCpuPortList(m_ports);
    for (std::string& name : m_ports)
        if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    for (int n = 0; n < 5; ++n) {
        if (n < portCount()) m_view.setText(kPortChecks[n], m_ports[static_cast<std::size_t>(n)]);
        else m_view.showFrame(kPortOuterFrames[n], false, -1);
    }
    // The trigger-input row takes the place of the first group without a port.
    if (portCount() < 5) m_view.moveFrameTo(kTriggerFrame, m_view.frameTop(kPortOuterFrames[portCount()]));

    EventsRef events;
    if (events.list->count() < 1) return;
    PellaIceEvent* event = eventZero(events.list);
    if (event == nullptr) return;
    m_copy = std::make_unique<PellaIceEventCopy>();
    m_copy->loadFrom(*event, m_ports);
    if (activeProject() == nullptr) return;
    m_enable = events.list->isEnabled();
    m_view.setSliderTickFrequency(4);
    m_view.setSliderRange(0, 64);
    showEventCopy();
    applyEnableState();
    updateAndLabels();
}

void PellaIceEventDlg::onCommand(int id) {
    if (id == kEnable) {
        m_enable = !m_enable;
        applyEnableState();
    } else if (id == kPcCheck) {
        onProgramCounter();
    } else if (id == kTriggerCheck) {
        onTriggerIn();
    } else if (id == kTrigger0 || id == kTrigger1) {
        setTriggerValue(id == kTrigger1 ? 1 : 0);
    } else if (id == kBreak || id == kBufferPosition) {
        m_view.setChecked(kBreak, id == kBreak);
        m_view.setChecked(kBufferPosition, id == kBufferPosition);
        enableLimitFrame();
    } else if (id == kResetEvent) {
        if (m_copy) m_copy->reset();
        showEventCopy();
    } else if (id == kOk) {
        OnOK();
    } else if (id == kCancel) {
        OnCancel();
    } else {
        for (int n = 0; n < 5; ++n)
            if (id == kPortChecks[n]) onPort(n);
    }
}

void PellaIceEventDlg::onKillFocus(int id) {
    if (id == kPcData) fillMaskFromData(kPcData, kPcMask);
    for (int n = 0; n < 5; ++n)
        if (id == kPortData[n]) fillMaskFromData(kPortData[n], kPortMasks[n]);
}

void PellaIceEventDlg::onHScroll() { updateSizeLabel(); }

void PellaIceEventDlg::onProgramCounter() {
    const bool on = m_view.isChecked(kPcCheck);
    m_view.enableFrame(kPcFrame, on);
    if (on) fillMaskFromData(kPcData, kPcMask);
    updateAndLabels();
}

void PellaIceEventDlg::onPort(int n) {
    const bool on = m_view.isChecked(kPortChecks[n]);
    m_view.enableFrame(kPortInnerFrames[n], on);
    if (on) fillMaskFromData(kPortData[n], kPortMasks[n]);
    updateAndLabels();
}

void PellaIceEventDlg::onTriggerIn() {
    m_view.enableFrame(kTriggerValueFrame, m_view.isChecked(kTriggerCheck));
    updateAndLabels();
}

void PellaIceEventDlg::setTriggerValue(int value) {
    m_triggerValue = value;
    m_view.setChecked(kTrigger0, value == 0);
    m_view.setChecked(kTrigger1, value == 1);
}

void PellaIceEventDlg::fillMaskFromData(int dataId, int maskId) {
    const std::string data = m_view.getText(dataId);
    if (hexValue(m_view.getText(maskId)) == 0 && hexValue(data) != 0)
        m_view.setText(maskId, std::string(data.size(), 'F'));
}

void PellaIceEventDlg::updateAndLabels() {
    bool before = m_view.isChecked(kPcCheck);
    for (int n = 0; n < 5; ++n) {
        const bool on = m_view.isChecked(kPortChecks[n]);
        m_view.showControl(kPortAnds[n], on && before);
        before = before || on;
    }
    m_view.showControl(kTriggerAnd, m_view.isChecked(kTriggerCheck) && before);
}

void PellaIceEventDlg::enableLimitFrame() { m_view.enableFrame(kLimitFrame, m_view.isChecked(kBufferPosition)); }

void PellaIceEventDlg::updateSizeLabel() {
    m_view.setText(kSizeLabel, std::to_string(m_view.sliderPosition()) + "K");
    m_view.placeSizeLabelAtThumb();
}

void PellaIceEventDlg::applyEnableState() {
    m_view.setChecked(kEnable, m_enable);
    m_view.enableFrame(kArea, m_enable);
    if (m_enable) {
        onProgramCounter();
        for (int n = 0; n < 5; ++n) onPort(n);
        onTriggerIn();
        enableLimitFrame();
    }
    updateSizeLabel();
}

void PellaIceEventDlg::showEventCopy() {
    const ITraceFrame* layout = frameLayout();
    if (!m_copy || layout == nullptr) return;
    PellaIceEventCopy& copy = *m_copy;
    IceFieldBits f;
    eachOnItsOwn([&] {
        if (!fieldOf(*layout, "address", f)) return;
        const std::string format = hexFormat(f.second / 4);
        m_view.setChecked(kPcCheck, copy.conditions.test(0));
        m_view.setText(kPcData,
                       XuString::format(format.c_str(), TraceUtils::GetFrameBits(copy.data, f.first, f.second)));
        m_view.setText(kPcMask,
                       XuString::format(format.c_str(), TraceUtils::GetFrameBits(copy.mask, f.first, f.second)));
    });
    for (int n = 0; n < portCount(); ++n)
        eachOnItsOwn([&] {
            if (!fieldOf(*layout, m_ports[static_cast<std::size_t>(n)], f)) return;
            const std::string format = hexFormat(f.second / 4);
            m_view.setChecked(kPortChecks[n], copy.conditions.test(static_cast<std::size_t>(n) + 1));
            m_view.setText(kPortData[n],
                           XuString::format(format.c_str(), TraceUtils::GetFrameBits(copy.data, f.first, f.second)));
            m_view.setText(kPortMasks[n],
                           XuString::format(format.c_str(), TraceUtils::GetFrameBits(copy.mask, f.first, f.second)));
        });
    eachOnItsOwn([&] {
        if (!fieldOf(*layout, "triggerin", f)) return;
        m_view.setChecked(kTriggerCheck, copy.conditions.test(6));
        setTriggerValue(static_cast<int>(TraceUtils::GetFrameBits(copy.data, f.first, f.second)));
    });
    m_view.setChecked(kBreak, copy.isBreak());
    m_view.setChecked(kBufferPosition, !copy.isBreak());
    m_view.setSliderPosition(copy.bufferLimit);
    applyEnableState();
}

void PellaIceEventDlg::readControls() {
    const ITraceFrame* layout = frameLayout();
    if (!m_copy || layout == nullptr) return;
    PellaIceEventCopy& copy = *m_copy;
    std::fill(copy.mask.begin(), copy.mask.end(), 0);
    IceFieldBits f;
    auto readPair = [&](int check, std::size_t bit, int dataId, int maskId) {
        copy.conditions.set(bit, m_view.isChecked(check));
        if (!copy.conditions.test(bit)) return;
        TraceUtils::SetFrameBits(copy.data, f.first, f.second, hexValue(m_view.getText(dataId)));
        TraceUtils::SetFrameBits(copy.mask, f.first, f.second, hexValue(m_view.getText(maskId)));
    };
    eachOnItsOwn([&] {
        if (fieldOf(*layout, "address", f)) readPair(kPcCheck, 0, kPcData, kPcMask);
    });
    for (int n = 0; n < 5; ++n) {
        const std::size_t bit = static_cast<std::size_t>(n) + 1;
        if (n >= portCount() || !fieldOf(*layout, m_ports[static_cast<std::size_t>(n)], f)) {
            copy.conditions.reset(bit);  // no such port: left out
            continue;
        }
        eachOnItsOwn([&] { readPair(kPortChecks[n], bit, kPortData[n], kPortMasks[n]); });
    }
    eachOnItsOwn([&] {
        if (!fieldOf(*layout, "triggerin", f)) return;
        copy.conditions.set(6, m_view.isChecked(kTriggerCheck));
        if (!copy.conditions.test(6)) return;
        TraceUtils::SetFrameBits(copy.data, f.first, f.second, static_cast<std::uint32_t>(m_triggerValue));
        TraceUtils::SetFrameBits(copy.mask, f.first, f.second, 1);
    });
    copy.setBreak(m_view.isChecked(kBreak));
    copy.bufferLimit = static_cast<std::uint16_t>(m_view.sliderPosition());
}

void PellaIceEventDlg::isChanged() {
    m_changed = false;
    EventsRef events;
    if (activeProject() != nullptr && events.list->isEnabled() != m_enable) m_changed = true;
    PellaIceEvent* event = eventZero(events.list);
    if (event == nullptr || !m_copy) return;
    std::int16_t action = 0;
    std::uint16_t limit = 0;
    event->getActionAndLimit(action, limit);
    if (event->getData() != m_copy->data || event->getMask() != m_copy->mask || action != (m_copy->isBreak() ? 1 : 2) ||
        limit != m_copy->bufferLimit)
        m_changed = true;
}

void PellaIceEventDlg::OnOK() {
    readControls();
    isChanged();
    if (!m_changed) {
        m_view.endDialog(kOk);
        return;
    }
    EventsRef events;
    if (events.list->count() < 1) {
        m_view.endDialog(kOk);
        return;
    }
    Project* project = activeProject();
    if (project != nullptr) events.list->setEnabled(m_enable);
    if (PellaIceEvent* event = eventZero(events.list); event != nullptr && m_copy) {
        event->setData(m_copy->data);
        event->setMask(m_copy->mask);
        event->setActionAndLimit(m_copy->isBreak() ? 1 : 2, m_copy->bufferLimit);
    }
    if (project != nullptr) project->setModified(true);
    m_view.endDialog(kOk);
}

void PellaIceEventDlg::OnCancel() { m_view.endDialog(kCancel); }
