// The librarian's command language: the scanner, the LR parser over the
// tables that lalrgen makes from commands.grammar, and the actions.
//
// The scanner takes at each place the longest text any lexical rule matches:
// a keyword followed by a name character is part of a name ("LISTX"), a name
// that is all digits is a number, and on a tie a keyword beats a number and a
// number beats a name ("LIST", "12"). Tokens are read as the parser needs
// them, so the commands before a bad character have already run.
#include "commands.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib_commands_tables.h"
#include "librarian.h"

namespace velmora::lib {

namespace g = grammar::term;

namespace {

// Every spelling of every keyword; matched without regard to case.
struct Keyword {
    const char* spelling;
    int token;
};

// clang-format off
const Keyword kKeywords[] = {
    {"ADD", g::K_ADD},           {"+", g::K_ADD},
    {"CLOSE", g::K_CLOSE},       {"CL", g::K_CLOSE},
    {"DEBUG", g::K_DEBUG},
    {"ENVIRONMENT", g::K_ENVIRONMENT}, {"EN", g::K_ENVIRONMENT},
    {"EXTRACT", g::K_EXTRACT},   {"*", g::K_EXTRACT},
    {"HELP", g::K_HELP},         {"H", g::K_HELP},          {"?", g::K_HELP},
    {"-HELP", g::K_HELP},        {"-H", g::K_HELP},         {"-?", g::K_HELP},
    {"IS", g::K_IS},             {"=", g::K_IS},
    {"LIST", g::K_LIST},
    {"NODEBUG", g::K_NODEBUG},   {"ND", g::K_NODEBUG},
    {"NOQUIET", g::K_NOQUIET},   {"NQ", g::K_NOQUIET},
    {"-NOQUIET", g::K_NOQUIET},  {"-NQ", g::K_NOQUIET},
    {"NOWARN", g::K_NOWARN},     {"NW", g::K_NOWARN},
    {"-NOWARN", g::K_NOWARN},    {"-NW", g::K_NOWARN},
    {"PATH", g::K_PATH},         {"PA", g::K_PATH},
    {"QUIET", g::K_QUIET},       {"QT", g::K_QUIET},
    {"-QUIET", g::K_QUIET},      {"-QT", g::K_QUIET},
    {"REBUILD", g::K_REBUILD},   {"BUILD", g::K_REBUILD},
    {"REMOVE", g::K_REMOVE},     {"-", g::K_REMOVE},
    {"SEARCH", g::K_SEARCH},     {"SH", g::K_SEARCH},
    {"WARN", g::K_WARN},         {"WN", g::K_WARN},
    {"-WARN", g::K_WARN},        {"-WN", g::K_WARN},
};
// clang-format on

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool name_start(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '\\' || c == '_';
}
bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr("!#$%&./:@\\^_{}~", c));
}

}  // namespace

bool CommandScanner::next(CommandToken& token) {
    const std::string& s = text_;
    for (;;) {
        token = CommandToken{};
        if (pos_ >= s.size()) {
            token.kind = g::END;
            return true;
        }
        // Blanks: one blank character, or a run of two or more blanks and
        // commas. A comma on its own is a token that no form takes.
        size_t run = pos_;
        while (run < s.size() && (is_blank(s[run]) || s[run] == ',')) ++run;
        if (run - pos_ >= 2 || is_blank(s[pos_])) {
            pos_ = run - pos_ >= 2 ? run : pos_ + 1;
            continue;
        }
        if (s[pos_] == ',') {
            token.kind = g::COMMA;
            token.text = ",";
            ++pos_;
            return true;
        }
        const size_t at = pos_;
        size_t best = 0;
        int kind = 0;
        // Rules in order of precedence; a later rule wins only when longer.
        auto offer = [&](size_t length, int k) {
            if (length > best) best = length, kind = k;
        };
        if (s.compare(at, 2, "/*") == 0) {
            size_t end = s.find("*/", at + 2);
            if (end != std::string::npos) offer(end + 2 - at, -1);
        }
        if (s[at] == '"') {
            size_t end = s.find('"', at + 1);
            if (end != std::string::npos) offer(end + 1 - at, g::STRING);
        }
        for (const auto& kw : kKeywords) {
            size_t n = std::strlen(kw.spelling);
            if (n <= s.size() - at && strncasecmp(s.c_str() + at, kw.spelling, n) == 0) offer(n, kw.token);
        }
        size_t digits = at;
        if (s[at] == '$') {
            ++digits;
            while (digits < s.size() && std::isxdigit(static_cast<unsigned char>(s[digits]))) ++digits;
            if (digits > at + 1) offer(digits - at, g::NUMBER);
        } else {
            while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
            offer(digits - at, g::NUMBER);
        }
        if (name_start(s[at])) {
            size_t end = at + 1;
            while (end < s.size() && name_char(s[end])) ++end;
            offer(end - at, g::NAME);
        }
        if (best == 0) return false;
        pos_ = at + best;
        if (kind == -1) continue;  // a comment
        token.kind = kind;
        token.text = s.substr(at, best);
        if (kind == g::STRING) {
            token.text = token.text.substr(1, token.text.size() - 2);
        } else if (kind == g::NUMBER) {
            // Read as a long; a value past its range stays at the largest.
            bool hex = token.text[0] == '$';
            unsigned long long v = std::strtoull(token.text.c_str() + (hex ? 1 : 0), nullptr, hex ? 16 : 10);
            token.number = v > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX : static_cast<long>(v);
        }
        return true;
    }
}

void CommandParser::push(int state, CommandToken token) {
    if (stack_.size() >= kStackLimit) lib_.lbr_fatal_hook(80);
    stack_.emplace_back(state, std::move(token));
}

void CommandParser::parse_text(const std::string& text) {
    const auto& tables = grammar::kTables;
    CommandScanner scanner(text + "\r\n ");
    stack_.clear();
    push(0, {});
    CommandToken look;
    bool have = false;
    for (;;) {
        if (!have) {
            if (!scanner.next(look)) {
                lib_.out() << text << "\n" << std::flush;
                lib_.lbr_fatal_hook(53);
            }
            have = true;
        }
        uint32_t entry = tables.action(stack_.back().first, look.kind);
        switch (lalr::kind(entry)) {
            case lalr::kShift:
            case lalr::kShiftNoValue:
                push(static_cast<int>(lalr::target(entry)), std::move(look));
                have = false;
                break;
            case lalr::kReduce: {
                int rule = static_cast<int>(lalr::target(entry));
                length_ = tables.rule_length(rule);
                if (CommandAction action = grammar::kRuleActions[rule]) {
                    lib_.poll_interrupt();
                    action(*this, grammar::kRuleArgs[rule]);
                }
                stack_.resize(stack_.size() - static_cast<size_t>(length_));
                push(tables.goto_state(stack_.back().first, tables.rule_lhs(rule)), {});
                break;
            }
            case lalr::kAccept: return;
            default:
                lib_.lbr_warning(14, text);
                lib_.lbr_warning(14, "*** <syntax error> ***");
                lib_.lbr_exit(1);
        }
    }
}

// ---- actions (named in commands.grammar)

void cmd_close(CommandParser& p, int32_t) { p.librarian().lbr_close_library(); }

void cmd_flag(CommandParser& p, int32_t which) {
    auto& o = p.librarian().options;
    switch (which) {
        case 1: o.debug = true; break;
        case 2: o.debug = false; break;
        case 3: o.quiet = true; break;
        case 4: o.quiet = false; break;
        case 5: o.warn = true; break;
        default: o.warn = false; break;
    }
}

void cmd_help(CommandParser& p, int32_t) { p.librarian().lbr_usage(); }

void cmd_list(CommandParser& p, int32_t) { p.librarian().lbr_list(); }

void cmd_warnings_file(CommandParser& p, int32_t) {
    LibContext& l = p.librarian();
    l.options.warn = true;
    std::string name = p.value(2).text;
    if (!has_extension(name)) name += ".wrn";
    l.open_warnings_file(name);
}

void cmd_rebuild(CommandParser& p, int32_t with_number) {
    LibContext& l = p.librarian();
    l.lbr_rebuild(with_number ? p.value(1).number : l.options.rebuild_reserve);
}

void cmd_search_folder(CommandParser& p, int32_t which) {
    auto& folder = which == 1 ? p.librarian().lib.search_dir1 : p.librarian().lib.search_dir2;
    folder = p.value(3).text;
}

void cmd_library(CommandParser& p, int32_t) {
    LibContext& l = p.librarian();
    l.lbr_close_library();
    l.lbr_open_library(p.value(0).text);
}

void cmd_operate(CommandParser& p, int32_t) { p.librarian().lbr_operate(p.value(2).text); }

void cmd_pending(CommandParser& p, int32_t which) {
    LibContext& l = p.librarian();
    if (which == 1) l.pending_add = true;
    else if (which == 2) l.pending_remove = true;
    else l.pending_extract = true;
}

}  // namespace velmora::lib
