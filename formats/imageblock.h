// Block gathering shared by the Intel hex and S-record readers.
//
// The readers hand out data records one at a time; the gatherer joins
// contiguous records into blocks for downloading and programming. It keeps
// one pending block and, when a record cannot join it, holds that record
// back until the pending block has been given out. Split addresses keep a
// block from holding both h and h + 1, so that no block spans two memory
// regions; no block is ever given that exceeds the caller's capacity.
#pragma once
#include <cstdint>
#include <vector>

class ImageBlockGatherer {
public:
    // Joining rule: Intel hex blocks stay below the capacity, S-record blocks
    // may reach it.
    enum class Fill { BelowCapacity, UpToCapacity };
    static constexpr uint32_t kPendingMax = 11264;

    explicit ImageBlockGatherer(Fill fill) : m_fill(fill) {}

    // A block ready to be given without reading more: the bytes up to a split
    // address inside the pending block, or the whole pending block when a
    // held record waits. Returns its length (0: none ready).
    uint32_t readyLength(uint32_t split1, uint32_t split2);
    // Moves a held record into the (empty) pending block; false when none.
    bool takeHeld();
    // Offers a record. Joins it to the pending block or holds it back.
    void offer(uint32_t address, const uint8_t* data, uint32_t count, int capacity);

    uint32_t pendingLength() const { return static_cast<uint32_t>(m_pending.size()); }
    uint32_t pendingStart() const { return m_start; }
    // Copies the first n pending bytes to out and keeps the rest pending.
    void give(uint32_t n, uint8_t* out);

private:
    Fill m_fill;
    uint32_t m_start = 0;
    std::vector<uint8_t> m_pending;
    bool m_hasHeld = false;
    uint32_t m_heldAddress = 0;
    std::vector<uint8_t> m_held;
};
