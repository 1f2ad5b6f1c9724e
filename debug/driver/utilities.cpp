// Text utilities of the driver core; see utilities.h.
#include "utilities.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace velmora::driver {

XuException::XuException(std::string message, int code, int severity, std::string source)
    : code_(code), severity_(severity), source_(std::move(source)), message_(std::move(message)) {}

XuException& XuException::operator=(const XuException& other) {
  if (*this == other) return *this;
  code_ = other.code_;
  severity_ = other.severity_;
  source_ = other.source_;
  message_ = other.message_;
  return *this;
}

bool XuException::operator==(const XuException& other) const {
  return code_ == other.code_ && severity_ == other.severity_ && message_ == other.message_;
}

namespace {

// An estimate beyond any command text the debug hardware accepts: a
// template asking for more (a width of a billion, say) is refused instead of
// allocating for it.
constexpr uint64_t kLargestEstimate = 1u << 20;

[[noreturn]] void fail(const char* message) { throw XuException(message); }

// One parsed conversion, rebuilt for snprintf without its size prefix.
struct Conversion {
  std::string flags;
  bool hasWidth = false;
  int64_t width = 0;
  bool hasPrecision = false;
  int64_t precision = 0;  // negative: as if none was given
  char size = 0;          // 'h', 'l' or 0
  char letter = 0;
};

class ValueCursor {
 public:
  explicit ValueCursor(const std::vector<FormatValue>& values) : values_(values) {}
  const FormatValue& take(FormatValue::Kind kind) {
    if (next_ >= values_.size() || values_[next_].kind() != kind) fail(kUnknownFormattingOption);
    return values_[next_++];
  }

 private:
  const std::vector<FormatValue>& values_;
  size_t next_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int64_t readNumber(const std::string& t, size_t& i) {
  int64_t n = 0;
  while (i < t.size() && isDigit(t[i])) {
    n = std::min<int64_t>(n * 10 + (t[i] - '0'), int64_t{1} << 40);
    ++i;
  }
  return n;
}

// Parses the conversion that starts just after a '%' at i; leaves i after it.
// '*' widths and precisions take their values from the cursor.
Conversion parseConversion(const std::string& t, size_t& i, ValueCursor& values) {
  Conversion c;
  while (i < t.size() && std::string(" +-0#").find(t[i]) != std::string::npos) c.flags += t[i++];
  if (i < t.size() && t[i] == '*') {
    ++i;
    c.hasWidth = true;
    c.width = static_cast<int32_t>(values.take(FormatValue::Kind::Integer).integer());
  } else if (i < t.size() && isDigit(t[i])) {
    c.hasWidth = true;
    c.width = readNumber(t, i);
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    c.hasPrecision = true;
    if (i < t.size() && t[i] == '*') {
      ++i;
      c.precision = static_cast<int32_t>(values.take(FormatValue::Kind::Integer).integer());
    } else {
      c.precision = readNumber(t, i);
    }
  }
  if (t.compare(i, 3, "I64") == 0) fail(kI64NotSupported);
  while (i < t.size() && std::string("hlFLN").find(t[i]) != std::string::npos) {
    if (t[i] == 'h' || t[i] == 'l') c.size = t[i];
    ++i;
  }
  if (i >= t.size()) fail(kUnknownFormattingOption);
  c.letter = t[i++];
  return c;
}

enum class ItemKind { Character, Text, Integer, Real, Pointer };

ItemKind kindOf(char letter) {
  switch (letter) {
    case 'c':
    case 'C': return ItemKind::Character;
    case 's':
    case 'S': return ItemKind::Text;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X': return ItemKind::Integer;
    case 'e':
    case 'f':
    case 'g':
    case 'G': return ItemKind::Real;
    case 'p': return ItemKind::Pointer;
    default: fail(kUnknownFormattingOption);  // "%n" among them: nothing is written through a value
  }
}

// The estimate of one item, as the length the output may reach for it.
uint64_t estimateOf(const Conversion& c, ItemKind kind, const FormatValue* value) {
  uint64_t width = c.hasWidth && c.width > 0 ? static_cast<uint64_t>(c.width) : 0;
  uint64_t precision = c.hasPrecision && c.precision > 0 ? static_cast<uint64_t>(c.precision) : 0;
  uint64_t length = 0;
  switch (kind) {
    case ItemKind::Character:
    case ItemKind::Text: {
      length = kind == ItemKind::Character ? 2 : (value->isNullText() ? 6 : value->text().size());
      length = std::max<uint64_t>(length, 1);
      if (c.hasPrecision && c.precision >= 0 && length >= precision) length = precision;
      return std::max(length, width);
    }
    case ItemKind::Integer:
    case ItemKind::Pointer: return std::max<uint64_t>(32, width + precision);
    case ItemKind::Real:
      return c.letter == 'f' ? std::max<uint64_t>(128, 312 + precision) : std::max<uint64_t>(128, width + precision);
  }
  return 0;
}

std::string formatItem(const Conversion& c, ItemKind kind, const FormatValue& value) {
  std::string spec = "%" + c.flags;
  int64_t width = c.width;
  if (c.hasWidth && width < 0) {  // a negative '*' width left-justifies, as printf has it
    spec += '-';
    width = -width;
  }
  if (c.hasWidth) spec += std::to_string(width);
  if (c.hasPrecision && c.precision >= 0) spec += "." + std::to_string(c.precision);
  char letter = c.letter == 'C' ? 'c' : c.letter == 'S' ? 's' : c.letter;
  spec += letter;

  auto render = [&](auto v) {
    int n = std::snprintf(nullptr, 0, spec.c_str(), v);
    if (n < 0) fail(kFormatOverrun);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), v);
    out.resize(static_cast<size_t>(n));
    return out;
  };
  switch (kind) {
    case ItemKind::Character: return render(static_cast<int>(static_cast<unsigned char>(value.integer())));
    case ItemKind::Text: return render(value.isNullText() ? "(null)" : value.text().c_str());
    case ItemKind::Pointer: return render(reinterpret_cast<void*>(static_cast<uintptr_t>(value.integer())));
    case ItemKind::Real: return render(value.real());
    case ItemKind::Integer: {
      bool isSigned = c.letter == 'd' || c.letter == 'i';
      if (c.size == 'h')
        return isSigned ? render(static_cast<int>(static_cast<int16_t>(value.integer())))
                        : render(static_cast<unsigned>(static_cast<uint16_t>(value.integer())));
      return isSigned ? render(static_cast<int>(static_cast<int32_t>(value.integer())))
                      : render(static_cast<unsigned>(value.integer()));
    }
  }
  return {};
}

FormatValue::Kind valueKindOf(ItemKind kind) {
  switch (kind) {
    case ItemKind::Text: return FormatValue::Kind::Text;
    case ItemKind::Real: return FormatValue::Kind::Real;
    default: return FormatValue::Kind::Integer;
  }
}

}  // namespace

std::string& vformat(std::string& out, const std::string& templ, const std::vector<FormatValue>& values) {
  if (templ.empty()) {
    out.clear();
    return out;
  }
  // Two passes as the estimate has it: first every item is parsed, checked
  // and counted, then formatted; the result may not outgrow the estimate.
  struct Item {
    std::string literal;
    Conversion conversion;
    ItemKind kind = ItemKind::Integer;
    const FormatValue* value = nullptr;
  };
  std::vector<Item> items;
  ValueCursor cursor(values);
  uint64_t estimate = 0;
  std::string literal;
  for (size_t i = 0; i < templ.size();) {
    if (templ[i] != '%') {
      literal += templ[i++];
      ++estimate;
      continue;
    }
    ++i;
    if (i < templ.size() && templ[i] == '%') {
      literal += '%';
      ++i;
      ++estimate;
      continue;
    }
    Item item;
    item.literal = std::move(literal);
    literal.clear();
    item.conversion = parseConversion(templ, i, cursor);
    item.kind = kindOf(item.conversion.letter);
    item.value = &cursor.take(valueKindOf(item.kind));
    estimate += 2 * static_cast<uint64_t>(std::count(item.conversion.flags.begin(), item.conversion.flags.end(), '#'));
    estimate += estimateOf(item.conversion, item.kind, item.value);
    if (estimate > kLargestEstimate) fail(kFormatOverrun);
    items.push_back(std::move(item));
  }

  std::string result;
  result.reserve(static_cast<size_t>(estimate));
  for (const auto& item : items) {
    result += item.literal;
    // An item is at least as long as its width, which the estimate of a
    // real or a negative '*' width does not count: one that cannot fit is
    // refused before it is formatted, not after a gigabyte of padding.
    const Conversion& c = item.conversion;
    const uint64_t least = c.hasWidth ? static_cast<uint64_t>(c.width < 0 ? -c.width : c.width) : 0;
    if (result.size() + least > estimate) fail(kFormatOverrun);
    result += formatItem(item.conversion, item.kind, *item.value);
    if (result.size() > estimate) fail(kFormatOverrun);
  }
  result += literal;
  if (result.size() > estimate) fail(kFormatOverrun);
  out = std::move(result);
  return out;
}

std::string& trimLeft(std::string& text, std::string characters) {
  if (text.empty()) return text;
  size_t first = text.find_first_not_of(characters);
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}

std::string& trimRight(std::string& text, std::string characters) {
  if (text.empty()) return text;
  size_t last = text.find_last_not_of(characters);
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

std::string& trim(std::string& text, std::string characters) {
  if (text.empty()) return text;
  trimLeft(text, characters);
  return trimRight(text, characters);
}

std::string& replaceAll(std::string& text, const std::string& searched, const std::string& replacement) {
  if (text.empty() || searched.empty()) return text;
  for (size_t at = text.find(searched); at != std::string::npos; at = text.find(searched, at + replacement.size())) {
    text.replace(at, searched.size(), replacement);
  }
  return text;
}

std::string& toLower(std::string& text) {
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

int compareNoCase(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()); }

}  // namespace velmora::driver
