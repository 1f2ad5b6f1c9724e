// The encoder inside the assembler: every line of cases.txt through the real
// scanner, LR parser and item layer, with the bytes of the statement record,
// the messages on the console and the recorded instruction number.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "case_rows.h"
#include "items.h"
#include "parser.h"
#include "scanner.h"
#include "segments.h"

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

struct Outcome {
  std::string bytes;  // "" when a byte is not constant yet
  bool constant = true;
  std::vector<std::string> messages;
  int instruction_number = -1;
};

Outcome assemble_line(const std::string& text, bool adl, int cpu) {
  AsmContext cx;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* console = open_memstream(&buffer, &size);
  cx.out = console;
  create_predefined_segments(cx);
  install_first_keywords(cx);
  install_directive_keywords(cx);
  cx.settings.cpu = cpu;
  cx.adl = adl;
  cx.line = " " + text + "\r\n";
  ensure_token_buffers(cx, cx.line.size());
  reset_scanner(cx);
  parse_line(cx);
  Outcome out;
  const StatementRecord* item = nullptr;
  for (const StatementRecord* r = cx.first_statement; r; r = r->next_in_run)
    if (r->kind == STMT_ITEM) item = r;
  if (item) {
    std::vector<uint8_t> bytes = fields_to_bytes(item->fields, &out.constant);
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
      std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
      out.bytes += (i ? " " : "") + std::string(hex);
    }
  }
  out.instruction_number = cx.instruction_number;
  release_parser_state(cx);
  std::fclose(console);
  std::istringstream lines(std::string(buffer, size));
  std::free(buffer);
  std::string line;
  while (std::getline(lines, line)) {
    // "ERROR (601) text" becomes "601 text".
    if (line.rfind("ERROR (", 0) == 0 && line.size() > 11) out.messages.push_back(trim(line.substr(7, 3) + " " + line.substr(12)));
  }
  return out;
}

TEST(Assembler, EncodesEveryCaseLine) {
  int checked = 0;
  for (const case_rows::CaseRun& run : case_rows::read_case_runs(ENCODER_TEST_CASES)) {
    const std::vector<std::string>& cells = run.row.cells;
    const std::vector<std::string>& messages = run.row.messages;
    SCOPED_TRACE(run.trace);
    Outcome o = assemble_line(cells[1], run.adl, run.row.cpu);
    if (cells[2].find("??") == std::string::npos) {
      EXPECT_EQ(o.bytes, cells[2]);
      EXPECT_EQ(o.messages, messages);
    }
    if (!cells[4].empty()) EXPECT_EQ(o.instruction_number, std::stoi(cells[4]));
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
