// Benchmarks that read IEEE 695 files build them byte by byte: numbers,
// names and the few records the debug readers look at.
#pragma once

#include <cstdint>
#include <string>

namespace benchfile {

struct Ieee695Bytes {
    std::string b;
    Ieee695Bytes& byte(int v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Ieee695Bytes& number(uint32_t v) {
        if (v < 0x80) return byte(static_cast<int>(v));
        int n = v > 0xFFFFFF ? 4 : v > 0xFFFF ? 3 : v > 0xFF ? 2 : 1;
        byte(0x80 + n);
        for (int i = n - 1; i >= 0; --i) byte(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Ieee695Bytes& name(const std::string& s) {
        byte(static_cast<int>(s.size()));
        b += s;
        return *this;
    }
    Ieee695Bytes& bb(int type) { return byte(0xF8).byte(type).number(0); }
    Ieee695Bytes& nn(uint32_t i, const std::string& s) { return byte(0xF0).number(i).name(s); }
    Ieee695Bytes& atn(uint32_t i, uint32_t type, uint32_t attribute) {
        return byte(0xF1).byte(0xCE).number(i).number(type).number(attribute);
    }
    Ieee695Bytes& asn(uint32_t i, uint32_t v) { return byte(0xE2).byte(0xCE).number(i).number(v); }
};

}  // namespace benchfile
