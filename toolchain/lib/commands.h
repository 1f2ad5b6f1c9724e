// The librarian's command language: the longest-match scanner, the LR parser
// over the tables lalrgen makes from commands.grammar, and the actions of the
// grammar's forms.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::lib {

class LibContext;

struct CommandToken {
    int kind = 0;  // a terminal of the grammar
    std::string text;
    long number = 0;
};

// Splits a command text into tokens, one at a time, by the longest match of
// the lexical rules; blanks, runs of blanks and commas, and comments drop out.
class CommandScanner {
public:
    explicit CommandScanner(std::string text) : text_(std::move(text)) {}
    // The next token (END at the end); false on a character no rule takes.
    bool next(CommandToken& token);

private:
    std::string text_;
    size_t pos_ = 0;
};

class CommandParser;
using CommandAction = void (*)(CommandParser& parser, int32_t arg);

class CommandParser {
public:
    explicit CommandParser(LibContext& lib) : lib_(lib) {}
    // Scans and parses one text, running the actions of its forms. A lexical
    // error is fatal 1053; a syntax error ends the run with status 1.
    void parse_text(const std::string& text);

    LibContext& librarian() { return lib_; }
    // The token of symbol i (from 0) of the form being reduced.
    const CommandToken& value(int i) const {
        return stack_[stack_.size() - static_cast<size_t>(length_) + static_cast<size_t>(i)].second;
    }

    // The value stack holds at most this many entries (fatal 1080 beyond).
    static constexpr size_t kStackLimit = 19;

private:
    void push(int state, CommandToken token);
    LibContext& lib_;
    std::vector<std::pair<int, CommandToken>> stack_;
    int length_ = 0;
};

// Actions of the grammar's forms (commands.grammar).
void cmd_close(CommandParser& p, int32_t arg);
void cmd_flag(CommandParser& p, int32_t arg);
void cmd_help(CommandParser& p, int32_t arg);
void cmd_list(CommandParser& p, int32_t arg);
void cmd_warnings_file(CommandParser& p, int32_t arg);
void cmd_rebuild(CommandParser& p, int32_t arg);
void cmd_search_folder(CommandParser& p, int32_t arg);
void cmd_library(CommandParser& p, int32_t arg);
void cmd_operate(CommandParser& p, int32_t arg);
void cmd_pending(CommandParser& p, int32_t arg);

}  // namespace velmora::lib
