// The listing directives' effects on the page settings.
//
// Layer: statements (README.md).
#include "listing_directives.h"

#include <cctype>

#include "expr.h"
#include "messages.h"

namespace {

// Leaves *out untouched and reports nothing when the expression is absent or does not evaluate to
// a constant, so each caller words its own message.
bool constant_of(AsmContext& cx, const ExprRef& value, int32_t* out) {
  if (!value) return false;
  ExprRef v = eval_expr(cx, value);
  if (!is_const(v.get())) return false;
  *out = v->value;
  return true;
}

}  // namespace

void set_listing_page_width(AsmContext& cx, const ExprRef& value) {
  int32_t n = 0;
  if (!constant_of(cx, value, &n)) {
    asm_warning(cx, 86, "Illegal expression for page width");
    return;
  }
  // Out-of-range widths are clamped, not refused: 60 is stored as 80 and 600 as 512, each with a
  // warning.
  if (n < 80) {
    asm_warning(cx, 86, "Illegal page width: %ld", long(n));
    n = 80;
  } else if (n > 512) {
    // The widest page the header and the columns are laid out for.
    asm_warning(cx, 86, "Illegal page width: %ld", long(n));
    n = 512;
  }
  cx.settings.page_width = n;
}

void set_listing_page_length(AsmContext& cx, const ExprRef& value) {
  int32_t n = 0;
  if (!constant_of(cx, value, &n)) {
    asm_warning(cx, 86, "Illegal expression for page length");
    return;
  }
  // Zero passes both tests and is stored without a warning. A negative length takes the upper
  // bound, not the lower: 10 becomes 15, but -1 becomes 255.
  if (n >= 1 && n <= 14) {
    asm_warning(cx, 86, "Illegal page length: %ld", long(n));
    n = 15;
  } else if (n > 255 || n < 0) {
    asm_warning(cx, 86, "Illegal page length: %ld", long(n));
    n = 255;
  }
  cx.settings.page_length = n;
}

void set_listing_tab_width(AsmContext& cx, const ExprRef& value) {
  int32_t n = 0;
  // Negative values are refused along with zero, and the previous tab width then stays in force.
  if (!constant_of(cx, value, &n) || n <= 0) {
    asm_error(cx, 7, "Illegal constant expression");
    return;
  }
  cx.settings.tab_width = n;
}

void listing_print_option(AsmContext& cx, const std::string& word) {
  static const char* const kAccepted[] = {"LOGIC",  "NOLOGIC",  "STRUCT",  "NOSTRUCT",  "DATA",  "NODATA",
                                          "MLOGIC", "NOMLOGIC", "MSTRUCT", "NOMSTRUCT", "MDATA", "NOMDATA"};
  std::string upper = word;
  // The cast keeps toupper defined for characters with negative values.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "ON" || upper == "OFF") {
    cx.settings.listing_on = upper == "ON";
    return;
  }
  // finish_macro_line tests listmac before it records an expansion line.
  if (upper == "MACRO" || upper == "NOMACRO") {
    cx.settings.listmac = upper == "MACRO";
    return;
  }
  // These words are accepted without changing any setting.
  for (const char* a : kAccepted)
    if (upper == a) return;
  asm_error(cx, 40, "Unknown PRINT directive");
}
