// Diagnostics and message control.
//
// Every report goes through diagnostic (numbered messages about the user's
// program) or internal_error (a failed internal check). Errors are counted
// and the run goes on; warnings pass through the message-control list that
// the source's pragmas change; fatal conditions end the run. A message is
// written as "<file>(<line>) : ERROR (<n>) <text>" with the message number
// plus 400, the form the IDE's build page counts and opens.
#include <cstdarg>
#include <cstring>

#include "context.h"
#include "printf.h"

namespace velmora::cg {

namespace {
struct MessageRow {
  int number;
  const char* text;
};
#include "cg_messages_table.inc"
}  // namespace

// --- message control

void message_control_add(MessageControl& mc, int32_t state, int32_t number) {
  if (!mc.current) {
    mc.levelStore.push_back(std::make_unique<MessageControl::Level>(MessageControl::Level{nullptr, nullptr, 0}));
    mc.current = mc.levelStore.back().get();
  }
  mc.entryStore.push_back(
      std::make_unique<MessageControl::Entry>(MessageControl::Entry{mc.current->entries, number, state}));
  mc.current->entries = mc.entryStore.back().get();
}

void message_control_push(MessageControl& mc) {
  MessageControl::Entry* first = mc.current ? mc.current->entries : nullptr;
  mc.levelStore.push_back(std::make_unique<MessageControl::Level>(MessageControl::Level{mc.current, first, 1}));
  mc.current = mc.levelStore.back().get();
}

int message_control_pop(MessageControl& mc) {
  if (!mc.current || !mc.current->pushed) return 0;
  mc.current = mc.current->older;
  return 1;
}

int32_t message_control_lookup(MessageControl& mc, int32_t number) {
  if (!mc.current) return MessageControl::Enabled;
  for (MessageControl::Entry* e = mc.current->entries; e; e = e->next) {
    if (e->number != number) continue;
    if (e->state == MessageControl::Once) {
      e->state = MessageControl::Disabled;
      return MessageControl::Enabled;
    }
    return e->state;
  }
  return MessageControl::Enabled;
}

// --- the end of a run

void cg_exit(CgContext& cx, int status) {
  std::fflush(cx.console);
  throw CgExit{status};
}

void internal_error(CgContext& cx, int module, int check) {
  std::fprintf(cx.console, "Internal Error(%02d%02d) On line %d of \"%s\"\n", module, check, cx.line,
               cx.file ? cx.file : "");
  cg_exit(cx, -1);
}

void diagnostic(CgContext& cx, int number, int severity, ...) {
  const char* word;
  if (severity == 0) {
    ++cx.errors;
    word = "ERROR";
  } else if (severity == 1) {
    int32_t state = message_control_lookup(cx.messages, number + 400);
    if (state == MessageControl::Disabled) return;
    if (state == MessageControl::Error) {
      ++cx.errors;
      word = "ERROR";
    } else {
      if (state == MessageControl::Enabled && cx.sw.warnings == 0) return;
      ++cx.warnings;
      word = "WARNING";
    }
  } else {
    va_list ap;
    va_start(ap, severity);
    if (number == 29) std::fprintf(cx.console, "Fatal Error: Could not open file %s\n", va_arg(ap, const char*));
    else std::fputs("\n\nFATAL internal error.  Compiler cannot continue.\n", cx.console);
    va_end(ap);
    cg_exit(cx, -1);
  }
  va_list ap;
  va_start(ap, severity);
  const char* format = nullptr;
  if (number == 0) {
    format = va_arg(ap, const char*);
  } else {
    for (const MessageRow& m : kMessageRows)
      if (m.number == number) format = m.text;
  }
  if (!format) format = "";
  std::string text = platform::vformatText(format, ap);
  va_end(ap);
  std::fprintf(cx.console, "%s(%d) : %s (%d) %s\n", cx.file ? cx.file : "", cx.line, word, number + 400, text.c_str());
}

}  // namespace velmora::cg
