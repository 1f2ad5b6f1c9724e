// The Pella emulator's trigger event.
#include "iceevent.h"
#include "traceconfig.h"
#include "traceutils.h"
#include "xustring.h"

namespace {

// Ids 1 to 16: frame fields of the Pella layout. Texts call id 9, the
// address bus, "PC".
const char* const kPellaFieldNames[] = {
    nullptr,   "status", "corestates", "regrd", "regwr", "triggerin", "tracerestated",  "tracedetected", "data",
    "address", "port3",  "port2",      "port1", "port0", "timestamp", "programcounter", "port4"};

// Built on the first call and shared from then on by the Pella events.
const PellaIceTraceFrame& pellaLayout() {
    static const PellaIceTraceFrame layout;
    return layout;
}

}  // namespace

PellaIceEvent::PellaIceEvent() {
    m_data.assign(kByteCount, 0);
    m_mask.assign(kByteCount, 0);
    // A new event stops on a match. After reset the action is 0 instead, which describe shows as
    // "[undefined]" until another action is stored.
    m_action = 1;
}

bool PellaIceEvent::fieldBits(std::int16_t id, IceFieldBits& position) {
    // Index 0 of the name table is a null pointer and 16 is its last entry, so the check must
    // precede the lookup.
    if (id < 1 || id > 16) return false;
    position = pellaLayout().fieldBits(kPellaFieldNames[id]);
    return true;
}

// The sixteen event bytes cover the whole frame, so nothing is shifted: bit 96, where the
// unfiltered Pella view reads the program counter, is bit 96 here too, whereas the Tirra
// counterpart subtracts 16.
IceFieldBits& copyPellaIceEventField(IceFieldBits& out, const IceFieldBits& framePosition) {
    out = framePosition;
    return out;
}

std::string PellaIceEvent::fieldText(const IceEventBytes& bytes, std::int16_t id) const {
    IceFieldBits frame, event;
    if (!fieldBits(id, frame)) return "0000";
    copyPellaIceEventField(event, frame);
    return XuString::format("%04X", TraceUtils::GetFrameBits(bytes, event.first, event.second));
}

// The bytes stay untouched for an unknown id, and the modified flag is left to the caller, as
// applyCpuPorts shows.
bool PellaIceEvent::setField(IceEventBytes& bytes, std::int16_t id, const std::string& hex) {
    IceFieldBits frame, event;
    if (!fieldBits(id, frame)) return false;
    copyPellaIceEventField(event, frame);
    TraceUtils::SetFrameBits(bytes, event.first, event.second, static_cast<std::uint32_t>(XuString::parseInt(hex, 16)));
    return true;
}

std::string PellaIceEvent::getDataFieldText(std::int16_t id) const { return fieldText(m_data, id); }
std::string PellaIceEvent::getMaskFieldText(std::int16_t id) const { return fieldText(m_mask, id); }
bool PellaIceEvent::setDataField(std::int16_t id, const std::string& hex) { return setField(m_data, id, hex); }
bool PellaIceEvent::setMaskField(std::int16_t id, const std::string& hex) { return setField(m_mask, id, hex); }

// Both outputs are always written here, unlike in the base class; IceEvents::setBufferLimit relies
// on it to carry the action over.
void PellaIceEvent::getActionAndLimit(std::int16_t& action, std::uint16_t& limit) const {
    action = m_action;
    limit = m_bufferLimit;
}

void PellaIceEvent::setActionAndLimit(std::int16_t action, std::uint16_t limit) {
    m_action = action;
    m_bufferLimit = limit;
    setModified(true);
}

void PellaIceEvent::reset() { IIceEvent::reset(); }

void PellaIceEvent::applyCpuPorts() {
    // Filled on the first call and kept per event. The ids do not follow the port numbers: port0
    // to port3 run down from 13 to 10, and port4 is 16.
    if (m_portMap.empty()) m_portMap = {{"port0", 13}, {"port1", 12}, {"port2", 11}, {"port3", 10}, {"port4", 16}};
    std::vector<std::string> ports;
    // A port list that cannot be had counts as a CPU without ports, so the masks of all five are
    // cleared.
    if (!getCpuPortList(ports)) ports.clear();
    for (const auto& [name, id] : m_portMap) {
        bool present = false;
        for (const std::string& p : ports)
            if (XuString::equalsNoCase(p, name)) present = true;
        if (present) continue;
        // Testing first keeps the modified flag unchanged when there is nothing to clear. A mask
        // of 00FF on an absent port is zeroed and marks the event; a second call finds 0000 and
        // does nothing. The data bits can stay, since bits with a zero mask are not compared.
        if (XuString::toInt(getMaskFieldText(id), 16) != 0) {
            setMaskField(id, "00");
            setModified(true);
        }
    }
}

bool PellaIceEvent::writeXml(std::string& out) const {
    out += "<ice-event>\n";
    out += "<data>" + TraceUtils::bytesToHex(m_data) + "</data>\n";
    out += "<mask>" + TraceUtils::bytesToHex(m_mask) + "</mask>\n";
    out += "<action>" + XuString::fromLong(static_cast<long>(m_action), 16) + "</action>\n";
    // The limit is decimal while the action is hexadecimal, and readXml uses the same bases: 16 is
    // written as "16" here but as "10" in the action element.
    out += "<buffer-limit>" + XuString::fromInt(m_bufferLimit, 10) + "</buffer-limit>\n";
    out += "</ice-event>\n";
    return true;
}

// Children may come in any order, and unknown names are skipped. A missing child leaves its slot
// as it was; for the limit that holds even after reset, which does not clear it.
bool PellaIceEvent::readXml(const std::string& xml, const std::string&, const std::string&) {
    std::vector<Child> children;
    if (!readChildren(xml, children)) return false;
    for (const Child& c : children) {
        if (XuString::equalsNoCase(c.name, "data")) storedBytes(c.text, m_data);
        else if (XuString::equalsNoCase(c.name, "mask")) storedBytes(c.text, m_mask);
        else if (XuString::equalsNoCase(c.name, "action"))
            m_action = static_cast<std::int16_t>(XuString::parseInt(c.text, 16) & 0xFFFF);
        else if (XuString::equalsNoCase(c.name, "buffer-limit"))
            m_bufferLimit = static_cast<std::uint16_t>(XuString::toInt(c.text, 10) & 0xFFFF);
    }
    return true;
}

std::string PellaIceEvent::describe() const {
    // Data comes first, then mask, each with at least four digits, so even a trigger input of 1
    // reads "0001".
    auto pair = [this](const char* format, std::int16_t id) {
        return XuString::format(format, getDataFieldText(id).c_str(), getMaskFieldText(id).c_str());
    };
    std::string text = "WHEN";
    text += pair(" PC 0x%s Mask 0x%s", 9);
    text += pair(" Port0 0x%s Mask 0x%s", 13);
    text += pair(" Port1 0x%s Mask 0x%s", 12);
    text += pair(" Port2 0x%s Mask 0x%s", 11);
    text += pair(" Port3 0x%s Mask 0x%s", 10);
    text += pair(" Port4 0x%s Mask 0x%s", 16);
    text += pair(" TriggerIn %s Mask %s", 5);
    text += " THEN";
    // The action is compared as a whole number, not bit by bit as in the Tirra event, so 3 gives
    // "[undefined]" rather than both texts.
    if (m_action == 1) text += " [Break]";
    else if (m_action == 2) text += XuString::format(" [BreakOnBufferLimit:%d]", static_cast<int>(m_bufferLimit));
    else text += " [undefined]";
    return text;
}
