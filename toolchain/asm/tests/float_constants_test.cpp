// Floating constants at and past the edges of the single and double ranges
// through vexaasm's listing, against the host's strtof and strtod: a value
// beyond a range is the infinity of its sign, one below the smallest normal
// the zero of its sign, and either is said.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
  std::string text;
  std::string bytes;    // as the listing shows them, in memory order
  std::string warning;  // "" or the message's number
};

std::string hexBytes(const void* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<const unsigned char*>(p)[i]);
    s += b;
    if (i % 4 == 3 && i + 1 < n) s += ' ';
  }
  return s;
}

// The host's answer, with its denormals (and zeros of values that are not
// zero) as the zero of the sign: the toolchain's formats have no denormals.
// A text beyond the double range is said at the text (551) and makes a
// double infinity or zero, which DF then stores as it is (a zero as 0);
// beyond the single range only, DF says so (553).
Expected single(const std::string& text) {
  const double wide = std::strtod(text.c_str(), nullptr);
  float host = std::strtof(text.c_str(), nullptr);
  std::string warning;
  if (std::isinf(wide) || wide == 0 || std::fpclassify(wide) == FP_SUBNORMAL) {
    warning = "551";
    if (!std::isinf(wide)) host = 0.0f;
  } else if (std::isinf(host) || host == 0 || std::fpclassify(host) == FP_SUBNORMAL) {
    warning = "553";
    if (!std::isinf(host)) host = std::copysign(0.0f, host);
  }
  return {"DF " + text, hexBytes(&host, 4), warning};
}

Expected wide(const std::string& text) {
  double host = std::strtod(text.c_str(), nullptr);
  std::string warning;
  if (std::isinf(host) || host == 0 || std::fpclassify(host) == FP_SUBNORMAL) {
    warning = "551";
    if (!std::isinf(host)) host = std::copysign(0.0, host);
  }
  return {"DD " + text, hexBytes(&host, 8), warning};
}

TEST(FloatConstants, PastTheEdgesTheListingKeepsTheSignAndWarns) {
  // 15 digits at most: the toolchain reads those exactly.
  const char* singles[] = {
      "3.40282346638529E38",
      "3.4028235E38",
      "3.4028236E38",
      "3.5E38",
      "1.0E39",
      "1.0E309",
      "1.17549435082229E-38",
      "1.1754942E-38",
      "1.0E-39",
      "1.40129846432482E-45",
      "1.0E-46",
      "1.0E-309",
  };
  const char* doubles[] = {
      "1.79769313486231E308", "1.79769313486232E308",  "1.0E309",  "2.22507385850721E-308",
      "2.2250738585072E-308", "4.94065645841247E-324", "1.0E-400",
  };
  std::vector<Expected> cases;
  for (const char* sign : {"", "-"}) {
    for (const char* t : singles) cases.push_back(single(std::string(sign) + t));
    for (const char* t : doubles) cases.push_back(wide(std::string(sign) + t));
  }
  const fs::path dir = make_temp_dir("float_constants");
  {
    std::ofstream src(dir / "edges.asm");
    src << "\tSEGMENT CODE\n";
    for (const Expected& c : cases) src << "\t" << c.text << "\n";
    src << "\tEND\n";
  }
  std::string out;
  ASSERT_EQ(run_vexaasm(dir, {"-cpu:VEXAP53", "-list", "edges.asm"}, &out), 0) << out;
  std::ifstream list(dir / "edges.lst");
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  size_t k = 0;
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.text);
    while (k < lines.size() &&
           !(lines[k].size() > c.text.size() + 1 &&
             lines[k].compare(lines[k].size() - c.text.size() - 1, std::string::npos, "\t" + c.text) == 0))
      ++k;
    ASSERT_LT(k, lines.size()) << "not listed";
    EXPECT_EQ(lines[k].substr(7, c.bytes.size()), c.bytes) << lines[k];
    // The next message or source line (a page's heading may come between).
    std::string next;
    for (size_t j = k + 1; j < lines.size() && next.empty(); ++j)
      if (lines[j].rfind("-----", 0) == 0 || lines[j].find('\t') != std::string::npos) next = lines[j];
    if (c.warning.empty()) EXPECT_EQ(next.find("WARNING"), std::string::npos) << next;
    else EXPECT_EQ(next.rfind("-----WARNING (" + c.warning + ")", 0), 0u) << next;
    ++k;
  }
  fs::remove_all(dir);
}

}  // namespace
