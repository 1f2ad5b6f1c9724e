// Character, string and numeric literals. See literals.h.
#include "literals.h"

#include <string>

#include "context.h"

namespace velmora::fe {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal floating constant's value, "0x" already taken from `body`
// (digits, an optional point, "p", a signed decimal exponent): rounded once,
// to the nearest single (ties to even), as the target's float and double
// are. False on a malformed text; `tooLarge` when it is beyond the singles.
bool hexFloat(const std::string& body, SoftFloat& out, bool& tooLarge) {
  size_t i = 0;
  uint64_t m = 0;
  bool sticky = false, digits = false, point = false;
  int64_t exp2 = 0;
  for (; i < body.size(); ++i) {
    if (body[i] == '.' && !point) {
      point = true;
      continue;
    }
    int d = hexValue(body[i]);
    if (d < 0) break;
    digits = true;
    if (m >> 58) {
      // Further digits only tell whether anything below is set.
      sticky |= d != 0;
      if (!point) exp2 += 4;
    } else {
      m = m << 4 | uint64_t(d);
      if (point) exp2 -= 4;
    }
  }
  if (!digits || i >= body.size() || (body[i] | 0x20) != 'p') return false;
  ++i;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
  int64_t e = 0;
  bool expDigits = false;
  for (; i < body.size() && isdigit(static_cast<unsigned char>(body[i])); ++i) {
    expDigits = true;
    if (e < 100000) e = e * 10 + (body[i] - '0');
  }
  if (!expDigits || i != body.size()) return false;
  exp2 += negative ? -e : e;
  tooLarge = false;
  out = kFloatZero;
  if (m == 0) return true;
  // value = m x 2^exp2; keep 24 significant bits (fewer below the normal
  // range), the rest decides the rounding.
  int top = 63;
  while (!(m >> top)) --top;
  int64_t lowest = top + exp2 - 23;  // the exponent of the last bit kept
  if (lowest < -149) lowest = -149;  // the smallest subnormal's bit
  int64_t drop = lowest - exp2;
  uint64_t sig = m;
  if (drop > 0) {
    if (drop > 64) {
      sticky |= m != 0;
      sig = 0;
    } else {
      uint64_t half = drop == 64 ? (uint64_t(1) << 63) : uint64_t(1) << (drop - 1);
      uint64_t rest = drop == 64 ? m : m & ((uint64_t(1) << drop) - 1);
      sig = drop == 64 ? 0 : m >> drop;
      if (rest > half || (rest == half && (sticky || (sig & 1)))) ++sig;
    }
    exp2 = lowest;
  }
  // sig x 2^exp2 is now a single's value, unless it grew too large.
  if (sig == 0) return true;
  int bits = 0;
  while (sig >> bits) ++bits;
  if (bits + exp2 > 128) {
    tooLarge = true;
    out = kFloatPosInf;
    return true;
  }
  SoftFloat f;
  float_from_unsigned(uint32_t(sig), &f);
  int biased = float_exponent(f) + int(exp2);
  f.w[0] = (f.w[0] & ~(0x7ffu << 1)) | (uint32_t(biased) << 1);
  out = f;
  return true;
}

}  // namespace

bool decodeQuoted(FeContext& cx, const Token& t, std::vector<uint32_t>& units) {
  units.clear();
  std::string_view s = t.text;
  if (t.flags & kWide) s.remove_prefix(1);
  if (s.size() < 2) return false;
  char quote = s[0];
  s.remove_prefix(1);
  if (!s.empty() && s.back() == quote) s.remove_suffix(1);
  const uint32_t limit = (t.flags & kWide) ? 0xffff : 0xff;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c != '\\') {
      units.push_back(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= s.size()) break;
    char e = s[i++];
    uint32_t v = 0;
    switch (e) {
      case 'n': v = '\n'; break;
      case 't': v = '\t'; break;
      case 'v': v = '\v'; break;
      case 'b': v = '\b'; break;
      case 'r': v = '\r'; break;
      case 'f': v = '\f'; break;
      case 'a': v = 7; break;
      case '\\': v = '\\'; break;
      case '\'': v = '\''; break;
      case '"': v = '"'; break;
      case '?': v = '?'; break;
      case 'x': {
        bool any = false, big = false;
        while (i < s.size() && hexValue(s[i]) >= 0) {
          if (v > (limit >> 4)) big = true;
          v = (v << 4) | uint32_t(hexValue(s[i]));
          ++i;
          any = true;
        }
        if (!any) cx.diag.report(t.loc, Msg::BadEscape, 'x');
        if (big || v > limit) {
          cx.diag.report(t.loc, Msg::EscapeOutOfRange);
          v &= limit;
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          v = uint32_t(e - '0');
          for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) {
            v = v * 8 + uint32_t(s[i++] - '0');
          }
          if (v > limit) {
            cx.diag.report(t.loc, Msg::EscapeOutOfRange);
            v &= limit;
          }
        } else {
          cx.diag.report(t.loc, Msg::BadEscape, e);
          v = static_cast<unsigned char>(e);
        }
        break;
    }
    units.push_back(v);
  }
  return true;
}

int32_t charConstantValue(FeContext& cx, const Token& t) {
  std::vector<uint32_t> units;
  decodeQuoted(cx, t, units);
  if (units.empty()) {
    cx.diag.report(t.loc, Msg::EmptyCharConstant);
    return 0;
  }
  if (t.flags & kWide) return int32_t(units[0] & 0xffff);
  if (units.size() > 1) {
    cx.diag.report(t.loc, Msg::MultiCharConstant);
    // The characters in order, the last one lowest, as far as an int holds
    // them; the value is then read as a 24-bit int.
    uint32_t v = 0;
    for (uint32_t u : units) v = (v << 8) | (u & 0xff);
    v &= 0xffffff;
    return (v & 0x800000) ? int32_t(v | 0xff000000u) : int32_t(v);
  }
  uint32_t u = units[0] & 0xff;
  if (cx.options.charSigned && (u & 0x80)) return int32_t(u) - 256;
  return int32_t(u);
}

NumberValue parseNumber(FeContext& cx, const Token& t) {
  NumberValue r;
  std::string text(t.text);
  auto bad = [&]() {
    cx.diag.report(t.loc, Msg::BadNumber, text.c_str());
    r.kind = NumberKind::Invalid;
    return r;
  };
  bool isHex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool isFloat = false;
  for (char c : text) {
    if (c == '.' || (!isHex && (c == 'e' || c == 'E')) || (isHex && (c == 'p' || c == 'P'))) isFloat = true;
  }
  if (isFloat && isHex) {
    size_t n = text.size();
    NumberKind kind = NumberKind::Double;
    char last = text[n - 1];
    if (last == 'f' || last == 'F') {
      kind = NumberKind::Float;
      --n;
    } else if (last == 'l' || last == 'L') {
      kind = NumberKind::LongDouble;
      --n;
    }
    SoftFloat f;
    bool tooLarge = false;
    if (!hexFloat(text.substr(2, n - 2), f, tooLarge)) return bad();
    if (tooLarge) cx.diag.report(t.loc, Msg::FloatOutOfRange, text.c_str());
    r.kind = kind;
    r.floating = f;
    return r;
  }
  if (isFloat) {
    // digits [. digits] [e [sign] digits] [f | l]
    size_t n = text.size();
    NumberKind kind = NumberKind::Double;
    char last = text[n - 1];
    if (last == 'f' || last == 'F') {
      kind = NumberKind::Float;
      --n;
    } else if (last == 'l' || last == 'L') {
      kind = NumberKind::LongDouble;
      --n;
    }
    std::string body = text.substr(0, n);
    size_t i = 0;
    bool digits = false;
    while (i < body.size() && isdigit(static_cast<unsigned char>(body[i]))) ++i, digits = true;
    if (i < body.size() && body[i] == '.') {
      ++i;
      while (i < body.size() && isdigit(static_cast<unsigned char>(body[i]))) ++i, digits = true;
    }
    if (!digits) return bad();
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
      ++i;
      if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
      bool exp = false;
      while (i < body.size() && isdigit(static_cast<unsigned char>(body[i]))) ++i, exp = true;
      if (!exp) return bad();
    }
    if (i != body.size()) return bad();
    SoftFloat f;
    int status = float_from_text(body.c_str(), &f);
    if (status == kFloatSyntax) return bad();
    // Every floating type of the target is a single: a constant beyond the
    // singles either way (its infinity or zero of the sign) is said, as one
    // beyond the text conversion's own range is.
    SoftFloat single;
    if (status == kFloatTooLarge || status == kFloatTooSmall || float_round_single(&f, &single) != 0)
      cx.diag.report(t.loc, Msg::FloatOutOfRange, text.c_str());
    r.kind = kind;
    r.floating = f;
    return r;
  }
  size_t i = 0;
  unsigned base = 10;
  if (isHex) {
    base = 16;
    i = 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  uint64_t v = 0;
  bool overflow = false, anyDigit = base == 8;
  for (; i < text.size(); ++i) {
    int d = hexValue(text[i]);
    if (d < 0 || unsigned(d) >= base) break;
    v = v * base + unsigned(d);
    if (v > 0xffffffffull) overflow = true;
    anyDigit = true;
  }
  if (!anyDigit) return bad();
  bool u = false;
  int l = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if ((c == 'u' || c == 'U') && !u) {
      u = true;
    } else if ((c == 'l' || c == 'L') && l < 2) {
      ++l;
    } else {
      return bad();
    }
  }
  if (l == 2) {
    cx.diag.report(t.loc, Msg::LongLong);
    r.kind = NumberKind::Invalid;
    return r;
  }
  if (overflow) {
    cx.diag.report(t.loc, Msg::IntegerTooLarge, text.c_str());
    v &= 0xffffffffu;
  }
  r.integer = uint32_t(v);
  // The first type of the list that holds the value (int is 24 bits).
  const uint64_t intMax = 0x7fffff, uintMax = 0xffffff, longMax = 0x7fffffff;
  if (u) {
    r.kind = (l == 0 && v <= uintMax) ? NumberKind::UInt : NumberKind::ULong;
  } else if (l == 1) {
    r.kind = v <= longMax ? NumberKind::Long : NumberKind::ULong;
  } else if (base == 10) {
    r.kind = v <= intMax ? NumberKind::Int : v <= longMax ? NumberKind::Long : NumberKind::ULong;
  } else {
    r.kind = v <= intMax    ? NumberKind::Int
             : v <= uintMax ? NumberKind::UInt
             : v <= longMax ? NumberKind::Long
                            : NumberKind::ULong;
  }
  return r;
}

}  // namespace velmora::fe
