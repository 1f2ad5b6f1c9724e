// TraceUtils: field access by the bytes a field touches, frames by index,
// and the hexadecimal text of bytes.
#include "traceutils.h"

namespace TraceUtils {

namespace {

void check(const char* function, std::size_t bytes, int bitOffset, int width) {
    const long long bits = 8LL * static_cast<long long>(bytes);
    int code = 0;
    if (width < 1 || width > 32) code = -1;
    else if (bitOffset < 0 || bitOffset >= bits) code = -2;
    else if (static_cast<long long>(bitOffset) + width - 1 >= bits) code = -3;
    if (code != 0) throw Except{function, code, bitOffset, width};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint8_t pieceValue(const char* p, std::size_t n) {
    const int high = hexDigit(p[0]);
    if (high < 0) return 0;
    if (n < 2) return static_cast<std::uint8_t>(high);
    const int low = hexDigit(p[1]);
    if (low < 0) return static_cast<std::uint8_t>(high);
    return static_cast<std::uint8_t>(high * 16 + low);
}

const char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::uint32_t GetFrameBits(const std::vector<std::uint8_t>& frame, int bitOffset, int width) {
    check("GetFrameBits", frame.size(), bitOffset, width);
    const int first = bitOffset / 8;
    const int last = (bitOffset + width - 1) / 8;
    const int lead = bitOffset % 8;
    if (first == last) {
        const int shift = 8 - lead - width;
        const unsigned mask = (0xFFu >> lead) & (0xFFu << shift) & 0xFFu;
        return (frame[first] & mask) >> shift;
    }
    std::uint64_t value = frame[first] & (0xFFu >> lead);
    for (int i = first + 1; i < last; ++i) value = (value << 8) | frame[i];
    int tail = (bitOffset + width) % 8;
    if (tail == 0) tail = 8;
    value = (value << tail) | (static_cast<unsigned>(frame[last]) >> (8 - tail));
    return static_cast<std::uint32_t>(value);
}

void SetFrameBits(std::vector<std::uint8_t>& frame, int bitOffset, int width, std::uint32_t value) {
    check("SetFrameBits", frame.size(), bitOffset, width);
    const int first = bitOffset / 8;
    const int last = (bitOffset + width - 1) / 8;
    const int lead = bitOffset % 8;
    const std::uint64_t v = width == 32 ? value : (value & ((1u << width) - 1));
    if (first == last) {
        const int shift = 8 - lead - width;
        const unsigned mask = (0xFFu >> lead) & (0xFFu << shift) & 0xFFu;
        frame[first] = static_cast<std::uint8_t>((frame[first] & ~mask) | ((v << shift) & mask));
        return;
    }
    int tail = (bitOffset + width) % 8;
    if (tail == 0) tail = 8;
    // The last byte takes the value's low tail bits at its top; each earlier
    // byte the eight bits above those of the bytes after it.
    const unsigned lastMask = (0xFFu << (8 - tail)) & 0xFFu;
    frame[last] = static_cast<std::uint8_t>((frame[last] & ~lastMask) | ((v << (8 - tail)) & lastMask));
    std::uint64_t rest = v >> tail;
    for (int i = last - 1; i > first; --i) {
        frame[i] = static_cast<std::uint8_t>(rest & 0xFF);
        rest >>= 8;
    }
    const unsigned firstMask = 0xFFu >> lead;
    frame[first] = static_cast<std::uint8_t>((frame[first] & ~firstMask) | (rest & firstMask));
}

unsigned frameCount(const std::vector<std::uint8_t>& buffer, unsigned frameSize) {
    if (frameSize == 0) return 0;
    return static_cast<unsigned>(buffer.size() / frameSize);
}

bool getFrame(const std::vector<std::uint8_t>& buffer, unsigned frameSize, int index, std::vector<std::uint8_t>& out) {
    if (buffer.empty() || index < 0) return false;
    const std::size_t start = static_cast<std::size_t>(frameSize) * static_cast<std::size_t>(index);
    if (start >= buffer.size() || buffer.size() - start < frameSize) return false;
    out.assign(buffer.begin() + static_cast<std::ptrdiff_t>(start),
               buffer.begin() + static_cast<std::ptrdiff_t>(start + frameSize));
    return true;
}

void appendHex(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + 2 * count);
    char* p = out.data() + at;
    for (std::size_t i = 0; i < count; ++i) {
        *p++ = kDigits[bytes[i] >> 4];
        *p++ = kDigits[bytes[i] & 0xF];
    }
}

std::string bytesToHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    appendHex(out, bytes.data(), bytes.size());
    return out;
}

void appendHexBytes(const char* text, std::size_t count, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < count; i += 2) out.push_back(pieceValue(text + i, count - i < 2 ? 1 : 2));
}

void hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve((text.size() + 1) / 2);
    appendHexBytes(text.data(), text.size(), out);
}

}  // namespace TraceUtils

std::uint8_t parseHexByte(const std::string& text) {
    if (text.empty()) return 0;
    std::vector<std::uint8_t> one;
    TraceUtils::appendHexBytes(text.data(), text.size() < 2 ? text.size() : 2, one);
    return one.empty() ? 0 : one.front();
}
