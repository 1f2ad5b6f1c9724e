// Checks and texts shared by the target and debug-tool set-up dialogs: the
// target-name rule, the order of Ethernet cable replies and the megahertz
// texts with their supported clock range.
#pragma once
#include <string>
#include <vector>

struct EthernetDeviceInfo;

extern const char* const kNotValidTargetName;  // "Not a Valid Target Name"

// A target name becomes a file name in a target folder, so it must name a
// file in that folder: not empty, no "/" or "\", and not "." or "..".
bool isValidTargetName(const std::string& name);

// The order of two discovery replies by IP text: fewer parts (split at ".",
// ":" and "-") first, then part by part as text regardless of case, so a
// part 10 comes before a part 9. Returns -1, 0 or 1.
int compareCableIpAddress(const EthernetDeviceInfo& a, const EthernetDeviceInfo& b);

// Sorts replies ascending by compareCableIpAddress, keeping equal ones in order.
void sortCableReplies(std::vector<EthernetDeviceInfo>& replies);

// Four "."-separated parts each reading (like "%d") as 0 to 255; an empty
// text gives allowEmpty.
bool isValidIpAddressText(const std::string& text, bool allowEmpty);

// Hz as megahertz text in a printf format with one double ("%2.5f", "%6.3f").
std::string megahertzText(double hertz, const char* format);
// Megahertz text (read with strtod) as whole Hz, truncated toward zero.
long long megahertzTextToHertz(const std::string& text);

// The free frequency entry: empty stays empty; no "." gets ".000"; more than
// six characters after the first "." are cut to six.
std::string normaliseMegahertzEntry(const std::string& text);

extern const char* const kEnterValidClockFrequency;
extern const char* const kClockFrequencyOutOfRange;
extern const char* const kClockFrequencyTooSlow;
// Empty when the entry (MHz) lies in 32 Hz to 20 MHz (no upper bound when
// upTo20MHz is false), else the refusal text. An entry that does not begin
// with a number is refused.
std::string checkMegahertzEntry(const std::string& text, bool upTo20MHz = true);
