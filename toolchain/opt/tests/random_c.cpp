// Random C programs with their results. See random_c.h.
#include "random_c.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <random>
#include <stdexcept>
#include <vector>

namespace velmora::opt::test {

namespace {

enum class T { SChar, UChar, Short, UShort, Int, UInt, Long, ULong };

struct TypeInfo {
  const char* name;
  int width;
  bool isSigned;
};

const TypeInfo& info(T t) {
  static const TypeInfo table[] = {
      {"signed char", 8, true}, {"unsigned char", 8, false}, {"short", 16, true},  {"unsigned short", 16, false},
      {"int", 24, true},        {"unsigned", 24, false},     {"long", 32, true},   {"unsigned long", 32, false},
  };
  return table[int(t)];
}

int64_t wrap(int64_t v, T t) {
  const TypeInfo& i = info(t);
  uint64_t mask = (uint64_t(1) << i.width) - 1;
  uint64_t u = uint64_t(v) & mask;
  if (i.isSigned && (u >> (i.width - 1))) u |= ~mask;
  return int64_t(u);
}

T promote(T t) { return int(t) < int(T::Int) ? T::Int : t; }

// C's usual arithmetic conversions at the Vexa widths: a long holds every
// unsigned int.
T usual(T a, T b) {
  a = promote(a);
  b = promote(b);
  if (a == T::ULong || b == T::ULong) return T::ULong;
  if (a == T::Long || b == T::Long) return T::Long;
  if (a == T::UInt || b == T::UInt) return T::UInt;
  return T::Int;
}

struct Var {
  std::string name;
  T type;
  int size = 0;  // elements, for an array
};

enum class Op { Add, Sub, Mul, Div, Rem, And, Or, Xor, Shl, Shr, Lt, Le, Gt, Ge, Eq, Ne, LogAnd, LogOr };
const char* op_text(Op o) {
  static const char* const t[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
  return t[int(o)];
}

struct Expr {
  enum Kind { Const, Read, Index, Neg, Compl, Not, Bin, Cond, Cast, Call } kind;
  T type = T::Int;
  int64_t value = 0;
  const Var* var = nullptr;
  Op op = Op::Add;
  int func = -1;
  std::unique_ptr<Expr> a, b, c;
};

struct Stmt {
  enum Kind { Assign, OpAssign, Store, Check, If, For, While, Do, Switch, Block } kind;
  const Var* var = nullptr;    // Assign, OpAssign, loops (the counter), Store (the array)
  Op op = Op::Add;
  std::unique_ptr<Expr> e, index;
  int count = 0;               // loops
  std::vector<std::unique_ptr<Stmt>> body, other;
  std::vector<std::vector<std::unique_ptr<Stmt>>> cases;  // Switch: cases 0.. then default
};

struct Function {
  std::string name;
  T result = T::Int;
  std::vector<std::unique_ptr<Var>> params, locals;
  std::vector<std::unique_ptr<Stmt>> body;
  std::unique_ptr<Expr> ret;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  RandomProgram make() {
    make_globals();
    int helpers = pick(0, 2);
    for (int i = 0; i < helpers; ++i) make_function(false);
    make_function(true);
    RandomProgram p;
    p.source = print();
    // Run it.
    values_.assign(nextSlot_, 0);
    for (auto& [slot, v] : globalInit_) values_[size_t(slot)] = v;
    frameBase_ = 0;
    Function& main = *functions_.back();
    p.result = call(main, {});
    p.checksum = uint32_t(values_[size_t(slot(chk_))]);
    return p;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(0, 99) < percent; }
  T any_type() { return T(pick(0, 7)); }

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
    if (i.isSigned && v == -(int64_t(1) << (i.width - 1))) v += 1;
    return v;
  }

  // --- program shape

  void make_globals() {
    for (int i = 0; i < 4; ++i) {
      globals_.push_back(std::make_unique<Var>(Var{"g" + std::to_string(i), any_type()}));
      globalInit_.push_back({slot(globals_.back().get()), random_value(globals_.back()->type)});
    }
    globals_.push_back(std::make_unique<Var>(Var{"ga", T::Int, 8}));
    for (int i = 0; i < 8; ++i) globalInit_.push_back({slot(globals_.back().get()) + i, random_value(T::Int)});
    globals_.push_back(std::make_unique<Var>(Var{"chk", T::ULong}));
    chk_ = globals_.back().get();
    globalInit_.push_back({slot(chk_), 7});
  }

  int slot(const Var* v) {
    auto it = slots_.find(v);
    if (it != slots_.end()) return it->second;
    int s = nextSlot_;
    nextSlot_ += v->size ? v->size : 1;
    slots_[v] = s;
    return s;
  }

  void make_function(bool isMain) {
    auto f = std::make_unique<Function>();
    f->name = isMain ? "main" : "f" + std::to_string(functions_.size());
    f->result = isMain ? T::Int : any_type();
    current_ = f.get();
    // Helpers change nothing but their own variables, so the order in which
    // C leaves calls and operands unsequenced cannot matter.
    helper_ = !isMain;
    counterVars_.clear();
    if (!isMain) {
      int n = pick(1, 3);
      for (int i = 0; i < n; ++i) f->params.push_back(std::make_unique<Var>(Var{"p" + std::to_string(i), any_type()}));
    }
    int n = pick(2, 5);
    for (int i = 0; i < n; ++i) f->locals.push_back(std::make_unique<Var>(Var{"l" + std::to_string(i), any_type()}));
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
          s->e = pass == 0 ? constant(T::Int, 0) : expr(1);
          f->body.push_back(std::move(s));
        }
      }
    }
    int count = isMain ? pick(6, 12) : pick(2, 5);
    for (int i = 0; i < count; ++i) f->body.push_back(statement(isMain ? 3 : 2));
    // Loop counters start at 0, so none is read before it is set.
    for (auto& l : f->locals) {
      const Var* v = l.get();
      if (!counterVars_.count(v)) continue;
      auto s = std::make_unique<Stmt>();
      s->kind = Stmt::Assign;
      s->var = v;
      s->e = constant(T::Int, 0);
      f->body.insert(f->body.begin(), std::move(s));
    }
    // Fold every local into the checksum, so all of them count.
    for (auto& l : f->locals) {
      if (l->size || helper_) continue;
      auto s = std::make_unique<Stmt>();
      s->kind = Stmt::Check;
      s->e = read(l.get());
      f->body.push_back(std::move(s));
    }
    if (isMain) {
      auto r = std::make_unique<Expr>();
      r->kind = Expr::Cast;
      r->type = T::Int;
      r->a = bin(Op::And, read(chk_), constant(T::ULong, 0x7fffff));
      f->ret = std::move(r);
    } else {
      f->ret = expr(3);
    }
    functions_.push_back(std::move(f));
  }

  // --- statements

  std::unique_ptr<Stmt> statement(int depth) {
    auto s = std::make_unique<Stmt>();
    int k = pick(0, depth > 0 ? 9 : 4);
    switch (k) {
      case 0:
      case 1:
        s->kind = Stmt::Assign;
        s->var = target();
        s->e = expr(3);
        break;
      case 2:
        s->kind = Stmt::OpAssign;
        s->var = target();
        s->op = Op(pick(0, 9));
        s->e = s->op == Op::Div || s->op == Op::Rem ? safe_divisor() : s->op == Op::Shl || s->op == Op::Shr ? shift_count() : expr(2);
        break;
      case 3:
        s->kind = Stmt::Store;
        s->var = chance(50) && !helper_ ? array_global() : array_local();
        s->index = bin(Op::And, expr(2), constant(T::Int, s->var->size - 1));
        s->e = expr(2);
        break;
      case 4:
        s->kind = helper_ ? Stmt::Assign : Stmt::Check;
        if (helper_) s->var = target();
        s->e = expr(3);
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
        if (loopDepth_ >= 2) return statement(0);
        s->kind = k == 6 ? Stmt::For : k == 7 ? Stmt::While : Stmt::Do;
        s->count = pick(0, 4);
        if (s->kind == Stmt::Do && s->count == 0) s->count = 1;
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

  std::unique_ptr<Expr> bin(Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Bin;
    e->op = op;
    if (op == Op::Shl || op == Op::Shr)
      e->type = promote(a->type);
    else if (int(op) >= int(Op::Lt))
      e->type = T::Int;
    else
      e->type = usual(a->type, b->type);
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
  }

  // (e & 15) + 1: a divisor from 1 to 16.
  std::unique_ptr<Expr> safe_divisor() { return bin(Op::Add, bin(Op::And, expr(2), constant(T::Int, 15)), constant(T::Int, 1)); }
  std::unique_ptr<Expr> shift_count() { return bin(Op::And, expr(1), constant(T::Int, 7)); }

  std::unique_ptr<Expr> condition() {
    Op op = Op(pick(int(Op::Lt), int(Op::LogOr)));
    return bin(op, expr(2), expr(2));
  }

  std::unique_ptr<Expr> leaf() {
    int k = pick(0, 9);
    if (k < 3) return constant(any_type(), random_value(T::Long));
    if (k < 5 && !current_->params.empty()) return read(current_->params[size_t(pick(0, int(current_->params.size()) - 1))].get());
    if (k < 8) {
      std::vector<const Var*> c;
      for (auto& l : current_->locals)
        if (!l->size) c.push_back(l.get());
      for (int i = 0; i < 4; ++i) c.push_back(globals_[size_t(i)].get());
      return read(c[size_t(pick(0, int(c.size()) - 1))]);
    }
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Index;
    e->var = chance(50) ? array_global() : array_local();
    e->type = T::Int;
    e->a = bin(Op::And, chance(50) ? leaf() : constant(T::Int, pick(0, 7)), constant(T::Int, e->var->size - 1));
    return e;
  }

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
        if (functions_.empty()) break;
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
    }
    return "?";
  }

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
        out += pad + "switch (" + print(*s.e) + " & " + std::to_string(s.cases.size() - 1) + ") {\n";
        for (size_t c = 0; c < s.cases.size(); ++c) {
          out += pad + (c + 1 == s.cases.size() ? "default:\n" : "case " + std::to_string(c) + ":\n");
          for (auto& b : s.cases[c]) print(*b, out, indent + 2);
          out += pad + "  break;\n";
        }
        out += pad + "}\n";
        break;
      case Stmt::Block: break;
    }
  }

  std::string print() {
    std::string out = "/* generated */\n";
    for (size_t i = 0; i < 4; ++i) {
      const Var& g = *globals_[i];
      out += std::string(info(g.type).name) + " " + g.name + " = " + literal(*constant(g.type, globalInit_[i].second)) + ";\n";
    }
    out += "int ga[8] = {";
    for (int i = 0; i < 8; ++i) out += (i ? ", " : "") + literal(*constant(T::Int, globalInit_[size_t(4 + i)].second));
    out += "};\nunsigned long chk = 7;\n\n";
    for (auto& f : functions_) {
      out += std::string(f->name == "main" ? "" : "static ") + info(f->result).name + " " + f->name + "(";
      for (size_t i = 0; i < f->params.size(); ++i)
        out += (i ? ", " : "") + std::string(info(f->params[i]->type).name) + " " + f->params[i]->name;
      if (f->params.empty()) out += "void";
      out += ")\n{\n";
      for (auto& l : f->locals)
        out += "  " + std::string(info(l->type).name) + " " + l->name + (l->size ? "[" + std::to_string(l->size) + "]" : "") + ";\n";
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

  int64_t eval(const Expr& e) {
    switch (e.kind) {
      case Expr::Const: return e.value;
      case Expr::Read: return place(e.var);
      case Expr::Index: return place(e.var, eval(*e.a));
      case Expr::Neg: return wrap(-eval(*e.a), e.type);
      case Expr::Compl: return wrap(~eval(*e.a), e.type);
      case Expr::Not: return eval(*e.a) == 0;
      case Expr::Cast: return wrap(eval(*e.a), e.type);
      case Expr::Cond: return wrap(eval(*e.a) ? eval(*e.b) : eval(*e.c), e.type);
      case Expr::Call: {
        Function& f = *functions_[size_t(e.func)];
        std::vector<int64_t> args;
        const Expr* a[] = {e.a.get(), e.b.get(), e.c.get()};
        for (size_t i = 0; i < f.params.size(); ++i) args.push_back(wrap(eval(*a[i]), f.params[i]->type));
        return call(f, args);
      }
      case Expr::Bin: break;
    }
    if (e.op == Op::LogAnd) return eval(*e.a) && eval(*e.b);
    if (e.op == Op::LogOr) return eval(*e.a) || eval(*e.b);
    int64_t x = eval(*e.a), y = eval(*e.b);
    return apply(e.op, x, e.a->type, y, e.b->type);
  }

  // x op y with C's conversions; the result in the operation's type.
  static int64_t apply(Op op, int64_t x, T tx, int64_t y, T ty) {
    if (op == Op::Shl || op == Op::Shr) {
      T t = promote(tx);
      x = wrap(x, t);
      if (op == Op::Shl) return wrap(int64_t(uint64_t(x) << y), t);
      return info(t).isSigned ? wrap(x >> y, t) : wrap(int64_t(uint64_t(wrap(x, t)) >> y), t);
    }
    T t = usual(tx, ty);
    x = wrap(x, t);
    y = wrap(y, t);
    switch (op) {
      case Op::Add: return wrap(x + y, t);
      case Op::Sub: return wrap(x - y, t);
      case Op::Mul: return wrap(int64_t(uint64_t(x) * uint64_t(y)), t);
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

  void run(const std::vector<std::unique_ptr<Stmt>>& body) {
    for (auto& s : body) run(*s);
  }

  void run(const Stmt& s) {
    switch (s.kind) {
      case Stmt::Assign: place(s.var) = wrap(eval(*s.e), s.var->type); break;
      case Stmt::OpAssign: {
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
        size_t c = size_t(v) < s.cases.size() - 1 ? size_t(v) : s.cases.size() - 1;
        run(s.cases[c]);
        break;
      }
      case Stmt::Block: break;
    }
  }

  int64_t call(Function& f, const std::vector<int64_t>& args) {
    int savedBase = frameBase_;
    auto savedSlots = frameSlot_;
    int base = int(values_.size());
    frameSlot_.clear();
    int n = 0;
    for (auto& p : f.params) frameSlot_[p.get()] = n++;
    for (auto& l : f.locals) {
      frameSlot_[l.get()] = n;
      n += l->size ? l->size : 1;
    }
    values_.resize(size_t(base + n), 0);
    frameBase_ = base;
    for (size_t i = 0; i < args.size(); ++i) values_[size_t(base) + i] = args[i];
    run(f.body);
    int64_t r = wrap(eval(*f.ret), f.result);
    values_.resize(size_t(base));
    frameBase_ = savedBase;
    frameSlot_ = savedSlots;
    return r;
  }

  std::mt19937 rng_;
  std::vector<std::unique_ptr<Var>> globals_;
  std::vector<std::pair<int, int64_t>> globalInit_;
  std::vector<std::unique_ptr<Function>> functions_;
  const Var* chk_ = nullptr;
  Function* current_ = nullptr;
  int loopDepth_ = 0, counters_ = 0;
  bool helper_ = false;
  std::unordered_set<const Var*> counterVars_;
  std::unordered_map<const Var*, int> slots_;
  int nextSlot_ = 0;
  std::vector<int64_t> values_;
  std::unordered_map<const Var*, int> frameSlot_;
  int frameBase_ = 0;
};

}  // namespace

RandomProgram random_program(uint32_t seed) { return Generator(seed).make(); }

}  // namespace velmora::opt::test
