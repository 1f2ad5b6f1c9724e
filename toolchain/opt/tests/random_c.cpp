// Random C programs with their results. See random_c.h.
#include "random_c.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <random>
#include <stdexcept>
#include <vector>

namespace velmora::opt::test {

namespace {

// The order is relied on elsewhere: info() indexes its table by it, promote() treats whatever
// comes before Int as narrower, and any_type() draws a number from 0 to 7. Signed and unsigned of
// one width stand side by side.
enum class T { SChar, UChar, Short, UShort, Int, UInt, Long, ULong };

// Name as the printed program spells it, width in bits and signedness. The interpreter takes its
// arithmetic from these widths, not from the host's types, so a 24-bit int here wraps at 24 bits.
struct TypeInfo {
  const char* name;
  int width;
  bool isSigned;
};

const TypeInfo& info(T t) {
  static const TypeInfo table[] = {
      {"signed char", 8, true}, {"unsigned char", 8, false}, {"short", 16, true}, {"unsigned short", 16, false},
      {"int", 24, true},        {"unsigned", 24, false},     {"long", 32, true},  {"unsigned long", 32, false},
  };
  return table[int(t)];
}

// Reduces v to the width of t: the low bits are kept, then copied sign bits fill the rest for a
// signed type. wrap(200, SChar) has bit 7 set and gives -56, while wrap(-1, UInt) gives 16777215.
// Values held for a type are kept in this form, so host comparisons and divisions work on them
// directly.
int64_t wrap(int64_t v, T t) {
  const TypeInfo& i = info(t);
  uint64_t mask = (uint64_t(1) << i.width) - 1;
  uint64_t u = uint64_t(v) & mask;
  if (i.isSigned && (u >> (i.width - 1))) u |= ~mask;
  return int64_t(u);
}

// Everything narrower than int becomes signed Int, unsigned short too, because its 16 bits fit in
// a 24-bit int. The value does not change, so no wrap is needed with it.
T promote(T t) { return int(t) < int(T::Int) ? T::Int : t; }

// C's usual arithmetic conversions at the Vexa widths: a long holds every
// unsigned int.
T usual(T a, T b) {
  // Promotion comes first, so two unsigned chars meet as Int. The tests then run from the highest
  // rank down: UInt with Long gives Long, and Int with UInt gives UInt.
  a = promote(a);
  b = promote(b);
  if (a == T::ULong || b == T::ULong) return T::ULong;
  if (a == T::Long || b == T::Long) return T::Long;
  if (a == T::UInt || b == T::UInt) return T::UInt;
  return T::Int;
}

// A variable of the generated program. Expressions, statements and the slot maps refer to it by
// address, so the owning lists hold it through unique_ptr: the list may grow or be moved without
// changing that address.
struct Var {
  std::string name;
  T type;
  int size = 0;  // elements, for an array
  // The program's structure: an array of rows x cols of it (a single one
  // when rows is 0), its members in slots of their own.
  bool record = false;
  // Elements lie row by row with their kFields members together, so member m of [row][col] is at
  // (row * cols + col) * kFields + m.
  int rows = 0, cols = 0;
  const Var* target = nullptr;  // a pointer: the scalar it points to
  // An array of a one-member structure or union: the type's index and the
  // array's dimensions.
  int oneType = -1;
  // Its elements take one slot each, the last dimension varying fastest.
  std::vector<int> dims;
};

// The number of members of struct S, and so the stride between neighbouring elements in the slots
// and in the initialiser lists.
constexpr int kFields = 3;

// Random choices use this order: 0 to 9 (Add to Shr) are the operators that have a compound
// assignment, Lt to Ne the comparisons, and Lt to LogOr those whose result is int. A new operator
// must keep these ranges whole and take the same place in op_text().
enum class Op { Add, Sub, Mul, Div, Rem, And, Or, Xor, Shl, Shr, Lt, Le, Gt, Ge, Eq, Ne, LogAnd, LogOr };
const char* op_text(Op o) {
  static const char* const t[] = {"+",  "-", "*",  "/", "%",  "&",  "|",  "^",  "<<",
                                  ">>", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
  return t[int(o)];
}

// One node type serves all kinds, with unused fields left at their defaults. `type` is the C type
// of the result and has to be right when the node is built, because parents derive their own type
// from it and apply() converts operands by it.
struct Expr {
  // Member: var[a][b].field (var.field for a single structure); Deref: *var;
  // Comma: (*var op= a, b).
  // Element: var[i][j](...).f0 of an array of a one-member type, the
  // indexes constant.
  enum Kind { Const, Read, Index, Neg, Compl, Not, Bin, Cond, Cast, Call, Member, Deref, Comma, Element } kind;
  T type = T::Int;
  int64_t value = 0;
  const Var* var = nullptr;
  Op op = Op::Add;
  int func = -1;
  int field = 0;
  std::vector<int> at;  // Element: the indexes
  // Operands by position: left and right of Bin; condition and two arms of Cond; up to three
  // arguments of Call; row and column of Member, both null for a single structure; the assigned
  // value and the result of Comma.
  std::unique_ptr<Expr> a, b, c;
};

// A statement that is both printed as C and executed by run(). The two must agree for each kind,
// since the expected result comes from run() and the real one from the printed text.
struct Stmt {
  // MemberStore: var[index][index2].field = e; PointerOpAssign: *var op= e;
  // Copy: var[index][index2] = from[index3][index4].
  enum Kind {
    Assign,
    OpAssign,
    Store,
    Check,
    If,
    For,
    While,
    Do,
    Switch,
    Block,
    MemberStore,
    PointerOpAssign,
    Copy
  } kind;
  const Var* var = nullptr;  // Assign, OpAssign, loops (the counter), Store (the array)
  Op op = Op::Add;
  std::unique_ptr<Expr> e, index, index2, index3, index4;
  const Var* from = nullptr;  // Copy
  int field = 0;              // MemberStore
  int count = 0;              // loops
  std::vector<std::unique_ptr<Stmt>> body, other;
  // The last entry is printed as default, so a switch has one case label fewer than it has entries
  // here.
  std::vector<std::vector<std::unique_ptr<Stmt>>> cases;  // Switch: cases 0.. then default
};

// How an array of structures is initialised: every brace, some elements
// left out, every inner brace left out, or only the elements' braces.
enum class InitForm { Full, Partial, Flat, Rows };

// A structure variable of a function together with its starting contents, once as text for the
// program and once as numbers for the interpreter. A variable with copyOf set leaves both empty.
struct RecordLocal {
  std::unique_ptr<Var> var;
  std::vector<int64_t> values;  // every member of every element, 0 where none is given
  std::string init;             // the initialiser as the program writes it
  // A single structure initialised from an element of an array before it.
  const Var* copyOf = nullptr;
  int copyRow = 0, copyCol = 0;
};

// An automatic array of a one-member structure or union, with its
// initialiser and the values it gives (0 where none is given); values read
// from globals are read when main begins.
struct OneMemberLocal {
  std::unique_ptr<Var> var;
  std::string init;
  std::vector<int64_t> values;
  // Where an entry is set, the matching entry of `values` stays 0 and is not used.
  std::vector<const Var*> fromGlobal;  // per element: the global it takes, or none
};

// A one-member structure or union type.
struct OneMemberType {
  bool isUnion;
  bool isConst;
  T member;
};

// A function as it is declared: locals, then records, one-member arrays and pointers, in that
// order in the text. A record copied from an array and a pointer to a local thus come after what
// they refer to.
struct Function {
  std::string name;
  T result = T::Int;
  const char* resultQualifier = "";
  std::vector<std::unique_ptr<Var>> params, locals;
  std::vector<RecordLocal> records;
  std::vector<OneMemberLocal> oneMembers;
  std::vector<std::unique_ptr<Var>> pointers;
  std::vector<std::unique_ptr<Stmt>> body;
  std::unique_ptr<Expr> ret;
};

// Builds a random program as a tree, prints it as C and then interprets the same tree to learn the
// result. Generation must end before the other two begin, since they depend on the finished lists.
// A Generator makes one program: make() appends to its members and does not clear them.
class Generator {
 public:
  Generator(uint32_t seed, const RandomShapes& shapes)
      : rng_(seed), shapes_(shapes.aggregates), small_(shapes.small), oneMember_(shapes.oneMember) {}

  // Helpers come before main, and a function joins functions_ only when it is complete, so calls
  // go to earlier functions and there is no recursion. The globals must exist first, because the
  // bodies refer to them by position.
  RandomProgram make() {
    make_globals();
    if (shapes_) make_record_globals();
    if (oneMember_) make_one_member_types();
    int helpers = small_ ? pick(0, 1) : pick(0, 2);
    for (int i = 0; i < helpers; ++i) make_function(false);
    make_function(true);
    RandomProgram p;
    p.source = print();
    // Run it.
    values_.assign(size_t(nextSlot_), 0);
    for (auto& [slot, v] : globalInit_) values_[size_t(slot)] = v;
    frameBase_ = 0;
    Function& main = *functions_.back();
    p.result = call(main, {});
    // The frame of main is gone by now, but the globals below it remain, so chk still holds its
    // final value.
    p.checksum = uint32_t(values_[size_t(slot(chk_))]);
    return p;
  }

 private:
  // Both bounds are included. Each draw advances rng_, so adding, removing or moving a call
  // changes the programs that existing seeds give.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(0, 99) < percent; }
  T any_type() { return T(pick(0, 7)); }

  // Prefers values near the edges: 0 to 3, -1 to -3 (which become the largest values of an
  // unsigned type) and 0 to 255. Half of the draws take 32 random bits instead. The result is in
  // the range of t.
  int64_t random_value(T t) {
    const TypeInfo& i = info(t);
    int64_t v;
    switch (pick(0, 5)) {
      case 0: v = pick(0, 3); break;
      case 1: v = -pick(1, 3); break;
      case 2: v = pick(0, 255); break;
      default: v = int64_t(uint32_t(rng_())); break;
    }
    v = wrap(v, t);
    // The most negative value moves up by one, -128 to -127 for a signed char, as in constant().
    // Without this the interpreter would start from the value drawn here while the printed
    // initialiser shows the adjusted one.
    if (i.isSigned && v == -(int64_t(1) << (i.width - 1))) v += 1;
    return v;
  }

  // --- program shape

  void make_globals() {
    // The positions are fixed: g0 to g3 at 0 to 3 in globals_, ga at 4, chk after it. target(),
    // leaf() and array_global() index by them, and print() expects the scalars' values at 0 to 3
    // of globalInit_ and those of ga at 4 to 11.
    for (int i = 0; i < 4; ++i) {
      globals_.push_back(std::make_unique<Var>(Var{"g" + std::to_string(i), any_type()}));
      globalInit_.push_back({slot(globals_.back().get()), random_value(globals_.back()->type)});
    }
    globals_.push_back(std::make_unique<Var>(Var{"ga", T::Int, 8}));
    for (int i = 0; i < 8; ++i) globalInit_.push_back({slot(globals_.back().get()) + i, random_value(T::Int)});
    globals_.push_back(std::make_unique<Var>(Var{"chk", T::ULong}));
    chk_ = globals_.back().get();
    // The starting value 7 is also written out literally by print(), so the two must change
    // together.
    globalInit_.push_back({slot(chk_), 7});
  }

  // The place of a global in values_, given out on first use and fixed from then on. An array
  // takes a run of slots and the result is its first. Locals do not come here; call() lays them
  // out per frame.
  int slot(const Var* v) {
    auto it = slots_.find(v);
    if (it != slots_.end()) return it->second;
    int s = nextSlot_;
    nextSlot_ += slots_of(v);
    slots_[v] = s;
    return s;
  }

  // The number of values a variable holds: the product of the dimensions for a one-member array,
  // members included for a structure, else the element count. A 2 x 3 array of S takes 18 slots; a
  // single one, with rows and cols 0, takes 3.
  static int slots_of(const Var* v) {
    if (v->oneType >= 0) {
      int n = 1;
      for (int d : v->dims) n *= d;
      return n;
    }
    if (v->record) return std::max(v->rows, 1) * std::max(v->cols, 1) * kFields;
    return v->size ? v->size : 1;
  }

  // --- structures and pointers

  void make_record_globals() {
    // Drawn once, since all structures of the program share the one type S. This must precede any
    // member expression, which takes its type from here.
    for (T& t : fieldType_) t = any_type();
    globals_.push_back(std::make_unique<Var>(Var{"gsa", T::Int, 0, true, 2, 3}));
    recordGlobal_ = globals_.back().get();
    int base = slot(recordGlobal_);
    // Members are the innermost step of the layout, so i % kFields is the member's number: i = 7
    // is m1 of element [0][2].
    for (int i = 0; i < 2 * 3 * kFields; ++i) globalInit_.push_back({base + i, random_value(fieldType_[i % kFields])});
  }

  // An array of the structure, a single structure copied from one of its
  // elements, and pointers to scalars of the function (in main also to
  // the globals), all declared with their initialisers.
  void make_shape_locals(Function& f) {
    RecordLocal r;
    r.var = std::make_unique<Var>(Var{"ls", T::Int, 0, true, 2, 3});
    r.values.assign(2 * 3 * kFields, 0);
    r.init = array_initialiser(InitForm(pick(0, 3)), r.values);
    // Taken before r is moved into the list. The move hands over ownership but leaves the Var
    // where it is, so the pointer stays good for copyOf.
    const Var* array = r.var.get();
    f.records.push_back(std::move(r));
    RecordLocal single;
    single.var = std::make_unique<Var>(Var{"lr", T::Int, 0, true, 0, 0});
    single.copyOf = array;
    single.copyRow = pick(0, 1);
    single.copyCol = pick(0, 2);
    f.records.push_back(std::move(single));
    int pointers = pick(1, 2);
    for (int i = 0; i < pointers; ++i) {
      std::vector<const Var*> c;
      // Loop counters do not exist yet, because make_function() calls this before it generates
      // statements. A store through a pointer therefore cannot change a counter and upset the
      // number of iterations.
      for (auto& l : f.locals)
        if (!l->size && !l->record) c.push_back(l.get());
      for (auto& p : f.params) c.push_back(p.get());
      // A helper gets no pointer to a global, as it could then change one through it and make the
      // order of calls matter.
      if (!helper_)
        for (int g = 0; g < 4; ++g) c.push_back(globals_[size_t(g)].get());
      const Var* t = c[size_t(pick(0, int(c.size()) - 1))];
      auto p = std::make_unique<Var>(Var{"lp" + std::to_string(i), t->type});
      p->target = t;
      f.pointers.push_back(std::move(p));
    }
  }

  // Draws a value for one slot, records it for the interpreter and returns its text, so the
  // initialiser and `values` cannot drift apart. The slot's remainder by kFields picks the member
  // type.
  std::string value_text(int slot, std::vector<int64_t>& values) {
    T t = fieldType_[slot % kFields];
    values[size_t(slot)] = random_value(t);
    return literal(*constant(t, values[size_t(slot)]));
  }

  // The initialiser of a 2 x 3 array of the structure in one of its forms,
  // with the values it gives in `values` (the rest stay 0).
  std::string array_initialiser(InitForm form, std::vector<int64_t>& values) {
    std::string out = "{";
    switch (form) {
      case InitForm::Full:
      case InitForm::Partial:
        for (int row = 0; row < 2; ++row) {
          int elements = form == InitForm::Full ? 3 : pick(0, 3);
          out += row ? ", {" : "{";
          // A row without chosen elements still needs something between its braces in C before
          // C23; {0} leaves the whole row zero, which is what `values` already holds.
          if (elements == 0) out += "{0}";
          for (int col = 0; col < elements; ++col) {
            int members = form == InitForm::Full ? kFields : pick(1, kFields);
            out += col ? ", {" : "{";
            for (int m = 0; m < members; ++m)
              out += (m ? ", " : "") + value_text((row * 3 + col) * kFields + m, values);
            out += "}";
          }
          out += "}";
        }
        break;
      case InitForm::Flat: {
        // Without inner braces C fills members in layout order, so the i-th value belongs to slot
        // i and the remaining ones up to 18 are zero.
        int given = pick(1, 2 * 3 * kFields);
        for (int i = 0; i < given; ++i) out += (i ? ", " : "") + value_text(i, values);
        break;
      }
      case InitForm::Rows:
        for (int row = 0; row < 2; ++row) {
          int given = pick(1, 3 * kFields);
          out += row ? ", {" : "{";
          // A row is filled in order across its elements, up to 9 values, and the second row
          // starts at slot 9 however few the first one gave.
          for (int i = 0; i < given; ++i) out += (i ? ", " : "") + value_text(row * 3 * kFields + i, values);
          out += "}";
        }
        break;
    }
    return out + "}";
  }

  // --- one-member structures and unions

  void make_one_member_types() {
    static const T kMembers[] = {T::SChar, T::UChar, T::Int, T::UInt, T::Long, T::ULong};
    int types = pick(1, 3);
    // A const member is possible because these arrays get their values from the initialiser and
    // are afterwards only read, by check_one_members().
    for (int i = 0; i < types; ++i) oneTypes_.push_back(OneMemberType{chance(50), chance(25), kMembers[pick(0, 5)]});
  }

  // main's arrays of them: two or three dimensions of 1 to 3, in one of the
  // initialiser forms.
  void make_one_member_locals(Function& f) {
    int arrays = pick(1, 3);
    for (int i = 0; i < arrays; ++i) {
      OneMemberLocal l;
      l.var = std::make_unique<Var>(Var{"om" + std::to_string(i), T::Int});
      l.var->oneType = pick(0, int(oneTypes_.size()) - 1);
      int rank = pick(2, 3);
      // Two dimensions go up to 3 and three up to 2, which keeps an array to at most 9 elements.
      for (int d = 0; d < rank; ++d) l.var->dims.push_back(pick(1, rank == 2 ? 3 : 2));
      const int n = slots_of(l.var.get());
      l.values.assign(size_t(n), 0);
      l.fromGlobal.assign(size_t(n), nullptr);
      const T t = oneTypes_[size_t(l.var->oneType)].member;
      // One element's value: a constant, or (in the form that reads them) a global.
      const bool fromGlobals = chance(25);
      // Returns the text of element k and records where its value comes from: a number in l.values
      // or a global in l.fromGlobal. Elements this is not called for keep 0 and null, matching C's
      // zero filling.
      auto element = [&](int k) {
        if (fromGlobals && chance(60)) {
          const Var* g = globals_[size_t(pick(0, 3))].get();
          l.fromGlobal[size_t(k)] = g;
          return "(" + std::string(info(t).name) + ")" + g->name;
        }
        l.values[size_t(k)] = random_value(t);
        return literal(*constant(t, l.values[size_t(k)]));
      };
      const std::vector<int>& dims = l.var->dims;
      const int form = pick(0, 2);  // 0 every brace, 1 elements left out, 2 inner braces left out
      if (form == 2) {
        int given = pick(1, n);
        l.init = "{";
        for (int k = 0; k < given; ++k) l.init += (k ? ", " : "") + element(k);
        l.init += "}";
      } else {
        // The braces of each dimension, then of the element.
        std::function<std::string(size_t, int)> level = [&](size_t d, int first) {
          if (d == dims.size()) return "{" + element(first) + "}";
          int stride = 1;
          for (size_t k = d + 1; k < dims.size(); ++k) stride *= dims[k];
          // Elements are left out only in the last dimension, and at least one is given, so no
          // pair of braces is empty.
          int count = form == 1 && d + 1 == dims.size() ? pick(1, dims[d]) : dims[d];
          std::string out = "{";
          for (int k = 0; k < count; ++k) out += (k ? ", " : "") + level(d + 1, first + k * stride);
          return out + "}";
        };
        l.init = level(0, 0);
      }
      f.oneMembers.push_back(std::move(l));
    }
  }

  // Checks of every element of main's one-member arrays.
  void check_one_members(Function& f) {
    for (const OneMemberLocal& l : f.oneMembers) {
      const int n = slots_of(l.var.get());
      for (int k = 0; k < n; ++k) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Element;
        e->var = l.var.get();
        e->type = oneTypes_[size_t(l.var->oneType)].member;
        int rest = k;
        e->at.assign(l.var->dims.size(), 0);
        // Splits the flat number into indexes from the last dimension back. With dimensions 2 and
        // 3, k = 5 gives 5 % 3 = 2 and then 1, so [1][2]; eval() puts them together again the same
        // way. The test decrements d before use, as a size_t cannot go below 0.
        for (size_t d = l.var->dims.size(); d-- > 0;) {
          e->at[d] = rest % l.var->dims[d];
          rest /= l.var->dims[d];
        }
        auto s = std::make_unique<Stmt>();
        s->kind = Stmt::Check;
        s->e = std::move(e);
        f.body.push_back(std::move(s));
      }
    }
  }

  // For a single structure the row and column are ignored and no index operands are made; print()
  // and member_slot() look at rows to know that.
  std::unique_ptr<Expr> member(const Var* v, int row, int col, int field) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Member;
    e->var = v;
    e->field = field;
    e->type = fieldType_[field];
    if (v->rows) {
      e->a = constant(T::Int, row);
      e->b = constant(T::Int, col);
    }
    return e;
  }

  // An index below n: a constant, or a value masked to 0 or 1 (a leaf of
  // the integer code, so that indexes do not nest).
  std::unique_ptr<Expr> index_below(int n) {
    // The masked form yields 0 or 1, so n has to be at least 2. In a dimension of 3 the last index
    // is thus reached only by a constant.
    if (chance(50)) return constant(T::Int, pick(0, n - 1));
    bool saved = shapes_;
    // With shapes_ on, leaf() could choose a structure member, which would ask for indexes again.
    // The old value is put back right after the draw.
    shapes_ = false;
    auto e = leaf();
    shapes_ = saved;
    return bin(Op::And, std::move(e), constant(T::Int, 1));
  }

  // The structures this function may read, and those it may write.
  std::vector<const Var*> records(bool writable) {
    std::vector<const Var*> c;
    for (const RecordLocal& r : current_->records) c.push_back(r.var.get());
    // A helper may read the global array but not write it, which keeps calls free of outside
    // effects.
    if (!writable || !helper_) c.push_back(recordGlobal_);
    return c;
  }

  std::unique_ptr<Expr> shape_leaf() {
    int k = pick(0, 2);
    if (k == 0 && !current_->pointers.empty()) {
      const Var* p = current_->pointers[size_t(pick(0, int(current_->pointers.size()) - 1))].get();
      // Reading *p is the same as reading the scalar behind it, so an excluded scalar is refused
      // here too. On null, leaf() goes on to its ordinary choices.
      if (p->target == excluded_) return nullptr;
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Deref;
      e->var = p;
      e->type = p->type;
      return e;
    }
    std::vector<const Var*> c = records(false);
    const Var* v = c[size_t(pick(0, int(c.size()) - 1))];
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Member;
    e->var = v;
    e->field = pick(0, kFields - 1);
    e->type = fieldType_[e->field];
    if (v->rows) {
      e->a = index_below(v->rows);
      e->b = index_below(v->cols);
    }
    return e;
  }

  // One statement on structures or pointers: a compound assignment through a pointer, a copy of a
  // whole structure, a store to a member, or in main a comma check. Helpers do not draw the last
  // because it changes chk.
  std::unique_ptr<Stmt> shape_statement() {
    auto s = std::make_unique<Stmt>();
    int k = pick(0, helper_ ? 2 : 3);
    if (k == 0 && !current_->pointers.empty()) {
      s->kind = Stmt::PointerOpAssign;
      s->var = current_->pointers[size_t(pick(0, int(current_->pointers.size()) - 1))].get();
      // Draws from Add to Shr. Division and shift get a right operand of limited range, since an
      // arbitrary one could be zero or exceed the width.
      s->op = Op(pick(0, 9));
      s->e = s->op == Op::Div || s->op == Op::Rem   ? safe_divisor()
             : s->op == Op::Shl || s->op == Op::Shr ? shift_count()
                                                    : expr(2);
      return s;
    }
    if (k == 1) {
      std::vector<const Var*> to = records(true), from = records(false);
      s->kind = Stmt::Copy;
      s->var = to[size_t(pick(0, int(to.size()) - 1))];
      s->from = from[size_t(pick(0, int(from.size()) - 1))];
      if (s->var->rows) {
        s->index = index_below(s->var->rows);
        s->index2 = index_below(s->var->cols);
      }
      if (s->from->rows) {
        s->index3 = index_below(s->from->rows);
        s->index4 = index_below(s->from->cols);
      }
      return s;
    }
    // A draw that needs a pointer falls through to the member store when the function has none.
    if (k == 3 && !current_->pointers.empty()) return comma_check();
    std::vector<const Var*> to = records(true);
    s->kind = Stmt::MemberStore;
    s->var = to[size_t(pick(0, int(to.size()) - 1))];
    s->field = pick(0, kFields - 1);
    if (s->var->rows) {
      s->index = index_below(s->var->rows);
      s->index2 = index_below(s->var->cols);
    }
    s->e = expr(2);
    return s;
  }

  // chk folds (((*p op= e1, e2) > n) >= e3): e1 is read before the store and
  // e2 after the comma, while e3 is unsequenced with the store, so it reads
  // neither p's scalar nor anything a call could reach.
  std::unique_ptr<Stmt> comma_check() {
    const Var* p = current_->pointers[size_t(pick(0, int(current_->pointers.size()) - 1))].get();
    auto c = std::make_unique<Expr>();
    c->kind = Expr::Comma;
    c->var = p;
    c->op = Op(pick(0, 9));
    c->a = c->op == Op::Div || c->op == Op::Rem   ? safe_divisor()
           : c->op == Op::Shl || c->op == Op::Shr ? shift_count()
                                                  : expr(1);
    c->b = expr(1);
    // A comma expression has the type and value of its right operand, so the type is read here,
    // before c is moved into the comparison.
    c->type = c->b->type;
    auto inner = bin(Op(pick(int(Op::Lt), int(Op::Ne))), std::move(c), constant(T::Int, pick(-2, 12)));
    // In force only while the right operand is built. A call is ruled out because helpers may read
    // globals, and p may point to one. Both must be reset, or later expressions would stay
    // restricted.
    excluded_ = p->target;
    noCalls_ = true;
    auto right = expr(1);
    excluded_ = nullptr;
    noCalls_ = false;
    auto s = std::make_unique<Stmt>();
    s->kind = Stmt::Check;
    s->e = bin(Op(pick(int(Op::Lt), int(Op::Ne))), std::move(inner), std::move(right));
    return s;
  }

  // Builds one function in the order the generated code runs: starting values, random statements,
  // then in main the checks that feed chk. current_ and helper_ are set early because the
  // expression and statement makers consult them.
  void make_function(bool isMain) {
    auto f = std::make_unique<Function>();
    f->name = isMain ? "main" : "f" + std::to_string(functions_.size());
    f->result = isMain ? T::Int : any_type();
    if (shapes_ && !isMain && chance(50)) f->resultQualifier = chance(70) ? "const " : "volatile ";
    current_ = f.get();
    // Helpers change nothing but their own variables, so the order in which
    // C leaves calls and operands unsequenced cannot matter.
    helper_ = !isMain;
    // The set belongs to the function being built; the counters of finished functions are no
    // longer candidates for target().
    counterVars_.clear();
    if (!isMain) {
      int n = pick(1, 3);
      for (int i = 0; i < n; ++i) f->params.push_back(std::make_unique<Var>(Var{"p" + std::to_string(i), any_type()}));
    }
    int n = pick(2, 5);
    for (int i = 0; i < n; ++i) f->locals.push_back(std::make_unique<Var>(Var{"l" + std::to_string(i), any_type()}));
    // The array has to be the last local, since array_local() takes the back of the list;
    // counter() preserves this. Its size is a power of two so that a mask can bound an index.
    f->locals.push_back(std::make_unique<Var>(Var{"la", T::Int, 4}));
    loopDepth_ = 0;
    counters_ = 0;
    // Every local starts at 0 (none is read before it is set), then takes
    // a value of its own, the array element by element.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& l : f->locals) {
        for (int i = 0; i < (l->size ? l->size : 1); ++i) {
          auto s = std::make_unique<Stmt>();
          s->kind = l->size ? Stmt::Store : Stmt::Assign;
          s->var = l.get();
          if (l->size) s->index = constant(T::Int, i);
          // The zeros of the first pass cover all locals before the second evaluates an
          // expression, which may read a local that gets its own value later.
          s->e = pass == 0 ? constant(T::Int, 0) : expr(1);
          f->body.push_back(std::move(s));
        }
      }
    }
    // After the starting values, so those expressions find no local structures or pointers to use,
    // and before the statements, which need them.
    if (shapes_) make_shape_locals(*f);
    if (oneMember_ && isMain) make_one_member_locals(*f);
    int count = small_ ? (isMain ? pick(3, 6) : pick(1, 3)) : isMain ? pick(6, 12) : pick(2, 5);
    for (int i = 0; i < count; ++i) f->body.push_back(statement(isMain ? 3 : 2));
    // Loop counters start at 0, so none is read before it is set.
    for (auto& l : f->locals) {
      const Var* v = l.get();
      if (!counterVars_.count(v)) continue;
      auto s = std::make_unique<Stmt>();
      s->kind = Stmt::Assign;
      s->var = v;
      s->e = constant(T::Int, 0);
      // Inserted at the front because leaf() may read a counter outside its loop, even one whose
      // loop sits in a branch that was not taken. The counters made further down are set by their
      // own loops before use.
      f->body.insert(f->body.begin(), std::move(s));
    }
    // Fold every local into the checksum, so all of them count.
    for (auto& l : f->locals) {
      // Helpers must not touch chk, and the array is not added as a whole; its elements count
      // where an expression has read them.
      if (l->size || helper_) continue;
      auto s = std::make_unique<Stmt>();
      s->kind = Stmt::Check;
      s->e = read(l.get());
      f->body.push_back(std::move(s));
    }
    if (isMain) check_one_members(*f);
    // And every member of main's structures and of the global array, an
    // array's elements in loops over its rows and columns.
    if (shapes_ && !helper_) {
      std::vector<const Var*> all;
      for (const RecordLocal& r : f->records) all.push_back(r.var.get());
      all.push_back(recordGlobal_);
      for (const Var* v : all) {
        // New counters keep these loops apart from the random ones. They are created after the
        // locals were folded, so they do not enter chk themselves.
        const Var* row = v->rows ? counter() : nullptr;
        const Var* col = v->rows ? counter() : nullptr;
        std::vector<std::unique_ptr<Stmt>> checks;
        for (int k = 0; k < kFields; ++k) {
          auto s = std::make_unique<Stmt>();
          s->kind = Stmt::Check;
          s->e = member(v, 0, 0, k);
          // For an array the constant indexes given to member() are replaced by reads of the
          // counters, and one statement per member then covers all elements through the loops.
          if (v->rows) {
            s->e->a = read(row);
            s->e->b = read(col);
          }
          checks.push_back(std::move(s));
        }
        if (!v->rows) {
          for (auto& c : checks) f->body.push_back(std::move(c));
          continue;
        }
        auto inner = std::make_unique<Stmt>();
        inner->kind = Stmt::For;
        inner->var = col;
        inner->count = v->cols;
        inner->body = std::move(checks);
        auto outer = std::make_unique<Stmt>();
        outer->kind = Stmt::For;
        outer->var = row;
        outer->count = v->rows;
        outer->body.push_back(std::move(inner));
        f->body.push_back(std::move(outer));
      }
    }
    if (isMain) {
      auto r = std::make_unique<Expr>();
      r->kind = Expr::Cast;
      r->type = T::Int;
      // The mask leaves 23 bits, so the value is never negative in a 24-bit int and the cast keeps
      // it. The full 32 bits of chk are reported separately as the checksum.
      r->a = bin(Op::And, read(chk_), constant(T::ULong, 0x7fffff));
      f->ret = std::move(r);
    } else {
      f->ret = expr(small_ ? 2 : 3);
    }
    // Last, so that the function's own body could not find it as something to call.
    functions_.push_back(std::move(f));
  }

  // --- statements

  std::unique_ptr<Stmt> statement(int depth) {
    if (shapes_ && chance(35)) return shape_statement();
    auto s = std::make_unique<Stmt>();
    int k = pick(0, depth > 0 ? 9 : 4);
    switch (k) {
      case 0:
      case 1:
        s->kind = Stmt::Assign;
        s->var = target();
        s->e = expr(small_ ? 2 : 3);
        break;
      case 2:
        s->kind = Stmt::OpAssign;
        s->var = target();
        s->op = Op(pick(0, 9));
        s->e = s->op == Op::Div || s->op == Op::Rem   ? safe_divisor()
               : s->op == Op::Shl || s->op == Op::Shr ? shift_count()
                                                      : expr(2);
        break;
      case 3:
        s->kind = Stmt::Store;
        s->var = chance(50) && !helper_ ? array_global() : array_local();
        // The sizes are 8 and 4, so masking with size - 1 gives a valid index for a negative value
        // as well: -1 & 7 is 7.
        s->index = bin(Op::And, expr(2), constant(T::Int, s->var->size - 1));
        s->e = expr(2);
        break;
      case 4:
        s->kind = helper_ ? Stmt::Assign : Stmt::Check;
        // A helper assigns to one of its own variables where main would update chk.
        if (helper_) s->var = target();
        s->e = expr(small_ ? 2 : 3);
        break;
      case 5:
        s->kind = Stmt::If;
        s->e = condition();
        fill(s->body, depth - 1, pick(1, 3));
        if (chance(60)) fill(s->other, depth - 1, pick(1, 3));
        break;
      case 6:
      case 7:
      case 8: {
        // At most two loops nest, so with counts up to 4 a body runs at most 16 times per entry. A
        // third one becomes a simple statement.
        if (loopDepth_ >= 2) return statement(0);
        s->kind = k == 6 ? Stmt::For : k == 7 ? Stmt::While : Stmt::Do;
        s->count = pick(0, 4);
        // A do loop decrements before it tests for 0. From 0 the counter would go to -1 and miss
        // the end.
        if (s->kind == Stmt::Do && s->count == 0) s->count = 1;
        // Made before the body is filled, so the body can read the counter; being in counterVars_,
        // it is not offered for assignment.
        s->var = counter();
        ++loopDepth_;
        fill(s->body, depth - 1, pick(1, 3));
        --loopDepth_;
        break;
      }
      default:
        s->kind = Stmt::Switch;
        s->e = expr(2);
        s->cases.resize(size_t(pick(2, 4)));
        for (auto& c : s->cases) fill(c, depth - 1, pick(0, 2));
        break;
    }
    return s;
  }

  void fill(std::vector<std::unique_ptr<Stmt>>& out, int depth, int n) {
    for (int i = 0; i < n; ++i) out.push_back(statement(depth));
  }

  // A variable statements may assign (never a loop counter).
  const Var* target() {
    // Scalar locals and parameters, and in main the four scalar globals. chk is left out, so only
    // Check statements change it.
    std::vector<const Var*> c;
    for (auto& l : current_->locals)
      if (!l->size && !counterVars_.count(l.get())) c.push_back(l.get());
    for (auto& p : current_->params) c.push_back(p.get());
    if (!helper_)
      for (int i = 0; i < 4; ++i) c.push_back(globals_[size_t(i)].get());
    return c[size_t(pick(0, int(c.size()) - 1))];
  }

  const Var* array_global() { return globals_[4].get(); }
  const Var* array_local() { return current_->locals.back().get(); }

  // Adds an int local named i0, i1 and so on, and marks it as a counter. The swap puts the array
  // back at the end: l0, l1, la with i0 added becomes l0, l1, i0, la.
  const Var* counter() {
    auto v = std::make_unique<Var>(Var{"i" + std::to_string(counters_++), T::Int});
    const Var* p = v.get();
    counterVars_.insert(p);
    current_->locals.push_back(std::move(v));
    // Counters are declared after the array: keep la last among locals with
    // elements only by name; its position does not matter elsewhere.
    std::swap(current_->locals[current_->locals.size() - 1], current_->locals[current_->locals.size() - 2]);
    return p;
  }

  // --- expressions

  std::unique_ptr<Expr> constant(T t, int64_t v) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Const;
    e->type = t;
    e->value = wrap(v, t);
    // No literal of its own type writes the most negative value.
    if (info(t).isSigned && e->value == -(int64_t(1) << (info(t).width - 1))) e->value += 1;
    return e;
  }

  std::unique_ptr<Expr> read(const Var* v) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Read;
    e->type = v->type;
    e->var = v;
    return e;
  }

  // Sets the result type by C's rules: a shift has the promoted type of its left operand alone,
  // comparisons and logical operators give int, the rest the common type. The types are read
  // before a and b are moved away.
  std::unique_ptr<Expr> bin(Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Bin;
    e->op = op;
    if (op == Op::Shl || op == Op::Shr) e->type = promote(a->type);
    else if (int(op) >= int(Op::Lt)) e->type = T::Int;
    else e->type = usual(a->type, b->type);
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
  }

  // (e & 15) + 1: a divisor from 1 to 16.
  std::unique_ptr<Expr> safe_divisor() {
    // Masking makes a negative value of e harmless too. A divisor above 0 rules out division by
    // zero and also the overflow of the most negative value divided by -1.
    return bin(Op::Add, bin(Op::And, expr(2), constant(T::Int, 15)), constant(T::Int, 1));
  }
  // From 0 to 7, below the 24 bits of the narrowest promoted type, so the shift is defined for
  // each left operand.
  std::unique_ptr<Expr> shift_count() { return bin(Op::And, expr(1), constant(T::Int, 7)); }

  std::unique_ptr<Expr> condition() {
    Op op = Op(pick(int(Op::Lt), int(Op::LogOr)));
    return bin(op, expr(2), expr(2));
  }

  // An operand without depth of its own: a constant, a parameter, a scalar or an array element.
  // What it reads must respect excluded_, though only scalars need the test because pointers do
  // not target arrays or structures.
  std::unique_ptr<Expr> leaf() {
    if (shapes_ && chance(25)) {
      if (std::unique_ptr<Expr> e = shape_leaf()) return e;
    }
    int k = pick(0, 9);
    if (k < 3) return constant(any_type(), random_value(T::Long));
    if (k < 5 && !current_->params.empty()) {
      const Var* p = current_->params[size_t(pick(0, int(current_->params.size()) - 1))].get();
      if (p != excluded_) return read(p);
      return constant(T::Int, 1);
    }
    if (k < 8) {
      std::vector<const Var*> c;
      // Loop counters are allowed here, unlike in target(). The list cannot be empty: at most one
      // of the four globals is excluded.
      for (auto& l : current_->locals)
        if (!l->size && l.get() != excluded_) c.push_back(l.get());
      for (int i = 0; i < 4; ++i)
        if (globals_[size_t(i)].get() != excluded_) c.push_back(globals_[size_t(i)].get());
      return read(c[size_t(pick(0, int(c.size()) - 1))]);
    }
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Index;
    e->var = chance(50) ? array_global() : array_local();
    e->type = T::Int;
    // The index may itself be a leaf, and so another array element. The mask by the array's own
    // size brings it into range, so a constant 6 into the local array of 4 becomes 2.
    e->a = bin(Op::And, chance(50) ? leaf() : constant(T::Int, pick(0, 7)), constant(T::Int, e->var->size - 1));
    return e;
  }

  // Each level passes on depth - 1 and at 0 a leaf is taken, which bounds the tree. A quarter of
  // the draws stop early, so sizes vary. Draws 7 to 12 go to the plain binary operator at the end.
  std::unique_ptr<Expr> expr(int depth) {
    if (depth <= 0 || chance(25)) return leaf();
    int k = pick(0, 12);
    auto e = std::make_unique<Expr>();
    switch (k) {
      case 0:
        e->kind = pick(0, 2) == 0 ? Expr::Not : chance(50) ? Expr::Neg : Expr::Compl;
        e->a = expr(depth - 1);
        e->type = e->kind == Expr::Not ? T::Int : promote(e->a->type);
        return e;
      case 1:
        e->kind = Expr::Cast;
        e->type = any_type();
        e->a = expr(depth - 1);
        return e;
      case 2:
        e->kind = Expr::Cond;
        e->a = condition();
        e->b = expr(depth - 1);
        e->c = expr(depth - 1);
        e->type = usual(e->b->type, e->c->type);
        return e;
      case 3:
        // Without a finished function, or while calls are barred, the draw turns into a binary
        // operator.
        if (functions_.empty() || noCalls_) break;
        e->kind = Expr::Call;
        e->func = pick(0, int(functions_.size()) - 1);
        e->type = functions_[size_t(e->func)]->result;
        for (size_t i = 0; i < functions_[size_t(e->func)]->params.size(); ++i) {
          // Arguments in a, b, c by position.
          auto arg = expr(depth - 1);
          if (i == 0) e->a = std::move(arg);
          if (i == 1) e->b = std::move(arg);
          if (i == 2) e->c = std::move(arg);
        }
        return e;
      case 4: return bin(Op::Div, expr(depth - 1), safe_divisor());
      case 5: return bin(Op::Rem, expr(depth - 1), safe_divisor());
      case 6: return bin(chance(50) ? Op::Shl : Op::Shr, expr(depth - 1), shift_count());
      default: break;
    }
    Op op = Op(pick(0, 17));
    // The right operand here is unrestricted, so operators that need a bounded one are replaced.
    // They are made by cases 4 to 6.
    if (op == Op::Div || op == Op::Rem || op == Op::Shl || op == Op::Shr) op = Op::Xor;
    return bin(op, expr(depth - 1), expr(depth - 1));
  }

  // --- printing

  std::string literal(const Expr& e) {
    const TypeInfo& i = info(e.type);
    int64_t v = e.value;
    std::string digits = std::to_string(v < 0 ? -v : v);
    std::string text;
    switch (e.type) {
      case T::Int: text = digits; break;
      case T::UInt: text = digits + "u"; break;
      case T::Long: text = digits + "L"; break;
      case T::ULong: text = digits + "UL"; break;
      default: return "((" + std::string(i.name) + ")" + (v < 0 ? "-" : "") + digits + ")";
    }
    return v < 0 ? "(-" + text + ")" : text;
  }

  // Operators are put in parentheses, so the text has the tree's structure without regard to
  // precedence. What has none is a name, a literal or a postfix form, to which a cast in front
  // applies as a whole.
  std::string print(const Expr& e) {
    switch (e.kind) {
      case Expr::Const: return literal(e);
      case Expr::Read: return e.var->name;
      case Expr::Index: return e.var->name + "[" + print(*e.a) + "]";
      case Expr::Neg: return "(-" + print(*e.a) + ")";
      case Expr::Compl: return "(~" + print(*e.a) + ")";
      case Expr::Not: return "(!" + print(*e.a) + ")";
      case Expr::Bin: return "(" + print(*e.a) + " " + op_text(e.op) + " " + print(*e.b) + ")";
      case Expr::Cond: return "(" + print(*e.a) + " ? " + print(*e.b) + " : " + print(*e.c) + ")";
      case Expr::Cast: return "((" + std::string(info(e.type).name) + ")" + print(*e.a) + ")";
      case Expr::Call: {
        std::string s = functions_[size_t(e.func)]->name + "(";
        const Expr* args[] = {e.a.get(), e.b.get(), e.c.get()};
        for (size_t i = 0; i < functions_[size_t(e.func)]->params.size(); ++i) s += (i ? ", " : "") + print(*args[i]);
        return s + ")";
      }
      case Expr::Element: {
        std::string out = e.var->name;
        for (int k : e.at) out += "[" + std::to_string(k) + "]";
        return out + ".f0";
      }
      case Expr::Member:
        return e.var->name + (e.var->rows ? "[" + print(*e.a) + "][" + print(*e.b) + "]" : "") + ".m" +
               std::to_string(e.field);
      case Expr::Deref: return "(*" + e.var->name + ")";
      case Expr::Comma: return "(*" + e.var->name + " " + op_text(e.op) + "= " + print(*e.a) + ", " + print(*e.b) + ")";
    }
    return "?";
  }

  // The text of a whole structure, an array element or a single variable; the indexes are null for
  // the latter and are not touched.
  std::string element(const Var* v, const std::unique_ptr<Expr>& row, const std::unique_ptr<Expr>& col) {
    return v->name + (v->rows ? "[" + print(*row) + "][" + print(*col) + "]" : "");
  }

  // Appends the statement as C, nested ones two columns further in. Loops are spelled in three
  // ways, but each leaves its counter at the value run() does, which matters because later
  // expressions may read it.
  void print(const Stmt& s, std::string& out, int indent) {
    std::string pad(size_t(indent), ' ');
    switch (s.kind) {
      case Stmt::Assign: out += pad + s.var->name + " = " + print(*s.e) + ";\n"; break;
      case Stmt::OpAssign: out += pad + s.var->name + " " + op_text(s.op) + "= " + print(*s.e) + ";\n"; break;
      case Stmt::Store: out += pad + s.var->name + "[" + print(*s.index) + "] = " + print(*s.e) + ";\n"; break;
      case Stmt::Check: out += pad + "chk = chk * 31UL + (unsigned long)" + print(*s.e) + ";\n"; break;
      case Stmt::If:
        out += pad + "if (" + print(*s.e) + ") {\n";
        for (auto& b : s.body) print(*b, out, indent + 2);
        if (!s.other.empty()) {
          out += pad + "} else {\n";
          for (auto& b : s.other) print(*b, out, indent + 2);
        }
        out += pad + "}\n";
        break;
      case Stmt::For:
        out += pad + "for (" + s.var->name + " = 0; " + s.var->name + " < " + std::to_string(s.count) + "; " +
               s.var->name + "++) {\n";
        for (auto& b : s.body) print(*b, out, indent + 2);
        out += pad + "}\n";
        break;
      case Stmt::While:
        out += pad + s.var->name + " = " + std::to_string(s.count) + ";\n";
        out += pad + "while (" + s.var->name + " > 0) {\n";
        for (auto& b : s.body) print(*b, out, indent + 2);
        out += pad + "  " + s.var->name + " = " + s.var->name + " - 1;\n" + pad + "}\n";
        break;
      case Stmt::Do:
        out += pad + s.var->name + " = " + std::to_string(s.count) + ";\n";
        out += pad + "do {\n";
        for (auto& b : s.body) print(*b, out, indent + 2);
        out += pad + "  --" + s.var->name + ";\n" + pad + "} while (" + s.var->name + " != 0);\n";
        break;
      case Stmt::Switch:
        // The mask limits the selector to the number of entries: with 4 of them it is 3, values 0
        // to 2 have their case and 3 goes to default. run() uses the same mask.
        out += pad + "switch (" + print(*s.e) + " & " + std::to_string(s.cases.size() - 1) + ") {\n";
        for (size_t c = 0; c < s.cases.size(); ++c) {
          out += pad + (c + 1 == s.cases.size() ? "default:\n" : "case " + std::to_string(c) + ":\n");
          for (auto& b : s.cases[c]) print(*b, out, indent + 2);
          out += pad + "  break;\n";
        }
        out += pad + "}\n";
        break;
      case Stmt::Block: break;
      case Stmt::MemberStore:
        out += pad + element(s.var, s.index, s.index2) + ".m" + std::to_string(s.field) + " = " + print(*s.e) + ";\n";
        break;
      case Stmt::PointerOpAssign:
        out += pad + "*" + s.var->name + " " + op_text(s.op) + "= " + print(*s.e) + ";\n";
        break;
      case Stmt::Copy:
        out += pad + element(s.var, s.index, s.index2) + " = " + element(s.from, s.index3, s.index4) + ";\n";
        break;
    }
  }

  // Writes the whole program, types first, then globals and functions. Functions appear in the
  // order they were made, so a helper is defined before its callers and no prototypes are needed.
  std::string print() {
    std::string out = "/* generated */\n";
    if (shapes_) {
      out += "struct S {";
      for (int k = 0; k < kFields; ++k)
        out += std::string(" ") + info(fieldType_[k]).name + " m" + std::to_string(k) + ";";
      out += " };\n";
    }
    for (size_t i = 0; i < oneTypes_.size(); ++i)
      out += std::string(oneTypes_[i].isUnion ? "union" : "struct") + " O" + std::to_string(i) + " { " +
             (oneTypes_[i].isConst ? "const " : "") + info(oneTypes_[i].member).name + " f0; };\n";
    for (size_t i = 0; i < 4; ++i) {
      const Var& g = *globals_[i];
      // constant() does not alter these values, because random_value() has already wrapped them
      // and avoided the most negative one.
      out += std::string(info(g.type).name) + " " + g.name + " = " + literal(*constant(g.type, globalInit_[i].second)) +
             ";\n";
    }
    out += "int ga[8] = {";
    for (int i = 0; i < 8; ++i) out += (i ? ", " : "") + literal(*constant(T::Int, globalInit_[size_t(4 + i)].second));
    out += "};\nunsigned long chk = 7;\n";
    if (shapes_) {
      out += "struct S gsa[2][3] = {";
      int base = slots_.at(recordGlobal_);
      for (int row = 0; row < 2; ++row) {
        out += row ? ", {" : "{";
        for (int col = 0; col < 3; ++col) {
          out += col ? ", {" : "{";
          for (int k = 0; k < kFields; ++k) {
            int slot = (row * 3 + col) * kFields + k;
            int64_t v = 0;
            // Looked up by slot, not position, since the structure's values follow those of the
            // other globals in the list.
            for (auto& [at, value] : globalInit_)
              if (at == base + slot) v = value;
            out += (k ? ", " : "") + literal(*constant(fieldType_[k], v));
          }
          out += "}";
        }
        out += "}";
      }
      out += "};\n";
    }
    out += "\n";
    for (auto& f : functions_) {
      out += std::string(f->name == "main" ? "" : "static ") + f->resultQualifier + info(f->result).name + " " +
             f->name + "(";
      for (size_t i = 0; i < f->params.size(); ++i)
        out += (i ? ", " : "") + std::string(info(f->params[i]->type).name) + " " + f->params[i]->name;
      if (f->params.empty()) out += "void";
      out += ")\n{\n";
      for (auto& l : f->locals)
        out += "  " + std::string(info(l->type).name) + " " + l->name +
               (l->size ? "[" + std::to_string(l->size) + "]" : "") + ";\n";
      for (const RecordLocal& r : f->records) {
        if (r.copyOf)
          out += "  struct S " + r.var->name + " = " + r.copyOf->name + "[" + std::to_string(r.copyRow) + "][" +
                 std::to_string(r.copyCol) + "];\n";
        else out += "  struct S " + r.var->name + "[2][3] = " + r.init + ";\n";
      }
      for (const OneMemberLocal& l : f->oneMembers) {
        const OneMemberType& t = oneTypes_[size_t(l.var->oneType)];
        out += std::string("  ") + (t.isUnion ? "union" : "struct") + " O" + std::to_string(l.var->oneType) + " " +
               l.var->name;
        for (int d : l.var->dims) out += "[" + std::to_string(d) + "]";
        out += " = " + l.init + ";\n";
      }
      for (auto& p : f->pointers)
        out += "  " + std::string(info(p->type).name) + " *" + p->name + " = &" + p->target->name + ";\n";
      for (auto& s : f->body) print(*s, out, 2);
      out += "  return " + print(*f->ret) + ";\n}\n\n";
    }
    return out;
  }

  // --- evaluation

  int64_t& place(const Var* v, int64_t index = 0) {
    for (auto& g : globals_)
      if (g.get() == v) return values_[size_t(slot(v) + index)];
    return values_[size_t(frameBase_ + frameSlot_.at(v) + index)];
  }

  // Computes an expression on the host. The result lies in the range of e.type, which the parent's
  // conversions assume. Apart from Comma, no kind changes a variable of the calling function or a
  // global.
  int64_t eval(const Expr& e) {
    switch (e.kind) {
      case Expr::Const: return e.value;
      case Expr::Read: return place(e.var);
      case Expr::Index: return place(e.var, eval(*e.a));
      // The operand needs no conversion first, as promotion keeps its value; the wrap to the
      // promoted type does the rest. For an unsigned int, -1 becomes 16777215.
      case Expr::Neg: return wrap(-eval(*e.a), e.type);
      case Expr::Compl: return wrap(~eval(*e.a), e.type);
      case Expr::Not: return eval(*e.a) == 0;
      case Expr::Cast: return wrap(eval(*e.a), e.type);
      case Expr::Cond: return wrap(eval(*e.a) ? eval(*e.b) : eval(*e.c), e.type);
      case Expr::Call: {
        Function& f = *functions_[size_t(e.func)];
        std::vector<int64_t> args;
        const Expr* a[] = {e.a.get(), e.b.get(), e.c.get()};
        // An argument is converted to the parameter's type, as C does for a function with a
        // prototype.
        for (size_t i = 0; i < f.params.size(); ++i) args.push_back(wrap(eval(*a[i]), f.params[i]->type));
        return call(f, args);
      }
      case Expr::Member: return place(e.var, member_slot(e.var, e.a.get(), e.b.get(), e.field));
      case Expr::Element: {
        int64_t k = 0;
        // With dimensions 2 and 3, [1][2] gives k = 1 after the first step and 1 * 3 + 2 = 5 after
        // the second.
        for (size_t d = 0; d < e.at.size(); ++d) k = k * e.var->dims[d] + e.at[d];
        return place(e.var, k);
      }
      // A pointer's target is a variable of the same function or a global, so the current frame is
      // the right one to look in.
      case Expr::Deref: return place(e.var->target);
      case Expr::Comma: {
        const Var* t = e.var->target;
        // The value is computed first, then stored, and only then is b evaluated: the comma is a
        // sequence point, so b sees the new value of *p.
        int64_t y = eval(*e.a);
        place(t) = wrap(apply(e.op, place(t), t->type, y, e.a->type), t->type);
        return eval(*e.b);
      }
      case Expr::Bin: break;
    }
    // Handled before both operands are evaluated below, so the right one is skipped when the left
    // decides, as in C.
    if (e.op == Op::LogAnd) return eval(*e.a) && eval(*e.b);
    if (e.op == Op::LogOr) return eval(*e.a) || eval(*e.b);
    int64_t x = eval(*e.a), y = eval(*e.b);
    return apply(e.op, x, e.a->type, y, e.b->type);
  }

  // x op y with C's conversions; the result in the operation's type.
  static int64_t apply(Op op, int64_t x, T tx, int64_t y, T ty) {
    // The count keeps its own type and does not widen the result. Shifting left as unsigned avoids
    // undefined behaviour on the host for a negative x; a right shift of a signed value copies the
    // sign, so -16 >> 2 is -4.
    if (op == Op::Shl || op == Op::Shr) {
      T t = promote(tx);
      x = wrap(x, t);
      if (op == Op::Shl) return wrap(int64_t(uint64_t(x) << y), t);
      return info(t).isSigned ? wrap(x >> y, t) : wrap(int64_t(uint64_t(wrap(x, t)) >> y), t);
    }
    T t = usual(tx, ty);
    // Conversion to the common type can change a value: for -1 < 1u the left side becomes 16777215
    // and the comparison gives 0.
    x = wrap(x, t);
    y = wrap(y, t);
    switch (op) {
      case Op::Add: return wrap(x + y, t);
      case Op::Sub: return wrap(x - y, t);
      // The product of two 32-bit unsigned values can exceed a signed 64-bit integer but fits an
      // unsigned one; the low bits that wrap() keeps are the same.
      case Op::Mul: return wrap(int64_t(uint64_t(x) * uint64_t(y)), t);
      // y is not 0, because generated divisions take their divisor from safe_divisor(). The host
      // truncates toward zero, as C requires of the program.
      case Op::Div: return wrap(x / y, t);
      case Op::Rem: return wrap(x % y, t);
      case Op::And: return wrap(x & y, t);
      case Op::Or: return wrap(x | y, t);
      case Op::Xor: return wrap(x ^ y, t);
      case Op::Lt: return x < y;
      case Op::Le: return x <= y;
      case Op::Gt: return x > y;
      case Op::Ge: return x >= y;
      case Op::Eq: return x == y;
      case Op::Ne: return x != y;
      default: throw std::logic_error("operator");
    }
  }

  // The offset of a member within its variable, in the layout the initialisers use. Row 1, column
  // 2, member 1 of a 2 x 3 array is 16; for a single structure it is the member's number.
  int64_t member_slot(const Var* v, const Expr* row, const Expr* col, int field) {
    if (!v->rows) return field;
    return (eval(*row) * v->cols + eval(*col)) * kFields + field;
  }
  int64_t element_slot(const Var* v, const std::unique_ptr<Expr>& row, const std::unique_ptr<Expr>& col) {
    return member_slot(v, row.get(), col.get(), 0);
  }

  void run(const std::vector<std::unique_ptr<Stmt>>& body) {
    for (auto& s : body) run(*s);
  }

  // Executes a statement with the effect its printed form has. Variables are looked up anew at
  // each access, since evaluating an expression may call a function and move values_.
  void run(const Stmt& s) {
    switch (s.kind) {
      // Since C++17 the right side of an assignment is evaluated before the left, so place() is
      // called after eval() has finished and its reference is still good. The other stores here
      // count on the same order.
      case Stmt::Assign: place(s.var) = wrap(eval(*s.e), s.var->type); break;
      case Stmt::OpAssign: {
        // Evaluated into a local first: place() appears inside the computation too, and a call in
        // the expression must be over before the variable is looked up.
        int64_t y = eval(*s.e);
        place(s.var) = wrap(apply(s.op, place(s.var), s.var->type, y, s.e->type), s.var->type);
        break;
      }
      case Stmt::Store: {
        int64_t i = eval(*s.index);
        place(s.var, i) = wrap(eval(*s.e), T::Int);
        break;
      }
      case Stmt::Check: {
        int64_t v = wrap(eval(*s.e), T::ULong);
        // The multiplier and the starting value match the printed line. Because the old chk is
        // multiplied, the order of the checks affects the result as well as their values.
        place(chk_) = wrap(place(chk_) * 31 + v, T::ULong);
        break;
      }
      case Stmt::If: run(eval(*s.e) ? s.body : s.other); break;
      case Stmt::For:
        for (place(s.var) = 0; place(s.var) < s.count; place(s.var) = place(s.var) + 1) run(s.body);
        break;
      case Stmt::While:
        for (place(s.var) = s.count; place(s.var) > 0; place(s.var) = place(s.var) - 1) run(s.body);
        break;
      case Stmt::Do:
        place(s.var) = s.count;
        do {
          run(s.body);
          place(s.var) = place(s.var) - 1;
        } while (place(s.var) != 0);
        break;
      case Stmt::Switch: {
        int64_t v = apply(Op::And, eval(*s.e), s.e->type, int64_t(s.cases.size() - 1), T::Int);
        // Mirrors the labels: a value below the last entry's number selects its own case, the rest
        // go to default, which is the last entry.
        size_t c = size_t(v) < s.cases.size() - 1 ? size_t(v) : s.cases.size() - 1;
        run(s.cases[c]);
        break;
      }
      case Stmt::Block: break;
      case Stmt::MemberStore: {
        int64_t at = member_slot(s.var, s.index.get(), s.index2.get(), s.field);
        place(s.var, at) = wrap(eval(*s.e), fieldType_[s.field]);
        break;
      }
      case Stmt::PointerOpAssign: {
        const Var* t = s.var->target;
        int64_t y = eval(*s.e);
        place(t) = wrap(apply(s.op, place(t), t->type, y, s.e->type), t->type);
        break;
      }
      case Stmt::Copy: {
        int64_t to = element_slot(s.var, s.index, s.index2), from = element_slot(s.from, s.index3, s.index4);
        // Slot by slot is enough even when both sides name the same array: two elements are either
        // the same one, and nothing changes, or do not overlap.
        for (int k = 0; k < kFields; ++k) place(s.var, to + k) = place(s.from, from + k);
        break;
      }
    }
  }

  // Runs a function in a new frame on top of values_ and returns its result converted to the
  // declared type. The caller's frame map and base are saved and put back, so nested calls behave
  // like a stack.
  int64_t call(Function& f, const std::vector<int64_t>& args) {
    int savedBase = frameBase_;
    auto savedSlots = frameSlot_;
    int base = int(values_.size());
    frameSlot_.clear();
    int n = 0;
    // Parameters get the first slots, so that argument i can be stored directly at base + i.
    for (auto& p : f.params) frameSlot_[p.get()] = n++;
    for (auto& l : f.locals) {
      frameSlot_[l.get()] = n;
      n += l->size ? l->size : 1;
    }
    for (const RecordLocal& r : f.records) {
      frameSlot_[r.var.get()] = n;
      n += slots_of(r.var.get());
    }
    for (const OneMemberLocal& l : f.oneMembers) {
      frameSlot_[l.var.get()] = n;
      n += slots_of(l.var.get());
    }
    // May move the whole vector, which ends the life of references obtained from place(). Both
    // frameSlot_ and frameBase_ must describe the new frame before place() is used on its
    // variables.
    values_.resize(size_t(base + n), 0);
    frameBase_ = base;
    for (size_t i = 0; i < args.size(); ++i) values_[size_t(base) + i] = args[i];
    // In declaration order, since the single structure copies an element of the array that was
    // filled just before. This is repeated on each call, as for C's automatic variables.
    for (const RecordLocal& r : f.records) {
      if (r.copyOf) {
        int64_t from = (r.copyRow * r.copyOf->cols + r.copyCol) * kFields;
        for (int k = 0; k < kFields; ++k) place(r.var.get(), k) = place(r.copyOf, from + k);
      } else {
        for (size_t k = 0; k < r.values.size(); ++k) place(r.var.get(), int64_t(k)) = r.values[k];
      }
    }
    for (const OneMemberLocal& l : f.oneMembers) {
      const T t = oneTypes_[size_t(l.var->oneType)].member;
      for (size_t k = 0; k < l.values.size(); ++k)
        place(l.var.get(), int64_t(k)) = l.fromGlobal[k] ? wrap(place(l.fromGlobal[k]), t) : l.values[k];
    }
    run(f.body);
    // The return expression reads locals, so it is evaluated while the frame still exists;
    // dropping it afterwards leaves the caller's values and the globals as they are.
    int64_t r = wrap(eval(*f.ret), f.result);
    values_.resize(size_t(base));
    frameBase_ = savedBase;
    frameSlot_ = savedSlots;
    return r;
  }

  std::mt19937 rng_;
  // Which parts of the language to use. shapes_ is also switched off for a moment by
  // index_below(), so it is not constant during generation.
  bool shapes_ = false, small_ = false, oneMember_ = false;
  std::vector<OneMemberType> oneTypes_;
  T fieldType_[kFields] = {};
  const Var* recordGlobal_ = nullptr;
  // Set by comma_check() around one operand and null otherwise, when nothing is excluded.
  const Var* excluded_ = nullptr;  // a scalar expressions must not read
  bool noCalls_ = false;           // expressions may not call
  std::vector<std::unique_ptr<Var>> globals_;
  // Pairs of slot and starting value, used by print() for the initialisers and by make() to fill
  // values_. Its first twelve entries are found by position.
  std::vector<std::pair<int, int64_t>> globalInit_;
  std::vector<std::unique_ptr<Function>> functions_;
  const Var* chk_ = nullptr;
  // The function under construction, owned by make_function() until it is added to functions_. It
  // is used during generation and not by the interpreter.
  Function* current_ = nullptr;
  int loopDepth_ = 0, counters_ = 0;
  bool helper_ = false;
  // Counters of the current function, which statements must not assign: a changed counter could
  // keep a loop from ending.
  std::unordered_set<const Var*> counterVars_;
  std::unordered_map<const Var*, int> slots_;
  int nextSlot_ = 0;
  // The memory of the interpreted program: globals at the bottom, then one block per active call.
  // An element holds one scalar, whatever its width in the program.
  std::vector<int64_t> values_;
  // Offsets of the running function's variables from frameBase_.
  std::unordered_map<const Var*, int> frameSlot_;
  int frameBase_ = 0;
};

}  // namespace

// A new Generator for each call, so no state carries over from one program to the next and the
// seed and shapes alone select what is drawn.
RandomProgram random_program(uint32_t seed, const RandomShapes& shapes) { return Generator(seed, shapes).make(); }

}  // namespace velmora::opt::test
