// IEEE 695 object and load files: the codes of their records and fields, and
// the two items every record is made of, numbers and names.
//
// A number is a byte below 0x80, which is its value, or 0x80 + n followed by
// n bytes, most significant first. A name is a length byte below 0x80, or
// 0xDE and a one-byte or 0xDF and a two-byte length, then its characters.
//
// Every reader of these files (the object-module library, and through it the
// assembler, the linker and the librarian; the image reader, the simulator's
// loader, the debugger's and the symbol report's readers) takes numbers and
// names through the two decoders below. A reader supplies its bytes through
// a callable `bool next(uint32_t& byte)` that answers false when no byte is
// left, and keeps its own way of saying what went wrong; what differs
// between the readers is the longest number they take (`most`, the count of
// bytes after the first).
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora::formats::ieee695 {

// Record codes.
inline constexpr uint8_t kMB = 0xE0, kME = 0xE1, kAS = 0xE2, kIR = 0xE3, kLR = 0xE4, kSB = 0xE5, kST = 0xE6;
inline constexpr uint8_t kSA = 0xE7, kNI = 0xE8, kNX = 0xE9, kAD = 0xEC, kLD = 0xED, kCS = 0xEE, kCR = 0xEF;
inline constexpr uint8_t kNN = 0xF0, kAT = 0xF1, kTY = 0xF2, kWX = 0xF4, kRE = 0xF7, kBB = 0xF8, kBE = 0xF9;
inline constexpr uint8_t kLT = 0xFA;
constexpr bool isRecordCode(int b) { return b >= 0xE0 && b <= 0xFD; }

// A variable's letter byte ('A' + 0x80 ... 'Z' + 0x80): letter('W') is the
// W of ASW, letter('L') and letter('M') the byte orders of an AD record.
constexpr uint8_t letter(char c) { return static_cast<uint8_t>(c + 0x80); }

// The brackets of an unchecked value, as a start address's "(" ... ")".
inline constexpr uint8_t kOpenUnchecked = 0xBE, kCloseUnchecked = 0xBF;
// The first bytes of the longer name lengths.
inline constexpr uint8_t kLongName1 = 0xDE, kLongName2 = 0xDF;

// The bytes after the first of a 32-bit number at most; readers that take
// longer numbers keep their low 32 bits.
inline constexpr unsigned kNumberBytes = 4;
// Every count a first byte can give (0xFF: 127 bytes).
inline constexpr unsigned kAnyLength = 0x7F;

// The count of bytes after a number's first byte (0: the byte is the value).
constexpr unsigned numberBytes(uint8_t first) { return first < 0x80 ? 0u : unsigned(first - 0x80); }
// True when b (-1: no byte) starts a number of at most `most` further bytes.
constexpr bool isNumberStart(int b, unsigned most = kNumberBytes) { return b >= 0 && b < 0x80 + int(most) + 1; }
// True when b (-1: no byte) starts a name.
constexpr bool isNameStart(int b) { return b >= 0 && (b < 0x80 || b == kLongName1 || b == kLongName2); }
// True when b (-1: no byte) starts a name of under 128 characters, whose
// first byte is its length: for a reader that takes no longer name in a
// place where a number could also stand.
constexpr bool isShortNameStart(int b) { return b >= 0 && b < 0x80; }

enum class Item {
    Ok,
    TooLong,   // a number of more bytes than the reader takes
    NotAName,  // a first byte that starts no name
    Ended,     // next() had no byte
};

// The number whose first byte is `first`, its further bytes from next();
// value is set only when the answer is Ok.
template <class NextByte>
Item decodeNumber(uint8_t first, NextByte&& next, uint32_t& value, unsigned most = kNumberBytes) {
    const unsigned n = numberBytes(first);
    if (first < 0x80) {
        value = first;
        return Item::Ok;
    }
    if (n > most) return Item::TooLong;
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint32_t byte = 0;
        if (!next(byte)) return Item::Ended;
        v = (v << 8) | byte;
    }
    value = v;
    return Item::Ok;
}

// The length of the name whose first byte is `first`, its further length
// bytes from next(); length is set only when the answer is Ok.
template <class NextByte>
Item decodeNameLength(uint8_t first, NextByte&& next, uint32_t& length) {
    if (first < 0x80) {
        length = first;
        return Item::Ok;
    }
    if (first != kLongName1 && first != kLongName2) return Item::NotAName;
    uint32_t high = 0, low = 0;
    if (!next(high)) return Item::Ended;
    if (first == kLongName1) {
        length = high;
        return Item::Ok;
    }
    if (!next(low)) return Item::Ended;
    length = high << 8 | low;
    return Item::Ok;
}

// Hands out the bytes of an item in memory after its first, counting them.
struct MemoryBytes {
    const uint8_t* bytes;
    std::size_t have, at = 1;
    bool operator()(uint32_t& byte) {
        if (at >= have) return false;
        byte = bytes[at++];
        return true;
    }
};

// The same over bytes in memory: `used` is how many bytes the item takes
// (its head only, for a name), set with Ok. In line: the object-module
// readers take most values through them a byte at a time.
inline Item decodeNumber(const uint8_t* bytes, std::size_t have, uint32_t& value, std::size_t& used,
                         unsigned most = kNumberBytes) {
    if (have == 0) return Item::Ended;
    MemoryBytes next{bytes, have};
    const Item r = decodeNumber(bytes[0], next, value, most);
    if (r == Item::Ok) used = next.at;
    return r;
}
inline Item decodeNameLength(const uint8_t* bytes, std::size_t have, uint32_t& length, std::size_t& used) {
    if (have == 0) return Item::Ended;
    MemoryBytes next{bytes, have};
    const Item r = decodeNameLength(bytes[0], next, length);
    if (r == Item::Ok) used = next.at;
    return r;
}

}  // namespace velmora::formats::ieee695
