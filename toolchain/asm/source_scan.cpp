// The look at the source files before assembly: the main source and every
// file it includes are read as text, without assembling them, for the few
// words that decide whether a streamed run may let its records go early and
// size its relative jumps as it reads (see source_scan.h).
//
// Layer: input (README.md).
#include "source_scan.h"

#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "source.h"

namespace {

// The characters of a name in the source (a table: the scan of the whole
// source asks for each letter it stops at).
constexpr auto kSourceIdent = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[size_t(c)] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
                   c == '.' || c == '?' || c == '@';
  return t;
}();

bool source_ident(char c) { return kSourceIdent[static_cast<unsigned char>(c)]; }

// Whether `word` (lower case) stands at `i` of `line` as a whole word, in any case.
bool word_at(std::string_view line, size_t i, std::string_view word) {
  if (i + word.size() > line.size() || strncasecmp(line.data() + i, word.data(), word.size()) != 0) return false;
  return (i == 0 || !source_ident(line[i - 1])) &&
         (i + word.size() == line.size() || !source_ident(line[i + word.size()]));
}

// The operand of an include directive whose word ends before `i`: a quoted
// name or the text up to a blank or a comment.
std::string include_operand(std::string_view line, size_t i) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size()) return {};
  if (line[i] == '"' || line[i] == '\'') {
    size_t close = line.find(line[i], i + 1);
    return close == std::string_view::npos ? std::string() : std::string(line.substr(i + 1, close - i - 1));
  }
  size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ';' && line[end] != '\r') ++end;
  return std::string(line.substr(i, end - i));
}

// Walks a source file and, through its include directives, every file it
// names. Answers true when any of them names a structure or union (as a
// word, in any case), or when an include cannot be followed: its name is
// made at assembly time, the file is missing, or the nesting runs away.
// Commented-out text is passed over.
struct StructureScan {
  const AsmContext& cx;
  size_t block_size;
  std::vector<std::string> seen;
  std::vector<std::string> includes;
  bool found = false, unfollowable = false;
  SourceFacts* facts = nullptr;
  bool facts_only = false;  // the sources are known to name no structure and no include
  bool includes_named = false;

  // The words the facts look at, and what each says.
  enum WordRole : uint8_t {
    kDefinesFirst = 1,  // defines the line's first name as something other than a label
    kDefinesNext = 2,   // defines the name after it
    kModeChange = 4,    // the address mode
    kMove = 8,          // an alignment or origin
  };
  static uint8_t role_of(std::string_view w) {
    static constexpr std::pair<std::string_view, uint8_t> kWords[] = {
        {"equ", kDefinesFirst},
        {".equ", kDefinesFirst},
        {"equal", kDefinesFirst},
        {"var", kDefinesFirst},
        {".var", kDefinesFirst},
        {"set", kDefinesFirst},
        {".set", kDefinesFirst},
        {"gregister", kDefinesFirst},
        {".tag", kDefinesFirst},
        {"tag", kDefinesFirst},
        {"macro", kDefinesFirst | kDefinesNext},
        {".macro", kDefinesFirst | kDefinesNext},
        {"struct", kDefinesFirst | kDefinesNext},
        {"union", kDefinesFirst | kDefinesNext},
        {".frame", kDefinesFirst | kDefinesNext},
        {"frame", kDefinesFirst | kDefinesNext},
        {"space", kDefinesFirst | kDefinesNext},
        {".space", kDefinesFirst | kDefinesNext},
        {"define", kDefinesFirst | kDefinesNext},
        {".define", kDefinesFirst | kDefinesNext},
        {"segment", kDefinesFirst | kDefinesNext},
        {"section", kDefinesFirst | kDefinesNext},
        {"adl", kModeChange},
        {"align", kMove},
        {".align", kMove},
        {"org", kMove},
        {"origin", kMove},
        {".org", kMove},
    };
    // The words by their length (3 to 9) and the letter after a leading
    // "." (or their first): every word of the source's lines comes here.
    struct Index {
      uint8_t begin[7][27] = {}, end[7][27] = {};
      uint8_t order[std::size(kWords)] = {};
    };
    static constexpr auto kIndex = [] {
      Index x;
      auto slot = [](std::string_view k) {
        char c = k[0] == '.' ? k[1] : k[0];
        return std::pair<size_t, size_t>{k.size() - 3, size_t(c - 'a')};
      };
      uint8_t n = 0;
      for (size_t len = 3; len <= 9; ++len)
        for (size_t letter = 0; letter < 26; ++letter) {
          x.begin[len - 3][letter] = n;
          for (size_t i = 0; i < std::size(kWords); ++i)
            if (slot(kWords[i].first) == std::pair<size_t, size_t>{len - 3, letter}) x.order[n++] = uint8_t(i);
          x.end[len - 3][letter] = n;
        }
      return x;
    }();
    if (w.size() < 3 || w.size() > 9) return 0;
    const size_t at = w[0] == '.' ? 1 : 0;
    const char l = char(w[at] | 0x20);
    if (l < 'a' || l > 'z') return 0;
    const size_t b = kIndex.begin[w.size() - 3][size_t(l - 'a')], e = kIndex.end[w.size() - 3][size_t(l - 'a')];
    if (b == e) return 0;
    // The word in lower case, compared with the words of its length and
    // letter only.
    char lower[9];
    for (size_t i = 0; i < w.size(); ++i) lower[i] = w[i] >= 'A' && w[i] <= 'Z' ? char(w[i] + 32) : w[i];
    const std::string_view folded(lower, w.size());
    for (size_t i = b; i < e; ++i)
      if (kWords[kIndex.order[i]].first == folded) return kWords[kIndex.order[i]].second;
    return 0;
  }
  void other_name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    facts->other_names.insert(std::move(lower));
  }

  // The characters as the facts' look at a line's words sees them. A line
  // ends at its newline; the scan's block holds one after its last line.
  enum FactChar : uint8_t { kOther, kName, kComment, kQuote, kLineEnd };
  static constexpr auto kFactChars = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = kSourceIdent[size_t(c)] ? kName : kOther;
    t[';'] = kComment;
    t['"'] = t['\''] = kQuote;
    t['\n'] = kLineEnd;
    return t;
  }();
  static uint8_t fact_char(const char* p) { return kFactChars[static_cast<unsigned char>(*p)]; }

  // A line that only sets the address mode to 0 or 1: blanks, ".ASSUME",
  // "ADL", "=", the digit, then blanks or a comment. Answers 0 or 1, else -1.
  static int plain_assume(std::string_view text) {
    size_t i = 0;
    auto blanks = [&] {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto word = [&](std::string_view w) {
      if (text.size() - i < w.size() || strncasecmp(text.data() + i, w.data(), w.size()) != 0) return false;
      i += w.size();
      return i == text.size() || !source_ident(text[i]);
    };
    blanks();
    if (i == 0 || i == text.size() || text[i] != '.' || !word(".assume")) return -1;
    blanks();
    if (!word("adl")) return -1;
    blanks();
    if (i == text.size() || text[i] != '=') return -1;
    ++i;
    blanks();
    if (i == text.size() || (text[i] != '0' && text[i] != '1')) return -1;
    const int mode = text[i++] - '0';
    if (i < text.size() && source_ident(text[i])) return -1;
    blanks();
    if (i < text.size() && text[i] != ';' && text[i] != '\r') return -1;
    return mode;
  }

  // The end of the line at `p`: its newline.
  static const char* line_end(const char* p) {
    while (*p != '\n') ++p;
    return p;
  }

  // The roles of the line's first three words from `p` on, up to a
  // comment: a directive stands first, after a label or after a name it
  // defines. For a line that starts with a name (`named`) also that name,
  // the character after it and the second word. Answers where the scan
  // stopped in the line.
  template <bool named>
  const char* note_words(const char* p, std::string_view* first, std::string_view* second, char* after) {
    size_t count = 0;
    uint8_t previous = 0;  // the role of the word before
    while (count < 3) {
      // Up to the next name's first character, a comment, a quote or the end.
      while (fact_char(p) == kOther) ++p;
      const char c = *p;
      const uint8_t kind = fact_char(p);
      if (kind == kComment || kind == kLineEnd) break;
      if (kind == kQuote) {
        const char* close = p + 1;
        while (*close != c && *close != '\n') ++close;
        if (*close != c) {
          p = close;
          break;
        }
        p = close + 1;
        continue;
      }
      const char* start = p;
      while (fact_char(p) == kName) ++p;
      std::string_view w(start, size_t(p - start));
      if constexpr (named) {
        if (count == 0) {
          *first = w;
          *after = *p == '\n' ? 0 : *p;
        } else if (count == 1) {
          *second = w;
        }
      }
      if (previous & kDefinesNext) {
        if (start[-1] != ' ' && start[-1] != '\t') facts->names_unknown = true;
        other_name(w);
      }
      uint8_t role = role_of(w);
      if (role & kModeChange) facts->mode_changes = true;
      if (role & kMove) facts->moves = true;
      previous = count < 2 ? role : 0;  // a name defined after a directive is its first or second word
      ++count;
    }
    return p;
  }

  // One line for the facts, from `begin` to its newline: the name it
  // defines as something other than a label, and the directives that
  // change the address mode or move the location. Answers where the scan
  // stopped in the line.
  const char* note_facts(const char* const begin) {
    const char c0 = *begin;
    if (c0 == '\n' || c0 == ';' || c0 == '*' || c0 == '\r') return begin;
    if (!source_ident(c0)) {
      if (c0 != ' ' && c0 != '\t') {
        facts->names_unknown = true;  // a name made of a macro's parameters, or a form not known here
        return begin;
      }
      // Only a line that goes on with a "." after its blanks can set the mode alone.
      const char* q = begin;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q == '.') {
        if (const int mode = plain_assume(std::string_view(begin, size_t(line_end(q) - begin))); mode >= 0) {
          facts->modes_assumed |= uint8_t(1u << mode);
          return q;
        }
      }
      return note_words<false>(q, nullptr, nullptr, nullptr);
    }
    std::string_view first, second;
    char after = 0;  // the character after the line's first name
    const char* p = note_words<true>(begin, &first, &second, &after);
    // A name followed by anything but a colon, a blank or the line's end
    // may be made up of a macro's parameters.
    if (after != 0 && after != ':' && after != ' ' && after != '\t' && after != ';' && after != '\r')
      facts->names_unknown = true;
    if (after != ':' || (role_of(second) & kDefinesFirst)) other_name(first);
    return p;
  }

  // The words whose role tells more than that they define the line's first
  // name: a line that starts with a blank has its first name read as its
  // first word, so it says nothing unless one of its first three words is
  // one of these. For each first character of a word, the lengths such a
  // word has, a bit for each (a word that starts with "." may be any).
  static constexpr uint8_t kTelling = kDefinesNext | kModeChange | kMove;
  static constexpr auto kTellingLengths = [] {
    std::array<uint16_t, 256> t{};
    for (const std::string_view w : {"macro", "struct", "union", "frame", "space", "define", "segment", "section",
                                     "adl", "align", "org", "origin"})
      for (const char k : {w[0], char(w[0] - 32)}) t[static_cast<unsigned char>(k)] |= uint16_t(1u << w.size());
    t['.'] = 0xffff;
    return t;
  }();

  // The characters that a line's look for telling words stops at: one that
  // may start such a word (kStart), a comment, a quote or the line's end
  // (kStop).
  enum ScanChar : uint8_t { kPass, kStart, kStop };
  static constexpr auto kScanChars = [] {
    std::array<uint8_t, 256> t{};
    for (size_t c = 0; c < 256; ++c)
      if (kTellingLengths[c]) t[c] = kStart;
    t[';'] = t['"'] = t['\''] = t['\n'] = kStop;
    return t;
  }();

  // A line from `q` on, after the blanks that start it, whose first word
  // starts there and not with a ".": answers whether it may say anything.
  // It does only when one of its first three words before a comment has a
  // telling role; any word of the line before a comment or a quote that
  // may have one, or a quote (whose text the words pass over), sends the
  // line to note_facts' look. `p` receives where the look stopped, at a
  // comment or the line's end, when it answers false.
  static bool may_tell(const char* q, const char** p) {
    for (;;) {
      uint8_t kind;
      while ((kind = kScanChars[static_cast<unsigned char>(*q)]) == kPass) ++q;
      if (kind == kStop) {
        *p = q;
        return *q == '"' || *q == '\'';
      }
      // A word's first character (the line's first word starts after a
      // blank) with two more in the word.
      if (fact_char(q - 1) == kName || fact_char(q + 1) != kName || fact_char(q + 2) != kName) {
        ++q;
        continue;
      }
      const char* const start = q;
      q += 3;
      while (fact_char(q) == kName) ++q;
      const size_t n = size_t(q - start);
      if (n < 16 && ((kTellingLengths[static_cast<unsigned char>(*start)] >> n) & 1) &&
          (role_of(std::string_view(start, n)) & kTelling))
        return true;
    }
  }

  // The line from `p` (before `stop`) for the facts; answers where the
  // next line starts.
  const char* note_facts_of_line(const char* p, const char* stop) {
    // Most lines are a blank and an instruction: those whose words say
    // nothing are passed over without note_facts' look.
    if (*p == ' ' || *p == '\t') {
      const char* q = p + 1;
      while (*q == ' ' || *q == '\t') ++q;
      const char* at;
      if (*q != '.' && fact_char(q) == kName && !may_tell(q, &at)) {
        if (*at != '\n') {
          const void* nl = std::memchr(at, '\n', size_t(stop - at));
          at = nl ? static_cast<const char*>(nl) : stop;
        }
        return at + 1;
      }
    }
    const char* at = note_facts(p);
    if (*at != '\n') {
      const void* nl = std::memchr(at, '\n', size_t(stop - at));
      at = nl ? static_cast<const char*>(nl) : stop;
    }
    return at + 1;
  }

  // Whether the line at `p`, when it holds no mark (below), is one
  // note_facts_of_line passes over: it starts as an instruction line does
  // (blanks, then a name that does not start with a "."), or it is a label
  // alone (a name, a colon, blanks): a word with a role that tells
  // anything there holds a mark.
  static bool says_nothing(const char* p) {
    if (*p != ' ' && *p != '\t') {
      if (fact_char(p) != kName) return false;
      while (fact_char(++p) == kName) {
      }
      if (*p++ != ':') return false;
      while (*p == ' ' || *p == '\t') ++p;
      return *p == '\n';
    }
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return *p != '.' && fact_char(p) == kName;
  }

#ifdef __SSE2__
  // The characters from `c` on, a bit for each (the chunk's last
  // character's next may be read): `newlines`; `marks`, each character
  // that may be part of what may_tell looks for: a quote, or the first of
  // two letters (in any case) that every telling word holds somewhere and
  // instructions seldom do ("cr" macro, "ct" struct and section, "un"
  // union, "fr" frame, "pa" space, "ef" define, "gm" segment, "dl" adl,
  // "gn" align, "rg" org, "gi" origin); and `plain`, each blank followed by a
  // letter, where a line that starts there starts as an instruction line
  // does. The same on 16 characters and, where the processor has the wider
  // instructions, on 32.
#define VELMORA_CHUNK_NUMBERS(V, set1)                                                                               \
  V k_blank = set1(' '), k_tab = set1('\t'), k_newline = set1('\n'), k_quote = set1('"'), k_apostrophe = set1('\''), \
    k_25 = set1(25), k_a = set1('a'), k_c = set1('c'), k_d = set1('d'), k_e = set1('e'), k_f = set1('f'),            \
    k_g = set1('g'), k_i = set1('i'), k_l = set1('l'), k_m = set1('m'), k_n = set1('n'), k_p = set1('p'),            \
    k_r = set1('r'), k_t = set1('t'), k_u = set1('u');                                                               \
  for (V * k : {&k_blank, &k_tab, &k_newline, &k_quote, &k_apostrophe, &k_25, &k_a, &k_c, &k_d, &k_e,                \
                &k_f,     &k_g,   &k_i,       &k_l,     &k_m,          &k_n,  &k_p, &k_r, &k_t, &k_u})               \
    __asm__("" : "+x"(*k));
#define VELMORA_CHUNK_MARKS(V, load, eq, or_, and_, sub, min_u, mask)   \
  const V a = load(reinterpret_cast<const V*>(c));                      \
  const V b = load(reinterpret_cast<const V*>(c + 1));                  \
  const V la = or_(a, k_blank), lb = or_(b, k_blank);                   \
  const V r = eq(lb, k_r), n = eq(lb, k_n);                             \
  V m = or_(eq(a, k_quote), eq(a, k_apostrophe));                       \
  m = or_(m, and_(eq(la, k_c), or_(r, eq(lb, k_t))));                   \
  m = or_(m, and_(eq(la, k_u), n));                                     \
  m = or_(m, and_(eq(la, k_f), r));                                     \
  m = or_(m, and_(eq(la, k_p), eq(lb, k_a)));                           \
  m = or_(m, and_(eq(la, k_e), eq(lb, k_f)));                           \
  m = or_(m, and_(eq(la, k_g), or_(n, or_(eq(lb, k_m), eq(lb, k_i))))); \
  m = or_(m, and_(eq(la, k_d), eq(lb, k_l)));                           \
  m = or_(m, and_(eq(la, k_r), eq(lb, k_g)));                           \
  const V k = sub(lb, k_a); /* a letter: lb - 'a' is below 26 */        \
  const V letter = eq(min_u(k, k_25), k);                               \
  const V blank = or_(eq(a, k_blank), eq(a, k_tab));                    \
  newlines = uint32_t(mask(eq(a, k_newline)));                          \
  marks = uint32_t(mask(m));                                            \
  plain = uint32_t(mask(and_(blank, letter)));

  // The marks of `count` (up to kGroup) chunks of 64 characters from `c`
  // (the character after them may be read), 16 or 32 at a time: the numbers
  // compared with are made once for them, and kept (made again for each
  // chunk they would cost it more than their use).
  static constexpr int kGroup = 8;
  struct Marks {
    uint64_t newlines[kGroup], marks[kGroup], plain[kGroup];
  };
  struct Narrow {
    [[gnu::noinline]] static void marks_of(const char* const base, int count, Marks& out) {
      VELMORA_CHUNK_NUMBERS(__m128i, _mm_set1_epi8)
      for (int chunk = 0; chunk < count; ++chunk) {
        uint64_t newlines64 = 0, marks64 = 0, plain64 = 0;
        for (int part = 0; part < 4; ++part) {
          const char* const c = base + 64 * chunk + 16 * part;
          uint32_t newlines, marks, plain;
          VELMORA_CHUNK_MARKS(__m128i, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_or_si128, _mm_and_si128, _mm_sub_epi8,
                              _mm_min_epu8, _mm_movemask_epi8)
          newlines64 |= uint64_t(newlines) << (16 * part);
          marks64 |= uint64_t(marks) << (16 * part);
          plain64 |= uint64_t(plain) << (16 * part);
        }
        out.newlines[chunk] = newlines64;
        out.marks[chunk] = marks64;
        out.plain[chunk] = plain64;
      }
    }
  };
  struct Wide {
    [[gnu::noinline, gnu::target("avx2")]] static void marks_of(const char* const base, int count, Marks& out) {
      VELMORA_CHUNK_NUMBERS(__m256i, _mm256_set1_epi8)
      for (int chunk = 0; chunk < count; ++chunk) {
        uint32_t newlines, marks, plain;
        const char* c = base + 64 * chunk;
        VELMORA_CHUNK_MARKS(__m256i, _mm256_loadu_si256, _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256,
                            _mm256_sub_epi8, _mm256_min_epu8, _mm256_movemask_epi8)
        const uint32_t low_newlines = newlines, low_marks = marks, low_plain = plain;
        c += 32;
        {VELMORA_CHUNK_MARKS(__m256i, _mm256_loadu_si256, _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256,
                             _mm256_sub_epi8, _mm256_min_epu8, _mm256_movemask_epi8)} out.newlines[chunk] =
            uint64_t(newlines) << 32 | low_newlines;
        out.marks[chunk] = uint64_t(marks) << 32 | low_marks;
        out.plain[chunk] = uint64_t(plain) << 32 | low_plain;
      }
    }
  };
#undef VELMORA_CHUNK_MARKS
#undef VELMORA_CHUNK_NUMBERS

  // The whole lines from `p` on that lie a chunk at a time before `stop`
  // (which may be read), each looked at by note_facts_of_line only when it
  // has a mark or may say something for its start: a line without either
  // is one it would pass over. Answers where the first line not looked at
  // starts.
  template <class Chunk>
  const char* chunks_of_lines(const char* p, const char* stop) {
    constexpr int kWidth = 64;
    auto through = [](int at) { return at == kWidth - 1 ? ~uint64_t(0) : (uint64_t(2) << at) - 1; };
    const char* line = p;          // the first line not looked at
    bool look = !says_nothing(p);  // it is to be looked at (for its start or a mark so far)
    Marks group;
    for (const char* c = p; c + kWidth + 1 <= stop;) {
      const int count = int(std::min<size_t>(kGroup, size_t(stop - c - 1) / kWidth));
      Chunk::marks_of(c, count, group);
      for (int g = 0; g < count; ++g, c += kWidth) {
        const uint64_t newlines = group.newlines[g], marks = group.marks[g], plain = group.plain[g];
        // What may have a line looked at: a mark, a start that is not plain.
        uint64_t odd = marks | ((newlines << 1) & ~plain);
        if (look) {
          if (!newlines) continue;
          const int end = __builtin_ctzll(newlines);
          note_facts_of_line(line, stop);
          look = false;
          odd &= ~through(end);
        }
        while (odd) {
          const int at = __builtin_ctzll(odd);
          if (!((marks >> at) & 1) && says_nothing(c + at)) {
            odd &= odd - 1;
            continue;
          }
          const uint64_t before = newlines & ((uint64_t(1) << at) - 1);
          const char* const start = before ? c + (63 - __builtin_clzll(before)) + 1 : line;
          const uint64_t after = newlines >> at;
          if (!after) {
            // The line goes on in the next chunk.
            line = start;
            look = true;
            break;
          }
          note_facts_of_line(start, stop);
          odd &= ~through(at + __builtin_ctzll(after));
        }
        if (!look && newlines) {
          const int last = 63 - __builtin_clzll(newlines);
          line = c + last + 1;
          look = last == kWidth - 1 && !says_nothing(line);
        }
      }
    }
    return line;
  }
  const char* narrow_chunks(const char* p, const char* stop) { return chunks_of_lines<Narrow>(p, stop); }
  const char* wide_chunks(const char* p, const char* stop) { return chunks_of_lines<Wide>(p, stop); }
  static bool wide_chunks_run() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
  }
#endif

  // The facts of the whole lines of text[0, end), where text[end - 1] or
  // text[end] is a newline.
  void note_facts_of_lines(const char* text, size_t end) {
    const char* const stop = text + end;
    const char* p = text;
#ifdef __SSE2__
    p = wide_chunks_run() ? wide_chunks(p, stop) : narrow_chunks(p, stop);
#endif
    while (p < stop) p = note_facts_of_line(p, stop);
  }

  // The characters that can start something the scan looks at.
  static constexpr auto kWatched = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("sSuUiI.\"';")) t[c] = true;
    return t;
  }();

  void line(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (!kWatched[static_cast<unsigned char>(c)]) continue;
      if (c == '"' || c == '\'') {
        size_t close = text.find(c, i + 1);
        if (close == std::string_view::npos) return;
        i = close;
        continue;
      }
      if (c == ';') return;
      char l = char(c | 0x20);
      if (i > 0 && source_ident(text[i - 1])) continue;
      if ((l == 's' && word_at(text, i, "struct")) || (l == 'u' && word_at(text, i, "union"))) {
        found = true;
        return;
      }
      size_t word = l == 'i' && word_at(text, i, "include")    ? 7
                    : c == '.' && word_at(text, i, ".include") ? 8
                    : c == '.' && word_at(text, i, ".copy")    ? 5
                                                               : 0;
      if (word) {
        std::string operand = include_operand(text, i + word);
        includes_named = true;
        if (operand.empty()) unfollowable = true;
        else includes.push_back(std::move(operand));
        return;
      }
    }
  }

  // Whether a line holding text[i] may name what the scan looks for: each
  // word holds a pair of letters that code rarely has ("struct" uc, "union"
  // un, "include" ud, ".copy" .c, in any case), so only the lines with such
  // a pair are looked at word by word. `text` ends at `end`.
  static bool pair_at(const char* text, size_t i, size_t end) {
    char c = text[i];
    char n = i + 1 < end ? char(text[i + 1] | 0x20) : 0;
    if ((c | 0x20) == 'u') return n == 'c' || n == 'n' || n == 'd';
    return c == '.' && n == 'c';
  }

  // The facts of the whole lines of text[0, end) as note_facts_of_lines
  // finds them, a large block's on a few threads: a line's facts stand
  // alone, so the block's parts (cut after a newline) are looked at apart,
  // each into facts of its own, joined in the end. A part whose thread
  // could not be made or did not finish is looked at here. `meanwhile`
  // (which reads the text and touches no facts) runs here while the
  // threads look at their parts.
  template <typename Meanwhile>
  void note_facts_in_parts(const char* text, size_t end, Meanwhile&& meanwhile) {
    constexpr size_t kLeastPart = size_t(128) << 10;
    const size_t cores = std::thread::hardware_concurrency();
    const size_t parts = std::min({size_t(4), end / kLeastPart, cores});
    if (parts < 2) {
      note_facts_of_lines(text, end);
      meanwhile();
      return;
    }
    std::vector<size_t> cut{0};
    for (size_t k = 1; k < parts; ++k) {
      const size_t from = std::max(end * k / parts, cut.back());
      const void* nl = std::memchr(text + from, '\n', end - from);
      if (!nl) break;
      const size_t next = size_t(static_cast<const char*>(nl) - text) + 1;
      if (next < end) cut.push_back(next);
    }
    cut.push_back(end);
    const size_t others = cut.size() - 2;  // the parts after the first, which is looked at here
    std::vector<SourceFacts> found(others);
    std::vector<char> done(others, 0);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < others; ++k) {
      auto look = [this, text, &cut, &found, &done, k] {
        try {
          StructureScan part{cx, block_size, {}, {}};
          part.facts = &found[k];
          part.note_facts_of_lines(text + cut[k + 1], cut[k + 2] - cut[k + 1]);
          done[k] = 1;
        } catch (...) {
          // Left not done: the caller looks at the part again.
        }
      };
      try {
        threads.emplace_back(look);
      } catch (const std::system_error&) {
        break;
      }
    }
    // The threads are joined however this thread's share ends.
    struct Joined {
      std::vector<std::thread>& threads;
      ~Joined() {
        for (auto& t : threads)
          if (t.joinable()) t.join();
      }
    } joined{threads};
    note_facts_of_lines(text, cut[1]);
    meanwhile();
    for (auto& t : threads) t.join();
    for (size_t k = 0; k < others; ++k) {
      if (!done[k]) {
        note_facts_of_lines(text + cut[k + 1], cut[k + 2] - cut[k + 1]);
        continue;
      }
      const SourceFacts& f = found[k];
      facts->mode_changes = facts->mode_changes || f.mode_changes;
      facts->modes_assumed |= f.modes_assumed;
      facts->moves = facts->moves || f.moves;
      facts->names_unknown = facts->names_unknown || f.names_unknown;
      facts->other_names.insert(f.other_names.begin(), f.other_names.end());
    }
  }

  void lines(const char* text, size_t end) {
    // The look for structures and includes is made while the facts' threads
    // look at their parts.
    if (facts_only) note_facts_in_parts(text, end, [] {});
    else if (facts) note_facts_in_parts(text, end, [&] { structures_and_includes(text, end); });
    else structures_and_includes(text, end);
  }

  // The whole lines of text[0, end): each line with a pair goes to line().
  // The places where a pair can start ('u', 'U' and '.') are found with
  // memchr, each looked for again once passed.
  void structures_and_includes(const char* text, size_t end) {
    static constexpr char kStarts[3] = {'u', 'U', '.'};
    size_t at[3];
    auto find = [&](int k, size_t from) {
      const void* p = std::memchr(text + from, kStarts[k], end - from);
      at[k] = p ? size_t(static_cast<const char*>(p) - text) : end;
    };
    for (int k = 0; k < 3; ++k) find(k, 0);
    size_t line_start = 0;
    for (size_t i = 0; i < end && !found && !unfollowable;) {
      size_t c = end;
      for (int k = 0; k < 3; ++k) {
        if (at[k] < i) find(k, i);
        c = std::min(c, at[k]);
      }
      if (c == end) break;
      if (!pair_at(text, c, end)) {
        i = c + 1;
        continue;
      }
      size_t s = c;
      while (s > line_start && text[s - 1] != '\n') --s;
      const void* nl = std::memchr(text + c, '\n', end - c);
      size_t e = nl ? size_t(static_cast<const char*>(nl) - text) : end;
      line(std::string_view(text + s, e - s));
      i = line_start = e + 1;
    }
  }

  bool file(const std::string& name, const std::string& including, int depth) {
    std::string path;
    std::FILE* f = find_source_file(cx, name, including, &path);
    if (!f) return true;
    for (const std::string& s : seen)
      if (s == path) {
        std::fclose(f);
        return false;  // scanned already (or recursive: the assembly reports it)
      }
    if (depth > 32 || seen.size() >= 1024) {
      std::fclose(f);
      return true;
    }
    seen.push_back(path);
    size_t first_include = includes.size();
    // Blocks of whole lines; the part line at a block's end moves to the
    // front of the next (a line longer than the block grows it).
    // No larger than the file (and room for the newline after its end):
    // a look in large blocks reads a small file without clearing a block's
    // worth of memory for it.
    size_t want = std::max<size_t>(block_size, 1);
    struct stat st;
    const bool regular = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && facts && st.st_size > 0 && uint64_t(st.st_size) <= want && mapped(fileno(f), size_t(st.st_size))) {
      std::fclose(f);
      return follow_includes(path, first_include, depth);
    }
    if (regular && uint64_t(st.st_size) < want) want = size_t(st.st_size) + 1;
    std::vector<char> block(want);
    size_t held = 0;
    for (bool more = true; more && !found && !unfollowable;) {
      if (held == block.size()) block.resize(block.size() * 2);
      size_t n = std::fread(block.data() + held, 1, block.size() - held, f);
      more = n > 0;
      size_t old = held;
      held += n;
      size_t whole = held;            // at the end the last line needs no newline
      if (!more) block[held] = '\n';  // the facts' look reads lines up to one (there is room: n was 0)
      if (more) {
        whole = 0;
        for (size_t k = held; k > old; --k)
          if (block[k - 1] == '\n') {
            whole = k;
            break;
          }
        if (whole == 0) continue;
      }
      lines(block.data(), whole);
      std::memmove(block.data(), block.data() + whole, held - whole);
      held -= whole;
    }
    std::fclose(f);
    return follow_includes(path, first_include, depth);
  }

  // The files named by the includes found from `first_include` on in the
  // file at `path`, once it has been looked at.
  bool follow_includes(const std::string& path, size_t first_include, int depth) {
    if (found || unfollowable) return true;
    std::vector<std::string> mine(includes.begin() + long(first_include), includes.end());
    includes.resize(first_include);
    for (const std::string& inc : mine)
      if (file(inc, path, depth + 1)) return true;
    return false;
  }

  // A file the facts' look takes whole (`size` bytes, more than none) is
  // looked at where the system maps it, without reading it into a block
  // (the copy and the clearing of the block were most of the time the
  // threads waited for before they started); its last line, when no
  // newline ends it, is looked at apart with one added. False when it
  // cannot be mapped (it is then read).
  bool mapped(int fd, size_t size) {
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) return false;
    const char* text = static_cast<const char*>(at);
    const void* last_newline = ::memrchr(text, '\n', size);
    const size_t whole = last_newline ? size_t(static_cast<const char*>(last_newline) - text) + 1 : 0;
    try {
      if (whole > 0) lines(text, whole);
      if (whole < size && !found && !unfollowable) {
        std::vector<char> last(text + whole, text + size);
        last.push_back('\n');
        lines(last.data(), size - whole);
      }
    } catch (...) {
      ::munmap(at, size);
      throw;
    }
    ::munmap(at, size);
    return true;
  }
};

}  // namespace

// A structure tagged onto a label defined before it can move that label's
// statement and all after it, so a run whose sources hold structures keeps
// its records. The main source and every file it includes are looked at
// before the first record is made.
bool sources_name_structures(const AsmContext& cx, const std::string& path, size_t block, SourceFacts* facts,
                             bool* includes) {
  StructureScan scan{cx, block, {}, {}};
  scan.facts = facts;
  const bool names = scan.file(path, std::string(), 0);
  if (includes) *includes = scan.includes_named;
  return names;
}

bool facts_of_plain_source(const AsmContext& cx, const std::string& path, size_t block, SourceFacts* facts) {
  StructureScan scan{cx, block, {}, {}};
  scan.facts = facts;
  scan.facts_only = true;
  return scan.file(path, std::string(), 0);
}
