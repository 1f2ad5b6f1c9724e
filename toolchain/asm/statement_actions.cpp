// The reduction actions of the statement rules (an instruction line, a
// line's label, the instruction error rule), and the registration of the
// grammar's action table with the parser.
//
// Layer: statements (README.md).
#include "statement_actions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm_parse_actions.h"
#include "asm_tokens.h"
#include "data.h"
#include "directive_state.h"
#include "encoder.h"
#include "encoder_actions.h"
#include "items.h"
#include "messages.h"
#include "parser.h"
#include "record_list.h"
#include "scanner.h"
#include "structs.h"
#include "symbols.h"
#include "values.h"

namespace {

// The instruction lines remembered, by their shape: the line's text with
// each integer the scanner converts without a message standing in for any
// number (a marker byte in its place), and what else the line's scan and
// parse read (the address mode, the CPU, the letter-case rule, the reading
// of hexadecimal names). A shape keeps the fields its first line handed to
// close_item, each worked out from the line's integers: that line was
// parsed a second time with its integers read as names standing in for
// them (LiteralStandIns), which the encoder treats as values not yet known,
// so its fields came out as trees of them, through the class fields'
// operations, with the checks the operand classes make of their values.
// The trees are kept as short programs over the integers (FieldProgram),
// doing what folding does to them; a shape whose first line's integers do
// not give that line's own fields is not kept. Such a line's parse does
// nothing else that outlives it: its operand counter ends at 1 and its
// current instruction is the shape's; the record, the location and the
// pending labels are close_item's, which makes them again from the fields.
// A line of a known shape has its fields worked out and checked as its
// parse would check them; when a check fails (a message to give), or an
// integer makes a value folding would report, it is parsed after all and
// gives its messages as parsed lines do. A shape whose lines can never be
// kept this way (names in them, no instruction) is remembered as such. The
// table holds a few thousand shapes, the most any source repeats.
//
// A line whose text has no shape kept may have one with its names standing
// in for any name as well (the jumps, calls and loads of labels that make up
// much of a program): each name after the first word that the scanner reads
// as an identifier wherever it stands, with an entry that is a label or
// none yet, is a second marker. The parse reads such a name as it reads a
// name not defined yet as long as it folds to no number (not an equate, not
// a label of a settled absolute segment, not a label whose difference with
// the location folds); a line of the shape whose names all do has its
// fields made from the shape's trees over the stand-ins, with the line's
// entries in their place, and closed as its parse would close them. Parsing
// the line reads the text after a name's start for register names
// (",A", "(IX+", "IXH"...): a name starting with a letter that begins one
// of them keeps its first three characters in the shape.
struct FieldProgram {
  enum Op : uint8_t { CONST, INTEGER, NEG, NOT, ADD, SUB, AND, OR, XOR, SHR, SHL, MAP };
  struct Step {
    Op op;
    int32_t arg;        // CONST: the value; INTEGER: the integer's number; MAP: the first pair
    int32_t count = 0;  // MAP: its pairs
  };
  std::vector<Step> steps;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // MAP keys and values, in lookup order
  // The programs of most fields are an integer, or one of its bytes: told
  // once (learn_form), they are run without the steps.
  enum Form : uint8_t { STEPS, WHOLE, MASKED, SHIFTED, SHIFTED_MASKED };
  Form form = STEPS;
  int32_t integer = 0, shift = 0, mask = 0;

  void learn_form() {
    const size_t n = steps.size();
    if (n == 0 || steps[0].op != INTEGER) return;
    integer = steps[0].arg;
    if (n == 1) {
      form = WHOLE;
    } else if (n == 3 && steps[1].op == CONST && steps[2].op == AND) {
      form = MASKED;
      mask = steps[1].arg;
    } else if (n == 3 && steps[1].op == CONST && steps[2].op == SHR) {
      form = SHIFTED;
      shift = steps[1].arg & 31;
    } else if (n == 5 && steps[1].op == CONST && steps[2].op == SHR && steps[3].op == CONST && steps[4].op == AND) {
      form = SHIFTED_MASKED;
      shift = steps[1].arg & 31;
      mask = steps[3].arg;
    }
  }

  // The tree as steps: false when it holds anything else than these.
  bool compile(const AsmExpr* e, SymbolEntry* const* stand_ins, int count, int depth = 0) {
    if (!e || depth > 32) return false;
    switch (e->op) {
      case OP_CONST: steps.push_back({CONST, e->value}); return true;
      case OP_SYMBOL:
      case OP_SYMBOL1:
      case OP_SYMBOL2:
        for (int k = 0; k < count; ++k)
          if (e->symbol == stand_ins[k]) {
            steps.push_back({INTEGER, k});
            return true;
          }
        return false;
      case OP_NEG:
      case OP_NOT:
        if (!compile(e->left, stand_ins, count, depth + 1)) return false;
        steps.push_back({e->op == OP_NEG ? NEG : NOT, 0});
        return true;
      case OP_ADD:
      case OP_SUB:
      case OP_AND:
      case OP_OR:
      case OP_XOR:
      case OP_SHR:
      case OP_SHL: {
        if (!compile(e->left, stand_ins, count, depth + 1) || !compile(e->right, stand_ins, count, depth + 1))
          return false;
        static const Op kOps[] = {ADD, SUB, CONST, CONST, CONST, SHR, SHL, AND, OR, XOR};  // by op - OP_ADD
        steps.push_back({kOps[e->op - OP_ADD], 0});
        return true;
      }
      case OP_MAP: {
        if (!compile(e->left, stand_ins, count, depth + 1)) return false;
        Step step{MAP, int32_t(pairs.size())};
        if (!map_pairs(e->right, depth + 1)) return false;
        step.count = int32_t(pairs.size()) - step.arg;
        steps.push_back(step);
        return true;
      }
      default: return false;
    }
  }
  bool map_pairs(const AsmExpr* m, int depth) {
    if (!m || depth > 32) return false;
    if (m->op == OP_MAP_PAIR) {
      if (!is_const(m->left) || !is_const(m->right)) return false;
      pairs.push_back({m->left->value, m->right->value});
      return true;
    }
    return m->op == OP_OR && map_pairs(m->left, depth + 1) && map_pairs(m->right, depth + 1);
  }

  // The value, as folding gives it; false where folding would report (an
  // addition that overflows). With `before_last` it also gets the value the
  // last step takes as its first operand (the operand a class negates or
  // maps).
  bool run(const int32_t* integers, int32_t* value, int32_t* before_last = nullptr) const {
    if (!before_last) {
      switch (form) {
        case WHOLE: *value = integers[integer]; return true;
        case MASKED: *value = integers[integer] & mask; return true;
        case SHIFTED: *value = integers[integer] >> shift; return true;
        case SHIFTED_MASKED: *value = (integers[integer] >> shift) & mask; return true;
        case STEPS: break;
      }
    }
    int32_t stack[32];
    int depth = 0;
    const size_t n = steps.size();
    for (size_t i = 0; i < n; ++i) {
      const Step& s = steps[i];
      if (before_last && i + 1 == n) *before_last = depth > 0 ? stack[depth - 1] : 0;
      switch (s.op) {
        case CONST: stack[depth++] = s.arg; break;
        case INTEGER: stack[depth++] = integers[s.arg]; break;
        case NEG: stack[depth - 1] = int32_t(0u - uint32_t(stack[depth - 1])); break;
        case NOT: stack[depth - 1] = ~stack[depth - 1]; break;
        case MAP: {
          int32_t r = 0;
          for (int32_t k = 0; k < s.count; ++k)
            if (pairs[size_t(s.arg + k)].first == stack[depth - 1]) {
              r = pairs[size_t(s.arg + k)].second;
              break;
            }
          stack[depth - 1] = r;
          break;
        }
        default: {
          const int32_t y = stack[--depth], x = stack[depth - 1];
          int32_t r = 0;
          switch (s.op) {
            case ADD:
              r = int32_t(uint32_t(x) + uint32_t(y));
              if ((x > 0 && y > 0 && r < 0) || (x < 0 && y < 0 && r > 0)) return false;
              break;
            case SUB: r = int32_t(uint32_t(x) - uint32_t(y)); break;
            case AND: r = x & y; break;
            case OR: r = x | y; break;
            case XOR: r = x ^ y; break;
            case SHR: r = x >> (y & 31); break;
            case SHL: r = int32_t(uint32_t(x) << (y & 31)); break;
            default: break;
          }
          stack[depth - 1] = r;
          break;
        }
      }
    }
    *value = stack[0];
    return depth == 1;
  }
};

struct LineMemo : AsmExtension {
  static constexpr size_t kMostShapes = 4096;
  static constexpr int kMostIntegers = 8;
  static constexpr int kMostNames = 4;
  static constexpr char kMarker = '\x01';
  static constexpr char kNameMarker = '\x02';
  // One field of a shape: a constant, or its program over the integers with
  // the check its operand's class makes.
  struct Field {
    uint8_t first = 0, width = 0;
    uint8_t check = 0;  // ItemField::check
    uint8_t check_operand = 0;
    int32_t constant = 0;
    int program = -1;  // into Shape::programs (-1: the constant)
    int tree = -1;     // into Shape::trees (-1: none), a tree over the names' stand-ins
  };
  struct Shape {
    std::string key;
    bool never = false;  // its lines are parsed: they can never be kept
    std::vector<Field> fields;
    std::vector<FieldProgram> programs;
    std::vector<ExprRef> trees;
    int32_t instruction = -1;
    SettlePlan plan;  // its number fields' settling (count 0: none)
    // With trees: their settling with the numbers while they fold to
    // themselves (count 0: none), and whether they are chains (ChainCopy).
    TreePlan tree_plan;
    bool chains = false;
    // Every constant field's value fits its width (those of the line's
    // integers are checked as they are worked out).
    bool constants_fit = false;
  };
  // The shapes in the order they were kept, found through a table of their
  // hashes (open addressing, half full at most): a look-up reads a shape
  // only when its hash and setting are the line's, and the many lines whose
  // own text has no shape find the empty slot in a small table.
  struct Slot {
    uint64_t hash = 0;
    uint32_t setting = 0;
    int32_t shape = -1;  // into shapes (-1: empty)
  };
  std::vector<Slot> slots = std::vector<Slot>(2 * kMostShapes);
  // A bit a slot, set when it holds a shape: a line whose slot is empty
  // learns so from these few words, which stay in the cache.
  std::vector<uint64_t> taken = std::vector<uint64_t>(2 * kMostShapes / 64);
  std::vector<Shape> shapes;  // kMostShapes reserved: a shape stays where it is
  size_t used = 0;
  // The line being looked at: its shape's key, its integers and where they
  // start.
  std::string key;
  int integers = 0;
  int32_t values[kMostIntegers] = {};
  size_t at[kMostIntegers] = {};
  // The names that stand in for the integers, undefined, while a line is
  // parsed as its shape.
  std::unique_ptr<SymbolEntry> stand_in[kMostIntegers];
  SymbolEntry* stand_in_names[kMostIntegers] = {};
  // Its names (a shape with names): where they start and their entries
  // (null: a name not known yet, given its entry when the line is kept),
  // and the names standing in for them.
  int names = 0;
  size_t name_at[kMostNames] = {};
  SymbolEntry* entries[kMostNames] = {};
  size_t name_len[kMostNames] = {};
  bool name_unknown[kMostNames] = {};  // PlainName::unknown
  std::unique_ptr<SymbolEntry> name_stand_in[kMostNames];
  SymbolEntry* name_stand_ins[kMostNames] = {};
  // While a line is parsed: whether its instruction's fields were taken,
  // and they; while it is parsed as its shape, close_item is left out.
  bool listening = false;
  bool as_shape = false;
  // The line before was a byte data line made without its parse; the
  // numbers of the one being made.
  bool data_run = false;
  std::vector<ExprRef> data_values;
  int captures = 0;
  std::vector<ItemField> fields;
  int32_t instruction = -1;
  LineMemo() {
    shapes.reserve(kMostShapes);
    for (int k = 0; k < kMostIntegers; ++k) {
      stand_in[k] = std::make_unique<SymbolEntry>();
      stand_in[k]->name = std::string(1, kMarker) + char('0' + k);
      stand_in_names[k] = stand_in[k].get();
    }
    for (int k = 0; k < kMostNames; ++k) {
      name_stand_in[k] = std::make_unique<SymbolEntry>();
      name_stand_in[k]->name = std::string(1, kNameMarker) + char('0' + k);
      name_stand_ins[k] = name_stand_in[k].get();
    }
  }
};

LineMemo& line_memo(AsmContext& cx) {
  if (!cx.line_memo) cx.line_memo = std::make_unique<LineMemo>();
  return static_cast<LineMemo&>(*cx.line_memo);
}

uint64_t text_hash(const std::string& text, uint32_t setting) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ setting ^ text.size();
  const char* p = text.data();
  size_t n = text.size();
  const bool whole_words = n >= 8;
  for (;; p += 8, n -= 8) {
    uint64_t w = 0;
    if (n >= 8) {
      std::memcpy(&w, p, 8);
    } else if (whole_words) {
      // The last word's n bytes, read as the eight ending there and moved
      // down: one load, where copying them in pieces would have the load
      // of the word wait for the pieces' stores.
      std::memcpy(&w, p + n - 8, 8);
      w >>= 8 * (8 - n);
    } else {
      std::memcpy(&w, p, n);
    }
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    if (n <= 8) break;
  }
  return h ^ (h >> 29);
}

uint32_t line_setting(const AsmContext& cx) {
  return uint32_t(cx.adl) | uint32_t(cx.settings.igcase) << 1 | uint32_t(cx.hex_identifiers) << 2 |
         uint32_t(cx.settings.cpu & 0xFF) << 8;
}

// The line's shape into memo.key and its integers into memo.values: false
// when the line has no shape the memo keeps (a marker byte in it, an
// integer the scanner converts with a message or otherwise, too many).
// The characters a name goes on with (a digit after one is part of it),
// and those the shape looks at: where an integer can start (a digit, "%"
// and the apostrophe: the scanner's integers), a comment's start, and the
// marker and NUL, which no shape holds.
// With names, where a name can start (a letter, "_", "?" or "."); the
// letters that start a register name the parse looks for in the text.
enum : uint8_t { kNameChar = 1, kLooked = 2, kNameStart = 4, kRegisterLetter = 8 };
constexpr auto kShapeChars = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
        c == '$' || c == '?' || c == '#' || c == '@')
      t[size_t(c)] |= kNameChar;
    if ((c >= '0' && c <= '9') || c == '%' || c == '\'' || c == ';' || c == LineMemo::kMarker ||
        c == LineMemo::kNameMarker || c == 0)
      t[size_t(c)] |= kLooked;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?' || c == '.')
      t[size_t(c)] |= kNameStart;
  }
  for (char c : {'A', 'B', 'C', 'D', 'H', 'I', 'S'}) {
    t[size_t(c)] |= kRegisterLetter;
    t[size_t(c + 32)] |= kRegisterLetter;
  }
  return t;
}();

// The bytes of a word of text that may be among those the shape without
// names looks at, flagged in their top bit: below 03H (NUL and the
// markers), 25H to 27H ("%", "&", the apostrophe), 30H to 3BH (the digits,
// ":" and ";") and every byte from 80H on. The few flagged in excess are
// taken one by one, as before.
inline uint64_t may_be_looked_at(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTop = 0x80 * kOnes;
  // Per byte of the low seven bits, the top bit set where it is at least c:
  // the top bit put in first keeps each subtraction within its byte.
  const uint64_t low = (w & ~kTop) | kTop;
  const auto at_least = [low](uint64_t c) { return (low - c * kOnes) & kTop; };
  return (kTop ^ at_least(0x03)) | (at_least(0x25) & ~at_least(0x28)) | (at_least(0x30) & ~at_least(0x3C)) | (w & kTop);
}

// Whether the line may have a shape with names: it starts with a blank (a
// label being defined is no name), holds no string, and no WITH scope can
// make a name another.
bool may_have_names(AsmContext& cx) {
  const std::string& line = cx.line;
  if (line.empty() || (kShapeChars[static_cast<unsigned char>(line[0])] & kNameChar)) return false;
  if (line.find('"') != std::string::npos) return false;
  return directive_state(cx).with_stack.empty();
}

// With `names`, the names of the line after its first word that the
// scanner reads as identifiers wherever they stand, whose entries are
// labels or none yet, are markers too (memo.names, name_at, entries).
template <bool names>
[[gnu::always_inline]] inline bool line_shape(AsmContext& cx, LineMemo& memo) {
  const std::string& line = cx.line;
  const char* text = line.data();
  const size_t n = line.size();
  memo.key.resize(n + (names ? 3 * LineMemo::kMostNames : 0));
  char* out = memo.key.data();
  size_t k = 0;
  memo.integers = 0;
  memo.names = 0;
  constexpr uint8_t looked = names ? kLooked | kNameStart : kLooked;
  size_t names_from = 0;
  if (names) {
    while (names_from < n && (text[names_from] == ' ' || text[names_from] == '\t')) ++names_from;
    while (names_from < n && (kShapeChars[static_cast<unsigned char>(text[names_from])] & kNameChar)) ++names_from;
  }
  // Where an integer can start, the scanner's own reading says whether one
  // does, and how far it goes; a digit where a name goes on is the name's.
  // A comment is text to the line's end.
  for (size_t i = 0; i < n;) {
    if constexpr (!names && std::endian::native == std::endian::little) {
      // Eight characters at a time while the line holds that many more,
      // stored whole and kept up to the first that may be looked at; the
      // key is never longer than the text read so far, so the store stays
      // within it.
      while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        std::memcpy(out + k, &w, 8);
        const uint64_t looked_at = may_be_looked_at(w);
        if (!looked_at) {
          i += 8;
          k += 8;
          continue;
        }
        const size_t run = size_t(std::countr_zero(looked_at)) >> 3;
        i += run;
        k += run;
        break;
      }
    }
    while (i < n && !(kShapeChars[static_cast<unsigned char>(text[i])] & looked)) out[k++] = text[i++];
    if (i == n) break;
    const char c = text[i];
    if (names && (kShapeChars[static_cast<unsigned char>(c)] & kNameStart)) {
      const bool in_name = i > 0 && (kShapeChars[static_cast<unsigned char>(text[i - 1])] & kNameChar);
      if (in_name || i < names_from) {
        out[k++] = c;
        ++i;
        continue;
      }
      const PlainName name = plain_name_at(cx, i, false, false);  // may_have_names: no WITH scope
      const bool label =
          name.identifier && (!name.entry || name.entry->kind == SYM_UNDEFINED || name.entry->kind == SYM_LABEL);
      if (!label || memo.names == LineMemo::kMostNames) {
        for (size_t e = i + name.len; i < e; ++i) out[k++] = text[i];
        continue;
      }
      memo.name_at[memo.names] = i;
      memo.name_len[memo.names] = name.len;
      memo.name_unknown[memo.names] = name.unknown;
      memo.entries[memo.names++] = name.entry;
      out[k++] = LineMemo::kNameMarker;
      if (kShapeChars[static_cast<unsigned char>(c)] & kRegisterLetter)
        for (size_t j = 0; j < 3 && j < name.len; ++j) out[k++] = text[i + j];
      i += name.len;
      continue;
    }
    if (c == LineMemo::kMarker || c == LineMemo::kNameMarker || c == '\0') return false;
    if (c == ';') {
      for (; i < n; ++i) {
        if (text[i] == LineMemo::kMarker || text[i] == LineMemo::kNameMarker) return false;
        out[k++] = text[i];
      }
      break;
    }
    if (c >= '0' && c <= '9' && i > 0 && (kShapeChars[static_cast<unsigned char>(text[i - 1])] & kNameChar)) {
      // In a name, and so is the rest of it: each of its characters would
      // be kept as it stands, a digit for the same reason as this one.
      do out[k++] = text[i++];
      while (i < n && (kShapeChars[static_cast<unsigned char>(text[i])] & kNameChar));
      continue;
    }
    const LiteralAt lit = integer_literal_at(cx, i);
    if (lit.kind == LiteralAt::kOther) return false;
    if (lit.kind == LiteralAt::kPlain) {
      if (memo.integers == LineMemo::kMostIntegers) return false;
      memo.at[memo.integers] = i;
      memo.values[memo.integers++] = lit.value;
      out[k++] = LineMemo::kMarker;
      i += lit.len;
      continue;
    }
    out[k++] = c;
    ++i;
  }
  memo.key.resize(k);
  return true;
}

// The slot of the shape and its shape, or the empty slot it would take
// (shape -1, the slot itself not read).
struct FoundSlot {
  LineMemo::Slot* slot;
  int32_t shape;
};

// Whether two shape keys are equal, a word at a time: keys are short, and
// most found by their hash are equal, where the library's comparison costs
// a call and its setting up for every slot.
bool same_key(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n < 8) return std::memcmp(p, q, n) == 0;
  uint64_t x, y;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, p + n - 8, 8);  // the last word, overlapping the one before
  std::memcpy(&y, q + n - 8, 8);
  return x == y;
}

// Made part of its callers: the entry and exit of a call cost as much as
// the usual look-up, which finds its slot at the first probe.
[[gnu::always_inline]] inline FoundSlot memo_slot(LineMemo& memo, uint64_t hash, uint32_t setting) {
  const size_t mask = memo.slots.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    LineMemo::Slot& slot = memo.slots[i];
    if (!((memo.taken[i >> 6] >> (i & 63)) & 1)) return {&slot, -1};
    if (slot.hash == hash && slot.setting == setting && same_key(memo.shapes[size_t(slot.shape)].key, memo.key))
      return {&slot, slot.shape};
  }
}

// The shape of a slot found empty, made (no shape is added while a line is
// parsed, and a line adds one at most: the slot found before is free).
LineMemo::Shape& new_shape(LineMemo& memo, LineMemo::Slot& slot, uint64_t hash, uint32_t setting) {
  slot.hash = hash;
  slot.setting = setting;
  slot.shape = int32_t(memo.shapes.size());
  const size_t i = size_t(&slot - memo.slots.data());
  memo.taken[i >> 6] |= uint64_t{1} << (i & 63);
  LineMemo::Shape& shape = memo.shapes.emplace_back();
  shape.key = memo.key;
  ++memo.used;
  return shape;
}

// Whether the parse reads the label (or name not yet defined) as it reads
// a name not defined yet: folding leaves it a name (it is no label of a
// settled absolute segment) and a difference with the location does not
// fold (its segment is not settled), as eval_expr decides while the source
// is read.
bool reads_as_stand_in(const SymbolEntry* s) {
  if (s->kind == SYM_UNDEFINED) return true;
  if (s->kind != SYM_LABEL) return false;
  if (!s->defined || s->scope == SCOPE_EXTERNAL) return true;
  const SymbolEntry* place = s->place;
  const bool has_segment =
      place && place->seg && (place->kind == SYM_SEGMENT || place->kind == SYM_STRUCT || place->kind == SYM_UNION);
  return !has_segment || place->seg->uncertain;
}

// A copy of a shape's tree with the line's entries in place of the names'
// stand-ins: every node that has operands is new (folding changes a node's
// operands in place), a node the tree shares stays shared, and a leaf
// without a name is the tree's own.
struct TreeCopy {
  explicit TreeCopy(const LineMemo& m) : memo(m) {}
  const LineMemo& memo;
  int count = 0;
  const AsmExpr* from[16];  // the nodes copied so far, and their copies
  AsmExpr* to[16];

  AsmExpr* copy(const AsmExpr* e) {
    if (!e) return nullptr;
    for (int k = 0; k < count; ++k)
      if (from[k] == e) return to[k];
    SymbolEntry* symbol = e->symbol;
    bool named = false;
    for (int k = 0; k < memo.names; ++k)
      if (symbol && symbol == memo.name_stand_ins[k]) {
        symbol = memo.entries[k];
        named = true;
      }
    if (!named && !e->left && !e->right) return const_cast<AsmExpr*>(e);
    AsmExpr* n = copy_node(*e);
    n->symbol = symbol;
    n->left = copy(e->left);
    n->right = copy(e->right);
    ExprRef::retain(n->left);
    ExprRef::retain(n->right);
    if (count < 16) {
      from[count] = e;
      to[count++] = n;
    }
    return n;
  }
};

// TreeCopy for a shape whose trees are chains: each node an operator over
// a node of the chain on its left and a leaf without a name on its right
// (a mask, a shift count), the last a name's stand-in; no operator node in
// two places, at most 16 nodes to copy in all (TreeCopy's look-ups then
// find every one it has copied). Such a copy makes the same nodes, shared
// the same way, without looking each node up among those copied.
struct ChainCopy {
  explicit ChainCopy(const LineMemo& m) : memo(m) {}
  const LineMemo& memo;
  int count = 0;
  const AsmExpr* from[16];  // the names' nodes copied so far, and their copies
  AsmExpr* to[16];

  AsmExpr* copy(const AsmExpr* e) {
    if (!e->left) {
      for (int k = 0; k < count; ++k)
        if (from[k] == e) return to[k];
      AsmExpr* n = copy_node(*e);
      for (int k = 0; k < memo.names; ++k)
        if (e->symbol == memo.name_stand_ins[k]) n->symbol = memo.entries[k];
      from[count] = e;
      to[count++] = n;
      return n;
    }
    AsmExpr* n = copy_node(*e);
    n->left = copy(e->left);
    n->right = e->right;
    ExprRef::retain(n->left);
    ExprRef::retain(n->right);
    return n;
  }
};

bool is_name_stand_in(const LineMemo& memo, const AsmExpr* e) {
  for (int k = 0; k < memo.names; ++k)
    if (e->symbol && e->symbol == memo.name_stand_ins[k]) return true;
  return false;
}

// Whether every tree of the shape is a chain ChainCopy copies.
bool chain_trees(const LineMemo& memo, const LineMemo::Shape& shape) {
  const AsmExpr* copied[16];
  int count = 0;
  auto met = [&](const AsmExpr* e) {
    for (int k = 0; k < count; ++k)
      if (copied[k] == e) return true;
    return false;
  };
  for (const ExprRef& tree : shape.trees) {
    for (const AsmExpr* e = tree.get();; e = e->left) {
      if (!e) return false;
      const bool name = is_name_stand_in(memo, e);
      if (!e->left && !e->right) {
        if (!name) return false;
        if (!met(e)) {
          if (count == 16) return false;
          copied[count++] = e;
        }
        break;
      }
      const AsmExpr* r = e->right;
      if (name || !e->left || !r || r->left || r->right || is_name_stand_in(memo, r) || met(e) || count == 16)
        return false;
      copied[count++] = e;
    }
  }
  return true;
}

// The shape's fields worked out from the line's integers (and names) into
// cx.statement_fields, when the line's parse would give no message for
// them (its operands' class checks, its fields' ranges, folding). False
// leaves the line to its parse, cx.statement_fields empty.
// A number field's value from the line's integers, when the line's parse
// would give no message for it (its operand's class check, its range).
[[gnu::always_inline]] inline bool field_number(const LineMemo& memo, const LineMemo::Shape& shape,
                                                const LineMemo::Field& f, int32_t* out) {
  int32_t value = f.constant;
  if (f.program >= 0) {
    const FieldProgram& program = shape.programs[size_t(f.program)];
    int32_t written = 0;
    const bool inner = f.check & kCheckInner;
    if (!program.run(memo.values, &value, inner ? &written : nullptr)) return false;
    if (f.check) {
      if (!inner) written = value;
      int number = 0;
      if (asm_encoder::class_check_failure(asm_encoder::ClassCheck(f.check & ~kCheckInner), written, &number))
        return false;
    }
    if (f.width < 32) {
      const int32_t rest = value >> f.width;
      if (rest != 0 && rest != -1) return false;
    }
  }
  *out = value;
  return true;
}

bool fields_of_shape(AsmContext& cx, const LineMemo& memo, const LineMemo::Shape& shape) {
  std::vector<ItemField>& out = cx.statement_fields;
  out.clear();
  if (out.capacity() < shape.fields.size()) out.reserve(shape.fields.size());
  TreeCopy trees(memo);
  ChainCopy chains(memo);
  for (const LineMemo::Field& f : shape.fields) {
    if (f.tree >= 0) {
      const AsmExpr* tree = shape.trees[size_t(f.tree)].get();
      ItemField& x = out.emplace_back(f.first, f.width, ExprRef(shape.chains ? chains.copy(tree) : trees.copy(tree)));
      x.check = f.check;
      x.check_operand = f.check_operand;
      continue;
    }
    int32_t value;
    if (!field_number(memo, shape, f, &value)) break;
    out.emplace_back(f.first, f.width, value);
  }
  if (out.size() == shape.fields.size()) return true;
  out.clear();
  return false;
}

// The usual line of a shape of number fields, closed from their values by
// the shape's own settling plan (close_number_item), without a list of
// pending fields or the look-up of the plan: true when it was.
bool close_numbers_of_shape(AsmContext& cx, const LineMemo& memo, const LineMemo::Shape& shape) {
  if (!shape.plan.count) return false;
  int32_t values[SettlePlan::kMost];
  const LineMemo::Field* fields = shape.fields.data();  // read once: the values' stores may alias the vector
  const size_t count = shape.fields.size();
  for (size_t i = 0; i < count; ++i)
    if (!field_number(memo, shape, fields[i], &values[i])) return false;
  cx.current_instruction = shape.instruction;
  return close_number_item(cx, shape.plan, values, shape.constants_fit);
}

// A shape with trees whose other fields are its own numbers, none of its
// trees owing a check: the plan of its settling (tree_plan).
void plan_tree_shape(LineMemo::Shape& shape) {
  const size_t n = shape.fields.size();
  if (n > size_t(TreePlan::kMost)) return;
  uint8_t firsts[TreePlan::kMost], widths[TreePlan::kMost];
  bool trees[TreePlan::kMost];
  int32_t numbers[TreePlan::kMost];
  for (size_t i = 0; i < n; ++i) {
    const LineMemo::Field& f = shape.fields[i];
    if ((f.tree >= 0 && f.check) || (f.tree < 0 && f.program >= 0)) return;
    firsts[i] = f.first;
    widths[i] = f.width;
    trees[i] = f.tree >= 0;
    numbers[i] = f.constant;
  }
  make_tree_plan(shape.tree_plan, firsts, widths, trees, numbers, n);
}

// Gives the shape its settling plan when its fields are all numbers.
void plan_shape(LineMemo::Shape& shape) {
  shape.plan = SettlePlan{};
  shape.constants_fit = false;
  shape.tree_plan = TreePlan{};
  if (!shape.trees.empty()) plan_tree_shape(shape);
  if (!shape.trees.empty() || shape.fields.empty() || shape.fields.size() > size_t(SettlePlan::kMost)) return;
  uint8_t firsts[SettlePlan::kMost], widths[SettlePlan::kMost];
  for (size_t i = 0; i < shape.fields.size(); ++i) {
    firsts[i] = shape.fields[i].first;
    widths[i] = shape.fields[i].width;
  }
  make_settle_plan(shape.plan, firsts, widths, shape.fields.size());
  shape.constants_fit = true;
  for (const LineMemo::Field& f : shape.fields) {
    const int32_t rest = f.width < 32 ? f.constant >> f.width : 0;
    if (f.program < 0 && rest != 0 && rest != -1) shape.constants_fit = false;
  }
}

// Statements that cannot stand inside a structure declaration are reported
// and then go on.
void refuse_in_struct(AsmContext& cx, const char* what) {
  if (cx.in_struct || cx.in_union) {
    asm_error(cx, 77, "%s are not permitted within structure declarations", what);
  }
}

}  // namespace

void install_grammar_actions(AsmContext& cx) {
  // The statements' actions that neither read nor write a text of the
  // value stack, and the one that only writes the top entry's.
  static const GrammarActions actions =
      grammar_actions(asm_grammar::kRuleActions, asm_grammar::kRuleArgs,
                      {finish_instruction_line, enc_class_handler, enc_class_error, enc_form, enc_close, enc_suffix,
                       enc_suffix_group, enc_operand_separator},
                      enc_register_code);
  cx.grammar_actions = &actions;
}

void finish_instruction_line(AsmContext& cx, int) {
  refuse_in_struct(cx, "instructions");
  if (cx.line_memo) {
    LineMemo& memo = line_memo(cx);
    if (memo.listening) {
      ++memo.captures;
      memo.fields = cx.statement_fields;
      memo.instruction = cx.current_instruction;
      if (memo.as_shape) {
        free_field_list(cx);
        cx.operand_number = 1;
        return;
      }
    }
  }
  close_item(cx);
  cx.operand_number = 1;
}

namespace {

// Parses the line as its shape (its integers read as the stand-in names),
// giving no message and leaving nothing behind; false when the parse did
// not come to one instruction's fields.
bool parse_as_shape(AsmContext& cx, LineMemo& memo) {
  AsmContext::LiteralStandIns in{memo.at, memo.stand_in_names, memo.integers};
  in.name_at = memo.name_at;
  in.name_stand_ins = memo.name_stand_ins;
  in.name_count = memo.names;
  const int32_t instruction = cx.current_instruction, operand = cx.operand_number;
  const bool probing = cx.message_probe;
  cx.message_probe = true;
  cx.message_probe_hit = false;
  cx.literal_stand_ins = &in;
  memo.listening = memo.as_shape = true;
  memo.captures = 0;
  cx.line_plain = true;
  reset_scanner(cx);
  parse_line(cx);
  // Every integer of the line must have been read as its stand-in: one the
  // parse read otherwise would be part of the shape's fields as a value.
  const bool fine = memo.captures == 1 && cx.line_plain && !cx.message_probe_hit && in.read == memo.integers &&
                    in.names_read == memo.names;
  memo.listening = memo.as_shape = false;
  cx.literal_stand_ins = nullptr;
  cx.message_probe = probing;
  cx.message_probe_hit = false;
  free_field_list(cx);
  cx.current_instruction = instruction;
  cx.operand_number = operand;
  return fine;
}

// The shape of the fields its lines' parse left (`made`, from the line
// parsed as its shape): false when a field's tree is not one a program
// does.
// Whether the tree holds a name standing in for one of the line's names,
// and none for its integers.
bool over_names_only(const LineMemo& memo, const AsmExpr* e, bool& named, int depth = 0) {
  if (!e) return true;
  if (depth > 32) return false;
  for (int k = 0; k < memo.integers; ++k)
    if (e->symbol == memo.stand_in_names[k]) return false;
  for (int k = 0; k < memo.names; ++k)
    if (e->symbol && e->symbol == memo.name_stand_ins[k]) named = true;
  return over_names_only(memo, e->left, named, depth + 1) && over_names_only(memo, e->right, named, depth + 1);
}

bool shape_fields(LineMemo& memo, LineMemo::Shape& shape, const std::vector<ItemField>& made) {
  for (const ItemField& f : made) {
    LineMemo::Field& x = shape.fields.emplace_back();
    x.first = f.first;
    x.width = f.width;
    x.check = f.check;
    x.check_operand = f.check_operand;
    x.constant = f.constant;
    if (!f.value) continue;
    bool named = false;
    if (memo.names > 0 && over_names_only(memo, f.value.get(), named) && named) {
      x.tree = int(shape.trees.size());
      shape.trees.push_back(f.value);
      continue;
    }
    FieldProgram& p = shape.programs.emplace_back();
    if (!p.compile(f.value.get(), memo.stand_in_names, memo.integers)) return false;
    p.learn_form();
    // A check of the operand under the class's operation is of the value
    // the program's last step starts from.
    if ((f.check & kCheckInner) && p.steps.back().op != FieldProgram::NEG && p.steps.back().op != FieldProgram::MAP)
      return false;
    x.program = int(shape.programs.size() - 1);
  }
  return true;
}

// Whether the shape's fields, worked out from the line's integers, are the
// fields the line's own parse made (`parsed`).
bool same_tree(const AsmExpr* a, const AsmExpr* b, int depth = 0) {
  if (!a || !b) return a == b;
  return depth <= 32 && a->op == b->op && a->value == b->value && a->fvalue == b->fvalue && a->symbol == b->symbol &&
         a->aux == b->aux && a->segment == b->segment && same_tree(a->left, b->left, depth + 1) &&
         same_tree(a->right, b->right, depth + 1);
}

bool shape_gives(AsmContext& cx, LineMemo& memo, const LineMemo::Shape& shape, const std::vector<ItemField>& parsed) {
  std::vector<ItemField> saved = std::move(cx.statement_fields);
  cx.statement_fields.clear();
  bool same = fields_of_shape(cx, memo, shape) && cx.statement_fields.size() == parsed.size();
  for (size_t i = 0; same && i < parsed.size(); ++i) {
    const ItemField& a = cx.statement_fields[i];
    const ItemField& b = parsed[i];
    same = a.first == b.first && a.width == b.width && a.constant == b.constant && a.check == b.check &&
           a.check_operand == b.check_operand && (a.value || b.value ? same_tree(a.value.get(), b.value.get()) : true);
  }
  cx.statement_fields = std::move(saved);
  return same;
}

}  // namespace

namespace {

// The entries of the line's names, each name not known before given its
// entry now (as the parse would give it): true when every one is read as a
// name not defined yet is read (reads_as_stand_in).
bool names_read_as_stand_ins(AsmContext& cx, LineMemo& memo, bool just_looked) {
  bool read = !just_looked;  // a name read again with `add` (an entry may have been made)
  for (int k = 0; k < memo.names; ++k) {
    if (!memo.entries[k]) {
      // Right after the look at the line (`just_looked`), a name it found
      // no entry of is given its new one as reading it again would give
      // it, while no entry has been made since.
      if (memo.name_unknown[k] && !read) {
        memo.entries[k] =
            sym_add(cx, std::string_view(cx.line.data() + memo.name_at[k], memo.name_len[k]), SYM_UNDEFINED);
      } else {
        const PlainName name = plain_name_at(cx, memo.name_at[k], true, !directive_state(cx).with_stack.empty());
        if (!name.identifier || !name.entry) return false;
        memo.entries[k] = name.entry;
      }
      read = true;
    }
    if (!reads_as_stand_in(memo.entries[k])) return false;
  }
  return true;
}

}  // namespace

namespace {

void define_label_of_line(AsmContext& cx, TokenValue& label, int next);

// A line that is a label and its colon alone (a comment may follow), the
// most common line after an instruction: its tokens are read as the parse
// reads them, and the label defined as the line's rule (label_part
// END_OF_STATEMENT) defines it, without the parse. False, the scanner
// reset, for a line whose tokens are other.
bool label_line(AsmContext& cx) {
  const char* text = cx.line.c_str();
  if (!(kShapeChars[static_cast<unsigned char>(text[0])] & kNameStart) || text[0] == '.') return false;
  size_t i = 1;
  while (kShapeChars[static_cast<unsigned char>(text[i])] & kNameChar) ++i;
  if (text[i] != ':') return false;
  for (++i; text[i] == ' ' || text[i] == '\t';) ++i;
  if (text[i] != '\r' && text[i] != ';') return false;
  scan_token_viewing(cx);
  TokenValue& v = cx.token_value;
  if (cx.token != T_IDENTIFIER || !v.symbol || v.expr || !v.pack.empty()) {
    reset_scanner(cx);
    return false;
  }
  SymbolEntry* const symbol = v.symbol;
  scan_token_viewing(cx);
  const bool colon = cx.token == T_COLON;
  if (colon) scan_token_viewing(cx);
  if (!colon || cx.token != T_END_OF_STATEMENT) {
    reset_scanner(cx);
    return false;
  }
  TokenValue label;
  label.symbol = symbol;
  define_label_of_line(cx, label, cx.token);
  scan_token_viewing(cx);  // the end of the line, as the parse reads it before it accepts
  keep_token_text(cx);
  return true;
}

// Whether the word at text[i, end) is a byte data directive as the usual
// table line writes it (DB, DEFB, FCB, BYTE or .BYTE, in any case); the
// scanner's own reading decides whether it is one there.
bool byte_data_word(const char* text, size_t i, size_t end) {
  const bool dot = text[i] == '.';
  if (dot) ++i;
  char w[4];
  const size_t n = end - i;
  if (n < 2 || n > 4) return false;
  for (size_t k = 0; k < n; ++k) w[k] = char(text[i + k] & ~0x20);  // letters only: upper case
  const std::string_view word(w, n);
  return dot ? word == "BYTE" : word == "DB" || word == "DEFB" || word == "FCB" || word == "BYTE";
}

// A line of bytes given as numbers (" DB 37" or " DB 1, 2"), the line of a
// generated table: its tokens are read as the parse reads them, and its
// statement made by the actions the parse runs for it (each number's
// data_item_add, then data_list_statement), without the parse. False, the
// scanner reset, for a line whose tokens are other, or whose numbers the
// statement would report.
[[gnu::noinline]] bool byte_data_line(AsmContext& cx, LineMemo& memo) {
  const char* text = cx.line.c_str();
  if (text[0] != ' ' && text[0] != '\t') return false;
  size_t i = 1;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  size_t end = text[i] == '.' ? i + 1 : i;
  while ((text[end] | 0x20) >= 'a' && (text[end] | 0x20) <= 'z') ++end;
  if ((text[end] != ' ' && text[end] != '\t') || !byte_data_word(text, i, end)) return false;
  // Numbers the scanner reads without a message, between commas, up to
  // the line's end or a comment: nothing that could say anything is
  // scanned before the line is known to be one.
  for (size_t p = end;;) {
    while (text[p] == ' ' || text[p] == '\t') ++p;
    const LiteralAt number = integer_literal_at(cx, p);
    if (number.kind != LiteralAt::kPlain) return false;
    for (p += number.len; text[p] == ' ' || text[p] == '\t';) ++p;
    if (text[p] == ',') {
      ++p;
      continue;
    }
    if (text[p] == ';' || text[p] == '\r') break;
    return false;
  }
  // The parse starts in its first state, which the scanner asks whether it
  // takes a keyword.
  parser_state(cx).state = 0;
  scan_token_viewing(cx);
  if (cx.token != T_D_DB) {
    reset_scanner(cx);
    return false;
  }
  const int size = element_size(DATA_BYTE) * mau_width(cx);
  std::vector<ExprRef>& values = memo.data_values;
  values.clear();
  for (;;) {
    scan_token_viewing(cx);
    const AsmExpr* e = cx.token_value.expr.get();
    bool fits = cx.token == T_INTEGER && is_const(e);
    if (fits && size < 32) {
      const int32_t rest = e->value >> size;
      fits = rest == 0 || rest == -1;
    }
    if (!fits) {
      values.clear();
      reset_scanner(cx);
      return false;
    }
    values.push_back(cx.token_value.expr);
    scan_token_viewing(cx);
    if (cx.token == T_END_OF_STATEMENT) break;
    if (cx.token != T_COMMA) {
      values.clear();
      reset_scanner(cx);
      return false;
    }
  }
  for (ExprRef& value : values) add_initialiser(cx, value, nullptr);
  values.clear();
  data_statement(cx, DATA_BYTE, nullptr);
  scan_token_viewing(cx);  // the end of the line, as the parse reads it before it accepts
  keep_token_text(cx);
  return true;
}

}  // namespace

void parse_statement_line(AsmContext& cx) {
  // Not while a structure is declared (its statements are refused) or with
  // usage counted (the parse counts what it meets).
  if (cx.in_struct || cx.in_union || cx.settings.metrics || cx.line.size() > 200) {
    parse_line(cx);
    return;
  }
  if (label_line(cx)) return;
  LineMemo& memo = line_memo(cx);
  // Within a run of data lines each is looked at as one first.
  if (memo.data_run) {
    if (byte_data_line(cx, memo)) return;
    memo.data_run = false;
  }
  if (!line_shape<false>(cx, memo)) {
    // Among the lines the memo keeps no shape of are data lines of many
    // numbers (a table's, packed).
    if (byte_data_line(cx, memo)) memo.data_run = true;
    else parse_line(cx);
    return;
  }
  const uint32_t setting = line_setting(cx);
  uint64_t hash = text_hash(memo.key, setting);
  FoundSlot found = memo_slot(memo, hash, setting);
  // A line whose own shape is not kept may have one with names.
  if (found.shape < 0 && may_have_names(cx)) {
    if (line_shape<true>(cx, memo) && memo.names > 0) {
      hash = text_hash(memo.key, setting);
      found = memo_slot(memo, hash, setting);
    } else {
      line_shape<false>(cx, memo);  // the line's own shape again
    }
  }
  LineMemo::Slot* const slot = found.slot;
  if (found.shape >= 0) {
    const LineMemo::Shape& known = memo.shapes[size_t(found.shape)];
    // A shape whose lines are parsed may be a table's data line, which has
    // a path of its own; the lines of other shapes never look for it, and
    // the lines after one look for it before anything else.
    if (known.never) [[unlikely]] {
      if (byte_data_line(cx, memo)) memo.data_run = true;
      else parse_line(cx);
      return;
    }
    if (memo.names == 0 && close_numbers_of_shape(cx, memo, known)) {
      cx.operand_number = 1;
      return;
    }
    if ((memo.names == 0 || names_read_as_stand_ins(cx, memo, true)) && fields_of_shape(cx, memo, known)) {
      cx.current_instruction = known.instruction;
      if (!close_tree_item(cx, known.tree_plan)) close_item(cx);
      cx.operand_number = 1;
      return;
    }
    parse_line(cx);
    return;
  }
  const int64_t messages = cx.message_calls;
  const int32_t errors = cx.errors, warnings = cx.warnings;
  cx.line_plain = true;
  const bool room = memo.used < LineMemo::kMostShapes;
  memo.listening = room;
  memo.captures = 0;
  // The line's names are read as written and keep it plain.
  AsmContext::LiteralStandIns as_written;
  as_written.name_at = memo.name_at;
  as_written.name_count = memo.names;
  if (memo.names > 0) cx.literal_stand_ins = &as_written;
  parse_line(cx);
  cx.literal_stand_ins = nullptr;
  memo.listening = false;
  if (!room) return;
  // Remembered as a shape whose lines are parsed, when no number could make
  // its lines other than this one (a message only some numbers give does).
  // A line without an instruction and without numbers or names is most
  // often one of its own (a label): it takes no place.
  auto never = [&] {
    if (memo.captures == 0 && memo.integers == 0 && memo.names == 0) return;
    new_shape(memo, *slot, hash, setting).never = true;
  };
  if (memo.captures != 1 || !cx.line_plain) return never();
  if (cx.message_calls != messages || cx.errors != errors || cx.warnings != warnings) return;
  // A line whose names fold to more than names leaves the shape to a later
  // line.
  if (memo.names > 0 && !names_read_as_stand_ins(cx, memo, false)) return;
  if (memo.names == 0)
    for (const ItemField& f : memo.fields)
      if (f.value || f.check) return never();
  std::vector<ItemField> parsed = std::move(memo.fields);
  const int32_t instruction = memo.instruction;
  LineMemo::Shape shape;
  shape.instruction = instruction;
  if (memo.integers == 0 && memo.names == 0) {
    shape_fields(memo, shape, parsed);
  } else {
    if (!parse_as_shape(cx, memo) || memo.instruction != instruction) return never();
    if (!shape_fields(memo, shape, memo.fields)) return never();
    if (!shape_gives(cx, memo, shape, parsed)) return never();
  }
  LineMemo::Shape& known = new_shape(memo, *slot, hash, setting);
  known.fields = std::move(shape.fields);
  known.programs = std::move(shape.programs);
  known.trees = std::move(shape.trees);
  known.instruction = shape.instruction;
  plan_shape(known);
  known.chains = !known.trees.empty() && chain_trees(memo, known);
}

namespace {

// The label of a line's label part, defined (`next` is the token after it).
void define_label_of_line(AsmContext& cx, TokenValue& label, int next) {
  if (label.symbol && !is_struct_directive_token(next)) {
    label.symbol = struct_field_label(cx, label.symbol);
    define_label(cx, label, SYM_LABEL, SCOPE_LOCAL);
  }
}

}  // namespace

void define_line_label(AsmContext& cx, int) {
  TokenValue& label = rhs_value(cx, 1);
  // The structure directives take the label as their own operand.
  set_reduction_value(cx, &label);
  define_label_of_line(cx, label, cx.token);
}

void instruction_syntax_error(AsmContext& cx, int) {
  asm_error(cx, 1, "Syntax error -- Illegal instruction operands");
  free_field_list(cx);
  parser_state(cx).paren_depth = 0;
  cx.reencoding = false;
  cx.operand_number = 1;
}
