// Numbered messages: counting, console formats and the message records the
// listing shows.
//
// Layer: core (README.md).
#include "messages.h"

#include <cstdio>

#include "dynlib.h"
#include "record_list.h"

namespace {

// The outside formatter's export; it writes "<file>(<line>) : <severity>
// (<number>) <text>" into the 256-byte buffer.
using OutsideFormat = int (*)(char* out, const char* file, int line, int zero, const char* severity, int number,
                              const char* text);

// Hands one message to the outside formatter and prints what it wrote; false
// when there is none, and the assembler's own formats follow. The library is
// loaded at the first message and kept: a source of many messages spent
// most of its time loading and letting go of it for each.
bool outside_format(AsmContext& cx, const std::string& file, int line, const char* severity, int shown,
                    const std::string& text) {
  if (cx.outside_formatter.empty()) return false;
  if (cx.outside_loaded != cx.outside_formatter) {
    cx.outside_loaded = cx.outside_formatter;
    cx.outside_entry = nullptr;
    OutsideFormat entry = nullptr;
    if (cx.outside_library.open(cx.outside_formatter) && cx.outside_library.bind(entry, "OstraErrorFormat"))
      cx.outside_entry = reinterpret_cast<void*>(entry);
    else cx.outside_library.close();
  }
  if (!cx.outside_entry) return false;
  const OutsideFormat format = reinterpret_cast<OutsideFormat>(cx.outside_entry);
  char out[256] = {};
  format(out, file.c_str(), line, 0, severity, shown, text.c_str());
  out[sizeof out - 1] = '\0';
  std::fprintf(cx.out, "%s\n", out);
  return true;
}

// Formats into the context's 4096-byte message buffer.
const std::string& format_text(AsmContext& cx, const char* format, va_list args) {
  char buf[4096];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  cx.format_buffer.assign(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
  return cx.format_buffer;
}

bool reading_include(const AsmContext& cx) { return cx.files.size() >= 2; }

void print_file_line(AsmContext& cx) {
  int idx = cx.current_file_index;
  if (idx >= 2 && idx <= 20 && !cx.include_names[idx].empty())
    std::fprintf(cx.out, "----- File: %s -----\n", cx.include_names[idx].c_str());
}

int ask_warning_state(AsmContext& cx, int shown, const void* rules) {
  return cx.warning_state ? cx.warning_state(cx, shown, rules) : WARN_REPORT;
}

}  // namespace

void report_message(AsmContext& cx, int answer, int n, const char* format, va_list args) {
  if (answer == WARN_SUPPRESS) return;
  if (cx.message_probe) {
    cx.message_probe_hit = true;
    return;
  }
  const char* severity;
  if (answer == WARN_ERROR) {
    ++cx.errors;
    cx.settings.genobj = false;
    cx.settings.debug = false;
    severity = "ERROR";
  } else {
    if (n < 200) ++cx.warnings;
    if (!cx.settings.warn) return;
    severity = "WARNING";
  }
  const std::string& text = format_text(cx, format, args);
  const bool formatted = outside_format(cx, reading_include(cx) ? cx.files.back()->name : cx.source_name,
                                        cx.line_number, severity, n + kShownOffset, text);
  if (!cx.files.empty()) {
    if (!formatted && reading_include(cx) && cx.files.back()->name != cx.last_file_named)
      std::fprintf(cx.out, "----- File: %s -----\n", cx.files.back()->name.c_str());
    if (!formatted && cx.lines_assembled != cx.last_listed_line) {
      // The line is held with its CR LF end; the console gets a plain LF.
      size_t len = cx.line.size();
      while (len > 0 && (cx.line[len - 1] == '\n' || cx.line[len - 1] == '\r')) --len;
      std::fprintf(cx.out, "%5d\t%.*s\n", cx.line_number, int(len), cx.line.c_str());
    }
    cx.last_listed_line = cx.lines_assembled;
    cx.last_file_named = cx.files.back()->name;
    if (cx.settings.listing_on) {
      char head[64];
      std::snprintf(head, sizeof head, "%s (%d) ", severity, n + kShownOffset);
      StatementRecord* r = append_statement(cx, STMT_MESSAGE);
      r->text = head + text + "\n";
    }
  }
  if (formatted) return;
  print_file_line(cx);
  std::fprintf(cx.out, "%s (%d) %s\n", severity, n + kShownOffset, text.c_str());
}

void asm_error(AsmContext& cx, int n, const char* format, ...) {
  ++cx.message_calls;
  va_list args;
  va_start(args, format);
  report_message(cx, WARN_ERROR, n, format, args);
  va_end(args);
}

void asm_warning(AsmContext& cx, int n, const char* format, ...) {
  ++cx.message_calls;
  int answer = ask_warning_state(cx, n + kShownOffset, cx.current_warning_rules);
  if (answer == WARN_ONCE) answer = WARN_REPORT;
  va_list args;
  va_start(args, format);
  report_message(cx, answer, n, format, args);
  va_end(args);
}

static StatementRecord* message_target(AsmContext& cx) {
  if (!cx.message_statement) cx.message_statement = cx.last_statement;
  return cx.message_statement;
}

static void statement_report(AsmContext& cx, const char* severity, int n, const std::string& text) {
  StatementRecord* s = cx.message_statement;
  int line = s ? s->line : cx.line_number;
  int idx = cx.current_file_index;
  const std::string& file =
      idx >= 2 && idx <= 20 && !cx.include_names[idx].empty() ? cx.include_names[idx] : cx.source_name;
  if (!outside_format(cx, file, line, severity, n + kShownOffset, text)) {
    print_file_line(cx);
    std::fprintf(cx.out, "Line: %d %s (%d) %s\n", line, severity, n + kShownOffset, text.c_str());
  }
  if (cx.settings.listing_on && s) {
    char head[64];
    std::snprintf(head, sizeof head, "%s (%d) ", severity, n + kShownOffset);
    s->messages.insert(s->messages.begin(), head + text + "\n");
  }
}

void statement_warning(AsmContext& cx, int n, const std::string& text) {
  ++cx.message_calls;
  if (cx.message_probe) {
    cx.message_probe_hit = true;
    return;
  }
  StatementRecord* s = message_target(cx);
  int answer = ask_warning_state(cx, n + kShownOffset, s ? s->warning_rules : cx.current_warning_rules);
  if (answer == WARN_SUPPRESS) return;
  if (answer == WARN_ERROR) {
    statement_error(cx, n, text);
    return;
  }
  statement_report(cx, "WARNING", n, text);
  ++cx.warnings;
}

void statement_error(AsmContext& cx, int n, const std::string& text) {
  ++cx.message_calls;
  if (cx.message_probe) {
    cx.message_probe_hit = true;
    return;
  }
  message_target(cx);
  statement_report(cx, "ERROR", n, text);
  ++cx.errors;
  cx.settings.genobj = false;
  cx.settings.debug = false;
}

void phase_error(AsmContext& cx, int n, const std::string& text) {
  if (cx.phase == AsmPhase::EndOfAssembly) statement_error(cx, n, text);
  else asm_error(cx, n, "%s", text.c_str());
}

void phase_warning(AsmContext& cx, int n, const std::string& text) {
  if (cx.phase == AsmPhase::EndOfAssembly) statement_warning(cx, n, text);
  else asm_warning(cx, n, "%s", text.c_str());
}

void asm_exit(AsmContext& cx, int code) {
  for (int i = 1; i <= 20; ++i) cx.include_names[i].clear();
  std::fflush(cx.out);
  throw AsmExit{code};
}

void asm_fatal(AsmContext& cx, const char* text) {
  std::fputs(text, cx.out);
  asm_exit(cx, -1);
}

void library_print(AsmContext& cx, const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      cx.library_line += '\n';
      std::fputs(cx.library_line.c_str(), cx.library_log ? cx.library_log : cx.out);
      cx.library_line.clear();
    } else if (*p == '\b') {
      if (!cx.library_line.empty()) cx.library_line.pop_back();
    } else {
      cx.library_line += *p;
    }
  }
}

void library_exit(AsmContext& cx, int code) {
  std::fflush(cx.out);
  throw AsmExit{code};
}
