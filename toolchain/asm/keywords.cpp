// The keyword tables of the assembly language, built from the token rows of
// asm_tokens.def: the first table (mnemonics, condition codes and the core
// directives) and the second (the other directive words, "NV", "V" and the
// short-suffixed mnemonics).
//
// Layer: scanner (README.md).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm_tokens.h"
#include "scanner.h"
#include "symbols.h"

namespace {

struct Row {
  int code;
  const char* forms[9];
};
#define TOKEN(code, name, ...) {code, {"" __VA_OPT__(, ) __VA_ARGS__}},
const Row kRows[] = {
#include "asm_tokens.def"
};
#undef TOKEN

bool is_keyword_code(int code) {
  return (code >= 1 && code <= 7) || (code >= 47 && code <= 424) || (code >= 589 && code <= 611) ||
         (code >= 641 && code <= 705 && code != 665 && code != 666) || (code >= 716 && code <= 747) ||
         (code >= 759 && code <= 762);
}

bool in_first_table(int code, const std::string& text) {
  if ((code >= 1 && code <= 7) || (code >= 47 && code <= 424)) return true;
  static const char* const kCore[] = {"XREF",    "XDEF",  "CPU",        "SEGMENT", "DEFINE", "SPACE",   "ALIGN", "ORG",
                                      "INCLUDE", "END",   "LIST",       "NOLIST",  "TITLE",  "NEWPAGE", "HIGH",  "LOW",
                                      "FILE",    "SCOPE", ".PADBRANCH", "ON",      "OFF",    "CCODE"};
  for (const char* k : kCore)
    if (text == k) return true;
  return false;
}

// The codes of the mnemonics with a long or short suffix (".SIL", ".SIS",
// ".LIL", ".LIS"), the only forms the short-suffixed rows are made from: the
// first row of a text wins.
class SuffixedCodes {
 public:
  SuffixedCodes() {
    for (const auto& r : kRows)
      for (int i = 1; i < 9 && r.forms[i]; ++i) {
        std::string_view t = r.forms[i];
        if (t.size() <= 4) continue;
        std::string_view suffix = t.substr(t.size() - 4);
        if (suffix == ".SIL" || suffix == ".SIS" || suffix == ".LIL" || suffix == ".LIS") codes_.emplace(t, r.code);
      }
  }
  int code_of(const std::string& text) const {
    auto it = codes_.find(text);
    return it == codes_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string_view, int> codes_;
};

struct Tables {
  std::vector<std::string> texts;  // owns the texts of generated rows
  std::vector<KeywordRow> first, second;
  Tables() {
    texts.reserve(1024);
    for (const auto& r : kRows) {
      if (!is_keyword_code(r.code)) continue;
      for (int i = 1; i < 9 && r.forms[i]; ++i) {
        std::string t = r.forms[i];
        (in_first_table(r.code, t) ? first : second).push_back(KeywordRow{r.forms[i], r.code});
      }
    }
    second.push_back(KeywordRow{".space", T_DBG_SPACE});
    second.push_back(KeywordRow{"NV", T_CC_PO});
    second.push_back(KeywordRow{"V", T_CC_PE});
    // Short-suffixed mnemonics: the word holds the ADL code (low half) and
    // the non-ADL code (high half); the scanner maps them before the parser.
    static const char* const kStems[] = {
        "ADC",   "ADD",   "AND",   "BIT",   "CALL", "CP",    "CPD",   "CPDR",  "CPI",   "CPIR", "DEC",   "EX",
        "INC",   "IND",   "IND2",  "IND2R", "INDM", "INDMR", "INDR",  "INDRX", "INI",   "INI2", "INI2R", "INIM",
        "INIMR", "INIR",  "INIRX", "JP",    "LD",   "LDD",   "LDDR",  "LDI",   "LDIR",  "LEA",  "MLT",   "ODT2R",
        "OR",    "OTD2R", "OTDM",  "OTDMR", "OTDR", "OTDRX", "OTI2R", "OTIM",  "OTIMR", "OTIR", "OTIRX", "OUTD",
        "OUTD2", "OUTI",  "OUTI2", "PEA",   "POP",  "PUSH",  "RES",   "RL",    "RLC",   "RR",   "RRC",   "RST",
        "SBC",   "SET",   "SLA",   "SRA",   "SRL",  "SUB",   "TST",   "XOR"};
    const SuffixedCodes suffixed;
    int next_code = 426;
    auto add_short = [&](const std::string& text, const std::string& stem, const char* adl, const char* non_adl) {
      int a = suffixed.code_of(stem + adl), n = suffixed.code_of(stem + non_adl);
      texts.push_back(text);
      int code = next_code <= 566 ? next_code++ : 566;
      second.push_back(KeywordRow{nullptr, code, (a & 0xffff) | (n << 16)});
    };
    for (const char* stem : kStems) {
      add_short(std::string(stem) + ".S", stem, ".SIL", ".SIS");
      add_short(std::string(stem) + ".L", stem, ".LIL", ".LIS");
    }
    for (const char* stem : {"RET", "RETI", "RETN"}) add_short(std::string(stem) + ".L", stem, ".LIL", ".LIS");
    for (const char* stem : {"CALL", "JP", "LD"}) {
      add_short(std::string(stem) + ".IS", stem, ".LIS", ".SIS");
      add_short(std::string(stem) + ".IL", stem, ".LIL", ".SIL");
    }
    add_short("OTDIR.S", "OTIMR", ".SIL", ".SIS");
    add_short("OTDIR.L", "OTIMR", ".LIL", ".LIS");
    size_t t = 0;
    for (auto& row : second)
      if (!row.text) row.text = texts[t++].c_str();
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

void install_first_keywords(AsmContext& cx) {
  const auto& t = tables().first;
  install_keywords(cx, t.data(), t.size());
}

void install_directive_keywords(AsmContext& cx) {
  cx.local_label_char = '$';
  const auto& t = tables().second;
  install_keywords(cx, t.data(), t.size());
  cx.keywords_installed = true;
}
