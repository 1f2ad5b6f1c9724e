// The allocator against checks that do not come from its own rules: random
// programs over 8-bit pseudo registers (moves, additions, increments,
// forward branches and counted loops, stores of results) go through every
// phase, the removal of redundant loads last; then
// - no instruction may name a pseudo register any more;
// - where no spill code was needed, an interference check of its own finds
//   no two values live at once in one register (a copy and its source
//   hold one value until either is written again);
// - the allocated programs run on the simulator and store exactly what a
//   direct interpretation of the pseudo-register programs stores.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "optim_fixture.h"
#include "tool_folder.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

// Function f owns the bytes from _out+16*f to _out+16*f+15, so function 2 stores at offsets 32 to
// 47. The generator, the interpreted results and the comparison with the simulator's dump all
// count on this layout.
constexpr int kOutBytes = 16;  // the results of one function

// --- the programs

struct Program {
  std::vector<std::string> lines;
};

// Builds a program that never reads an unset register: defined_ holds the names set on every path
// to the current point, and operands to read are drawn from it alone. reserved_ holds the counter
// of the loop being built, which its body must not write.
class Generator {
 public:
  Generator(uint32_t seed, int function, int registers) : rng_(seed), function_(function), registers_(registers) {}

  Program make() {
    // The length grows with the register count, from 16 steps for 4 registers to 32 for 20.
    body(0, 12 + registers_);
    // Every function ends by storing what it has.
    for (const std::string& p : defined_)
      if (stores_ < kOutBytes) store(p);
    p_.lines.push_back("RET");
    // The program is moved out, so a generator serves for one call of make().
    return std::move(p_);
  }

 private:
  // Gives 0 to n-1 and needs n of at least 1. The engine's sequence is fixed by the C++ standard
  // but the distribution's mapping is not, so one seed may give other programs with another
  // standard library.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string name(int i) { return "f" + std::to_string(function_) + "p" + std::to_string(i); }
  // Needs at least one defined name, since pick(0) has no valid range.
  std::string any_defined() {
    auto it = defined_.begin();
    std::advance(it, pick(int(defined_.size())));
    return *it;
  }
  // Draws a register to write, passing over a reserved loop counter; an empty string after 16
  // failed draws tells body to write nothing new.
  std::string target() {
    for (int tries = 0; tries < 16; ++tries) {
      std::string t = name(pick(registers_));
      if (!reserved_.count(t)) return t;
    }
    return "";
  }
  void define(const std::string& t) {
    if (!t.empty()) defined_.insert(t);
  }
  // The slot is fixed when the line is generated, not when it runs: a store inside a loop writes
  // the same byte on each pass, and the last pass leaves its value.
  void store(const std::string& p) {
    p_.lines.push_back("LD A, %" + p);
    p_.lines.push_back("LD (@_out+" + std::to_string(function_ * kOutBytes + stores_++) + "), A");
  }
  // The function number keeps labels apart, because the functions all end up in one assembly
  // source.
  std::string label() { return "F" + std::to_string(function_) + "_L" + std::to_string(labels_++); }

  void body(int depth, int length) {
    for (int i = 0; i < length; ++i) {
      // Until something is defined only a constant load is possible. Inside a branch or loop the
      // draw stops at 5, so branches and loops do not nest and at most one counter is reserved at
      // a time.
      int kind = defined_.empty() ? 0 : pick(depth ? 6 : 8);
      std::string t = target();
      // An empty target means a counter is reserved, and a counter is also defined, so the
      // increment's any_defined() has something to draw from.
      if (t.empty()) kind = 3;
      switch (kind) {
        case 0:
          if (t.empty()) break;
          p_.lines.push_back("LD %" + t + ", " + std::to_string(pick(256)));
          define(t);
          break;
        case 1:
          p_.lines.push_back("LD %" + t + ", %" + any_defined());
          define(t);
          break;
        case 2: {
          std::string a = any_defined(), b = any_defined();
          p_.lines.push_back("LD A, %" + a);
          p_.lines.push_back("ADD A, %" + b);
          p_.lines.push_back("LD %" + t + ", A");
          define(t);
          break;
        }
        case 3: {
          std::string a = any_defined();
          // An INC of the counter could keep the loop from reaching zero.
          if (reserved_.count(a)) break;
          p_.lines.push_back("INC %" + a);
          break;
        }
        case 4:
        case 5:
          // Stores in the body stop at 12 of the 16 slots, which leaves at least four for the
          // registers stored at the end.
          if (stores_ < kOutBytes - 4) store(any_defined());
          break;
        case 6: {  // if (x != n) { ... }
          std::string l = label();
          p_.lines.push_back("LD A, %" + any_defined());
          p_.lines.push_back("CP A, " + std::to_string(pick(4) * 64));
          p_.lines.push_back("JR Z, " + l);
          auto before = defined_;
          body(depth + 1, 1 + pick(5));
          // The block may be skipped, so names first set inside it are forgotten: a later read
          // would find them unset on the path that jumped.
          defined_ = before;
          p_.lines.push_back(l + ":");
          break;
        }
        case 7: {  // a counted loop
          if (t.empty()) break;
          std::string l = label();
          // The counter starts at 1 to 3. From 0 the DEC would wrap to 255 and the loop would run
          // 256 times.
          p_.lines.push_back("LD %" + t + ", " + std::to_string(1 + pick(3)));
          define(t);
          reserved_.insert(t);
          p_.lines.push_back(l + ":");
          auto before = defined_;
          body(depth + 1, 1 + pick(5));
          defined_ = before;
          // The DEC sets the zero flag that the JR reads, so nothing may come between them. The
          // counter ends at 0 and stays defined for later steps.
          p_.lines.push_back("DEC %" + t);
          p_.lines.push_back("JR NZ, " + l);
          reserved_.erase(t);
          break;
        }
      }
    }
  }

  std::mt19937 rng_;
  int function_, registers_;
  Program p_;
  // Ordered sets make the draws and the final stores follow the names, so they repeat from run to
  // run for one seed.
  std::set<std::string> defined_, reserved_;
  int stores_ = 0, labels_ = 0;
};

// The pseudo-register program run as written.
void interpret(const Program& p, std::vector<uint8_t>& out) {
  std::map<std::string, size_t> labels;
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].back() == ':') labels[p.lines[i].substr(0, p.lines[i].size() - 1)] = i;
  std::map<std::string, uint8_t> r;
  uint8_t a = 0;
  bool z = false;
  // The step limit ends a program that fails to terminate, which then shows up as differing
  // results instead of a hang.
  for (size_t pc = 0, steps = 0; pc < p.lines.size() && steps < 100000; ++pc, ++steps) {
    std::string line = p.lines[pc];
    if (line.back() == ':') continue;
    std::string op = line.substr(0, line.find(' '));
    std::string rest = line.size() > op.size() ? line.substr(op.size() + 1) : "";
    std::string x = rest.substr(0, rest.find(','));
    // For "LD (@_out+37), A" x is "(@_out+37)" and y is "A"; for "INC %f0p1" x is the register and
    // y is empty.
    std::string y = rest.find(", ") != std::string::npos ? rest.substr(rest.find(", ") + 2) : "";
    auto value = [&](const std::string& s) -> uint8_t {
      if (s == "A") return a;
      // at() throws on a register that was never set, so a slip in the generator's bookkeeping is
      // not read as zero.
      if (s[0] == '%') return r.at(s.substr(1));
      return uint8_t(std::stoi(s));
    };
    if (op == "RET") break;
    if (op == "LD") {
      if (x[0] == '(') {
        size_t plus = x.find('+');
        // stoi stops at the closing parenthesis, so "37)" gives 37; at() throws on an offset past
        // the results.
        out.at(size_t(std::stoi(x.substr(plus + 1)))) = a;
      } else if (x == "A") {
        a = value(y);
      } else {
        r[x.substr(1)] = value(y);
      }
    } else if (op == "ADD") {
      // The sum wraps at 256, as 200 + 100 gives 44. ADD and INC leave z alone here, which is
      // enough because each JR the generator writes directly follows a CP or a DEC.
      a = uint8_t(a + value(y));
    } else if (op == "INC") {
      r[x.substr(1)]++;
    } else if (op == "DEC") {
      z = --r[x.substr(1)] == 0;
    } else if (op == "CP") {
      z = a == value(y);
    } else if (op == "JR") {
      bool taken = (x == "Z" && z) || (x == "NZ" && !z);
      // pc lands on the label's own line and the loop's increment then steps past it.
      if (taken) pc = labels.at(y);
    }
  }
}

// --- the check of interference: registers by the values they hold

struct Interference : OptimFixture {
  // Every pair of distinct values (a pseudo register's record, or a fixed
  // register named as itself) live at one point of the function that share
  // a register, but for a copy and its source that hold one value there.
  // Empty when none.
  std::string conflicts() {
    // Labels are nodes of the flow graph next to the instructions, so a jump has an index to lead
    // to; other entries of the section are left out.
    std::vector<CgInstr*> list;
    std::map<const IrSymbol*, size_t> labelAt;
    for (CgInstr* e = cx.sections[code].first; e; e = e->next) {
      if (is_label(e)) labelAt[e->extra.label] = list.size();
      if (e->kind == CgInstr::Instruction || is_label(e)) list.push_back(e);
    }
    size_t n = list.size();
    std::vector<std::set<const CgRegister*>> read(n), written(n), liveOut(n);
    std::vector<std::vector<size_t>> successors(n);
    for (size_t i = 0; i < n; ++i) {
      CgInstr* e = list[i];
      if (is_label(e)) {
        if (i + 1 < n) successors[i].push_back(i + 1);
        continue;
      }
      uint32_t access = 0;
      instruction_register_sets(cx, e, nullptr, nullptr, &access);
      for (int k = 0; k < e->operandCount; ++k) {
        const CgOperandImage* o = e->operands[k];
        // Each operand has four bits of the access word, the first operand in the top ones:
        // operand 1 is found by a shift of 24. Bit 4 stands for a read and bit 8 for a write.
        uint32_t nibble = (access >> (28 - 4 * k)) & 0xF;
        if (!(o->mode & 0x4) || !o->reg) continue;
        if (o->mode == am::REGDIR) {
          if (nibble & 4) read[i].insert(o->reg);
          if (nibble & 8) written[i].insert(o->reg);
        } else {
          // A register inside an address is read even where the operand itself is the one stored
          // to.
          read[i].insert(o->reg);
        }
      }
      int id = instruction_number(e->instruction);
      if (id == ins::RET) continue;
      bool jump = id == ins::JR || id == ins::JP;
      if (jump) successors[i].push_back(labelAt.at(e->operands[1]->symbol));
      // A jump whose first operand has mode 0 has no condition and does not fall through; any
      // other goes both ways.
      if ((!jump || e->operands[0]->mode != 0) && i + 1 < n) successors[i].push_back(i + 1);
    }
    std::vector<std::set<const CgRegister*>> liveIn(n);
    // Liveness by repeated backward sweeps: what is live before a node is what is live after it,
    // less what it writes, plus what it reads. Sweeps go on until none changes a set, which
    // carries values round the loops.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = n; i-- > 0;) {
        std::set<const CgRegister*> out;
        for (size_t s : successors[i]) out.insert(liveIn[s].begin(), liveIn[s].end());
        std::set<const CgRegister*> in = out;
        for (const CgRegister* w : written[i]) in.erase(w);
        in.insert(read[i].begin(), read[i].end());
        if (in != liveIn[i] || out != liveOut[i]) {
          liveIn[i] = in;
          liveOut[i] = out;
          changed = true;
        }
      }
    }
    // The copies every way into a point has made and nothing has undone
    // since: after LD a,b the two hold one value until either is written
    // again, and may share a register meanwhile.
    using Pair = std::pair<const CgRegister*, const CgRegister*>;
    // Ordering the two pointers gives LD a,b and LD b,a the same key.
    auto pair_of = [](const CgRegister* a, const CgRegister* b) { return a < b ? Pair{a, b} : Pair{b, a}; };
    std::vector<std::vector<size_t>> predecessors(n);
    for (size_t i = 0; i < n; ++i)
      for (size_t t : successors[i]) predecessors[t].push_back(i);
    std::vector<std::set<Pair>> copiesOut(n);
    std::vector<bool> reached(n, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < n; ++i) {
        std::set<Pair> in;
        bool first = true;
        for (size_t q : predecessors[i]) {
          // A predecessor not yet visited, such as the end of a loop on the first sweep, is passed
          // over; counted as empty it would wipe out copies that hold on every way in.
          if (!reached[q]) continue;
          if (first) {
            in = copiesOut[q];
            first = false;
          } else {
            std::set<Pair> both;
            for (const Pair& x : in)
              if (copiesOut[q].count(x)) both.insert(x);
            in = both;
          }
        }
        // Pairs broken by this node's writes go first and its own copy is added after, or the
        // copy's write of its target would remove the new pair too.
        std::set<Pair> out;
        for (const Pair& x : in)
          if (!written[i].count(x.first) && !written[i].count(x.second)) out.insert(x);
        CgInstr* e = list[i];
        if (e->kind == CgInstr::Instruction && instruction_number(e->instruction) == ins::LD && e->operandCount == 2 &&
            e->operands[0]->mode == am::REGDIR && e->operands[1]->mode == am::REGDIR && e->operands[0]->reg &&
            e->operands[1]->reg && e->operands[0]->reg != e->operands[1]->reg)
          out.insert(pair_of(e->operands[0]->reg, e->operands[1]->reg));
        if (!reached[i] || out != copiesOut[i]) {
          reached[i] = true;
          copiesOut[i] = out;
          changed = true;
        }
      }
    }
    // Compares the sets of machine registers behind the two, so registers that overlap without
    // being the same one clash as well.
    auto overlap = [&](const CgRegister* a, const CgRegister* b) {
      RegisterSet x(7), y(7);
      mark_register_set(cx, &x, &cx.registers[a->number], false);
      mark_register_set(cx, &y, &cx.registers[b->number], false);
      return !x.disjoint(y);
    };
    std::string found;
    for (size_t i = 0; i < n; ++i) {
      // What an instruction writes lives at once with everything live after it.
      std::set<const CgRegister*> values = liveOut[i];
      values.insert(written[i].begin(), written[i].end());
      for (const CgRegister* a : values)
        for (const CgRegister* b : values)
          if (a < b && overlap(a, b) && !copiesOut[i].count(pair_of(a, b)))
            found += std::string(a->name) + "/" + b->name + " at " + printed(list[i]);
    }
    return found;
  }
};

struct RandomPrograms : Interference {
  testing::ToolFolder folder{"regalloc"};
};

TEST_F(RandomPrograms, AllocatedCodeComputesWhatThePseudoRegisterProgramComputes) {
  constexpr int kFunctions = 24;
  bool tools = true;
  // Missing tools do not skip the test yet: allocation and the interference check run first, and
  // the skip comes before assembling.
  for (const char* tool : {"vexaasm", "vexalink", "simrun"}) tools = tools && testing::ToolFolder::has_tool(tool);
  std::ostringstream src;
  src << "\tXREF __stack\n\tSEGMENT CODE\n\t.ASSUME ADL=0\n\tJP.LIL start\n\t.ASSUME ADL=1\nstart:\tLD SP, __stack\n";
  for (int f = 0; f < kFunctions; ++f) src << "\tLD IX, _frame\n\tCALL _f" << f << "\n";
  src << "\tHALT\n";
  std::vector<uint8_t> expected(kFunctions * kOutBytes, 0);
  int checked = 0, spilled = 0;
  for (int f = 0; f < kFunctions; ++f) {
    // A few registers allocate without spilling; many force it.
    int registers = f % 3 == 0 ? 4 : f % 3 == 1 ? 8 : 20;
    Program program = Generator(0x5EED0000u + uint32_t(f), f, registers).make();
    interpret(program, expected);
    for (int i = 0; i < registers; ++i) pseudo("f" + std::to_string(f) + "p" + std::to_string(i), 16);
    std::string text;
    for (const std::string& l : program.lines) text += l + "\n";
    // The fixture serves all 24 functions, so the section, the frame size and the spill count are
    // cleared before each one.
    cx.sections[code].first = cx.sections[code].last = nullptr;
    cx.frameSize = 0;
    m.spillInstructions = 0;
    refresh_register_classes(cx);
    emit(text);
    // The check of interference looks at the code as colouring leaves it,
    // before the moves it made into self-moves go.
    std::string conflicting;
    bool spilledHere = false;
    int status = exit_status([&] {
      before_allocation();
      m.free_instr_list(cx);
      velmora::cg::gcolor(cx);
      number();
      spilledHere = m.spilled;
      if (m.spillInstructions == 0) conflicting = conflicts();
      velmora::cg::mdiopt(cx, code);
      finish();
      velmora::cg::cross_jump(cx, m.graph);
      velmora::cg::reaching_definitions(cx, m.graph);
    });
    ASSERT_EQ(status, -999) << console() << text;
    for (CgInstr* e : instructions())
      for (int k = 0; k < e->operandCount; ++k)
        ASSERT_FALSE(e->operands[k]->reg && e->operands[k]->reg->kind == 3) << "function " << f << ": " << printed(e);
    if (m.spillInstructions == 0) {
      EXPECT_EQ(conflicting, "") << "function " << f << "\n" << text << "---\n" << listing();
      ++checked;
    }
    spilled += spilledHere;
    src << "_f" << f << ":\n";
    for (CgInstr* e = cx.sections[code].first; e; e = e->next) {
      if (is_label(e)) src << e->extra.label->name << ":\n";
      else if (e->kind == CgInstr::Instruction) src << printed(e);
    }
    m.free_instr_list(cx);
    // Otherwise the next function's first phases would run as if registers had already been
    // assigned.
    m.coloringStarted = false;
  }
  // Both kinds are there.
  EXPECT_GE(checked, kFunctions / 4);
  // Guards the mix of register counts: at least 4 of the 24 functions must spill, and at least 6
  // must pass through the interference check.
  EXPECT_GE(spilled, kFunctions / 6);
  if (!tools) GTEST_SKIP() << "the tree has no assembler, linker or simulator to run the programs on";
  // _frame lies above 256 reserved bytes, so spill slots at negative displacements from IX do not
  // fall on the results.
  src << "\tSEGMENT DATA\n_out:\tDS " << expected.size() << "\n\tDS 256\n_frame:\n\tEND\n";
  folder.write("t.src", src.str());
  folder.write("t.lnk", testing::ToolFolder::link_commands("t.obj", "LOCATE DATA AT $FFA000\n"));
  platform::RunResult a = folder.run("vexaasm", {"-cpu:VexaR26", "t.src"});
  ASSERT_EQ(a.status.code, 0) << a.output;
  ASSERT_EQ(a.output.find("ERROR"), std::string::npos) << a.output;
  platform::RunResult l = folder.run("vexalink", {"@t.lnk"});
  ASSERT_EQ(l.status.code, 0) << l.output;
  char dump[64];
  // The length goes out in hexadecimal: 24 functions of 16 bytes are 384, which gives
  // "FFA000,180".
  std::snprintf(dump, sizeof dump, "FFA000,%zX", expected.size());
  platform::RunResult s = folder.run("simrun", {"-dump", dump, "t.hex"});
  ASSERT_EQ(s.status.code, 0) << s.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(s.output);
  ASSERT_EQ(got.size(), expected.size()) << s.output;
  for (int f = 0; f < kFunctions; ++f)
    for (int k = 0; k < kOutBytes; ++k)
      EXPECT_EQ(int(got[size_t(f * kOutBytes + k)]), int(expected[size_t(f * kOutBytes + k)]))
          << "function " << f << " byte " << k;
}

}  // namespace
}  // namespace velmora::cg
