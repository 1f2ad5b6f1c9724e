// The expansions checked against the machine: sequences expanded with
// random operands (in registers, in memory near and far from IX, through
// pointer registers, as constants), their pseudo registers given fixed
// registers, assembled with vexaasm, run on the simulator through simrun,
// and every result compared with the host's own arithmetic. Only sequences
// that call no run-time routine run here (the run-time library is tested
// against its contract on its own).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "simulate.h"

namespace velmora::cg {
namespace {

using testing::SimFixture;

uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1; }
int64_t sext(uint32_t v, int bits) {
  v &= mask(bits);
  return bits < 32 && (v >> (bits - 1)) ? int64_t(v) - (int64_t(1) << bits) : int64_t(int32_t(v));
}

// The first sequence a new user tries: a 24-bit logical shift right by 8
// with fixed registers, assembled and run by the build's own programs.
struct OnTheSimulator : testing::ExpandFixture {};

TEST_F(OnTheSimulator, ShiftRightOf24BitsByEightKeepsTheStack) {
  expand("scalarSHRU24", {r("BC"), r("DE"), imm(8)});
  std::string text = testing::program_start() + "\tLD\tDE,1193046\n";  // 123456h
  for (CgInstr* e = cx.sections[cx.current].first; e; e = e->next)
    if (e->kind == CgInstr::Instruction) text += printed(e);
  text += "\tHALT\n";
  std::vector<uint8_t> ram;
  std::string report;
  ASSERT_TRUE(testing::run_program(text, 16, &ram, &report)) << report;
  EXPECT_NE(report.find("BC=001234"), std::string::npos) << report;
  EXPECT_NE(report.find("DE=123456"), std::string::npos) << report;
  EXPECT_NE(report.find("SPL=FFC000"), std::string::npos) << report;
}

struct Simulated : SimFixture {
  std::mt19937 rng{20240611u};
  uint32_t random(int bits) { return uint32_t(rng()) & mask(bits); }
  template <class T>
  T pick(std::initializer_list<T> list) {
    return *(list.begin() + rng() % list.size());
  }
  static const char* where_name(Where w) {
    return w == REG ? "reg" : w == MEM ? "mem" : w == IMM ? "imm" : w == PTR ? "ptr" : "ind";
  }
  // A place for an operand: any of the list, or the plainest (memory, else
  // the first) when a case is tried again without registers.
  Where place(const std::vector<Where>& places, bool plain) {
    if (!plain) return places[rng() % places.size()];
    for (Where w : places)
      if (w == MEM) return MEM;
    return places.front();
  }
  // Tries a case with random places, then with its operands in memory; a
  // case that finds no registers even so is a failure.
  void attempt(const std::string& what, const std::function<bool(bool plain)>& one) {
    for (int i = 0; i < 4; ++i)
      if (one(false)) return;
    if (!one(true)) ADD_FAILURE() << what << ": no register assignment with the operands in memory either";
  }

  // d := op(a, b) of one width.
  void binary(const std::string& op, int bits, uint32_t a, const std::vector<Where>& aPlaces, uint32_t b,
              const std::vector<Where>& bPlaces, const std::function<uint32_t(uint32_t, uint32_t)>& model,
              int32_t displacement = 0, const std::vector<Where>& dPlaces = {REG, MEM, PTR, IND}) {
    attempt(op, [&](bool plain) {
      Where wd = place(dPlaces, plain), wa = place(aPlaces, plain), wb = place(bPlaces, plain);
      begin_case(op + " " + where_name(wd) + " " + where_name(wa) + " " + std::to_string(a) + " " + where_name(wb) +
                     " " + std::to_string(b) + " @" + std::to_string(displacement),
                 displacement);
      CgOperand x = input(bits, wa, a, 0), y = input(bits, wb, b, 1), d = output(bits, wd);
      expand(op.c_str(), {d, x, y});
      return end_case(d, bits, model(a, b) & mask(bits));
    });
  }
  void unary(const std::string& op, int from, int to, uint32_t a, const std::function<uint32_t(uint32_t)>& model,
             const std::vector<Where>& aPlaces = {REG, MEM, PTR, IND}) {
    attempt(op, [&](bool plain) {
      Where wd = place({REG, MEM, PTR, IND}, plain), wa = place(aPlaces, plain);
      begin_case(op + " " + where_name(wd) + " " + where_name(wa) + " " + std::to_string(a));
      CgOperand x = input(from, wa, a, 0), d = output(to, wd);
      expand(op.c_str(), {d, x});
      return end_case(d, to, model(a) & mask(to));
    });
  }
  // The branch after the compare writes 1 when taken, else 0.
  void compare(int bits, const char* branch, uint32_t a, uint32_t b, const std::vector<Where>& bPlaces, bool taken) {
    attempt(branch, [&](bool plain) {
      Where wa = place({REG, MEM}, plain), wb = place(bPlaces, plain);
      begin_case(std::string("CMP") + std::to_string(bits) + " " + branch + " " + where_name(wa) + " " +
                 std::to_string(a) + " " + where_name(wb) + " " + std::to_string(b));
      CgOperand x = input(bits, wa, a, 0), y = input(bits, wb, b, 1);
      // The compare is expanded as the dispatcher does it, with its branch
      // next in the list, which the compare may look at.
      CgOperation compareOp, branchOp;
      branchOp.number = op_number(branch);
      compareOp.next = &branchOp;
      machine(cx).head = &compareOp;
      expand(bits == 8    ? "scalarCMP8"
             : bits == 16 ? "scalarCMP16"
             : bits == 24 ? "scalarCMP24"
                          : "scalarCMP32",
             {x, y});
      machine(cx).head = nullptr;
      CgOperand target{};
      make_local_label(cx, target);
      expand(branch, {target});
      const std::string end = std::string("E") + target.symbol->name;
      raw("\tLD\tA,0\n\tJR\t" + end + "\n" + target.symbol->name + ":\n\tLD\tA,1\n" + end + ":");
      raw("\tLD\tIX," + std::to_string(current_block()) + "\n\tLD\t(IX+8),A");
      return finish_case({{8, uint8_t(taken)}});
    });
  }
};

TEST_F(Simulated, SequencesGiveTheHostsResults) {
  const std::vector<Where> anywhere = {REG, MEM, PTR, IND};
  const std::vector<Where> sources = {REG, MEM, IMM, PTR, IND};
  auto identity = [](uint32_t x) { return x; };

  // Moves of every width, near and far from IX.
  for (int bits : {8, 16, 24, 32})
    for (int round = 0; round < 6; ++round) {
      const uint32_t v = random(bits);
      const int32_t displacement = pick<int32_t>({0, 0, 120, 300, -200});
      const std::string op = "scalarMOVE" + std::to_string(bits);
      attempt(op, [&](bool plain) {
        Where wd = place(anywhere, plain), ws = place(sources, plain);
        begin_case(op + " " + where_name(wd) + " " + where_name(ws) + " @" + std::to_string(displacement),
                   displacement);
        CgOperand src = input(bits, ws, v, 0), d = output(bits, wd);
        expand(op.c_str(), {d, src});
        return end_case(d, bits, v);
      });
    }
  // The size path's index walk.
  cx.sw.optSize = 1;
  cx.sw.optSpeed = 0;
  for (int bits : {8, 16, 24})
    for (int32_t displacement : {-200, 130, 240}) {
      const uint32_t v = random(bits);
      const std::string op = "scalarMOVE" + std::to_string(bits);
      attempt(op, [&](bool plain) {
        Where wd = place({REG, MEM}, plain);
        begin_case("size " + op + " " + where_name(wd) + " @" + std::to_string(displacement), displacement);
        CgOperand src = input(bits, MEM, v, 0), d = output(bits, wd);
        expand(op.c_str(), {d, src});
        return end_case(d, bits, v);
      });
    }
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;

  // Widening and narrowing.
  struct Conversion {
    const char* op;
    int from, to;
    std::function<uint32_t(uint32_t)> model;
  };
  const Conversion conversions[] = {
      {"scalarU8TOscalar16", 8, 16, identity},
      {"scalarS8TOscalar16", 8, 16, [](uint32_t a) { return uint32_t(sext(a, 8)); }},
      {"scalarU8TOscalar24", 8, 24, identity},
      {"scalarS8TOscalar24", 8, 24, [](uint32_t a) { return uint32_t(sext(a, 8)); }},
      {"scalarU8TOscalar32", 8, 32, identity},
      {"scalarS8TOscalar32", 8, 32, [](uint32_t a) { return uint32_t(sext(a, 8)); }},
      {"scalarS16TOscalar24", 16, 24, [](uint32_t a) { return uint32_t(sext(a, 16)); }},
      {"scalarS16TOscalar32", 16, 32, [](uint32_t a) { return uint32_t(sext(a, 16)); }},
      {"scalarU24TOscalar32", 24, 32, identity},
      {"scalar16TOscalar8", 16, 8, identity},
      {"scalar24TOscalar8", 24, 8, identity},
      {"scalar24TOscalar16", 24, 16, identity},
      {"scalar32TOscalar8", 32, 8, identity},
      {"scalar32TOscalar16", 32, 16, identity},
      {"scalar32TOscalar24", 32, 24, identity},
  };
  for (const Conversion& c : conversions)
    for (int round = 0; round < 3; ++round) {
      uint32_t a = random(c.from);
      if (round == 0) a |= uint32_t(1) << (c.from - 1);  // negative when signed
      unary(c.op, c.from, c.to, a, c.model);
    }

  // A byte widened straight into a pair with byte registers of its own,
  // whatever register or memory the byte comes from.
  for (const char* pair : {"HL", "DE", "BC"})
    for (Where w : {REG, MEM, PTR, IND})
      attempt(std::string("U8TO16 into ") + pair, [&, pair, w](bool) {
        const uint32_t a = random(8) | 0x80;
        begin_case(std::string("scalarU8TOscalar16 into ") + pair + " from " + where_name(w));
        CgOperand x = input(8, w, a, 0), d = r(pair, 16);
        expand("scalarU8TOscalar16", {d, x});
        return end_case(d, 16, a);
      });

  // Shifts by the counts that take chains, byte moves and stack shuffles.
  struct Shift {
    const char* op;
    int bits, kind;
    std::vector<uint32_t> counts;
  };
  const Shift shifts[] = {
      {"scalarSHL8", 8, 0, {0, 1, 3, 4}},    {"scalarSHRS8", 8, 1, {1, 5}},
      {"scalarSHRU8", 8, 2, {2, 5}},         {"scalarSHL16", 16, 0, {1, 7, 8}},
      {"scalarSHRS16", 16, 1, {8}},          {"scalarSHRU16", 16, 2, {8, 12, 13, 14, 15}},
      {"scalarSHL24", 24, 0, {2, 7, 8, 16}}, {"scalarSHRS24", 24, 1, {8, 16}},
      {"scalarSHRU24", 24, 2, {8, 16}},      {"scalarSHL32", 32, 0, {8, 16, 24}},
      {"scalarSHRS32", 32, 1, {8, 16, 24}},  {"scalarSHRU32", 32, 2, {8, 16, 24}},
  };
  for (const Shift& sh : shifts)
    for (uint32_t count : sh.counts) {
      const int bits = sh.bits, kind = sh.kind;
      uint32_t a = random(bits);
      if (rng() % 2) a |= uint32_t(1) << (bits - 1);  // a sign to fill with
      binary(sh.op, bits, a, anywhere, count, {IMM}, [=](uint32_t x, uint32_t c) {
        return kind == 0 ? x << c : kind == 1 ? uint32_t(sext(x, bits) >> c) : (x & mask(bits)) >> c;
      });
    }
  // A constant shifted logically folds.
  binary("scalarSHRU32", 32, 0x89ABCDEFu, {IMM}, 8, {IMM}, [](uint32_t x, uint32_t c) { return x >> c; });

  // Add and subtract, with the constants of the short forms.
  for (int bits : {8, 16, 24})
    for (bool add : {true, false})
      for (int round = 0; round < 5; ++round) {
        const bool constant = round < 3;
        const uint32_t b =
            constant ? uint32_t(pick<int32_t>({1, 2, -1, -2, 0, 100, -128, bits > 8 ? 300 : 77, int32_t(random(bits))}))
                     : random(bits);
        const std::string op = std::string(add ? "scalarADD" : "scalarSUB") + std::to_string(bits);
        binary(
            op, bits, random(bits), {REG, MEM, PTR}, b,
            constant ? std::vector<Where>{IMM} : std::vector<Where>{REG, MEM},
            [=](uint32_t x, uint32_t y) { return add ? x + y : x - y; }, pick<int32_t>({0, 0, 126}));
      }
  for (uint32_t b : {0xFFFFFEu, 0xFFFFFFu, uint32_t(-3), uint32_t(-4)})
    binary("scalarADD24", 24, random(24), {REG}, b, {IMM}, [](uint32_t x, uint32_t y) { return x + y; });
  binary("scalarADD8", 8, 1, {IMM}, random(8), {REG}, [](uint32_t x, uint32_t y) { return x + y; });
  // In place: the destination is the source.
  for (const char* op : {"scalarADD8", "scalarSUB8"})
    for (Where w : {REG, MEM}) {
      const uint32_t a = random(8);
      const uint8_t want = uint8_t(op[6] == 'A' ? a + 2 : a - 2);
      attempt(op, [&](bool) {
        begin_case(std::string(op) + " in place " + where_name(w));
        CgOperand x = input(8, w, a, 0), two = imm(2);
        expand(op, {x, x, two});
        return w == REG ? end_case(x, 8, want) : finish_case({{0, want}});
      });
    }
  // Steps of one changed where they lie, at a symbol too (a name for the
  // case's block), across the byte boundary both ways; the 16-bit ones
  // jump over the high byte, the decrement after testing the old low byte.
  int symbols = 0;
  for (int bits : {8, 16})
    for (const char* name : {"ADD", "SUB"})
      for (int32_t step : {1, -1})
        for (Where w : {MEM, PTR, IND, IMM})
          for (uint32_t a : {0x00FFu, 0xFFFFu, 0x0000u, 0x0100u, 0x1234u, random(16)}) {
            const std::string op = std::string("scalar") + name + std::to_string(bits);
            const uint32_t sum = name[0] == 'A' ? a + uint32_t(step) : a - uint32_t(step);
            const std::string what = op + " in place " + (w == IMM ? "sym" : where_name(w)) + " " + std::to_string(a) +
                                     " " + std::to_string(step);
            attempt(what, [&](bool) {
              begin_case(what);
              CgOperand x{};
              if (w == IMM) {
                // Memory at a symbol equated to the case's block.
                const std::string label = "inplace" + std::to_string(symbols++);
                raw(label + "\tEQU\t" + std::to_string(current_block()));
                x = typed(mem(symbol(label.c_str())), bits == 8 ? cx.int8_type : cx.int16_type);
                for (int i = 0; i < bits / 8; ++i) init[size_t(i)] = uint8_t(a >> (8 * i));
              } else {
                x = input(bits, w, a, 0);
              }
              expand(op.c_str(), {x, x, imm(step)});
              std::vector<std::pair<int, uint8_t>> bytes = {{0, uint8_t(sum)}};
              bytes.emplace_back(1, bits == 16 ? uint8_t(sum >> 8) : init[1]);
              return finish_case(bytes);
            });
          }

  // Compares and branches.
  struct Relation {
    const char* op;
    std::function<bool(int64_t, int64_t, uint32_t, uint32_t)> holds;
  };
  const Relation relations[] = {
      {"scalarBRANCHEQ", [](int64_t, int64_t, uint32_t a, uint32_t b) { return a == b; }},
      {"scalarBRANCHNE", [](int64_t, int64_t, uint32_t a, uint32_t b) { return a != b; }},
      {"scalarBRANCHUGE", [](int64_t, int64_t, uint32_t a, uint32_t b) { return a >= b; }},
      {"scalarBRANCHULT", [](int64_t, int64_t, uint32_t a, uint32_t b) { return a < b; }},
      {"scalarBRANCHGE", [](int64_t a, int64_t b, uint32_t, uint32_t) { return a >= b; }},
      {"scalarBRANCHLT", [](int64_t a, int64_t b, uint32_t, uint32_t) { return a < b; }},
  };
  for (int bits : {8, 16, 24})
    for (const Relation& r : relations)
      for (int round = 0; round < 6; ++round) {
        // Rounds 2 to 5 compare with 0: 0 itself, and values with only
        // their low, only their second or only their third byte set.
        const uint32_t low = random(8) | 1;
        uint32_t a = round == 2                ? 0
                     : round == 3              ? low
                     : round == 4 && bits > 8  ? low << 8
                     : round == 5 && bits > 16 ? low << 16
                                               : random(bits);
        uint32_t b = round == 0 ? a : random(bits);
        std::vector<Where> bPlaces = {REG, MEM, IMM};
        if (round >= 2) {
          b = 0;
          bPlaces = {IMM};
        }
        compare(bits, r.op, a, b, bPlaces, r.holds(sext(a, bits), sext(b, bits), a, b));
      }
  // 32 bits against 0 before a branch on Z or the carry, which needs no
  // routine: 0, and values with only one of their bytes set.
  for (size_t k = 0; k < 4; ++k)
    for (int byte = -1; byte < 4; ++byte) {
      const uint32_t a = byte < 0 ? 0 : (random(8) | 1) << (8 * byte);
      compare(32, relations[k].op, a, 0, {IMM}, relations[k].holds(sext(a, 32), 0, a, 0));
    }
  // A signed compare whose subtraction overflows, after an 8-bit compare
  // with 0 whose branch was of another kind.
  attempt("overflowing compare", [&](bool) {
    begin_case("CMP8 with 0, BRANCHEQ, then CMP24 -8000000 8000000, BRANCHLT");
    CgOperand c = input(8, REG, 0, 0), zero = imm(0);
    expand("scalarCMP8", {c, zero});
    CgOperand skip{};
    make_local_label(cx, skip);
    expand("scalarBRANCHEQ", {skip});
    raw(std::string(skip.symbol->name) + ":");
    CgOperand a = input(24, MEM, uint32_t(-8000000) & 0xFFFFFF, 0), b = input(24, MEM, 8000000, 1), target{};
    expand("scalarCMP24", {a, b});
    make_local_label(cx, target);
    expand("scalarBRANCHLT", {target});
    const std::string end = std::string("E") + target.symbol->name;
    raw("\tLD\tA,0\n\tJR\t" + end + "\n" + target.symbol->name + ":\n\tLD\tA,1\n" + end + ":");
    raw("\tLD\tIX," + std::to_string(current_block()) + "\n\tLD\t(IX+8),A");
    return finish_case({{8, 1}});
  });

  // Logic, complement and negation.
  for (const char* op : {"scalarAND8", "scalarOR8", "scalarXOR8"})
    for (int round = 0; round < 5; ++round) {
      const char c = op[6];
      const bool constant = round < 3;
      const uint32_t b = constant ? pick<uint32_t>({0xFE, 0x7F, 0x80, 0x01, 0xFF, 0, random(8)}) : random(8);
      binary(op, 8, random(8), {REG, MEM, IMM}, b, constant ? std::vector<Where>{IMM} : std::vector<Where>{REG, MEM},
             [=](uint32_t x, uint32_t y) { return c == 'A'   ? x & y
                                                  : c == 'O' ? x | y
                                                             : x ^ y; });
    }
  unary("scalarNOT8", 8, 8, random(8), [](uint32_t a) { return ~a; });
  unary("scalarNEG8", 8, 8, random(8), [](uint32_t a) { return 0u - a; });
  for (int bits : {16, 24, 32})
    for (uint32_t m : {0xFFu, 0x0Fu, 0u, mask(bits), bits == 32 ? 0xFFFFFFu : 0x3Cu})
      binary("scalarAND" + std::to_string(bits), bits, random(bits), anywhere, m, {IMM},
             [](uint32_t x, uint32_t y) { return x & y; });
  // Wide logic with a constant, byte by byte: bytes of 0 and FFh (left
  // alone, loaded, complemented) and bytes that change the upper byte of HL;
  // constants that decide both L and H, with the upper byte changed, kept or
  // decided too.
  // (An AND keeping the low 16 bits is a truncation, which calls a routine,
  // so the OR alone takes FFFFh with the upper byte kept.)
  for (const char* op : {"scalarAND", "scalarOR", "scalarXOR"})
    for (int bits : {24, 32})
      for (uint32_t k :
           {0xEDB88320u, 0x00FF00FFu, 0xFF00FF00u, 0x00010000u, 0xFFFEFFFFu, 0x00800000u, 0xFFFF0000u, 0x0040FFFFu,
            op[6] == 'A' ? 0xFF7F0000u : 0xFF00FFFFu, op[6] == 'A' ? 0x5A000000u : 0x80FFFFFFu, random(32)}) {
        const char c = op[6];
        binary(op + std::to_string(bits), bits, random(bits), anywhere, k & mask(bits), {IMM},
               [=](uint32_t x, uint32_t y) { return c == 'A'   ? x & y
                                                    : c == 'O' ? x | y
                                                               : x ^ y; });
      }
  // 24-bit logic of two values, neither a constant: the upper bytes meet
  // on the stack, so values whose bytes differ in every bit. (Two 32-bit
  // values take more registers than the cases can leave free; the programs
  // run on the simulator check those.)
  for (const char* op : {"scalarAND24", "scalarOR24", "scalarXOR24"})
    for (int round = 0; round < 3; ++round) {
      const char c = op[6];
      const uint32_t x = round == 0 ? 0xFF00FFu : random(24), y = round == 0 ? 0x00FF00u : random(24);
      binary(op, 24, x, anywhere, y, {REG, MEM}, [=](uint32_t a, uint32_t b) {
        return c == 'A' ? a & b : c == 'O' ? a | b : a ^ b;
      });
    }

  // 16 bits with a constant, byte by byte as immediates, bytes it keeps or
  // decides among them.
  for (const char* op : {"scalarAND16", "scalarOR16", "scalarXOR16"})
    for (uint32_t k : {0x5555u, 0x00FFu, 0xFF00u, 0x0100u, 0u}) {
      const char c = op[6];
      binary(op, 16, random(16), anywhere, k, {IMM}, [=](uint32_t a, uint32_t b) {
        return c == 'A' ? a & b : c == 'O' ? a | b : a ^ b;
      });
    }

  // Multiplication by MLT and by additions.
  for (const char* op : {"scalarMULU8", "scalarMULS8"})
    for (int round = 0; round < 3; ++round)
      binary(op, 8, random(8), {REG, MEM}, random(8), {REG, MEM, IMM}, [](uint32_t x, uint32_t y) { return x * y; });
  for (uint32_t factor : {2u, 3u, 4u, 6u, 8u, 32u, 5u, 7u, 40u, 255u})
    binary("scalarMULU24", 24, random(24), {REG, MEM}, factor, {IMM}, [](uint32_t x, uint32_t y) { return x * y; });
  binary("scalarMULS24", 24, random(24) | 0x800000, {REG, MEM}, 7, {IMM}, [](uint32_t x, uint32_t y) { return x * y; });
  // A byte's quotient and remainder by a constant byte through MLT, at the
  // top of the byte's range and at random.
  for (const char* op : {"scalarDIVU8", "scalarREMU8"})
    for (uint32_t divisor : {3u, 10u, 40u, 255u})
      for (uint32_t x : {255u, divisor * (255u / divisor) - 1u, random(8)})
        binary(op, 8, x, {REG, MEM}, divisor, {IMM},
               [op](uint32_t a, uint32_t b) { return op[6] == 'D' ? a / b : a % b; });
  for (const char* op : {"scalarMULU16", "scalarMULS16"})
    for (uint32_t factor : {2u, 3u, 10u, 75u, 256u, 455u, 1000u, 0x2001u})
      binary(op, 16, random(16) | 0x8000, {REG, MEM}, factor, {IMM}, [](uint32_t x, uint32_t y) { return x * y; });

  // Argument pushes, popped back into the block.
  for (int bits : {8, 16, 24, 32}) {
    const uint32_t v = random(bits);
    const int32_t displacement = pick<int32_t>({0, 124});
    attempt("PUSH", [&](bool plain) {
      Where w = place({REG, MEM, IMM}, plain);
      begin_case("PUSH" + std::to_string(bits) + " " + where_name(w) + " @" + std::to_string(displacement),
                 displacement);
      CgOperand a = input(bits, w, v, 0);
      expand(("scalarPUSH" + std::to_string(bits)).c_str(), {a});
      raw("\tLD\tIX," + std::to_string(current_block()) + "\n\tPOP\tHL\n\tLD\t(IX+8),HL");
      std::vector<std::pair<int, uint8_t>> want;
      for (int i = 0; i < std::min(bits, 24) / 8; ++i) want.emplace_back(8 + i, uint8_t(v >> (8 * i)));
      if (bits == 32) {
        raw("\tPOP\tHL\n\tLD\t(IX+16),L");
        want.emplace_back(16, uint8_t(v >> 24));
      }
      return finish_case(want);
    });
  }
  attempt("PUSH24 address", [&](bool) {
    begin_case("PUSH24 address IX-20");
    CgOperand a = plus("IX", -20);
    expand("scalarPUSH24", {a});
    raw("\tLD\tIX," + std::to_string(current_block()) + "\n\tPOP\tHL\n\tLD\t(IX+8),HL");
    const uint32_t address = current_block() - 20;
    return finish_case({{8, uint8_t(address)}, {9, uint8_t(address >> 8)}, {10, uint8_t(address >> 16)}});
  });

  // Bit fields without run-time routines: whole bytes, single bits, and
  // fields isolated by short shifts and byte moves.
  for (int round = 0; round < 3; ++round) {
    const uint32_t word = random(24);
    for (auto [o, w] : {std::pair{0, 8}, std::pair{16, 8}, std::pair{3, 16}, std::pair{5, 8}})
      for (bool isSigned : {true, false}) {
        const uint32_t field = (word >> (24 - o - w)) & mask(w);
        attempt("BFLOAD", [&](bool plain) {
          begin_case("BFLOAD" + std::string(isSigned ? "S" : "U") + " " + std::to_string(o) + ":" + std::to_string(w));
          CgOperand x = input(24, MEM, word, 0), d = output(24, place({REG, MEM}, plain));
          expand(isSigned ? "scalarBFLOADS24" : "scalarBFLOADU24", {d, x}, o, w);
          return end_case(d, 24, isSigned ? uint32_t(sext(field, w)) : field);
        });
      }
  }
  for (auto [o, w, v] : {std::tuple{10, 1, 1u}, std::tuple{3, 1, 0u}, std::tuple{8, 8, 0xA5u},
                         std::tuple{8, 16, 0x1234u}, std::tuple{0, 24, 0x654321u}}) {
    const uint32_t word = random(24);
    const int32_t displacement = pick<int32_t>({0, 120});
    const uint32_t m = mask(w) << (24 - o - w);
    const uint32_t result = (word & ~m) | ((v << (24 - o - w)) & m);
    attempt("BFSTORE", [&](bool plain) {
      begin_case("BFSTORE " + std::to_string(o) + ":" + std::to_string(w), displacement);
      CgOperand x = input(24, MEM, word, 0), value = input(24, w == 1 ? IMM : place({REG, MEM}, plain), v, 1);
      expand("scalarBFSTORE24", {x, value}, o, w);
      return finish_case({{0, uint8_t(result)}, {1, uint8_t(result >> 8)}, {2, uint8_t(result >> 16)}});
    });
  }

  // A 32- or 24-bit variable shifted or combined with a constant into
  // itself, in place (its bytes in reach of IX).
  for (int round = 0; round < 3; ++round)
    for (const char* op :
         {"scalarSHRU32", "scalarSHRS32", "scalarXOR32", "scalarAND32", "scalarOR32", "scalarXOR24", "scalarAND24"}) {
      const std::string name = op;
      const int bits = name.back() == '2' ? 32 : 24;
      const bool shift = name.find("SHR") != std::string::npos;
      const uint32_t v = round == 0 ? 0x80000001u & mask(bits) : random(bits);
      // A constant with bytes of 0 and FFh among others.
      const uint32_t k = shift ? 1 + rng() % 2 : ((random(8) << 24) | 0xFF0000u | random(8)) & mask(bits);
      const int32_t displacement = pick<int32_t>({0, 120});
      uint32_t expected = 0;
      if (name == "scalarSHRU32") expected = v >> k;
      if (name == "scalarSHRS32") expected = uint32_t(int32_t(v) >> k);
      if (name.rfind("scalarXOR", 0) == 0) expected = v ^ k;
      if (name.rfind("scalarAND", 0) == 0) expected = v & k;
      if (name.rfind("scalarOR", 0) == 0) expected = v | k;
      attempt(name, [&](bool) {
        begin_case(name + " in place " + std::to_string(v) + " " + std::to_string(k), displacement);
        CgOperand x = input(bits, MEM, v, 0);
        expand(op, {x, x, imm(int32_t(k))});
        std::vector<std::pair<int, uint8_t>> bytes;
        for (int i = 0; i < bits / 8; ++i) bytes.push_back({i, uint8_t(expected >> (8 * i))});
        return finish_case(bytes);
      });
    }

  run_and_check();
}

// The wide operations on a frame value at displacements around the reach
// of (IX+d): all its bytes within it, the first within and the last beyond,
// all beyond. Where not all are in reach, the address of the far bytes
// needs a pair of its own while the value is held in others.
TEST_F(Simulated, WideOperationsAtTheEdgeOfTheFrameGiveTheHostsResults) {
  struct Case {
    const char* op;
    uint32_t k;
    std::function<uint32_t(uint32_t, uint32_t)> model;
  };
  auto shru = [](uint32_t x, uint32_t k) { return x >> k; };
  auto shrs = [](uint32_t x, uint32_t k) { return uint32_t(int32_t(x) >> k); };
  auto andk = [](uint32_t x, uint32_t k) { return x & k; };
  auto ork = [](uint32_t x, uint32_t k) { return x | k; };
  auto xork = [](uint32_t x, uint32_t k) { return x ^ k; };
  const Case cases[] = {
      {"scalarSHRU32", 1, shru},        {"scalarSHRU32", 2, shru},          {"scalarSHRU32", 8, shru},
      {"scalarSHRS32", 1, shrs},        {"scalarSHRS32", 2, shrs},          {"scalarAND32", 0x00F0F0F0u, andk},
      {"scalarOR32", 0x12000034u, ork}, {"scalarXOR32", 0xEDB88320u, xork}, {"scalarAND24", 0x5A5A5Au, andk},
      {"scalarOR24", 0x010101u, ork},   {"scalarXOR24", 0x00FF00u, xork},
  };
  // Without speed the longer shifts and the far forms call routines, which
  // these programs do not link.
  cx.sw.optSpeed = 1;
  cx.sw.optSize = 0;
  for (const Case& c : cases)
    for (int32_t displacement : {120, 124, 125, 126, 127, 128, -128, -129, -131, -132}) {
      const int bits = std::string(c.op).back() == '2' ? 32 : 24;
      const uint32_t v = (random(32) | 0x80800000u) & mask(bits);
      const uint32_t want = c.model(v, c.k) & mask(bits);
      // In place wholly beyond reach, the value and the two addresses want
      // more pairs than this assigner finds without spilling (the C
      // programs cover it).
      const bool beyond = displacement < -128 || displacement > 127;
      for (const bool inPlace : {true, false}) {
        if (inPlace && beyond) continue;
        const std::string name = std::string(c.op) + (inPlace ? " in place " : " into another ") + std::to_string(v) +
                                 " " + std::to_string(c.k) + " @" + std::to_string(displacement);
        attempt(name, [&](bool) {
          begin_case(name, displacement);
          CgOperand x = input(bits, MEM, v, 0);
          if (!inPlace) {
            CgOperand d = output(bits, REG);
            expand(c.op, {d, x, imm(int32_t(c.k))});
            return end_case(d, bits, want);
          }
          expand(c.op, {x, x, imm(int32_t(c.k))});
          std::vector<std::pair<int, uint8_t>> bytes;
          for (int i = 0; i < bits / 8; ++i) bytes.push_back({i, uint8_t(want >> (8 * i))});
          return finish_case(bytes);
        });
      }
    }
  run_and_check();
}

// A 32-bit right shift by every constant count up to 16 (the chains, the
// byte steps, and the left shift into a fifth byte with its step down)
// over the signed and unsigned extremes, single bits at the byte edges and
// random values, from registers and memory into registers and memory: the
// host's shift, and the stack where it was.
TEST_F(Simulated, RightShiftsOfALongByEveryCountUpTo16GiveTheHostsResults) {
  cx.sw.optSpeed = 1;
  cx.sw.optSize = 0;
  const uint32_t edges[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00800000u, 0x80000001u, 0xFF00FF00u};
  for (int kind : {1, 2})
    for (uint32_t count = 1; count <= 16; ++count) {
      std::vector<uint32_t> values(std::begin(edges), std::end(edges));
      values.push_back(random(32) & 0x7FFFFFFFu);
      values.push_back(random(32) | 0x80000000u);
      for (uint32_t a : values)
        binary(kind == 1 ? "scalarSHRS32" : "scalarSHRU32", 32, a, {REG, MEM, PTR, IND}, count, {IMM},
               [=](uint32_t x, uint32_t c) { return kind == 1 ? uint32_t(int32_t(x) >> c) : x >> c; });
    }
  run_and_check();
}

}  // namespace
}  // namespace velmora::cg
