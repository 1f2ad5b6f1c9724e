// The program entry of vexafe and one compilation. See fe.h.
#include <cstdio>
#include <cstdlib>

#include "context.h"
#include "fe.h"
#include "files.h"
#include "folders.h"
#include "parser.h"
#include "ppwriter.h"
#include "preprocessor.h"

namespace velmora::fe {

namespace {

std::string stripQuotes(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != '"') out += c;
  }
  return out;
}

// The base name of a path with a new extension ("dir/a.c", ".i" -> "a.i").
std::string withExtension(const std::string& path, const std::string& ext) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ext;
}

int exitStatus(const FeContext& cx) {
  if (cx.diag.errors() > 0) return 255;
  return cx.diag.warnings() > 254 ? 254 : cx.diag.warnings();
}

}  // namespace

int compile(FeContext& cx) {
  const FeOptions& o = cx.options;
  Preprocessor pp(cx);
  PpWriter kept(cx.sources);
  if (o.keepPreprocessed) pp.setObserver(&kept);
  if (!pp.begin(o.source)) {
    cx.diag.report(SrcLoc{}, Msg::CannotOpenSource, o.source.c_str());
  }
  TranslationUnit tu;
  TypeTable types(o.charSigned);
  Parser parser(cx, pp, tu, types);
  parser.run();
  if (o.keepPreprocessed) {
    std::string path = withExtension(o.source, ".i");
    if (!platform::writeFileAtomic(path, kept.text())) {
      cx.diag.report(SrcLoc{}, Msg::CannotWriteOutput, path.c_str());
    }
  }
  return exitStatus(cx);
}

int feMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (const char* env = std::getenv("OSTRAARG")) {
    args = splitArguments(env);
  } else {
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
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
  }
}

}  // namespace velmora::fe
