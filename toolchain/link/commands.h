// The link command language: scanner, LR parser over the generated tables
// (commands.grammar) and the semantic actions of its forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model.h"

namespace velmora::link {

class LinkContext;

// The semantic value of a token or of a reduced form.
struct CommandValue {
    int32_t number = 0;
    std::string text;
    std::unique_ptr<LinkExpr> expr;
    bool grouped = false;  // written in parentheses
    std::vector<RangeSpec> ranges;
};

struct CommandToken {
    int kind = 0;  // a terminal of the grammar
    CommandValue value;
};

class CommandParser;
using CommandAction = void (*)(CommandParser& parser, int32_t arg);

class CommandParser {
public:
    explicit CommandParser(LinkContext& link) : link_(link) {}
    // Scans and parses one line, running the actions of its forms; errors
    // end the link through link_exit.
    void parse_line(const std::string& line);

    LinkContext& link() { return link_; }
    // The value of symbol i (from 0) of the rule being reduced.
    CommandValue& value(int i) {
        return stack_[stack_.size() - static_cast<size_t>(length_) + static_cast<size_t>(i)].second;
    }
    CommandValue& last() { return stack_.back().second; }
    // The names of the list the parser is about to read: from the next
    // token on, names (plain or quoted) separated by commas.
    std::vector<std::string> upcoming_names() const;
    CommandValue result;

    // State that lasts across the forms of one command.
    std::string group_name;
    bool disperse_warned = false;

private:
    // The parse of the line's tokens: steps until the line is accepted.
    void parse_loop(const std::string& line);
    // One shift, reduction (with its action) or accept; true once accepted.
    bool parse_step(const std::string& line);
    uint32_t parse_action(int state, int token) const;
    // The state after a reduction by the rule from the state left below it.
    int parse_goto(int state, int rule) const;
    void push_state(int state, CommandValue value);
    void pop_state(size_t count);
    LinkContext& link_;
    std::vector<CommandToken>* tokens_ = nullptr;  // of the line being parsed
    size_t next_ = 0;                              // the next token to read
    std::vector<std::pair<int, CommandValue>> stack_;
    int length_ = 0;
};

// Splits a command line into tokens; false on a lexical error.
bool scan_command_line(const std::string& line, std::vector<CommandToken>& tokens);

// Derives an output's name (kinds "hex", "int", "int32", "lod", "obj", "ful",
// "map", "warn") when that output is on.
void set_output_name(LinkContext& link, const std::string& path, const std::string& kind);
// Appends a range to a RANGE list, merging it with an adjacent listed range.
void append_range_spec(std::vector<RangeSpec>& list, RangeSpec range);

// Semantic actions of the grammar's forms (commands.grammar).
void cmd_names(CommandParser& p, int32_t arg);
void cmd_copy_at(CommandParser& p, int32_t arg);
void set_option(CommandParser& p, int32_t arg);
void named_output(CommandParser& p, int32_t arg);
void cmd_expr(CommandParser& p, int32_t arg);
void cmd_disperse(CommandParser& p, int32_t arg);
void set_path(CommandParser& p, int32_t arg);
void group_begin(CommandParser& p, int32_t arg);
void group_member(CommandParser& p, int32_t arg);
void format_begin(CommandParser& p, int32_t arg);
void format_item(CommandParser& p, int32_t arg);
void format_unknown(CommandParser& p, int32_t arg);
void output_begin(CommandParser& p, int32_t arg);
void load_object(CommandParser& p, int32_t arg);
void list_item(CommandParser& p, int32_t arg);
void order_by_end(CommandParser& p, int32_t arg);
void set_prefix(CommandParser& p, int32_t arg);
void cmd_range(CommandParser& p, int32_t arg);
void set_number(CommandParser& p, int32_t arg);
void sort_key(CommandParser& p, int32_t arg);
void sort_direction(CommandParser& p, int32_t arg);
void gregs_triple(CommandParser& p, int32_t arg);
void range_first(CommandParser& p, int32_t arg);
void range_append(CommandParser& p, int32_t arg);
void range_forbidden(CommandParser& p, int32_t arg);
void range_pair(CommandParser& p, int32_t arg);
void expr_group(CommandParser& p, int32_t arg);
void expr_number(CommandParser& p, int32_t arg);
void expr_of(CommandParser& p, int32_t arg);
void expr_unary(CommandParser& p, int32_t arg);
void expr_binary(CommandParser& p, int32_t arg);

}  // namespace velmora::link
