// lalrgen: builds LALR(1) parse tables from grammar files and writes them as
// C++ source (see README.md for the file format and the generated interface).
//
// Steps: read the grammar files (concatenated), build the LR(0) automaton,
// compute LALR(1) look-aheads by relations over nonterminal transitions
// (direct reads, reads, includes, lookback), fill exact action rows, resolve
// conflicts (precedence, then shift, then the earlier rule), check the counts
// against the grammar's expectations, pack the rows and write the source.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

enum class Assoc { kNone, kLeft, kRight, kNonassoc };

struct Failure {
  std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw Failure{where.empty() ? what : where + ": " + what};
}

// ---------------------------------------------------------------- bit sets

class Bits {
 public:
  Bits() = default;
  explicit Bits(int n) : words_((n + 63) / 64, 0) {}
  void set(int i) { words_[i >> 6] |= uint64_t{1} << (i & 63); }
  bool test(int i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
  bool merge(const Bits& o) {
    bool changed = false;
    for (size_t k = 0; k < words_.size(); ++k) {
      const uint64_t w = words_[k] | o.words_[k];
      changed |= w != words_[k];
      words_[k] = w;
    }
    return changed;
  }
  template <typename F>
  void each(F&& f) const {
    for (size_t k = 0; k < words_.size(); ++k) {
      uint64_t w = words_[k];
      while (w) {
        const int b = __builtin_ctzll(w);
        f(static_cast<int>(k * 64 + b));
        w &= w - 1;
      }
    }
  }

 private:
  std::vector<uint64_t> words_;
};

// ---------------------------------------------------------------- grammar

struct Terminal {
  std::string name;
  std::string text;  // quoted alias, may be empty
  bool predicate = false;
  int prec = 0;
  Assoc assoc = Assoc::kNone;
};

struct Rule {
  int lhs = 0;           // nonterminal index
  std::vector<int> rhs;  // symbols: terminals 0..T-1, nonterminals T + n
  int prec = 0;
  Assoc assoc = Assoc::kNone;
  std::string action;
  long arg = 0;
  std::string arg_name;  // a named argument, written as is (the %include headers declare it)
  std::string where;
};

struct Grammar {
  int num_terminals = 0;                                  // columns
  std::map<int, Terminal> terminals;                      // by number
  std::unordered_map<std::string, int> terminal_by_name;  // names and texts
  std::unordered_map<std::string, std::pair<int, Assoc>> prec_tags;
  std::vector<std::string> nonterminals;  // index 0 is $accept
  std::unordered_map<std::string, int> nonterminal_by_name;
  std::vector<Rule> rules;  // rule 0 is $accept : start $end
  int end_terminal = -1;
  int error_terminal = -1;
  std::string start;
  long expect_sr = 0;
  long expect_rr = 0;
  std::vector<std::string> includes;         // by the generated header
  std::vector<std::string> source_includes;  // by the generated .cpp only
  std::string action_type;
};

struct Word {
  std::string text;
  bool quoted = false;
};

std::vector<Word> split_words(const std::string& line, const std::string& where) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      break;
    }
    Word w;
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          w.text += line[i++];
        }
      }
      if (!closed) {
        fail(where, "unterminated quoted text");
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
        w.text += line[i++];
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

long parse_number(const std::string& s, const std::string& where) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < 0) {
    fail(where, "bad number '" + s + "'");
  }
  return v;
}

struct PendingRule {
  std::string lhs;
  std::vector<Word> rhs;
  std::string prec;
  std::string action;
  long arg = 0;
  std::string arg_name;
  std::string where;
};

// A C++ name, possibly qualified (`a::b`): what an action argument may be
// when it is not a number.
bool is_cpp_name(const std::string& text) {
  if (text.empty() || text.front() == ':' || text.back() == ':') {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') {
      if (i + 1 >= text.size() || text[i + 1] != ':' || (i + 2 < text.size() && text[i + 2] == ':')) {
        return false;
      }
      ++i;
      continue;
    }
    const bool starts = i == 0 || text[i - 1] == ':';
    if (!(std::isalpha(c) || c == '_' || (!starts && std::isdigit(c)))) {
      return false;
    }
  }
  return true;
}

class Reader {
 public:
  explicit Reader(Grammar& g) : g_(g) {}

  void read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
      fail("", "cannot open " + path);
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string where = path + ":" + std::to_string(number);
      read_line(split_words(line, where), where);
    }
  }

  void finish();

 private:
  void declare_terminal(const std::string& name, long number, const std::string& text, bool predicate,
                        const std::string& where) {
    if (terminal_by_name_.count(name) || (!text.empty() && terminal_by_name_.count("\"" + text))) {
      fail(where, "terminal '" + name + "' declared twice");
    }
    if (number < 0) {
      number = next_number_;
    }
    if (g_.terminals.count(static_cast<int>(number))) {
      fail(where, "terminal number " + std::to_string(number) + " used twice");
    }
    Terminal t;
    t.name = name;
    t.text = text;
    t.predicate = predicate;
    g_.terminals[static_cast<int>(number)] = t;
    terminal_by_name_[name] = static_cast<int>(number);
    if (!text.empty()) {
      terminal_by_name_["\"" + text] = static_cast<int>(number);
    }
    next_number_ = std::max<long>(next_number_, number + 1);
  }

  void read_line(const std::vector<Word>& w, const std::string& where) {
    if (w.empty()) {
      return;
    }
    const std::string& head = w[0].text;
    if (!w[0].quoted && head.size() > 1 && head[0] == '%') {
      read_directive(w, where);
      return;
    }
    PendingRule r;
    r.where = where;
    size_t i = 0;
    if (!w[0].quoted && head == "|") {
      if (last_lhs_.empty()) {
        fail(where, "'|' without a rule before it");
      }
      r.lhs = last_lhs_;
      i = 1;
    } else {
      if (w[0].quoted) {
        fail(where, "a rule must start with a nonterminal name");
      }
      std::string lhs = head;
      if (lhs.size() > 1 && lhs.back() == ':') {
        lhs.pop_back();
        i = 1;
      } else if (w.size() > 1 && !w[1].quoted && w[1].text == ":") {
        i = 2;
      } else {
        fail(where, "expected ':' after '" + lhs + "'");
      }
      r.lhs = lhs;
      last_lhs_ = lhs;
    }
    for (; i < w.size(); ++i) {
      if (!w[i].quoted && w[i].text == "%empty") {
        continue;
      }
      if (!w[i].quoted && w[i].text == "%prec") {
        if (i + 1 >= w.size()) {
          fail(where, "%prec needs a name");
        }
        r.prec = w[++i].quoted ? "\"" + w[i].text : w[i].text;
        continue;
      }
      if (!w[i].quoted && w[i].text == "=>") {
        if (i + 1 >= w.size() || w[i + 1].quoted) {
          fail(where, "'=>' needs an action name");
        }
        r.action = w[i + 1].text;
        if (i + 2 < w.size()) {
          const std::string& text = w[i + 2].text;
          char* end = nullptr;
          r.arg = std::strtol(text.c_str(), &end, 0);
          if (!w[i + 2].quoted && is_cpp_name(text)) {
            r.arg = 0;
            r.arg_name = text;
          } else if (*end != '\0' || text.empty()) {
            fail(where, "bad action argument '" + text + "'");
          }
        }
        if (i + 3 < w.size()) {
          fail(where, "unexpected text after the action");
        }
        break;
      }
      if (!r.prec.empty()) {
        fail(where, "symbols after %prec");
      }
      if (!w[i].quoted && (w[i].text[0] == '%' || w[i].text == "|" || w[i].text == ":")) {
        fail(where, "unexpected '" + w[i].text + "' in a rule");
      }
      r.rhs.push_back(w[i]);
    }
    pending_.push_back(std::move(r));
  }

  void read_directive(const std::vector<Word>& w, const std::string& where) {
    const std::string& d = w[0].text;
    auto arg = [&](size_t i) -> const std::string& {
      if (i >= w.size()) {
        fail(where, d + ": missing operand");
      }
      return w[i].text;
    };
    if (d == "%token" || d == "%predicate" || d == "%error" || d == "%end") {
      const std::string name = arg(1);
      long number = -1;
      std::string text;
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i].quoted) {
          text = w[i].text;
        } else {
          number = parse_number(w[i].text, where);
        }
      }
      if (d != "%token" && number < 0) {
        fail(where, d + " needs a number");
      }
      declare_terminal(name, number, text, d == "%predicate", where);
      const int n = terminal_by_name_[name];
      if (d == "%error") {
        g_.error_terminal = n;
      } else if (d == "%end") {
        g_.end_terminal = n;
      }
    } else if (d == "%terminals") {
      g_.num_terminals = static_cast<int>(parse_number(arg(1), where));
    } else if (d == "%start") {
      g_.start = arg(1);
    } else if (d == "%left" || d == "%right" || d == "%nonassoc") {
      ++level_;
      const Assoc a = d == "%left" ? Assoc::kLeft : d == "%right" ? Assoc::kRight : Assoc::kNonassoc;
      for (size_t i = 1; i < w.size(); ++i) {
        precedence_.push_back({w[i].quoted ? "\"" + w[i].text : w[i].text, level_, a, where});
      }
    } else if (d == "%expect-sr") {
      g_.expect_sr += parse_number(arg(1), where);
    } else if (d == "%expect-rr") {
      g_.expect_rr += parse_number(arg(1), where);
    } else if (d == "%include") {
      g_.includes.push_back(arg(1));
    } else if (d == "%source-include") {
      g_.source_includes.push_back(arg(1));
    } else if (d == "%action-type") {
      std::string t;
      for (size_t i = 1; i < w.size(); ++i) {
        t += (i > 1 ? " " : "") + w[i].text;
      }
      g_.action_type = t;
    } else {
      fail(where, "unknown directive " + d);
    }
  }

  struct Prec {
    std::string name;
    int level;
    Assoc assoc;
    std::string where;
  };

  Grammar& g_;
  std::unordered_map<std::string, int> terminal_by_name_;
  std::vector<PendingRule> pending_;
  std::vector<Prec> precedence_;
  std::string last_lhs_;
  long next_number_ = 1;
  int level_ = 0;
};

void Reader::finish() {
  if (g_.end_terminal < 0) {
    if (g_.terminals.count(0)) {
      fail("", "terminal 0 is declared but no %end names the end of input");
    }
    Terminal t;
    t.name = "$end";
    g_.terminals[0] = t;
    terminal_by_name_["$end"] = 0;
    g_.end_terminal = 0;
  }
  const int highest = g_.terminals.empty() ? 0 : g_.terminals.rbegin()->first;
  if (g_.num_terminals == 0) {
    g_.num_terminals = highest + 1;
  } else if (highest >= g_.num_terminals) {
    fail("", "terminal number " + std::to_string(highest) + " is not below %terminals");
  }
  // Predicates are one contiguous range, so a parser can test a terminal
  // for being one and walk them all.
  int first_pred = -1, last_pred = -1, preds = 0;
  for (const auto& [n, t] : g_.terminals) {
    if (t.predicate) {
      first_pred = first_pred < 0 ? n : first_pred;
      last_pred = n;
      ++preds;
    }
  }
  if (preds > 0 && last_pred - first_pred + 1 != preds) {
    fail("", "predicate terminals must be numbered without gaps");
  }
  for (const Prec& p : precedence_) {
    auto it = terminal_by_name_.find(p.name);
    if (it != terminal_by_name_.end()) {
      Terminal& t = g_.terminals[it->second];
      if (t.prec) {
        fail(p.where, "precedence of '" + p.name + "' given twice");
      }
      t.prec = p.level;
      t.assoc = p.assoc;
    } else {
      g_.prec_tags[p.name] = {p.level, p.assoc};
    }
  }
  if (pending_.empty()) {
    fail("", "the grammar has no rules");
  }
  g_.nonterminals.push_back("$accept");
  for (const PendingRule& r : pending_) {
    if (terminal_by_name_.count(r.lhs)) {
      fail(r.where, "'" + r.lhs + "' is a terminal and cannot have rules");
    }
    if (!g_.nonterminal_by_name.count(r.lhs)) {
      g_.nonterminal_by_name[r.lhs] = static_cast<int>(g_.nonterminals.size());
      g_.nonterminals.push_back(r.lhs);
    }
  }
  const int T = g_.num_terminals;
  if (g_.start.empty()) {
    g_.start = pending_.front().lhs;
  }
  if (!g_.nonterminal_by_name.count(g_.start)) {
    fail("", "start symbol '" + g_.start + "' has no rules");
  }
  Rule accept;
  accept.lhs = 0;
  accept.rhs = {T + g_.nonterminal_by_name[g_.start], g_.end_terminal};
  g_.rules.push_back(accept);
  for (const PendingRule& p : pending_) {
    Rule r;
    r.lhs = g_.nonterminal_by_name[p.lhs];
    r.where = p.where;
    r.action = p.action;
    r.arg = p.arg;
    r.arg_name = p.arg_name;
    for (const Word& w : p.rhs) {
      const std::string key = w.quoted ? "\"" + w.text : w.text;
      auto t = terminal_by_name_.find(key);
      if (t != terminal_by_name_.end()) {
        r.rhs.push_back(t->second);
        const Terminal& term = g_.terminals[t->second];
        if (term.prec) {
          r.prec = term.prec;
          r.assoc = term.assoc;
        }
        continue;
      }
      auto n = g_.nonterminal_by_name.find(key);
      if (w.quoted || n == g_.nonterminal_by_name.end()) {
        fail(p.where, "undefined symbol " + (w.quoted ? "\"" + w.text + "\"" : "'" + w.text + "'"));
      }
      r.rhs.push_back(T + n->second);
    }
    if (!p.prec.empty()) {
      auto t = terminal_by_name_.find(p.prec);
      if (t != terminal_by_name_.end() && g_.terminals[t->second].prec) {
        r.prec = g_.terminals[t->second].prec;
        r.assoc = g_.terminals[t->second].assoc;
      } else if (auto tag = g_.prec_tags.find(p.prec); tag != g_.prec_tags.end()) {
        r.prec = tag->second.first;
        r.assoc = tag->second.second;
      } else {
        fail(p.where, "%prec names '" + p.prec + "', which has no precedence");
      }
    }
    if (r.rhs.size() > 255) {
      fail(p.where, "right side too long");
    }
    g_.rules.push_back(std::move(r));
  }
  for (const auto& [name, number] : terminal_by_name_) {
    (void)name;
    if (number >= T) {
      fail("", "terminal number out of range");
    }
  }
}

// ---------------------------------------------------------------- automaton

struct State {
  std::vector<int> kernel;                       // item ids
  std::vector<std::pair<int, int>> transitions;  // symbol -> state, sorted by symbol
  std::vector<int> reductions;                   // rules whose item is complete in the closure
  bool accepts = false;                          // holds $accept : start . $end
};

struct Automaton {
  const Grammar& g;
  int T;
  int N;
  std::vector<int> item_base;  // per rule: id of (rule, dot 0)
  std::vector<int> item_rule;
  std::vector<int> item_dot;
  std::vector<std::vector<int>> rules_of;  // per nonterminal
  std::vector<bool> nullable;
  std::vector<std::vector<int>> closure_nts;  // nonterminals whose rules enter the closure
  std::vector<State> states;

  explicit Automaton(const Grammar& grammar)
      : g(grammar), T(grammar.num_terminals), N(static_cast<int>(grammar.nonterminals.size())) {
    rules_of.resize(N);
    for (size_t r = 0; r < g.rules.size(); ++r) {
      rules_of[g.rules[r].lhs].push_back(static_cast<int>(r));
      item_base.push_back(static_cast<int>(item_rule.size()));
      for (size_t d = 0; d <= g.rules[r].rhs.size(); ++d) {
        item_rule.push_back(static_cast<int>(r));
        item_dot.push_back(static_cast<int>(d));
      }
    }
    compute_nullable();
    compute_closure_sets();
    build_states();
  }

  bool is_nt(int sym) const { return sym >= T; }

  int next_symbol(int item) const {
    const Rule& r = g.rules[item_rule[item]];
    const int d = item_dot[item];
    return d < static_cast<int>(r.rhs.size()) ? r.rhs[d] : -1;
  }

  void compute_nullable() {
    nullable.assign(N, false);
    bool changed = true;
    while (changed) {
      changed = false;
      for (const Rule& r : g.rules) {
        if (nullable[r.lhs]) {
          continue;
        }
        bool all = true;
        for (int s : r.rhs) {
          if (!is_nt(s) || !nullable[s - T]) {
            all = false;
            break;
          }
        }
        if (all) {
          nullable[r.lhs] = true;
          changed = true;
        }
      }
    }
  }

  void compute_closure_sets() {
    closure_nts.resize(N);
    for (int a = 0; a < N; ++a) {
      std::vector<bool> seen(N, false);
      std::vector<int> work{a};
      seen[a] = true;
      while (!work.empty()) {
        const int b = work.back();
        work.pop_back();
        closure_nts[a].push_back(b);
        for (int r : rules_of[b]) {
          const auto& rhs = g.rules[r].rhs;
          if (!rhs.empty() && is_nt(rhs[0]) && !seen[rhs[0] - T]) {
            seen[rhs[0] - T] = true;
            work.push_back(rhs[0] - T);
          }
        }
      }
    }
  }

  std::vector<int> closure(const std::vector<int>& kernel) const {
    std::vector<int> items = kernel;
    std::vector<bool> added(N, false);
    for (int item : kernel) {
      const int s = next_symbol(item);
      if (s >= 0 && is_nt(s)) {
        for (int b : closure_nts[s - T]) {
          if (!added[b]) {
            added[b] = true;
            for (int r : rules_of[b]) {
              items.push_back(item_base[r]);
            }
          }
        }
      }
    }
    return items;
  }

  void build_states() {
    std::map<std::vector<int>, int> index;
    states.push_back(State{{item_base[0]}, {}, {}, false});
    index[states[0].kernel] = 0;
    for (size_t s = 0; s < states.size(); ++s) {
      const std::vector<int> items = closure(states[s].kernel);
      std::map<int, std::vector<int>> moves;
      std::vector<int> reductions;
      bool accepts = false;
      for (int item : items) {
        const int sym = next_symbol(item);
        if (sym < 0) {
          reductions.push_back(item_rule[item]);
        } else if (item_rule[item] == 0 && item_dot[item] == 1) {
          accepts = true;  // the end of input is accepted, not shifted
        } else {
          moves[sym].push_back(item + 1);
        }
      }
      std::sort(reductions.begin(), reductions.end());
      std::vector<std::pair<int, int>> transitions;
      for (auto& [sym, kernel] : moves) {
        std::sort(kernel.begin(), kernel.end());
        kernel.erase(std::unique(kernel.begin(), kernel.end()), kernel.end());
        auto [it, inserted] = index.emplace(kernel, static_cast<int>(states.size()));
        if (inserted) {
          states.push_back(State{kernel, {}, {}, false});
        }
        transitions.emplace_back(sym, it->second);
      }
      states[s].transitions = std::move(transitions);
      states[s].reductions = std::move(reductions);
      states[s].accepts = accepts;
    }
  }

  int go(int state, int sym) const {
    const auto& t = states[state].transitions;
    auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(sym, -1));
    return it != t.end() && it->first == sym ? it->second : -1;
  }
};

// ---------------------------------------------------------------- look-aheads

// Digraph traversal: F(x) = F'(x) united with F(y) for every edge x -> y,
// with strongly connected components sharing one set.
void digraph(const std::vector<std::vector<int>>& edges, std::vector<Bits>& sets) {
  const int n = static_cast<int>(sets.size());
  std::vector<int> depth(n, 0);
  std::vector<int> stack;
  const int kDone = 1 << 30;
  // Iterative form of the classic recursive traversal.
  struct Frame {
    int x;
    size_t next;
    int d;
  };
  for (int start = 0; start < n; ++start) {
    if (depth[start] != 0) {
      continue;
    }
    std::vector<Frame> frames;
    auto enter = [&](int x) {
      stack.push_back(x);
      const int d = static_cast<int>(stack.size());
      depth[x] = d;
      frames.push_back({x, 0, d});
    };
    enter(start);
    while (!frames.empty()) {
      Frame& f = frames.back();
      const int x = f.x;
      if (f.next < edges[x].size()) {
        const int y = edges[x][f.next++];
        if (depth[y] == 0) {
          enter(y);
          continue;
        }
        depth[x] = std::min(depth[x], depth[y]);
        sets[x].merge(sets[y]);
        continue;
      }
      const int d = f.d;
      frames.pop_back();
      if (depth[x] == d) {
        while (true) {
          const int top = stack.back();
          stack.pop_back();
          depth[top] = kDone;
          if (top == x) {
            break;
          }
          sets[top] = sets[x];
        }
      }
      if (!frames.empty()) {
        const int parent = frames.back().x;
        depth[parent] = std::min(depth[parent], depth[x]);
        sets[parent].merge(sets[x]);
      }
    }
  }
}

struct Lookaheads {
  // Per state, per entry of states[s].reductions: the look-ahead set.
  std::vector<std::vector<Bits>> la;
};

Lookaheads compute_lookaheads(const Automaton& a) {
  const Grammar& g = a.g;
  const int T = a.T;
  // Number the nonterminal transitions.
  std::vector<std::pair<int, int>> nt_trans;                // (state, nonterminal symbol)
  std::vector<std::vector<int>> nt_index(a.states.size());  // parallel to transitions; -1 for terminals
  for (size_t s = 0; s < a.states.size(); ++s) {
    for (const auto& [sym, to] : a.states[s].transitions) {
      (void)to;
      if (sym >= T) {
        nt_index[s].push_back(static_cast<int>(nt_trans.size()));
        nt_trans.emplace_back(static_cast<int>(s), sym);
      } else {
        nt_index[s].push_back(-1);
      }
    }
  }
  auto trans_id = [&](int s, int sym) {
    const auto& t = a.states[s].transitions;
    auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(sym, -1));
    return nt_index[s][it - t.begin()];
  };
  const int X = static_cast<int>(nt_trans.size());
  std::vector<Bits> sets(X, Bits(T));
  std::vector<std::vector<int>> reads(X);
  for (int x = 0; x < X; ++x) {
    const int r = a.go(nt_trans[x].first, nt_trans[x].second);
    for (const auto& [sym, to] : a.states[r].transitions) {
      (void)to;
      if (sym < T) {
        sets[x].set(sym);
      } else if (a.nullable[sym - T]) {
        reads[x].push_back(trans_id(r, sym));
      }
    }
    if (a.states[r].accepts) {
      sets[x].set(g.end_terminal);
    }
  }
  digraph(reads, sets);
  // includes and lookback
  std::vector<std::vector<int>> includes(X);
  std::vector<std::map<int, std::vector<int>>> lookback(a.states.size());  // state -> rule -> transitions
  for (int x = 0; x < X; ++x) {
    const int p = nt_trans[x].first;
    const int b = nt_trans[x].second - T;
    for (int rule : a.rules_of[b]) {
      const auto& rhs = g.rules[rule].rhs;
      int q = p;
      for (size_t i = 0; i < rhs.size(); ++i) {
        if (rhs[i] >= T) {
          bool rest_nullable = true;
          for (size_t j = i + 1; j < rhs.size(); ++j) {
            if (rhs[j] < T || !a.nullable[rhs[j] - T]) {
              rest_nullable = false;
              break;
            }
          }
          if (rest_nullable) {
            includes[trans_id(q, rhs[i])].push_back(x);
          }
        }
        q = a.go(q, rhs[i]);
        if (q < 0) {
          break;  // only the accept rule's $end has no transition
        }
      }
      if (q >= 0) {
        lookback[q][rule].push_back(x);
      }
    }
  }
  digraph(includes, sets);
  Lookaheads out;
  out.la.resize(a.states.size());
  for (size_t s = 0; s < a.states.size(); ++s) {
    for (int rule : a.states[s].reductions) {
      Bits la(T);
      auto it = lookback[s].find(rule);
      if (it != lookback[s].end()) {
        for (int x : it->second) {
          la.merge(sets[x]);
        }
      }
      out.la[s].push_back(std::move(la));
    }
  }
  return out;
}

// ---------------------------------------------------------------- tables

constexpr uint32_t kError = 0, kReduce = 1, kShift = 2, kAccept = 4;

struct Conflict {
  int state;
  int terminal;
  std::string text;
};

struct Tables {
  std::vector<std::vector<std::pair<int, uint32_t>>> actions;  // per state, sorted by terminal
  std::vector<std::vector<std::pair<int, uint32_t>>> gotos;    // per state, by nonterminal
  std::vector<std::vector<int>> predicates;
  std::vector<Conflict> sr;
  std::vector<Conflict> rr;
  std::vector<int> never_reduced;
};

std::string terminal_label(const Grammar& g, int t) {
  auto it = g.terminals.find(t);
  if (it == g.terminals.end()) {
    return "#" + std::to_string(t);
  }
  return it->second.text.empty() ? it->second.name : "\"" + it->second.text + "\"";
}

std::string symbol_label(const Grammar& g, int sym) {
  return sym >= g.num_terminals ? g.nonterminals[sym - g.num_terminals] : terminal_label(g, sym);
}

std::string rule_text(const Grammar& g, int r) {
  const Rule& rule = g.rules[r];
  std::string s = g.nonterminals[rule.lhs] + " :";
  const size_t n = r == 0 ? 1 : rule.rhs.size();
  for (size_t i = 0; i < n; ++i) {
    s += " " + symbol_label(g, rule.rhs[i]);
  }
  if (n == 0) {
    s += " %empty";
  }
  return s;
}

Tables build_tables(const Automaton& a, const Lookaheads& la) {
  const Grammar& g = a.g;
  const int T = a.T;
  Tables out;
  out.actions.resize(a.states.size());
  out.gotos.resize(a.states.size());
  out.predicates.resize(a.states.size());
  std::vector<bool> reduced(g.rules.size(), false);
  for (size_t s = 0; s < a.states.size(); ++s) {
    std::map<int, uint32_t> row;
    for (const auto& [sym, to] : a.states[s].transitions) {
      if (sym < T) {
        row[sym] = (static_cast<uint32_t>(to) << 3) | kShift;
      } else {
        out.gotos[s].emplace_back(sym - T, (static_cast<uint32_t>(to) << 3) | 3u);
      }
    }
    if (a.states[s].accepts) {
      row[g.end_terminal] = kAccept;
    }
    std::set<int> errors;  // made errors by %nonassoc
    const auto& reductions = a.states[s].reductions;
    for (size_t k = 0; k < reductions.size(); ++k) {
      const int rule = reductions[k];
      const Rule& r = g.rules[rule];
      la.la[s][k].each([&](int t) {
        const uint32_t entry = (static_cast<uint32_t>(rule) << 3) | kReduce;
        if (errors.count(t)) {
          return;
        }
        auto it = row.find(t);
        if (it == row.end()) {
          row[t] = entry;
          return;
        }
        const uint32_t old = it->second;
        if ((old & 7) == kShift || (old & 7) == kAccept) {
          const auto term = g.terminals.find(t);
          const int tprec = term == g.terminals.end() ? 0 : term->second.prec;
          if (r.prec && tprec) {
            if (r.prec > tprec || (r.prec == tprec && r.assoc == Assoc::kLeft)) {
              it->second = entry;
            } else if (r.prec == tprec && r.assoc == Assoc::kNonassoc) {
              row.erase(it);
              errors.insert(t);
            }
            return;
          }
          out.sr.push_back({static_cast<int>(s), t,
                            "shift " + terminal_label(g, t) + " over rule " + std::to_string(rule) + " (" +
                                rule_text(g, rule) + ")"});
          return;
        }
        const int other = static_cast<int>(old >> 3);
        out.rr.push_back({static_cast<int>(s), t,
                          "rule " + std::to_string(std::min(rule, other)) + " (" + rule_text(g, std::min(rule, other)) +
                              ") over rule " + std::to_string(std::max(rule, other)) + " (" +
                              rule_text(g, std::max(rule, other)) + ") on " + terminal_label(g, t)});
        if (rule < other) {
          it->second = entry;
        }
      });
    }
    for (const auto& [t, e] : row) {
      out.actions[s].emplace_back(t, e);
      if ((e & 7) == kReduce) {
        reduced[e >> 3] = true;
      }
      auto term = g.terminals.find(t);
      if ((e & 7) == kShift && term != g.terminals.end() && term->second.predicate) {
        out.predicates[s].push_back(t);
      }
    }
  }
  for (size_t r = 1; r < g.rules.size(); ++r) {
    if (!reduced[r]) {
      out.never_reduced.push_back(static_cast<int>(r));
    }
  }
  return out;
}

// Comb packing: each row gets a base so that its columns land on free slots.
struct Comb {
  std::vector<int32_t> base;
  std::vector<int32_t> check;
  std::vector<uint32_t> entry;
};

Comb pack(const std::vector<std::vector<std::pair<int, uint32_t>>>& rows) {
  Comb c;
  c.base.assign(rows.size(), 0);
  std::vector<int> order(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    order[i] = static_cast<int>(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return rows[x].size() > rows[y].size(); });
  std::vector<bool> used;
  size_t first_free = 0;
  auto slot_free = [&](int64_t i) { return i >= static_cast<int64_t>(used.size()) || !used[i]; };
  for (int r : order) {
    const auto& row = rows[r];
    if (row.empty()) {
      continue;
    }
    while (first_free < used.size() && used[first_free]) {
      ++first_free;
    }
    // Candidates put the row's first column on a free slot; the rest of the
    // row is checked only then.
    const int first_col = row.front().first;
    int64_t b = static_cast<int64_t>(first_free) - first_col;
    while (true) {
      while (!slot_free(b + first_col)) {
        ++b;
      }
      bool ok = true;
      for (const auto& [col, e] : row) {
        (void)e;
        if (b + col < 0 || !slot_free(b + col)) {
          ok = false;
          break;
        }
      }
      if (ok) {
        break;
      }
      ++b;
    }
    c.base[r] = static_cast<int32_t>(b);
    const int64_t top = b + row.back().first + 1;
    if (top > static_cast<int64_t>(used.size())) {
      used.resize(top, false);
      c.check.resize(top, -1);
      c.entry.resize(top, 0);
    }
    for (const auto& [col, e] : row) {
      used[b + col] = true;
      c.check[b + col] = r;
      c.entry[b + col] = e;
    }
  }
  if (c.check.empty()) {
    c.check.push_back(-1);
    c.entry.push_back(0);
  }
  return c;
}

// Pads a comb so that every row's whole width lies inside it: base[r] >= 0
// and base[r] + width <= size for every row. A look-up with a column below
// `width` then needs no bounds test, only the owner check.
void pad(Comb& c, int width) {
  int64_t lowest = 0;
  for (int32_t b : c.base) {
    lowest = std::min<int64_t>(lowest, b);
  }
  const int64_t shift = -lowest;
  if (shift > 0) {
    c.check.insert(c.check.begin(), static_cast<size_t>(shift), -1);
    c.entry.insert(c.entry.begin(), static_cast<size_t>(shift), 0u);
    for (int32_t& b : c.base) {
      b = static_cast<int32_t>(b + shift);
    }
  }
  int64_t top = static_cast<int64_t>(c.check.size());
  for (int32_t b : c.base) {
    top = std::max<int64_t>(top, int64_t{b} + width);
  }
  c.check.resize(static_cast<size_t>(top), -1);
  c.entry.resize(static_cast<size_t>(top), 0u);
}

// ---------------------------------------------------------------- output

bool is_cxx_name(const std::string& s) {
  static const std::set<std::string> reserved = {"alignas",      "alignof",     "and",          "and_eq",
                                                 "asm",          "auto",        "bitand",       "bitor",
                                                 "bool",         "break",       "case",         "catch",
                                                 "char",         "class",       "compl",        "const",
                                                 "constexpr",    "continue",    "default",      "delete",
                                                 "do",           "double",      "else",         "enum",
                                                 "explicit",     "export",      "extern",       "false",
                                                 "float",        "for",         "friend",       "goto",
                                                 "if",           "inline",      "int",          "long",
                                                 "mutable",      "namespace",   "new",          "noexcept",
                                                 "not",          "not_eq",      "nullptr",      "operator",
                                                 "or",           "or_eq",       "private",      "protected",
                                                 "public",       "register",    "return",       "short",
                                                 "signed",       "sizeof",      "static",       "struct",
                                                 "switch",       "template",    "this",         "throw",
                                                 "true",         "try",         "typedef",      "typeid",
                                                 "typename",     "union",       "unsigned",     "using",
                                                 "virtual",      "void",        "volatile",     "while",
                                                 "xor",          "xor_eq",      "char8_t",      "concept",
                                                 "requires",     "co_await",    "co_yield",     "co_return",
                                                 "consteval",    "constinit",   "decltype",     "static_assert",
                                                 "thread_local", "static_cast", "dynamic_cast", "reinterpret_cast",
                                                 "const_cast",   "wchar_t",     "char16_t",     "char32_t"};
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) || reserved.count(s)) {
    return false;
  }
  if (s.size() > 1 && s[0] == '_' && (s[1] == '_' || std::isupper(static_cast<unsigned char>(s[1])))) {
    return false;
  }
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Numbers, or texts written as they are (names the includes declare).
template <typename V>
void write_array(std::ostream& o, const char* type, const char* name, const V& values) {
  o << "const " << type << " " << name << "[] = {";
  size_t i = 0;
  for (const auto& v : values) {
    o << (i % 16 == 0 ? "\n  " : " ");
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      o << v;
    } else {
      o << static_cast<long long>(v);
    }
    o << ",";
    ++i;
  }
  if (values.empty()) {
    o << "0";
  }
  o << "\n};\n";
}

void write_slots(std::ostream& o, const char* name, const Comb& comb) {
  o << "const velmora::lalr::Slot " << name << "[] = {";
  for (size_t i = 0; i < comb.check.size(); ++i) {
    o << (i % 8 == 0 ? "\n  " : " ") << "{" << comb.check[i] << ", " << comb.entry[i] << "},";
  }
  o << "\n};\n";
}

void write_file(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out) {
      fail("", "cannot write " + tmp);
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    fail("", "cannot write " + path);
  }
}

// With `actions_prefix` the action table goes into a header and a source of
// its own, the source with the headers of %source-include: the tables then
// build without the code of the actions.
void write_source(const Grammar& g, const Automaton& a, const Tables& t, const std::string& prefix,
                  const std::string& ns, const std::string& actions_prefix) {
  const std::string base_name = prefix.substr(prefix.find_last_of('/') + 1);
  const int T = g.num_terminals;
  std::ostringstream h;
  h << "// Generated by lalrgen from the grammar files; do not edit.\n#pragma once\n\n"
    << "#include <cstdint>\n\n#include \"lalr_tables.h\"\n";
  for (const std::string& inc : g.includes) {
    h << "#include \"" << inc << "\"\n";
  }
  int first_pred = -1, last_pred = -1;
  for (const auto& [n, term] : g.terminals) {
    if (term.predicate) {
      first_pred = first_pred < 0 ? n : first_pred;
      last_pred = n;
    }
  }
  const int pred_count = first_pred < 0 ? 0 : last_pred - first_pred + 1;
  Comb act = pack(t.actions);
  Comb go = pack(t.gotos);
  pad(act, T);
  pad(go, static_cast<int>(g.nonterminals.size()));
  h << "\nnamespace " << ns << " {\n\n"
    << "extern const velmora::lalr::Tables kTables;\n"
    << "extern const int32_t kRuleArgs[];\n";
  // The tables kTables points at, named here too, with their sizes as
  // constants: a parse loop that looks them up directly makes its look-ups
  // against fixed addresses and bounds instead of loading them from kTables.
  // Both combs are padded to whole rows: a terminal below kNumTerminals
  // (a nonterminal of the grammar) indexes inside the slots from any
  // state's base, so such a look-up needs only the owner check.
  h << "\nnamespace direct {\n"
    << "constexpr int kNumTerminals = " << T << ";\n"
    << "constexpr int32_t kActionSize = " << act.check.size() << ";\n"
    << "constexpr int32_t kGotoSize = " << go.check.size() << ";\n"
    << "constexpr int kFirstPredicate = " << first_pred << ";\n"
    << "constexpr int kPredicateCount = " << pred_count << ";\n"
    << "extern const uint16_t kRuleLhs[];\n"
    << "extern const uint8_t kRuleLength[];\n"
    << "extern const int32_t kActionBase[];\n"
    << "extern const velmora::lalr::Slot kActionSlots[];\n"
    << "extern const int32_t kGotoBase[];\n"
    << "extern const velmora::lalr::Slot kGotoSlots[];\n"
    << "extern const int32_t kPredicateStart[];\n"
    << "extern const uint16_t kPredicateTerms[];\n"
    << "extern const uint32_t kReduceBeforePredicate[];\n"
    << "}  // namespace direct\n";
  const bool apart = !actions_prefix.empty();
  const std::string action_declaration =
      g.action_type.empty() ? "" : "extern const " + g.action_type + " kRuleActions[];\n";
  if (!apart) {
    h << action_declaration;
  }
  h << "\nnamespace term {\n";
  for (const auto& [n, term] : g.terminals) {
    if (is_cxx_name(term.name)) {
      h << "constexpr int " << term.name << " = " << n << ";\n";
    }
  }
  h << "}  // namespace term\n\nnamespace nonterm {\n";
  for (size_t n = 1; n < g.nonterminals.size(); ++n) {
    if (is_cxx_name(g.nonterminals[n])) {
      h << "constexpr int " << g.nonterminals[n] << " = " << n << ";\n";
    }
  }
  h << "}  // namespace nonterm\n\n}  // namespace " << ns << "\n";

  std::string source_includes;
  for (const std::string& inc : g.source_includes) {
    source_includes += "#include \"" + inc + "\"\n";
  }
  if (!g.source_includes.empty()) {
    source_includes += "\n";
  }
  std::ostringstream action_table;
  if (!g.action_type.empty()) {
    action_table << "const " << g.action_type << " kRuleActions[] = {\n";
    for (const Rule& r : g.rules) {
      action_table << "  " << (r.action.empty() ? "nullptr" : r.action) << ",\n";
    }
    action_table << "};\n";
  }

  std::ostringstream c;
  c << "// Generated by lalrgen from the grammar files; do not edit.\n#include \"" << base_name << ".h\"\n\n";
  if (!apart) {
    c << source_includes;
  }
  c << "namespace " << ns << " {\n\nnamespace direct {\n\n";
  std::vector<int> lhs, len;
  for (size_t r = 0; r < g.rules.size(); ++r) {
    lhs.push_back(g.rules[r].lhs);
    len.push_back(r == 0 ? 1 : static_cast<int>(g.rules[r].rhs.size()));
  }
  write_array(c, "uint16_t", "kRuleLhs", lhs);
  write_array(c, "uint8_t", "kRuleLength", len);
  write_array(c, "int32_t", "kActionBase", act.base);
  write_slots(c, "kActionSlots", act);
  write_array(c, "int32_t", "kGotoBase", go.base);
  write_slots(c, "kGotoSlots", go);
  std::vector<int> pstart{0};
  std::vector<int> pterms;
  for (const auto& p : t.predicates) {
    pterms.insert(pterms.end(), p.begin(), p.end());
    pstart.push_back(static_cast<int>(pterms.size()));
  }
  write_array(c, "int32_t", "kPredicateStart", pstart);
  write_array(c, "uint16_t", "kPredicateTerms", pterms);
  c << "\n}  // namespace direct\n\nnamespace {\n\nusing namespace direct;\n\n";
  c << "const char* const kTerminalNames[] = {\n";
  for (int i = 0; i < T; ++i) {
    auto it = g.terminals.find(i);
    c << "  "
      << (it == g.terminals.end() ? "nullptr" : c_string(it->second.text.empty() ? it->second.name : it->second.text))
      << ",\n";
  }
  c << "};\nconst char* const kRuleTexts[] = {\n";
  for (size_t r = 0; r < g.rules.size(); ++r) {
    c << "  " << c_string(rule_text(g, static_cast<int>(r))) << ",\n";
  }
  c << "};\nconst char* const kActionNames[] = {\n";
  for (const Rule& r : g.rules) {
    c << "  " << (r.action.empty() ? "nullptr" : c_string(r.action)) << ",\n";
  }
  c << "};\n\n}  // namespace\n\n";
  // A named argument is written as its name, so the grammar and the code
  // its actions reach share one definition of the number.
  std::vector<std::string> args;
  for (const Rule& r : g.rules) {
    args.push_back(r.arg_name.empty() ? std::to_string(static_cast<long long>(r.arg)) : r.arg_name);
  }
  write_array(c, "int32_t", "kRuleArgs", args);
  if (!apart) {
    c << action_table.str();
  }
  // Per state, the first reduction on a predicate (in predicate order): the
  // parser's action on a terminal the state has none for, so that the value
  // a predicate is about is reduced first.
  std::vector<uint32_t> reduce_before(a.states.size(), kError);
  for (size_t s = 0; s < a.states.size(); ++s) {
    for (const auto& [term, e] : t.actions[s]) {  // sorted by terminal
      if (term >= first_pred && first_pred >= 0 && term < first_pred + pred_count && (e & 7) == kReduce) {
        reduce_before[s] = e;
        break;
      }
    }
  }
  c << "\nnamespace direct {\n\n";
  write_array(c, "uint32_t", "kReduceBeforePredicate", reduce_before);
  c << "\n}  // namespace direct\n\nusing namespace direct;\n";
  c << "\nconst velmora::lalr::Tables kTables = {\n"
    << "  " << T << ", " << g.nonterminals.size() << ", " << g.rules.size() << ", " << a.states.size() << ", "
    << g.end_terminal << ", " << g.error_terminal << ",\n"
    << "  kRuleLhs, kRuleLength,\n"
    << "  kActionBase, kActionSlots, " << act.check.size() << ",\n"
    << "  kGotoBase, kGotoSlots, " << go.check.size() << ",\n"
    << "  kPredicateStart, kPredicateTerms,\n"
    << "  kTerminalNames, kRuleTexts, kActionNames,\n"
    << "  " << first_pred << ", " << pred_count << ",\n"
    << "  kReduceBeforePredicate,\n};\n\n}  // namespace " << ns << "\n";
  write_file(prefix + ".h", h.str());
  write_file(prefix + ".cpp", c.str());
  if (apart) {
    const std::string head = "// Generated by lalrgen from the grammar files; do not edit.\n";
    const std::string open = "namespace " + ns + " {\n\n", close = "\n}  // namespace " + ns + "\n";
    write_file(actions_prefix + ".h",
               head + "#pragma once\n\n#include \"" + base_name + ".h\"\n\n" + open + action_declaration + close);
    const std::string actions_base = actions_prefix.substr(actions_prefix.find_last_of('/') + 1);
    write_file(actions_prefix + ".cpp",
               head + "#include \"" + actions_base + ".h\"\n\n" + source_includes + open + action_table.str() + close);
  }
}

void write_report(const Grammar& g, const Automaton& a, const Tables& t, const std::string& path) {
  std::ostringstream o;
  o << "Terminals " << g.num_terminals << ", nonterminals " << g.nonterminals.size() << ", rules " << g.rules.size()
    << ", states " << a.states.size() << "\n";
  o << "Shift/reduce conflicts " << t.sr.size() << ", reduce/reduce conflicts " << t.rr.size() << "\n\n";
  for (const Conflict& c : t.sr) {
    o << "state " << c.state << ": " << c.text << "\n";
  }
  for (const Conflict& c : t.rr) {
    o << "state " << c.state << ": " << c.text << "\n";
  }
  for (int r : t.never_reduced) {
    o << "never reduced: rule " << r << " (" << rule_text(g, r) << ")\n";
  }
  o << "\n";
  for (size_t s = 0; s < a.states.size(); ++s) {
    o << "state " << s << "\n";
    for (int item : a.states[s].kernel) {
      const Rule& r = g.rules[a.item_rule[item]];
      o << "  " << g.nonterminals[r.lhs] << " :";
      const size_t n = a.item_rule[item] == 0 ? 1 : r.rhs.size();
      for (size_t i = 0; i < n; ++i) {
        o << (static_cast<int>(i) == a.item_dot[item] ? " ." : "") << " " << symbol_label(g, r.rhs[i]);
      }
      o << (a.item_dot[item] >= static_cast<int>(n) ? " ." : "") << "\n";
    }
    for (const auto& [term, e] : t.actions[s]) {
      o << "    " << terminal_label(g, term) << " ";
      switch (e & 7) {
        case kShift: o << "shift " << (e >> 3); break;
        case kReduce: o << "reduce " << (e >> 3); break;
        case kAccept: o << "accept"; break;
      }
      o << "\n";
    }
    for (const auto& [nt, e] : t.gotos[s]) {
      o << "    " << g.nonterminals[nt] << " goto " << (e >> 3) << "\n";
    }
  }
  write_file(path, o.str());
}

int run(int argc, char** argv) {
  std::string out, ns, report, actions;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        fail("", arg + " needs a value");
      }
      return argv[++i];
    };
    if (arg == "-o") {
      out = value();
    } else if (arg == "--namespace") {
      ns = value();
    } else if (arg == "--report") {
      report = value();
    } else if (arg == "--actions") {
      actions = value();
    } else if (!arg.empty() && arg[0] == '-') {
      fail("", "unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (out.empty() || ns.empty() || files.empty()) {
    std::cerr
        << "usage: lalrgen -o <out_prefix> --namespace <ns> [--report <file>] [--actions <prefix>] <grammar>...\n";
    return 1;
  }
  Grammar g;
  Reader reader(g);
  for (const std::string& f : files) {
    reader.read_file(f);
  }
  reader.finish();
  const Automaton a(g);
  const Lookaheads la = compute_lookaheads(a);
  const Tables t = build_tables(a, la);
  if (!report.empty()) {
    write_report(g, a, t, report);
  }
  for (int r : t.never_reduced) {
    std::cerr << "lalrgen: warning: rule " << r << " is never reduced (" << rule_text(g, r) << ", " << g.rules[r].where
              << ")\n";
  }
  const bool sr_ok = static_cast<long>(t.sr.size()) == g.expect_sr;
  const bool rr_ok = static_cast<long>(t.rr.size()) == g.expect_rr;
  if (!sr_ok || !rr_ok) {
    for (const Conflict& c : t.sr) {
      std::cerr << "lalrgen: state " << c.state << ": shift/reduce conflict: " << c.text << "\n";
    }
    for (const Conflict& c : t.rr) {
      std::cerr << "lalrgen: state " << c.state << ": reduce/reduce conflict: " << c.text << "\n";
    }
    std::cerr << "lalrgen: error: " << t.sr.size() << " shift/reduce conflicts (expected " << g.expect_sr << "), "
              << t.rr.size() << " reduce/reduce conflicts (expected " << g.expect_rr << ")\n";
    return 1;
  }
  write_source(g, a, t, out, ns, actions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    std::cerr << "lalrgen: error: " << f.message << "\n";
    return 1;
  }
}
