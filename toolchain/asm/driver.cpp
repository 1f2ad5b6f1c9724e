// The vexaasm driver: the switch table and its matching, the start-up
// sequence, the run and its exit code, and the streamed run's writers.
//
// Layer: program (README.md).
#include "driver.h"
#include "cpu.h"
#include "outputtime.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "directive_state.h"
#include "data.h"
#include "folders.h"
#include "items.h"
#include "line_loop.h"
#include "listing.h"
#include "messages.h"
#include "objout.h"
#include "outstream.h"
#include "scanner.h"
#include "segments.h"
#include "source.h"
#include "span.h"
#include "symbols.h"

namespace {

// Row index = switch number; row 0 never selects anything.
const SwitchEntry kSwitches[] = {
    {"DUMMY", false},         {"IGCASE", false},     {"NOIGCASE", false},     {"LIST", false},
    {"NOLIST", false},        {"SHOWMEM", false},    {"PAGEWIDTH", true},     {"PAGELENGTH", true},
    {"QUIET", false},         {"ITEMS", false},      {"GENOBJ", false},       {"NOGENOBJ", false},
    {"SDIOPT", false},        {"NOSDIOPT", false},   {"DEBUG", false},        {"NODEBUG", false},
    {"LISTMAC", false},       {"NOLISTMAC", false},  {"NOWARNS", false},      {"TRACE", false},
    {"RELIST", true},         {"BANKED", false},     {"LISTOFF", false},      {"DELAYOPT", false},
    {"NODELAYOPT", false},    {"STALLCHECK", false}, {"NOSTALLCHECK", false}, {"HAZARDCHECK", false},
    {"NOHAZARDCHECK", false}, {"NOQUIET", false},    {"WARN", false},         {"QORVA", false},
    {"NOQORVA", false},       {"NAME", false},       {"INCLUDE", true},       {"HELP", false},
    {"VERSION", false},       {"DEFINE", true},      {"METRICS", false},      {"CPU", true},
    {"SCANTR", false},        {"DBG", true},
};

// The values index kSwitches directly, so both lists must keep the same order: SW_PAGEWIDTH is 6
// and PAGEWIDTH is row 6. Nothing checks this when the program is built. A row put in one list
// alone would make each later switch act as its neighbour.
enum SwitchNumber {
  SW_DUMMY,
  SW_IGCASE,
  SW_NOIGCASE,
  SW_LIST,
  SW_NOLIST,
  SW_SHOWMEM,
  SW_PAGEWIDTH,
  SW_PAGELENGTH,
  SW_QUIET,
  SW_ITEMS,
  SW_GENOBJ,
  SW_NOGENOBJ,
  SW_SDIOPT,
  SW_NOSDIOPT,
  SW_DEBUG,
  SW_NODEBUG,
  SW_LISTMAC,
  SW_NOLISTMAC,
  SW_NOWARNS,
  SW_TRACE,
  SW_RELIST,
  SW_BANKED,
  SW_LISTOFF,
  SW_DELAYOPT,
  SW_NODELAYOPT,
  SW_STALLCHECK,
  SW_NOSTALLCHECK,
  SW_HAZARDCHECK,
  SW_NOHAZARDCHECK,
  SW_NOQUIET,
  SW_WARN,
  SW_QORVA,
  SW_NOQORVA,
  SW_NAME,
  SW_INCLUDE,
  SW_HELP,
  SW_VERSION,
  SW_DEFINE,
  SW_METRICS,
  SW_CPU,
  SW_SCANTR,
  SW_DBG,
};

// Kept by hand, apart from kSwitches: a switch added to the table shows up under -help only when
// it is added here too.
const char* const kUsage[] = {
    "-[no]igcase    -[no]list       -pagewidth:<n>    -pagelength:<n>",
    "-[no]quiet     -[no]genobj     -[no]sdiopt       -[no]debug",
    "-[no]listmac   -[no]warns      -trace            -relist:<mapfile>",
    "-listoff       -[no]delayopt   -[no]stallcheck   -[no]hazardcheck",
    "-name          -include:<path> -help             -version",
    "-define:<name>[=<value>]       -metrics          -cpu:<name>",
};

// Used by both print_banner and -version. It has no line break of its own; print_banner adds the
// breaks around it.
const char kBanner[] = "Tarvane Vexa Macro Assembler Version 4.3 (19073001)";
const char kNotice[] = "Copyright (C) Tarvane. All rights reserved.";

// Accepts text only when strtol consumes all of it: "80" passes, "80x" fails because end stops at
// the x. On failure *out is left unset, so callers must test the result before they read it.
bool parse_number(const char* text, long* out) {
  // Empty text has to be turned away here. strtol would return 0 for it with end at the
  // terminator, which looks like a valid zero.
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number fail.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || *end) return false;
  *out = v;
  return true;
}

// The last numeric definition wins: a second one warns with the old and the new value, then
// overwrites the entry. The warning has to come before the assignment to s->expr, since it reads
// the old value from there.
void define_numeric(AsmContext& cx, const std::string& name, int32_t value) {
  ExprRef e = make_const(value);
  SymbolEntry* s = sym_lookup(cx, name, SYM_EXPR_EQU);
  if (s) {
    asm_warning(cx, 86, "%s already defined to %d, redefining to %d", name.c_str(), value_of(cx, s->expr.get()), value);
  } else {
    s = sym_add(cx, name, SYM_EXPR_EQU);
    if (!s) return;
  }
  s->expr = e;
  s->is_public = 0;
  s->origin = kEquateOrigin;
  s->segment = nullptr;
}

// Handles three spellings: NAME gives 1, NAME=12 gives 12, and NAME='text' makes a string equate.
// The string case returns early; the others end in define_numeric.
void define_switch(AsmContext& cx, const char* argument) {
  std::string arg = argument ? argument : "";
  size_t eq = arg.find('=');
  // Without an equals sign eq is npos, and substr then takes the whole argument as the name.
  std::string name = arg.substr(0, eq);
  int32_t value = 1;
  if (eq != std::string::npos) {
    std::string rest = arg.substr(eq + 1);
    if (!rest.empty() && rest[0] == '\'') {
      size_t close = rest.find('\'', 1);
      if (close == std::string::npos) {
        std::fprintf(cx.out, "Error: Illegal string equate '%s'\n", arg.c_str());
        // With no closing quote the name is still defined, as the number 0, through define_numeric
        // below.
        value = 0;
      } else {
        // Unlike a numeric equate, a string equate keeps its first value: a repeated definition is
        // warned about and dropped.
        if (sym_lookup(cx, name, SYM_STRING_EQU)) {
          asm_warning(cx, 86, "Define ignored: %s already defined", name.c_str());
          return;
        }
        SymbolEntry* s = sym_add(cx, name, SYM_STRING_EQU);
        // close counts from the start of rest, opening quote included. For 'ab' it is 3, so two
        // characters are taken from index 1. Text after the closing quote is dropped.
        if (s) s->text = rest.substr(1, close - 1);
        cx.string_equates = true;
        return;
      }
    } else {
      // Reads only the leading decimal number, so 12h gives 12 and text that starts with no number
      // gives 0.
      value = int32_t(std::strtol(rest.c_str(), nullptr, 10));
    }
  }
  define_numeric(cx, name, value);
}

void print_banner(AsmContext& cx) { std::fprintf(cx.out, "\n%s\n%s\n\n", kBanner, kNotice); }

// The end of assembly when no listing and object writer are installed:
// the values are settled as for the writers, and the totals printed.
void settle_and_report(AsmContext& cx) {
  // The order matters: finish_directives has to come first, and the phase is set before
  // finalise_statements so that the statements are settled with EndOfAssembly in force.
  finish_directives(cx);
  clear_pending_labels(cx);
  retire_local_scope(cx);
  cx.phase = AsmPhase::EndOfAssembly;
  finalise_statements(cx, true);
}

}  // namespace

void* asm_alloc(AsmContext& cx, size_t size) {
  // calloc may return null for a size of zero, which the next line would take for lack of memory,
  // so at least one byte is asked for.
  void* p = std::calloc(1, size ? size : 1);
  if (!p) asm_fatal(cx, "Out of memory\n");
  return p;
}

void asm_free(void* block) { std::free(block); }

// Matches without regard to case and accepts shortened names. An exact name wins at once;
// otherwise the shortened form must fit a single row. PAGEW gives 6, while NOL fits NOLIST and
// NOLISTMAC and gives -1. The result 0 means no match, which is also what DUMMY gives. Empty text
// fits every row and so counts as ambiguous.
int lookup_switch(std::string_view text) {
  int found = 0, matches = 0;
  for (int i = 0; i < int(std::size(kSwitches)); ++i) {
    std::string_view name = kSwitches[i].name;
    if (text.size() > name.size()) continue;
    if (strncasecmp(name.data(), text.data(), text.size()) != 0) continue;
    // Without this early return NOLIST could never be chosen, because it is also the beginning of
    // NOLISTMAC.
    if (text.size() == name.size()) return i;
    ++matches;
    found = i;
  }
  if (matches == 1) return found;
  return matches == 0 ? 0 : -1;
}

void print_usage(AsmContext& cx) {
  for (const char* line : kUsage) std::fprintf(cx.out, "%s\n", line);
}

// asm_main calls this for the switches in command-line order, so the later of two opposite
// switches holds. The argument is null when the switch had no colon or equals sign, and each case
// that reads it must allow for that.
void apply_switch(AsmContext& cx, int index, const char* argument) {
  AsmSettings& s = cx.settings;
  switch (index) {
    case SW_IGCASE: s.igcase = true; break;
    case SW_NOIGCASE: s.igcase = false; break;
    case SW_LIST: s.list = true; break;
    case SW_NOLIST: s.list = false; break;
    case SW_SHOWMEM: s.showmem = true; break;
    case SW_PAGEWIDTH: {
      long n;
      if (!parse_number(argument, &n)) {
        // An argument that is not a number leaves the width as it was. One out of range is warned
        // about and moved to the nearest limit: 40 becomes 80, 600 becomes 512.
        asm_warning(cx, 86, "Illegal page width switch argument: \"%s\"", argument ? argument : "");
      } else if (n < 80) {
        asm_warning(cx, 86, "Illegal page width: %d", int(n));
        s.page_width = 80;
      } else if (n > 512) {
        // The widest listing line the page header and columns allow.
        asm_warning(cx, 86, "Illegal page width: %d", int(n));
        s.page_width = 512;
      } else {
        s.page_width = int(n);
      }
      break;
    }
    case SW_PAGELENGTH: {
      long n;
      if (!parse_number(argument, &n)) {
        asm_warning(cx, 86, "Illegal page length switch argument: \"%s\"", argument ? argument : "");
      } else if (n != 0 && n < 15) {
        // Zero is let through as a length of its own; other values are held to 15..255, so 5 and
        // -1 both become 15.
        asm_warning(cx, 86, "Illegal page length: %d", int(n));
        s.page_length = 15;
      } else if (n > 255) {
        asm_warning(cx, 86, "Illegal page length: %d", int(n));
        s.page_length = 255;
      } else {
        s.page_length = int(n);
      }
      break;
    }
    case SW_QUIET: s.quiet = true; break;
    case SW_ITEMS: s.items = true; break;
    case SW_GENOBJ: s.genobj = true; break;
    case SW_NOGENOBJ: s.genobj = false; break;
    case SW_SDIOPT: s.sdiopt = true; break;
    case SW_NOSDIOPT: s.sdiopt = false; break;
    case SW_DEBUG: s.debug = true; break;
    case SW_NODEBUG: s.debug = false; break;
    case SW_LISTMAC: s.listmac = true; break;
    case SW_NOLISTMAC: s.listmac = false; break;
    case SW_NOWARNS: s.warn = false; break;
    case SW_RELIST:
      s.relist = true;
      s.map_file = argument ? argument : "";
      break;
    // Has an effect only together with -list: set_output_names copies this flag to listing_on when
    // list is set.
    case SW_LISTOFF: s.initial_listing = false; break;
    case SW_DELAYOPT: s.delayopt = true; break;
    case SW_NODELAYOPT: s.delayopt = false; break;
    case SW_STALLCHECK: s.stallcheck = true; break;
    case SW_NOSTALLCHECK: s.stallcheck = false; break;
    case SW_HAZARDCHECK: s.hazardcheck = true; break;
    case SW_NOHAZARDCHECK: s.hazardcheck = false; break;
    case SW_NOQUIET: s.quiet = false; break;
    case SW_WARN: s.warn = true; break;
    case SW_NAME: s.name = true; break;
    case SW_INCLUDE: {
      std::string a = argument ? argument : "";
      if (!a.empty() && a[0] == '"') {
        size_t last = a.rfind('"');
        // Strips the surrounding quotes: for "inc" with its quotes, last is 4 and three characters
        // are taken from index 1. When the opening quote is the only one, last is 0 and everything
        // after it is kept.
        a = last > 0 ? a.substr(1, last - 1) : a.substr(1);
      }
      // Replaces the path rather than adding to it, so only the last -include counts.
      s.include_path = a;
      break;
    }
    case SW_HELP: print_usage(cx); break;
    case SW_VERSION: std::fputs(kBanner, cx.out); break;
    case SW_DEFINE: define_switch(cx, argument); break;
    case SW_METRICS: s.metrics = true; break;
    case SW_CPU: select_cpu(cx, argument ? argument : ""); break;
    default: break;  // TRACE, BANKED, QORVA, NOQORVA, SCANTR, DBG: accepted
  }
}

// The result has no trailing slash: /opt/x/vexaasm gives /opt/x. It is empty when the path has no
// slash or only the leading one.
std::string program_directory() {
  std::string exe = velmora::platform::executablePath();
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

void set_output_names(AsmContext& cx) {
  create_predefined_segments(cx);
  install_first_keywords(cx);
  const std::tm tm = velmora::platform::outputTime();
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[32];
  // tm_year counts from 1900, so the remainder gives the two-digit year: 124 prints as 24. tm_mon
  // starts at 0 and indexes months directly.
  std::snprintf(buf, sizeof buf, "%02d-%s-%02d", tm.tm_mday, months[tm.tm_mon], tm.tm_year % 100);
  cx.date_text = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  cx.time_text = buf;
  std::string base = cx.source_name;
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  cx.listing_name = base + ".lst";
  cx.object_name = base + ".obj";
  cx.debug_name = base + ".deb";
  cx.settings.listing_on = cx.settings.list ? cx.settings.initial_listing : false;
  install_directive_keywords(cx);
  for (int i = 1; i <= 20; ++i) cx.include_names[i].clear();
}

void enable_output_streaming(AsmContext& cx) {
  start_output_stream(cx, StreamWriters{&open_object_spill, &open_listing_stream});
}

// Reads switches up to the first argument that does not start with a dash, which is the source,
// then assembles it. The result is 0, minus the error count, -1 for a bad or sourceless command
// line, or the code carried by an AsmExit.
int asm_main(AsmContext& cx, int argc, char** argv) {
  try {
    cx.settings.program_directory = program_directory();
    bool have_source = false;
    bool asked = false;  // -help or -version: the run answered what was asked
    std::string pending;
    bool has_pending = false;
    std::string ignored;  // the arguments after the source
    int next = 1;
    for (;;) {
      std::string piece;
      std::string whole;  // the argument the piece came from, for a source name
      if (has_pending) {
        piece = pending;
        has_pending = false;
      } else {
        if (next >= argc) break;
        piece = argv[next++];
      }
      whole = piece;
      size_t sep = piece.find_first_of(":=");
      // Switches may be run together: -list-quiet is cut into -list and a pending -quiet, which
      // the next turn reads. A dash after the first colon or equals sign belongs to the argument,
      // so -include:a-b and -define:X=-1 stay whole.
      size_t dash = piece.size() > 1 ? piece.find('-', 1) : std::string::npos;
      if (dash != std::string::npos && (sep == std::string::npos || dash < sep)) {
        pending = piece.substr(dash);
        has_pending = true;
        piece = piece.substr(0, dash);
      }
      if (piece.empty() || piece[0] != '-') {
        // Takes whole, not piece: my-file.asm has been cut at its dash by now, and piece holds
        // only "my". The pending rest is dropped by leaving the loop.
        cx.source_name = whole;
        have_source = true;
        // One run assembles one source; what follows it is not read. A
        // make rule or script that names two sources would otherwise go on
        // with one object missing or stale and no word of it: each ignored
        // argument is named (a file that does not exist among them).
        for (int i = next; i < argc; ++i) ignored += (ignored.empty() ? "" : " ") + std::string(argv[i]);
        break;
      }
      std::string name = piece.substr(1);
      const char* argument = nullptr;
      std::string arg_text;
      // Cuts at the first separator only, so -define:X=3 gives the name define and the argument
      // X=3.
      size_t s = name.find_first_of(":=");
      if (s != std::string::npos) {
        arg_text = name.substr(s + 1);
        // Points into arg_text, which ends with this turn of the loop, so apply_switch must not
        // keep the pointer. A bare -cpu passes null; -cpu: passes an empty string.
        argument = arg_text.c_str();
        name = name.substr(0, s);
      }
      int index = lookup_switch(name);
      if (index == -1) {
        asm_error(cx, 108, "Ambiguous switch '%s'", name.c_str());
        return -1;
      }
      if (index == 0) {
        asm_error(cx, 108, "Unknown switch '%s'", name.c_str());
        return -1;
      }
      if (index == SW_HELP || index == SW_VERSION) asked = true;
      apply_switch(cx, index, argument);
    }
    if (!have_source) {
      // Without a source there is nothing to assemble: a run that asked for
      // the usage or the version has done its work; any other says how the
      // program is used and fails.
      if (asked && cx.errors == 0) return 0;
      if (!asked) print_usage(cx);
      return -1;
    }
    if (!cx.settings.quiet) print_banner(cx);
    if (!ignored.empty()) {
      // Said even under -nowarns: it is about the run itself.
      const bool warn = cx.settings.warn;
      cx.settings.warn = true;
      asm_warning(cx, 86, "Only one source file is assembled: '%s' after the source '%s' is ignored", ignored.c_str(),
                  cx.source_name.c_str());
      cx.settings.warn = warn;
    }
    // Asked only once the whole command line is read, so the default never gets ahead of a -cpu
    // given later in the line.
    if (!cx.cpu_chosen()) {
      asm_warning(cx, 86, "No -CPU set, using _VEXAP53=1");
      select_cpu(cx, "VEXAP53");
    }
    set_output_names(cx);
    if (cx.settings.name) {
      if (cx.settings.relist) std::fprintf(cx.out, "Relisting %s\n", cx.source_name.c_str());
      else std::fprintf(cx.out, "%s\n", cx.source_name.c_str());
    }
    // With no slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is taken.
    // Looking for the dot in the last part alone keeps a dot in a folder name from counting:
    // v1.2/main becomes v1.2/main.asm.
    std::string base = cx.source_name.substr(cx.source_name.find_last_of("/\\") + 1);
    if (base.find('.') == std::string::npos) cx.source_name += ".asm";
    if (open_source_file(cx, cx.source_name, true)) {
      assemble_lines(cx);
      // An installed hook takes over the whole end of the run, including the totals; the other
      // branch does both itself.
      if (cx.hooks.end_of_assembly) {
        cx.hooks.end_of_assembly(cx);
      } else {
        settle_and_report(cx);
        if (!cx.settings.quiet) {
          if (cx.errors || cx.warnings) std::fprintf(cx.out, "\n\nErrors: %d\nWarnings: %d\n", cx.errors, cx.warnings);
          std::fprintf(cx.out, "Lines Assembled: %d\n", cx.lines_assembled);
        }
      }
    }
    std::fflush(cx.out);
    // The sign marks failure: 3 errors return -3, which process_status turns into 253.
    return cx.errors ? -cx.errors : 0;
  } catch (const AsmExit& e) {
    // Ends the run early with the code the exception carries. Any other exception passes on to
    // program_entry.
    return e.code;
  }
}

int process_status(int code) {
  if (code >= 0) return code > 255 ? 255 : code;
  // Negating as long avoids overflow for the lowest int where long is wider. With n held to 255
  // the result stays within 1..255: -1 gives 255, and -300 gives 1 rather than wrapping to a value
  // that could be 0.
  long n = -long(code);
  return int(256 - (n < 255 ? n : 255));
}

// Guards the run twice: the inner try reports memory running out during asm_main, the outer one
// anything else, including a failure while the context is built. Both write to stdout directly and
// exit with 255.
int program_entry(int argc, char** argv) {
  try {
    AsmContext cx;
    // The installation's message formatter, when the program's folder holds
    // one, writes every message as "file(line) : ..." for the IDE.
    std::string formatter = velmora::platform::executablePath();
    // Without a slash the folder part is empty and the name becomes relative. The test for a
    // leading slash below then skips it, so the formatter is not looked up in the current
    // directory.
    formatter = formatter.substr(0, formatter.find_last_of('/') + 1) + "OstraError.so";
    if (!formatter.empty() && formatter[0] == '/' && access(formatter.c_str(), R_OK) == 0)
      cx.outside_formatter = formatter;
    // The program's records leave as soon as their output is final.
    enable_output_streaming(cx);
    try {
      return process_status(asm_main(cx, argc, argv));
    } catch (const std::bad_alloc&) {
      std::fputs("Out of memory\n", stdout);
      return process_status(-1);
    }
  } catch (...) {
    std::fputs("A1: Internal Error(0xB2916E):\n", stdout);
    std::fputs("\tPlease contact Technical Support\n", stdout);
    return process_status(-1);
  }
}
