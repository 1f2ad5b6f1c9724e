// IEEE 695 absolute files built byte by byte, the way the linker writes
// them: for the tests of the image reader and of the downloads that read
// such files.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ieee695test {

using Bytes = std::vector<uint8_t>;

// Pieces of an absolute file, written the way the linker writes them.
inline Bytes num(uint32_t v) {
    if (v < 0x80) return {static_cast<uint8_t>(v)};
    Bytes out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (!out.empty() || (v >> shift) & 0xFF) out.push_back(static_cast<uint8_t>(v >> shift));
    out.insert(out.begin(), static_cast<uint8_t>(0x80 + out.size()));
    return out;
}
inline Bytes num4(uint32_t v) { return {0x84, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes str(const std::string& s) {
    Bytes out{static_cast<uint8_t>(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes section(uint32_t index, uint8_t kind, uint32_t factor = 1) {
    return cat({{0xE6},
                num(index),
                {0xC1, 0xD3, 0xD0},
                str("CODE"),
                num(0),
                num(0),
                num(kind),
                {0xE2, 0xCC},
                num(index),
                num(0),
                {0xE2, 0xC6},
                num(index),
                num(factor)});
}
inline Bytes asp(uint32_t index, uint32_t address) { return cat({{0xE2, 0xD0}, num(index), num(address)}); }
inline Bytes ld(uint32_t units, const Bytes& data) { return cat({{0xED}, num(units), data}); }
inline Bytes ld(const Bytes& data) { return ld(uint32_t(data.size()), data); }
inline Bytes re(uint32_t count) { return cat({{0xF7}, num(count)}); }
inline Bytes run(uint8_t first, size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

struct Layout {
    uint32_t bitsPerMau = 8;
    bool trailer = true;
    bool moduleEnd = true;
};

// A whole file: header, part offsets, sections, data, trailer and module end.
inline Bytes image(const Bytes& sections, const Bytes& data, Layout layout = {}) {
    Bytes head = cat({{0xE0}, str("VEXA24"), str("image"), {0xEC}, num(layout.bitsPerMau), num(4), {0xCC}});
    const uint32_t sectionsAt = uint32_t(head.size() + 8 * 8);
    const uint32_t dataAt = sectionsAt + uint32_t(sections.size());
    const Bytes trailer = cat({{0xE2, 0xC7}, num(0x1000)});
    const uint32_t trailerAt = layout.trailer ? dataAt + uint32_t(data.size()) : 0;
    const uint32_t endAt =
        layout.moduleEnd ? dataAt + uint32_t(data.size()) + (layout.trailer ? uint32_t(trailer.size()) : 0) : 0;
    const uint32_t offsets[8] = {0, 0, sections.empty() ? 0 : sectionsAt, 0, 0, dataAt, trailerAt, endAt};
    Bytes out = head;
    for (uint8_t i = 0; i < 8; ++i) {
        Bytes entry = cat({{0xE2, 0xD7, i}, num4(offsets[i])});
        out.insert(out.end(), entry.begin(), entry.end());
    }
    out = cat({out, sections, data});
    if (layout.trailer) out = cat({out, trailer});
    if (layout.moduleEnd) out.push_back(0xE1);
    return out;
}

}  // namespace ieee695test
