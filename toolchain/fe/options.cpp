// The arguments and pass options of vexafe. Every identifier of the
// driver's switch table is accepted; those that concern this pass change
// its options, the others are passed over.
#include <cstdlib>
#include <cstring>

#include "context.h"
#include "fe.h"
#include "passargs.h"

namespace velmora::fe {

namespace {

// Switch identifiers of the driver's table that this pass reads.
enum : int {
  kIntSize = 5,
  kListInc = 6,
  kNoListInc = 10,
  kTemPath = 15,
  kList = 18,
  kNoList = 19,
  kMaxErrs = 20,
  kStrTabSz = 27,
  kStdInc = 30,
  kUsrInc = 31,
  kDebug = 48,
  kModel = 52,
  kStrict = 76,
  kNoStrict = 77,
  kCharSize = 100,
  kShortSize = 101,
  kLongSize = 102,
  kFloatSize = 103,
  kDoubleSize = 104,
  kLongDoubleSize = 105,
  kDefine = 106,
  kBitfieldSize = 120,
  kCpu = 121,
  kIntrinsics = 122,
  kNoIntrinsics = 123,
  kConst = 155,
  kNoDebug = 157,
  kFastCalls = 159,
  kNoFastCalls = 160,
  kKeepI = 183,
  kNoKeepI = 184,
  kCharType = 217,
  kBfPack = 220,
  kExpMac = 225,
  kNoExpMac = 226,
  kListPages = 227,
  kNoListPages = 228,
  kWarn = 232,
  kNoWarn = 233,
  kAnsiProtos = 236,
  kNoAnsiProtos = 237,
};

bool readNumber(const std::string& v, int& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (*end != 0 || n < 0 || n > 1000000) return false;
  out = int(n);
  return true;
}

void badValue(FeContext& cx, const std::string& value, const char* option) {
  cx.diag.report(SrcLoc{}, Msg::BadOptionValue, value.c_str(), option);
}

// A size switch: only the size the target's code generator does is taken.
void checkSize(FeContext& cx, const std::string& value, const char* option, int wanted) {
  int n = 0;
  if (!readNumber(value, n)) badValue(cx, value, option);
  if (n != wanted) cx.diag.report(SrcLoc{}, Msg::UnsupportedSize, option, value.c_str());
}

void splitFolders(const std::string& value, std::vector<std::string>& out) {
  std::string cur;
  for (char c : value) {
    if (c == ';' || c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c == '\\' ? '/' : c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void applyOne(FeContext& cx, int id, const std::string& value) {
  FeOptions& o = cx.options;
  switch (id) {
    case kList: o.list = true; break;
    case kNoList: o.list = false; break;
    case kListInc: o.listIncludes = true; break;
    case kNoListInc: o.listIncludes = false; break;
    case kExpMac: o.expandMacros = true; break;
    case kNoExpMac: o.expandMacros = false; break;
    case kListPages: o.listPages = true; break;
    case kNoListPages: o.listPages = false; break;
    case kKeepI: o.keepPreprocessed = true; break;
    case kNoKeepI: o.keepPreprocessed = false; break;
    case kStrict: o.strict = true; break;
    case kNoStrict: o.strict = false; break;
    case kAnsiProtos: o.ansiPrototypes = true; break;
    case kNoAnsiProtos: o.ansiPrototypes = false; break;
    case kDebug: o.debug = true; break;
    case kNoDebug: o.debug = false; break;
    case kIntrinsics: o.intrinsics = true; break;
    case kNoIntrinsics: o.intrinsics = false; break;
    case kFastCalls: o.fastCalls = true; break;
    case kNoFastCalls: o.fastCalls = false; break;
    case kWarn: o.warnings = true; break;
    case kNoWarn: o.warnings = false; break;
    case kMaxErrs:
      if (!readNumber(value, o.maxErrors)) badValue(cx, value, "MAXERRS");
      break;
    case kStdInc: splitFolders(value, o.systemInclude); break;
    case kUsrInc: splitFolders(value, o.userInclude); break;
    case kTemPath:
      o.tempFolder = value;
      for (char& c : o.tempFolder) {
        if (c == '\\') c = '/';
      }
      break;
    case kDefine: {
      // The driver lists the latest -define first, so the first one of a
      // name wins.
      auto eq = value.find('=');
      std::string name = value.substr(0, eq);
      std::string body = eq == std::string::npos ? "0" : value.substr(eq + 1);
      if (name.empty()) {
        badValue(cx, value, "DEFINE");
        break;
      }
      for (auto& d : o.defines) {
        if (d.first == name) return;
      }
      o.defines.emplace_back(name, body);
      break;
    }
    case kCharType: {
      std::string v = lower(value);
      if (v == "signed" || v == "s") {
        o.charSigned = true;
      } else if (v == "unsigned" || v == "u") {
        o.charSigned = false;
      } else {
        badValue(cx, value, "CHARTYPE");
      }
      break;
    }
    case kCpu: o.cpu = value; break;
    case kModel: {
      char c = value.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(value[0])));
      if (!std::strchr("SCMLTH", c) || c == 0) badValue(cx, value, "MODEL");
      o.memoryModel = value;
      break;
    }
    case kConst: {
      std::string v = lower(value);
      if (v != "ram" && v != "rom") badValue(cx, value, "CONST");
      break;
    }
    case kStrTabSz: {
      int n;
      if (!readNumber(value, n)) badValue(cx, value, "STRTABSZ");
      break;
    }
    case kBfPack: {
      // The IDE stores bit-field packing as a word ("tight", "compatible",
      // "normal") and the driver hands it on as it is; a number is taken too.
      // The layout itself follows the configuration file, so the value is
      // only checked here.
      std::string v = lower(value);
      int n;
      if (v != "tight" && v != "compatible" && v != "normal" && !readNumber(value, n)) badValue(cx, value, "BFPACK");
      break;
    }
    case kCharSize: checkSize(cx, value, "CHARSIZE", 8); break;
    case kShortSize: checkSize(cx, value, "SHORTSIZE", 16); break;
    case kIntSize: checkSize(cx, value, "INTSIZE", 24); break;
    case kLongSize: checkSize(cx, value, "LONGSIZE", 32); break;
    case kFloatSize: checkSize(cx, value, "FLOATSIZE", 32); break;
    case kDoubleSize: checkSize(cx, value, "DOUBLESIZE", 32); break;
    case kLongDoubleSize: checkSize(cx, value, "LONGDOUBLESIZE", 32); break;
    case kBitfieldSize: {
      int n = 0;
      if (!readNumber(value, n)) badValue(cx, value, "BITFIELDSIZE");
      if (n != 8 && n != 16 && n != 24 && n != 32) {
        cx.diag.report(SrcLoc{}, Msg::UnsupportedSize, "BITFIELDSIZE", value.c_str());
      }
      o.bitfieldSize = n;
      break;
    }
    default: break;  // a switch of another pass, or one without effect here
  }
}

}  // namespace

void applyOptions(FeContext& cx, const std::string& list) {
  ir::cg_parse_options(list, [&](int id, const std::string& value) { applyOne(cx, id, value); });
}

}  // namespace velmora::fe
