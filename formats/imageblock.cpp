// Block gathering for the text image readers; see imageblock.h.
#include "imageblock.h"

#include <algorithm>
#include <cstring>

uint32_t ImageBlockGatherer::readyLength(uint32_t split1, uint32_t split2) {
    const uint64_t start = m_start;
    const uint64_t last = start + m_pending.size() - 1;  // only used when not empty
    uint32_t cut = 0;
    if (!m_pending.empty()) {
        for (uint32_t h : {split1, split2}) {
            // The pending block holds both h and h + 1: it may only run to h.
            if (h != 0 && h >= start && uint64_t(h) < last) {
                uint32_t c = static_cast<uint32_t>(uint64_t(h) - start + 1);
                cut = cut == 0 ? c : std::min(cut, c);
            }
        }
    }
    if (cut != 0) return cut;
    if (m_hasHeld) return static_cast<uint32_t>(m_pending.size());
    return 0;
}

bool ImageBlockGatherer::takeHeld() {
    if (!m_hasHeld || !m_pending.empty()) return false;
    m_start = m_heldAddress;
    m_pending.swap(m_held);
    m_held.clear();
    m_hasHeld = false;
    return true;
}

void ImageBlockGatherer::offer(uint32_t address, const uint8_t* data, uint32_t count, int capacity) {
    if (count == 0) return;
    if (m_pending.empty()) {
        m_start = address;
        m_pending.assign(data, data + count);
        return;
    }
    const uint64_t joined = uint64_t(m_pending.size()) + count;
    const bool fits = m_fill == Fill::BelowCapacity ? joined < uint64_t(capacity)
                                                    : joined <= uint64_t(capacity) && joined <= kPendingMax;
    const bool continues = uint64_t(m_start) + m_pending.size() == address;
    if (continues && fits) {
        m_pending.insert(m_pending.end(), data, data + count);
        return;
    }
    m_hasHeld = true;
    m_heldAddress = address;
    m_held.assign(data, data + count);
}

void ImageBlockGatherer::give(uint32_t n, uint8_t* out) {
    n = std::min<uint32_t>(n, static_cast<uint32_t>(m_pending.size()));
    if (out && n) std::memcpy(out, m_pending.data(), n);
    m_pending.erase(m_pending.begin(), m_pending.begin() + n);
    m_start += n;
}
