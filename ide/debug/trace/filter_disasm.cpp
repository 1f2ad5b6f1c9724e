// The "disasm" views: a row per executed instruction. The Pella view starts
// an instruction at each "1st opcode fetch" frame and times it from the
// frames' own stamps; the Tirra view merges consecutive instruction frames
// of one address and counts clocks back from its time-stamp frames. Both
// disassemble through the debugger, from the target's memory as it reads
// now, so the view needs a connected target.
#include <algorithm>
#include <cstdio>

#include "traceconfig.h"
#include "tracedebugger.h"
#include "traceframe.h"
#include "tracefilters.h"
#include "traceutils.h"
#include "xustring.h"

namespace {

const char* const kPellaPc = "PC          ";
const char* const kPellaOpcode = "Opcode  ";
const char* const kPellaInstruction = "Instruction             ";
const char* const kPellaClock = "Clock Cycles";
const char* const kPellaTime = "Time(uS)";
const char* const kTirraPc = "PC";
const char* const kTirraOpcode = "Opcode";
const char* const kTirraInstruction = "Instruction";
const char* const kTirraClock = "Clocks";

constexpr std::uint32_t kNoClock = 0xFFFFFFFFu;

// Fills the address, opcode and instruction cells; false (cells left
// empty) when the address cannot be formatted or disassembled into at least
// an address, the bytes and a mnemonic.
bool fillInstruction(TraceRow& row, const std::vector<TraceColumn>& columns, std::uint32_t address, const char* pcName,
                     const char* opcodeName, const char* instructionName) {
    row.assign(columns.size(), std::string());
    ITraceDebugger& debugger = traceDebugger();
    std::string addressText;
    if (!debugger.formatAddress(address, addressText)) return false;
    std::string text;
    if (!debugger.disassembleAt(addressText, text, 1) || text.empty()) return false;
    if (text.size() > 1024) text.resize(1024);
    XuString::removeChar(text, '\n');
    XuString::removeChar(text, '\r');
    XuString::removeChar(text, '|');
    std::vector<std::string> tokens;
    XuString::tokenize(text, tokens, " ");
    if (tokens.size() < 3) return false;
    std::string instruction = tokens[2];
    for (std::size_t i = 3; i < tokens.size(); ++i) instruction += " " + tokens[i];
    const int pc = tracefilter::columnIndex(columns, pcName);
    const int opcode = tracefilter::columnIndex(columns, opcodeName);
    const int mnemonic = tracefilter::columnIndex(columns, instructionName);
    if (pc >= 0) row[pc] = addressText;
    if (opcode >= 0) row[opcode] = tokens[1];
    if (mnemonic >= 0) row[mnemonic] = instruction;
    return true;
}

int indexOrZero(int index) { return index < 0 ? 0 : index; }

}  // namespace

// ---------------------------------------------------------------------------
// Pella

PellaIceFilterDisasm::PellaIceFilterDisasm()
    : m_columns{{kPellaPc, 7}, {kPellaOpcode, 8}, {kPellaInstruction, 16}, {kPellaClock, 10}, {kPellaTime, 13}} {}

std::string PellaIceFilterDisasm::getName() const { return kTraceFilterDisasm; }

int PellaIceFilterDisasm::getSortColumn() const {
    return indexOrZero(tracefilter::columnIndex(m_columns, kPellaClock));
}

int PellaIceFilterDisasm::getPcColumn() const { return tracefilter::columnIndex(m_columns, kPellaPc); }

int PellaIceFilterDisasm::getTimeColumn() const { return tracefilter::columnIndex(m_columns, kPellaTime); }

std::uint32_t PellaIceFilterDisasm::addressFromCell(const std::string& cell) const {
    return tracefilter::parseAddressCell(cell);
}

void PellaIceFilterDisasm::formatInstructionRow(TraceRow& row, std::uint32_t address, std::uint32_t clock,
                                                double time) const {
    if (!fillInstruction(row, m_columns, address, kPellaPc, kPellaOpcode, kPellaInstruction)) return;
    const int clockColumn = tracefilter::columnIndex(m_columns, kPellaClock);
    if (clockColumn >= 0)
        row[clockColumn] = clock == kNoClock ? "N/A" : std::to_string(static_cast<std::int32_t>(clock));
    const int timeColumn = tracefilter::columnIndex(m_columns, kPellaTime);
    if (timeColumn >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.5f", time);
        row[timeColumn] = text;
    }
}

bool PellaIceFilterDisasm::getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) {
    rows.clear();
    const unsigned n = TraceUtils::frameCount(buffer, 16);
    const unsigned frequency = static_cast<unsigned>(tracefilter::targetFrequency());
    if (frequency == 0) return false;
    const auto blanked = tracefilter::blankFields(blank);
    bool haveReference = false;
    bool instructionStart = false;
    double time = 0.0;
    std::uint32_t previousStamp = 0;
    std::uint32_t lastAddress = 0;
    std::uint32_t lastStamp = 0;
    TraceBytes frame;
    TraceRow row;
    bool result = true;
    try {
        for (int k = static_cast<int>(n) - 1; k >= 0; --k) {
            TraceUtils::getFrame(buffer, 16, k, frame);
            tracefilter::blankFrame(frame, blanked);
            const std::uint32_t stamp = TraceUtils::GetFrameBits(frame, 64, 32);
            const std::uint32_t state = TraceUtils::GetFrameBits(frame, 5, 3);
            const std::uint32_t address = TraceUtils::GetFrameBits(frame, 96, 16);
            lastAddress = address;
            lastStamp = stamp;
            if (haveReference) time += tracefilter::stampMicroseconds(previousStamp - stamp, frequency);
            previousStamp = stamp;
            if (state == 1) {
                haveReference = true;
                formatInstructionRow(row, address, stamp, time);
                rows.push_back(row);
                instructionStart = true;
            } else {
                instructionStart = false;
            }
        }
        // The instruction whose opcode fetch lies before the buffer's start.
        if (n > 0 && !instructionStart) {
            formatInstructionRow(row, lastAddress, lastStamp, time);
            rows.push_back(row);
        }
    } catch (const TraceUtils::Except&) {
        result = false;
    }
    if (result) std::reverse(rows.begin(), rows.end());
    return result;
}

// ---------------------------------------------------------------------------
// Tirra

TirraIceFilterDisasm::TirraIceFilterDisasm()
    : m_columns{{kTirraPc, 7}, {kTirraOpcode, 8}, {kTirraInstruction, 16}, {kTirraClock, 8}} {}

std::string TirraIceFilterDisasm::getName() const { return kTraceFilterDisasm; }

int TirraIceFilterDisasm::getSortColumn() const {
    return indexOrZero(tracefilter::columnIndex(m_columns, kTirraClock));
}

int TirraIceFilterDisasm::getPcColumn() const { return tracefilter::columnIndex(m_columns, kTirraPc); }

std::uint32_t TirraIceFilterDisasm::addressFromCell(const std::string& cell) const {
    return tracefilter::parseAddressCell(cell);
}

void TirraIceFilterDisasm::formatInstructionRow(TraceRow& row, std::uint32_t address, std::uint32_t clock) const {
    if (!fillInstruction(row, m_columns, address, kTirraPc, kTirraOpcode, kTirraInstruction)) return;
    const int clockColumn = tracefilter::columnIndex(m_columns, kTirraClock);
    if (clockColumn >= 0) row[clockColumn] = clock == kNoClock ? "N/A" : tracefilter::hexText(clock, 32 / 4);
}

bool TirraIceFilterDisasm::getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>&) {
    rows.clear();
    const unsigned n = TraceUtils::frameCount(buffer, 8);
    std::int32_t clock = -1;  // signed 32 bits, as in the raw view
    std::int32_t rowClock = -1;
    bool haveAddress = false;
    std::uint32_t current = 0;
    TraceBytes frame;
    TraceRow row;
    try {
        for (int k = static_cast<int>(n) - 1; k >= 0; --k) {
            TraceUtils::getFrame(buffer, 8, k, frame);
            if (isTirraTimestampFrame(frame)) {
                clock = static_cast<std::int32_t>(TraceUtils::GetFrameBits(frame, 32, 32));
                continue;
            }
            if (TraceUtils::GetFrameBits(frame, 16, 2) == 1) {
                const std::uint32_t address = TraceUtils::GetFrameBits(frame, 48, 16);
                if (!haveAddress) {
                    current = address;
                    haveAddress = true;
                } else if (address != current) {
                    formatInstructionRow(row, current, static_cast<std::uint32_t>(rowClock));
                    rows.push_back(row);
                    current = address;
                }
                // An instruction shows the clock of its first frame in the
                // buffer, as the raw view shows that frame: frames of other
                // states and time-stamp frames give it none.
                rowClock = clock;
            }
            if (clock > -1) --clock;
        }
        if (haveAddress) {
            formatInstructionRow(row, current, static_cast<std::uint32_t>(rowClock));
            rows.push_back(row);
        }
    } catch (const TraceUtils::Except&) {
        return false;
    }
    std::reverse(rows.begin(), rows.end());
    return true;
}
