// The pieces the views share: column look-up, hexadecimal formats, the
// target clock, address cells and the blanking of named frame fields.
#include "tracefilter.h"

#include "tracedata.h"
#include "tracedebugger.h"
#include "traceframe.h"
#include "traceutils.h"
#include "xcoreconfig.h"
#include "xtraceregistry.h"
#include "xuexception.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace tracefilter {

// Converts between values and cell texts, and clears chosen fields of a frame. The functions keep
// no state: clock, addresses and field positions are asked for afresh on each call. Blanking takes
// two steps, blankFields resolving names to bit ranges and blankFrame applying that list to one
// frame.
int columnIndex(const std::vector<TraceColumn>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    return -1;
}

int columnIndex(const std::vector<RawTraceColumn>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string hexFormat(int digits) { return "%0" + std::to_string(digits) + "X"; }

// Digits are collected lowest first and then read backwards: 0x2F with 4 digits stores 'F', '2',
// pads two zeros and gives "002F". A longer value is not cut, so 0x123 with 2 digits gives "123".
std::string hexText(std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char buffer[16];
    int n = 0;
    // The body runs at least once, so 0 still yields one digit.
    do {
        buffer[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string out;
    if (digits > n) out.assign(static_cast<std::size_t>(digits - n), '0');
    while (n > 0) out += buffer[--n];
    return out;
}

// A caller must test for 0 before passing the result to stampMicroseconds, which divides by it.
int targetFrequency() {
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    if (target == nullptr) return 0;
    int frequency = 0;
    if (!target->getIntValue(XVAL_FREQUENCY, frequency)) return 0;
    return frequency;
}

std::uint32_t parseAddressCell(const std::string& cell) {
    std::uint32_t address = 0;
    if (!traceDebugger().parseAddress(cell, address, nullptr)) return 0;
    return address;
}

std::vector<std::pair<int, int>> blankFields(const std::vector<std::string>& names) {
    std::vector<std::pair<int, int>> fields;
    if (names.empty()) return fields;
    TraceRegistry* registry = TraceRegistry::acquire();
    // Pairs the acquire above with a release on every way out, including an exception.
    struct Release {
        ~Release() { TraceRegistry::release(); }
    } release;
    const ITraceFrame* prototype = nullptr;
    try {
        prototype = registry->getTraceData()->traceFrame();
    } catch (const XuNullObjectException&) {
    }
    if (prototype == nullptr) return fields;
    for (const std::string& name : names) fields.push_back(prototype->fieldBits(name));
    return fields;
}

// Changes the frame in place: for the Pella "timestamp" field, (64, 32), bytes 8 to 11 become 0.
void blankFrame(TraceBytes& frame, const std::vector<std::pair<int, int>>& fields) {
    for (const auto& [offset, width] : fields) TraceUtils::SetFrameBits(frame, offset, width, 0);
}

}  // namespace tracefilter
