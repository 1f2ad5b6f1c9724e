// The clipboard ring's file "cpy.velmora" (in the per-user folder): the
// recently cut or copied editor texts, newest first, as a count and each
// text with its length, little-endian:
//
//   count      16 bits; 65535 and a 32-bit count when there are more
//   per text   the length in 8 bits when it is at most 254; else 255 and
//              the length in 16 bits; when that is above 65533, 255, 65535
//              and the length in 32 bits; then the text's bytes
//
// A file that does not hold such a list, or whose counts or lengths run past
// its end, or that holds more than 10 texts, an empty one or one of more
// than 32767 characters, is no ring: it reads as an empty ring.
#pragma once
#include <deque>
#include <string>

constexpr std::size_t kClipboardRingSize = 10;
constexpr std::size_t kClipboardTextLimit = 32767;

std::string formatClipboardRing(const std::deque<std::string>& ring);
// False (out emptied) for a file that is no ring.
bool parseClipboardRing(const std::string& bytes, std::deque<std::string>& out);
