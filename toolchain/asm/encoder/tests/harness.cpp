// The test stand-in for the assembler around the encoder (see harness.h).
#include "harness.h"

#include "tabletext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

using namespace asm_encoder;

namespace encoder_test {
namespace {

// The encoder handles a Record as an opaque handle, and here each one is really a TestRecord.
// These casts are valid only for records that came from this host or its tests.
TestRecord* rec(Record* r) { return reinterpret_cast<TestRecord*>(r); }
Record* handle(TestRecord* r) { return reinterpret_cast<Record*>(r); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes out blanks inside the text as well as at its ends, so "( IX + 5 )" and "(IX+5)" compare
// equal.
std::string strip_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Register and condition names are not expressions.
const std::set<std::string> kReserved = {"A",   "B",  "C",  "D",  "E",  "H",  "L",  "I",   "R",   "MB",
                                         "BC",  "DE", "HL", "SP", "AF", "IX", "IY", "IXH", "IXL", "IYH",
                                         "IYL", "NZ", "Z",  "NC", "PO", "PE", "P",  "M"};

// A small expression reader: numbers (decimal, or hex with an H suffix),
// names (unresolved), unary minus, + - * and parentheses.
class ExprReader {
 public:
  // Removing the blanks here lets the reading methods look at the next character directly.
  // Precedence comes from the call chain: sum calls product, product calls unary, unary calls
  // primary.
  explicit ExprReader(const std::string& t) : s_(strip_blanks(t)) {}
  // The whole text must be used up, so "5)" is refused. The position is not reset, so a reader
  // serves for one call.
  std::optional<Value> read() {
    auto v = sum();
    if (!v || p_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  std::string s_;
  size_t p_ = 0;
  // Unlike a known result, an unknown one keeps its source as text: X plus 5 becomes "X+5".
  static Value combine(const Value& a, const Value& b, char op) {
    if (a.known && b.known) {
      int64_t r = op == '+'   ? int64_t{a.value} + b.value
                  : op == '-' ? int64_t{a.value} - b.value
                              : int64_t{a.value} * b.value;
      return {true, static_cast<int32_t>(r), ""};
    }
    return {false, 0, (a.known ? std::to_string(a.value) : a.text) + op + (b.known ? std::to_string(b.value) : b.text)};
  }
  // Folds from the left, so 10-3-2 is 5 and not 9. An operator without a right operand makes the
  // whole expression fail.
  std::optional<Value> sum() {
    auto a = product();
    while (a && p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) {
      char op = s_[p_++];
      auto b = product();
      if (!b) return std::nullopt;
      a = combine(*a, *b, op);
    }
    return a;
  }
  std::optional<Value> product() {
    auto a = unary();
    while (a && p_ < s_.size() && s_[p_] == '*') {
      ++p_;
      auto b = unary();
      if (!b) return std::nullopt;
      a = combine(*a, *b, '*');
    }
    return a;
  }
  // Minus is computed as zero minus the operand and may be repeated, so --5 is 5. A plus sign is
  // skipped without effect.
  std::optional<Value> unary() {
    if (p_ < s_.size() && s_[p_] == '-') {
      ++p_;
      auto a = unary();
      if (!a) return std::nullopt;
      return combine({true, 0, ""}, *a, '-');
    }
    if (p_ < s_.size() && s_[p_] == '+') ++p_;
    return primary();
  }
  std::optional<Value> primary() {
    if (p_ >= s_.size()) return std::nullopt;
    if (s_[p_] == '(') {
      ++p_;
      auto a = sum();
      if (!a || p_ >= s_.size() || s_[p_] != ')') return std::nullopt;
      ++p_;
      return a;
    }
    size_t b = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
    std::string word = s_.substr(b, p_ - b);
    // An empty word means that the character here cannot start an operand, such as a second
    // operator.
    if (word.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      std::string w = upper(word);
      int base = 10;
      if (w.back() == 'H') {
        base = 16;
        w.pop_back();
      }
      char* end = nullptr;
      long long v = std::strtoll(w.c_str(), &end, base);
      // All digits must be consumed: 12AB without the H stops at the A and is refused, while 12ABH
      // is read in base 16.
      if (*end) return std::nullopt;
      return Value{true, static_cast<int32_t>(v), ""};
    }
    // Without this, "(HL)" would also fit a class for a parenthesised expression, with HL taken as
    // an unresolved symbol.
    if (kReserved.count(upper(word))) return std::nullopt;
    return Value{false, 0, word};
  }
};

std::optional<Value> parse_expr(const std::string& t) { return ExprReader(t).read(); }

// The text after an operand begins with `what` (blanks skipped, any case).
bool text_follows(const std::string& rest, const std::string& what) {
  std::string r = upper(strip_blanks(rest)), w = upper(strip_blanks(what));
  return r.compare(0, w.size(), w) == 0;
}

// Evaluates a class's guard: -1 when a term fails, else a weight that ranks
// the terms as the parser tests its predicates (the ADL mode before the
// "none of these follows" tests, those before the "one of these follows").
int guard_terms(const std::string& guard, bool adl, const std::string& after, bool last_operand) {
  if (guard.empty()) return 0;
  int terms = 0;
  std::string next = strip_blanks(after);
  // A list that starts with a comma is matched against the text as it stands, any other list
  // against the operand behind the comma. For LD HL,(IX+5) the first operand has ",(IX+5)" and
  // "(IX+5)" to test.
  std::string next_operand = !next.empty() && next[0] == ',' ? next.substr(1) : next;
  for (const std::string& term : velmora::tabletext::split(guard, ' ')) {
    // A "pred=" term sets no condition here and adds no weight.
    if (term.empty() || term.rfind("pred=", 0) == 0) continue;
    if (term == "adl") {
      if (!adl) return -1;
      // The weights add up: a guard with "adl" and one "notnext=" that both hold gives 450.
      terms += 300;
      continue;
    }
    bool negate = term.rfind("notnext=", 0) == 0;
    terms += negate ? 150 : 100;
    // 8 and 5 are the lengths of "notnext=" and "next=".
    std::string list = term.substr(negate ? 8 : 5);
    bool any = false;
    bool behind = list[0] == ',';
    // A test of the text behind a first operand has no part in the last.
    if (behind && last_operand) {
      // Takes back the weight just added, so the skipped term neither rejects the class nor
      // favours it.
      terms -= negate ? 150 : 100;
      continue;
    }
    for (const std::string& t : velmora::tabletext::split(list, ';'))
      any = any || text_follows(behind ? next : next_operand, t);
    // One comparison covers both kinds: "next=" fails when nothing in the list matched, "notnext="
    // when something did.
    if (any == negate) return -1;
  }
  return terms;
}

// Codes are shared between the sizes: B and BC are both 0, so the class has to tell them apart. A
// name outside the table gives 0 as well.
int register_code(const std::string& name) {
  static const std::map<std::string, int> codes = {{"B", 0},  {"C", 1},  {"D", 2},  {"E", 3},  {"H", 4},
                                                   {"L", 5},  {"A", 7},  {"BC", 0}, {"DE", 1}, {"HL", 2},
                                                   {"SP", 3}, {"AF", 3}, {"IX", 8}, {"IY", 9}};
  auto it = codes.find(name);
  return it == codes.end() ? 0 : it->second;
}

// Compares whole names, so H is not found in a list that holds only HL.
bool in_list(const std::string& list, const std::string& name) {
  for (const std::string& x : velmora::tabletext::split(list, ';'))
    if (x == name) return true;
  return false;
}

// How one operand text fits one (non-combined) class.
struct Fit {
  bool ok = false;
  Value value;
  std::string reg;  // the register of the record (register and index shapes)
};

// Tests the operand's spelling against the shape and keeps the value and register that
// reduce_operand needs later. Guards are left to the caller. `u` serves for comparing, while `t`
// keeps the case of symbol names.
Fit fit_class(const ClassDesc& k, const std::string& text) {
  Fit f;
  std::string t = strip_blanks(text), u = upper(t);
  switch (k.shape) {
    case OperandShape::Register:
    case OperandShape::Condition:
      f.ok = in_list(k.accepts, u);
      f.reg = u;
      break;
    case OperandShape::AfPrime: f.ok = u == "AF'"; break;
    case OperandShape::RegisterInParens:
      f.ok = u == "(" + std::string(k.accepts) + ")";
      f.reg = k.accepts;
      break;
    case OperandShape::Expr: {
      auto v = parse_expr(t);
      f.ok = v.has_value();
      if (v) f.value = *v;
      break;
    }
    case OperandShape::ExprInParens: {
      // Three characters are the least that leaves something inside. For "(1)+(2)" the inside is
      // "1)+(2", which the reader refuses, so such a sum is not taken for an address.
      if (t.size() < 3 || t.front() != '(' || t.back() != ')') break;
      auto v = parse_expr(t.substr(1, t.size() - 2));
      f.ok = v.has_value();
      if (v) f.value = *v;
      break;
    }
    case OperandShape::IndexOffset:
    case OperandShape::IndexInParens: {
      std::string a = k.accepts;  // "IX+"
      std::string body = u;
      if (k.shape == OperandShape::IndexInParens) {
        if (u.size() < 5 || u.front() != '(' || u.back() != ')') break;
        body = u.substr(1, u.size() - 2);
      }
      if (body.compare(0, 3, a) != 0) break;
      // Skips the prefix and, in parentheses, the outer pair: "(IX+5)" has six characters, so one
      // is taken from offset 4, the "5". The sign belongs to the class, so "(IX-5)" also gives the
      // value 5.
      std::string inner = k.shape == OperandShape::IndexInParens ? t.substr(4, t.size() - 5) : t.substr(3);
      auto v = parse_expr(inner);
      f.ok = v.has_value();
      if (v) f.value = *v;
      f.reg = a.substr(0, 2);
      break;
    }
    // A combined class has no spelling of its own; assemble tries its alternatives instead.
    case OperandShape::Combined: break;
  }
  return f;
}

// Runs the operand rules of one operand of class `cls` (alternative `alt`
// for a combined class) as the parser reduces them.
void reduce_operand(TestHost& host, int cls, const Fit& fit) {
  const ClassDesc& k = kClasses[cls];
  // A register takes a reduction of its own first, which puts its code in the record before the
  // class handler runs.
  auto push_register = [&](const std::string& name) {
    host.push();
    host.reduce(1, [&] { register_code_action(host, register_code(name)); });
  };
  // The expression is already evaluated, so one record stands for all of its tokens.
  auto push_expr = [&](const Value& v) {
    TestRecord r;
    r.value = v;
    host.push(r);
  };
  switch (k.shape) {
    case OperandShape::Register:
      push_register(fit.reg);
      host.reduce(1, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::Condition:
    case OperandShape::AfPrime:
      host.push();
      host.reduce(1, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::RegisterInParens:
      host.push();
      push_register(fit.reg);
      host.push();
      host.reduce(3, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::Expr:
      push_expr(fit.value);
      host.reduce(1, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::ExprInParens:
      host.push();
      push_expr(fit.value);
      host.push();
      host.reduce(3, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::IndexOffset:
      push_register(fit.reg);
      // This record stands for the sign between the register and the offset.
      host.push();
      push_expr(fit.value);
      host.reduce(3, [&] { run_class_handler(host, cls); });
      break;
    // Five records: parenthesis, register, sign, offset, parenthesis.
    case OperandShape::IndexInParens:
      host.push();
      push_register(fit.reg);
      host.push();
      push_expr(fit.value);
      host.push();
      host.reduce(5, [&] { run_class_handler(host, cls); });
      break;
    case OperandShape::Combined: break;
  }
}

// A candidate form while assemble compares them. The two vectors run in step with the operands and
// are complete only when the score is not negative.
struct Choice {
  int form = -1;
  int score = -1;
  std::vector<int> classes;  // per operand: the class whose rule runs first
  std::vector<Fit> fits;
};

}  // namespace

// ---- host ----

Record* TestHost::stack_value(int from_top) { return handle(&stack[stack.size() - 1 - from_top]); }
void TestHost::set_reduction_value(Record* record) { reduction_ = rec(record); }
Record* TestHost::scratch(int index) { return handle(&scratch_[index]); }
void TestHost::zero_scratch(int count) {
  for (int i = 0; i < count; ++i) scratch_[i] = TestRecord{};
}
int32_t TestHost::class_code(Record* record) { return rec(record)->code; }
void TestHost::set_class_code(Record* record, int32_t code) { rec(record)->code = code; }
std::optional<int32_t> TestHost::constant_value(Record* record) {
  const Value& v = rec(record)->value;
  if (!v.known) return std::nullopt;
  return v.value;
}
bool TestHost::is_absolute(Record* record) { return rec(record)->value.known; }
void TestHost::set_constant_value(Record* record, int32_t value) { rec(record)->value = {true, value, ""}; }
// Copies the value alone; the class code and the pending actions of the target stay as they are.
void TestHost::copy_value(Record* to, Record* from) { rec(to)->value = rec(from)->value; }
void TestHost::clear_pending(Record* record) { rec(record)->pending.clear(); }
void TestHost::add_pack_action(Record* record, BitPosition first, BitPosition last, const FieldValue& value) {
  // The operand's value is stored as it is now, so changing the record later does not affect an
  // action already queued.
  rec(record)->pending.push_back({first, last, value, rec(record)->value});
}

void TestHost::apply_pack_actions(Record* record, int position, int /*mask*/) {
  std::vector<Pending> list;
  // Swapping the list out empties the record, so no action is applied twice.
  list.swap(rec(record)->pending);
  // The list runs from the newest action to the oldest.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // The bit place moves with the operand's position: base 8 with 8 per position starts at bit 16
    // for position 1.
    int first = it->first.base + it->first.per_position * position;
    int last = it->last.base + it->last.per_position * position;
    Value v;
    if (it->field.is_constant) {
      v = {true, it->field.constant, ""};
    } else {
      v = {false, 0, it->operand.known ? std::to_string(it->operand.value) : it->operand.text};
    }
    add_field(first, last - first + 1, v);
  }
}

// A later field replaces any earlier one it overlaps, and the earlier one goes as a whole: a field
// on bits 4 and 5 removes one on bits 0 to 7.
void TestHost::add_field(int first, int width, const Value& value) {
  int last = first + width - 1;
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [&](const StatementField& f) {
                                int f_last = f.first + f.width - 1;
                                // Two ranges overlap exactly when one of them starts inside the
                                // other.
                                return (f.first >= first && f.first <= last) || (first >= f.first && first <= f_last);
                              }),
               fields.end());
  fields.push_back({first, width, value});
}

void TestHost::asm_error(int number, const std::string& text) {
  // Messages carry the number plus 500, so error 35 reads "535 Range error".
  messages.push_back(std::to_string(number + 500) + " " + text);
}

void TestHost::count_metric(int kind, const std::string& name) { ++metrics[std::to_string(kind) + ":" + name]; }

std::string TestHost::close_item() {
  if (fields.empty()) return "";
  std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int bits = 0;
  for (const StatementField& f : fields) {
    bits = std::max(bits, f.first + f.width);
    // A 32-bit field holds every value, and shifting an int32_t by 32 would be undefined.
    if (f.value.known && f.width < 32) {
      int32_t rest = f.value.value >> f.width;
      // What is left above the field must be all zeros or all ones, so 8 bits take -256 to 255.
      // 256 leaves 1 and is reported, but its low bits are still packed.
      if (rest != 0 && rest != -1) asm_error(35, "Range error");
    }
  }
  int size = (bits + 7) / 8;
  std::vector<int> bytes(size, 0);
  std::vector<bool> unknown(size, false);
  for (const StatementField& f : fields) {
    for (int i = 0; i < f.width; ++i) {
      // Bit 0 is the highest bit of the first byte. With first 2 and width 3, the value's lowest
      // bit lands on bit 4, which is mask 08H.
      int bit = f.first + f.width - 1 - i;  // bit i of the value
      if (!f.value.known) {
        unknown[bit / 8] = true;
      } else if ((static_cast<uint32_t>(f.value.value) >> i) & 1u) {
        bytes[bit / 8] |= 0x80 >> (bit % 8);
      }
    }
  }
  fields.clear();
  std::string out;
  char buf[4];
  for (int i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += (i ? " " : "") + (unknown[i] ? std::string("??") : std::string(buf));
  }
  return out;
}

// ---- statement reader ----

Result assemble(TestHost& host, const std::string& line) {
  Result result;
  host.messages.clear();
  host.stack.clear();
  std::string text = line;
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_first_of(" \t", b);
  std::string mnemonic = upper(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
  std::string rest = e == std::string::npos ? "" : text.substr(e);
  std::vector<std::string> operands;
  std::vector<std::string> after;  // the source text after each operand
  if (!strip_blanks(rest).empty()) {
    int depth = 0;
    size_t start = 0;
    // Runs one step past the end so that the last operand is closed by the same branch. A comma
    // inside parentheses does not split.
    for (size_t i = 0; i <= rest.size(); ++i) {
      if (i == rest.size() || (rest[i] == ',' && depth == 0)) {
        operands.push_back(rest.substr(start, i - start));
        // Starts with the comma, or is empty behind the last operand; guard_terms relies on this.
        after.push_back(rest.substr(i));
        start = i + 1;
      } else if (rest[i] == '(') {
        ++depth;
      } else if (rest[i] == ')') {
        --depth;
      }
    }
  }

  // Pick the form: every operand must fit its class; among several fits the
  // parser's lookahead and mode predicates take precedence, then a direct
  // address over a parenthesised value, then a plain class over a combined
  // one, then the order of the forms.
  Choice best;
  for (int fi = 0; fi < kFormCount; ++fi) {
    const FormDesc& f = kForms[fi];
    if (mnemonic != f.mnemonic || f.operand_count != operands.size()) continue;
    Choice c;
    c.form = fi;
    c.score = 0;
    for (size_t i = 0; i < operands.size() && c.score >= 0; ++i) {
      int cls = f.operand_class[i];
      const ClassDesc& k = kClasses[cls];
      std::vector<int> candidates;
      if (k.shape == OperandShape::Combined) {
        for (int a = 0; a < k.alt_count; ++a) candidates.push_back(kClassAlternatives[k.alt_begin + a]);
      } else {
        candidates.push_back(cls);
      }
      bool matched = false;
      // The first alternative that fits and passes its guard is taken, so their order in the table
      // matters.
      for (int cand : candidates) {
        const ClassDesc& ck = kClasses[cand];
        Fit fit = fit_class(ck, operands[i]);
        if (!fit.ok) continue;
        int terms = guard_terms(ck.guard, host.adl, after[i], i + 1 == operands.size());
        if (terms < 0) continue;
        // "(1234H)" fits both a plain expression and a parenthesised one. Without guards they
        // score 1 and 11, so the address wins. For two operands these extras stay below 100, so
        // they cannot outweigh a guard term.
        c.score +=
            terms + (ck.shape == OperandShape::ExprInParens ? 10 : 0) + (k.shape == OperandShape::Combined ? 0 : 1);
        c.classes.push_back(cand);
        c.fits.push_back(fit);
        matched = true;
        break;
      }
      if (!matched) c.score = -1;
    }
    // The strict comparison keeps the earlier form on a tie. A rejected form has -1, which does
    // not beat the starting score, while a form without operands scores 0 and does.
    if (c.score > best.score) best = c;
  }
  if (best.form < 0) return result;

  const FormDesc& f = kForms[best.form];
  result.parsed = true;
  result.form = *f.text ? f.text : f.mnemonic;
  host.push();  // the mnemonic token
  for (size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) {
      host.push();  // ","
      ++host.operand_number_;
    }
    reduce_operand(host, best.classes[i], best.fits[i]);
    int declared = f.operand_class[i];
    // For a combined class the alternative's rule has run already; this second reduction, one
    // record long, turns it into the declared class.
    if (declared != best.classes[i]) host.reduce(1, [&] { run_class_handler(host, declared); });
  }
  // The comma has a record too, so two operands span three.
  int list_length = static_cast<int>(operands.size() == 2 ? 3 : operands.size());
  switch (f.shape) {
    case FormShape::OperandList:
    case FormShape::EmptyList: {
      // The list is reduced to one record first, and the closing rule then covers that record and
      // the mnemonic below it.
      host.reduce(list_length, [&] { run_form(host, best.form); });
      int close = find_close_action(f.mnemonic);
      host.reduce(2, [&] { run_close_action(host, close); });
      break;
    }
    case FormShape::Statement:
    // Here one rule takes the mnemonic together with its operands, four records for two operands.
    case FormShape::NoOperands: host.reduce(1 + list_length, [&] { run_form(host, best.form); }); break;
    case FormShape::SuffixedList:
      host.reduce(list_length, [&] { run_form(host, best.form); });
      host.reduce(2, [&] { pack_suffix(host, f.suffix); });
      // The prefix test keeps the suffixed LD forms out of the two group reductions that the other
      // suffixed mnemonics go through.
      if (std::string(f.mnemonic).rfind("LD.", 0) != 0) {
        host.reduce(1, [&] { pass_top_value(host); });
        host.reduce(1, [&] { end_suffixed_group(host); });
      }
      break;
    case FormShape::SuffixedNoOperands:
      // With no list on the stack, the form's rule covers just the mnemonic.
      host.reduce(1, [&] { run_form(host, best.form); });
      host.reduce(1, [&] { pass_top_value(host); });
      host.reduce(1, [&] { end_suffixed_group(host); });
      break;
  }
  // Has to come before the messages are copied, since packing the bytes may report a range error.
  result.bytes = host.close_item();
  host.operand_number_ = 1;  // the statement rule of the line
  result.messages = host.messages;
  result.current_instruction = host.instruction_number_;
  return result;
}

}  // namespace encoder_test
