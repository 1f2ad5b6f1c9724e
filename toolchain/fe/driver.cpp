// The program entry of vexafe and one compilation. See fe.h.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "context.h"
#include "fe.h"
#include "files.h"
#include "folders.h"
#include "listing.h"
#include "lower.h"
#include "parser.h"
#include "passargs.h"
#include "ppwriter.h"
#include "preprocessor.h"

namespace velmora::fe {

namespace {

std::string stripQuotes(const std::string& s) { return ir::strip_quotes(s); }

// The base name of a path with a new extension ("dir/a.c", ".i" -> "a.i").
std::string withExtension(const std::string& path, const std::string& ext) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ext;
}

// The intermediate file: in the TEMPATH folder when one is set.
std::string intermediatePath(const FeOptions& o) {
  std::string name = o.ir1.empty() ? withExtension(o.source, ".ir1") : o.ir1;
  if (o.tempFolder.empty()) return name;
  auto slash = name.rfind('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  return joinPath(o.tempFolder, file);
}

int exitStatus(const FeContext& cx) {
  if (cx.diag.errors() > 0) return 255;
  return cx.diag.warnings() > 254 ? 254 : cx.diag.warnings();
}

}  // namespace

int compile(FeContext& cx) {
  const FeOptions& o = cx.options;
  Preprocessor pp(cx);
  pp.setSwitchPragma(&passSwitchPragma);
  PpWriter kept(cx.sources);
  if (o.keepPreprocessed) pp.addObserver(&kept);
  ListingRecorder listing(o.expandMacros);
  if (o.list) pp.addObserver(&listing);
  TranslationUnit tu;
  TypeTable types(o.charSigned);
  ir::IrModule module(o.source);
  IrTypeMap irTypes(module, o);
  std::string ir1 = intermediatePath(o);
  bool fatal = false;
  try {
    if (!pp.begin(o.source)) cx.diag.report(SrcLoc{}, Msg::CannotOpenSource, o.source.c_str());
    Parser parser(cx, pp, tu, types, irTypes);
    parser.run();
    if (cx.diag.errors() == 0) {
      // The file is written as the functions are lowered, so that memory
      // follows the largest function, not the module. A file that cannot be
      // made is reported where the whole module would have been written.
      std::string error;
      ir::IrStreamWriter out(module.source_name());
      bool opened = out.open(ir1, &error);
      if (opened) module.set_code_pool(ir::IrPool::Reader);
      bool written = false;
      try {
        lowerUnit(cx, tu, types, irTypes, opened ? &out : nullptr);
        written = opened && cx.diag.errors() == 0 && out.finish(&error);
      } catch (const std::invalid_argument& e) {
        error = e.what();
      }
      if (cx.diag.errors() == 0 && !written) {
        cx.diag.report(SrcLoc{}, Msg::CannotWriteOutput, (ir1 + ": " + error).c_str());
      }
    }
  } catch (const FeFatal&) {
    fatal = true;
  }
  // A failed run leaves no intermediate file, not even an old one.
  if (fatal || cx.diag.errors() > 0) platform::removeFile(ir1);
  try {
    if (o.list && !o.listing.empty() && !platform::writeFileAtomic(o.listing, makeListing(cx, listing))) {
      cx.diag.report(SrcLoc{}, Msg::CannotWriteOutput, o.listing.c_str());
    }
    if (o.keepPreprocessed) {
      std::string path = withExtension(o.source, ".i");
      if (!platform::writeFileAtomic(path, kept.text())) {
        cx.diag.report(SrcLoc{}, Msg::CannotWriteOutput, path.c_str());
      }
    }
  } catch (const FeFatal&) {
    fatal = true;
  }
  return fatal ? 255 : exitStatus(cx);
}

int feMain(int argc, char** argv) {
  std::vector<std::string> args = ir::pass_arguments(argc, argv);
  // Run by hand and asked for its usage: the first pass of vexacc, which
  // gives it these arguments in OSTRAARG (a source of such a name is
  // reached as ./--help).
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-help" || args[0] == "-h" || args[0] == "-?")) {
    std::printf(
        "usage: vexafe <source.c> [<listing> [<ir1 file> [<options>]]]\n"
        "the C front end, the first pass of vexacc, which starts it with these\n"
        "arguments in OSTRAARG; compile with vexacc\n");
    return 0;
  }
  FeContext cx;
  cx.installInclude = platform::installSubdir("include");
  try {
    if (args.empty() || stripQuotes(args[0]).empty()) {
      cx.diag.report(SrcLoc{}, Msg::NoSource);
    }
    cx.options.source = stripQuotes(args[0]);
    for (char& c : cx.options.source) {
      if (c == '\\') c = '/';
    }
    if (args.size() > 1) cx.options.listing = stripQuotes(args[1]);
    if (args.size() > 2) cx.options.ir1 = stripQuotes(args[2]);
    if (args.size() > 3) applyOptions(cx, args[3]);
    for (size_t i = 4; i < args.size(); ++i) {
      if (!args[i].empty()) cx.diag.report(SrcLoc{}, Msg::IgnoredArgument, args[i].c_str());
    }
    cx.diag.setWarningsEnabled(cx.options.warnings);
    cx.diag.setMaxErrors(cx.options.maxErrors);
    return compile(cx);
  } catch (const FeFatal&) {
    return 255;
  } catch (const std::exception& e) {
    // Memory exhausted, or a module the writer refused: never a crash.
    std::printf("vexafe : ERROR (3) %s\n", e.what());
    return 255;
  }
}

}  // namespace velmora::fe
