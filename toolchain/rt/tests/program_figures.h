// What a compiled program costs, read from what the tools print: its ROM
// bytes from the link map and its cycles from simrun's report. Shared by
// the tests that hold programs to their figures and by the benchmark that
// reports them (bench/codequality.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace velmora::rt::figures {

// The bytes of every segment in the code space (C:) of every module in a
// link map but the start-up object and the float stub: the program's code
// and the run-time routines it calls, without what every program carries.
inline long rom_bytes(const std::string& map) {
  const size_t from = map.find("SEGMENTS WITHIN MODULES:");
  if (from == std::string::npos) return -1;
  long bytes = 0;
  bool counted = false;
  std::istringstream in(map.substr(from));
  static const std::regex module("^Module: \\S+ \\((File|Library): ([^)]*)\\)");
  static const std::regex segment("^\\s+Segment: \\S+\\s+C:[0-9A-Fa-f]+\\s+C:[0-9A-Fa-f]+\\s+([0-9A-Fa-f]+)h");
  bool skipped = false;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, module)) {
      const std::string file = m[2];
      skipped = m[1] == "File" &&
                (file.find("startup.obj") != std::string::npos || file.find("fpdumy.obj") != std::string::npos);
    } else if (!skipped && std::regex_search(line, m, segment)) {
      bytes += std::stol(m[1], nullptr, 16);
      counted = true;
    }
  }
  return counted ? bytes : -1;
}

// The size of the CODE segment of the module compiled from `source`.
inline long module_code_bytes(const std::string& map, const std::string& source) {
  const size_t at = map.find("Module: ./" + source + " ");
  if (at == std::string::npos) return -1;
  std::smatch m;
  const std::string rest = map.substr(at, 1000);
  return std::regex_search(rest, m, std::regex("Segment: CODE +\\S+ +\\S+ +([0-9a-fA-F]+)h"))
             ? std::stol(m[1], nullptr, 16)
             : -1;
}

// The address of a public symbol in the data space, from the link map's
// symbol list ("_result  D:0868 ...").
inline std::optional<uint32_t> data_address(const std::string& map, const std::string& symbol) {
  std::smatch m;
  if (!std::regex_search(map, m, std::regex("\\n" + symbol + "\\s+D:([0-9A-Fa-f]+)"))) return std::nullopt;
  return uint32_t(std::stoul(m[1], nullptr, 16));
}

// simrun's cycles to the HALT ("Cycles: n"), -1 when it gave none.
inline long cycles_of(const std::string& report) {
  std::smatch m;
  return std::regex_search(report, m, std::regex("Cycles: ([0-9]+)")) ? std::stol(m[1]) : -1;
}

// The little-endian 16-bit word that simrun's -dump ADDR,2 shows.
inline std::optional<uint16_t> dumped_word(const std::string& report, uint32_t address) {
  char at[16];
  std::snprintf(at, sizeof at, "%06X", address);
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(std::string(at) + ":?\\s+([0-9A-Fa-f]{2})\\s+([0-9A-Fa-f]{2})")))
    return std::nullopt;
  return uint16_t(std::stoul(m[2].str() + m[1].str(), nullptr, 16));
}

}  // namespace velmora::rt::figures
