// The encoder inside the assembler: every line of cases.txt through the real
// scanner, LR parser and item layer, with the bytes of the statement record,
// the messages on the console and the recorded instruction number.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "case_rows.h"
#include "items.h"
#include "parser.h"
#include "record_list.h"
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
  int current_instruction = -1;
};

// A context that assembles lines one after another, its console in memory.
class LineRun {
 public:
  LineRun(bool adl, int cpu) {
    console_ = open_memstream(&buffer_, &size_);
    cx_.out = console_;
    create_predefined_segments(cx_);
    install_first_keywords(cx_);
    install_directive_keywords(cx_);
    cx_.settings.cpu = cpu;
    cx_.adl = adl;
  }
  ~LineRun() {
    release_parser_state(cx_);
    std::fclose(console_);
    std::free(buffer_);
  }

  // The line's statement (its location reset to 0, so that lines in one run
  // are placed as a line alone is) and the messages it printed.
  Outcome assemble(const std::string& text) {
    current_seg(cx_).location = 0;
    const StatementRecord* before = cx_.last_statement;
    cx_.line = " " + text + "\r\n";
    ensure_token_buffers(cx_, cx_.line.size());
    reset_scanner(cx_);
    parse_line(cx_);
    Outcome out;
    const StatementRecord* item = nullptr;
    for (const StatementRecord* r = before ? before->next_in_run : cx_.first_statement; r; r = r->next_in_run)
      if (r->kind == STMT_ITEM) item = r;
    if (item) {
      std::vector<uint8_t> bytes = fields_to_bytes(item->fields, &out.constant);
      char hex[4];
      for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out.bytes += (i ? " " : "") + std::string(hex);
      }
    }
    out.current_instruction = cx_.current_instruction;
    std::fflush(console_);
    std::istringstream lines(std::string(buffer_ + read_, size_ - read_));
    read_ = size_;
    std::string line;
    while (std::getline(lines, line)) {
      // "ERROR (601) text" becomes "601 text".
      if (line.rfind("ERROR (", 0) == 0 && line.size() > 11)
        out.messages.push_back(trim(line.substr(7, 3) + " " + line.substr(12)));
    }
    return out;
  }

 private:
  AsmContext cx_;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  size_t read_ = 0;
  std::FILE* console_ = nullptr;
};

Outcome assemble_line(const std::string& text, bool adl, int cpu) {
  LineRun run(adl, cpu);
  return run.assemble(text);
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
    if (!cells[4].empty()) {
      EXPECT_EQ(o.current_instruction, std::stoi(cells[4]));
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

// The parser keeps its value slots, scratch records and field list from line
// to line: every case line assembled after all the others gives what it
// gives alone.
TEST(Assembler, CaseLinesInOneRunAsAlone) {
  std::map<std::pair<bool, int>, std::unique_ptr<LineRun>> runs;
  int checked = 0;
  for (const case_rows::CaseRun& run : case_rows::read_case_runs(ENCODER_TEST_CASES)) {
    SCOPED_TRACE(run.trace);
    const std::string& text = run.row.cells[1];
    std::unique_ptr<LineRun>& shared = runs[{run.adl, run.row.cpu}];
    if (!shared) shared = std::make_unique<LineRun>(run.adl, run.row.cpu);
    const Outcome together = shared->assemble(text);
    const Outcome alone = assemble_line(text, run.adl, run.row.cpu);
    EXPECT_EQ(together.bytes, alone.bytes);
    EXPECT_EQ(together.constant, alone.constant);
    EXPECT_EQ(together.messages, alone.messages);
    EXPECT_EQ(together.current_instruction, alone.current_instruction);
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
