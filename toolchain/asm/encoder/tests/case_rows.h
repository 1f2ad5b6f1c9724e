// The rows of cases.txt as the encoder tests read them: one row a line,
// cells split at '|', with the ADL modes, the CPU and the expected messages
// taken apart once for every test that walks the file.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace case_rows {

inline std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

struct CaseRow {
  int line = 0;                    // line number in the file
  std::vector<std::string> cells;  // at least five, trimmed
  bool off = false;                // checked with ADL off
  bool on = false;                 // checked with ADL on
  int cpu = 1;
  std::vector<std::string> messages;  // expected messages, in order
};

// Every row of the file at `path`; blank lines and '#' comments are skipped.
inline std::vector<CaseRow> read_case_rows(const char* path) {
  std::vector<CaseRow> rows;
  std::ifstream in(path);
  std::string text;
  int n = 0;
  while (std::getline(in, text)) {
    ++n;
    if (trim(text).empty() || trim(text)[0] == '#') continue;
    CaseRow r;
    r.line = n;
    std::stringstream row(text);
    std::string cell;
    while (std::getline(row, cell, '|')) r.cells.push_back(trim(cell));
    while (r.cells.size() < 5) r.cells.push_back("");
    r.off = r.cells[0].find("on") == std::string::npos || r.cells[0].find("both") != std::string::npos;
    r.on = r.cells[0].find("off") == std::string::npos;
    size_t c = r.cells[0].find("cpu=");
    if (c != std::string::npos) r.cpu = std::stoi(r.cells[0].substr(c + 4));
    std::stringstream ms(r.cells[3]);
    while (std::getline(ms, cell, ';'))
      if (!trim(cell).empty()) r.messages.push_back(trim(cell));
    rows.push_back(std::move(r));
  }
  return rows;
}

// One check of a row: the row in one ADL mode, with the text a failure shows.
struct CaseRun {
  CaseRow row;
  bool adl = false;
  std::string trace;  // "cases.txt:<line> <source> (ADL on|off)"
};

// Every row of the file in each ADL mode it asks for, ADL off first.
inline std::vector<CaseRun> read_case_runs(const char* path) {
  std::vector<CaseRun> runs;
  for (CaseRow& r : read_case_rows(path)) {
    for (int adl = 0; adl < 2; ++adl) {
      if ((adl == 0 && !r.off) || (adl == 1 && !r.on)) continue;
      runs.push_back(
          {r, adl == 1, "cases.txt:" + std::to_string(r.line) + " " + r.cells[1] + (adl ? " (ADL on)" : " (ADL off)")});
    }
  }
  return runs;
}

}  // namespace case_rows
