// The simulator driver's own error texts, for the failures of its binding
// to the simulator (TargetException codes). Failures that the driver core
// raises keep the core's texts.
#pragma once
#include <cstdint>

namespace velmora::simdriver {

class SimErrorTexts {
 public:
  // The text of a code into text, cut to size - 1 characters and always
  // terminated; an empty text and false for a code the table lacks.
  bool lookup(uint32_t code, char* text, uint32_t size) const;
  uint32_t category() const { return 256; }
};

}  // namespace velmora::simdriver
