// The version text a debug tool reports ("HW: 0102 FW: 0304, release"):
// its hardware and firmware parts as the two version readers of the link
// take them apart. The text comes from the hardware; every cut stays inside
// it.
#pragma once
#include <string>

namespace velmora::target {

// The text after "HW:" up to "FW:" and the text after "FW:", leading blanks
// removed; each empty when its mark is missing.
void splitVersionText(const std::string& text, std::string& hardware, std::string& firmware);
// The hardware part, the firmware part up to its ",", both trimmed, and the
// rest; for the in-circuit programmer the firmware version is the four
// characters after "version ". The rest is left as it was when nothing
// remains.
void parseVersionText(const std::string& text, bool programmer, std::string& hardware, std::string& firmware,
                      std::string& rest);

}  // namespace velmora::target
