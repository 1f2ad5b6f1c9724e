// Program control of vexacg: the arguments (from the command line or
// OSTRAARG), the interrupt handler, the output file (made only once the
// input has opened, so an input that cannot be read leaves no output
// behind and an earlier one untouched), "Vexa.ini" and the
// pass options, the start-up, the translation, the module end and the exit
// status: 0 when no error was counted, -1 (255) on any failure.
//
// Until code selection reads function bodies, the translation reads every
// block and handles what a file scope holds: OPTION nodes, and the
// declarations of variables and types (assembler names, imports, exports,
// static data and their debug records). A procedure or a statement is an
// internal error.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "context.h"
#include "folders.h"
#include "passargs.h"

namespace velmora::cg {

using namespace ir;

namespace {

// What the interrupt handler deletes: set once each file exists, read by
// the handler, which does nothing but write, unlink and _exit.
std::atomic<char*> interruptOutput{nullptr};
std::atomic<char*> interruptIntermediate{nullptr};

void replace(std::atomic<char*>& slot, const std::string& path) {
  char* copy = path.empty() ? nullptr : strdup(path.c_str());
  std::free(slot.exchange(copy));
}

void on_interrupt(int) {
  static const char text[] = "\n\nCompilation Aborted\n";
  ssize_t ignored = ::write(1, text, sizeof text - 1);
  (void)ignored;
  if (char* p = interruptOutput.load()) ::unlink(p);
  if (char* p = interruptIntermediate.load()) ::unlink(p);
  _exit(255);
}

const char* heap_name(CgContext& cx, const std::string& name) { return cx.pools.heap_strdup(name.c_str()); }

}  // namespace

std::string exe_directory() {
  std::string exe = platform::executablePath();
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(0, slash);
}

void set_interrupt_files(const std::string& output, const std::string& intermediate) {
  replace(interruptOutput, output);
  replace(interruptIntermediate, intermediate);
}

void install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

IrSymbol* handle_declaration(CgContext& cx, const IrNode* node) {
  IrSymbol* s = node->symbol;
  if (!s) internal_error(cx, 5, 3);
  switch (s->symbolKind) {
    case sk::PROCEDURE:
      s->name = heap_name(cx, "_" + std::string(s->name ? s->name : ""));
      return s;  // code selection opens the function
    case sk::VARIABLE: {
      std::string name = s->name ? s->name : "";
      if (s->lexicalLevel == 0 || (s->flags & vf::IMPORT)) name = "_" + name;
      for (char& c : name)
        if (c == '$') c = '_';
      s->registerBindings = nullptr;
      bool isFunction = s->type && s->type->typeKind == tk::FUNCTION;
      if (s->lexicalLevel >= 1 && s->staticLevel == 0 && !(s->flags & vf::IMPORT) && !isFunction)
        name = "_" + std::to_string(cx.localStaticCounter++) + name;
      s->name = heap_name(cx, name);
      if (s->flags & vf::IGNORE) return nullptr;
      if (s->flags & vf::IMPORT) {
        int code = select_space(cx, sec::CODE_SECT);
        EMIT(cx, ".IMPORT", {s->name, code});
        return nullptr;
      }
      if (s->flags & vf::EXPORT) EMIT(cx, ".EXPORT", {s->name});
      else if (isFunction) return nullptr;
      if (s->staticLevel != 0) return s;  // a frame variable: code selection places it
      choose_data_section(cx, s->type);
      emit_data_object(cx, s, node->child[0]);
      cx.staticVariables.insert(cx.staticVariables.begin(), s);
      return nullptr;
    }
    case sk::TYPE:
      if (cx.sw.debug) gen_symbol_records(cx, s);
      return nullptr;
    default: return nullptr;
  }
}

void translate_declarations(CgContext& cx) {
  while (IrBlock* b = cx.reader->read_ir_block()) {
    for (const IrNode* n = b->firstNode; n; n = n->next) {
      cx.line = n->line;
      cx.file = n->sourceFile;
      switch (n->nodeClass) {
        case nk::OPTION: {
          const IrNode* text = n->child[0];
          if (!text || !text->datum || !text->datum->chars) internal_error(cx, 5, 3);
          apply_option_list(cx, std::string_view(text->datum->chars, text->datum->length), nullptr);
          break;
        }
        case nk::DECLARATION:
          // Functions and their frame variables come with code selection.
          if (handle_declaration(cx, n)) internal_error(cx, 5, 3);
          break;
        default: internal_error(cx, 5, 3);
      }
    }
    cx.pools.pool_release();
  }
}

void open_output(CgContext& cx) {
  if (cx.out) return;  // a caller's own stream
  // The size rehearsal writes to a scratch file: the real run has the
  // output open.
  cx.out = cx.sizeRehearsal ? std::tmpfile() : std::fopen(cx.outName.c_str(), "w");
  if (!cx.out) diagnostic(cx, 29, 2, cx.outName.c_str());
}

int cg_main(CgContext& cx, int argc, char** argv) {
  int status = 0;
  bool discardOutput = false;
  try {
    std::vector<std::string> args = pass_arguments(argc, argv);
    install_interrupt_handler();
    if (args.empty()) internal_error(cx, 5, 4);
    cx.irName = strip_quotes(args[0]);
    if (args.size() < 2) internal_error(cx, 5, 5);
    cx.outName = strip_quotes(args[1]);
    // The output itself is made by the start-up once the input is open.
    if (!cx.sizeRehearsal && cx.outName.empty()) diagnostic(cx, 29, 2, "");
    if (args.size() < 3) internal_error(cx, 5, 7);
    int warnings = 0;
    if (scan_decimal(args[2], warnings)) cx.warnings = warnings;
    if (cx.programDir.empty()) cx.programDir = exe_directory();
    load_config_defaults(cx);
    // The target's sizes (24-bit int and pointers) come from here: without
    // the file every type would take the built-in 16-bit defaults.
    const std::string config = cx.programDir + "/Vexa.ini";
    if (read_config_file(cx, config) == -2) diagnostic(cx, 29, 2, config.c_str());
    if (args.size() > 3) apply_option_list(cx, args[3], &cx.optionText);
    if (!cg_startup(cx)) {
      if (cx.translator) cx.translator->translate(cx);
      else translate_declarations(cx);
      emit_module_end(cx);
    }
    status = cx.errors > 0 ? -1 : 0;
  } catch (const CgExit& e) {
    status = e.status;
  } catch (const IrReadError& e) {
    std::fprintf(cx.console, ">>>>> Damaged ir file \"%s\": %s <<<<<\n", cx.irPath.c_str(), e.what());
    status = -1;
    // What was written of an input that cannot be read is of no use.
    discardOutput = cx.out && !cx.sizeRehearsal;
  } catch (const IrOutOfMemory& e) {
    std::fputs(e.what(), cx.console);
    status = -1;
  }
  if (cx.out) {
    std::fclose(cx.out);
    cx.out = nullptr;
    if (discardOutput) std::remove(cx.outName.c_str());
  }
  std::fflush(cx.console);
  if (!cx.sizeRehearsal) set_interrupt_files("", "");
  return status == -1 ? 255 : status & 0xff;
}

}  // namespace velmora::cg
