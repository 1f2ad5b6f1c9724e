// The numbered messages of vexaopt (messages.tab, turned into C++ at build
// time) and their counts. A fatal message throws OptFatal, which the
// program's entry turns into exit status 255.
#pragma once
#include <cstdio>

namespace velmora::opt {

enum class Severity { ERROR, WARNING, FATAL };

struct MessageRow {
  int number;
  Severity severity;
  const char* text;
};

#define FE_MESSAGE_NAMES
#include "opt_messages.inc"
#undef FE_MESSAGE_NAMES

struct OptFatal {
  int number;
};

class Messages {
 public:
  explicit Messages(std::FILE* out) : out_(out) {}
  void report(Msg msg, ...);
  int warnings() const { return warnings_; }

 private:
  std::FILE* out_;
  int warnings_ = 0;
};

}  // namespace velmora::opt
