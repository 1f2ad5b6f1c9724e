// The updaters that fetch the captured frames from the emulator into the
// trace buffer, one per emulator kind, through the debugger's trace requests
// (driver command 267).
//
// The Pella emulator delivers up to 0x10000 frames of 16 bytes, read in
// requests of up to 4096 frames and appended in request order. The Tirra
// emulator keeps a ring of 8-byte frames, read backwards from its position
// in blocks of up to 512 frames, each block put in front of those read
// before, so the buffer runs from the oldest frame read to the newest.
#pragma once
#include <cstdint>
#include <vector>

class ITraceDataUpdater {
public:
    virtual ~ITraceDataUpdater() = default;
    // Empties buffer and fetches up to requested frames (-1: all). True when
    // the fetch ran to its end; false without a session, with the target
    // running, or when a request failed (the frames placed so far stay).
    virtual bool upload(std::vector<std::uint8_t>& buffer, int requested, bool stopAtTimestamp) = 0;
    virtual int maxFrames() const = 0;
};

class PellaIceDataUpdater : public ITraceDataUpdater {
public:
    static constexpr int kFrameSize = 16;
    static constexpr int kMaxFrames = 0x10000;
    static constexpr int kFramesPerRead = 4096;

    // The stop flag is not used.
    bool upload(std::vector<std::uint8_t>& buffer, int requested, bool stopAtTimestamp) override;
    int maxFrames() const override { return kMaxFrames; }
    // One request: count frames from start (s frames back from the newest)
    // into frames; true when the debugger's status is 1.
    bool readFrames(int start, int count, std::vector<std::uint8_t>& frames, std::uint16_t& received);
};

class TirraIceDataUpdater : public ITraceDataUpdater {
public:
    static constexpr int kFrameSize = 8;
    static constexpr int kMaxFrames = 0xFFFF;
    static constexpr int kFramesPerRead = 512;

    // With the stop flag the fetch ends at the first block holding a
    // time-stamp frame (the trace's newest frame never counts) and keeps
    // the frames from it on.
    bool upload(std::vector<std::uint8_t>& buffer, int requested, bool stopAtTimestamp) override;
    int maxFrames() const override { return kMaxFrames; }
    // One request: ring frames start to start + count - 1.
    bool readFrames(int start, int count, std::vector<std::uint8_t>& frames, std::uint16_t& received);
    // The last time-stamp frame of the block at or below index; false when
    // there is none.
    static bool findLastTimestampFrame(const std::vector<std::uint8_t>& block, int index, int& found);
};
