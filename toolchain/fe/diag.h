// Diagnostics of vexafe: the numbered message table (messages.tab), the
// counts that decide the exit status, the warning controls of the command
// line and of "#pragma warning", and the record of every message for the C
// listing.
//
// A message reads "<file>(<line>,<column>) : ERROR (<n>) <text>", the form
// the IDE's build page opens at its place. Errors and warnings are counted;
// a fatal message ends the run at once (FeFatal is thrown and caught by the
// program's entry).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::fe {

enum class Severity { ERROR, WARNING, FATAL };

#define FE_MESSAGE_NAMES
#include "fe_messages.inc"
#undef FE_MESSAGE_NAMES

struct MessageRow {
  int number;
  Severity severity;
  const char* text;
};
const MessageRow* findMessage(int number);

// A place in the source: the file's display name index (SourceManager), the
// presumed line and the column, both from 1. Line 0 means "no place".
struct SrcLoc {
  uint32_t file = 0;
  uint32_t line = 0;
  uint32_t col = 0;
};

// Thrown by a fatal message; the run ends with status 255.
struct FeFatal {
  int number;
};

// One message as shown, kept for the listing.
struct Reported {
  SrcLoc loc;
  std::string text;  // the whole line, without the file and place
};

class SourceManager;

class Diagnostics {
 public:
  explicit Diagnostics(const SourceManager& sources) : sources_(sources) {}

  void report(SrcLoc loc, Msg msg, ...);
  void vreport(SrcLoc loc, Msg msg, va_list args);

  int errors() const { return errors_; }
  // Every message asked for, shown or not: work that asked for none gives
  // no message when it is done again on the same input.
  uint64_t attempts() const { return attempts_; }
  int warnings() const { return warnings_; }

  // Command-line controls: all warnings off (NOWARN), the error limit
  // (MAXERRS, 0 = none) and where the lines go (standard output by default).
  void setWarningsEnabled(bool on) { warningsOn_ = on; }
  void setMaxErrors(int n) { maxErrors_ = n; }
  void setSink(std::string* sink) { sink_ = sink; }

  // "#pragma warning" on this pass's own warnings: enable, disable, once
  // (reported the first time only) or error (reported as an error).
  enum class Control { Enable, Disable, Once, Error };
  void control(int number, Control c) { levels_.back()[number] = c; }
  void push() { levels_.push_back(levels_.back()); }
  void pop() {
    if (levels_.size() > 1) levels_.pop_back();
  }

  const std::vector<Reported>& reported() const { return reported_; }

 private:
  const SourceManager& sources_;
  int errors_ = 0;
  int warnings_ = 0;
  uint64_t attempts_ = 0;
  int maxErrors_ = 0;
  bool warningsOn_ = true;
  std::string* sink_ = nullptr;
  std::vector<std::map<int, Control>> levels_{1};
  std::map<int, bool> onceSeen_;
  std::vector<Reported> reported_;
};

}  // namespace velmora::fe
