// The routine column of the operation table and the intrinsic bodies.
//
// An operation's routine is found by its name: a family of operations of
// several widths (scalarADD8 ... scalarADD32) by the name's stem and the
// widths the family has, the others by their whole name. Operations that no
// row names keep an empty routine; reaching one is the dispatcher's
// internal error. The dispatcher calls a routine without the operation's
// number, so each operation gets an entry of its own (entry<N>) that looks
// its handler up.
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "routines.h"

namespace velmora::cg {

using namespace expand;

namespace {

// A handler with the operation's number and width and what the dispatcher
// passes: the operands (null where a number is passed) and the numbers.
using Handler = void (*)(CgContext& cx, int op, int width, CgOperand* const* it, const int32_t* n);

// Each width is one bit, so a set of widths fits in a byte: WALL is 1+2+4+8 = 15 and W8_24 is
// 1+2+4 = 7, every width but 32. handlers() tests a name's width against such a set with a single
// AND.
enum Widths : uint8_t { W8 = 1, W16 = 2, W24 = 4, W32 = 8, WALL = 15, W8_24 = 7 };

// One row stands for up to four operations, since handlers() binds the same handler to each width
// present in the mask and stores the width beside it. A row therefore needs a handler that is
// right for every width it lists.
struct Family {
  // The operation's name without its trailing digits. It must match from the first character, and
  // whatever follows it must be exactly 8, 16, 24 or 32.
  const char* stem;
  // Widths bits. An operation whose stem matches but whose width is not in this set is not bound
  // here: fractMULU32 has bit 8, and 8 & 7 is 0.
  uint8_t widths;
  Handler handler;
};

// The routine of the width in a table of four (8, 16, 24, 32 bits).
const char* of_width(int width, const char* const (&names)[4]) { return names[width == 8 ? 0 : width / 8 - 1]; }

// The width comes from handlers(), which binds a family only at 8, 16, 24 or 32, so the default
// case means 32 and nothing else. The other width switches below rely on the same rule.
void move_width(CgContext& cx, int width, const Op& d, const Op& s) {
  switch (width) {
    case 8: move8(cx, d, s); break;
    case 16: move16(cx, d, s); break;
    case 24: move24(cx, d, s); break;
    default: move32(cx, d, s); break;
  }
}

// Serves both multiplication families; the lambda in kFamilies fixes isSigned. From 16 bits up,
// the signedness matters only through the choice of run-time routine name.
void multiply(CgContext& cx, int width, bool isSigned, const Op& d, const Op& a, const Op& b) {
  // Indexed by of_width: slot 0 is 8 bits, slot 1 is 16, slot 2 is 24 and slot 3 is 32. Slot 0 is
  // null because multiply8 takes no routine name, so the null chosen for width 8 goes unused.
  static const char* const kUnsigned[4] = {nullptr, "__smulu", "__imulu", "__lmulu"};
  static const char* const kSigned[4] = {nullptr, "__smuls", "__imuls", "__lmuls"};
  const char* routine = of_width(width, isSigned ? kSigned : kUnsigned);
  switch (width) {
    // The signedness is not passed on, because the low byte of a product is the same either way:
    // FFh times 2 is 1FEh unsigned and -2 signed, and both end in FEh.
    case 8: multiply8(cx, false, d, a, b); break;
    case 16: scalarMUL16(cx, routine, d, a, b); break;
    case 24: scalarMUL24(cx, routine, d, a, b); break;
    default: {
      // a and b are const references, so the checks and LOADARGS32 work on copies. The order
      // matters: both operands are checked before either is loaded for the call, and nothing
      // stands between the loading and the call that consumes it.
      Op x = a, y = b;
      IOCHECK32(cx, x);
      IOCHECK32(cx, y);
      LOADARGS32(cx, x, y);
      call_routine(cx, routine);
      // For 32 bits, register E stands for the whole E:HL value, so this move takes all four bytes
      // of the result and not just the high one.
      move32(cx, d, fixed(cx, reg::E));
      break;
    }
  }
}

// Takes AND, OR or XOR; any instruction that is neither AND nor OR is handled as XOR.
void logic(CgContext& cx, int width, int instruction, const Op& d, const Op& a, const Op& b) {
  // logic_call gets no instruction code. It works the operation out from the fourth character of
  // the name, 'o' for OR, 'x' for XOR and anything else for AND, so a renamed routine must keep
  // that letter in its place.
  static const char* const kOr[4] = {nullptr, "__sor", "__ior", "__lor"};
  static const char* const kXor[4] = {nullptr, "__sxor", "__ixor", "__lxor"};
  if (instruction == ins::AND) {
    // A wide AND does not go straight to logic_call as OR and XOR do, because scalarAND first
    // looks for masks that are really truncations. A 24-bit AND with 0Fh has no bits in FFFF00h,
    // so it becomes an 8-bit AND followed by a zero extension.
    width == 8 ? scalarAND8(cx, d, a, b) : scalarAND(cx, width, d, a, b);
  } else if (width == 8) {
    instruction == ins::OR ? scalarOR8(cx, d, a, b) : scalarXOR8(cx, d, a, b);
  } else {
    logic_call(cx, width, of_width(width, instruction == ins::OR ? kOr : kXor), d, a, b);
  }
}

// The floatPUSH row does not come through here; it calls scalarPUSH32 directly, as a float is
// pushed like any other 32-bit value.
void push(CgContext& cx, int width, const Op& a) {
  switch (width) {
    case 8: scalarPUSH8(cx, a); break;
    case 16: scalarPUSH16(cx, a); break;
    case 24: scalarPUSH24(cx, a); break;
    default: scalarPUSH32(cx, a); break;
  }
}

// There is no destination operand: a comparison leaves its outcome in the flags for a later branch
// operation to read. Code placed between the two has to keep the flags.
void compare(CgContext& cx, int width, const Op& a, const Op& b) {
  switch (width) {
    case 8: scalarCMP8(cx, a, b); break;
    case 16: scalarCMP16(cx, a, b); break;
    case 24: scalarCMP24(cx, a, b); break;
    default: scalarCMP32(cx, a, b); break;
  }
}

// Shared by the scalarADD and scalarSUB families, whose rows pass a constant for add. The operands
// keep the order destination, left, right, which matters for the subtraction.
void add_sub(CgContext& cx, int width, bool add, const Op& d, const Op& a, const Op& b) {
  switch (width) {
    case 8: add ? scalarADD8(cx, d, a, b) : scalarSUB8(cx, d, a, b); break;
    case 16: add ? scalarADD16(cx, d, a, b) : scalarSUB16(cx, d, a, b); break;
    case 24: add ? scalarADD24(cx, d, a, b) : scalarSUB24(cx, d, a, b); break;
    default: add ? scalarADD32(cx, d, a, b) : scalarSUB32(cx, d, a, b); break;
  }
}

// The bit-field operations of 8 and 16 bits say they are not implemented.
void bitfield(CgContext& cx, int op, int width, CgOperand* const* it, const int32_t* n) {
  // Three families share this handler and it gets no flag to tell them apart, so it reads the
  // operation's name again from its row. op must therefore be the real operation number, not just
  // a width.
  const char* name = operation_rows()[op].name;
  if (width == 24) {
    // Thirteen characters cover scalarBFSTORE without its width. If that does not match, the
    // operation is a load, and character 12, the one after scalarBFLOAD, is S for the signed form
    // and U for the unsigned one. The two numbers are passed on in the order they came.
    if (std::strncmp(name, "scalarBFSTORE", 13) == 0) bitfield_store(cx, *it[0], *it[1], n[0], n[1]);
    else bitfield_load(cx, name[12] == 'S', *it[0], *it[1], n[0], n[1]);
    // Only 24 bits emits code. Widths 8 and 16 go on to the report below, and 32 never arrives
    // because the three rows list W8_24.
    return;
  }
  // The texts as the users of the compiler know them.
  report(cx, std::strcmp(name, "scalarBFSTORE16") == 0 ? "scalarBFSTORE16 not implement4ed" : "%s not implemented",
         name);
}

// clang-format off
constexpr Family kFamilies[] = {
    {"scalarMOVE", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { move_width(cx, w, *it[0], *it[1]); }},
    {"floatMOVE", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { move32(cx, *it[0], *it[1]); }},
    {"scalarCMP", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { compare(cx, w, *it[0], *it[1]); }},
    {"floatCMP", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { floatCMP32(cx, *it[0], *it[1]); }},
    {"scalarADD", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { add_sub(cx, w, true, *it[0], *it[1], *it[2]); }},
    {"scalarSUB", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { add_sub(cx, w, false, *it[0], *it[1], *it[2]); }},
    {"scalarMULU", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { multiply(cx, w, false, *it[0], *it[1], *it[2]); }},
    {"scalarMULS", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { multiply(cx, w, true, *it[0], *it[1], *it[2]); }},
    {"scalarDIVU", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { divide(cx, op, *it[0], *it[1], *it[2]); }},
    {"scalarDIVS", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { divide(cx, op, *it[0], *it[1], *it[2]); }},
    {"scalarREMU", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { divide(cx, op, *it[0], *it[1], *it[2]); }},
    {"scalarREMS", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { divide(cx, op, *it[0], *it[1], *it[2]); }},
    {"scalarAND", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { logic(cx, w, ins::AND, *it[0], *it[1], *it[2]); }},
    {"scalarOR", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { logic(cx, w, ins::OR, *it[0], *it[1], *it[2]); }},
    {"scalarXOR", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { logic(cx, w, ins::XOR, *it[0], *it[1], *it[2]); }},
    {"scalarSHL", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { shift(cx, w, 0, *it[0], *it[1], *it[2]); }},
    {"scalarSHRS", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { shift(cx, w, 1, *it[0], *it[1], *it[2]); }},
    {"scalarSHRU", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { shift(cx, w, 2, *it[0], *it[1], *it[2]); }},
    {"scalarNOT", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { unary(cx, op, *it[0], *it[1]); }},
    {"scalarNEG", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { unary(cx, op, *it[0], *it[1]); }},
    {"scalarBFLOADS", W8_24, bitfield},
    {"scalarBFLOADU", W8_24, bitfield},
    {"scalarBFSTORE", W8_24, bitfield},
    {"floatADD", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { float_arith(cx, "__fadd", *it[0], *it[1], *it[2]); }},
    {"floatSUB", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { float_arith(cx, "__fsub", *it[0], *it[1], *it[2]); }},
    {"floatMUL", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { float_arith(cx, "__fmul", *it[0], *it[1], *it[2]); }},
    {"floatDIV", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { float_arith(cx, "__fdiv", *it[0], *it[1], *it[2]); }},
    {"floatNEG", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { floatNEG32(cx, *it[0], *it[1]); }},
    {"fractMULU", W8_24, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { fract_arith(cx, op, *it[0], *it[1], *it[2]); }},
    {"fractMULS", W8_24, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { fract_arith(cx, op, *it[0], *it[1], *it[2]); }},
    {"fractDIVU", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { fract_arith(cx, op, *it[0], *it[1], *it[2]); }},
    {"fractDIVS", WALL, [](CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { fract_arith(cx, op, *it[0], *it[1], *it[2]); }},
    {"scalarPUSH", WALL, [](CgContext& cx, int, int w, CgOperand* const* it, const int32_t*) { push(cx, w, *it[0]); }},
    {"floatPUSH", W32, [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { scalarPUSH32(cx, *it[0]); }},
};
// clang-format on

using Convert = void (*)(CgContext&, Op, Op);
// For operations whose names do not split into a stem and one width, such as scalarU8TOscalar16,
// which has two. The whole name must be equal, and the handler is given width 0.
struct Named {
  const char* name;
  Handler handler;
};

// Handler is a plain function pointer and cannot carry captured state, so the conversion to call
// is a template argument instead. Each conversion gets an instance of its own with the Handler
// signature.
template <Convert F>
void convert(CgContext& cx, int, int, CgOperand* const* it, const int32_t*) {
  // Operand 0 is the destination and operand 1 the source. F takes both by value, so changes it
  // makes to its parameters do not reach the dispatcher's operands.
  F(cx, *it[0], *it[1]);
}
// Unlike convert, this passes the operation's number on, because one function covers all the
// conversions to and from float and has to tell them apart by it.
void float_convert(CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) {
  float_conversion(cx, op, *it[0], *it[1]);
}
// The condition is not an operand; branch has only the operation number to tell it, with operand 0
// as its single operand.
void branch_to(CgContext& cx, int op, int, CgOperand* const* it, const int32_t*) { branch(cx, op, *it[0]); }

// clang-format off
constexpr Named kNamed[] = {
    {"scalar8TOscalar1", convert<scalar8TOscalar1>},
    {"scalarU8TOscalar16", convert<scalarU8TOscalar16>},
    {"scalarU8TOscalar24", convert<scalarU8TOscalar24>},
    {"scalarU8TOscalar32", convert<scalarU8TOscalar32>},
    {"scalarS8TOscalar16", convert<scalarS8TOscalar16>},
    {"scalarS8TOscalar24", convert<scalarS8TOscalar24>},
    {"scalarS8TOscalar32", convert<scalarS8TOscalar32>},
    {"scalar16TOscalar8", convert<scalar16TOscalar8>},
    {"scalarU16TOscalar24", convert<scalarU16TOscalar24>},
    {"scalarS16TOscalar24", convert<scalarS16TOscalar24>},
    {"scalarU16TOscalar32", convert<scalarU16TOscalar32>},
    {"scalarS16TOscalar32", convert<scalarS16TOscalar32>},
    {"scalar24TOscalar8", convert<scalar24TOscalar8>},
    {"scalar24TOscalar16", convert<scalar24TOscalar16>},
    {"scalarU24TOscalar32", convert<scalarU24TOscalar32>},
    {"scalarS24TOscalar32", convert<scalarS24TOscalar32>},
    {"scalar32TOscalar8", convert<scalar32TOscalar8>},
    {"scalar32TOscalar16", convert<scalar32TOscalar16>},
    {"scalar32TOscalar24", convert<scalar32TOscalar24>},
    {"scalarU8TOfloat32", float_convert},   {"scalarS8TOfloat32", float_convert},
    {"scalarU16TOfloat32", float_convert},  {"scalarS16TOfloat32", float_convert},
    {"scalarU24TOfloat32", float_convert},  {"scalarS24TOfloat32", float_convert},
    {"scalarU32TOfloat32", float_convert},  {"scalarS32TOfloat32", float_convert},
    {"float32TOscalar8", float_convert},    {"float32TOscalar16", float_convert},
    {"float32TOscalar24", float_convert},   {"float32TOscalar32", float_convert},
    {"float64TOscalar8", float_convert},    {"float64TOscalar16", float_convert},
    {"float64TOscalar24", float_convert},   {"float32TOfractS8", float_convert},
    {"float32TOfractS16", float_convert},   {"float32TOfractS24", float_convert},
    {"float32TOfractU8", float_convert},    {"float32TOfractU16", float_convert},
    {"float32TOfractU24", float_convert},   {"fractS8TOfloat32", float_convert},
    {"fractS16TOfloat32", float_convert},   {"fractS24TOfloat32", float_convert},
    {"fractU8TOfloat32", float_convert},    {"fractU16TOfloat32", float_convert},
    {"fractU24TOfloat32", float_convert},
    {"scalarBRANCHEQ", branch_to},  {"scalarBRANCHNE", branch_to},  {"scalarBRANCHGE", branch_to},
    {"scalarBRANCHLT", branch_to},  {"scalarBRANCHUGE", branch_to}, {"scalarBRANCHULT", branch_to},
    {"floatBRANCHEQ", branch_to},   {"floatBRANCHNE", branch_to},   {"floatBRANCHGE", branch_to},
    {"floatBRANCHLT", branch_to},
    {"addressDEREF24", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { addressDEREF24(cx, *it[0], *it[1]); }},
    {"ENTER", [](CgContext& cx, int, int, CgOperand* const*, const int32_t*) { ENTER(cx); }},
    {"LEAVE", [](CgContext& cx, int, int, CgOperand* const*, const int32_t*) { LEAVE(cx); }},
    {"IENTER", [](CgContext& cx, int, int, CgOperand* const*, const int32_t*) { IENTER(cx, interrupt_saving(machine(cx).frame)); }},
    {"ILEAVE", [](CgContext& cx, int, int, CgOperand* const*, const int32_t*) { ILEAVE(cx, interrupt_saving(machine(cx).frame)); }},
    {"JUMP", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { JUMP(cx, *it[0]); }},
    {"CALL", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { expand::CALL(cx, *it[0]); }},
    {"RETURN", [](CgContext& cx, int, int, CgOperand* const*, const int32_t*) { RETURN(cx); }},
    {"IRETURN", [](CgContext& cx, int, int, CgOperand* const*, const int32_t* n) { IRETURN(cx, n[0]); }},
    {"BLOCKMOVE", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { BLOCKMOVE(cx, *it[0], *it[1], *it[2]); }},
    {"CASE", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { expand::CASE(cx, *it[0], *it[1], *it[2]); }},
    {"SWBRANCH", [](CgContext& cx, int, int, CgOperand* const* it, const int32_t*) { SWBRANCH(cx, *it[0]); }},
};
// clang-format on

struct Bound {
  // Stays null for an operation that neither table names; install_expansions tests it and leaves
  // that operation's routine unset.
  Handler handler = nullptr;
  // 8, 16, 24 or 32 for a member of a family, and 0 for an operation bound by its whole name,
  // whose handler ignores it.
  int width = 0;
};

// The handler of every operation, found once by name.
const std::array<Bound, op::kCount>& handlers() {
  // A function-local static, so the name matching runs on the first call only and later expansions
  // pay just an array index. The rows are read at that moment, so names changed afterwards would
  // not be seen.
  static const std::array<Bound, op::kCount> table = [] {
    std::array<Bound, op::kCount> t{};
    const CgOperationDescriptor* rows = operation_rows();
    for (int n = 0; n < op::kCount; ++n) {
      // A row without a name becomes an empty string, which equals no entry and begins with no
      // stem, so its Bound keeps the null handler.
      const std::string_view name = rows[n].name ? rows[n].name : "";
      for (const Named& e : kNamed)
        if (name == e.name) t[size_t(n)] = Bound{e.handler, 0};
      // This runs after the whole-name search and would overwrite its result, and a later row
      // overwrites an earlier one. New stems and names should therefore not overlap unless that
      // order is wanted.
      for (const Family& f : kFamilies) {
        const std::string_view stem = f.stem;
        if (name.substr(0, stem.size()) != stem) continue;
        const std::string_view rest = name.substr(stem.size());
        // The rest must be the digits and nothing more. For scalarCMP16 the stem scalarCMP leaves
        // 16, while a longer name that merely begins with a stem leaves other text and gets width
        // 0.
        const int width = rest == "8" ? 8 : rest == "16" ? 16 : rest == "24" ? 24 : rest == "32" ? 32 : 0;
        const uint8_t bit = width == 8 ? W8 : width == 16 ? W16 : width == 24 ? W24 : width == 32 ? W32 : 0;
        // A width of 0 has bit 0, which no mask contains, so this one test rejects both an unknown
        // suffix and a width the family does not list.
        if (bit & f.widths) t[size_t(n)] = Bound{f.handler, width};
      }
    }
    return t;
  }();
  return table;
}

// The common path of all the entries. The handler is not tested for null here: install_expansions
// hands out an entry only for an operation that has one.
int run(CgContext& cx, int op, CgOperand* const items[4], const int32_t numbers[2]) {
  const Bound& b = handlers()[size_t(op)];
  // A handler deep in an expansion gives up by throwing Abandon, and this is where it stops.
  // Nothing emitted before the throw is taken back here, and any other exception passes through to
  // the caller.
  try {
    b.handler(cx, op, b.width, items, numbers);
  } catch (const Abandon&) {
    // The error is reported; the operation emits nothing more.
  }
  // The result is 0 after an abandoned operation too, so a caller cannot learn of the error from
  // it.
  return 0;
}

template <size_t N>
int entry(CgContext& cx, CgOperand* const items[4], const int32_t numbers[2]) {
  // N is part of the function's type, which is how the operation's number gets back into a call
  // that does not carry it.
  return run(cx, int(N), items, numbers);
}

// Expands the sequence 0, 1, 2 and so on into the addresses of entry<0>, entry<1>, entry<2>, so
// that element n is always the entry of operation n. install_expansions depends on that match.
template <size_t... N>
constexpr std::array<CgExpansionRoutine, sizeof...(N)> make_entries(std::index_sequence<N...>) {
  return {&entry<N>...};
}
constexpr auto kEntries = make_entries(std::make_index_sequence<op::kCount>{});

// --- the intrinsic bodies, in the intrinsic table's order of names

template <class F>
int guarded(F&& f) {
  // The same boundary as in run, for code that is called without an operation number: the
  // intrinsic bodies and the exported moves.
  try {
    f();
  } catch (const Abandon&) {
  }
  return 0;
}

// Pairs an intrinsic's name with its body. The bodies take their operands through an array as
// handlers do, but get neither a number nor a width.
struct Body {
  const char* name;
  CgIntrinsicBody body;
};
// clang-format off
constexpr Body kBodies[] = {
    {"REFER", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { REFER(cx, *a[0], *a[1]); }); }},
    {"REFERNEXT", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { REFERNEXT(cx, *a[0], *a[1]); }); }},
    {"GETREG32", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { GETREG32(cx, *a[0]); }); }},
    {"REFERNEXT32", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { REFERNEXT32(cx, *a[0], *a[1]); }); }},
    {"REFER32", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { REFER32(cx, *a[0], *a[1], *a[2]); }); }},
    {"ISINTIO", [](CgContext& cx, CgOperand* const* a) { a[0]->value = ISINTIO(cx, *a[1]) ? 1 : 0; return 0; }},
    {"ISEXTIO", [](CgContext& cx, CgOperand* const* a) { a[0]->value = ISEXTIO(cx, *a[1]) ? 1 : 0; return 0; }},
    {"IOCHECK8", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { IOCHECK8(cx, *a[0]); }); }},
    {"IOCHECK16", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { IOCHECK16(cx, *a[0]); }); }},
    {"IOCHECK24", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { IOCHECK24(cx, *a[0]); }); }},
    {"IOCHECK32", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { IOCHECK32(cx, *a[0]); }); }},
    {"__ei", [](CgContext& cx, CgOperand* const*) { return guarded([&] { ei(cx); }); }},
    {"__di", [](CgContext& cx, CgOperand* const*) { return guarded([&] { di(cx); }); }},
    {"__SET_VECTOR", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { SET_VECTOR(cx, *a[0], *a[1]); }); }},
    {"LOADARGS32", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { LOADARGS32(cx, *a[0], *a[1]); }); }},
    {"LOADARGS32_ARITH", [](CgContext& cx, CgOperand* const* a) { return guarded([&] { LOADARGS32_ARITH(cx, *a[0], *a[1]); }); }},
};
// clang-format on

}  // namespace

// Has to run before expand_operation is used with this context, since it fills the
// semantic_subroutine column which that function calls through.
void install_expansions(CgContext& cx) {
  // The first call builds the table for the whole program; installing into another context reuses
  // it.
  const auto& bound = handlers();
  for (int n = 0; n < op::kCount; ++n)
    if (bound[size_t(n)].handler) set_expansion_routine(cx, n, kEntries[size_t(n)]);
  // Each body is attached through a lookup by name, so the order of kBodies does not decide which
  // intrinsic gets which body.
  for (const Body& b : kBodies) set_intrinsic_body(cx, find_intrinsic(b.name), b.body);
}

int expand_operation(CgContext& cx, int operation, CgOperand* a, CgOperand* b, CgOperand* c, CgOperand* d, int32_t n0,
                     int32_t n1) {
  const CgOperationDescriptor& desc = operation_descriptor(cx, operation);
  // The routine is empty when no table names the operation or when install_expansions has not run
  // on this context.
  if (!desc.semantic_subroutine) internal_error(cx, 52, 1);
  // Always four slots, with null in those the operation does not use. The handlers dereference the
  // slots they need without a test, so the caller must supply every operand the operation takes.
  CgOperand* items[4] = {a, b, c, d};
  const int32_t numbers[2] = {n0, n1};
  return desc.semantic_subroutine(cx, items, numbers);
}

// --- the moves, for the spill code and the register transfers

void scalarMOVE8(CgContext& cx, CgOperand& d, CgOperand& s) {
  // Calls the move directly, without the operation table or an operation number. guarded keeps an
  // Abandon from reaching the spill code, and as its result is dropped, the caller gets no sign
  // that the move was given up.
  guarded([&] { move8(cx, d, s); });
}
void scalarMOVE16(CgContext& cx, CgOperand& d, CgOperand& s) {
  guarded([&] { move16(cx, d, s); });
}
void scalarMOVE24(CgContext& cx, CgOperand& d, CgOperand& s) {
  guarded([&] { move24(cx, d, s); });
}
void scalarMOVE32(CgContext& cx, CgOperand& d, CgOperand& s) {
  guarded([&] { move32(cx, d, s); });
}

}  // namespace velmora::cg
