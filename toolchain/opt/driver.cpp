// The program entry of vexaopt: arguments, messages, reading, optimising
// and writing. See opt.h.
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "files.h"
#include "messages.h"
#include "opt.h"
#include "passargs.h"

namespace velmora::opt {

namespace {

#include "opt_messages.inc"

const MessageRow* find_message(Msg msg) {
  for (const MessageRow& r : kMessageRows)
    if (r.number == int(msg)) return &r;
  return nullptr;
}

}  // namespace

void Messages::report(Msg msg, ...) {
  const MessageRow* row = find_message(msg);
  if (!row) return;
  char text[1024];
  va_list args;
  va_start(args, msg);
  std::vsnprintf(text, sizeof text, row->text, args);
  va_end(args);
  std::fprintf(out_, "vexaopt : %s (%d) %s\n", row->severity == Severity::WARNING ? "WARNING" : "ERROR", row->number,
               text);
  std::fflush(out_);
  if (row->severity == Severity::WARNING) {
    ++warnings_;
    return;
  }
  throw OptFatal{row->number};
}

int optMain(int argc, char** argv, std::FILE* console) {
  std::vector<std::string> args = ir::pass_arguments(argc, argv);
  // Run by hand and asked for its usage (an input of such a name is
  // reached as ./--help).
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-help" || args[0] == "-h" || args[0] == "-?")) {
    std::fputs(
        "usage: vexaopt <input.ir1> <output.ir2> [<warning count> [<options>]]\n"
        "the global optimiser, the second pass of vexacc, which starts it with these\n"
        "arguments in OSTRAARG; compile with vexacc\n",
        console);
    return 0;
  }
  Messages messages(console);
  std::string input, output;
  try {
    if (args.empty() || ir::strip_quotes(args[0]).empty()) messages.report(Msg::NoInput);
    input = ir::strip_quotes(args[0]);
    if (args.size() < 2 || ir::strip_quotes(args[1]).empty()) messages.report(Msg::NoOutput);
    output = ir::strip_quotes(args[1]);
    // The warnings the front end counted; text that is no number counts none.
    int carried = 0;
    if (args.size() > 2 && !ir::scan_decimal(args[2], carried)) carried = 0;
    carried = carried < 0 ? 0 : carried > 254 ? 254 : carried;
    OptOptions options;
    if (args.size() > 3) {
      ir::cg_parse_options(args[3], [&](int id, const std::string& value) {
        std::string name;
        if (!apply_option(options, id, value, &name)) messages.report(Msg::BadOptionValue, value.c_str(), name.c_str());
      });
    }
    for (size_t i = 4; i < args.size(); ++i)
      if (!args[i].empty()) messages.report(Msg::IgnoredArgument, args[i].c_str());
    input = ir::temp_folder_path(options.tempFolder, input);
    output = ir::temp_folder_path(options.tempFolder, output);

    // A module is held whole only where the passes over all of it need it
    // (or where reading it a piece at a time failed: the whole reading
    // then says why).
    if (optimise_file_in_pieces(input, output, options, console)) {
      int status = carried + messages.warnings();
      return status > 254 ? 254 : status;
    }
    std::string error;
    std::unique_ptr<ir::IrModule> module = ir::read_ir_module(input, &error, options.pageSize);
    if (!module) {
      if (!platform::isRegularFile(input)) messages.report(Msg::CannotOpenInput, input.c_str());
      messages.report(Msg::DamagedInput, input.c_str(), error.c_str());
    }
    try {
      optimise_module(*module, options, console);
    } catch (const BadOption& b) {
      messages.report(Msg::BadOptionValue, b.value.c_str(), b.name.c_str());
    }
    if (!ir::write_ir_file(*module, output, &error))
      messages.report(Msg::CannotWriteOutput, output.c_str(), error.c_str());
    int status = carried + messages.warnings();
    return status > 254 ? 254 : status;
  } catch (const OptFatal&) {
  } catch (const std::exception& e) {
    // Memory exhausted: a message, never a crash.
    try {
      messages.report(Msg::Failed, e.what());
    } catch (const OptFatal&) {
    }
  }
  // A failed run leaves no output file, not even an old one.
  if (!output.empty() && output != input) platform::removeFile(output);
  return 255;
}

}  // namespace velmora::opt
