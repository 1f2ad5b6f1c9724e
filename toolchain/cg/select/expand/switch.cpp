// Switch dispatch, block copy and pointer load. CASE calls the run-time
// routine that searches the case table the switch lowering laid out after
// the call (a label, the values, the targets), with the selector widened to
// 24 bits in HL; each SWBRANCH is one 24-bit target word of that table.
// With debug information the routines return the target in HL and the code
// jumps there itself, so that the debugger can step into the case.
#include "routines.h"

namespace velmora::cg::expand {

namespace {

// The search routine by table width, or the sequential one.
struct CaseRow {
  const char* width8;
  const char* width16;
  const char* width24;
  const char* sequential;
};
constexpr CaseRow kCaseRoutines[2] = {
    {"__case8", "__case16", "__case24", "__seqcase"},      // debug information off
    {"__case8D", "__case16D", "__case24D", "__seqcaseD"},  // on
};

}  // namespace

void CASE(CgContext& cx, Op selector, const Op& width, const Op& sequential) {
  Op hl = fixed(cx, reg::HL);
  const bool isSigned = is_signed_type(selector);
  if (is_int8_type(selector)) isSigned ? scalarS8TOscalar24(cx, hl, selector) : scalarU8TOscalar24(cx, hl, selector);
  else if (is_int16_type(selector))
    isSigned ? scalarS16TOscalar24(cx, hl, selector) : scalarU16TOscalar24(cx, hl, selector);
  else if (is_int32_type(selector)) scalar32TOscalar24(cx, hl, selector);
  else move24(cx, hl, selector);
  const bool debug = cx.sw.debug != 0;
  const CaseRow& r = kCaseRoutines[debug ? 1 : 0];
  call_routine(cx, sequential.value != 0 ? r.sequential
                   : width.value == 8    ? r.width8
                   : width.value == 16   ? r.width16
                                         : r.width24);
  if (debug) {
    Op at = fixed(cx, reg::HL, am::REGIND);
    emit(cx, ins::JP, {nullptr, &at});
  }
}

void SWBRANCH(CgContext& cx, const Op& target) {
  const char* name = target.symbol && target.symbol->name ? target.symbol->name : "";
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tDW24\t%s\t\n", name});
}

void BLOCKMOVE(CgContext& cx, Op d, Op s, Op count) {
  move24(cx, fixed(cx, reg::DE), d);
  move24(cx, fixed(cx, reg::HL), s);
  move24(cx, fixed(cx, reg::BC), count);
  emit(cx, ins::LDIR);
}

void addressDEREF24(CgContext& cx, Op d, Op pointer) {
  Op t = temp(cx, PC_IND);
  move24(cx, t, pointer);
  move24(cx, d, t);
}

}  // namespace velmora::cg::expand
