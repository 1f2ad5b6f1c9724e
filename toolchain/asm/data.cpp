// Data statements and their initialisers: escaped strings, initialiser
// lists, target byte order and fractions.
//
// Layer: statements (README.md).
#include "data.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "constants.h"
#include "items.h"
#include "messages.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"
#include "values.h"

const std::string& decode_escapes(AsmContext& cx, std::string_view text) {
  std::string& out = cx.escape_buffer;
  std::string buffer;
  enum { O, H, X, B, Q, OTHER, S };
  enum Act { COPY = -1, LETTER = -2, XBACK = -3, EMIT = -4, QBACK = -5, TRI = -6, BSBACK = -7 };
  static constexpr int kTable[15][7] = {
      {COPY, COPY, COPY, 1, 9, COPY, COPY},
      {6, LETTER, 2, LETTER, LETTER, LETTER, LETTER},
      {3, 3, XBACK, XBACK, XBACK, XBACK, XBACK},
      {4, 4, EMIT, EMIT, EMIT, EMIT, EMIT},
      {5, 5, EMIT, EMIT, EMIT, EMIT, EMIT},
      {EMIT, EMIT, EMIT, EMIT, EMIT, EMIT, EMIT},
      {7, EMIT, EMIT, EMIT, EMIT, EMIT, EMIT},
      {8, EMIT, EMIT, EMIT, EMIT, EMIT, EMIT},
      {EMIT, EMIT, EMIT, EMIT, EMIT, EMIT, EMIT},
      {QBACK, QBACK, QBACK, QBACK, 10, QBACK, QBACK},
      {TRI, TRI, TRI, TRI, TRI, TRI, 11},
      {6, LETTER, 2, LETTER, 12, LETTER, LETTER},
      {LETTER, LETTER, LETTER, LETTER, 13, LETTER, LETTER},
      {TRI, TRI, TRI, TRI, TRI, TRI, 14},
      {BSBACK, BSBACK, BSBACK, BSBACK, BSBACK, BSBACK, BSBACK},
  };
  auto cls = [](char c) {
    if (c >= '0' && c <= '7') return O;
    if (c == '8' || c == '9' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return H;
    if (c == 'x' || c == 'X') return X;
    if (c == '\\') return B;
    if (c == '?') return Q;
    if (c == '/') return S;
    return OTHER;
  };
  std::string src(text);
  size_t i = 0;
  int state = 0;
  uint32_t value = 0;
  char previous = 0;
  for (;;) {
    char c = i < src.size() ? src[i] : '\0';
    int next = kTable[state][cls(c)];
    if (next >= 0) {
      if (next == 1 || next == 11) value = 0;
      if (next >= 3 && next <= 5) value = value * 16 + uint32_t(hex_digit(c));
      if (next >= 6 && next <= 8) value = value * 8 + uint32_t(c - '0');
      state = next;
      previous = c;
      ++i;
      continue;
    }
    state = 0;
    switch (next) {
      case COPY:
        if (c == '\0') {
          out = buffer;
          return out;
        }
        buffer += c;
        ++i;
        break;
      case LETTER:
        switch (c) {
          case '"':
          case '\'':
          case '?':
          case '\\':
            buffer += c;
            ++i;
            break;
          case 'a':
            buffer += '\a';
            ++i;
            break;
          case 'b':
            buffer += '\b';
            ++i;
            break;
          case 'f':
            buffer += '\f';
            ++i;
            break;
          case 'n':
            buffer += '\n';
            ++i;
            break;
          case 'r':
            buffer += '\r';
            ++i;
            break;
          case 't':
            buffer += '\t';
            ++i;
            break;
          case 'v':
            buffer += '\v';
            ++i;
            break;
          default: buffer += '\\'; break;  // the character is read again
        }
        break;
      case XBACK:
        buffer += '\\';
        buffer += previous;
        break;
      case EMIT: buffer += char(value & 0xff); break;
      case QBACK: buffer += '?'; break;
      case TRI: {
        static const char from[] = "!'()-<=>";
        static const char to[] = "|^[]~{#}";
        const char* p = c ? std::strchr(from, c) : nullptr;
        if (p) {
          buffer += to[p - from];
          ++i;
        } else {
          buffer += "??";
        }
        break;
      }
      case BSBACK: buffer += '\\'; break;
    }
  }
}

ExprRef string_to_expression(AsmContext& cx, std::string_view text) {
  const std::string& decoded = decode_escapes(cx, text);
  if (decoded.empty()) return make_const(0);
  ExprRef e = make_const(static_cast<signed char>(decoded[0]));
  for (size_t i = 1; i < decoded.size(); ++i)
    e = make_expr(cx, OP_LIST, e, make_const(static_cast<signed char>(decoded[i])));
  return e;
}

ExprRef string_list_expr(AsmContext& cx, std::string_view text) {
  std::string decoded = decode_escapes(cx, text);
  if (decoded.empty()) return make_const(0);
  ExprRef e = make_const(static_cast<signed char>(decoded[0]));
  for (size_t i = 1; i < decoded.size(); ++i)
    e = make_expr(cx, OP_LIST, e, make_const(static_cast<signed char>(decoded[i])));
  return e;
}

int element_size(int kind) {
  switch (kind) {
    case DATA_WORD:
    case DATA_UFRACT:
    case DATA_FRACT:
    case DATA_DBYTE: return 2;
    case DATA_LONG:
    case DATA_FLOAT:
    case DATA_ULFRACT:
    case DATA_LFRACT: return 4;
    case DATA_DOUBLE: return 8;
    case DATA_WORD24: return 3;
    case DATA_SPACE:
    case DATA_BES: return 0;
    default: return 1;
  }
}

int label_type_of(int kind) {
  switch (kind) {
    case DATA_ASCII_PREPARED:
    case DATA_BYTE:
    case DATA_ASCII:
    case DATA_ASCIZ: return 2;
    case DATA_WORD:
    case DATA_DBYTE: return 3;
    case DATA_LONG:
    case DATA_WORD24: return 5;
    case DATA_FLOAT: return 6;
    case DATA_DOUBLE: return 7;
    case DATA_UBFRACT: return 18;
    case DATA_BFRACT: return 17;
    case DATA_UFRACT: return 20;
    case DATA_FRACT: return 19;
    case DATA_ULFRACT: return 24;
    case DATA_LFRACT: return 23;
    default: return 0;
  }
}

uint32_t double_word_to_ieee(int which, uint32_t first, uint32_t second) {
  if (which == 0) {
    return ((first & 1) << 31) | (((first >> 1) & 0x7ff) << 20) | (((first >> 12) & 0xf) << 16) | (first >> 16);
  }
  return (second >> 16) | (second << 16);
}

// Flattens a list expression (operator 20) into its elements, in order.
void flatten_list(AsmContext& cx, const AsmExpr* e, std::vector<ExprRef>& out) {
  if (e && e->op == OP_LIST) {
    flatten_list(cx, e->left, out);
    if (e->right) flatten_list(cx, e->right, out);
    return;
  }
  out.emplace_back(const_cast<AsmExpr*>(e));
}

void check_repeat(AsmContext& cx, ExprRef& value) {
  ExprRef v = eval_expr(cx, value);
  if (!is_const(v.get()) || !is_absolute(cx, v.get()) || v->value < 1 || v->value > 268435455) {
    asm_error(cx, 37, "Illegal array elements/instances index");
    value = make_const(1);
    return;
  }
  value = v;
}

void add_initialiser(AsmContext& cx, ExprRef& value, ExprRef* repeat) {
  int32_t count = 1;
  if (repeat && *repeat) count = const_value(cx, *repeat, false);
  if (count <= 0) {
    value.reset();
    return;
  }
  if (value && value->op == OP_LIST) {
    std::vector<ExprRef> elements;
    flatten_list(cx, value.get(), elements);
    for (int32_t k = 0; k < count; ++k)
      for (auto& el : elements) cx.data_list.push_back(DataEntry{1, 0, el});
    return;
  }
  ExprRef folded = eval_expr(cx, value);
  cx.data_list.push_back(DataEntry{uint16_t(std::min<int32_t>(count, 65535)), 0, folded});
}

void convert_initialiser(AsmContext& cx, ExprRef& value, int kind) {
  if (!value) return;
  switch (kind) {
    case DATA_FLOAT:
    case DATA_DOUBLE: {
      if (is_const(value.get())) value = make_float_from_int(value->value);
      if (!is_float(value.get())) {
        phase_error(cx, 15, "Illegal relocatable initializer in float directive");
        value = make_float(kFloatZero);
      }
      if (kind == DATA_FLOAT) {
        // A value beyond the single range is stored as the infinity or the
        // zero of its sign, and said.
        uint32_t bits;
        if (float_to_single_checked(&value->fvalue, &bits) != kFloatOk)
          phase_warning(cx, 53, "Floating Point Single Precision Overflow/Underflow");
        value = make_const(int32_t(float_word_to_ieee(bits)));
      }
      return;
    }
    case DATA_UBFRACT:
    case DATA_UFRACT:
    case DATA_ULFRACT:
    case DATA_BFRACT:
    case DATA_FRACT:
    case DATA_LFRACT: {
      if (is_const(value.get())) return;
      if (!is_float(value.get())) {
        phase_error(cx, 15, "Illegal relocatable initializer in fract directive");
        return;
      }
      int width = element_size(kind) * 8;
      int shift = 32 - width;
      if (kind == DATA_UBFRACT || kind == DATA_UFRACT || kind == DATA_ULFRACT) {
        uint32_t u;
        float_to_ufract(value->fvalue, &u);
        value = make_const(int32_t(shift >= 32 ? 0 : u >> shift));
      } else {
        int32_t s;
        float_to_fract(value->fvalue, &s);
        value = make_const(shift >= 32 ? 0 : s >> shift);
      }
      return;
    }
    default:
      if (is_float(value.get())) phase_error(cx, 14, "Floating point initializer in scalar directive");
      return;
  }
}

ExprRef order_value(AsmContext& cx, const ExprRef& value, int kind) {
  int mau = mau_width(cx);
  int bits;
  switch (kind) {
    case DATA_WORD:
    case DATA_UFRACT:
    case DATA_FRACT: bits = 16; break;
    case DATA_LONG:
    case DATA_ULFRACT:
    case DATA_LFRACT:
    case DATA_DOUBLE: bits = 32; break;
    case DATA_WORD24: bits = 24; break;
    default: return value;
  }
  int count = bits / mau;
  if (count <= 1 || !value) return value;
  return swap_maus_expr(cx, value, mau, count);
}

void data_statement(AsmContext& cx, int kind, ExprRef* block_count) {
  if (kind == DATA_ASCIZ) cx.data_list.push_back(DataEntry{1, 0, make_const(0)});
  if (kind == DATA_ASCII || kind == DATA_ASCIZ) kind = DATA_ASCII_PREPARED;
  int mau = mau_width(cx);
  auto& list = cx.data_list;
  for (size_t i = 0; i < list.size(); ++i) {
    DataEntry& e = list[i];
    e.size = element_size(kind) * mau;
    if (e.value && is_const(e.value.get()) && e.size < 32) {
      int32_t rest = e.value->value >> e.size;
      if (rest != 0 && rest != -1) phase_error(cx, 35, "Range error");
    }
    int k = kind;
    convert_initialiser(cx, e.value, k);
    if (e.value && !is_const(e.value.get()) && !is_float(e.value.get()) && e.size < 32) e.unchecked = e.value;
    if (k == DATA_FLOAT) k = DATA_LONG;
    if (k == DATA_DOUBLE && e.value && is_float(e.value.get())) {
      const SoftFloat f = e.value->fvalue;
      uint32_t high = double_word_to_ieee(0, f.w[0], f.w[1]);
      uint32_t low = double_word_to_ieee(1, f.w[0], f.w[1]);
      DataEntry hi{e.repeat, 32, order_value(cx, make_const(int32_t(high)), DATA_DOUBLE)};
      e.size = 32;
      e.value = order_value(cx, make_const(int32_t(low)), DATA_DOUBLE);
      list.insert(list.begin() + long(i) + 1, std::move(hi));
      ++i;
      continue;
    }
    e.value = order_value(cx, e.value, k);
  }
  if (block_count && *block_count) {
    int64_t total = 0;
    for (const auto& e : list) total += int64_t(e.repeat) * e.size;
    int32_t count = const_value(cx, *block_count, false);
    int64_t block = int64_t(count) * element_size(kind) * mau;
    if (total == 0) asm_warning(cx, 8, "Block allocation size of 0 encountered");
    else if (total > block) asm_error(cx, 8, "Too many initializers for memory allocated");
    else if (total < block) list.push_back(DataEntry{1, int32_t(block - total), ExprRef()});
  }
  close_data(cx, kind, true);
}

void data_single(AsmContext& cx, int kind, const ExprRef& value) {
  cx.data_list.push_back(DataEntry{1, 0, eval_expr(cx, value)});
  data_statement(cx, kind, nullptr);
}

void data_reserve(AsmContext& cx, int kind) {
  cx.data_list.push_back(DataEntry{1, element_size(kind) * mau_width(cx), ExprRef()});
  close_data(cx, kind, true);
}

void close_data(AsmContext& cx, int kind, bool set_labels) {
  Segment& seg = current_seg(cx);
  if (set_labels) set_pending_label_values(cx, seg.location);
  auto& list = cx.data_list;
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (out > 0) {
      DataEntry& r = list[out - 1];
      DataEntry& s = list[i];
      if (r.repeat == 1 && s.repeat == 1 && is_const(r.value.get()) && is_const(s.value.get()) &&
          r.size + s.size <= 32) {
        uint32_t mask = s.size >= 32 ? 0xffffffffu : (1u << s.size) - 1;
        uint32_t merged = (s.size >= 32 ? 0u : uint32_t(r.value->value) << s.size) | (uint32_t(s.value->value) & mask);
        r.size += s.size;
        r.value = make_const(int32_t(merged));
        continue;
      }
    }
    if (out != i) list[out] = std::move(list[i]);
    ++out;
  }
  list.resize(out);
  int64_t bits = 0;
  for (const auto& e : list) bits += int64_t(e.repeat) * e.size;
  uint32_t size = uint32_t(uint64_t(bits) / uint32_t(mau_width(cx)));
  StatementRecord* r = append_statement(cx, STMT_DATA);
  r->location = seg.location;
  r->size = uint16_t(size);
  r->data = std::move(list);
  list.clear();
  seg.location += size;
  if (seg.top < seg.location) seg.top = seg.location;
  StatementRecord* after = append_statement(cx, STMT_LOCATION);
  after->location = seg.location;
  after->words[1] = seg.index;
  if (cx.settings.debug) set_pending_label_types(cx, label_type_of(kind));
  if (set_labels) clear_pending_labels(cx);
}

int32_t data_size(AsmContext& cx, const std::vector<DataEntry>& list) {
  int64_t bits = 0;
  for (const auto& e : list)
    if (e.value) bits += int64_t(e.repeat) * e.size;
  int mau = cx.spaces.empty() ? 8 : cx.spaces.front()->space->mau_width;
  return int32_t(bits / mau);
}

std::vector<uint8_t> data_to_bytes(const std::vector<DataEntry>& list) {
  std::vector<uint8_t> out;
  uint64_t bitpos = 0;
  auto put_bit = [&](bool b) {
    if (bitpos % 8 == 0) out.push_back(0);
    if (b) out.back() |= uint8_t(0x80 >> (bitpos % 8));
    ++bitpos;
  };
  for (const auto& e : list)
    for (int r = 0; r < e.repeat; ++r) {
      uint32_t v = e.value && is_const(e.value.get()) ? uint32_t(e.value->value) : 0;
      for (int i = e.size - 1; i >= 0; --i) put_bit(i < 32 && ((v >> i) & 1));
    }
  return out;
}

void fold_data_entries(AsmContext& cx, std::vector<DataEntry>& entries) {
  if (cx.settings.items) return;
  for (auto& e : entries) {
    if (e.value) eval_in_place(cx, e.value);
    if (e.unchecked) {
      eval_in_place(cx, e.unchecked);
      if (is_const(e.unchecked.get())) check_constant_field_range(cx, e.unchecked->value, e.size);
      e.unchecked.reset();
    }
  }
}

void trace_data(AsmContext& cx, std::FILE* out, const std::vector<DataEntry>& entries) {
  std::fputs("\nItems\n", out);
  for (const auto& e : entries)
    std::fprintf(out, "%ld (%s)\n", long(e.size), expression_text(cx, e.value.get()).c_str());
  std::fputs("\n", out);
}

// Fractions.

int float_to_ufract(const SoftFloat& f, uint32_t* out) {
  int e = float_exponent(f);
  if (e > 1022) {
    *out = 0;
    return 3;
  }
  if (e <= 990) {
    *out = 0;
    return 4;
  }
  uint32_t m = 0x80000000u | uint32_t((uint64_t(f.w[0] >> 12 & 0xf) << 27) | (uint64_t(f.w[0] >> 16) << 11) |
                                      ((f.w[1] & 0xffff) >> 5));
  *out = m >> (1022 - e);
  return 0;
}

int float_to_fract(const SoftFloat& f, int32_t* out) {
  SoftFloat minus_one = kFloatOne, one = kFloatOne;
  minus_one.w[0] |= 1;
  int c = float_compare(&f, &minus_one);
  if (c == 0) {
    *out = INT32_MIN;
    return 0;
  }
  if (c < 0) {
    *out = INT32_MIN;
    return 4;
  }
  if (float_compare(&f, &one) >= 0) {
    *out = INT32_MAX;
    return 3;
  }
  SoftFloat m = f;
  float_abs(&m);
  uint32_t u;
  int status = float_to_ufract(m, &u);
  int32_t v = int32_t(u >> 1);
  *out = float_sign(f) ? -v : v;
  return status == 4 ? 0 : status;
}

int32_t fract_negate(int32_t a) { return a == INT32_MIN ? INT32_MAX : -a; }
int32_t fract_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t fract_subtract(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int fract_compare(int32_t a, int32_t b) {
  int32_t d = fract_subtract(a, b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}
uint32_t fract_double(uint32_t a) { return a << 1; }
uint32_t fract_halve(uint32_t a) { return a >> 1; }

uint32_t ufract_multiply(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return 0;
  uint32_t ah = a >> 16, al = a & 0xffff, bh = b >> 16, bl = b & 0xffff;
  return ah * bh + ((ah * bl + al * bh + ((al * bl) >> 16)) >> 16);
}

int32_t fract_multiply(int32_t a, int32_t b) {
  bool negative = (a < 0) != (b < 0);
  uint32_t x = fract_double(uint32_t(a < 0 ? fract_negate(a) : a));
  uint32_t y = fract_double(uint32_t(b < 0 ? fract_negate(b) : b));
  int32_t r = int32_t(fract_halve(ufract_multiply(x, y)));
  return negative ? -r : r;
}

uint32_t ufract_divide(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0 || a >= b) return 0;
  // Restoring division: quotient bits from the most significant down.
  uint64_t rem = a;
  uint32_t q = 0;
  for (int bit = 31; bit >= 1; --bit) {
    rem <<= 1;
    if (rem >= b) {
      rem -= b;
      q |= 1u << bit;
    }
  }
  return q;
}

int32_t fract_divide(int32_t a, int32_t b) {
  bool negative = (a < 0) != (b < 0);
  uint32_t x = fract_double(uint32_t(a < 0 ? fract_negate(a) : a));
  uint32_t y = fract_double(uint32_t(b < 0 ? fract_negate(b) : b));
  int32_t r = int32_t(fract_halve(ufract_divide(x, y)));
  return negative ? -r : r;
}

SoftFloat ufract_to_float(uint32_t a) {
  if (a == 0) return kFloatZero;
  int lz = 0;
  while (!(a & 0x80000000u)) {
    a <<= 1;
    ++lz;
  }
  SoftFloat f;
  float_from_unsigned(a, &f);
  // Rescale: the value is a / 2^32.
  uint32_t e = uint32_t(1022 - lz);
  f.w[0] = (f.w[0] & ~(0x7ffu << 1)) | (e << 1);
  return f;
}

SoftFloat fract_to_float(int32_t a) {
  if (a == INT32_MIN) {
    SoftFloat f = kFloatOne;
    f.w[0] |= 1;
    return f;
  }
  uint32_t m = uint32_t(a < 0 ? -a : a) << 1;
  SoftFloat f = ufract_to_float(m);
  if (a < 0) f.w[0] |= 1;
  return f;
}

std::string fract_to_text(int32_t a, bool is_signed) {
  SoftFloat f = is_signed ? fract_to_float(a) : ufract_to_float(uint32_t(a));
  char buf[32];
  return float_to_text(&f, buf);
}
