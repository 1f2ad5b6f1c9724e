// Small text helpers shared by the build-time generators that read the
// instruction tables (the simulator's forms table, the assembler's encoder
// tables) and by their tests.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::tabletext {

// The pieces of s between separators; n separators give n + 1 pieces.
inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// s without leading and trailing white space.
inline std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The blank-separated words of s.
inline std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace velmora::tabletext
