// GENPRINTF: a printf call whose format is a string literal, made as a
// statement (its count unused), becomes one call of the C library's part
// routine per piece of the format, writing to the console's output state:
//
//   printf("x=%5ld\n", v)  ->  __pf_s(&__pf_console, 0, -1, -1, "x=");
//                              __pf_d(&__pf_console, 0, 5, -1, v);
//                              __pf_c(&__pf_console, 0, -1, -1, '\n');
//
// __pf_<letter>(o, flags, width, precision, value) writes one converted
// value (width and precision -1 when not given); a literal piece goes
// through __pf_c (one character) or __pf_s. The program then links only
// the conversions it uses instead of the whole formatter.
//
// The call is left as it is when the format holds anything the routines do
// not take one by one (a '*' width or precision, %n, a length other than h,
// hh and l, an unknown conversion), when the arguments do not match the
// conversions in number or in kind, or when printf is the module's own.
// Arguments that call functions or read volatile or I/O objects are
// computed into temporaries before the first piece is written, so they run
// in the order and at the time they did.
#include "genprintf.h"

#include <cstdio>

#include "exprs.h"

namespace velmora::opt {

namespace {

// The part routines' flag bits, as the C library reads them.
enum : int { kLeft = 1, kPlus = 2, kSpace = 4, kAlt = 8, kZero = 16, kUpper = 32 };

struct Piece {
  std::string text;  // a literal piece: the characters; otherwise empty
  char letter = 0;   // the routine's letter: d u o x c s p e f g
  char length = 0;   // 'h', 'H' (hh), 'l' or 0
  int flags = 0, width = -1, precision = -1;
};

// The pieces of a format; false when one of them cannot be written alone.
bool parse_format(const std::string& f, std::vector<Piece>* out) {
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out->push_back(Piece{text});
    text.clear();
  };
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      text += f[i++];
      continue;
    }
    if (++i >= f.size()) return false;
    if (f[i] == '%') {
      text += f[i++];
      continue;
    }
    Piece p;
    for (;; ++i) {
      if (i >= f.size()) return false;
      char c = f[i];
      int bit = c == '-' ? kLeft : c == '+' ? kPlus : c == ' ' ? kSpace : c == '#' ? kAlt : c == '0' ? kZero : 0;
      if (!bit) break;
      p.flags |= bit;
    }
    auto number = [&](int* n) {
      if (i < f.size() && f[i] == '*') return false;
      *n = 0;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        *n = *n * 10 + (f[i++] - '0');
        if (*n > 0xFFFF) return false;
      }
      return true;
    };
    if (f[i] >= '1' && f[i] <= '9' && !number(&p.width)) return false;
    if (f[i] == '*') return false;
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (!number(&p.precision)) return false;
    }
    if (i < f.size() && f[i] == 'h') {
      p.length = 'h';
      if (++i < f.size() && f[i] == 'h') {
        p.length = 'H';
        ++i;
      }
    } else if (i < f.size() && f[i] == 'l') {
      p.length = 'l';
      ++i;
    }
    if (i >= f.size()) return false;
    char c = f[i++];
    switch (c) {
      case 'i': p.letter = 'd'; break;
      case 'd':
      case 'u':
      case 'o':
      case 'x':
      case 'c':
      case 's':
      case 'p':
      case 'e':
      case 'f':
      case 'g': p.letter = c; break;
      case 'X':
      case 'E':
      case 'G':
        p.letter = char(c - 'A' + 'a');
        p.flags |= kUpper;
        break;
      default: return false;  // %n, %L..., and what C does not know
    }
    // Only the integer conversions take a length.
    if (p.length && std::string("duox").find(p.letter) == std::string::npos) return false;
    flush();
    out->push_back(p);
  }
  flush();
  return true;
}

// The format's characters, when the argument is a narrow string literal.
bool literal_format(const IrNode* n, std::string* text) {
  while (n && n->nodeClass == nk::CONVERT) n = n->child[0];
  if (!n || n->nodeClass != nk::ADDRESS || !n->child[0]) return false;
  const IrNode* d = n->child[0];
  if (d->nodeClass != nk::DATUM || !d->datum || string_datum_width(d->datum->datumKind) != 1 || !d->datum->chars)
    return false;
  std::string s(d->datum->chars, d->datum->length);
  *text = s.substr(0, s.find('\0'));
  return true;
}

// The format as C writes it, for the trace.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    } else out += c;
  }
  return out;
}

}  // namespace

// --- the module's imports

ModuleImports::ModuleImports(IrModule& m, const std::vector<Stmt>& stmts) : m_(m) {
  scratch_ = m.add_block(0);
  m.blocks.pop_back();
  for (const Stmt& s : stmts) {
    const IrNode* n = s.node;
    if (n->nodeClass == nk::DECLARATION && n->symbol && n->symbol->name && n->symbol->lexicalLevel == 0 &&
        s.owner->level == 0)
      byName_.emplace(n->symbol->name, n->symbol);
  }
}

IrSymbol* ModuleImports::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

IrSymbol* ModuleImports::import(const std::string& name, IrType* type, const IrSymbol* beside, const IrNode* at) {
  if (IrSymbol* s = find(name)) return s;
  IrSymbol* s = m_.variable(name, type, vf::IMPORT);
  s->staticLevel = 0;
  s->lexicalLevel = 0;
  IrNode* d = m_.declare(scratch_, s, at && at->sourceFile ? at->sourceFile : m_.source_name(), at ? at->line : 0);
  scratch_->firstNode = scratch_->lastNode = nullptr;
  d->next = d->prev = nullptr;
  added_.push_back({d, beside});
  byName_.emplace(name, s);
  return s;
}

void ModuleImports::place(std::vector<Stmt>& stmts) const {
  for (const Added& a : added_) {
    for (size_t i = 0; i < stmts.size(); ++i) {
      const IrNode* n = stmts[i].node;
      if (n->nodeClass == nk::DECLARATION && n->symbol == a.beside) {
        stmts.insert(stmts.begin() + long(i) + 1, Stmt{a.declaration, stmts[i].owner});
        break;
      }
    }
  }
}

// --- the pass

namespace {

class PrintfExpansion {
 public:
  PrintfExpansion(PassContext& cx, ModuleImports& imports)
      : cx_(cx), fn_(cx.fn), m_(cx.fn.module), b_(cx.fn.builder()), imports_(imports) {}

  bool run() {
    bool changed = false;
    for (size_t i = 0; i < fn_.code.size(); ++i) {
      if (expand(i)) changed = true;
    }
    if (changed) fn_.compact();
    return changed;
  }

 private:
  // The printf a CALL statement calls, or null.
  IrSymbol* printf_of(const IrNode* n) const {
    if (n->nodeClass != nk::CALL || n->operandCount != 2) return nullptr;
    IrSymbol* s = datum_variable(n->child[0]);
    if (!s || !s->name || std::string(s->name) != "printf" || !(s->flags & vf::IMPORT) || s->lexicalLevel != 0)
      return nullptr;
    const IrType* t = strip_type(s->type);
    return t && t->typeKind == tk::FUNCTION ? s : nullptr;
  }

  // The type of an argument's value; a call's is its function's result.
  static IrType* argument_type(const IrNode* arg) {
    if (arg->nodeClass != nk::FCALL) return value_type(arg);
    const IrNode* callee = arg->child[0];
    const IrType* t = nullptr;
    if (IrSymbol* s = datum_variable(callee)) t = strip_type(s->type);
    if (callee->nodeClass == nk::DEREFERENCE) {
      const IrType* p = strip_type(value_type(callee->child[0]));
      t = p && p->typeKind == tk::POINTER ? strip_type(p->pointer_target()) : nullptr;
    }
    return t && t->typeKind == tk::FUNCTION ? t->function_result() : nullptr;
  }
  static Scalar argument_scalar(const IrNode* arg) {
    IrType* t = argument_type(arg);
    return t ? scalar_of(t) : Scalar{};
  }

  // Whether the argument can stand as the conversion's value.
  static bool matches(const Piece& p, const IrNode* arg) {
    Scalar s = argument_scalar(arg);
    switch (p.letter) {
      case 'd':
      case 'u':
      case 'o':
      case 'x': return s.kind == Scalar::Int && s.width == (p.length == 'l' ? 32 : 24);
      case 'c': return s.kind == Scalar::Int && s.width == 24;
      case 's':
      case 'p': return s.kind == Scalar::Pointer;
      default: return s.kind == Scalar::Float;  // e f g: a float argument stays a float
    }
  }

  IrType* integer(int32_t low, int32_t high) { return m_.integer_type(low, high); }
  IrNode* number(int32_t v) { return b_.constant(integer(-8388608, 8388607), v); }

  // The value a conversion's routine takes: the argument read at the
  // conversion's width and signedness, then widened to long.
  IrNode* value(const Piece& p, IrNode* arg) {
    bool sign = p.letter == 'd';
    switch (p.letter) {
      case 'd':
      case 'u':
      case 'o':
      case 'x': {
        IrType* narrow = p.length == 'H'   ? (sign ? integer(-128, 127) : integer(0, 255))
                         : p.length == 'h' ? (sign ? integer(-32768, 32767) : integer(0, 65535))
                         : p.length == 'l' ? nullptr
                                           : (sign ? integer(-8388608, 8388607) : integer(0, 16777215));
        if (narrow) arg = as(narrow, arg);
        return as(sign ? integer(INT32_MIN, INT32_MAX) : integer(0, -1), arg);
      }
      case 'c': return as(integer(-8388608, 8388607), arg);
      default: return arg;
    }
  }

  // The value converted to the type, unless it has the type's class already.
  IrNode* as(IrType* type, IrNode* v) {
    Scalar s = argument_scalar(v);
    return s.kind != Scalar::None && s == scalar_of(type) ? v : b_.convert(type, v);
  }

  IrSymbol* routine(char letter, const IrSymbol* printf, const IrNode* at) {
    IrType* type = m_.function_type(m_.qualified(qa::FUNC0, m_.void_type()), 5, false);
    return imports_.import(std::string("__pf_") + letter, type, printf, at);
  }

  bool expand(size_t index) {
    IrNode* n = fn_.code[index].node;
    IrSymbol* printf = n ? printf_of(n) : nullptr;
    if (!printf) return false;
    // The arguments in source order; the chain holds the last one first.
    std::vector<IrNode*> args;
    for (IrNode* l = n->child[1]; l && l->nodeClass == nk::LINK; l = l->child[1])
      args.insert(args.begin(), l->child[0]);
    std::string format;
    std::vector<Piece> pieces;
    if (args.empty() || !literal_format(args[0], &format) || !parse_format(format, &pieces) || pieces.empty())
      return false;
    size_t conversions = 0;
    for (const Piece& p : pieces)
      if (p.letter && (conversions + 1 >= args.size() || !matches(p, args[++conversions]))) return false;
    if (conversions + 1 != args.size()) return false;
    // Which arguments go to temporaries, decided before anything changes.
    std::vector<IrType*> early(args.size(), nullptr);
    for (size_t a = 1; a < args.size(); ++a) {
      TreeFacts facts = tree_facts(args[a]);
      if (!facts.call && !facts.special) continue;
      early[a] = value_declaration_type(argument_type(args[a]));
      if (!early[a]) return false;
    }

    IrBlock* owner = fn_.code[index].owner;
    auto put = [&](IrNode* statement) { fn_.insert(index, fn_.take(statement), owner); };
    fn_.place(n);
    // Arguments that do something are computed first, in their order.
    for (size_t a = 1; a < args.size(); ++a) {
      if (!early[a]) continue;
      IrSymbol* t = fn_.new_temporary(early[a]);
      fn_.place(n);
      put(b_.assign(b_.variable(t), args[a]));
      args[a] = b_.variable(t);
    }
    IrSymbol* console = imports_.find("__pf_console");
    if (!console) {
      console = imports_.import("__pf_console", integer(0, 255), printf, n);
      console->flags |= vf::ADDRESS_TAKEN;
      console->uses = console->useCount = console->rawUses = -1;
    }
    IrType* outPointer = m_.pointer_to(integer(0, 255));
    size_t next = 1;
    int calls = 0;
    for (const Piece& p : pieces) {
      char letter = p.letter ? p.letter : p.text.size() == 1 ? 'c' : 's';
      IrNode* v;
      if (p.letter) {
        v = value(p, args[next++]);
      } else if (letter == 'c') {
        v = number(static_cast<unsigned char>(p.text[0]));
      } else {
        v = b_.convert(m_.pointer_to(integer(-128, 127)), b_.address(b_.string(p.text + std::string(1, '\0'), false)));
      }
      IrSymbol* r = routine(letter, printf, n);
      fn_.place(n);
      put(b_.callStatement(b_.variable(r), {b_.convert(outPointer, b_.address(b_.variable(console))), number(p.flags),
                                            number(p.width), number(p.precision), v}));
      ++calls;
    }
    cx_.trace.note("GENPRINTF", n, "printf \"" + escaped(format) + "\" as " + std::to_string(calls) + " calls");
    fn_.code[index].node = nullptr;
    return true;
  }

  PassContext& cx_;
  OptFunction& fn_;
  IrModule& m_;
  fe::IrBuilder& b_;
  ModuleImports& imports_;
};

}  // namespace

bool expand_printf_calls(PassContext& cx, ModuleImports& imports) { return PrintfExpansion(cx, imports).run(); }

}  // namespace velmora::opt
