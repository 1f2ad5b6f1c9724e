// Test helpers over intermediate files: a text dump of a module read back
// through velmora_ir, and a check of every tree against what the code
// generator's selection grammar takes, computed from the module's own types
// (widths of operands, where conditions and argument chains may stand).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "layout.h"
#include "module.h"

namespace velmora::fe::test {

using namespace velmora::ir;

// The class number is the index, so the names must stay in the order of the nk constants. There
// are 47 of them; a number outside 0 to 46 gives "?", and a new class needs both the name and the
// bound changed.
inline const char* className(int32_t c) {
  static const char* const names[] = {
      "DECLARATION", "BEGIN",  "END",  "ASSIGN",   "CALL",  "BRANCH", "CASE",    "RETURN", "LABEL_DEF",   "LINK",
      "SELECT",      "SIZEOF", "LIST", "DATUM",    "FCALL", "REF",    "SLICE",   "NEGATE", "COMP",        "ADD",
      "SUB",         "MUL",    "DIV",  "REM",      "MOD",   "AND",    "OR",      "XOR",    "EQ",          "NEQ",
      "LEQ",         "LT",     "GEQ",  "GT",       "ULEQ",  "ULT",    "UGEQ",    "UGT",    "DEREFERENCE", "ADDRESS",
      "CONVERT",     "SHL",    "SHR",  "BOOL_NOT", "EOA",   "OPTION", "PASSTHRU"};
  return c >= 0 && c < 47 ? names[c] : "?";
}

inline std::string typeText(const IrType* t, int depth = 0) {
  if (!t) return "-";
  // Stops types that lead back to themselves: depths 0 to 8 are written out, anything deeper
  // becomes "...".
  if (depth > 8) return "...";
  switch (t->typeKind) {
    case tk::INTEGER: {
      // The two words are the lowest and highest value. Subtracting them unsigned keeps the span
      // right for negative bounds, as -128 to 127 gives 255; the letter comes from the sign of the
      // low bound alone.
      uint32_t lo = t->word[0], hi = t->word[1];
      int bits = bits_needed(hi - lo);
      return std::string(int32_t(lo) < 0 ? "s" : "u") + std::to_string(bits);
    }
    case tk::FLOAT_POINT: return "float";
    case tk::POINTER: return "*" + typeText(t->pointer_target(), depth + 1);
    // Both bounds are inclusive, so bounds 0 and 3 print as [4].
    case tk::ARRAY: return "[" + std::to_string(t->c() - t->b() + 1) + "]" + typeText(t->array_element(), depth + 1);
    case tk::AUX_TYPE: {
      // One qualifier is named for each AUX_TYPE; further ones wrapped inside it are printed by
      // the recursion, outermost first.
      const char* q = t->aux_attribute() == qa::CONST      ? "const "
                      : t->aux_attribute() == qa::VOLATILE ? "volatile "
                      : t->aux_attribute() == qa::NEAR     ? "near "
                      : t->aux_attribute() == qa::FAR      ? "far "
                      : t->aux_attribute() == qa::FUNC0    ? "func0 "
                                                           : "aux ";
      return q + typeText(t->aux_qualified(), depth + 1);
    }
    case tk::FORWARD_REF: return std::string("struct ") + (t->symbol ? t->symbol->name : "?");
    case tk::FUNCTION: return "fn(" + typeText(t->function_result(), depth + 1) + ")";
    case tk::VVOID: return "void";
    case tk::RECORD: return t->record_union() ? "union" : "record";
    case tk::BIT_VECTOR: return "bits" + std::to_string(t->a()) + " " + typeText(t->bitvector_base(), depth + 1);
    default: return "kind" + std::to_string(t->typeKind);
  }
}

// Writes the tree in preorder, one node a line, with two more spaces for each level. A missing
// operand shows as "null" instead of vanishing, so its position stays visible.
inline void dumpNode(std::string& out, const IrNode* n, int indent) {
  out.append(size_t(indent), ' ');
  if (!n) {
    out += "null\n";
    return;
  }
  out += className(n->nodeClass);
  if (n->nodeClass == nk::DATUM) {
    const IrDatum* d = n->datum;
    if (d->datumKind == dk::INTEGER) out += " " + std::to_string(d->intValue);
    else if (d->datumKind == dk::IDENTIFIER) out += std::string(" ") + (d->symbol ? d->symbol->name : "?");
    else if (d->datumKind == dk::FLOAT) out += " float";
    else if (string_datum_width(d->datumKind)) {
      out += " \"";
      for (int i = 0; i < d->length; ++i) {
        // The index steps by the width of a character, so with a width of 2 character 3 is read at
        // index 6, and only that one element of it is shown.
        unsigned char c = static_cast<unsigned char>(d->chars[i * string_datum_width(d->datumKind)]);
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
          out += char(c);
        } else {
          char b[8];
          // Always three octal digits, so a digit that follows in the text cannot be taken for
          // part of the escape; a newline prints as \012.
          std::snprintf(b, sizeof b, "\\%03o", c);
          out += b;
        }
      }
      out += "\"";
    }
    out += "\n";
    return;
  }
  if (n->nodeClass == nk::CONVERT) out += " " + typeText(n->type);
  out += "\n";
  if (n->nodeClass == nk::LINK) {
    dumpNode(out, n->child[0], indent + 2);
    // The second child is printed only when set, so a chain does not close with a "null" line.
    if (n->child[1]) dumpNode(out, n->child[1], indent + 2);
    return;
  }
  if (n->nodeClass == nk::LIST) {
    // The elements hang from the first child through their next pointers, not in the child array,
    // so operandCount would not reach them.
    for (const IrNode* e = n->child[0]; e; e = e->next) dumpNode(out, e, indent + 2);
    return;
  }
  for (int i = 0; i < n->operandCount; ++i) dumpNode(out, n->child[i], indent + 2);
}

// The statements of a module as text, one block after the other.
inline std::string dumpModule(const IrModule& m, bool withDeclarations = true) {
  std::string out;
  for (const IrBlock* b : m.blocks) {
    out += "-- block " + std::to_string(b->blockNumber) + "\n";
    for (const IrNode* s = b->firstNode; s; s = s->next) {
      if (s->nodeClass == nk::DECLARATION) {
        if (!withDeclarations) continue;
        const IrSymbol* y = s->symbol;
        // Indexed directly by symbolKind, which must therefore lie in 0 to 6.
        static const char* const kinds[] = {"type", "label", "var", "proc", "?", "member", "?"};
        char flags[16];
        std::snprintf(flags, sizeof flags, "%x", y->flags);
        out += std::string("DECL ") + kinds[y->symbolKind] + " " + y->name;
        if (y->symbolKind == sk::VARIABLE || y->symbolKind == sk::PROCEDURE) {
          out += std::string(" flags ") + flags + " : " + typeText(y->type);
        }
        if (y->symbolKind == sk::VARIABLE) {
          out += " level " + std::to_string(y->staticLevel) + "/" + std::to_string(y->lexicalLevel);
        }
        out += "\n";
        if (s->child[0]) dumpNode(out, s->child[0], 2);
        continue;
      }
      if (s->nodeClass == nk::LABEL_DEF) {
        out += std::string("LABEL ") + s->symbol->name + "\n";
        continue;
      }
      dumpNode(out, s, 0);
    }
  }
  return out;
}

// Checks trees against the grammar's shapes; answers the problems found.
class ShapeChecker {
 public:
  // The checker keeps a reference to scratch, which must outlive it. Types that typeOf has to make
  // up are created there, so the module being checked stays untouched.
  explicit ShapeChecker(IrModule& scratch) : scratch_(scratch), layout_(settings_) {}

  std::vector<std::string> check(const IrModule& m) {
    // Clearing first lets one checker serve several modules; each answer holds the problems of its
    // own call.
    problems_.clear();
    for (const IrBlock* b : m.blocks) {
      for (const IrNode* s = b->firstNode; s; s = s->next) {
        // Remembered here because problem() puts it in front of messages raised deep inside the
        // tree.
        line_ = s->line;
        statement(s);
      }
    }
    return problems_;
  }

 private:
  void problem(const std::string& what) { problems_.push_back("line " + std::to_string(line_) + ": " + what); }

  // Removes the qualifiers, then replaces a forward reference by the type its symbol names.
  // Answers null for a null type or a reference without a symbol, so callers test the result
  // before using it.
  static const IrType* strip(const IrType* t) {
    while (t && t->typeKind == tk::AUX_TYPE) t = t->aux_qualified();
    if (t && t->typeKind == tk::FORWARD_REF) t = t->symbol ? t->symbol->type : nullptr;
    return t;
  }
  static const IrType* elementOf(const IrType* t) {
    t = strip(t);
    while (t && t->typeKind == tk::ARRAY) t = strip(t->array_element());
    return t;
  }
  // The width class of a value: 8, 16, 24, 32 for integers and pointers,
  // -32 for floats, 1000 for records (blocks), 0 for anything else.
  int widthOf(const IrType* t) {
    t = strip(t);
    if (!t) return 0;
    switch (t->typeKind) {
      case tk::INTEGER: {
        // Only the span counts, not the sign: -128 to 127 and 0 to 255 both span 255 and share a
        // class. The bits are rounded up to the next of 8, 16, 24 and 32.
        int b = bits_needed(t->word[1] - t->word[0]);
        return b <= 8 ? 8 : b <= 16 ? 16 : b <= 24 ? 24 : 32;
      }
      case tk::BIT_VECTOR: return widthOf(t->bitvector_base());
      case tk::POINTER:
      case tk::FUNCTION: return 24;
      case tk::FLOAT_POINT: return -32;
      case tk::RECORD: return 1000;
      default: return 0;
    }
  }

  // The type of an expression as the code generator derives it.
  const IrType* typeOf(const IrNode* n) {
    switch (n->nodeClass) {
      case nk::DATUM: {
        const IrDatum* d = n->datum;
        if (d->datumKind == dk::IDENTIFIER) {
          const IrSymbol* s = d->symbol;
          if (!s) return nullptr;
          // The symbol of a procedure carries the result type, so it is wrapped in a function type
          // here and unwrapped again by the FCALL case.
          if (s->symbolKind == sk::PROCEDURE) return scratch_.function_type(s->type);
          if (s->symbolKind == sk::MEMBER) {
            const IrType* t = strip(s->type);
            // A bit-field is used as a value of its base type, not of its width in bits.
            return t && t->typeKind == tk::BIT_VECTOR ? t->bitvector_base() : s->type;
          }
          return s->type;
        }
        if (d->datumKind == dk::INTEGER) return nullptr;  // typed by its value
        if (d->datumKind == dk::FLOAT) return floatType();
        // What is left are strings, typed by their signed 8-bit element, so that ADDRESS of one
        // gives a pointer to it.
        return scratch_.integer_type(-128, 127);
      }
      case nk::CONVERT: return n->type;
      case nk::ADDRESS: {
        const IrType* t = typeOf(n->child[0]);
        // The address of a function keeps the function type; with a pointer around it, the FCALL
        // case would not find the result type.
        if (strip(t) && strip(t)->typeKind == tk::FUNCTION) return t;
        return scratch_.pointer_to(const_cast<IrType*>(t));
      }
      case nk::DEREFERENCE: {
        const IrType* p = strip(typeOf(n->child[0]));
        if (!p || p->typeKind != tk::POINTER) return nullptr;
        const IrType* t = p->pointer_target();
        const IrType* s = strip(t);
        // A pointer to an array leads to the innermost element: through a pointer to int[2][3] the
        // type is int.
        while (s && s->typeKind == tk::ARRAY) {
          t = s->array_element();
          s = strip(t);
        }
        return t;
      }
      case nk::REF: return typeOf(n->child[1]);
      case nk::SLICE: return scratch_.record_type({});
      case nk::FCALL: {
        const IrType* c = strip(typeOf(n->child[0]));
        if (c && c->typeKind == tk::FUNCTION) return c->function_result();
        return nullptr;
      }
      // Operators take the type of their first operand, which is enough because value() reports
      // operands of unequal width.
      default:
        if (n->operandCount > 0) return typeOf(n->child[0]);
        return nullptr;
    }
  }

  IrType* floatType() {
    // Made on first use and kept, so a checker adds at most one float type to the scratch module.
    if (!float_) float_ = scratch_.float_type(6, kFloatOne, kFloatOne);
    return float_;
  }

  // Relies on the relations being numbered without a gap from EQ to UGT.
  bool isRelation(int32_t c) { return c >= nk::EQ && c <= nk::UGT; }

  // A value: returns its width class; checks operands.
  int value(const IrNode* n) {
    if (!n) {
      problem("missing operand");
      return 0;
    }
    switch (n->nodeClass) {
      case nk::DATUM:
        // A bare constant has no type, so its width is 0 and the operator above it may report a
        // width mismatch as well.
        if (n->datum->datumKind == dk::INTEGER) problem("an integer constant without its CONVERT");
        if (string_datum_width(n->datum->datumKind)) problem("a string used as a value");
        return widthOf(typeOf(n));
      case nk::CONVERT: {
        const IrNode* c = n->child[0];
        // Under CONVERT an integer constant may stand bare, so it is not passed to value(), which
        // would report it. The operand's width is ignored, since changing it is what the node is
        // for.
        if (!(c->nodeClass == nk::DATUM && c->datum->datumKind == dk::INTEGER)) value(c);
        return widthOf(n->type);
      }
      case nk::ADDRESS: {
        // A DATUM needs no further check, which is how a string is accepted under ADDRESS although
        // value() refuses it elsewhere.
        int32_t k = n->child[0]->nodeClass;
        if (k != nk::DATUM && k != nk::REF && k != nk::DEREFERENCE && k != nk::FCALL) {
          problem(std::string("ADDRESS of ") + className(k));
        } else if (k == nk::DEREFERENCE || k == nk::REF) {
          object(n->child[0]);
        } else if (k == nk::FCALL) {
          value(n->child[0]);
        }
        return 24;
      }
      case nk::DEREFERENCE:
      case nk::REF: object(n); return widthOf(typeOf(n));
      case nk::FCALL: call(n); return widthOf(typeOf(n));
      case nk::NEGATE:
      case nk::COMP: return value(n->child[0]);
      case nk::ADD:
      case nk::SUB:
      case nk::MUL:
      case nk::DIV:
      case nk::REM:
      case nk::AND:
      case nk::OR:
      case nk::XOR:
      case nk::SHL:
      case nk::SHR: {
        int a = value(n->child[0]);
        int b = value(n->child[1]);
        // Shifts are held to this too: a 16-bit value needs a 16-bit count. A float is -32 and so
        // never matches a 32-bit integer.
        if (a != b) {
          problem(std::string(className(n->nodeClass)) + " of widths " + std::to_string(a) + " and " +
                  std::to_string(b));
        }
        if (a == 1000) problem("arithmetic on a record");
        return a;
      }
      case nk::SLICE: return 1000;
      // Relations and BOOL_NOT end up here as well, since they may stand only where condition()
      // looks for them.
      default: problem(std::string(className(n->nodeClass)) + " where a value is expected"); return 0;
    }
  }

  void object(const IrNode* n) {
    if (n->nodeClass == nk::DEREFERENCE) {
      // The test is on the width alone, which pointers, functions and 24-bit integers share.
      if (value(n->child[0]) != 24) problem("DEREFERENCE of a non-pointer");
      return;
    }
    if (n->nodeClass == nk::REF) {
      const IrNode* base = n->child[0];
      if (base->nodeClass == nk::ADDRESS) {
        value(base);
      } else if (value(base) != 24) {
        problem("REF from a base that is no address");
      }
      const IrNode* m = n->child[1];
      if (m->nodeClass != nk::DATUM || m->datum->datumKind != dk::IDENTIFIER || !m->datum->symbol ||
          m->datum->symbol->symbolKind != sk::MEMBER) {
        problem("REF without a member");
      }
    }
  }

  void call(const IrNode* n) {
    value(n->child[0]);
    const IrNode* chain = n->child[1];
    // Arguments form a chain LINK(a, LINK(b, EOA)); a call without any has EOA directly as its
    // second child. Their widths are not compared with the parameters.
    while (chain && chain->nodeClass == nk::LINK) {
      value(chain->child[0]);
      chain = chain->child[1];
    }
    if (!chain || chain->nodeClass != nk::EOA) problem("arguments not ended by EOA");
  }

  void condition(const IrNode* n) {
    if (n->nodeClass == nk::BOOL_NOT) {
      condition(n->child[0]);
      return;
    }
    if (isRelation(n->nodeClass)) {
      int a = value(n->child[0]);
      int b = value(n->child[1]);
      if (a != b)
        problem(std::string(className(n->nodeClass)) + " of widths " + std::to_string(a) + " and " + std::to_string(b));
      return;
    }
    // Anything but a relation is tested as a value, so integers, pointers and floats pass, while
    // records and expressions of unknown type do not.
    int w = value(n);
    if (w == 0 || w == 1000) problem("a condition that is no scalar");
  }

  void statement(const IrNode* s) {
    switch (s->nodeClass) {
      case nk::ASSIGN: {
        const IrNode* dst = s->child[0];
        // The target is checked as a value too, which covers its own operands. Two records both
        // have class 1000 and match whatever their sizes.
        int d = value(dst);
        int v = value(s->child[1]);
        if (d != v) problem("ASSIGN of width " + std::to_string(v) + " to width " + std::to_string(d));
        if (dst->nodeClass != nk::DATUM && dst->nodeClass != nk::DEREFERENCE && dst->nodeClass != nk::REF &&
            dst->nodeClass != nk::SLICE) {
          problem(std::string("ASSIGN to ") + className(dst->nodeClass));
        }
        break;
      }
      case nk::CALL: call(s); break;
      case nk::BRANCH:
        // A second operand is the condition; with one operand the branch is unconditional.
        if (s->operandCount > 1) condition(s->child[1]);
        break;
      case nk::RETURN:
        if (s->operandCount) value(s->child[0]);
        break;
      case nk::CASE: {
        int w = value(s->child[0]);
        // Zero or less catches both an unknown type and a float, whose class is -32.
        if (w <= 0 || w == 1000) problem("CASE on a non-integer");
        break;
      }
      default: break;
    }
  }

  IrModule& scratch_;
  TargetSettings settings_;
  TypeLayout layout_;
  IrType* float_ = nullptr;
  int32_t line_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace velmora::fe::test
