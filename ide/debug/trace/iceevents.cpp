// IceEvents: slots, switches, the checked casts and the "ice-events" element.
#include "iceevents.h"

#include <map>

#include "traceconfig.h"
#include "traceframe.h"
#include "traceutils.h"
#include "xtraceregistry.h"
#include "xuexception.h"
#include "xuxml.h"
#include "xustring.h"

// Keeps the trigger events as a list of slots, each owning one event or empty, beside the two
// switches. The current CPU family decides which kind is created: 0 gives a Tirra event, 2 a Pella
// event, and any other family, or none to be had, a null pointer; setCount and readXml put the
// result into a slot, which then owns it. Events can outlast a change of family, so the kind is
// checked on use, by cast in the typed getters and through ofCurrentFamily in readXml and
// setEvent. The modified state lives in the events alone, so a list without events never reports a
// change.
IIceEvent* createIceEvent() {
    int family = 99;
    try {
        family = currentTraceFamily();
    } catch (const XuNullObjectException&) {
        return nullptr;
    }
    if (family == 0) return new TirraIceEvent();
    if (family == 2) return new PellaIceEvent();
    return nullptr;
}

IceEvents::IceEvents() { reset(); }

IceEvents::~IceEvents() { clear(); }

void IceEvents::clear() { m_events.clear(); }

void IceEvents::reset() {
    // Emptying first makes setCount create every event anew; with the old slots in place an equal
    // count would return early and keep them. The two switches are not touched.
    clear();
    int n = 0;
    TraceRegistry* registry = TraceRegistry::acquire();
    try {
        n = registry->getTraceConfig()->eventCount();
    } catch (const XuNullObjectException&) {
        n = 0;  // no trace configuration: no events
    }
    // Pairs with acquire above. It stands after the handler so that it also runs when there is no
    // trace configuration.
    TraceRegistry::release();
    setCount(n);
}

// Slots below both the old and the new count keep their events, whatever their family. Shrinking
// destroys the events cut off, so pointers obtained from the getters for those slots become
// invalid.
void IceEvents::setCount(int n) {
    if (n < 0) n = 0;
    const int old = count();
    if (n == old) return;
    if (n < old) {
        m_events.resize(static_cast<std::size_t>(n));
        return;
    }
    m_events.resize(static_cast<std::size_t>(n));
    // The resize has added null slots; going from 1 to 4 fills slots 1, 2 and 3. They stay null
    // when the family has no emulator.
    for (int i = old; i < n; ++i) m_events[static_cast<std::size_t>(i)].reset(createIceEvent());
}

IIceEvent* IceEvents::eventAt(int index) const {
    if (index < 0 || index >= count()) throw Exception{-1, index};
    return m_events[static_cast<std::size_t>(index)].get();
}

IIceEvent* IceEvents::getEvent(int index) const {
    IIceEvent* event = eventAt(index);
    if (event == nullptr) throw Exception{-2, index};
    return event;
}

TirraIceEvent* IceEvents::getTirraEvent(int index) const {
    auto* event = dynamic_cast<TirraIceEvent*>(getEvent(index));
    if (event == nullptr) throw Exception{-2, index};
    return event;
}

PellaIceEvent* IceEvents::getPellaEvent(int index) const {
    auto* event = dynamic_cast<PellaIceEvent*>(getEvent(index));
    if (event == nullptr) throw Exception{-2, index};
    return event;
}

void IceEvents::setEnabled(bool on) {
    // Setting the value already held must not mark the events modified.
    if (on == m_enable) return;
    m_enable = on;
    setModified(true);
}

void IceEvents::setBreakOnFull(bool on) {
    if (on == m_breakOnFull) return;
    m_breakOnFull = on;
    setModified(true);
}

bool IceEvents::isModified() const {
    for (const auto& e : m_events)
        if (e && e->isModified()) return true;
    return false;
}

void IceEvents::setModified(bool modified) {
    for (const auto& e : m_events)
        if (e) e->setModified(modified);
}

bool IceEvents::writeXml(std::string& out) const {
    // The count is the number of slots, including empty ones, for which no element is written.
    out += "<ice-events count=\"" + std::to_string(m_events.size()) + "\" enable=\"" + (m_enable ? "1" : "0") +
           "\" breakOnFull=\"" + (m_breakOnFull ? "1" : "0") + "\">\n";
    for (const auto& e : m_events)
        if (e && !e->writeXml(out)) return false;
    out += "</ice-events>\n";
    return true;
}

bool IceEvents::ofCurrentFamily(const IIceEvent* event) {
    // 99 is neither family tested below, so when the family cannot be had the answer is true.
    int family = 99;
    try {
        family = currentTraceFamily();
    } catch (const XuNullObjectException&) {
    }
    if (family == 0) return dynamic_cast<const TirraIceEvent*>(event) != nullptr;
    if (family == 2) return dynamic_cast<const PellaIceEvent*>(event) != nullptr;
    return true;
}

bool IceEvents::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    std::string name;
    const XuXmlRange start = XuXmlText::findNextElement(xml, 0, name);
    if (start.isEmpty() || name != "ice-events") return false;
    std::map<std::string, std::string> attributes;
    if (!XuXmlText::readAttributes(xml, start.position, attributes)) return false;
    const auto countText = attributes.find("count");
    if (countText != attributes.end()) {
        // A stored count sizes the list: one no list can hold is refused.
        const int n = XuString::toInt(countText->second, 10);
        // This must come before setCount, which would turn a negative number into 0 and has no
        // upper limit of its own.
        if (n < 0 || n > kMaxStoredCount) return false;
        setCount(n);
    }
    const auto enable = attributes.find("enable");
    // Assigned directly because setEnabled would mark the events modified, which reading must not
    // do. An absent attribute keeps the current value.
    if (enable != attributes.end()) m_enable = XuString::toInt(enable->second, 10) != 0;
    const auto full = attributes.find("breakOnFull");
    if (full != attributes.end()) m_breakOnFull = XuString::toInt(full->second, 10) != 0;

    std::vector<XuXmlTextEntry> children;
    if (!XuXmlText::getChildElements(xml, start.position, children)) return false;
    int index = 0;
    for (const XuXmlTextEntry& child : children) {
        if (!XuString::equalsNoCase(child.name, "ice-event")) continue;
        // Surplus events are passed over without an error: with one slot and four stored events,
        // only the first is read.
        if (index >= count()) continue;
        auto& slot = m_events[static_cast<std::size_t>(index)];
        if (slot && ofCurrentFamily(slot.get())) {
            // The object is kept, and with it its modified flag and, in a Pella event, its buffer
            // limit, which reset leaves alone.
            slot->reset();
        } else {
            // An empty slot, or one left from the other emulator's family,
            // takes an event of the current family.
            slot.reset(createIceEvent());
            // Without an emulator for the family there is nothing to read into, so the whole read
            // fails.
            if (!slot) return false;
        }
        if (!slot->readXml(xml.substr(child.position, child.length), modifiedBy, createdBy)) return false;
        // Advances only after an event has been read, so other child elements use up no slot.
        ++index;
    }
    return true;
}

// Every check precedes the first change, and failure is reported by false where the getters would
// throw. Unlike readXml, this marks the event modified, through the setters.
bool IceEvents::setEvent(int index, const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& mask,
                         std::uint16_t action) {
    if (index < 0 || index >= count()) return false;
    IIceEvent* event = m_events[static_cast<std::size_t>(index)].get();
    if (event == nullptr || !ofCurrentFamily(event)) return false;
    // Stored bytes are exactly the event's count, as when read from a file.
    std::vector<std::uint8_t> d = data, m = mask;
    d.resize(static_cast<std::size_t>(event->byteCount()), 0);
    m.resize(static_cast<std::size_t>(event->byteCount()), 0);
    event->setData(d);
    event->setMask(m);
    event->setAction(static_cast<std::int16_t>(action));
    return true;
}

bool IceEvents::setBufferLimit(int index, std::uint16_t limit) {
    if (index < 0 || index >= count()) return false;
    auto* event = dynamic_cast<PellaIceEvent*>(m_events[static_cast<std::size_t>(index)].get());
    if (event == nullptr) return false;
    std::int16_t action = 0;
    std::uint16_t old = 0;
    // setActionAndLimit stores both values, so the current action is fetched and handed back:
    // action 1 with a new limit of 64 stays action 1.
    event->getActionAndLimit(action, old);
    event->setActionAndLimit(action, limit);
    return true;
}

void IceEvents::hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) const {
    TraceUtils::hexToBytes(text, out);
}
