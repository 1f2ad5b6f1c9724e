// Token spellings, the keyword table and the identifier table.
#include <cstring>

#include "context.h"
#include "token.h"

namespace velmora::fe {

namespace {

// Turns tokens into their spellings and spellings into shared Ident records. Both directions read
// the same keyword rows, so a keyword in that table gets its spelling and its recognition from one
// place.
enum class KeywordDialect { c90, c99, ext };

struct KeywordRow {
  const char* spelling;
  Tok token;
  KeywordDialect dialect;
};

#include "fe_keywords.inc"

const char* const kPunctuators[] = {
    "[", "]",   "(",  ")",  "{",  "}",  ".",  "->", "++",  "--",  "&",  "*",  "+",  "-",  "~", "!",
    "/", "%",   "<<", ">>", "<",  ">",  "<=", ">=", "==",  "!=",  "^",  "|",  "&&", "||", "?", ":",
    ";", "...", "=",  "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", "&=", "^=", "|=", ",",  "#", "##"};

}  // namespace

const char* tokSpelling(Tok t) {
  if (t >= Tok::LBracket && t <= Tok::HashHash) {
    // The table must keep the order of Tok from LBracket to HashHash: Arrow is 7 places after
    // LBracket, so it reads entry 7, "->".
    return kPunctuators[int(t) - int(Tok::LBracket)];
  }
  for (const KeywordRow& r : kKeywordRows) {
    if (r.token == t) return r.spelling;
  }
  return "";
}

Ident* IdentTable::get(std::string_view name) {
  if (map_.empty()) {
    // The keywords are known from the start.
    for (const KeywordRow& r : kKeywordRows) {
      store_.emplace_back();
      Ident& id = store_.back();
      id.name = r.spelling;
      id.keyword = r.token;
      // Callers keep these addresses, so store_ must not move its elements as it grows.
      map_[id.name] = &id;
    }
  }
  auto it = map_.find(name);
  if (it != map_.end()) return it->second;
  store_.emplace_back();
  Ident& id = store_.back();
  id.name = std::string(name);
  map_[id.name] = &id;
  return &id;
}

}  // namespace velmora::fe
