// Tests of lalrgen: tables generated at build time from the small grammars
// beside this file, run through a minimal LR driver, and the generator run as
// a program on grammars it must refuse.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc_tables.h"
#include "labels_tables.h"

// POSIX leaves this declaration to the program. Both spawn calls in this file hand it on, so the
// generator runs with the test's own environment.
extern char** environ;

namespace {

using velmora::lalr::Tables;
namespace fs = std::filesystem;

// A code below 0 stands for "no token"; run_parser uses that for its pending predicate. The value
// matters only for numbers and stays 0 for operators and predicates.
struct Token {
  int code;
  long value = 0;
};

struct Outcome {
  bool accepted = false;
  std::vector<std::string> actions;  // action names of the reductions, in order
  // Result of the latest reduction, whether or not its rule names an action. It is filled in even
  // when the parse later fails, so check accepted as well.
  long value = 0;
};

// A bare LR driver: predicates are offered to `holds` in the state's order,
// the first that holds is inserted in front of the real token.
Outcome run_parser(const Tables& t, std::vector<Token> input, const std::function<bool(int)>& holds = {}) {
  Outcome out;
  // The two stacks grow and shrink together. The 0 in values pairs with the start state, so a rule
  // of n symbols owns the top n entries of both.
  std::vector<int> states{0};
  std::vector<long> values{0};
  // The end terminal closes the input. Without it current() would read past the vector as soon as
  // the last given token is shifted.
  input.push_back({t.end_terminal});
  size_t pos = 0;
  // A predicate waiting to be shifted. While it is set it hides input[pos] without using that
  // token up.
  Token pending{-1};
  auto current = [&]() -> Token& { return pending.code >= 0 ? pending : input[pos]; };
  // The step limit turns a table that reduces forever into an outcome that is not accepted,
  // instead of a test that hangs.
  for (int steps = 0; steps < 1000; ++steps) {
    const int state = states.back();
    // Predicates are asked for only while none is pending: one that was chosen stays in front
    // through any reductions made on it, until it is shifted. With no callback the parser sees
    // real tokens only.
    if (pending.code < 0 && holds) {
      for (uint16_t p : t.predicates(state)) {
        if (holds(p)) {
          pending = {p};
          break;
        }
      }
    }
    // Where the token has no action of its own, this lookup falls back on the state's first
    // reduction on a predicate. That reduction can lead to the state that lists the predicate,
    // which the loop then offers to the callback.
    const uint32_t e = t.action_before_predicates(state, current().code);
    switch (velmora::lalr::kind(e)) {
      case velmora::lalr::kShift:
        states.push_back(static_cast<int>(velmora::lalr::target(e)));
        values.push_back(current().value);
        // Shifting a predicate clears only the pending slot and leaves pos alone, so the real
        // token behind it is looked at next.
        if (pending.code >= 0) {
          pending = {-1};
        } else {
          ++pos;
        }
        break;
      case velmora::lalr::kReduce: {
        const int r = static_cast<int>(velmora::lalr::target(e));
        const int n = t.rule_length(r);
        // v[0] is the value of the rule's first symbol and v[n - 1] of its last. The pointer goes
        // into the live stack, so the result has to be worked out before the stacks are cut back.
        const long* v = values.data() + values.size() - n;
        // By default a rule passes on its last symbol's value, and an empty rule gives 0. This
        // carries a statement's value up through the list rules that have no action name.
        long result = n > 0 ? v[n - 1] : 0;
        if (const char* name = t.action_name(r)) {
          const std::string a = name;
          out.actions.push_back(a);
          if (a == "add") result = v[0] + v[2];
          // For 1 - 2 - 3 the first reduction sees 1 and 2 and gives -1, the second sees -1 and 3
          // and gives -4. Grouping to the right would give 1 - (-1) = 2.
          if (a == "sub") result = v[0] - v[2];
          if (a == "mul") result = v[0] * v[2];
          if (a == "pow") result = static_cast<long>(std::pow(v[0], v[2]));
          if (a == "eq") result = v[0] == v[2];
          if (a == "neg") result = -v[1];
          // The default would pick the closing ";", whose value is 0, and lose the expression's
          // result.
          if (a == "expr_stmt") result = v[0];
        } else if (n == 3) {
          result = v[1];  // parentheses
        }
        // The goto must be looked up from the state uncovered by removing the rule's n symbols, so
        // both stacks shrink first. An empty rule removes nothing and goes on from the current
        // state.
        states.resize(states.size() - n);
        values.resize(values.size() - n);
        const int to = t.goto_state(states.back(), t.rule_lhs(r));
        // A negative goto means the table has no move for this nonterminal here; the parse ends as
        // not accepted.
        if (to < 0) {
          return out;
        }
        states.push_back(to);
        values.push_back(result);
        out.value = result;
        break;
      }
      case velmora::lalr::kAccept: out.accepted = true; return out;
      // Error entries end here. There is no recovery, so the outcome keeps the actions gathered so
      // far with accepted still false.
      default: return out;
    }
  }
  return out;
}

namespace calc = lalr_test::calc::term;

Token num(long v) { return {calc::NUM, v}; }
Token op(int code) { return {code}; }

// The expected values depend on the grouping. 2 ^ 3 ^ 2 is 2 ^ 9 = 512 when power groups to the
// right, but 8 ^ 2 = 64 to the left; -2 ^ 2 is -(2 ^ 2) = -4, where a tighter minus would give 4.
TEST(LalrCalc, PrecedenceAndAssociativity) {
  struct Case {
    std::vector<Token> tokens;
    long value;
  };
  const std::vector<Case> cases = {
      {{num(1), op(calc::PLUS), num(2), op(calc::TIMES), num(3)}, 7},
      {{num(1), op(calc::MINUS), num(2), op(calc::MINUS), num(3)}, -4},
      {{num(2), op(calc::POWER), num(3), op(calc::POWER), num(2)}, 512},
      {{op(calc::MINUS), num(2), op(calc::POWER), num(2)}, -4},
      {{op(calc::MINUS), num(2), op(calc::TIMES), num(3)}, -6},
      {{op(calc::LPAREN), num(1), op(calc::PLUS), num(2), op(calc::RPAREN), op(calc::TIMES), num(3)}, 9},
      {{num(1), op(calc::PLUS), num(1), op(calc::EQ), num(2)}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Token> line = c.tokens;
    line.push_back(op(calc::SEMI));
    const Outcome o = run_parser(lalr_test::calc::kTables, line);
    EXPECT_TRUE(o.accepted);
    // Stops the test before back() is called on an empty vector.
    ASSERT_FALSE(o.actions.empty());
    // The reductions that follow the statement up to the whole program have no action name, so the
    // statement's own action is the last one recorded.
    EXPECT_EQ(o.actions.back(), "expr_stmt");
  }
  // The statement's value is the last expression value computed.
  for (const Case& c : cases) {
    std::vector<Token> line = c.tokens;
    line.push_back(op(calc::SEMI));
    Outcome o = run_parser(lalr_test::calc::kTables, line);
    EXPECT_EQ(o.value, c.value);
  }
}

// Equality does not chain: once 1 = 2 has been read, a second "=" must find neither a shift nor a
// reduction.
TEST(LalrCalc, NonassocOperatorTwiceIsAnError) {
  const Outcome o =
      run_parser(lalr_test::calc::kTables, {num(1), op(calc::EQ), num(2), op(calc::EQ), num(3), op(calc::SEMI)});
  EXPECT_FALSE(o.accepted);
}

// The input reads: if 1 then if 0 then 5 ; else 6 ;. With the else bound to the inner if, that one
// is reduced first as if_then_else and the outer one after it as if_then. Binding it to the outer
// if would reverse the two names.
TEST(LalrCalc, DanglingElseIsShiftedToTheNearestIf) {
  const Outcome o =
      run_parser(lalr_test::calc::kTables, {op(calc::IF), num(1), op(calc::THEN), op(calc::IF), num(0), op(calc::THEN),
                                            num(5), op(calc::SEMI), op(calc::ELSE), num(6), op(calc::SEMI)});
  ASSERT_TRUE(o.accepted);
  const std::vector<std::string> ifs = [&] {
    std::vector<std::string> v;
    for (const auto& a : o.actions) {
      // rfind with position 0 is a test for a prefix. It drops the expression and statement
      // actions, so only the order of the if reductions is compared.
      if (a.rfind("if_", 0) == 0) v.push_back(a);
    }
    return v;
  }();
  EXPECT_EQ(ifs, (std::vector<std::string>{"if_then_else", "if_then"}));
}

// The numbers follow the order of rules and symbols in the calc grammar, so adding or moving a
// rule there means changing them here.
TEST(LalrCalc, RuleTableAndArguments) {
  const Tables& t = lalr_test::calc::kTables;
  // Rule 0 is the generator's own $accept rule, so the rules of the grammar count from 1, and so
  // do its nonterminals, since $accept has number 0.
  EXPECT_EQ(t.rule_length(0), 1);
  EXPECT_EQ(t.rule_lhs(0), 0);
  EXPECT_STREQ(t.rule_text(0), "$accept : program");
  EXPECT_STREQ(t.rule_text(1), "program : stmts");
  EXPECT_STREQ(t.rule_text(9), "expr : expr \"*\" expr");
  EXPECT_STREQ(t.action_name(9), "mul");
  EXPECT_EQ(lalr_test::calc::kRuleArgs[9], 1);
  EXPECT_EQ(lalr_test::calc::kRuleArgs[10], 2);
  EXPECT_EQ(lalr_test::calc::kRuleArgs[8], 0);
  // A rule without an action has a null name, which is what run_parser tests before it compares
  // names.
  EXPECT_EQ(t.action_name(13), nullptr);
  EXPECT_EQ(t.num_terminals, 16);
  EXPECT_STREQ(t.terminal_name(calc::PLUS), "+");
  EXPECT_STREQ(t.terminal_name(calc::NUM), "NUM");
  // 14 lies below num_terminals, yet no token has that number: codes may have gaps, and a gap has
  // a null name.
  EXPECT_EQ(t.terminal_name(14), nullptr);
  // A grammar that declares no error token reports -1 here; the labels grammar has one.
  EXPECT_EQ(t.error_terminal, -1);
  EXPECT_EQ(lalr_test::calc::nonterm::program, 1);
}

// The terminals with a non-error action, over all columns of a state.
std::set<int> acceptable_set(const Tables& t, int state) {
  std::set<int> s;
  // Predicates and the error token have terminal codes as well, so they appear in the set wherever
  // the state acts on them.
  for (int term = 0; term < t.num_terminals; ++term) {
    if (t.acceptable(state, term)) {
      s.insert(term);
    }
  }
  return s;
}

// Follows one shift by hand, so a test can reach a state without relying on its number. An entry
// of another kind is recorded as a failure, but the function still returns its target field.
int shift_target(const Tables& t, int state, int term) {
  const uint32_t e = t.action(state, term);
  EXPECT_EQ(velmora::lalr::kind(e), velmora::lalr::kShift);
  return static_cast<int>(velmora::lalr::target(e));
}

TEST(LalrCalc, AcceptableTerminalsAreExact) {
  const Tables& t = lalr_test::calc::kTables;
  EXPECT_EQ(acceptable_set(t, 0), (std::set<int>{calc::NUM, calc::IF, calc::MINUS, calc::LPAREN}));
  // A state that only reduces still says error for what cannot follow: the
  // number's state is shared by every context, so it takes what follows an
  // expression anywhere, and nothing else.
  const int after_num = shift_target(t, 0, calc::NUM);
  EXPECT_EQ(acceptable_set(t, after_num), (std::set<int>{calc::THEN, calc::PLUS, calc::MINUS, calc::TIMES, calc::POWER,
                                                         calc::EQ, calc::SEMI, calc::RPAREN}));
  // Inside parentheses the expression takes ")" but not ";".
  const int in_paren = shift_target(t, 0, calc::LPAREN);
  const int expr_in_paren = t.goto_state(in_paren, lalr_test::calc::nonterm::expr);
  // A negative goto is no state and must not be used to index the tables below.
  ASSERT_GE(expr_in_paren, 0);
  EXPECT_EQ(acceptable_set(t, expr_in_paren),
            (std::set<int>{calc::PLUS, calc::MINUS, calc::TIMES, calc::POWER, calc::EQ, calc::RPAREN}));
  // Codes outside the terminal range, above or below, have to come back as not acceptable.
  EXPECT_FALSE(t.acceptable(0, 99));
  EXPECT_FALSE(t.acceptable(0, -1));
}

// The header's direct names describe the same tables as kTables, and the
// combs are padded to whole rows: a parse loop that looks up a terminal or a
// nonterminal of the grammar from any state's base stays inside the slots
// without a bounds test.
template <typename Direct>
void expect_whole_rows(const Tables& t) {
  EXPECT_EQ(Direct::kNumTerminals, t.num_terminals);
  EXPECT_EQ(Direct::kActionSize, t.action_size);
  EXPECT_EQ(Direct::kGotoSize, t.goto_size);
  EXPECT_EQ(Direct::kFirstPredicate, t.first_predicate);
  EXPECT_EQ(Direct::kPredicateCount, t.predicate_count);
  // This compares addresses: the direct name must be the very array that kTables points to, not
  // one with equal contents.
  EXPECT_EQ(Direct::kActionSlots, t.action_slots);
  EXPECT_EQ(Direct::kGotoSlots, t.goto_slots);
  for (int s = 0; s < t.num_states; ++s) {
    EXPECT_GE(t.action_base[s], 0) << "state " << s;
    // A row starts at the state's base and spans every terminal. With 16 terminals and a base of
    // 10 a lookup may touch slots 10 to 25, so the array needs at least 26. The sum is made in 64
    // bits so that a huge base fails the check instead of overflowing.
    EXPECT_LE(int64_t{t.action_base[s]} + t.num_terminals, t.action_size) << "state " << s;
    EXPECT_GE(t.goto_base[s], 0) << "state " << s;
    EXPECT_LE(int64_t{t.goto_base[s]} + t.num_nonterminals, t.goto_size) << "state " << s;
  }
}

// A namespace cannot be a template argument, so this struct and the next one lift the generated
// names into a type that expect_whole_rows can take.
struct CalcDirect {
  static constexpr int kNumTerminals = lalr_test::calc::direct::kNumTerminals;
  static constexpr int32_t kActionSize = lalr_test::calc::direct::kActionSize;
  static constexpr int32_t kGotoSize = lalr_test::calc::direct::kGotoSize;
  static constexpr int kFirstPredicate = lalr_test::calc::direct::kFirstPredicate;
  static constexpr int kPredicateCount = lalr_test::calc::direct::kPredicateCount;
  static constexpr const velmora::lalr::Slot* kActionSlots = lalr_test::calc::direct::kActionSlots;
  static constexpr const velmora::lalr::Slot* kGotoSlots = lalr_test::calc::direct::kGotoSlots;
};
struct LabelsDirect {
  static constexpr int kNumTerminals = lalr_test::labels::direct::kNumTerminals;
  static constexpr int32_t kActionSize = lalr_test::labels::direct::kActionSize;
  static constexpr int32_t kGotoSize = lalr_test::labels::direct::kGotoSize;
  static constexpr int kFirstPredicate = lalr_test::labels::direct::kFirstPredicate;
  static constexpr int kPredicateCount = lalr_test::labels::direct::kPredicateCount;
  static constexpr const velmora::lalr::Slot* kActionSlots = lalr_test::labels::direct::kActionSlots;
  static constexpr const velmora::lalr::Slot* kGotoSlots = lalr_test::labels::direct::kGotoSlots;
};

TEST(LalrTables, DirectNamesAndWholeRows) {
  expect_whole_rows<CalcDirect>(lalr_test::calc::kTables);
  expect_whole_rows<LabelsDirect>(lalr_test::labels::kTables);
}

namespace lab = lalr_test::labels::term;

TEST(LalrLabels, PredicateListsHoldTheShiftedPredicatesInOrder) {
  const Tables& t = lalr_test::labels::kTables;
  // No predicate can be shifted in the start state, so a parser there has nothing to ask.
  EXPECT_TRUE(t.predicates(0).empty());
  const int after_id = shift_target(t, 0, lab::ID);
  EXPECT_EQ(acceptable_set(t, after_id), (std::set<int>{lab::COLON, lab::label_ok}));
  ASSERT_EQ(t.predicates(after_id).size(), 1u);
  EXPECT_EQ(t.predicates(after_id)[0], lab::label_ok);
  EXPECT_EQ(acceptable_set(t, 0), (std::set<int>{lab::ID, lab::NOP, lab::HALT, lab::DOT, lab::EOS, lab::error}));
  // After the empty label part HALT leads to a state with two predicates.
  const Outcome probe = run_parser(t, {{lab::HALT}, {lab::ID}, {lab::EOS}});
  EXPECT_TRUE(probe.accepted);
  // On a reduce entry the target is a rule number, so this variable holds a rule until the goto
  // two lines below turns it into a state.
  int state = static_cast<int>(velmora::lalr::target(t.action(0, lab::HALT)));
  EXPECT_EQ(velmora::lalr::kind(t.action(0, lab::HALT)), velmora::lalr::kReduce);
  // The rule for the empty label part removes nothing from the stack, so its goto is taken from
  // state 0 itself.
  state = t.goto_state(0, t.rule_lhs(static_cast<int>(state)));
  const int after_halt = shift_target(t, state, lab::HALT);
  const auto preds = t.predicates(after_halt);
  // Copied into a vector of int, as the list holds narrower integers. The order counts: run_parser
  // inserts the first predicate that holds.
  EXPECT_EQ(std::vector<int>(preds.begin(), preds.end()), (std::vector<int>{lab::wide, lab::narrow}));
}

TEST(LalrLabels, PredicatesChooseTheRule) {
  const Tables& t = lalr_test::labels::kTables;
  struct Case {
    std::set<int> holding;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{lab::wide, lab::narrow}, "wide_operand"},  // first in ascending order wins
      {{lab::narrow}, "narrow_operand"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const Outcome o =
        run_parser(t, {{lab::HALT}, {lab::ID}, {lab::EOS}}, [&](int p) { return c.holding.count(p) > 0; });
    EXPECT_TRUE(o.accepted);
    const bool found = std::find(o.actions.begin(), o.actions.end(), c.expected) != o.actions.end();
    // An empty expected name means that only acceptance is checked, for the case where no
    // predicate holds.
    EXPECT_EQ(found || c.expected.empty(), true) << c.expected;
  }
  // A name with the label predicate holding becomes a label without a colon.
  const Outcome with = run_parser(t, {{lab::ID}, {lab::NOP}, {lab::EOS}}, [](int p) { return p == lab::label_ok; });
  EXPECT_TRUE(with.accepted);
  // The label has to be reduced before anything else, as it stands in front of the statement.
  EXPECT_EQ(with.actions.front(), "label");
  // With the predicate refused, NOP cannot follow the bare name, so the parse stops there.
  const Outcome without = run_parser(t, {{lab::ID}, {lab::NOP}, {lab::EOS}}, [](int) { return false; });
  EXPECT_FALSE(without.accepted);
}

TEST(LalrLabels, ReductionAheadOfAPredicate) {
  const Tables& t = lalr_test::labels::kTables;
  // Predicates take consecutive codes starting at first_predicate, here three of them, so telling
  // a predicate from a real terminal is a range test.
  EXPECT_EQ(t.first_predicate, lab::label_ok);
  EXPECT_EQ(t.predicate_count, 3);
  EXPECT_TRUE(t.is_predicate(lab::narrow));
  EXPECT_FALSE(t.is_predicate(lab::EOS));
  // After NOP and a name the state reduces the name only on the predicate;
  // the real token has no action, so the reduction is made ahead of it.
  const Outcome o = run_parser(t, {{lab::NOP}, {lab::ID}, {lab::EOS}}, [](int p) { return p == lab::narrow; });
  EXPECT_TRUE(o.accepted);
  // no_label comes first because NOP at the start of the line makes the parser reduce the empty
  // label part before shifting it.
  EXPECT_EQ(o.actions, (std::vector<std::string>{"no_label", "item_rule", "item_statement"}));
  // The name's reduction does not depend on the predicate's answer. If the predicate then fails to
  // hold, the parse must still end without being accepted.
  const Outcome none = run_parser(t, {{lab::NOP}, {lab::ID}, {lab::EOS}}, [](int) { return false; });
  EXPECT_FALSE(none.accepted);
  // The per-state table holds the first reduction on a predicate, in
  // predicate order, and nothing for states without one.
  int with_reduction = 0;
  for (int s = 0; s < t.num_states; ++s) {
    uint32_t expected = velmora::lalr::kError;
    // Works out the expected entry the slow way, from the full action table. The scan goes up
    // through the codes and stops at the first reduction, which is the order the generated table
    // has to follow.
    for (int p = t.first_predicate; p < t.first_predicate + t.predicate_count; ++p) {
      if (velmora::lalr::kind(t.action(s, p)) == velmora::lalr::kReduce) {
        expected = t.action(s, p);
        break;
      }
    }
    with_reduction += expected != velmora::lalr::kError;
    EXPECT_EQ(t.reduce_before_predicate[s], expected) << "state " << s;
    // A real action for the token wins over the early reduction; only an error entry gives way to
    // it.
    EXPECT_EQ(t.action_before_predicates(s, lab::HALT),
              velmora::lalr::kind(t.action(s, lab::HALT)) != velmora::lalr::kError ? t.action(s, lab::HALT) : expected)
        << "state " << s;
  }
  // Without this, a table in which no state reduces on a predicate would pass the loop with
  // nothing tested.
  EXPECT_GT(with_reduction, 0);
}

TEST(LalrLabels, ReduceReduceTakesTheEarlierRule) {
  const Outcome o = run_parser(lalr_test::labels::kTables, {{lab::DOT}, {lab::ID}, {lab::EOS}});
  EXPECT_TRUE(o.accepted);
  EXPECT_NE(std::find(o.actions.begin(), o.actions.end(), "first_rule"), o.actions.end());
  EXPECT_EQ(std::find(o.actions.begin(), o.actions.end(), "second_rule"), o.actions.end());
}

TEST(LalrLabels, ErrorTerminal) {
  const Tables& t = lalr_test::labels::kTables;
  EXPECT_EQ(t.error_terminal, 30);
  EXPECT_EQ(velmora::lalr::kind(t.action(0, t.error_terminal)), velmora::lalr::kShift);
}

// ------------------------------------------------------------ the program

struct GenRun {
  int status;
  std::string err;
};

// Runs the generator directly, without a shell, so paths need no quoting. Output goes to out.h and
// out.cpp in dir, and the options come before the grammar files. Standard error goes to a file,
// which the test reads after the program has ended; with a pipe, the wait could block once the
// pipe was full.
GenRun run_lalrgen(const std::vector<std::string>& grammars, const fs::path& dir,
                   const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {LALRGEN_PATH, "-o", (dir / "out").string(), "--namespace", "t"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), grammars.begin(), grammars.end());
  std::vector<char*> argv;
  for (auto& a : args) {
    // These pointers lead into the strings of args, so args must not change from here until the
    // program has been started.
    argv.push_back(a.data());
  }
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const std::string err_path = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Truncating the file means that a second run in the same directory shows only its own messages.
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  GenRun r{-1, {}};
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so death by a signal is reported as -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  std::ifstream in(err_path);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

// Gives each test a scratch directory of its own, removed afterwards. The process id and test name
// in its path keep tests apart when several run at the same time.
class LalrgenProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lalrgen_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string data(const char* name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }
  std::string write(const char* name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // generator is started. An existing file of that name is replaced.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // Reads a whole output file; one that does not exist gives an empty string, so searches in it
  // find nothing.
  std::string text(const char* name) {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(LalrgenProgram, UnexpectedConflictFails) {
  const GenRun r = run_lalrgen({data("broken.grammar")}, dir_);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("reduce/reduce conflict"), std::string::npos) << r.err;
  // A refused grammar must leave no source behind that a build could pick up.
  EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
  // The dangling else without its expectation fails as well.
  EXPECT_NE(run_lalrgen({data("calc.grammar")}, dir_).status, 0);
}

TEST_F(LalrgenProgram, ExpectedConflictInAnAppendedFilePasses) {
  // The second file holds only the directive. All files named on the command line are read as one
  // grammar, so an expectation can be added without touching the grammar itself.
  const GenRun r = run_lalrgen({data("broken.grammar"), write("expect.grammar", "%expect-rr 1\n")}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.cpp"));
  EXPECT_TRUE(fs::exists(dir_ / "out.h"));
  // Expecting more conflicts than there are is also an error.
  EXPECT_NE(run_lalrgen({data("broken.grammar"), write("expect2.grammar", "%expect-rr 2\n")}, dir_).status, 0);
}

// The action type and the actions the table readers call come from the
// header's includes; the declarations only the action table needs go to
// the generated .cpp alone, so the readers do not see them.
TEST_F(LalrgenProgram, SourceIncludesGoToTheCppOnly) {
  const GenRun r = run_lalrgen({write("inc.grammar",
                                      "%include \"types.h\"\n%source-include \"actions.h\"\n"
                                      "%source-include \"more.h\"\n%action-type Action\n"
                                      "%token ID 1\nline : ID => act\n")},
                               dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string h = text("out.h"), cpp = text("out.cpp");
  EXPECT_NE(h.find("#include \"types.h\""), std::string::npos) << h;
  EXPECT_EQ(h.find("actions.h"), std::string::npos) << h;
  EXPECT_EQ(h.find("more.h"), std::string::npos) << h;
  const size_t own = cpp.find("#include \"out.h\""), actions = cpp.find("#include \"actions.h\"");
  ASSERT_NE(own, std::string::npos) << cpp;
  ASSERT_NE(actions, std::string::npos) << cpp;
  // The source includes its own header first and then the source-only headers in the order in
  // which the grammar lists them.
  EXPECT_LT(own, actions);
  EXPECT_LT(actions, cpp.find("#include \"more.h\""));
}

// With --actions the action table and the headers it needs go to files of
// their own: the tables' source and header name no action.
TEST_F(LalrgenProgram, ActionsApartLeaveTheTablesWithoutActions) {
  const std::string grammar = write("inc.grammar",
                                    "%include \"types.h\"\n%source-include \"actions.h\"\n"
                                    "%action-type Action\n%token ID 1\nline : ID => act\n");
  const GenRun r = run_lalrgen({grammar}, dir_, {"--actions", (dir_ / "acts").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string h = text("out.h"), cpp = text("out.cpp"), ah = text("acts.h"), acpp = text("acts.cpp");
  for (const std::string* tables : {&h, &cpp}) {
    EXPECT_EQ(tables->find("actions.h"), std::string::npos) << *tables;
    EXPECT_EQ(tables->find("kRuleActions"), std::string::npos) << *tables;
    // The comma is part of the search on purpose: plain "act" would also match inside ordinary
    // words such as "action".
    EXPECT_EQ(tables->find("act,"), std::string::npos) << *tables;
  }
  EXPECT_NE(cpp.find("kTables"), std::string::npos) << cpp;
  EXPECT_NE(ah.find("#include \"out.h\""), std::string::npos) << ah;
  EXPECT_NE(ah.find("extern const Action kRuleActions[];"), std::string::npos) << ah;
  const size_t own = acpp.find("#include \"acts.h\""), actions = acpp.find("#include \"actions.h\"");
  ASSERT_NE(own, std::string::npos) << acpp;
  EXPECT_LT(own, actions);
  // The table is indexed by rule number, so it opens with a null entry for the $accept rule; the
  // grammar's single rule follows with act.
  EXPECT_NE(acpp.find("const Action kRuleActions[] = {\n  nullptr,\n  act,\n};"), std::string::npos) << acpp;
  EXPECT_NE(acpp.find("namespace t {"), std::string::npos) << acpp;
  // Without the option the same grammar writes one source, as before.
  ASSERT_EQ(run_lalrgen({grammar}, dir_).status, 0);
  EXPECT_NE(text("out.cpp").find("const Action kRuleActions[] = {\n  nullptr,\n  act,\n};"), std::string::npos);
}

// An action's argument may name a constant of the included headers instead
// of giving its number: the name is written into kRuleArgs as it stands, so
// the grammar and the code its actions reach share one definition. Numbers
// are written as before; what is neither a number nor a C++ name is refused.
TEST_F(LalrgenProgram, NamedActionArgumentsAreWrittenAsTheyStand) {
  const GenRun r = run_lalrgen({write("named.grammar",
                                      "%include \"codes.h\"\n%token A 1\n%token B 2\n"
                                      "line : A => act CODE_GO\n"
                                      "     | B => act ns::codes::SHOW_2\n"
                                      "     | A B => act 0x10\n")},
                               dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The first 0 belongs to the $accept rule. Names are copied letter for letter, while the number
  // is parsed and written in decimal, so 0x10 comes out as 16.
  EXPECT_NE(text("out.cpp").find("const int32_t kRuleArgs[] = {\n  0, CODE_GO, ns::codes::SHOW_2, 16,\n};"),
            std::string::npos)
      << text("out.cpp");
  // The list marks the limits of a name: identifiers joined by exactly "::", with none at the
  // start or end. "a::1b" fails because its second part begins with a digit.
  for (const char* bad : {"1x", "a-b", "a:::b", "::a", "a::", "a:b", "a::1b"}) {
    const GenRun refused =
        run_lalrgen({write("bad.grammar", std::string("%token A 1\nline : A => act ") + bad + "\n")}, dir_);
    EXPECT_NE(refused.status, 0) << bad;
    EXPECT_NE(refused.err.find("bad action argument"), std::string::npos) << bad << " -> " << refused.err;
  }
}

TEST_F(LalrgenProgram, BadGrammarsAreRefused) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Each message is searched for as a fragment of the error output, so the text around it may
  // vary. In the third case %terminals 4 allows codes up to 3, which rules out 5.
  const std::vector<Case> cases = {
      {"%token ID 1\nline : ID nothing\n", "undefined symbol 'nothing'"},
      {"%token A 1\n%token B 1\nline : A\n", "used twice"},
      {"%token A 5\n%terminals 4\nline : A\n", "not below %terminals"},
      {"%token A 1\nline A\n", "expected ':'"},
      {"%token A 1\nline : A %prec NOPE\n", "no precedence"},
      {"%token A 1\n%bogus\nline : A\n", "unknown directive"},
      {"%token A 1 \"a\nline : A\n", "unterminated"},
  };
  for (const Case& c : cases) {
    const GenRun r = run_lalrgen({write("bad.grammar", c.text)}, dir_);
    EXPECT_NE(r.status, 0) << c.text;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << " -> " << r.err;
  }
  EXPECT_NE(run_lalrgen({data("undefined.grammar")}, dir_).status, 0);
  EXPECT_NE(run_lalrgen({(dir_ / "missing.grammar").string()}, dir_).status, 0);
}

// ------------------------------------------------------ against canonical LR(1)

// An independent reference: canonical LR(1) item sets merged by their cores
// give the LALR(1) look-aheads. For random small grammars without conflicts
// the generator's report must show the same states (by kernel) and the same
// reductions on the same terminals.
struct RefGrammar {
  std::vector<std::string> terminals;     // index 0 is $end
  std::vector<std::string> nonterminals;  // index 0 is $accept
  struct Rule {
    // A plain index into nonterminals, without the 1000 that marks a nonterminal inside rhs.
    int lhs;
    std::vector<int> rhs;  // terminals t as t, nonterminals n as 1000 + n
  };
  std::vector<Rule> rules;  // rule 0: $accept : S
};

std::string ref_name(const RefGrammar& g, int sym) {
  return sym >= 1000 ? g.nonterminals[sym - 1000] : g.terminals[sym];
}

// Writes an item the way the report prints it, indent included, since the cores are compared as
// strings. "S : a B" with dot 1 gives "  S : a . B", and an empty rule gives "  S : .".
std::string ref_item_text(const RefGrammar& g, int rule, int dot) {
  const auto& r = g.rules[rule];
  std::string s = "  " + g.nonterminals[r.lhs] + " :";
  for (size_t i = 0; i < r.rhs.size(); ++i) {
    s += (static_cast<int>(i) == dot ? " ." : "") + std::string(" ") + ref_name(g, r.rhs[i]);
  }
  if (dot >= static_cast<int>(r.rhs.size())) {
    s += " .";
  }
  return s;
}

// core (sorted kernel item texts) -> set of "terminal reduce rule"
using StateMap = std::map<std::vector<std::string>, std::set<std::string>>;

// Finds the nullable nonterminals and first sets, then builds every LR(1) state reachable from the
// start item. States are merged only when their reductions are stored, under the text of their
// core.
StateMap canonical_lalr(const RefGrammar& g) {
  const int T = static_cast<int>(g.terminals.size());
  const int N = static_cast<int>(g.nonterminals.size());
  std::vector<bool> nullable(N, false);
  std::vector<std::set<int>> first(N);
  // Repeats over all rules until a pass adds nothing. One pass is not enough, because a rule may
  // use a nonterminal whose set is filled in further down.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& r : g.rules) {
      bool all = true;
      for (int s : r.rhs) {
        if (s < 1000) {
          changed |= first[r.lhs].insert(s).second;
          all = false;
          break;
        }
        // For a rule that begins with its own left side both sets are the same one. Inserting what
        // is already there changes nothing, and the iterators stay valid.
        for (int t : first[s - 1000]) {
          changed |= first[r.lhs].insert(t).second;
        }
        if (!nullable[s - 1000]) {
          all = false;
          break;
        }
      }
      // Also true for an empty right side, where the loop above never runs; that is where
      // nullability starts.
      if (all && !nullable[r.lhs]) {
        nullable[r.lhs] = true;
        changed = true;
      }
    }
  }
  using Item = std::tuple<int, int, int>;  // rule, dot, look-ahead
  auto closure = [&](std::set<Item> items) {
    std::vector<Item> work(items.begin(), items.end());
    while (!work.empty()) {
      // The item is copied out, because pop_back destroys the entry on the next line.
      auto [rule, dot, la] = work.back();
      work.pop_back();
      const auto& rhs = g.rules[rule].rhs;
      if (dot >= static_cast<int>(rhs.size()) || rhs[dot] < 1000) {
        continue;
      }
      // The look-aheads for the rules of the nonterminal after the dot: whatever can begin the
      // rest of this rule, plus the item's own look-ahead if the rest can vanish. For "S : . A b"
      // the rules of A get just b.
      std::set<int> follow;
      bool rest_nullable = true;
      for (size_t i = dot + 1; i < rhs.size() && rest_nullable; ++i) {
        if (rhs[i] < 1000) {
          follow.insert(rhs[i]);
          rest_nullable = false;
        } else {
          follow.insert(first[rhs[i] - 1000].begin(), first[rhs[i] - 1000].end());
          rest_nullable = nullable[rhs[i] - 1000];
        }
      }
      if (rest_nullable) {
        follow.insert(la);
      }
      for (size_t r = 0; r < g.rules.size(); ++r) {
        if (g.rules[r].lhs == rhs[dot] - 1000) {
          for (int b : follow) {
            // Only an item not seen before is queued, so recursive rules come to an end.
            if (items.insert({static_cast<int>(r), 0, b}).second) {
              work.push_back({static_cast<int>(r), 0, b});
            }
          }
        }
      }
    }
    return items;
  };
  // Keyed by the whole kernel, look-aheads included, so states that differ only in look-ahead are
  // kept and explored separately.
  std::map<std::set<Item>, int> seen;
  std::vector<std::set<Item>> states;
  auto add = [&](const std::set<Item>& kernel) {
    auto [it, inserted] = seen.emplace(kernel, static_cast<int>(states.size()));
    if (inserted) {
      states.push_back(kernel);
    }
  };
  // The start item: rule 0 with the dot in front of S and $end, terminal 0, as look-ahead.
  add({{0, 0, 0}});
  StateMap out;
  for (size_t s = 0; s < states.size(); ++s) {
    // A copy, since add() below may grow the vector and move its elements. For the same reason the
    // loop goes by index.
    const std::set<Item> kernel = states[s];
    const std::set<Item> items = closure(kernel);
    std::vector<std::string> core;
    for (const auto& [rule, dot, la] : kernel) {
      (void)la;
      core.push_back(ref_item_text(g, rule, dot));
    }
    std::sort(core.begin(), core.end());
    // Items that differ only in look-ahead give the same text, and a core must name each of them
    // once.
    core.erase(std::unique(core.begin(), core.end()), core.end());
    // States with the same core share this set, which is the merge from LR(1) to LALR(1). The
    // entry is created even when there is nothing to reduce, so states that only shift are
    // compared as well.
    std::set<std::string>& reductions = out[core];
    std::map<int, std::set<Item>> moves;
    for (const auto& [rule, dot, la] : items) {
      const auto& rhs = g.rules[rule].rhs;
      if (dot < static_cast<int>(rhs.size())) {
        moves[rhs[dot]].insert({rule, dot + 1, la});
      } else if (rule != 0) {
        reductions.insert(g.terminals[la] + " reduce " + std::to_string(rule));
      }
    }
    for (const auto& [sym, next] : moves) {
      (void)sym;
      add(next);
    }
  }
  (void)T;
  return out;
}

// Reads the report back by its indentation: a "state" line opens a state, two spaces mark a kernel
// item and four spaces an action, of which only the reductions are kept.
StateMap report_states(const std::string& path) {
  StateMap out;
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> core;
  std::set<std::string> reductions;
  bool in_state = false;
  auto flush = [&] {
    // Skips whatever stands before the first state, so an empty report gives an empty map and not
    // a state with an empty core.
    if (in_state) {
      std::sort(core.begin(), core.end());
      out[core].insert(reductions.begin(), reductions.end());
    }
    core.clear();
    reductions.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("state ", 0) == 0 && line.find(':') == std::string::npos) {
      flush();
      in_state = true;
    } else if (in_state && line.rfind("    ", 0) == 0) {
      if (line.find(" reduce ") != std::string::npos) {
        // Dropping the indent leaves text such as "a reduce 3", the form that canonical_lalr
        // builds.
        reductions.insert(line.substr(4));
      }
    } else if (in_state && line.rfind("  ", 0) == 0) {
      core.push_back(line);
    }
  }
  // No further state line follows the last state, so it has to be stored here.
  flush();
  return out;
}

TEST_F(LalrgenProgram, LookaheadsMatchCanonicalLr1MergedByCore) {
  // With a fixed seed, and plain remainders in place of library distributions, every run and every
  // standard library gets the same grammars.
  std::mt19937 rng(12345);
  int compared = 0;
  // Grammars that the generator refuses do not count, so up to 300 are tried to get 60
  // comparisons.
  for (int round = 0; round < 300 && compared < 60; ++round) {
    RefGrammar g;
    g.terminals = {"$end", "a", "b", "c", "d"};
    g.nonterminals = {"$accept", "S", "A", "B", "C"};
    g.rules.push_back({0, {1001}});
    std::string text;
    for (int t = 1; t < 5; ++t) {
      text += "%token " + g.terminals[t] + " " + std::to_string(t) + "\n";
    }
    for (int n = 1; n < 5; ++n) {
      // Each nonterminal gets one to three rules of zero to three symbols, so empty and recursive
      // rules turn up often.
      const int count = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < count; ++k) {
        RefGrammar::Rule r{n, {}};
        const int len = static_cast<int>(rng() % 4);
        for (int i = 0; i < len; ++i) {
          const int pick = static_cast<int>(rng() % 8);
          // Picks 0 to 3 give terminals 1 to 4 and picks 4 to 7 give nonterminals 1001 to 1004; a
          // pick of 5 becomes 1002, which is A.
          r.rhs.push_back(pick < 4 ? 1 + pick : 1000 + 1 + (pick - 4));
        }
        text += g.nonterminals[n] + " :";
        for (int sym : r.rhs) {
          text += " " + ref_name(g, sym);
        }
        text += "\n";
        // Rules are stored in the order in which they are written to the text, so their numbers
        // agree with those in the report. Rule 0 is not in the text, as the generator adds its
        // own.
        g.rules.push_back(r);
      }
    }
    const std::string file = write("random.grammar", text);
    std::vector<std::string> args = {file};
    const std::string report = (dir_ / "random.report").string();
    std::vector<std::string> argv = {LALRGEN_PATH, "-o", (dir_ / "out").string(), "--namespace", "t", "--report",
                                     report,       file};
    std::vector<char*> cargv;
    for (auto& a : argv) {
      cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Refusals are expected here, so their messages are thrown away.
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
      continue;  // conflicts: the resolved tables hide reductions
    }
    const StateMap expected = canonical_lalr(g);
    const StateMap actual = report_states(report);
    EXPECT_EQ(actual, expected) << text;
    ++compared;
  }
  // Guards against a run in which nearly every grammar was refused and the comparison proved next
  // to nothing.
  EXPECT_GE(compared, 20);
}

}  // namespace
