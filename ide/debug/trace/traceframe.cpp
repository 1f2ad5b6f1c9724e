// The two frame layouts as tables, the Tirra time-stamp test and the
// factory by CPU family.
#include "traceframe.h"

#include "traceutils.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xuexception.h"
#include "xustring.h"

namespace {

// Fields overlap: "timestampcontrol" covers the two register flags, and in
// a time-stamp frame "timestamp" covers data, flags and program counter.
const TraceFrameLayout::Field kTirraFields[] = {
    {"stackpointer", 0, 16},     {"corestate", 16, 2},        {"registerread", 18, 1},    {"registerwrite", 19, 1},
    {"timestampcontrol", 18, 2}, {"registeraddress", 20, 12}, {"registerdata", 32, 8},    {"flags", 40, 8},
    {"flagbitcarry", 40, 1},     {"flagbitzero", 41, 1},      {"flagbitsign", 42, 1},     {"flagbitoverflow", 43, 1},
    {"flagbitd", 44, 1},         {"flagbithalfcarry", 45, 1}, {"programcounter", 48, 16}, {"timestamp", 32, 32},
};

// "status" covers the six flags after it; port 3 to port 0 are bytes 4 to
// 7 and port 4 is byte 14.
const TraceFrameLayout::Field kPellaFields[] = {
    {"status", 0, 8},    {"tracedetected", 0, 1}, {"tracerestated", 1, 1},    {"triggerin", 2, 1},
    {"regwr", 3, 1},     {"regrd", 4, 1},         {"corestates", 5, 3},       {"data", 8, 8},
    {"address", 16, 16}, {"port3", 32, 8},        {"port2", 40, 8},           {"port1", 48, 8},
    {"port0", 56, 8},    {"timestamp", 64, 32},   {"programcounter", 96, 16}, {"port4", 112, 8},
    {"unused", 120, 8},
};

}  // namespace

TraceFrameLayout::TraceFrameLayout(const Field* fields, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) m_fields[fields[i].name] = {fields[i].bitOffset, fields[i].width};
}

TraceFieldBits TraceFrameLayout::fieldBits(const std::string& name) const {
    const auto found = m_fields.find(XuString::lowerCopy(name));
    return found == m_fields.end() ? TraceFieldBits(0, 0) : found->second;
}

bool TraceFrameLayout::hasField(const std::string& name) const {
    return m_fields.count(XuString::lowerCopy(name)) != 0;
}

TirraIceTraceFrame::TirraIceTraceFrame() : TraceFrameLayout(kTirraFields, std::size(kTirraFields)) {}

PellaIceTraceFrame::PellaIceTraceFrame() : TraceFrameLayout(kPellaFields, std::size(kPellaFields)) {}

bool isTirraTimestampFrame(const std::vector<std::uint8_t>& frame) {
    return TraceUtils::GetFrameBits(frame, 18, 2) == 3;
}

int currentTraceFamily() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

ITraceFrame* createTraceFrame() {
    int family = 99;
    try {
        family = currentTraceFamily();
    } catch (const XuNullObjectException&) {
        return nullptr;
    }
    if (family == 0) return new TirraIceTraceFrame();
    if (family == 2) return new PellaIceTraceFrame();
    return nullptr;
}
