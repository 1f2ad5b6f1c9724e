// The "unfiltered" views: a row per frame with one cell, the frame's bytes
// as hexadecimal text. The Pella view blanks the named fields first; the
// Tirra view ignores the list and cannot be re-sorted.
#include "traceconfig.h"
#include "tracefilters.h"
#include "traceutils.h"

namespace {

// Rows of one hexadecimal cell per whole frame; blanking only when fields
// are given.
bool hexRows(TraceRows& rows, const TraceBytes& buffer, unsigned frameSize,
             const std::vector<std::pair<int, int>>& blank) {
    const unsigned n = TraceUtils::frameCount(buffer, frameSize);
    rows.resize(n);
    TraceBytes frame;
    try {
        for (unsigned k = 0; k < n; ++k) {
            TraceUtils::getFrame(buffer, frameSize, static_cast<int>(k), frame);
            tracefilter::blankFrame(frame, blank);
            rows[k].clear();
            rows[k].push_back(TraceUtils::bytesToHex(frame));
        }
    } catch (const TraceUtils::Except&) {
        return false;
    }
    return true;
}

std::uint32_t programCounterOf(const std::string& cell, int offset) {
    TraceBytes frame;
    TraceUtils::hexToBytes(cell, frame);
    try {
        return TraceUtils::GetFrameBits(frame, offset, 16);
    } catch (const TraceUtils::Except&) {
        return 0;
    }
}

}  // namespace

PellaIceFilterUnfiltered::PellaIceFilterUnfiltered() : m_columns{{"Frame", 30}} {}

std::string PellaIceFilterUnfiltered::getName() const { return kTraceFilterUnfiltered; }

bool PellaIceFilterUnfiltered::getRows(TraceRows& rows, const TraceBytes& buffer,
                                       const std::vector<std::string>& blank) {
    return hexRows(rows, buffer, 16, tracefilter::blankFields(blank));
}

std::uint32_t PellaIceFilterUnfiltered::addressFromCell(const std::string& cell) const {
    return programCounterOf(cell, 96);
}

TirraIceFilterUnfiltered::TirraIceFilterUnfiltered() : m_columns{{"Frame", 24}} {}

std::string TirraIceFilterUnfiltered::getName() const { return kTraceFilterUnfiltered; }

bool TirraIceFilterUnfiltered::getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>&) {
    return hexRows(rows, buffer, 8, {});
}

std::uint32_t TirraIceFilterUnfiltered::addressFromCell(const std::string& cell) const {
    return programCounterOf(cell, 48);
}
