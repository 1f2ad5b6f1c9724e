// The pass options vexaopt reads. Every identifier of the driver's switch
// table is accepted; those of this pass change its switches, the others
// pass by. See opt.h.
#include <cctype>

#include "opt.h"
#include "passargs.h"
#include "switches.h"

namespace velmora::opt {

namespace {

// Identifiers of the driver's switch table that this pass reads.
enum : int {
  kCache2 = 1,
  kIntSize = 5,
  kNoOpt = 12,
  kTemPath = 15,
  kTrace2 = 24,
  kStrTabSz = 27,
  kAlias = 39,
  kNoAlias = 40,
  kDebug = 48,
  kModel = 52,
  kCharSize = 100,
  kShortSize = 101,
  kLongSize = 102,
  kFloatSize = 103,
  kDoubleSize = 104,
  kLongDoubleSize = 105,
  kGlobalOpt = 116,
  kNoGlobalOpt = 117,
  kLoopOpt = 118,
  kNoLoopOpt = 119,
  kLocalOpt = 130,
  kNoLocalOpt = 131,
  kLocalCse = 132,
  kNoLocalCse = 133,
  kLocalFold = 134,
  kNoLocalFold = 135,
  kLocalCopy = 136,
  kNoLocalCopy = 137,
  kGlobalCse = 140,
  kNoGlobalCse = 141,
  kGlobalFold = 142,
  kNoGlobalFold = 143,
  kGlobalCopy = 144,
  kNoGlobalCopy = 145,
  kJmpOpt = 146,
  kNoJmpOpt = 147,
  kNoDebug = 157,
  kGlobalDead = 187,
  kNoGlobalDead = 188,
  kGenPrintf = 211,
  kNoGenPrintf = 212,
  kBfPack = 220,
};

bool all_digits(const std::string& v) {
  if (v.empty()) return false;
  for (char c : v)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool apply_option(OptOptions& o, int id, const std::string& value, std::string* name) {
  bool ok = true;
  switch (id) {
    case kNoOpt: o.noopt = true; break;
    case kLocalOpt: o.localopt = true; break;
    case kNoLocalOpt: o.localopt = false; break;
    case kLocalFold: o.localfold = true; break;
    case kNoLocalFold: o.localfold = false; break;
    case kLocalCopy: o.localcopy = true; break;
    case kNoLocalCopy: o.localcopy = false; break;
    case kLocalCse: o.localcse = true; break;
    case kNoLocalCse: o.localcse = false; break;
    case kJmpOpt: o.jmpopt = true; break;
    case kNoJmpOpt: o.jmpopt = false; break;
    case kGlobalOpt: o.globalopt = true; break;
    case kNoGlobalOpt: o.globalopt = false; break;
    case kGlobalFold: o.globalfold = true; break;
    case kNoGlobalFold: o.globalfold = false; break;
    case kGlobalCopy: o.globalcopy = true; break;
    case kNoGlobalCopy: o.globalcopy = false; break;
    case kGlobalCse: o.globalcse = true; break;
    case kNoGlobalCse: o.globalcse = false; break;
    case kGlobalDead: o.globaldead = true; break;
    case kNoGlobalDead: o.globaldead = false; break;
    case kLoopOpt: o.loopopt = true; break;
    case kNoLoopOpt: o.loopopt = false; break;
    case kAlias: o.alias = true; break;
    case kNoAlias: o.alias = false; break;
    case kDebug: o.debug = true; break;
    case kNoDebug: o.debug = false; break;
    case kGenPrintf: o.genprintf = true; break;
    case kNoGenPrintf: o.genprintf = false; break;
    case cc::sw::REDUCEOPT: o.reduceopt = true; break;
    case cc::sw::NOREDUCEOPT: o.reduceopt = false; break;
    case kTrace2: o.trace = true; break;
    case kCache2: {
      int n = 0;
      ok = all_digits(value) && ir::scan_decimal(value, n) && n >= 1 && n <= (1 << 20);
      if (ok) o.pageSize = n;
      break;
    }
    case kTemPath:
      ok = !value.empty();
      o.tempFolder = value;
      break;
    case kModel: {
      char c = value.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(value[0])));
      ok = c != 0 && std::string("SCMLTH").find(c) != std::string::npos;
      break;
    }
    case kIntSize:
    case kStrTabSz:
    case kCharSize:
    case kShortSize:
    case kLongSize:
    case kFloatSize:
    case kDoubleSize:
    case kLongDoubleSize: ok = all_digits(value); break;
    case kBfPack:
      // The IDE's projects store bit-field packing as a word, which the
      // driver hands on as it is (as the front end takes it); a number too.
      ok = all_digits(value) || value == "tight" || value == "compatible" || value == "normal";
      break;
    default: break;  // a switch of another pass, or one accepted without effect here
  }
  if (!ok && name) {
    const cc::SwitchRow* row = cc::cc_switch_by_id(id);
    *name = row ? row->name : std::to_string(id);
  }
  return ok;
}

}  // namespace velmora::opt
