// The generated instruction rules under a real LR parse: a small scanner and
// the parser's loop (predicates included) run the generated tables of
// line.grammar plus the encoder's rules, and every line of cases.txt must
// come out as the stand-in statement reader says. This checks that the
// grammar reaches the forms and classes that the tables intend, with the
// conflicts resolved the intended way.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "case_rows.h"
#include "encoder.h"
#include "encoder_test_tables.h"
#include "harness.h"

using namespace asm_encoder;
using encoder_test::TestHost;
using encoder_test::TestRecord;
using encoder_test::Value;
namespace g = encoder_grammar;

namespace {

// The parse loop treats terminal codes from here on as predicates and hands predicate_holds the
// difference, so terminal 766 is predicate 3. The value must agree with the generated tables.
constexpr int kFirstPredicate = 763;

// The cast to unsigned char is needed because toupper is undefined for a negative char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One terminal for the parse loop, with the value its stack record gets. The predicates that parse
// inserts use the same type and carry the end of the token they stand before.
struct Token {
  int code = 0;
  Value value;
  size_t end = 0;  // offset just behind the token in the line
};

// Terminals by their written form.
const std::map<std::string, int>& keywords() {
  static const std::map<std::string, int> map = [] {
    std::map<std::string, int> m;
    // Terminals without a name are left out. emplace keeps the first entry, so if two terminals
    // had the same written form, the lower code would win.
    for (int t = 0; t < g::kTables.num_terminals; ++t)
      if (const char* name = g::kTables.terminal_name(t)) m.emplace(name, t);
    return m;
  }();
  return map;
}

// Cuts a line into terminals and adds the two closing ones. A number must begin with a digit, so
// 0FFH is a number while FFH is looked up as a word.
std::vector<Token> scan(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = i;
      // Dots and apostrophes count as part of a word, so LD.SIL and AF' are each looked up whole
      // instead of in pieces.
      while (i < line.size() &&
             (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' || line[i] == '.' || line[i] == '\''))
        ++i;
      std::string word = line.substr(b, i - b);
      if (std::isdigit(static_cast<unsigned char>(c))) {
        std::string w = upper(word);
        int base = 10;
        // The H is dropped before the conversion: 1234H is read in base 16 and gives 4660.
        if (w.back() == 'H') {
          base = 16;
          w.pop_back();
        }
        t.code = g::term::INTEGER;
        t.value = {true, static_cast<int32_t>(std::strtoll(w.c_str(), nullptr, base)), ""};
      } else {
        // Keywords match in any case, but an identifier keeps the spelling of the line.
        auto k = keywords().find(upper(word));
        if (k != keywords().end()) {
          t.code = k->second;
        } else {
          t.code = g::term::IDENTIFIER;
          t.value = {false, 0, word};
        }
      }
    } else {
      // Any other character must be a terminal by itself. at() throws for one that the grammar
      // does not have, so a bad case line cannot slip through.
      t.code = keywords().at(std::string(1, c));
      ++i;
    }
    t.end = i;
    out.push_back(t);
  }
  // The grammar wants the end of the statement before the end of the input. Both tokens end at the
  // line's length, so predicates tested on them see empty text.
  Token eos;
  eos.code = g::term::END_OF_STATEMENT;
  eos.end = line.size();
  out.push_back(eos);
  Token end;
  end.code = g::kTables.end_terminal;
  end.end = line.size();
  out.push_back(end);
  return out;
}

// Only `rest` is normalised, so `what` must come in upper case and without blanks. "( ix + 5)"
// becomes "(IX+5)" and begins with "(IX+".
bool follows(const std::string& rest, const std::string& what) {
  std::string r;
  for (char c : rest)
    if (!std::isspace(static_cast<unsigned char>(c)))
      r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r.compare(0, what.size(), what) == 0;
}

bool follows_any(const std::string& rest, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (follows(rest, t)) return true;
  return false;
}

// The parser's predicates, tested on the text behind the current token.
bool predicate_holds(int n, bool adl, const std::string& rest, int current) {
  switch (n) {
    case 0: return adl && follows_any(rest, {",IX", ",IY", ",BC", ",DE", ",SP"});
    case 1:
    case 23: return adl;
    case 2: return follows_any(rest, {",HL", ",A"});
    // A negated test also holds at the end of the line, because empty text begins with none of the
    // listed strings.
    case 3: return !follows_any(rest, {"(C)", "(BC)"});
    case 4: return !follows_any(rest, {"(HL)", "IXH", "IXL", "IYH", "IYL"});
    case 5: return follows_any(rest, {"(IX+", "(IY+", "(IX-", "(IY-", "(IX)", "(IY)", "(C)"});
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    // Holds for a parenthesis that opens an expression: "(1234H)" passes, while "(HL)" and
    // "(IX+5)" do not.
    case 11: return follows(rest, "(") && !follows_any(rest, {"(HL)", "(IX+", "(IX-", "(IY+", "(IY-", "(IX)", "(IY)"});
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return follows_any(rest, {"IXH", "IXL", "IYH", "IYL"});
    case 17: return !follows_any(rest, {",HL", ",A"});
    case 18: return follows_any(rest, {",BC", ",DE", ",IX", ",IY", ",SP"});
    case 19: return true;
    case 20: return follows_any(rest, {"(IX", "(IY"});
    case 21: return follows(rest, "(HL");
    case 22: return follows_any(rest, {"(IX+", "(IY+", "(IX-", "(IY-"});
    // The one test on the current token itself: while an operator follows, the expression goes on
    // and the predicate must not end it.
    case 25: return current != keywords().at("+") && current != keywords().at("-") && current != keywords().at("*");
    // Numbers without a case (24 and 26 to 30) do not hold, so parse does not insert them.
    default: return false;
  }
}

// Works in 64 bits so that the arithmetic itself cannot overflow, then cuts to 32. One unknown
// operand makes the whole result unknown.
Value combine(const Value& a, const Value& b, char op) {
  if (a.known && b.known) {
    int64_t r = op == '+'   ? int64_t{a.value} + b.value
                : op == '-' ? int64_t{a.value} - b.value
                            : int64_t{a.value} * b.value;
    return {true, static_cast<int32_t>(r), ""};
  }
  return {false, 0, "expr"};
}

// After a syntax error `ok` is false and bytes and messages stay empty, though `form` may already
// name a form whose action ran.
struct Parsed {
  bool ok = false;
  std::string bytes;
  std::vector<std::string> messages;
  int current_instruction = -1;
  std::string form;
};

// Links the action names in the tables to code. `arg` comes from the rule and means a class, a
// form, a suffix or a closing action, depending on the name. The expr_ actions compute a value
// from the top records and hand it up as the result of the reduction.
void run_action(TestHost& host, const std::string& name, int arg, std::string& form) {
  if (name == "enc_class_handler") return run_class_handler(host, arg);
  if (name == "enc_class_error") return run_class_error(host, arg);
  if (name == "enc_register_code") return register_code_action(host, arg);
  if (name == "enc_form") {
    form = *kForms[arg].text ? kForms[arg].text : kForms[arg].mnemonic;
    return run_form(host, arg);
  }
  if (name == "enc_suffix") return pack_suffix(host, static_cast<Suffix>(arg));
  if (name == "enc_suffix_group") return end_suffixed_group(host);
  if (name == "enc_close") return run_close_action(host, arg);
  if (name == "enc_operand_separator") {
    ++host.operand_number();
    return;
  }
  if (name == "pass_up_value") return host.set_reduction_value(host.stack_value(0));
  if (name == "pass_up_previous") return host.set_reduction_value(host.stack_value(1));
  auto& s = host.stack;
  // The host stores just a pointer to this record, so it has to outlive the call; a plain local
  // would be gone when the reduction picks it up. The next line clears what the previous action
  // left.
  static TestRecord result;
  result = TestRecord{};
  if (name == "expr_symbol") {
    // A terminal that brings no text becomes the unknown value "$"; an identifier keeps its name.
    result.value = s.back().value.text.empty() ? Value{false, 0, "$"} : s.back().value;
  } else if (name == "expr_paren") {
    result.value = s[s.size() - 2].value;
  } else if (name == "expr_add" || name == "expr_sub" || name == "expr_mul") {
    // The stack ends in left operand, operator, right operand, so the left one is third from the
    // top.
    result.value = combine(s[s.size() - 3].value, s.back().value,
                           name == "expr_add"   ? '+'
                           : name == "expr_sub" ? '-'
                                                : '*');
  } else if (name == "expr_neg") {
    result.value = combine({true, 0, ""}, s.back().value, '-');
  } else if (name == "expr_other") {
    result.value = {false, 0, "expr"};
  } else if (name == "finish_line") {
    host.operand_number() = 1;
    return;
  } else {
    ADD_FAILURE() << "unknown action " << name;
    return;
  }
  host.set_reduction_value(reinterpret_cast<Record*>(&result));
}

// True when the terminal would be shifted after the reductions it causes
// from this stack of states (a simulation on a copy).
bool would_shift(std::vector<int> states, int terminal) {
  // The bound ends the simulation even if the tables led it round in a circle of reductions.
  for (int guard = 0; guard < 1000; ++guard) {
    uint32_t entry = g::kTables.action(states.back(), terminal);
    if (velmora::lalr::kind(entry) == velmora::lalr::kShift) return true;
    if (velmora::lalr::kind(entry) != velmora::lalr::kReduce) return false;
    int rule = static_cast<int>(velmora::lalr::target(entry));
    states.resize(states.size() - g::kTables.rule_length(rule));
    int to = g::kTables.goto_state(states.back(), g::kTables.rule_lhs(rule));
    if (to < 0) return false;
    states.push_back(to);
  }
  return false;
}

// The shift and reduce loop. The state stack and the host's record stack move together: a shift
// pushes on both and a reduction takes the rule's length off both. Before a token is acted on, a
// predicate that holds may be put in front of it. The host's mode must be set before the call,
// since predicates read it.
Parsed parse(TestHost& host, const std::string& line) {
  Parsed p;
  host.messages.clear();
  host.stack.clear();
  std::vector<Token> tokens = scan(line);
  size_t next = 0;
  std::vector<Token> pushed_back;
  auto read = [&] {
    if (!pushed_back.empty()) {
      Token t = pushed_back.back();
      pushed_back.pop_back();
      return t;
    }
    return tokens[next++];
  };
  std::vector<int> states = {0};
  // The start state gets a record too, which keeps both stacks equally deep.
  host.push();
  Token current = read();
  size_t position = 0;  // offset behind the last real token read
  position = current.end;
  for (int steps = 0; steps < 10000; ++steps) {
    int state = states.back();
    // A predicate that is already waiting to be shifted is not tested again, or another would be
    // put in front of it. At the comma of "LD A,(IX+5)" the text tested is "(IX+5)".
    if (current.code < kFirstPredicate) {
      std::string rest = line.substr(std::min(position, line.size()));
      // Every predicate that the automaton would shift here, directly or
      // after the reductions it triggers (the end of an expression is such a
      // case), in ascending number.
      for (int pred = kFirstPredicate; pred < kFirstPredicate + 31; ++pred) {
        if (!would_shift(states, pred)) continue;
        if (predicate_holds(pred - kFirstPredicate, host.adl, rest, current.code)) {
          // The token waits here and comes back once the predicate is shifted. It is then tested
          // again in the new state, so several predicates can precede one token.
          pushed_back.push_back(current);
          current = Token{pred, {}, current.end};
          break;
        }
      }
    }
    uint32_t entry = g::kTables.action(state, current.code);
    if (std::getenv("ENCODER_TRACE"))
      std::fprintf(stderr, "state %d token %s entry %u/%u\n", state, g::kTables.terminal_name(current.code),
                   velmora::lalr::kind(entry), velmora::lalr::target(entry));
    switch (velmora::lalr::kind(entry)) {
      case velmora::lalr::kShift: {
        states.push_back(static_cast<int>(velmora::lalr::target(entry)));
        TestRecord r;
        r.value = current.value;
        host.push(r);
        current = read();
        if (current.code < kFirstPredicate) position = current.end;
        break;
      }
      case velmora::lalr::kReduce: {
        int rule = static_cast<int>(velmora::lalr::target(entry));
        int length = g::kTables.rule_length(rule);
        const char* action = g::kTables.action_name(rule);
        // The action runs inside the reduction, while the records of the rule's right side are
        // still on the stack for it to read.
        host.reduce(length, [&] {
          if (action) run_action(host, action, g::kRuleArgs[rule], p.form);
        });
        states.resize(states.size() - length);
        int to = g::kTables.goto_state(states.back(), g::kTables.rule_lhs(rule));
        if (to < 0) return p;
        states.push_back(to);
        break;
      }
      case velmora::lalr::kAccept:
        p.ok = true;
        // Closing the item can add a range error, so the messages must be copied after it.
        p.bytes = host.close_item();
        p.messages = host.messages;
        p.current_instruction = host.current_instruction();
        return p;
      default: return p;  // a syntax error
    }
  }
  return p;
}

TEST(GeneratedGrammar, ParsesEveryCaseToItsBytes) {
  int checked = 0;
  for (const case_rows::CaseRun& run : case_rows::read_case_runs(ENCODER_TEST_CASES)) {
    const std::vector<std::string>& cells = run.row.cells;
    const std::vector<std::string>& messages = run.row.messages;
    SCOPED_TRACE(run.trace);
    TestHost host;
    host.adl = run.adl;
    host.cpu = run.row.cpu;
    Parsed p = parse(host, cells[1]);
    // A syntax error ends the whole test at this case; the comparisons below record a failure and
    // go on to the next one.
    ASSERT_TRUE(p.ok) << "syntax error";
    EXPECT_EQ(p.bytes, cells[2]) << p.form;
    std::vector<std::string> got;
    for (const std::string& m : p.messages) got.push_back(case_rows::trim(m));
    EXPECT_EQ(got, messages) << p.form;
    // An empty cell means that the case says nothing about the instruction number.
    if (!cells[4].empty()) EXPECT_EQ(p.current_instruction, std::stoi(cells[4])) << p.form;
    // The separator action raised the counter; this checks that the end of the line set it back.
    EXPECT_EQ(host.operand_number(), 1);
    ++checked;
  }
  // Keeps the test from passing on an empty or shortened case file.
  EXPECT_GT(checked, 300);
}

// Lines that no form takes are syntax errors of the grammar.
TEST(GeneratedGrammar, RejectsOperandsThatNoFormTakes) {
  for (const char* line : {"UEXT BC", "SEXT A", "SEXT IX", "UEXT", "XOR IXL", "EX SP,IY", "LD.SIL BC,5",
                           "LD.SIL HL,(123456H)", "LD.SIL (123456H),HL", "LD.LIS SP,1234H", "LD.LIS (1234H),HL",
                           "LD H,IXH", "LD IXH,H", "LD I,B", "LD.LIL I,A"}) {
    SCOPED_TRACE(line);
    TestHost host;
    EXPECT_FALSE(parse(host, line).ok);
  }
}

}  // namespace
