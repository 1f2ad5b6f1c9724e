// TraceData: fetching, clearing, the current view and the listeners.
#include "tracedata.h"

#include "traceconfig.h"
#include "tracedebugger.h"
#include "traceframe.h"
#include "traceupdater.h"
#include "traceutils.h"
#include "xuexception.h"

// Moves the captured bytes from emulator to table: an updater chosen by CPU family fills m_frames,
// the current view builds rows from them on request, and listeners are told once the new state is
// in place. Updater, prototype and frame size are settled once, here; for a family other than 0 or
// 2 they stay null, null and 0.
TraceData::TraceData() {
    setFilter(nullptr);
    m_prototype.reset(createTraceFrame());
    m_frameSize = m_prototype ? m_prototype->frameSize() : 0;
    createUpdater();
}

TraceData::~TraceData() {
    m_updater.reset();
    m_filter.reset();
    m_prototype.reset();
    m_listeners.clear();
}

void TraceData::createUpdater() {
    m_updater.reset();
    // With no core object to ask for the family, the updater stays null, so upload returns false
    // and maxFrames 0.
    try {
        const int family = currentTraceFamily();
        if (family == 0) m_updater = std::make_unique<TirraIceDataUpdater>();
        else if (family == 2) m_updater = std::make_unique<PellaIceDataUpdater>();
    } catch (const XuNullObjectException&) {
    }
}

bool TraceData::upload(int requested, bool stopAtTimestamp) {
    if (!m_updater) return false;
    if (!m_updater->upload(m_frames, requested, stopAtTimestamp)) return false;
    notifyListeners();
    return true;
}

int TraceData::maxFrames() const { return m_updater ? m_updater->maxFrames() : 0; }

void TraceData::clear() {
    m_frames.clear();
    ITraceDebugger& debugger = traceDebugger();
    // A running target or a missing session skips only this block: the local frames are already
    // gone and the listeners are still told.
    if (debugger.isSessionActive() && !debugger.isTargetRunning()) {
        debugger.resetTraceBuffer();
        debugger.applyIceEventControl();
        debugger.downloadIceEvents();
    }
    notifyListeners();
}

void TraceData::setFilter(TraceFilter* filter) {
    std::unique_ptr<TraceFilter> incoming(filter);
    const bool hadFilter = m_filter != nullptr;
    std::string oldName;
    if (hadFilter) {
        oldName = m_filter->getName();
        // Pointers obtained from getFilter end here, even when the new view has the same name and
        // no listener is told.
        m_filter.reset();
    }
    // An unknown name in setFilterByName arrives as null and so selects "raw". For a family
    // without views m_filter stays null and getRow fails.
    m_filter = incoming ? std::move(incoming) : std::unique_ptr<TraceFilter>(createTraceFilter(kTraceFilterRaw));
    if (!hadFilter || !m_filter || m_filter->getName() != oldName) notifyListeners();
}

void TraceData::setFilterByName(const std::string& viewName) { setFilter(createTraceFilter(viewName)); }

bool TraceData::getRow(TraceRows& rows) {
    if (!m_filter) return false;
    return m_filter->getRows(rows, m_frames, {});
}

bool TraceData::addListener(ITraceDataListener* listener) {
    if (listener == nullptr) return false;
    m_listeners.insert(listener);
    return true;
}

bool TraceData::removeListener(ITraceDataListener* listener) {
    if (listener == nullptr) return false;
    m_listeners.erase(listener);
    return true;
}

unsigned TraceData::frameCount() const { return TraceUtils::frameCount(m_frames, static_cast<unsigned>(m_frameSize)); }

void TraceData::notifyListeners() {
    // A listener may remove itself while it is told.
    const std::set<ITraceDataListener*> listeners = m_listeners;
    // The look-up in the live set skips a listener that an earlier one removed, since it may
    // already be destroyed.
    for (ITraceDataListener* l : listeners)
        if (m_listeners.count(l) != 0) l->traceDataChanged();
}
