// The link command language: the scanner, the LR parser over the tables that
// lalrgen makes from commands.grammar, and the semantic actions of the forms.
#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "commands_tables.h"
#include "link.h"

namespace velmora::link {

namespace g = grammar::term;

namespace {

// Keyword spellings: the token each gives, whether it is a keyword as
// written and whether it has a form with a leading '-'.
struct Keyword {
    const char* spelling;
    int token;
    bool plain;
    bool dash;
};

// Both lookups compare the user's word in upper case, so an entry must be spelled in capitals to
// match. Several spellings may share a token: CONFIG and CONFIGURE, or INTEL and IHX. WARNOVERLAP
// and NOWARNOVERLAP have no plain form, so without the '-' they stay ordinary names.
constexpr Keyword kKeywords[] = {
    {"ADDRESS", g::K_ADDRESS, true, false},
    {"ASCENDING", g::K_ASCENDING, true, false},
    {"UP", g::K_ASCENDING, true, false},
    {"AT", g::K_AT, true, false},
    {"BASE", g::K_BASE, true, false},
    {"BY", g::K_BY, true, false},
    {"COLOR", g::K_COLOR, true, true},
    {"CHANGE", g::K_CHANGE, true, false},
    {"CONFIG", g::K_CONFIG, true, false},
    {"CONFIGURE", g::K_CONFIG, true, false},
    {"COPY", g::K_COPY, true, false},
    {"CHRONOLOGICALLY", g::K_CHRONOLOGICALLY, true, false},
    {"DEBUG", g::K_DEBUG, true, true},
    {"DEFINE", g::K_DEFINE, true, false},
    {"DESCENDING", g::K_DESCENDING, true, false},
    {"DOWN", g::K_DESCENDING, true, false},
    {"DISPERSE", g::K_DISPERSE, true, false},
    {"ENVIRONMENT", g::K_ENVIRONMENT, true, false},
    {"FATAL", g::K_FATAL, true, false},
    {"FORBIDDEN", g::K_FORBIDDEN, true, false},
    {"FORMAT", g::K_FORMAT, true, true},
    {"OPTIONS", g::K_FORMAT, true, true},
    {"FULL", g::K_FULL, true, true},
    {"GREGS", g::K_GREGS, true, false},
    {"IGCASE", g::K_IGCASE, true, true},
    {"INTEL", g::K_INTEL, true, true},
    {"IHX", g::K_INTEL, true, true},
    {"INTEL32", g::K_INTEL32, true, true},
    {"IS", g::K_IS, true, false},
    {"FREEMEM", g::K_FREEMEM, true, false},
    {"GROUP", g::K_GROUP, true, false},
    {"HEADING", g::K_HEADING, true, true},
    {"HELP", g::K_HELP, true, true},
    {"HIGHADDR", g::K_HIGHADDR, true, false},
    {"LENGTH", g::K_LENGTH, true, false},
    {"LOCATE", g::K_LOCATE, true, false},
    {"LOWADDR", g::K_LOWADDR, true, false},
    {"MAP", g::K_MAP, true, true},
    {"MAXLENGTH", g::K_MAXLENGTH, true, false},
    {"MAXHEXLEN", g::K_MAXHEXLEN, true, true},
    {"NAME", g::K_NAME, true, false},
    {"NOCOLOR", g::K_NOCOLOR, true, true},
    {"NODEBUG", g::K_NODEBUG, true, true},
    {"NOFULL", g::K_NOFULL, true, true},
    {"NOGEN", g::K_NOGEN, true, true},
    {"NOHEADING", g::K_NOHEADING, true, true},
    {"NOIGCASE", g::K_NOIGCASE, true, true},
    {"NOINTEL", g::K_NOINTEL, true, true},
    {"NOMAP", g::K_NOMAP, true, true},
    {"NOOBJECT", g::K_NOOBJECT, true, true},
    {"NOOMF695", g::K_NOOMF695, true, true},
    {"NOQUIET", g::K_NOQUIET, true, true},
    {"NOSREC", g::K_NOSREC, true, true},
    {"NOWARN", g::K_NOWARN, true, true},
    {"NOXREF", g::K_NOXREF, true, true},
    {"NOWARNOVERLAP", g::K_NOWARNOVERLAP, false, true},
    {"XREF", g::K_XREF, true, true},
    {"OBJECT", g::K_OBJECT, true, true},
    {"OF", g::K_OF, true, false},
    {"OMF695", g::K_OMF695, true, true},
    {"OMF51", g::K_OMF51, true, true},
    {"ORDER", g::K_ORDER, true, false},
    {"OVERLAY", g::K_OVERLAY, true, false},
    {"PADBYTE", g::K_PADBYTE, true, true},
    {"PADHEX", g::K_PADHEX, true, true},
    {"PADLEN", g::K_PADLEN, true, true},
    {"PATH", g::K_PATH, true, false},
    {"PREFIX", g::K_PREFIX, true, false},
    {"QUIET", g::K_QUIET, true, true},
    {"RANGE", g::K_RANGE, true, false},
    {"FIXRANGE", g::K_FIXRANGE, true, false},
    {"SEARCH", g::K_SEARCH, true, false},
    {"SP", g::K_SP, true, false},
    {"SEQUENCE", g::K_SEQUENCE, true, false},
    {"SORT", g::K_SORT, true, true},
    {"SPLITTABLE", g::K_SPLITTABLE, true, false},
    {"SREC", g::K_SREC, true, true},
    {"START", g::K_START, true, false},
    // The usage text offers "-format=...sreg": the same output.
    {"SREG", g::K_SREC, true, true},
    {"TOP", g::K_TOP, true, false},
    {"TRACE", g::K_TRACE, true, true},
    {"NOTRACE", g::K_NOTRACE, true, true},
    {"PTRACE", g::K_PTRACE, true, true},
    {"NOPTRACE", g::K_NOPTRACE, true, true},
    {"UNRESOLVED", g::K_UNRESOLVED, true, true},
    {"WARN", g::K_WARN, true, true},
    {"WARNING", g::K_WARN, true, true},
    {"WARNOVERLAP", g::K_WARNOVERLAP, false, true},
};

// Counts the start state that parse_loop pushes first, so 20 symbols can be pending above it.
// Right-grouped operators and nested parentheses use this depth up, as their operands wait on the
// stack.
constexpr size_t kStackLimit = 21;

constexpr size_t longest_keyword() {
    size_t most = 0;
    for (const Keyword& kw : kKeywords) most = std::max(most, std::char_traits<char>::length(kw.spelling));
    return most;
}
// 15 at present, from CHRONOLOGICALLY. It follows the table, so a longer keyword needs no change
// here.
constexpr size_t kLongestKeyword = longest_keyword();

// The characters of a name, as a table: a command line of a thousand
// object names is scanned a character at a time.
struct NameChars {
    bool in[256] = {};
    NameChars() {
        // Starts at 1 because strchr also finds the terminating NUL, which would make 0 a name
        // character. The scanning loops rely on 0 being outside the table to stop at the end of a
        // string.
        for (int c = 1; c < 256; ++c) in[c] = std::isalnum(c) || std::strchr("!#$%&-./:@\\^_{}~", c);
    }
};
const NameChars kNameChars;

// The '&& c' is needed because strchr matches the terminator when c is 0.
bool is_blank(char c) { return std::strchr(" \t\n\v\f\r", c) && c; }
// Narrower than name_char: digits, '-', '/', ':' and '$' may continue a name but not begin one
// here. next_token handles a leading digit or '/' itself.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '\\'; }
bool name_char(char c) { return kNameChars.in[static_cast<unsigned char>(c)]; }
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::unique_ptr<LinkExpr> number_node(int32_t v) {
    auto e = std::make_unique<LinkExpr>();
    e->op = ExprOp::Number;
    e->value = v;
    return e;
}

// The operators for which grouping is redone. Others, such as plus and minus, keep the shape the
// parser gave them.
bool regrouped(ExprOp op) {
    switch (op) {
        case ExprOp::Times:
        case ExprOp::Divide:
        case ExprOp::And:
        case ExprOp::Or:
        case ExprOp::Xor:
        case ExprOp::ShiftLeft:
        case ExprOp::ShiftRight: return true;
        default: return false;
    }
}

// The parser groups these operators to the right; a run of one and the same
// operator is regrouped from the left here ('a * b * c' = (a * b) * c).
std::unique_ptr<LinkExpr> binary(ExprOp op, std::unique_ptr<LinkExpr> a, std::unique_ptr<LinkExpr> b) {
    // For '100 / 10 / 5' the parser first builds 10 / 5, then calls this with a = 100 and b = (10
    // / 5). The left operand is pushed down the left side of b, giving (100 / 10) / 5 = 2 instead
    // of 100 / 2 = 50. The recursion handles longer runs, where b's left side is itself a
    // regrouped run. A parenthesized b is kept whole, so '8 / (4 / 2)' stays 4.
    if (regrouped(op) && b && b->op == op && !b->parenthesized) {
        auto right = std::move(b->right);
        b->left = binary(op, std::move(a), std::move(b->left));
        b->right = std::move(right);
        return b;
    }
    auto e = std::make_unique<LinkExpr>();
    e->op = op;
    e->left = std::move(a);
    e->right = std::move(b);
    return e;
}

// A missing expression and one that is not a bare number both read as 0; nothing is evaluated
// here.
int32_t plain_value(const std::unique_ptr<LinkExpr>& e) { return e && e->op == ExprOp::Number ? e->value : 0; }

}  // namespace

namespace {

// The scan of a '-' keyword: whether some '-' spelling begins with the
// characters read so far (in upper case), so that the scan goes on.
bool lex_next_state(const std::string& prefix) {
    for (auto& kw : kKeywords)
        if (kw.dash && std::strncmp(kw.spelling, prefix.c_str(), prefix.size()) == 0) return true;
    return false;
}

// A token's value from its text: a number's value, a name kept as written,
// a keyword's kind when a name spells one.
void convert_token(CommandToken& t) {
    // The scanner leaves the '$' in a hexadecimal number's text, and that picks base 16. Values
    // are parsed in 64 bits and then cut to 32, so $FFFFFFFF is stored as -1; users of unsigned
    // values cast back.
    if (t.kind == g::NUMBER) {
        const std::string& text = t.value.text;
        t.value.number = text[0] == '$' ? static_cast<int32_t>(std::strtoull(text.c_str() + 1, nullptr, 16))
                                        : static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
    } else if (t.kind == g::IDENT) {
        // Only a short word of letters and digits can spell a keyword.
        const std::string& text = t.value.text;
        // Cheap tests first: most object file names contain a dot or are long, and leave before
        // the table is searched.
        if (text.size() > kLongestKeyword) return;
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c))) return;
        std::string word = upper(text);
        // Only the kind changes; the text keeps the user's spelling. A quoted word has kind STRING
        // and does not get here, so quoting lets a name such as "map" be used where the bare word
        // would be a keyword.
        for (auto& kw : kKeywords)
            if (kw.plain && word == kw.spelling) t.kind = kw.token;
    }
}

// Skipped means that i moved but t was not filled in, so the caller just calls again.
enum class Scan { Token, Skipped, End, Error };

// The token that starts at line[i], i moved past it; blanks and comments
// are skipped. The line ends in "\r\n ".
Scan next_token(const std::string& line, size_t& i, CommandToken& t) {
    if (i >= line.size()) return Scan::End;
    char c = line[i];
    if (is_blank(c)) {
        ++i;
        return Scan::Skipped;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        size_t end = line.find("*/", i + 2);
        if (end == std::string::npos) return Scan::Error;  // an open comment
        i = end + 2;
        return Scan::Skipped;
    }
    if (c == '"') {
        // placeholder
        size_t end = i + 1;
        while (end < line.size() && line[end] != '"' && line[end] != '\r' && line[end] != '\n') ++end;
        // A string without a closing quote is accepted and ends at the line break, which the
        // appended "\r\n" guarantees. The quotes are dropped, there are no escapes, and '""' gives
        // an empty text.
        t.kind = g::STRING;
        t.value.text = line.substr(i + 1, end - i - 1);
        i = end < line.size() && line[end] == '"' ? end + 1 : end;
    } else if (c == '-') {
        // Follow the '-' spellings as far as the characters allow.
        size_t k = 0;
        // k grows while the next characters still begin some '-' spelling, so the longest one is
        // taken: '-intel32' runs past INTEL to k = 7. The size test stops the loop when substr is
        // cut short by the end of the line.
        for (;;) {
            std::string prefix = upper(line.substr(i + 1, k + 1));
            if (prefix.size() < k + 1 || !lex_next_state(prefix)) break;
            ++k;
        }
        // No '-' spelling begins with the next character, as in '- 5' or '-5', so this is the
        // operator.
        if (k == 0) {
            t.kind = g::MINUS;
            ++i;
        } else {
            std::string word = upper(line.substr(i + 1, k));
            const Keyword* hit = nullptr;
            for (auto& kw : kKeywords)
                if (kw.dash && word == kw.spelling) hit = &kw;
            // There is no falling back to a shorter keyword: '-warno' follows WARNOVERLAP for five
            // letters, and WARNO is not a spelling, so the scan fails although WARN is one.
            if (!hit) return Scan::Error;  // begins a '-' keyword without completing it
            t.kind = hit->token;
            t.value.text = line.substr(i, k + 1);
            i += k + 1;
        }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t end = i;
        while (std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        // Digits that touch a name character are part of a name, so files like 2nd.obj need no
        // quotes. As '-', '/' and ':' are name characters, '10-5' is one name while '10 - 5' is
        // three tokens.
        if (name_char(line[end])) {
            while (name_char(line[end])) ++end;
            t.kind = g::IDENT;
        } else {
            t.kind = g::NUMBER;
        }
        t.value.text = line.substr(i, end - i);
        i = end;
    } else if (c == '$') {
        size_t end = i + 1;
        while (std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
        // A '$' needs at least one hexadecimal digit. The digits end at the first other character,
        // so '$FFG' gives the number $FF and then the name G.
        if (end == i + 1) return Scan::Error;
        t.kind = g::NUMBER;
        t.value.text = line.substr(i, end - i);
        i = end;
    } else if (name_start(c) || (c == '/' && name_start(line[i + 1]))) {
        // Paths on this system begin with '/': a '/' directly followed by
        // a name character starts a name, not a division.
        size_t end = i;
        while (name_char(line[end])) ++end;
        // The run takes in '-', ':', '&', '/' and '~' as well, so 'a&b' is one name; operators
        // made of these characters need a blank after a name.
        t.value.text = line.substr(i, end - i);
        t.kind = g::IDENT;
        i = end;
    } else if ((c == '<' || c == '>') && line[i + 1] == c) {
        t.kind = c == '<' ? g::SHL : g::SHR;
        i += 2;
    } else {
        // The two tables run in parallel: the position of a character here is the index of its
        // kind below, so both must be changed together. '=' gives the same token as the word IS.
        static const char kSingles[] = "(),:+*/&|^~=";
        static const int kKinds[] = {g::LPAREN, g::RPAREN, g::COMMA, g::COLON, g::PLUS,  g::STAR,
                                     g::SLASH,  g::AMP,    g::BAR,   g::CARET, g::TILDE, g::K_IS};
        const char* at = std::strchr(kSingles, c);
        // The test of c catches a NUL in the input, for which strchr returns the terminator, an
        // index past the end of kKinds.
        if (!at || !c) return Scan::Error;
        t.kind = kKinds[at - kSingles];
        t.value.text = std::string(1, c);
        ++i;
    }
    convert_token(t);
    return Scan::Token;
}

}  // namespace

bool scan_command_line(const std::string& input, std::vector<CommandToken>& tokens) {
    // The added blanks let the scanner look one character ahead and run its loops without a bounds
    // test at each step.
    const std::string line = input + "\r\n ";
    for (size_t i = 0;;) {
        CommandToken t;
        switch (next_token(line, i, t)) {
            case Scan::Token: tokens.push_back(std::move(t)); break;
            case Scan::Skipped: break;
            case Scan::Error: return false;
            // The closing END token is what parse_step stops on, as it reads the next token
            // without checking the index. After a false return the list still holds the tokens
            // read before the error.
            case Scan::End: tokens.push_back(CommandToken{g::END, {}}); return true;
        }
    }
}

void CommandParser::push_state(int state, CommandValue value) {
    // The limit is tested before the push, so the stack holds at most kStackLimit entries.
    if (stack_.size() >= kStackLimit) link_.lib_fatal_callback(80);
    stack_.emplace_back(state, std::move(value));
}

void CommandParser::pop_state(size_t count) {
    // Guards the subtraction below, which would wrap around to a huge size.
    if (count > stack_.size()) link_.lib_fatal_callback(81);
    stack_.resize(stack_.size() - count);
}

uint32_t CommandParser::parse_action(int state, int token) const { return grammar::kTables.action(state, token); }

int CommandParser::parse_goto(int state, int rule) const {
    // The goto table is indexed by the symbol a rule produces, not by the rule, hence the lookup
    // of its left side first.
    return grammar::kTables.goto_state(state, grammar::kTables.rule_lhs(rule));
}

std::vector<std::string> CommandParser::upcoming_names() const {
    std::vector<std::string> names;
    if (!tokens_) return names;
    // Steps over a name and its comma together: with 'a.obj, b.obj' left to read, i visits both
    // names and the missing second comma ends the list. The texts are copied because a later shift
    // moves them out of the tokens.
    for (size_t i = next_; i < tokens_->size(); i += 2) {
        const CommandToken& t = (*tokens_)[i];
        if (t.kind != grammar::term::IDENT && t.kind != grammar::term::STRING) break;
        names.push_back(t.value.text);
        if (i + 1 >= tokens_->size() || (*tokens_)[i + 1].kind != grammar::term::COMMA) break;
    }
    return names;
}

void CommandParser::parse_line(const std::string& line) {
    std::vector<CommandToken> tokens;
    if (!scan_command_line(line, tokens)) {
        link_.console() << line << "\r\n \n" << std::flush;
        link_.lib_fatal_callback(53);
    }
    // The tokens live in this call's frame. Forget clears the pointer on each way out, exceptions
    // included, so that upcoming_names finds null afterwards and not a dangling pointer.
    tokens_ = &tokens;
    struct Forget {
        std::vector<CommandToken>*& tokens;
        ~Forget() { tokens = nullptr; }
    } forget{tokens_};
    parse_loop(line);
}

void CommandParser::parse_loop(const std::string& line) {
    if (link_.options.parser_trace) link_.console() << "\nInput: " << line << "\n";
    // Accepting a line leaves its entries on the stack, so they are dropped here. State 0 then
    // serves as the bottom entry that every reduction needs below it for its goto. group_name and
    // disperse_warned are not reset and carry over to the next line.
    stack_.clear();
    push_state(0, {});
    next_ = 0;
    while (!parse_step(line)) {
    }
}

bool CommandParser::parse_step(const std::string& line) {
    const bool trace = link_.options.parser_trace;
    auto& out = link_.console();
    CommandToken& token = (*tokens_)[next_];
    const int state = stack_.back().first;
    // The top state and the next token alone decide the step. After a reduction next_ is
    // unchanged, so the same token is looked up again from the new state.
    const uint32_t entry = parse_action(state, token.kind);
    if (trace) out << "State: " << state << " Token: " << token.kind << " ";
    switch (lalr::kind(entry)) {
        case lalr::kShift:
        case lalr::kShiftNoValue:
            if (trace) out << "Shift State: " << lalr::target(entry) << "\n";
            // The value moves from the token to the stack, so tokens before next_ have no usable
            // value any more.
            push_state(static_cast<int>(lalr::target(entry)), std::move(token.value));
            ++next_;
            return false;
        case lalr::kReduce: {
            const int rule = static_cast<int>(lalr::target(entry));
            if (trace) out << "Reduce:Rule: " << rule << "\n";
            // Must be set before the action runs: value(i) counts back from the top of the stack
            // by this length.
            length_ = grammar::kTables.rule_length(rule);
            // Cleared for each reduction, so that an action which sets no result yields an empty
            // value and not the one of an earlier rule.
            result = CommandValue{};
            if (CommandAction action = grammar::kRuleActions[rule]) {
                action(*this, grammar::kRuleArgs[rule]);
            } else if (length_ > 0) {
                // A rule without an action passes on the value of its first symbol, which carries
                // expressions and names through chains of single-symbol rules.
                result = std::move(value(0));
            }
            // The pop has to follow the action, which reads the rule's symbols from the stack. It
            // uncovers the state below the rule, and the goto starts from that one.
            pop_state(static_cast<size_t>(length_));
            push_state(parse_goto(stack_.back().first, rule), std::move(result));
            return false;
        }
        case lalr::kAccept: return true;
        default:
            if (trace) out << "Syntax Error...\n";
            // There is no recovery: the whole line is reported, then the link exits with 1. The
            // returned true ends the loop as well.
            link_.link_warning(42, {line});
            link_.link_warning(42, {"*** <syntax error> ***"});
            link_.link_exit(1);
            return true;
    }
}

void append_range_spec(std::vector<RangeSpec>& list, RangeSpec range) {
    // Widened to 64 bits so that adding 1 to a bound of 0x7FFFFFFF cannot overflow.
    int64_t low = plain_value(range.low), high = plain_value(range.high);
    for (auto& r : list) {
        // With 0x100-0x1FF listed, 0x200-0x2FF extends it to 0x100-0x2FF; the test after this one
        // does the same at the lower end for 0x00-0xFF. The search stops at the first neighbour,
        // so a range that fills the gap between two entries joins one of them and the other stays
        // separate.
        if (int64_t{plain_value(r.high)} + 1 == low) {
            r.high = std::move(range.high);
            return;
        }
        if (high + 1 == plain_value(r.low)) {
            r.low = std::move(range.low);
            return;
        }
    }
    list.push_back(std::move(range));
}

void set_output_name(LinkContext& link, const std::string& path, const std::string& kind) {
    auto& o = link.options;
    std::string* target = nullptr;
    const char* ext = nullptr;
    if (kind == "hex" && o.srec) target = &o.srec_name, ext = ".srec";
    else if ((kind == "int" || kind == "int32") && o.intel) target = &o.hex_name, ext = ".hex";
    else if (kind == "lod" && o.omf695) target = &o.lod_name, ext = ".lod";
    else if (kind == "obj" && o.object) target = &o.obj_name, ext = ".obj";
    else if (kind == "ful" && o.full) target = &o.ful_name, ext = ".ful";
    else if (kind == "map" && o.map) target = &o.map_name, ext = ".map";
    else if (kind == "warn" && o.warn) target = &o.wrn_name, ext = ".wrn";
    // An unknown kind or an output that is off changes nothing, so callers must turn the output on
    // before they name it.
    if (!target) return;
    if (path.size() > 511) link.lib_fatal_callback(37);
    size_t slash = path.find_last_of("/\\");
    // A dot counts as an extension only after the last separator: 'out.d/prog' becomes
    // 'out.d/prog.map', while 'prog.txt' is kept as given.
    size_t dot = path.find_last_of('.');
    bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    *target = has_ext ? path : path + ext;
}

// ---- semantic actions (named in commands.grammar)

void cmd_names(CommandParser& p, int32_t kind) {
    // In the form of kind 10 another symbol stands between the two names, which moves the second
    // to position 3. The kind is cast straight to CommandKind, so the grammar's arguments must
    // equal the enum's values.
    std::string second = kind == 10 ? p.value(3).text : p.value(2).text;
    p.link().add_command(static_cast<CommandKind>(kind), p.value(1).text, second);
}

void cmd_copy_at(CommandParser& p, int32_t) {
    // The expression is owned by a unique_ptr and moves into the command; its stack entry is
    // popped right after the action.
    p.link().add_command(CommandKind::Copy, p.value(1).text, p.value(2).text, {}, std::move(p.value(4).expr));
}

void set_option(CommandParser& p, int32_t code) {
    auto& o = p.link().options;
    // The codes are the arguments the grammar attaches to its rules, so a number changed here must
    // change there too. A code without a case is accepted and does nothing.
    switch (code) {
        case 1: o.colour = true; break;
        case 2: o.colour = false; break;
        case 3: o.trace = true; break;
        case 4: o.trace = false; break;
        case 5: o.parser_trace = true; break;
        case 6: o.parser_trace = false; break;
        case 7: o.debug = true; break;
        case 8: o.debug = false; break;
        case 9: o.case_sensitive = false; break;
        case 10: o.case_sensitive = true; break;
        case 11: o.heading = true; break;
        case 12: o.heading = false; break;
        case 13: o.warn_overlap = true; break;
        case 14: o.warn_overlap = false; break;
        case 15: o.quiet = true; break;
        case 16: o.xref = true; break;
        case 17: o.map = false; break;
        case 18: o.object = false; break;
        case 19: o.full = false; break;
        case 20: o.warn = false; break;
        case 21: o.warn = true; break;
        case 23: o.warn_fatal = true; break;
        case 24: o.unresolved_fatal = true; break;
        case 25: o.pad_hex = true; break;
        // Turns off these five output formats together; the map and the warning output are left as
        // they are.
        case 29: o.srec = o.intel = o.omf695 = o.object = o.full = false; break;
        case 30: p.link().print_usage(); break;
        case 31: o.map = true; break;
        case 32: o.full = true; break;
        default: break;
    }
}

void named_output(CommandParser& p, int32_t code) {
    // The option has to be set first, because set_output_name ignores an output that is off.
    set_option(p, code);
    set_output_name(p.link(), p.value(2).text, code == 31 ? "map" : "ful");
}

void cmd_expr(CommandParser& p, int32_t kind) {
    auto& link = p.link();
    // Unlike in cmd_names, the kind is just a selector here and is not cast. The expression's
    // position differs: symbol 3 where a word or sign follows the name, symbol 2 otherwise.
    switch (kind) {
        case 20: link.add_command(CommandKind::Define, p.value(1).text, {}, {}, std::move(p.value(3).expr)); break;
        case 21: link.add_command(CommandKind::Locate, p.value(1).text, {}, {}, std::move(p.value(3).expr)); break;
        case 22: link.add_command(CommandKind::MaxLength, p.value(1).text, {}, {}, std::move(p.value(2).expr)); break;
        default: link.add_command(CommandKind::StartAddress, {}, {}, {}, std::move(p.value(2).expr)); break;
    }
}

void cmd_disperse(CommandParser& p, int32_t) {
    p.link().add_command(CommandKind::Disperse);
    // The flag limits the warning to the first DISPERSE; the command itself is added each time.
    if (!p.disperse_warned) {
        p.disperse_warned = true;
        p.link().link_warning(57, {"DISPERSE no longer requires command file input"});
    }
}

void set_path(CommandParser& p, int32_t which) {
    auto& o = p.link().options;
    (which == 1 ? o.environment_path : o.search_path) = p.last().text;
}

// Kept in the parser because the members are reduced one at a time by later rules, which cannot
// count on this rule's symbols still being on the stack.
void group_begin(CommandParser& p, int32_t) { p.group_name = p.value(1).text; }

void group_member(CommandParser& p, int32_t) {
    auto& link = p.link();
    const std::string& name = p.last().text;
    objlib::OmSpace* space = link.lib.find_space_by_name(name.c_str());
    // An unknown space is warned about and skipped, and the rest of the list goes on. As this
    // comes before the group lookup, a list of unknown names does not touch the groups.
    if (!space) {
        link.link_warning(13, {name});
        return;
    }
    objlib::OmGroup* group = link.lib.find_group(p.group_name.c_str());
    if (!group)
        group = link.lib.find_group_by_number(static_cast<uint32_t>(link.lib.group_id(p.group_name, std::nullopt)));
    link.lib.add_space_to_group(group, space);
}

void format_begin(CommandParser& p, int32_t) {
    auto& o = p.link().options;
    // Clears earlier choices so that the list which follows replaces them; format_item then turns
    // on each format named.
    o.srec = o.intel = o.omf695 = o.object = o.full = false;
}

void format_item(CommandParser& p, int32_t code) {
    auto& o = p.link().options;
    static const char* const kKinds[] = {"", "int", "int32", "obj", "lod", "51", "hex"};
    // The last two digits choose the format and 100 is added when a file name follows: 106 turns
    // on srec and names its file through kKinds[6], "hex". The switch runs before the naming
    // because set_output_name needs the output to be on.
    switch (code % 100) {
        case 1: o.intel = true; break;
        // intel32 sets intel too, since that is the flag set_output_name tests for both Intel
        // kinds.
        case 2: o.intel = o.intel32 = true; break;
        case 3: o.object = true; break;
        case 4: o.omf695 = true; break;
        case 5: o.omf51 = true; break;
        case 6: o.srec = true; break;
        default: break;
    }
    if (code > 100) set_output_name(p.link(), p.last().text, kKinds[code % 100]);
}

void format_unknown(CommandParser& p, int32_t) {
    p.link().console() << "** Invalid output file format -- " << p.last().text << "\n";
    p.link().link_exit(-1);
}

void output_begin(CommandParser& p, int32_t) {
    auto& link = p.link();
    // Comes first, before the names are derived and the objects are loaded.
    link.reset_link_state();
    std::string name = p.value(0).text;
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.find_last_of('.');
    // Drops the extension but not a dot in a directory: 'out.d/prog.abs' gives 'out.d/prog', from
    // which each output gets its own extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    auto& o = link.options;
    // A name that an option has already set is kept. Formats that are off at this point get no
    // name from this action.
    if (o.srec_name.empty()) set_output_name(link, name, "hex");
    if (o.hex_name.empty()) set_output_name(link, name, "int");
    if (o.lod_name.empty()) set_output_name(link, name, "lod");
    if (o.obj_name.empty()) set_output_name(link, name, "obj");
    if (o.map_name.empty()) set_output_name(link, name, "map");
    // The objects follow: their files are read while the ones before them
    // are loaded.
    link.prefetch_objects(p.upcoming_names());
}

void load_object(CommandParser& p, int32_t) { p.link().load_object_file(p.last().text); }

// Each item of a list becomes a command of its own, in the order written.
void list_item(CommandParser& p, int32_t kind) { p.link().add_command(static_cast<CommandKind>(kind), p.last().text); }

void order_by_end(CommandParser& p, int32_t) { p.link().add_command(CommandKind::OrderByAddress); }

void set_prefix(CommandParser& p, int32_t) {
    auto& link = p.link();
    const std::string& text = p.value(1).text;
    const std::string& name = p.value(2).text;
    // A space is tried before a group, so it wins when both have this name. A name that is neither
    // is ignored without a warning.
    if (objlib::OmSpace* s = link.lib.find_space_by_name(name.c_str())) {
        s->second_name = text;
        return;
    }
    if (objlib::OmGroup* grp = link.lib.find_group(name.c_str())) {
        link.model.group(grp).prefix = text;
        // Reaches the spaces that are in the group now; one added later does not get the prefix
        // from this action.
        for (objlib::OmSpace* s : grp->spaces) s->second_name = text;
    }
}

void cmd_range(CommandParser& p, int32_t kind) {
    p.link().add_command(static_cast<CommandKind>(kind), p.value(1).text, {}, std::move(p.value(2).ranges));
}

void set_number(CommandParser& p, int32_t which) {
    auto& link = p.link();
    auto& o = link.options;
    int32_t n = p.last().number;
    if (which == 1) {
        // Accepts 16, 32, 64, 128 and 255 as they are; 256 is stored as 255, the largest count
        // that fits in one byte. Any other size, such as 100, gives a warning and 64.
        if (n == 16 || n == 32 || n == 64 || n == 128) {
            o.record_size = static_cast<uint32_t>(n);
        } else if (n == 255 || n == 256) {
            o.record_size = 255;
        } else {
            o.record_size = 64;
            link.link_warning(
                47, {"(-recsize) Invalid data record size " + std::to_string(n) + "bytes : default set to 64bytes"});
        }
    } else if (which == 2) {
        // Padding is turned on even when the byte is out of range: 300 gives a warning and pads
        // with 0.
        o.pad_hex = true;
        if (n >= 0 && n <= 255) {
            o.pad_byte = static_cast<uint8_t>(n);
        } else {
            o.pad_byte = 0;
            link.link_warning(47, {"(-padhex) Invalid pad " + std::to_string(n) + " : default set to 0"});
        }
    } else {
        o.pad_length = static_cast<uint32_t>(n);
    }
}

void sort_key(CommandParser& p, int32_t key) {
    p.link().options.sort = key == 1 ? SortKey::Address : SortKey::Name;
    // Each key starts as ascending, so sort_direction has to run after this action or its choice
    // is lost.
    p.link().options.sort_ascending = true;
}

void sort_direction(CommandParser& p, int32_t dir) { p.link().options.sort_ascending = dir == 1; }

void gregs_triple(CommandParser& p, int32_t) {
    GlobalRegisterSet set;
    // The numbers are symbols 0, 2 and 4, with a separator between them. The casts restore values
    // above 0x7FFFFFFF, which the scanner stored as negative. Each triple adds one set, duplicates
    // included.
    set.base = static_cast<uint32_t>(p.value(0).number);
    set.capacity = static_cast<uint32_t>(p.value(2).number);
    set.bank = static_cast<uint32_t>(p.value(4).number);
    p.link().register_sets.push_back(set);
}

void range_first(CommandParser& p, int32_t) { p.result.ranges = std::move(p.value(0).ranges); }

void range_append(CommandParser& p, int32_t) {
    p.result.ranges = std::move(p.value(0).ranges);
    // Symbol 2 holds the list of one range that range_pair or range_forbidden made, so front()
    // exists. Going through append_range_spec joins adjacent ranges while the list is being read.
    append_range_spec(p.result.ranges, std::move(p.value(2).ranges.front()));
}

void range_forbidden(CommandParser& p, int32_t) {
    // Low 1 and high 0 make an empty range: no address is both at least 1 and at most 0.
    p.result.ranges.push_back(RangeSpec{number_node(1), number_node(0)});
}

void range_pair(CommandParser& p, int32_t) {
    // The bounds stay expressions, and their order is not checked here.
    p.result.ranges.push_back(RangeSpec{std::move(p.value(0).expr), std::move(p.value(2).expr)});
}

void expr_group(CommandParser& p, int32_t) {
    p.result.expr = std::move(p.value(1).expr);
    // The mark stops binary from regrouping across the parentheses; the tree has no other trace of
    // them.
    if (p.result.expr) p.result.expr->parenthesized = true;
}

void expr_number(CommandParser& p, int32_t) { p.result.expr = number_node(p.value(0).number); }

void expr_of(CommandParser& p, int32_t code) {
    auto e = std::make_unique<LinkExpr>();
    e->op = static_cast<ExprOp>(code);
    // The name is taken from the rule's last symbol, whatever its length.
    e->name = p.last().text;
    p.result.expr = std::move(e);
}

void expr_unary(CommandParser& p, int32_t code) {
    auto e = std::make_unique<LinkExpr>();
    e->op = static_cast<ExprOp>(code);
    // The operand goes to the left side and right stays null, so code that walks the tree must
    // allow for that.
    e->left = std::move(p.value(1).expr);
    p.result.expr = std::move(e);
}

void expr_binary(CommandParser& p, int32_t code) {
    // The operator is symbol 1 and is known from the code alone. Operands move out of the stack,
    // and binary may return the right one as the new root.
    p.result.expr = binary(static_cast<ExprOp>(code), std::move(p.value(0).expr), std::move(p.value(2).expr));
}

}  // namespace velmora::link
