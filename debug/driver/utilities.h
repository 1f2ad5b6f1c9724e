// Text utilities of the driver core: the formatter that turns a command
// template into a command text, and the small helpers around it.
//
// Command templates come from data files, so the formatter never hands a
// template to a varargs formatter: it walks the template itself and formats
// each conversion with a value of the kind the conversion needs. A
// conversion without a value left, with a value of the wrong kind, or one
// that is unknown (among them "%n") fails with XuException and leaves the
// output as it was; nothing is ever written past a buffer.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::driver {

// The failure of the formatter. Every one the driver raises carries code -1,
// severity 2, an empty source and one of the messages below.
class XuException {
 public:
  explicit XuException(std::string message, int code = -1, int severity = 2, std::string source = {});
  XuException(const XuException&) = default;
  XuException& operator=(const XuException& other);
  virtual ~XuException() = default;

  virtual std::string getSource() const { return source_; }
  virtual int getCode() const { return code_; }
  virtual std::string getMessage() const { return message_; }
  virtual int getSeverity() const { return severity_; }

  bool operator==(const XuException& other) const;

 private:
  int code_;
  int severity_;
  std::string source_;
  std::string message_;
};

inline constexpr const char* kUnknownFormattingOption = "Unknown formatting option";
inline constexpr const char* kI64NotSupported = "I64 only supported on X86 and ALPHA platforms";
inline constexpr const char* kFormatOverrun = "eeek!";

// One value for the formatter: a 32-bit integer, a text (null allowed) or a
// floating-point number.
class FormatValue {
 public:
  enum class Kind { Integer, Text, Real };
  FormatValue(int32_t v) : kind_(Kind::Integer), integer_(static_cast<uint32_t>(v)) {}
  FormatValue(uint32_t v) : kind_(Kind::Integer), integer_(v) {}
  FormatValue(const char* v) : kind_(Kind::Text), text_(v ? v : ""), nullText_(v == nullptr) {}
  FormatValue(const std::string& v) : kind_(Kind::Text), text_(v) {}
  FormatValue(double v) : kind_(Kind::Real), real_(v) {}

  Kind kind() const { return kind_; }
  uint32_t integer() const { return integer_; }
  const std::string& text() const { return text_; }
  bool isNullText() const { return nullText_; }
  double real() const { return real_; }

 private:
  Kind kind_;
  uint32_t integer_ = 0;
  std::string text_;
  bool nullText_ = false;
  double real_ = 0;
};

// Formats like the C library's printf family and replaces out's contents;
// the template may be out itself. Throws XuException (out unchanged).
std::string& vformat(std::string& out, const std::string& templ, const std::vector<FormatValue>& values);
template <class... Values>
std::string& format(std::string& out, const std::string& templ, const Values&... values) {
  return vformat(out, templ, std::vector<FormatValue>{FormatValue(values)...});
}
// The formatted text itself.
template <class... Values>
std::string formatted(const std::string& templ, const Values&... values) {
  std::string out;
  return format(out, templ, values...);
}

// Remove every character of the set from the start, the end or both ends.
std::string& trimLeft(std::string& text, std::string characters);
std::string& trimRight(std::string& text, std::string characters);
std::string& trim(std::string& text, std::string characters);
// Replaces every occurrence, searching on just after each inserted text.
std::string& replaceAll(std::string& text, const std::string& searched, const std::string& replacement);
std::string& toLower(std::string& text);
// Negative, 0 or positive, comparing ASCII letters without regard to case.
int compareNoCase(const std::string& a, const std::string& b);

}  // namespace velmora::driver
