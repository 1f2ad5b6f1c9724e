// The compiler driver's switches: see switches.h.
#include "switches.h"

#include <cctype>
#include <unordered_map>

namespace velmora::cc {

namespace {
#include "cc_switches_table.inc"

// The cast to unsigned char matters: std::toupper has undefined behaviour for a negative char,
// which bytes above 127 can be.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Built on the first call and kept for the run. The pointers lead into switch_table()'s static
// vector, which is const, so they stay valid. If two rows share an id, emplace keeps the earlier
// one.
const std::unordered_map<int32_t, const SwitchRow*>& rows_by_id() {
  static const auto map = [] {
    std::unordered_map<int32_t, const SwitchRow*> m;
    for (const SwitchRow& r : switch_table()) m.emplace(r.id, &r);
    return m;
  }();
  return map;
}

// Compares exactly, case included, so an opposite must be spelt as in the table. A name with no
// row gives nullptr, which remove_first accepts.
const SwitchRow* row_by_name(const char* name) {
  for (const SwitchRow& r : switch_table())
    if (std::string_view(r.name) == name) return &r;
  return nullptr;
}

}  // namespace

// Every row pointer handed out here leads into this one vector, which is why switches can be
// compared by address.
const std::vector<SwitchRow>& switch_table() {
  static const std::vector<SwitchRow> table(std::begin(kSwitchRows), std::end(kSwitchRows));
  return table;
}

const SwitchRow* cc_switch_by_id(int32_t id) {
  auto it = rows_by_id().find(id);
  return it == rows_by_id().end() ? nullptr : it->second;
}

SwitchLookup cc_lookup_switch(std::string_view name) {
  // Only the given name is raised to upper case, so a row can match only if the table holds its
  // name in capitals.
  std::string u = upper(name);
  const SwitchRow* match = nullptr;
  int matches = 0;
  for (const SwitchRow& r : switch_table()) {
    std::string_view rn(r.name);
    if (rn.size() < u.size() || rn.substr(0, u.size()) != u) continue;
    // An exact name returns at once, however many longer names were counted before it: LINK is
    // found although LINKSW also begins with it. An empty name begins every row and so comes out
    // ambiguous.
    if (rn.size() == u.size()) return {SwitchLookup::Found, &r};
    match = &r;
    ++matches;
  }
  if (matches == 1) return {SwitchLookup::Found, match};
  return {matches ? SwitchLookup::Ambiguous : SwitchLookup::Unknown, nullptr};
}

namespace {

// Erasing one node is enough because cc_add_switch calls this before each insertion of a switch
// other than DEFINE.
void remove_first(SwitchList& list, const SwitchRow* row) {
  if (!row) return;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->row == row) {
      list.erase(it);
      return;
    }
}

// The quotes stay in the words, unlike in split_command_text: A B="x y" gives A and B="x y". An
// unclosed quote runs to the end of the value.
std::vector<std::string> define_words(const std::string& value) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

void cc_add_switch(const SwitchRow* row, const std::optional<std::string>& value, SwitchList& list) {
  if (row->id != sw::DEFINE) {
    remove_first(list, row);
    if (*row->opposite) remove_first(list, row_by_name(row->opposite));
  }
  if (row->id == sw::DEFINE && value) {
    // Each word goes in at the head, so the words end up reversed: "A B=2" leaves B=2 in front of
    // A=0. A value of blanks alone adds nothing.
    for (const std::string& w : define_words(*value))
      list.insert(list.begin(), SwitchNode{row, w.find('=') == std::string::npos ? w + "=0" : w});
    return;
  }
  list.insert(list.begin(), SwitchNode{row, value});
}

void cc_merge_switches(SwitchList& target, const SwitchList& source) {
  // The plain copy keeps the order of source, whereas the loop below reverses it: merging [x, y]
  // into [t] gives [y, x, t] when none cancels another.
  if (target.empty()) {
    target = source;
    return;
  }
  for (const SwitchNode& n : source) cc_add_switch(n.row, n.value, target);
}

// --- configuration lines

namespace {

enum class State { Between, Slash, Name, Value, QuotedValue, ValueClosed, Word, QuotedWord, Comment };
enum class Cls { Separator, Slash, Colon, Semicolon, Other, End, Star, Quote, Dash };
// Go consumes the current character. The End acts close a token without consuming it, so it is
// classified again from Between.
enum class Act { Go, EndName, EndValue, EndWord, Finish };

struct Step {
  Act act;
  State next;
};

Cls classify(int c, State s) {
  switch (c) {
    case -1: return Cls::End;
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ',': return Cls::Separator;
    case '/': return Cls::Slash;
    case ':':
    case '=': return Cls::Colon;
    case ';': return Cls::Semicolon;
    case '*': return Cls::Star;
    case '-': return Cls::Dash;
    case '"':
    case '{': return Cls::Quote;
    // A closing brace counts as a quote only inside a quoted value; elsewhere it is an ordinary
    // character.
    case '}': return s == State::QuotedValue ? Cls::Quote : Cls::Other;
    default: return Cls::Other;
  }
}

Step transition(State s, Cls c) {
  auto to = [](State n) { return Step{Act::Go, n}; };
  switch (s) {
    case State::Between:
      switch (c) {
        case Cls::Separator: return to(State::Between);
        case Cls::Slash: return to(State::Slash);
        case Cls::Colon: return to(State::Value);
        case Cls::Semicolon: return to(State::Comment);
        case Cls::Other:
        case Cls::Star: return to(State::Word);
        case Cls::End: return {Act::Finish, State::Between};
        case Cls::Quote: return to(State::QuotedWord);
        case Cls::Dash: return to(State::Name);
      }
      break;
    case State::Slash:
    // Any character but an ordinary one ends a name, a dash included, so -listinc-debug gives two
    // switches.
    case State::Name: return c == Cls::Other ? to(State::Name) : Step{Act::EndName, State::Between};
    case State::Value:
      switch (c) {
        // A '/' inside a value is part of a path.
        case Cls::Separator:
        case Cls::End: return {Act::EndValue, State::Between};
        case Cls::Quote: return to(State::QuotedValue);
        // Colons, dashes, stars and semicolons also stay in the value, so a ';' here starts no
        // comment.
        default: return to(State::Value);
      }
    case State::QuotedValue:
      if (c == Cls::End) return {Act::EndValue, State::Between};
      return to(c == Cls::Quote ? State::ValueClosed : State::QuotedValue);
    // Whatever follows the closing quote ends the value, so another switch may follow without a
    // separator.
    case State::ValueClosed: return {Act::EndValue, State::Between};
    case State::Word:
      switch (c) {
        case Cls::Separator:
        case Cls::Slash:
        case Cls::Semicolon:
        case Cls::End: return {Act::EndWord, State::Between};
        case Cls::Quote: return to(State::QuotedWord);
        default: return to(State::Word);
      }
    case State::QuotedWord:
      if (c == Cls::End) return {Act::EndWord, State::Between};
      return to(c == Cls::Quote ? State::Word : State::QuotedWord);
    case State::Comment: return {Act::Finish, State::Between};
  }
  return {Act::Finish, State::Between};
}

}  // namespace

// Runs the state machine over the line. In -intsize:24 the ':' first ends the name, which adds the
// node, and is then read again to open the value; the end of the line stores "24" in that node.
// Between never yields an End act, so rereading a character cannot loop.
SwitchList cc_tokenize_line(std::string_view line) {
  SwitchList list;
  State state = State::Between;
  std::string token;  // the current token's characters, quotes as '"'
  size_t i = 0;
  for (;;) {
    // Going through unsigned char keeps a 0xFF byte distinct from the -1 that marks the end of the
    // line.
    int ch = i < line.size() ? static_cast<unsigned char>(line[i]) : -1;
    Cls cls = classify(ch, state);
    Step step = transition(state, cls);
    switch (step.act) {
      case Act::Finish: return list;
      case Act::EndName: {
        // Drops the '-' or '/' that opened the token.
        std::string name = upper(token.substr(1));
        SwitchLookup found = cc_lookup_switch(name);
        if (found.result == SwitchLookup::Ambiguous) throw CcError{"CC: Ambiguous switch \"" + name + "\"\n", 1};
        if (found.result == SwitchLookup::Unknown) throw CcError{"CC: Unknown switch \"" + name + "\"\n", 1};
        cc_add_switch(found.row, std::nullopt, list);
        state = State::Between;
        token.clear();
        continue;  // the current character again, in Between
      }
      case Act::EndValue: {
        std::string value = token.substr(1);
        // A quoted value cut off by the end of the line gets its closing quote here, so the stored
        // quotes are paired.
        if (state == State::QuotedValue && cls == Cls::End) value.push_back('"');
        if (list.empty()) throw CcError{"CC: Argument not associated with \"" + value + "\" switch\n", 1};
        // The head is the switch added last, even if words came between. Storing directly bypasses
        // cc_add_switch, so a DEFINE value is neither split nor given "=0" at this point.
        list.front().value = value;
        state = State::Between;
        token.clear();
        continue;
      }
      case Act::EndWord:
        state = State::Between;
        token.clear();
        continue;
      case Act::Go: break;
    }
    // Separators are not stored, and an opening or closing brace is stored as a double quote.
    if (ch >= 0 && step.next != State::Between) token.push_back(cls == Cls::Quote ? '"' : char(ch));
    state = step.next;
    ++i;
  }
}

// --- option strings

std::string cc_pass_options(const SwitchList& list, int receiver) {
  // Receiver 1 gives 0x02, SW_FRONT_END, and receiver 4 gives 0x10, SW_DRIVER.
  uint8_t bit = uint8_t(1u << receiver);
  std::string out;
  for (const SwitchNode& n : list) {
    // Skipping comes before the argument checks, so a wrong argument is reported only when
    // building the string of a receiver that takes the switch.
    if (!(n.row->flags & bit)) continue;
    if (n.value && !(n.row->flags & (SW_ARG_REQUIRED | SW_ARG_ALLOWED)))
      throw CcError{std::string("CC: No argument allowed for \"-") + n.row->name + "\" switch\n", 1};
    if (!n.value && (n.row->flags & SW_ARG_REQUIRED))
      throw CcError{std::string("CC: Argument required for \"-") + n.row->name + "\" switch\n", 1};
    out += std::to_string(n.row->id);
    if (n.value) {
      out += ':';
      const std::string& v = *n.value;
      // The passes end a value at a comma; keep one that holds a comma or a
      // blank together.
      bool wrap = v.find_first_of(" ,") != std::string::npos && v.find('"') == std::string::npos;
      out += wrap ? "\"" + v + "\"" : v;
    }
    out += ',';
  }
  return out;
}

// "5:24,6," calls handler(5, "24") and then handler(6, ""). A missing value and an empty one look
// the same to the handler, and an item without digits has id 0.
void cc_apply_options(std::string_view text, const std::function<void(int32_t, const std::string&)>& handler) {
  size_t i = 0;
  while (i < text.size()) {
    size_t digits = i;
    bool negative = false;
    if (digits < text.size() && text[digits] == '-') {
      negative = true;
      ++digits;
    }
    int32_t id = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
      id = id * 10 + (text[digits++] - '0');
    if (negative) id = -id;
    i = digits;
    std::string value;
    if (i < text.size() && text[i] == ':') {
      ++i;
      bool quoted = false;
      for (; i < text.size() && (quoted || text[i] != ','); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else value.push_back(text[i]);
      }
    }
    handler(id, value);
    while (i < text.size() && text[i] != ',') ++i;
    // Stepping over the comma moves on to the next item; a trailing comma produces no extra call.
    if (i < text.size()) ++i;
  }
}

std::string inner_switch_text(std::string_view value) {
  // The size test stops a lone quote from counting as both ends. A value not quoted at both ends
  // is returned unchanged, any \" in it included.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // Only a backslash right before a quote is dropped, so the one in a\b stays.
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '"') ++i;
    text.push_back(value[i]);
  }
  return text;
}

std::vector<std::string> split_command_text(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // any records that a word has begun even if it is still empty, so a "" b gives three words, the
  // middle one empty. Quotes inside a word do not split it: a"b c"d gives ab cd.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

}  // namespace velmora::cc
