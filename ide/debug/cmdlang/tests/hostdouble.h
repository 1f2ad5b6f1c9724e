// The soft double and the host's binary64 hold the same fields: the tests
// compare the soft arithmetic with the host's through these.
#pragma once
#include <cstdint>
#include <cstring>

#include "softdouble.h"

inline double toHost(const SoftDouble& f) {
    uint32_t high = 0, low = 0;
    ieeeDoubleOfSoftDouble(f, high, low);
    const uint64_t bits = uint64_t(high) << 32 | low;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline SoftDouble fromHost(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return softDoubleOfIeeeDouble(uint32_t(bits >> 32), uint32_t(bits));
}

// How many representable doubles apart two finite doubles of one sign are.
inline uint64_t ulps(double a, double b) {
    int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    return ia > ib ? uint64_t(ia - ib) : uint64_t(ib - ia);
}
