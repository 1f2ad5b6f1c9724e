// The "raw" views: a row per bus-cycle frame, a column per frame field, the
// core state spelled out and the program counter as an address.
//
// The Pella view's columns follow the current set-up (the CPU's ports, the
// debug tool's register-bus access), so they are built again for every
// table; its "Time(uS)" is 0 at the last opcode fetch of the buffer,
// positive before it and negative after. The Tirra view's columns are
// fixed; its clock count runs back from each time-stamp frame, which gets
// no row of its own.
#include <algorithm>
#include <cstdio>

#include "traceconfig.h"
#include "tracedebugger.h"
#include "traceframe.h"
#include "tracefilters.h"
#include "traceutils.h"
#include "xuexception.h"
#include "xustring.h"

namespace {

enum CellKind { kHexCell, kCoreStateCell, kAddressCell, kPcCell, kStampCell, kTimeCell, kClocksCell };

struct ColumnSpec {
    const char* name;
    int width;
    int bitOffset;
    int bitWidth;
};

// Pella: the columns in table order; the register flags only with
// register-bus access, the ports per port of the CPU.
const ColumnSpec kPellaCoreStates = {"CoreStates", 11, 5, 3};
const ColumnSpec kPellaRegisterFlags[] = {{"RegRd", 5, 4, 1}, {"RegWr", 5, 3, 1}};
const ColumnSpec kPellaFixed[] = {{"TriggerIn", 8, 2, 1}, {"TraceStat", 8, 1, 1}, {"EventStat", 8, 0, 1},
                                  {"Data", 5, 8, 8},      {"Address", 7, 16, 16}, {"PC", 7, 96, 16}};
const struct {
    const char* port;
    ColumnSpec column;
} kPellaPorts[] = {{"port0", {"Port0", 5, 56, 8}},
                   {"port1", {"Port1", 5, 48, 8}},
                   {"port2", {"Port2", 5, 40, 8}},
                   {"port3", {"Port3", 5, 32, 8}},
                   {"port4", {"Port4", 5, 112, 8}}};
const ColumnSpec kPellaTiming[] = {{"Clock Cyles", 10, 64, 32}, {"Time(uS)", 16, 64, 32}};

const char* const kPellaCoreStateTexts[] = {"PC not valid", "1st opcode fetch", "CodeMem read", "CodeMem write",
                                            "ExtMem read",  "ExtMem write",     "Interrupt",    "Access upper 64K"};

const ColumnSpec kTirraColumns[] = {{"Core State", 0, 16, 2}, {"RR", 4, 18, 1},       {"RW", 4, 19, 1},
                                    {"Reg Addr", 0, 20, 12},  {"Reg Data", 0, 32, 8}, {"Flags", 0, 40, 8},
                                    {"PC", 7, 48, 16},        {"SP", 5, 0, 16},       {"Clocks", 8, 32, 32}};
const char* const kTirraCoreStateTexts[] = {"Idle", "Instruction", "Interrupt", "DMA"};

RawTraceColumn rawColumn(const ColumnSpec& spec) { return {spec.name, spec.width, spec.bitOffset, spec.bitWidth}; }

CellKind pellaKind(const std::string& name) {
    if (name == "CoreStates") return kCoreStateCell;
    if (name == "Address") return kAddressCell;
    if (name == "PC") return kPcCell;
    if (name == "Clock Cyles") return kStampCell;
    if (name == "Time(uS)") return kTimeCell;
    return kHexCell;
}

CellKind tirraKind(const std::string& name) {
    if (name == "Core State") return kCoreStateCell;
    if (name == "PC") return kPcCell;
    if (name == "Clocks") return kClocksCell;
    return kHexCell;
}

std::string textOf(const std::map<int, std::string>& texts, std::uint32_t value) {
    const auto found = texts.find(static_cast<int>(value));
    return found == texts.end() ? std::string() : found->second;
}

std::string addressText(std::uint32_t value) {
    std::string text;
    if (!traceDebugger().formatAddress(value, text)) text.clear();
    return text;
}

std::string fixed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void copyColumns(const std::vector<RawTraceColumn>& from, std::vector<TraceColumn>& to) {
    to.clear();
    for (const RawTraceColumn& c : from) to.push_back({c.name, c.width});
}

int indexOrZero(int index) { return index < 0 ? 0 : index; }

}  // namespace

// ---------------------------------------------------------------------------
// Pella

PellaIceFilterRaw::PellaIceFilterRaw() { buildColumns(); }

std::string PellaIceFilterRaw::getName() const { return kTraceFilterRaw; }

void PellaIceFilterRaw::getColumns(std::vector<TraceColumn>& columns) const { copyColumns(m_columns, columns); }

int PellaIceFilterRaw::getSortColumn() const { return indexOrZero(tracefilter::columnIndex(m_columns, "Clock Cyles")); }

int PellaIceFilterRaw::getPcColumn() const { return tracefilter::columnIndex(m_columns, "PC"); }

int PellaIceFilterRaw::getTimestampColumn() const { return tracefilter::columnIndex(m_columns, "Clock Cyles"); }

int PellaIceFilterRaw::getTimeColumn() const { return tracefilter::columnIndex(m_columns, "Time(uS)"); }

std::uint32_t PellaIceFilterRaw::addressFromCell(const std::string& cell) const {
    return tracefilter::parseAddressCell(cell);
}

void PellaIceFilterRaw::buildColumns() {
    if (currentTraceFamily() != 2) return;
    m_columns.clear();
    m_coreStateTexts.clear();
    m_columns.push_back(rawColumn(kPellaCoreStates));
    if (debugToolHasAccessToRegBus())
        for (const ColumnSpec& c : kPellaRegisterFlags) m_columns.push_back(rawColumn(c));
    for (const ColumnSpec& c : kPellaFixed) m_columns.push_back(rawColumn(c));
    std::vector<std::string> ports;
    getCpuPortList(ports);
    for (const std::string& name : ports)
        for (const auto& p : kPellaPorts)
            if (XuString::equalsNoCase(name, p.port)) m_columns.push_back(rawColumn(p.column));
    for (const ColumnSpec& c : kPellaTiming) m_columns.push_back(rawColumn(c));
    for (int v = 0; v < 8; ++v) m_coreStateTexts[v] = kPellaCoreStateTexts[v];
}

bool PellaIceFilterRaw::getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) {
    buildColumns();
    rows.clear();
    const unsigned n = TraceUtils::frameCount(buffer, 16);
    rows.resize(n);
    const unsigned frequency = static_cast<unsigned>(tracefilter::targetFrequency());
    if (frequency == 0) return false;
    const auto blanked = tracefilter::blankFields(blank);

    std::vector<CellKind> kinds;
    std::vector<int> digits;
    for (const RawTraceColumn& c : m_columns) {
        kinds.push_back(pellaKind(c.name));
        digits.push_back(c.bitWidth / 4);
    }
    // The stamp of each row, for the second pass.
    std::vector<std::uint32_t> stamps(n, 0);
    int reference = -1;
    double time = 0.0;
    std::uint32_t previousStamp = 0;
    TraceBytes frame;
    try {
        int i = 0;
        for (int k = static_cast<int>(n) - 1; k >= 0; --k, ++i) {
            TraceUtils::getFrame(buffer, 16, k, frame);
            tracefilter::blankFrame(frame, blanked);
            bool upperAccess = false;
            TraceRow& row = rows[i];
            row.reserve(m_columns.size());
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                const std::uint32_t value =
                    TraceUtils::GetFrameBits(frame, m_columns[c].bitOffset, m_columns[c].bitWidth);
                switch (kinds[c]) {
                    case kPcCell: row.push_back(addressText(value)); break;
                    case kCoreStateCell:
                        row.push_back(textOf(m_coreStateTexts, value));
                        if (value == 1 && reference < 0) {
                            reference = i;
                            time = 0.0;
                        }
                        if (value == 7) upperAccess = true;
                        break;
                    case kAddressCell:
                        row.push_back(upperAccess ? tracefilter::hexText(value | 0x10000u, 4)
                                                  : tracefilter::hexText(value, digits[c]));
                        break;
                    case kStampCell:
                        stamps[i] = value;
                        row.push_back(std::to_string(static_cast<std::int32_t>(value)));
                        break;
                    case kTimeCell:
                        if (reference < 0) {
                            row.emplace_back();
                        } else {
                            if (previousStamp != 0)
                                time += tracefilter::stampMicroseconds(previousStamp - value, frequency);
                            previousStamp = value;
                            row.push_back(fixed("%10.5f", time));
                        }
                        break;
                    default: row.push_back(tracefilter::hexText(value, digits[c])); break;
                }
            }
        }
        // The frames after the reference in the buffer count back from it.
        const int timeColumn = getTimeColumn();
        if (reference >= 0 && timeColumn >= 0) {
            double after = 0.0;
            std::uint32_t previous = stamps[reference];
            for (int r = reference - 1; r >= 0; --r) {
                after += tracefilter::stampMicroseconds(stamps[r] - previous, frequency);
                previous = stamps[r];
                if (static_cast<std::size_t>(timeColumn) < rows[r].size()) rows[r][timeColumn] = fixed("-%.5f", after);
            }
        }
    } catch (const TraceUtils::Except&) {
        return false;
    }
    std::reverse(rows.begin(), rows.end());
    return true;
}

// ---------------------------------------------------------------------------
// Tirra

TirraIceFilterRaw::TirraIceFilterRaw() { buildColumns(); }

void TirraIceFilterRaw::buildColumns() {
    m_columns.clear();
    for (const ColumnSpec& c : kTirraColumns) m_columns.push_back(rawColumn(c));
    m_coreStateTexts.clear();
    for (int v = 0; v < 4; ++v) m_coreStateTexts[v] = kTirraCoreStateTexts[v];
}

std::string TirraIceFilterRaw::getName() const { return kTraceFilterRaw; }

void TirraIceFilterRaw::getColumns(std::vector<TraceColumn>& columns) const { copyColumns(m_columns, columns); }

int TirraIceFilterRaw::getSortColumn() const { return indexOrZero(tracefilter::columnIndex(m_columns, "Clocks")); }

int TirraIceFilterRaw::getPcColumn() const { return tracefilter::columnIndex(m_columns, "PC"); }

int TirraIceFilterRaw::getTimestampColumn() const { return tracefilter::columnIndex(m_columns, "Clocks"); }

std::uint32_t TirraIceFilterRaw::addressFromCell(const std::string& cell) const {
    return tracefilter::parseAddressCell(cell);
}

bool TirraIceFilterRaw::getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>&) {
    rows.clear();
    const unsigned n = TraceUtils::frameCount(buffer, 8);
    rows.reserve(n);
    // A signed 32-bit count, as the emulator's clock cells read it: all
    // ones is "N/A" and the count stops there.
    std::int32_t clock = -1;
    TraceBytes frame;
    try {
        for (int k = static_cast<int>(n) - 1; k >= 0; --k) {
            TraceUtils::getFrame(buffer, 8, k, frame);
            if (isTirraTimestampFrame(frame)) {
                clock = static_cast<std::int32_t>(TraceUtils::GetFrameBits(frame, 32, 32));
                continue;
            }
            rows.emplace_back();
            TraceRow& row = rows.back();
            for (const RawTraceColumn& c : m_columns) {
                const CellKind kind = tirraKind(c.name);
                if (kind == kClocksCell) {
                    const std::int32_t value = clock;
                    if (clock > -1) --clock;
                    row.push_back(value == -1 ? std::string("N/A")
                                              : tracefilter::hexText(static_cast<std::uint32_t>(value), 8));
                    continue;
                }
                const std::uint32_t value = TraceUtils::GetFrameBits(frame, c.bitOffset, c.bitWidth);
                if (kind == kPcCell) row.push_back(addressText(value));
                else if (kind == kCoreStateCell) row.push_back(textOf(m_coreStateTexts, value));
                else row.push_back(tracefilter::hexText(value, c.bitWidth / 4));
            }
        }
    } catch (const TraceUtils::Except&) {
        return false;
    }
    std::reverse(rows.begin(), rows.end());
    return true;
}
