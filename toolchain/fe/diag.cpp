// Diagnostics: formatting, counting and the warning controls. See diag.h.
#include "diag.h"

#include <cstdio>
#include <string>

#include "source.h"

namespace velmora::fe {

namespace {

#include "fe_messages.inc"

}  // namespace

const MessageRow* findMessage(int number) {
  for (const MessageRow& r : kMessageRows) {
    if (r.number == number) return &r;
  }
  return nullptr;
}

void Diagnostics::report(SrcLoc loc, Msg msg, ...) {
  va_list args;
  va_start(args, msg);
  vreport(loc, msg, args);
  va_end(args);
}

void Diagnostics::vreport(SrcLoc loc, Msg msg, va_list args) {
  // Counted before any filter, so a suppressed warning still shows in attempts().
  ++attempts_;
  const MessageRow* row = findMessage(int(msg));
  if (!row) return;
  Severity sev = row->severity;
  // Only warnings pass through the controls; errors and fatal messages cannot be switched off.
  if (sev == Severity::WARNING) {
    if (!warningsOn_) return;
    Control c = Control::Enable;
    auto it = levels_.back().find(row->number);
    if (it != levels_.back().end()) c = it->second;
    if (c == Control::Disable) return;
    if (c == Control::Once) {
      // The mark lies outside levels_, so push and pop do not make a warning appear again.
      if (onceSeen_[row->number]) return;
      onceSeen_[row->number] = true;
    }
    if (c == Control::Error) sev = Severity::ERROR;
  }
  char text[1024];
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(text, sizeof text, row->text, args);
  std::string body =
      std::string(sev == Severity::WARNING ? "WARNING" : "ERROR") + " (" + std::to_string(row->number) + ") " + text;
  std::string line;
  if (loc.line != 0) {
    line =
        sources_.name(loc.file) + "(" + std::to_string(loc.line) + "," + std::to_string(loc.col) + ") : " + body + "\n";
  } else {
    line = "vexafe : " + body + "\n";
  }
  if (sink_) {
    *sink_ += line;
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  reported_.push_back({loc, body});
  if (sev == Severity::WARNING) {
    ++warnings_;
    return;
  }
  ++errors_;
  // Thrown last, once the message is written, recorded and counted, so the listing can still show
  // it.
  if (sev == Severity::FATAL) throw FeFatal{row->number};
  // The limit message is itself reported through this method, so it is excluded here or it would
  // call itself without end. With a limit of 3, the third error triggers it.
  if (maxErrors_ > 0 && errors_ >= maxErrors_ && int(msg) != int(Msg::TooManyErrors)) {
    report(SrcLoc{}, Msg::TooManyErrors, errors_);
  }
}

}  // namespace velmora::fe
