// The shared slots of the trigger events and the Tirra event.
#include "iceevent.h"

#include "traceutils.h"
#include "xuxml.h"
#include "xustring.h"

// Holds the data, mask and action slots that trigger events share, and the Tirra event built on
// them. Access to a field runs from its id to a frame position, then to an event position 16 bits
// lower, and from there to the TraceUtils bit routines working on m_data or m_mask. setData,
// setMask and setAction mark the event modified; the field setters, setTriggerIn, reset and
// readXml do not, so their callers decide about the flag. On reading, readChildren splits the
// element and storedBytes brings each sequence to byteCount bytes.
void IIceEvent::setData(const IceEventBytes& bytes) {
    m_data = bytes;
    setModified(true);
}

void IIceEvent::setMask(const IceEventBytes& bytes) {
    m_mask = bytes;
    setModified(true);
}

void IIceEvent::setAction(std::int16_t action) {
    m_action = action;
    setModified(true);
}

// The length comes from the virtual byteCount, so one body serves both six-byte and sixteen-byte
// events. IceEvents::readXml calls this before it reads into an event it keeps, so a data, mask or
// action child missing from the element ends as zero instead of the old value.
void IIceEvent::reset() {
    m_data.assign(static_cast<std::size_t>(byteCount()), 0);
    m_mask.assign(static_cast<std::size_t>(byteCount()), 0);
    m_action = 0;
}

// Entries are appended only once the whole element has been split, so a false result leaves
// children as it was.
bool IIceEvent::readChildren(const std::string& xml, std::vector<Child>& children) {
    std::string name;
    const XuXmlRange start = XuXmlText::findNextElement(xml, 0, name);
    if (start.isEmpty() || name != "ice-event") return false;
    std::vector<XuXmlTextEntry> entries;
    if (!XuXmlText::getChildElements(xml, start.position, entries)) return false;
    for (const XuXmlTextEntry& e : entries) {
        // Text between the child elements has entries of its own, such as the line breaks writeXml
        // puts there; they are no children.
        if (e.name == XuXmlText::kTextEntryName) continue;
        // hasText keeps an element without text apart from an absent one: the Tirra reader zeroes
        // data or mask for it, but leaves the action alone.
        const XuXmlRange text = XuXmlText::findTextContent(xml, e.position);
        children.push_back(
            {e.name, text.isEmpty() ? std::string() : xml.substr(text.position, text.length), !text.isEmpty()});
    }
    return true;
}

void IIceEvent::storedBytes(const std::string& hex, IceEventBytes& into) const {
    TraceUtils::hexToBytes(hex, into);
    // With six bytes wanted, a text of four bytes gains two zero bytes at the end, and one of
    // eight loses its last two.
    into.resize(static_cast<std::size_t>(byteCount()), 0);
}

// ---------------------------------------------------------------------------
// Tirra

namespace {

// Ids 1 to 14: frame fields of the Tirra layout.
const char* const kTirraFieldNames[] = {nullptr,           "stackpointer",    "corestate",       "registerread",
                                        "registerwrite",   "registeraddress", "registerdata",    "programcounter",
                                        "flags",           "flagbitcarry",    "flagbitzero",     "flagbitsign",
                                        "flagbitoverflow", "flagbitd",        "flagbithalfcarry"};

// The layout is built on the first call and then shared by the Tirra events; it is const, so no
// caller can alter it for the others.
const TirraIceTraceFrame& tirraLayout() {
    static const TirraIceTraceFrame layout;
    return layout;
}

}  // namespace

// An all-zero mask compares no frame bit, so a new event matches every frame until a mask bit is
// set.
TirraIceEvent::TirraIceEvent() {
    m_data.assign(kByteCount, 0);
    m_mask.assign(kByteCount, 0);
}

bool TirraIceEvent::fieldBits(std::int16_t id, IceFieldBits& position) {
    // Keeps the id inside the name table, whose entry 0 is a null pointer and whose last index is
    // 14.
    if (id < 1 || id > 14) return false;
    position = tirraLayout().fieldBits(kTirraFieldNames[id]);
    return true;
}

// Frame bit 48, where the unfiltered Tirra view reads its 16-bit program counter, becomes event
// bit 32; the width stays 16.
IceFieldBits& copyIceEventField(IceFieldBits& out, const IceFieldBits& framePosition) {
    out = {framePosition.first - 16, framePosition.second};
    return out;
}

std::string TirraIceEvent::fieldText(const IceEventBytes& bytes, std::int16_t id) const {
    IceFieldBits frame, event;
    if (!fieldBits(id, frame)) return "0000";
    copyIceEventField(event, frame);
    return XuString::format("%04X", TraceUtils::GetFrameBits(bytes, event.first, event.second));
}

// An unknown id returns before the bytes are touched. A caller that wants the change noticed must
// call setModified itself.
bool TirraIceEvent::setField(IceEventBytes& bytes, std::int16_t id, const std::string& hex) {
    IceFieldBits frame, event;
    if (!fieldBits(id, frame)) return false;
    copyIceEventField(event, frame);
    TraceUtils::SetFrameBits(bytes, event.first, event.second, static_cast<std::uint32_t>(XuString::parseInt(hex, 16)));
    return true;
}

std::string TirraIceEvent::getDataFieldText(std::int16_t id) const { return fieldText(m_data, id); }
std::string TirraIceEvent::getMaskFieldText(std::int16_t id) const { return fieldText(m_mask, id); }
bool TirraIceEvent::setDataField(std::int16_t id, const std::string& hex) { return setField(m_data, id, hex); }
bool TirraIceEvent::setMaskField(std::int16_t id, const std::string& hex) { return setField(m_mask, id, hex); }

void TirraIceEvent::setTriggerIn(bool on) {
    // Only bit 4 changes: 0x03 becomes 0x13 when switched on and 0x03 again when switched off.
    m_action = static_cast<std::int16_t>(on ? (m_action | 0x10) : (m_action & ~0x10));
}

bool TirraIceEvent::operator==(const TirraIceEvent& other) const {
    const std::size_t n = static_cast<std::size_t>(byteCount());
    auto same = [n](const IceEventBytes& a, const IceEventBytes& b) {
        for (std::size_t i = 0; i < n; ++i) {
            // A missing byte counts as -1, which no stored byte can equal, so a short sequence
            // differs from the same one padded with zeros. Bytes past byteCount are not compared.
            const int x = i < a.size() ? a[i] : -1;
            const int y = i < b.size() ? b[i] : -1;
            if (x != y) return false;
        }
        return true;
    };
    return same(m_data, other.m_data) && same(m_mask, other.m_mask) && m_action == other.m_action;
}

TirraIceEvent& TirraIceEvent::assign(const TirraIceEvent& other) {
    // The modified flag takes no part in the comparison, so assigning an equal event leaves this
    // one's flag alone even when the two flags differ.
    if (this == &other || *this == other) return *this;
    m_data = other.m_data;
    m_mask = other.m_mask;
    m_action = other.m_action;
    m_modified = other.m_modified;
    return *this;
}

bool TirraIceEvent::writeXml(std::string& out) const {
    out += "<ice-event>\n";
    out += "<data>" + TraceUtils::bytesToHex(m_data) + "</data>\n";
    out += "<mask>" + TraceUtils::bytesToHex(m_mask) + "</mask>\n";
    out += "<action>" + XuString::fromLong(static_cast<long>(m_action), 16) + "</action>\n";
    out += "</ice-event>\n";
    return true;
}

bool TirraIceEvent::readXml(const std::string& xml, const std::string&, const std::string&) {
    std::vector<Child> children;
    if (!readChildren(xml, children)) return false;
    for (const Child& c : children) {
        if (XuString::equalsNoCase(c.name, "data")) {
            storedBytes(c.text, m_data);
        } else if (XuString::equalsNoCase(c.name, "mask")) {
            storedBytes(c.text, m_mask);
        } else if (XuString::equalsNoCase(c.name, "action") && c.hasText) {
            // The mask keeps the low 16 bits, so the text "FFFF" is stored as -1, the same bit
            // pattern in the signed word.
            m_action = static_cast<std::int16_t>(XuString::parseInt(c.text, 16) & 0xFFFF);
        }
    }
    return true;
}

std::string TirraIceEvent::describe() const {
    auto pair = [this](const char* format, std::int16_t id) {
        return XuString::format(format, getDataFieldText(id).c_str(), getMaskFieldText(id).c_str());
    };
    // Only the data bit is looked at; the mask of these fields does not appear in the text.
    auto onOff = [this](std::int16_t id) { return XuString::parseInt(getDataFieldText(id), 16) != 0 ? "ON" : "OFF"; };
    std::string text = pair("When PC 0x%s Mask 0x%s ", 7);
    text += pair("RegAddr 0x%s Mask 0x%s ", 5);
    text += pair("RegData 0x%s Mask 0x%s ", 6);
    text += XuString::format("RegRead %s ", onOff(3));
    text += XuString::format("RegWrite %s ", onOff(4));
    text += pair("Flags 0x%s Mask 0x%s ", 8);
    text += XuString::format("TriggerIN %s \n", hasTriggerIn() ? "ON" : "OFF");
    text += "   Then ";
    const int action = m_action;
    if (action == 0) return text + "No Action Defined ";
    if (action & 0x02) text += "[TraceON] ";
    if (action & 0x04) text += "[TraceOFF] ";
    if (action & 0x08) text += "[TraceWhileTrue] ";
    if (action & 0x01) text += "[Break] ";
    // Bit 0x20 merely selects the wording for 0x40 and adds nothing alone. The word 0x43 gives
    // "[TraceON] [Break] [TriggerOutToggle] ", and 0x63 gives the pulse text instead.
    if (action & 0x40) text += (action & 0x20) ? "[TriggerOutPulse] " : "[TriggerOutToggle] ";
    if (action & 0x80) text += "[ArmNextEvent] ";
    return text;
}
