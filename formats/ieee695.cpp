// IEEE 695 numbers and names over bytes in memory; see ieee695.h.
#include "ieee695.h"

namespace velmora::formats::ieee695 {

namespace {

// Hands out the bytes after the first, counting them.
struct MemoryBytes {
  const uint8_t* bytes;
  std::size_t have, at = 1;
  bool operator()(uint32_t& byte) {
    if (at >= have) return false;
    byte = bytes[at++];
    return true;
  }
};

}  // namespace

Item decodeNumber(const uint8_t* bytes, std::size_t have, uint32_t& value, std::size_t& used, unsigned most) {
  if (have == 0) return Item::Ended;
  MemoryBytes next{bytes, have};
  const Item r = decodeNumber(bytes[0], next, value, most);
  if (r == Item::Ok) used = next.at;
  return r;
}

Item decodeNameLength(const uint8_t* bytes, std::size_t have, uint32_t& length, std::size_t& used) {
  if (have == 0) return Item::Ended;
  MemoryBytes next{bytes, have};
  const Item r = decodeNameLength(bytes[0], next, length);
  if (r == Item::Ok) used = next.at;
  return r;
}

}  // namespace velmora::formats::ieee695
