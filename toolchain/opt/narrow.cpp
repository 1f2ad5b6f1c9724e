// Narrowing: integer operations done at the width their result needs.
//
// C computes in int (24 bits on this target) what a program keeps in chars
// and shorts, and the conversions around each operation cost more than the
// operation itself: a short widened to int takes a call of the run-time
// library, a 24-bit OR or XOR another where the bytes of a char take one
// instruction. Where only the low bits of a value matter, the operations
// that make it are done at that width:
//   (T)(a op b), op one of + - * & | ^, and (T)~a, (T)-a, (T)(a << k) for a
//   constant k below T's width: the low bits of the result depend only on
//   the low bits of the operands, so (T)a op (T)b (a byte's + - only
//   where its operands are bytes already or one is a constant);
//   (T)(a >> k), k a constant below T's width, when a's bits above T's
//   width are zeros or copies of its sign bit (a widened char or short):
//   the shift at T's width, logical or arithmetic as those bits are; and
//   with k as wide as T or wider, a a widened short: the shift at the
//   short's width ((char)(s >> 8) is the high byte of s);
//   (T)(a << n) and (T)(a >> n) for a count n that is not a constant, a's
//   bits above T's width zeros for the right shift: the shift at T's width
//   (8 or 16 bits, whose routines give 0 for a count of the width or more);
//   (T)(U)x with U at least as wide as T: (T)x.
// A quotient or remainder of a zero extension by a constant byte that has a
// 16-bit reciprocal is computed at the extension's width.
// A comparison of two values that are extensions of narrower ones (or of
// one and a constant that fits) compares the narrow values: unsigned when
// both are zero extensions, else with the comparison's own signedness at a
// width where both keep their order (sign extension keeps the order of
// signed and of unsigned comparisons alike). A branch condition that is an
// extension of a narrower value, (a & 0x80) or a widened char, tests the
// narrow value.
//
// Across statements: a local integer variable whose later reads (along
// every path, up to its next assignment) use only its low bits is given a
// value computed at that width, zero-extended, where that does away with
// wide operations; x ^= x >> 16; x ^= x >> 8; ... (x & 1) folds at 16
// bits and then at 8 where every fold took 32. Its high bits then differ
// from what the program computed, which nothing reads; so not with DEBUG,
// where a debugger may show them.
//
// Nothing is narrowed above a volatile or I/O access, whose width is part
// of what the program does (a tree beside one is), nor a statement the
// optimiser does not understand.
#include <optional>
#include <unordered_map>

#include "dataflow.h"
#include "fold.h"
#include "layout.h"
#include "passes.h"
#include "reciprocal.h"

namespace velmora::opt {

namespace {

// The operator classes whose low result bits depend only on the operands'
// low bits.
bool low_bits_only(int32_t c) {
  switch (c) {
    case nk::ADD:
    case nk::SUB:
    case nk::MUL:
    case nk::AND:
    case nk::OR:
    case nk::XOR: return true;
    default: return false;
  }
}

bool is_relation(int32_t c) { return c >= nk::EQ && c <= nk::UGT; }

int32_t unsigned_relation(int32_t c) {
  switch (c) {
    case nk::LT: return nk::ULT;
    case nk::LEQ: return nk::ULEQ;
    case nk::GT: return nk::UGT;
    case nk::GEQ: return nk::UGEQ;
    default: return c;
  }
}

// The widths an operation can be done at.
int round_width(int bits) { return bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32; }

// What is known of a value's high bits: the bits from `width` up to the
// value's own width are zeros (sign false) or copies of bit width-1 (sign
// true). A width equal to the value's own says nothing.
struct Ext {
  int width;
  bool sign;
};

class Narrowing {
 public:
  explicit Narrowing(PassContext& cx) : cx_(cx), b_(cx.fn.builder()), m_(cx.fn.module) {}

  bool run() {
    bool changed = !cx_.options.debug && narrow_by_demand();
    changed |= rewrite_trees(" narrowed to ", [&](IrNode* before, Place place) -> IrNode* {
      IrNode* after = nullptr;
      if (place == Place::Value || place == Place::Condition) {
        if (is_relation(before->nodeClass)) after = narrow_relation(before);
        else if (before->nodeClass == nk::CONVERT && place == Place::Value) after = narrow_conversion(before);
        else if (before->nodeClass == nk::DIV || before->nodeClass == nk::REM) after = narrow_division(before);
        else if ((before->nodeClass == nk::SHL || before->nodeClass == nk::SHR) && place == Place::Value)
          after = narrow_count(before);
        else if (place == Place::Condition) after = narrow_condition(before);
      }
      // The selection's parse stack holds a tree of some depth; a
      // narrowed tree is rarely deeper, and then only by its conversions.
      if (after && b_.depth(after) > std::max(b_.depth(before), kDepthLimit)) return nullptr;
      return after;
    });
    // Then, on the narrowed trees (a byte's OR narrows where its sum may
    // not), an OR or XOR of two values no bit of which can be set in both
    // is their sum: one ADD (and ADC) against a byte at a time through A.
    changed |= rewrite_trees(" added as ", [&](IrNode* before, Place place) -> IrNode* {
      return place == Place::Value ? disjoint_sum(before) : nullptr;
    });
    changed |= read_narrow_copies();
    return changed;
  }

 private:
  static constexpr int kDepthLimit = 60;
  static constexpr int kMaxDepth = 200;

  // Offers every tree of every statement to `rewrite`, which gives its
  // replacement or null; `verb` names the change in the trace. In a
  // statement with a volatile or I/O access only the trees without one
  // change (the value stored to a volatile, say).
  template <class Rewrite>
  bool rewrite_trees(const char* verb, Rewrite rewrite) {
    bool changed = false;
    for (Stmt& s : cx_.fn.code) {
      IrNode* statement = s.node;
      if (!statement) continue;
      const TreeFacts facts = tree_facts(statement);
      if (facts.unknown) continue;
      visit_slots(statement, [&](IrNode** slot, Place place, IrNode*) {
        IrNode* before = *slot;
        if (facts.special && tree_facts(before).special) return;
        IrNode* after = rewrite(before, place);
        if (!after || after == before) return;
        cx_.trace.note("LOCALOPT", statement, tree_text(before) + verb + tree_text(after));
        *slot = after;
        changed = true;
      });
    }
    return changed;
  }

  // --- the bits of a value that later reads use

  static uint32_t width_mask(int w) { return w >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << w) - 1; }
  // Every bit up to the highest of m: what a sum, a difference or a
  // product needs of its operands for the bits m.
  static uint32_t up_to_top(uint32_t m) { return m ? width_mask(32 - __builtin_clz(m)) : 0; }
  static int width_of_bits(uint32_t m) { return round_width(m ? 32 - __builtin_clz(m) : 1); }

  // Calls note(datum, bits) for each variable read below n with the bits
  // of it that decide the bits m of n's value. A read in a place this does
  // not follow counts with all its bits.
  template <class Note>
  void demand(IrNode* n, uint32_t m, Note& note, int depth = 0) {
    if (!n) return;
    if (n->nodeClass == nk::DATUM) {
      if (datum_variable(n)) note(n, m);
      return;
    }
    const Scalar s = value_scalar(n);
    if (is_int(s) && depth < kMaxDepth) {
      const uint32_t all = width_mask(s.width);
      m &= all;
      auto operands = [&](uint32_t a, uint32_t b) {
        demand(n->child[0], a, note, depth + 1);
        demand(n->child[1], b, note, depth + 1);
      };
      const int32_t c = n->nodeClass;
      if (c == nk::CONVERT && n->operandCount == 1) {
        const Scalar x = value_scalar(n->child[0]);
        if (is_int(x)) {
          uint32_t below = m & width_mask(x.width);
          // A sign extension copies the operand's top bit into the bits above.
          if (x.width < s.width && x.isSigned && (m & ~width_mask(x.width))) below |= uint32_t(1) << (x.width - 1);
          demand(n->child[0], below, note, depth + 1);
          return;
        }
      } else if ((c == nk::ADD || c == nk::SUB || c == nk::MUL) && n->operandCount == 2) {
        operands(up_to_top(m), up_to_top(m));
        return;
      } else if (c == nk::AND && n->operandCount == 2) {
        auto ka = constant_of(n->child[0]), kb = constant_of(n->child[1]);
        const uint32_t ma = kb && kb->kind == Const::Int ? m & uint32_t(kb->v) : m;
        const uint32_t mb = ka && ka->kind == Const::Int ? m & uint32_t(ka->v) : m;
        operands(ma, mb);
        return;
      } else if ((c == nk::OR || c == nk::XOR) && n->operandCount == 2) {
        operands(m, m);
        return;
      } else if ((c == nk::COMP || c == nk::NEGATE) && n->operandCount == 1) {
        demand(n->child[0], c == nk::COMP ? m : up_to_top(m), note, depth + 1);
        return;
      } else if ((c == nk::SHL || c == nk::SHR) && n->operandCount == 2) {
        auto k = constant_of(n->child[1]);
        if (k && k->kind == Const::Int && k->v >= 0 && k->v < s.width) {
          const int shift = int(k->v);
          uint32_t below = m >> shift;
          if (c == nk::SHR) {
            const uint64_t wide = uint64_t(m) << shift;
            below = uint32_t(wide & all);
            // The bits an arithmetic shift brings in are copies of the top one.
            if (value_scalar(n->child[0]).isSigned && wide > all) below |= uint32_t(1) << (s.width - 1);
          }
          operands(below, 0);
          return;
        }
      }
    }
    every_bit_read(n, note);
  }

  // Every variable read below n, with all its bits.
  template <class Note>
  static void every_bit_read(IrNode* n, Note& note) {
    visit_below(n, [&](IrNode** slot, Place place, IrNode*) {
      if ((place == Place::Value || place == Place::Condition) && datum_variable(*slot)) note(*slot, 0xFFFFFFFFu);
    });
  }

  // The reads of a statement: an assignment's source with the bits its
  // variable keeps (`kept`), anything else with all its bits.
  template <class Note>
  void demand_of_statement(IrNode* st, uint32_t kept, Note& note) {
    if (st->nodeClass == nk::ASSIGN && st->operandCount == 2 && st->child[0] && st->child[1]) {
      IrNode* dst = st->child[0];
      const bool named = datum_variable(dst) != nullptr;
      demand(st->child[1], named ? kept : 0xFFFFFFFFu, note);
      if (!named) demand(dst, 0xFFFFFFFFu, note);
      return;
    }
    every_bit_read(st, note);
  }

  // Operations of the tree wider than `width` bits.
  int wide_operations(IrNode* t, int width) {
    int n = 0;
    auto count = [&](const IrNode* x) {
      if (!operator_class(x->nodeClass)) return;
      const Scalar s = value_scalar(x);
      n += !is_int(s) || s.width > width;
    };
    count(t);
    visit_below(t, [&](IrNode** slot, Place, IrNode*) { count(*slot); });
    return n;
  }

  // Backwards over the flow graph, the bits of each local integer
  // variable of 16 bits or more that the reads after each point use; then
  // each assignment whose variable keeps fewer bytes than its width is
  // computed at the width of those bits where that takes fewer wide
  // operations.
  bool narrow_by_demand() {
    OptFunction& fn = cx_.fn;
    if (!worth_a_look()) return false;
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return false;
    const VarTable& vars = ff.vars;
    const FlowGraph& g = ff.graph;
    std::vector<int> slot(vars.size(), -1), widths;
    for (size_t i = 0; i < vars.size(); ++i) {
      if (vars.cls(int(i)) != VarClass::Local) continue;
      const Scalar sv = scalar_of(vars.vars()[i].symbol->type);
      if (!is_int(sv) || sv.width < 16) continue;
      slot[i] = int(widths.size());
      widths.push_back(sv.width);
    }
    const size_t nc = widths.size();
    if (nc == 0 || g.blocks.size() * nc > kDemandCells) return false;
    using Bits = std::vector<uint32_t>;
    auto transfer = [&](Bits& bits, size_t s) {
      const int d = ff.effects[s].def;
      const int dc = d >= 0 ? slot[size_t(d)] : -1;
      uint32_t kept = 0xFFFFFFFFu;
      if (dc >= 0) {
        kept = bits[size_t(dc)];
        bits[size_t(dc)] = 0;
      }
      auto note = [&](IrNode* datum, uint32_t m) {
        const int i = vars.index(datum_variable(datum));
        if (i >= 0 && slot[size_t(i)] >= 0)
          bits[size_t(slot[size_t(i)])] |= m & width_mask(widths[size_t(slot[size_t(i)])]);
      };
      demand_of_statement(fn.code[s].node, kept, note);
    };
    std::vector<Bits> in(g.blocks.size(), Bits(nc, 0));
    auto at_end = [&](int b) {
      Bits bits(nc, 0);
      for (int succ : g.blocks[size_t(b)].succ)
        for (size_t j = 0; j < nc; ++j) bits[j] |= in[size_t(succ)][j];
      return bits;
    };
    for (bool moved = true; moved;) {
      moved = false;
      for (auto it = g.order.rbegin(); it != g.order.rend(); ++it) {
        const BasicBlock& bb = g.blocks[size_t(*it)];
        Bits bits = at_end(*it);
        for (size_t s = bb.last; s-- > bb.first;) transfer(bits, s);
        if (bits != in[size_t(*it)]) {
          in[size_t(*it)] = std::move(bits);
          moved = true;
        }
      }
    }
    bool changed = false;
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      Bits bits = at_end(b);
      for (size_t s = bb.last; s-- > bb.first;) {
        const int d = ff.effects[s].def;
        const int dc = d >= 0 ? slot[size_t(d)] : -1;
        const uint32_t kept = dc >= 0 ? bits[size_t(dc)] : 0;
        transfer(bits, s);
        if (dc >= 0) changed |= narrow_assignment(s, kept, widths[size_t(dc)]);
      }
    }
    fn.compact();
    return changed;
  }

  // Whether some tree of the function uses only some bits of a value (a
  // narrowing conversion, a mask, a shift by a constant) and some local
  // variable is assigned an operation: else nothing can narrow.
  bool worth_a_look() {
    bool cut = false, computed = false;
    for (const Stmt& st : cx_.fn.code) {
      IrNode* n = st.node;
      if (!n || n->nodeClass == nk::DECLARATION) continue;
      if (n->nodeClass == nk::ASSIGN && n->operandCount == 2 && datum_variable(n->child[0]) && n->child[1] &&
          n->child[1]->nodeClass != nk::DATUM && n->child[1]->nodeClass != nk::CONVERT)
        computed = true;
      if (!cut)
        visit_below(n, [&](IrNode** slot, Place, IrNode*) {
          const IrNode* x = *slot;
          if (x->nodeClass == nk::AND || x->nodeClass == nk::SHL || x->nodeClass == nk::SHR) cut = true;
          if (x->nodeClass == nk::CONVERT && x->operandCount == 1) {
            const Scalar to = value_scalar(x), from = value_scalar(x->child[0]);
            if (is_int(to) && is_int(from) && to.width < from.width) cut = true;
          }
        });
      if (cut && computed) return true;
    }
    return false;
  }

  // x = e where the reads after it use only the bits `kept` of x, x of
  // `width` bits: e at the width of those bits, widened, where that takes
  // fewer wide operations. The reads below e count as the narrow values
  // the bits of them that e's kept bits depend on allow.
  bool narrow_assignment(size_t at, uint32_t kept, int width) {
    IrNode* st = cx_.fn.code[at].node;
    if (st->nodeClass != nk::ASSIGN || st->operandCount != 2 || !st->child[1] || kept == 0) return false;
    IrNode* e = st->child[1];
    const Scalar se = value_scalar(e);
    const int to = width_of_bits(kept);
    // Not to 24 bits, whose shifts take a run-time routine; and an int
    // (24 bits, a register's width) only to a byte: a 16-bit value takes
    // more to widen back than the operations it saves.
    if (!is_int(se) || se.width != width || to >= width || to > 16 || (width == 24 && to != 8)) return false;
    const TreeFacts f = tree_facts(e);
    if (f.unknown || f.special || f.call) return false;
    std::unordered_map<const IrNode*, uint32_t> reads;
    auto note = [&](IrNode* datum, uint32_t m) { reads[datum] |= m; };
    demand(e, kept, note);
    for (const auto& [datum, m] : reads) {
      const Scalar sd = value_scalar(datum);
      if (is_int(sd) && !is_special_access(datum) && width_of_bits(m) < sd.width && width_of_bits(m) <= 16)
        pretend_[datum] = width_of_bits(m);
    }
    bool did = false;
    IrNode* r = narrow_to(e, to, false, &did);
    pretend_.clear();
    if (!did || wide_operations(r, to) >= wide_operations(e, to)) return false;
    if (b_.depth(r) > std::max(b_.depth(e), kDepthLimit)) return false;
    // The narrow value goes to a temporary of its own, which the reads of
    // the variable's low bits that follow take instead (see
    // read_narrow_copies): the code generator keeps it in a register where
    // the variable, a long, stays in the frame.
    IrSymbol* t = cx_.fn.new_temporary(int_type(to, false));
    cx_.fn.place(st);
    cx_.fn.insert(at, cx_.fn.take(b_.assign(b_.variable(t), r)), cx_.fn.code[at].owner);
    IrNode* widened = as_int(b_.variable(t), width, se.isSigned);
    cx_.trace.note("LOCALOPT", st, tree_text(e) + " kept in " + std::to_string(to) + " bits as " + tree_text(r));
    st->child[1] = widened;
    narrowCopies_[st] = NarrowCopy{datum_variable(st->child[0]), t, to};
    return true;
  }

  // After x = (T)t with t one of those temporaries: a read of x's low
  // bits, at most t's, reads t while neither has changed in the block.
  bool read_narrow_copies() {
    if (narrowCopies_.empty()) return false;
    OptFunction& fn = cx_.fn;
    FlowGraph g(fn.code);
    if (!g.valid()) return false;
    bool changed = false;
    for (const BasicBlock& bb : g.blocks) {
      std::vector<NarrowCopy> held;
      for (size_t s = bb.first; s < bb.last; ++s) {
        IrNode* n = fn.code[s].node;
        if (!n) continue;
        if (!held.empty())
          visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
            IrNode* c = *slot;
            if ((place != Place::Value && place != Place::Condition) || c->nodeClass != nk::CONVERT ||
                c->operandCount != 1)
              return;
            const IrSymbol* x = datum_variable(c->child[0]);
            const Scalar to = value_scalar(c);
            if (!x || !is_int(to)) return;
            for (const NarrowCopy& h : held)
              if (h.variable == x && to.width <= h.width) {
                *slot = as_int(b_.variable(h.temporary), to.width, to.isSigned);
                changed = true;
                return;
              }
          });
        if (n->nodeClass == nk::ASSIGN && n->operandCount == 2)
          if (const IrSymbol* v = datum_variable(n->child[0]))
            std::erase_if(held, [&](const NarrowCopy& h) { return h.variable == v || h.temporary == v; });
        if (auto at = narrowCopies_.find(n); at != narrowCopies_.end()) held.push_back(at->second);
      }
    }
    narrowCopies_.clear();
    return changed;
  }

  static constexpr size_t kDemandCells = size_t(1) << 22;
  struct NarrowCopy {
    const IrSymbol* variable;
    IrSymbol* temporary;
    int width;
  };
  std::unordered_map<const IrNode*, NarrowCopy> narrowCopies_;
  // Reads whose bits above the width given are not used where they stand:
  // while one assignment is narrowed, they count as zero-extended.
  std::unordered_map<const IrNode*, int> pretend_;

  IrType* int_type(int width, bool isSigned) {
    IrType*& t = types_[width / 8][isSigned];
    if (!t) {
      const int64_t low = isSigned ? -(int64_t(1) << (width - 1)) : 0;
      const int64_t high = isSigned ? (int64_t(1) << (width - 1)) - 1 : (int64_t(1) << width) - 1;
      t = m_.integer_type(int32_t(low), int32_t(uint32_t(high)));
    }
    return t;
  }

  static bool is_int(const Scalar& s) { return s.kind == Scalar::Int && s.width >= 1 && s.width <= 32; }

  // The scalar class of a value; a call of a named function has its
  // function's result type.
  static Scalar value_scalar(const IrNode* n) { return value_or_result_scalar(n); }

  // The node as a value of exactly (width, isSigned). A call keeps its
  // conversion: the other passes see no type on a call itself.
  IrNode* as_int(IrNode* n, int width, bool isSigned) {
    Scalar s = value_scalar(n);
    if (s.kind == Scalar::Int && s.width == width && s.isSigned == isSigned && n->nodeClass != nk::FCALL) return n;
    return b_.convert(int_type(width, isSigned), n);
  }

  IrNode* constant(int64_t v, int width, bool isSigned) {
    Const c;
    c.kind = Const::Int;
    c.width = width;
    c.isSigned = isSigned;
    c.v = normalize(v, width, isSigned);
    return make_constant(b_, int_type(width, isSigned), c);
  }

  // A constant's bits as a value of its own width.
  static Ext constant_ext(const Const& c) {
    const int64_t v = normalize(c.v, c.width, true);
    if (v >= 0) return {std::max(1, bits_needed(uint32_t(v))), false};
    return {signed_bits_needed(int32_t(v)), true};
  }

  Ext ext_of(const IrNode* n, int depth = 0) {
    const Scalar s = value_scalar(n);
    const int w = is_int(s) ? s.width : 32;
    const Ext none{w, s.isSigned};
    if (!is_int(s) || depth > kMaxDepth) return none;
    if (auto c = constant_of(n); c && c->kind == Const::Int) return constant_ext(*c);
    if (!pretend_.empty() && n->nodeClass == nk::DATUM)
      if (auto at = pretend_.find(n); at != pretend_.end()) return {at->second, false};
    switch (n->nodeClass) {
      case nk::CONVERT: {
        const IrNode* x = n->child[0];
        const Scalar sx = value_scalar(x);
        if (!is_int(sx)) return none;
        const Ext e = ext_of(x, depth + 1);
        if (w > sx.width) {
          // The added bits are zeros from an unsigned value, copies of the
          // top bit from a signed one.
          if (!sx.isSigned) return e.sign ? Ext{sx.width, false} : e;
          if (!e.sign && e.width < sx.width) return e;
          return e.sign ? e : Ext{sx.width, true};
        }
        return e.width <= w ? e : none;
      }
      case nk::AND:
      case nk::OR:
      case nk::XOR: {
        const Ext a = ext_of(n->child[0], depth + 1), b = ext_of(n->child[1], depth + 1);
        if (n->nodeClass == nk::AND) {
          if (!a.sign && !b.sign) return {std::min(a.width, b.width), false};
          if (!a.sign) return a;
          if (!b.sign) return b;
          return {std::max(a.width, b.width), true};
        }
        if (!a.sign && !b.sign) return {std::max(a.width, b.width), false};
        const int zero = !a.sign ? a.width + 1 : !b.sign ? b.width + 1 : 0;
        const int width = std::max({zero, a.sign ? a.width : 0, b.sign ? b.width : 0});
        return width >= w ? none : Ext{width, true};
      }
      case nk::SHR: {
        auto k = constant_of(n->child[1]);
        if (!k || k->kind != Const::Int || k->v < 0 || k->v >= w) return none;
        const int c = int(k->v);
        const Ext a = ext_of(n->child[0], depth + 1);
        const bool arithmetic = value_scalar(n->child[0]).isSigned;
        // A logical shift brings zeros in at the top; an arithmetic one
        // copies of the sign.
        if (a.width < w && (!a.sign || arithmetic)) return {std::max(1, a.width - c), a.sign};
        return {std::max(1, w - c), arithmetic};
      }
      case nk::REM: {
        auto k = constant_of(n->child[1]);
        const Ext a = ext_of(n->child[0], depth + 1);
        if (!k || k->kind != Const::Int || a.sign || a.width >= w) return none;
        const int64_t d = normalize(k->v, w, s.isSigned);
        if (d <= 0) return none;
        return {std::max(1, bits_needed(uint32_t(d - 1))), false};
      }
      case nk::DIV: {
        const Ext a = ext_of(n->child[0], depth + 1), b = ext_of(n->child[1], depth + 1);
        if (a.sign || b.sign || a.width >= w || b.width >= w) return none;
        return a;
      }
      case nk::ADD: {
        const Ext a = ext_of(n->child[0], depth + 1), b = ext_of(n->child[1], depth + 1);
        if (a.sign || b.sign || std::max(a.width, b.width) + 1 >= w) return none;
        return {std::max(a.width, b.width) + 1, false};
      }
      default: return none;
    }
  }

  // The low `width` bits of n as a value of (width, isSigned), computed at
  // that width as far as it can be. *did tells whether any operation or
  // conversion was narrowed on the way.
  IrNode* narrow_to(IrNode* n, int width, bool isSigned, bool* did, int depth = 0) {
    const Scalar s = value_scalar(n);
    if (auto c = constant_of(n); c && c->kind == Const::Int) {
      if (s.width != width || s.isSigned != isSigned) *did = true;
      return constant(c->v, width, isSigned);
    }
    if (!is_int(s) || s.width <= width || depth > kMaxDepth) return as_int(n, width, isSigned);
    const int32_t c = n->nodeClass;
    if (c == nk::CONVERT) {
      IrNode* x = n->child[0];
      if (!is_int(value_scalar(x))) return as_int(n, width, isSigned);
      *did = true;
      return narrow_to(x, width, isSigned, did, depth + 1);
    }
    if (low_bits_only(c) && n->operandCount == 2) {
      // A byte's addition goes through A: worth it where the operands
      // are bytes already, or where one is a constant (the other's low
      // byte is a register, and the constant an immediate), not where
      // each must be cut out of a wider register (24-bit addition is one
      // instruction). Bitwise operations on bytes always beat the run-time
      // call a wider one takes, and so does a byte's product (one MLT) the
      // wider one's call.
      const bool arithmetic = c == nk::ADD || c == nk::SUB;
      if (width == 8 && arithmetic && !is_int_constant(n->child[0]) && !is_int_constant(n->child[1]) &&
          !(is_byte(n->child[0]) && is_byte(n->child[1]))) {
        // Operands of 16 bits at most still add at 16 bits, where the
        // wider sum would widen them first.
        if (s.width <= 16 || !fits(n->child[0], 16) || !fits(n->child[1], 16)) return as_int(n, width, isSigned);
        IrNode* a = narrow_to(n->child[0], 16, isSigned, did, depth + 1);
        IrNode* b = narrow_to(n->child[1], 16, isSigned, did, depth + 1);
        *did = true;
        return as_int(b_.binary(c, a, b), width, isSigned);
      }
      IrNode* a = narrow_to(n->child[0], width, isSigned, did, depth + 1);
      IrNode* b = narrow_to(n->child[1], width, isSigned, did, depth + 1);
      *did = true;
      return b_.binary(c, a, b);
    }
    if ((c == nk::NEGATE || c == nk::COMP) && n->operandCount == 1) {
      IrNode* a = narrow_to(n->child[0], width, isSigned, did, depth + 1);
      *did = true;
      return b_.unary(c, a);
    }
    if ((c == nk::SHL || c == nk::SHR) && n->operandCount == 2) {
      auto k = constant_of(n->child[1]);
      if (k && k->kind == Const::Int && k->v >= 0 && k->v < width) {
        if (c == nk::SHL) {
          IrNode* a = narrow_to(n->child[0], width, isSigned, did, depth + 1);
          *did = true;
          return b_.binary(c, a, constant(k->v, width, isSigned));
        }
        // The result's bits come from bits k to k+width-1 of the operand,
        // and beyond the operand's top from the shift's fill.
        const Ext e = ext_of(n->child[0]);
        const bool arithmetic = value_scalar(n->child[0]).isSigned;
        if (e.width <= width && (!e.sign || arithmetic || k->v + width <= s.width)) {
          IrNode* a = narrow_to(n->child[0], width, e.sign, did, depth + 1);
          *did = true;
          return as_int(b_.binary(c, a, constant(k->v, width, e.sign)), width, isSigned);
        }
      }
      // A shift of a short widened: the shift at the short's width
      // ((char)(s >> 8) takes the high byte, (char)(s >> 4) shifts 16 bits).
      if (c == nk::SHR && k && k->kind == Const::Int && k->v >= 0) {
        const Ext e = ext_of(n->child[0]);
        const int at = round_width(e.width);
        const bool arithmetic = value_scalar(n->child[0]).isSigned;
        if (at < s.width && k->v < at && (!e.sign || arithmetic || k->v + width <= at)) {
          IrNode* a = narrow_to(n->child[0], at, e.sign, did, depth + 1);
          *did = true;
          return as_int(b_.binary(c, a, constant(k->v, at, e.sign)), width, isSigned);
        }
        // Of any value, a byte's bits lie within the operand's low 16 bits
        // for a count below 8: the shift at 16 bits, where the fill of
        // neither shift reaches them. (Not by whole bytes, whose result is
        // a byte of the operand as it lies; and not at 24 bits, whose
        // shifts take a run-time routine.)
        const int within = round_width(int(k->v) + width);
        if (within == 16 && within < s.width && k->v % 8 != 0) {
          IrNode* a = narrow_to(n->child[0], within, false, did, depth + 1);
          *did = true;
          return as_int(b_.binary(c, a, constant(k->v, within, false)), width, isSigned);
        }
      }
      // A count that is not a constant: a left shift's low bits are the
      // shift's at the result's width, and so are a right shift's where the
      // operand's bits above that width are zeros; the run-time routines
      // give 0 for a count of the width or more, as the wide shift's low
      // bits are then (a count that defines the wide shift fits any width).
      if (!k && (width == 8 || width == 16)) {
        const Ext e = ext_of(n->child[0]);
        if (c == nk::SHL || (!e.sign && e.width <= width)) {
          IrNode* a = narrow_to(n->child[0], width, c == nk::SHL ? isSigned : false, did, depth + 1);
          IrNode* count = narrow_to(n->child[1], width, false, did, depth + 1);
          *did = true;
          return as_int(b_.binary(c, a, count), width, isSigned);
        }
      }
      return as_int(n, width, isSigned);
    }
    return as_int(n, width, isSigned);
  }

  // The bits of a value of `width` bits that may be ones: what constants,
  // masks, shifts by constants and extensions leave; any bit else.
  uint32_t possible_ones(const IrNode* n, int width, int depth = 0) {
    const uint32_t all = width >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << width) - 1;
    if (!n || depth > kMaxDepth) return all;
    if (auto c = constant_of(n); c && c->kind == Const::Int) return uint32_t(c->v) & all;
    const Scalar s = value_scalar(n);
    if (!is_int(s) || s.width != width) return all;
    switch (n->nodeClass) {
      case nk::AND:
        if (n->operandCount != 2) return all;
        return possible_ones(n->child[0], width, depth + 1) & possible_ones(n->child[1], width, depth + 1);
      case nk::OR:
      case nk::XOR:
        if (n->operandCount != 2) return all;
        return possible_ones(n->child[0], width, depth + 1) | possible_ones(n->child[1], width, depth + 1);
      case nk::SHL:
      case nk::SHR: {
        if (n->operandCount != 2) return all;
        auto k = constant_of(n->child[1]);
        if (!k || k->kind != Const::Int || k->v < 0 || k->v >= width) return all;
        const int c = int(k->v);
        const uint64_t a = possible_ones(n->child[0], width, depth + 1);
        if (n->nodeClass == nk::SHL) return uint32_t((a << c) & all);
        uint64_t r = a >> c;
        // An arithmetic shift copies the sign bit into the bits it frees.
        if (value_scalar(n->child[0]).isSigned && (a >> (width - 1)) & 1) r |= all & ~(uint64_t(all) >> c);
        return uint32_t(r);
      }
      case nk::CONVERT: {
        if (n->operandCount != 1) return all;
        const Scalar x = value_scalar(n->child[0]);
        if (!is_int(x)) return all;
        const uint64_t a = possible_ones(n->child[0], x.width, depth + 1);
        if (x.width >= width) return uint32_t(a & all);
        // Widened: zeros above an unsigned value, copies of the top bit
        // above a signed one.
        if (x.isSigned && (a >> (x.width - 1)) & 1) return uint32_t((a | (all & ~((uint64_t(1) << x.width) - 1))));
        return uint32_t(a);
      }
      default: return all;
    }
  }

  // a | b or a ^ b of 24 or 32 bits, neither a constant (whose bytes
  // combine with immediates), no bit possibly set in both: a + b. (Of 16
  // bits the code generator combines only the bytes that may be set, a
  // byte's OR through A against the copies an addition needs.)
  IrNode* disjoint_sum(IrNode* n) {
    if ((n->nodeClass != nk::OR && n->nodeClass != nk::XOR) || n->operandCount != 2) return nullptr;
    const Scalar s = value_scalar(n);
    if (!is_int(s) || s.width < 24) return nullptr;
    IrNode *a = n->child[0], *b = n->child[1];
    if (constant_of(a) || constant_of(b)) return nullptr;
    const Scalar sa = value_scalar(a), sb = value_scalar(b);
    if (!is_int(sa) || !is_int(sb) || sa.width != s.width || sb.width != s.width) return nullptr;
    const uint32_t pa = possible_ones(a, s.width), pb = possible_ones(b, s.width);
    if (pa & pb) return nullptr;
    // Where one side may be set in one byte only, the code generator
    // combines that byte alone, fewer bytes than the sum.
    auto bytes = [](uint32_t m) {
      int n = 0;
      for (; m; m >>= 8) n += (m & 0xFF) != 0;
      return n;
    };
    if (bytes(pa) < 2 || bytes(pb) < 2) return nullptr;
    return b_.binary(nk::ADD, a, b);
  }

  // A constant, a value of `bits` or fewer, one widened, a value whose
  // bits above those are known zeros, or such values combined by the
  // operations that narrow.
  bool fits(const IrNode* n, int bits, int depth = 0) {
    if (!n || depth > kMaxDepth) return false;
    if (constant_of(n)) return true;
    if (const Ext e = ext_of(n); !e.sign && e.width <= bits) return true;
    if (low_bits_only(n->nodeClass) && n->operandCount == 2)
      return fits(n->child[0], bits, depth + 1) && fits(n->child[1], bits, depth + 1);
    if ((n->nodeClass == nk::NEGATE || n->nodeClass == nk::COMP) && n->operandCount == 1)
      return fits(n->child[0], bits, depth + 1);
    const IrNode* x = n->nodeClass == nk::CONVERT ? n->child[0] : n;
    const Scalar s = value_scalar(x);
    return is_int(s) && s.width <= bits;
  }
  bool is_byte(const IrNode* n) { return fits(n, 8); }

  static bool is_int_constant(const IrNode* n) {
    auto c = constant_of(n);
    return c && c->kind == Const::Int;
  }

  // CONVERT(T, e) with e an operation wider than T.
  IrNode* narrow_conversion(IrNode* n) {
    const Scalar t = scalar_of(n->type);
    if (!is_int(t) || t.width > 24 || n->operandCount != 1) return nullptr;
    IrNode* e = n->child[0];
    const Scalar s = value_scalar(e);
    if (!is_int(s) || s.width <= t.width) return nullptr;
    if (e->nodeClass == nk::DATUM || e->nodeClass == nk::DEREFERENCE || e->nodeClass == nk::REF ||
        e->nodeClass == nk::FCALL)
      return nullptr;
    bool did = false;
    IrNode* r = narrow_to(e, t.width, t.isSigned, &did);
    return did ? r : nullptr;
  }

  // A product, quotient or remainder in the tree.
  static bool has_product(IrNode* t) {
    bool found = t->nodeClass == nk::MUL || t->nodeClass == nk::DIV || t->nodeClass == nk::REM;
    visit_below(t, [&](IrNode** slot, Place, IrNode*) {
      const int32_t c = (*slot)->nodeClass;
      found |= c == nk::MUL || c == nk::DIV || c == nk::REM;
    });
    return found;
  }

  // A shift by a count computed wider than a byte that cannot exceed 255
  // ((32u - k) & 31u): the count computed as a byte and widened, which is
  // the same value; the code generator takes a widened byte's low byte as
  // the count as it is. Not a count with a product: a byte's product takes
  // BC for MLT where the wider one's call takes no register of the
  // caller's, and a long function with many values kept can be pushed to
  // spill where it did not.
  IrNode* narrow_count(IrNode* n) {
    if (n->operandCount != 2 || !n->child[1] || constant_of(n->child[1])) return nullptr;
    IrNode* k = n->child[1];
    const Scalar sk = value_scalar(k);
    if (!is_int(sk) || sk.width <= 8 || possible_ones(k, sk.width) > 0xFF || has_product(k)) return nullptr;
    if (k->nodeClass == nk::CONVERT && k->operandCount == 1) {
      const Scalar x = value_scalar(k->child[0]);
      if (is_int(x) && x.width <= 8) return nullptr;
    }
    bool did = false;
    IrNode* c = narrow_to(k, 8, false, &did);
    if (!did || wide_operations(c, 8) >= wide_operations(k, 8)) return nullptr;
    return b_.binary(n->nodeClass, n->child[0], as_int(c, sk.width, sk.isSigned));
  }

  // a / k or a % k, a a zero extension and k a constant byte with a 16-bit
  // reciprocal: both fit the narrower width, where the quotient and the
  // remainder are the same and the code generator multiplies by the
  // reciprocal. Other divisors keep the width: a narrower division would be
  // one more routine to link.
  IrNode* narrow_division(IrNode* n) {
    if (n->operandCount != 2) return nullptr;
    const Scalar s = value_scalar(n);
    if (!is_int(s)) return nullptr;
    auto k = constant_of(n->child[1]);
    if (!k || k->kind != Const::Int) return nullptr;
    const int64_t d = normalize(k->v, s.width, s.isSigned);
    if (!ir::reciprocal16(d)) return nullptr;
    const Ext e = ext_of(n->child[0]);
    if (e.sign || e.width >= s.width) return nullptr;
    const int w = round_width(std::max(e.width, bits_needed(uint32_t(d))));
    if (w >= s.width) return nullptr;
    bool did = false;
    IrNode* a = narrow_to(n->child[0], w, false, &did);
    return as_int(b_.binary(n->nodeClass, a, constant(d, w, false)), s.width, s.isSigned);
  }

  // A comparison of two extensions of narrower values.
  IrNode* narrow_relation(IrNode* n) {
    if (n->operandCount != 2) return nullptr;
    IrNode *a = n->child[0], *b = n->child[1];
    const Scalar sa = value_scalar(a), sb = value_scalar(b);
    if (!is_int(sa) || !is_int(sb) || sa.width != sb.width) return nullptr;
    const int w0 = sa.width;
    const Ext ea = ext_of(a), eb = ext_of(b);
    for (int w : {8, 16, 24}) {
      if (w >= w0) break;
      auto zero_fits = [&](const Ext& e, int limit) { return !e.sign && e.width <= limit; };
      auto signed_fits = [&](const Ext& e) { return e.sign ? e.width <= w : e.width < w; };
      bool unsignedMode = zero_fits(ea, w) && zero_fits(eb, w);
      bool signedMode = !unsignedMode && signed_fits(ea) && signed_fits(eb);
      if (!unsignedMode && !signedMode) continue;
      bool did = false;
      const bool isSigned = signedMode;
      IrNode* x = narrow_to(a, w, isSigned, &did);
      IrNode* y = narrow_to(b, w, isSigned, &did);
      return b_.binary(unsignedMode ? unsigned_relation(n->nodeClass) : n->nodeClass, x, y);
    }
    return nullptr;
  }

  // A value tested against zero that is an extension of a narrower one.
  IrNode* narrow_condition(IrNode* n) {
    const Scalar s = value_scalar(n);
    if (!is_int(s) || constant_of(n)) return nullptr;
    const Ext e = ext_of(n);
    const int w = round_width(e.width);
    if (w >= s.width) return nullptr;
    if (n->nodeClass == nk::CONVERT && value_scalar(n->child[0]).width == w) {
      const Scalar x = value_scalar(n->child[0]);
      if (is_int(x)) return n->child[0];
    }
    bool did = false;
    IrNode* r = narrow_to(n, w, e.sign, &did);
    return did ? r : nullptr;
  }

  PassContext& cx_;
  fe::IrBuilder& b_;
  IrModule& m_;
  IrType* types_[5][2] = {};
};

}  // namespace

bool narrow_operations(PassContext& cx) { return Narrowing(cx).run(); }

}  // namespace velmora::opt
