// The condition of #if and #elif: "defined" is resolved before and after
// macro expansion, names left over count 0, and the expression is computed
// in the 32-bit long and unsigned long arithmetic of the target.
#include "context.h"
#include "literals.h"
#include "preprocessor.h"

namespace velmora::fe {

namespace {

// The 32 bits of a value and whether they are read as unsigned. Addition, multiplication and the
// bitwise operators need only the bits; division, right shift and comparison depend on isUnsigned.
// So "-1 > 0u" is true: 0xFFFFFFFF is compared with 0 as unsigned.
struct PValue {
  uint32_t v = 0;
  bool isUnsigned = false;
};

// Recursive descent over one expanded line. The eval flag passed down is false for an operand
// whose value does not count: it is still parsed, so its syntax is checked, but a zero divisor in
// it gives no message. The token list is held by reference and must outlive the parser.
class CondParser {
 public:
  CondParser(FeContext& cx, const std::vector<Token>& toks, const char* kind, SrcLoc at)
      : cx_(cx), t_(toks), kind_(kind), at_(at) {}

  // Starts at conditional rather than comma, so the comma of an unparenthesised "1, 2" is left
  // over and reported. The result is written only on success.
  bool run(bool& result) {
    PValue v = conditional(true);
    if (!failed_ && pos_ < t_.size()) fail(t_[pos_].loc);
    if (failed_) return false;
    result = v.v != 0;
    return true;
  }

 private:
  const Token* peek() const { return pos_ < t_.size() ? &t_[pos_] : nullptr; }
  bool accept(Tok k) {
    if (pos_ < t_.size() && t_[pos_].kind == k) {
      ++pos_;
      return true;
    }
    return false;
  }
  void fail(SrcLoc loc) {
    if (!failed_) cx_.diag.report(loc.line ? loc : at_, Msg::IfSyntax, kind_);
    failed_ = true;
  }

  // Takes one operand with its prefix operators. These recurse into primary and so bind tighter
  // than a binary operator: "-1 + 2" is (-1) + 2, which is 1.
  PValue primary(bool eval) {
    const Token* t = peek();
    if (!t) {
      fail(at_);
      return {};
    }
    ++pos_;
    switch (t->kind) {
      case Tok::Number: {
        NumberValue n = parseNumber(cx_, *t);
        if (n.kind == NumberKind::Invalid) {
          // Set directly and not through fail(), so a malformed number gets no IfSyntax message on
          // top.
          failed_ = true;
          return {};
        }
        if (n.kind == NumberKind::Float || n.kind == NumberKind::Double || n.kind == NumberKind::LongDouble) {
          fail(t->loc);
          return {};
        }
        return {n.integer, n.kind == NumberKind::UInt || n.kind == NumberKind::ULong};
      }
      case Tok::CharConst: return {uint32_t(charConstantValue(cx_, *t)), false};
      case Tok::Identifier: return {0, false};
      case Tok::LParen: {
        PValue v = comma(eval);
        if (!accept(Tok::RParen)) fail(peek() ? peek()->loc : at_);
        return v;
      }
      case Tok::Plus: return unaryOperand(eval);
      case Tok::Minus: {
        PValue v = unaryOperand(eval);
        v.v = 0u - v.v;
        return v;
      }
      case Tok::Tilde: {
        PValue v = unaryOperand(eval);
        v.v = ~v.v;
        return v;
      }
      case Tok::Bang: {
        PValue v = unaryOperand(eval);
        return {v.v == 0 ? 1u : 0u, false};
      }
      default:
        if (t->kind >= Tok::Kw_auto) return {0, false};  // a keyword is a name here
        fail(t->loc);
        return {};
    }
  }
  PValue unaryOperand(bool eval) { return primary(eval); }

  // Higher binds tighter. The 0 for other tokens ends the loop in binary(), which leaves "?", ":",
  // "," and ")" to the callers.
  static int precedence(Tok k) {
    switch (k) {
      case Tok::Star:
      case Tok::Slash:
      case Tok::Percent: return 10;
      case Tok::Plus:
      case Tok::Minus: return 9;
      case Tok::LShift:
      case Tok::RShift: return 8;
      case Tok::Less:
      case Tok::Greater:
      case Tok::LessEq:
      case Tok::GreaterEq: return 7;
      case Tok::EqEq:
      case Tok::NotEq: return 6;
      case Tok::Amp: return 5;
      case Tok::Caret: return 4;
      case Tok::Pipe: return 3;
      case Tok::AmpAmp: return 2;
      case Tok::PipePipe: return 1;
      default: return 0;
    }
  }

  // Precedence climbing. The right operand is read with p + 1, which makes equal operators group
  // to the left: in "8 - 3 - 2" the first right operand stops at the second minus, giving 5 and
  // then 3.
  PValue binary(int minPrec, bool eval) {
    PValue l = primary(eval);
    for (;;) {
      const Token* op = peek();
      if (!op || failed_) return l;
      int p = precedence(op->kind);
      if (p == 0 || p < minPrec) return l;
      ++pos_;
      Tok k = op->kind;
      if (k == Tok::AmpAmp) {
        // The right side is parsed even when the left has settled the result, because its tokens
        // must be consumed; only its evaluation is turned off.
        PValue r = binary(p + 1, eval && l.v != 0);
        l = {(l.v != 0 && r.v != 0) ? 1u : 0u, false};
        continue;
      }
      if (k == Tok::PipePipe) {
        PValue r = binary(p + 1, eval && l.v == 0);
        l = {(l.v != 0 || r.v != 0) ? 1u : 0u, false};
        continue;
      }
      PValue r = binary(p + 1, eval);
      bool u = l.isUnsigned || r.isUnsigned;
      int32_t ls = int32_t(l.v), rs = int32_t(r.v);
      PValue x{0, u};
      switch (k) {
        case Tok::Star: x.v = l.v * r.v; break;
        case Tok::Slash:
        case Tok::Percent:
          if (r.v == 0) {
            // "0 && 1 / 0" is therefore accepted with the value 0, while a plain "1 / 0" fails.
            if (eval) {
              cx_.diag.report(op->loc, Msg::IfDivideByZero, kind_);
              failed_ = true;
            }
            x.v = 0;
          } else if (u) {
            x.v = k == Tok::Slash ? l.v / r.v : l.v % r.v;
          } else if (ls == INT32_MIN && rs == -1) {
            x.v = k == Tok::Slash ? l.v : 0;
          } else {
            x.v = uint32_t(k == Tok::Slash ? ls / rs : ls % rs);
          }
          break;
        case Tok::Plus: x.v = l.v + r.v; break;
        case Tok::Minus: x.v = l.v - r.v; break;
        case Tok::LShift:
          // C++ leaves shifts by 32 or more undefined, so they are given a value here. A negative
          // count is a large unsigned one and lands here too. The result takes its signedness from
          // the left operand alone.
          x.v = r.v >= 32 ? 0 : l.v << r.v;
          x.isUnsigned = l.isUnsigned;
          break;
        case Tok::RShift:
          if (l.isUnsigned) {
            x.v = r.v >= 32 ? 0 : l.v >> r.v;
          } else {
            // A signed shift by 32 or more becomes one by 31, which leaves just the sign: -8 >> 40
            // is -1.
            x.v = uint32_t(ls >> (r.v >= 32 ? 31 : r.v));
          }
          x.isUnsigned = l.isUnsigned;
          break;
        case Tok::Less: x = {u ? l.v < r.v : ls < rs, false}; break;
        case Tok::Greater: x = {u ? l.v > r.v : ls > rs, false}; break;
        case Tok::LessEq: x = {u ? l.v <= r.v : ls <= rs, false}; break;
        case Tok::GreaterEq: x = {u ? l.v >= r.v : ls >= rs, false}; break;
        case Tok::EqEq: x = {l.v == r.v, false}; break;
        case Tok::NotEq: x = {l.v != r.v, false}; break;
        case Tok::Amp: x.v = l.v & r.v; break;
        case Tok::Caret: x.v = l.v ^ r.v; break;
        case Tok::Pipe: x.v = l.v | r.v; break;
        default: break;
      }
      l = x;
    }
  }

  // Both branches are parsed but only the chosen one is evaluated. The result is unsigned if
  // either branch is, so "(1 ? -1 : 0u) > 0" is true.
  PValue conditional(bool eval) {
    PValue c = binary(1, eval);
    if (!accept(Tok::Question)) return c;
    PValue a = comma(eval && c.v != 0);
    if (!accept(Tok::Colon)) {
      fail(peek() ? peek()->loc : at_);
      return {};
    }
    PValue b = conditional(eval && c.v == 0);
    PValue r = c.v != 0 ? a : b;
    r.isUnsigned = a.isUnsigned || b.isUnsigned;
    return r;
  }

  PValue comma(bool eval) {
    PValue v = conditional(eval);
    while (accept(Tok::Comma)) v = conditional(eval);
    return v;
  }

  FeContext& cx_;
  const std::vector<Token>& t_;
  const char* kind_;
  SrcLoc at_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Replaces "defined X" and "defined ( X )" by 1 or 0; false on bad syntax.
bool resolveDefined(FeContext& cx, std::vector<Token>& line, Ident* definedId) {
  std::vector<Token> out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const Token& t = line[i];
    if (t.kind != Tok::Identifier || t.ident != definedId) {
      out.push_back(t);
      continue;
    }
    size_t j = i + 1;
    bool paren = j < line.size() && line[j].kind == Tok::LParen;
    if (paren) ++j;
    // Keywords pass as names here, since "defined int" is a proper question; the answer is 0
    // unless the token has an identifier with a macro.
    if (j >= line.size() || (line[j].kind != Tok::Identifier && line[j].kind < Tok::Kw_auto)) {
      cx.diag.report(t.loc, Msg::DefinedSyntax);
      return false;
    }
    bool isDefined = line[j].ident && line[j].ident->macro;
    if (paren) {
      ++j;
      if (j >= line.size() || line[j].kind != Tok::RParen) {
        cx.diag.report(t.loc, Msg::DefinedSyntax);
        return false;
      }
    }
    Token n = t;
    n.kind = Tok::Number;
    n.text = isDefined ? "1" : "0";
    n.ident = nullptr;
    out.push_back(n);
    i = j;
  }
  line = std::move(out);
  return true;
}

}  // namespace

// The first resolveDefined must come before expansion: with X defined as 5, "defined X" would
// otherwise turn into "defined 5". The second handles a "defined" that a macro produced. An error
// makes the condition false, so the group is skipped.
bool Preprocessor::evalCondition(std::vector<Token> line, const Token& at, const char* kind) {
  if (line.empty()) {
    cx_.diag.report(at.loc, Msg::IfSyntax, kind);
    return false;
  }
  if (!resolveDefined(cx_, line, definedId_)) return false;
  std::vector<Token> x = expandList(line);
  if (!resolveDefined(cx_, x, definedId_)) return false;
  bool result = false;
  CondParser p(cx_, x, kind, at.loc);
  if (!p.run(result)) return false;
  return result;
}

}  // namespace velmora::fe
