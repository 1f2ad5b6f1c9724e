// The simulator driver's error texts; see simerrors.h.
#include "simerrors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velmora::simdriver {

namespace {

// The index is the code, so entries must keep their places: the null at 7 holds 8 to 13 in line
// with SimErrorCode, as with SIM_LOAD_FAILED, 10.
constexpr const char* kTexts[] = {
    "Operation completed successfully",
    "Invalid Parameter",
    "Not enough memory to complete the operation",
    "Operation is not supported",
    "Target is in HALT or SLEEP",
    "Target is in reset",
    "Target not in debug mode",
    nullptr,  // there is no code 7
    "On-chip debugger is disabled",
    "Command failed",
    "Failed to load simulator DLL",
    "Failed to load peripheral DLL",
    "Failed to get procedure address",
    "Invalid address space supplied",
};

}  // namespace

bool SimErrorTexts::lookup(uint32_t code, char* text, uint32_t size) const {
  const char* found = code < std::size(kTexts) ? kTexts[code] : nullptr;
  if (text && size > 0) {
    // The size check above keeps size - 1 from wrapping; size 5 turns "Command failed" into "Comm"
    // plus the terminator.
    const size_t n = found ? std::min<size_t>(std::strlen(found), size - 1) : 0;
    if (n) std::memcpy(text, found, n);
    text[n] = '\0';
  }
  // Tells only whether the code has a text, so a cut text or a null buffer still gives true.
  return found != nullptr;
}

}  // namespace velmora::simdriver
