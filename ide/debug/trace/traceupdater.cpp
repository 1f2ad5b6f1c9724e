// The two updaters' fetch loops.
#include "traceupdater.h"

#include <algorithm>
#include <new>

#include "tracedebugger.h"
#include "traceframe.h"
#include "traceutils.h"

namespace {

// One read request of count frames of frameSize bytes from start.
bool readBlock(int frameSize, int start, int count, std::vector<std::uint8_t>& frames, std::uint16_t& received) {
    frames.clear();
    const std::uint16_t n = static_cast<std::uint16_t>(count);
    std::vector<std::uint8_t> scratch;
    try {
        scratch.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(frameSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint16_t status = 0;
    traceDebugger().readTraceFrames(scratch.data(), received, frameSize, n, static_cast<std::uint16_t>(start), status);
    if (status != 0 && received != 0) {
        const std::size_t bytes = static_cast<std::size_t>(std::min(received, n)) * static_cast<std::size_t>(frameSize);
        frames.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    return status == 1;
}

bool mayFetch() {
    ITraceDebugger& debugger = traceDebugger();
    return debugger.isSessionActive() && !debugger.isTargetRunning();
}

}  // namespace

// ---------------------------------------------------------------------------
// Pella

bool PellaIceDataUpdater::readFrames(int start, int count, std::vector<std::uint8_t>& frames, std::uint16_t& received) {
    return readBlock(kFrameSize, start, count, frames, received);
}

bool PellaIceDataUpdater::upload(std::vector<std::uint8_t>& buffer, int requested, bool) {
    buffer.clear();
    if (!mayFetch()) return false;
    long long count = requested >= kMaxFrames ? kMaxFrames : requested;
    std::uint32_t captured = 0;
    traceDebugger().getTraceInfo(nullptr, &captured);
    // The emulator holds no more than its buffer; a driver that says more
    // is read to the buffer's size.
    captured = std::min<std::uint32_t>(captured, kMaxFrames);
    // Any negative request, taken as unsigned, is all the captured frames.
    if (static_cast<std::uint32_t>(count) >= captured) count = captured;
    long long start = count;
    std::vector<std::uint8_t> frames;
    try {
        buffer.reserve(static_cast<std::size_t>(count) * kFrameSize);
    } catch (const std::bad_alloc&) {
    }
    while (count > 0) {
        const int n = static_cast<int>(std::min<long long>(count, kFramesPerRead));
        std::uint16_t received = 0;
        if (!readFrames(static_cast<int>(start), n, frames, received)) return false;
        buffer.insert(buffer.end(), frames.begin(), frames.end());
        // Start and count go down by the frames asked for, even when fewer
        // arrived.
        start -= n;
        count -= n;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tirra

bool TirraIceDataUpdater::readFrames(int start, int count, std::vector<std::uint8_t>& frames, std::uint16_t& received) {
    return readBlock(kFrameSize, start, count, frames, received);
}

bool TirraIceDataUpdater::findLastTimestampFrame(const std::vector<std::uint8_t>& block, int index, int& found) {
    const int frames = static_cast<int>(TraceUtils::frameCount(block, kFrameSize));
    std::vector<std::uint8_t> frame;
    try {
        for (int i = std::min(index, frames - 1); i >= 0; --i) {
            TraceUtils::getFrame(block, kFrameSize, i, frame);
            if (isTirraTimestampFrame(frame)) {
                found = i;
                return true;
            }
        }
    } catch (const TraceUtils::Except&) {
    }
    return false;
}

bool TirraIceDataUpdater::upload(std::vector<std::uint8_t>& buffer, int requested, bool stopAtTimestamp) {
    buffer.clear();
    if (!mayFetch()) return false;
    const int limit = requested >= kMaxFrames ? kMaxFrames : requested;
    if (limit < -1) return true;  // a negative limit other than "no limit" fetches nothing
    const bool limited = limit != -1;

    ITraceDebugger& debugger = traceDebugger();
    std::uint16_t pos = 0;
    debugger.getTraceFrameCount(pos);
    bool wrapped = false;
    debugger.getTraceInfo(&wrapped, nullptr);

    // Ranges read from their first value down towards their second; the
    // frame at pos and the frame at 0xFFFF are never read.
    std::vector<std::pair<int, int>> ranges;
    if (pos != 0) ranges.emplace_back(pos, 0);
    if (wrapped && pos != 0xFFFF) ranges.emplace_back(0xFFFF, pos + 1);

    // Blocks in fetch order, newest first; the buffer is assembled from them
    // in reverse once, at the end or on a failure.
    std::vector<std::vector<std::uint8_t>> blocks;
    auto assemble = [&] {
        std::size_t bytes = 0;
        for (const auto& b : blocks) bytes += b.size();
        buffer.reserve(bytes);
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) buffer.insert(buffer.end(), b->begin(), b->end());
    };

    int total = 0;
    bool found = false;
    bool first = true;
    auto done = [&] { return (limited && total >= limit) || (stopAtTimestamp && found); };
    for (const auto& [from, to] : ranges) {
        if (from == to) continue;
        int g = from;
        for (;;) {
            if (done()) break;
            int m = std::max(g - kFramesPerRead, to);
            int t = g - m;
            if (limited && total + t > limit) {
                t = limit - total;
                m = g - t;
            }
            std::vector<std::uint8_t> block;
            std::uint16_t received = 0;
            if (!readFrames(m, t, block, received)) {
                assemble();
                return false;
            }
            total += received;
            int k = 0;
            found = findLastTimestampFrame(block, first ? received - 2 : received - 1, k);
            const int cut = found && stopAtTimestamp ? k : 0;
            first = false;
            block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut) * kFrameSize);
            blocks.push_back(std::move(block));
            if (m == to) break;
            g = m;
        }
        if (done()) break;
    }
    assemble();
    return true;
}
