// The reciprocal that divides every 16-bit unsigned value by a constant:
// x / d == (x * m) >> (16 + s) for all x below 65536. m = ceil(2^(16+s) / d)
// is exact where its excess e = m d - 2^(16+s) keeps x e below 2^(16+s) for
// the largest x: the error e x / (d 2^(16+s)) then stays under 1/d, so it
// never reaches the next multiple of d. Divisors 3 to 255 that are not powers
// of two are taken (a power of two is a shift); m must fit 16 bits, which
// holds for s up to floor(log2 d). Some divisors (7, 100) have no such m.
// The code generator calls the run-time routines that multiply so, and the
// optimiser narrows a division to 16 or 8 bits only for these divisors.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora::ir {

struct Reciprocal16 {
  uint32_t multiplier;  // m, below 65536
  int shift;            // s, 1 to 7
};

inline std::optional<Reciprocal16> reciprocal16(int64_t d) {
  if (d < 3 || d > 255 || (d & (d - 1)) == 0) return std::nullopt;
  int top = 0;
  while ((int64_t(2) << top) <= d) ++top;  // floor(log2 d)
  for (int s = top; s >= 1; --s) {
    const uint64_t k = uint64_t(1) << (16 + s);
    const uint64_t m = (k + uint64_t(d) - 1) / uint64_t(d);
    if (m > 0xFFFF) continue;
    if ((m * uint64_t(d) - k) * 0xFFFF < k) return Reciprocal16{uint32_t(m), s};
  }
  return std::nullopt;
}

}  // namespace velmora::ir
