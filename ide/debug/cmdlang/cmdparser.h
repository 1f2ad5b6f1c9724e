// The parse of one command line: the scanner, the LR parser over the
// generated tables, and the state the rule actions keep while the line runs.
//
// A LineParse lives for one line. It owns the line buffer, the stack of 50
// entries, the current token and every text made while the line is parsed,
// so a line that a rule action runs (IF) parses in a LineParse of its own
// and leaves the outer line's state alone.
//
// Scanner: the token syntax of the command language, longest match, over
// the upper-cased characters of the line. Words become keywords only where
// the parser can take the keyword's token at that point of the parse
// (takesKeyword); elsewhere they are identifiers.
#pragma once
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "cmd_actions.h"
#include "cmdoperations.h"

class CommandInterpreter;

namespace velmora::cmdlang {

// Token numbers the scanner hands out beyond those of the keyword table.
enum : int {
    TOKEN_END = 0,
    TOKEN_STRING = 1,
    TOKEN_INTEGER = 2,
    TOKEN_FLOAT = 3,
    TOKEN_BATCH = 10,
    TOKEN_IDENT = 262,
    TOKEN_EOL = 306,
    kTerminalCount = 310,
};

// The keyword table in its order.
struct Keyword {
    const char* word;
    int token;
};
const std::vector<Keyword>& keywordTable();
// The first entry whose word equals the text ignoring case, or null.
const Keyword* findKeyword(const std::string& word);

// The punctuation tokens with their texts.
struct Punctuation {
    const char* text;
    int token;
};
const std::vector<Punctuation>& punctuationTable();

// Escape decoding of C: the escape sequences and trigraphs. At most 515
// characters of decoded text are kept.
std::string decodeEscapes(const std::string& text);
// The text of a file name or other path-like operand: escapes decoded only
// when it holds two backslashes in a row; a leading %NAME% replaced by the
// environment variable NAME (upper-cased) when it is set.
std::string unescapeStringValue(const std::string& text);

// Converts the text of an integer token; false (and the value unchanged)
// when the text follows none of the forms. typeWord: int, unsigned int,
// long or unsigned long by the suffix.
bool convertIntegerText(const std::string& text, uint32_t& value, uint32_t& typeWord);

class LineParse {
public:
    static constexpr int kStackSize = 50;
    static constexpr std::size_t kLineLimit = 1535;
    static constexpr std::size_t kTokenTextLimit = 511;

    explicit LineParse(CommandInterpreter& interpreter);

    CommandInterpreter& interpreter() const { return m_interpreter; }
    const CommandOperations& operations() const;

    // Prepares the line (trailing blanks and line ends removed, CR LF and a
    // blank appended) and parses it; 1 when the parse ended by accept, stop
    // or abort, 0 after an error.
    int parse(const std::string& line);

    // Ends the line's parse after the running action.
    void stop() { m_stop = true; }
    bool stopped() const { return m_stop; }

    // A copy that lives as long as the line.
    const char* keepText(std::string text);

    // --- Used by the rule actions ------------------------------------------
    // Reports an entry that the program left empty and ends the line.
    void unsupported();
    // The integer of an operand's value, loading a symbol first; false when
    // that is not possible (reported, line ended).
    bool integerOf(StackEntry& entry, int32_t& value);
    // The operands of a right side: every symbol that is not a keyword or
    // punctuation, in order.
    std::vector<CmdOperand> operandsOf(const RuleFrame& frame) const;
    static CmdOperand operandOf(const StackEntry& entry);
    // Calls the executor with a code and operands.
    void execute(int code, const std::vector<CmdOperand>& operands);

    bool noDisplay = false;         // the WATCH mark
    bool exWatchCapturing = false;  // the EX_WATCH mark switched output to capture

    struct OptionNode {
        const char* key;
        int kind;  // 1 number, 2 text, 0 neither
        int32_t number;
        const char* text;
    };
    std::vector<OptionNode> options;
    std::vector<int32_t> printValues;
    std::vector<StackEntry> eventConditions;
    std::vector<StackEntry> eventActions;

    // --- Scanner (exposed for tests) -----------------------------------------
    // Scans the next token of the prepared buffer: 1, or 0 after an illegal
    // character.
    int nextToken();
    int token() const { return m_token; }
    const StackEntry& tokenEntry() const { return m_tokenEntry; }
    const std::string& tokenText() const { return m_tokenText; }
    // Makes the buffer the line the scanner reads (without preparing it).
    void setBuffer(const std::string& buffer);
    const std::string& buffer() const { return m_buffer; }

private:
    int parseLoop();
    int performAction(uint32_t entry);
    int push(int state, int symbol, const StackEntry* value);
    // Whether the parser can take the token from here (a word is then the
    // keyword): its action in the current state, following reductions to
    // the state that shifts or accepts it.
    bool takesKeyword(int token) const;
    void reportIllegal();
    // The values of the token classes that carry one.
    void makeIdentifier(bool pageForm);
    void makeInteger();
    void makeCharacter();
    void makeString();
    void makeFloat();

    CommandInterpreter& m_interpreter;
    std::string m_buffer;
    std::size_t m_scan = 0;
    std::size_t m_tokenStart = 0;
    int m_token = TOKEN_END;
    StackEntry m_tokenEntry;
    std::string m_tokenText;

    std::array<StackEntry, kStackSize> m_stack;
    int m_depth = 0;
    int m_state = 0;
    bool m_stop = false;

    std::deque<std::string> m_texts;
};

}  // namespace velmora::cmdlang
