// The scanner: token classes and their values, escapes and trigraphs, the
// environment in file names, and characters outside the tables.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <random>

#include "cmdlang_test_util.h"
#include "cmdparser.h"
#include "softdouble.h"

using cmdlangtest::InterpreterTest;
using velmora::cmdlang::LineParse;
using Strings = std::vector<std::string>;

namespace {

class Lexer : public InterpreterTest {
protected:
    // The tokens of a line as the parser's first state sees them:
    // "IDENT x", "INT 31/15" (value/type word), "FLOAT x", "STRING x",
    // "KEY n", "PUNCT n", "EOL", "ILLEGAL".
    Strings scan(const std::string& text) {
        LineParse p(interp);
        p.setBuffer(text + "\r\n ");
        Strings out;
        for (int guard = 0; guard < 100; ++guard) {
            if (!p.nextToken()) {
                out.push_back("ILLEGAL");
                break;
            }
            const CmdValue& v = p.tokenEntry().value;
            switch (p.token()) {
                case velmora::cmdlang::TOKEN_END: return out;
                case velmora::cmdlang::TOKEN_EOL: out.push_back("EOL"); break;
                case velmora::cmdlang::TOKEN_IDENT: out.push_back("IDENT " + std::string(v.text)); break;
                case velmora::cmdlang::TOKEN_STRING: out.push_back("STRING " + std::string(v.text)); break;
                case velmora::cmdlang::TOKEN_FLOAT: out.push_back("FLOAT " + p.tokenText()); break;
                case velmora::cmdlang::TOKEN_INTEGER:
                    out.push_back(v.kind == CMDVALUE_NONE
                                      ? "INT error"
                                      : "INT " + std::to_string(v.word[0]) + "/" + std::to_string(v.type));
                    break;
                default: out.push_back((p.token() >= 264 ? "PUNCT " : "KEY ") + std::to_string(p.token()));
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(Lexer, TokenClasses) {
    const struct {
        const char* line;
        Strings tokens;
    } cases[] = {
        {"go", {"KEY 73", "EOL"}},
        {"GO", {"KEY 73", "EOL"}},
        {"%R0 $X _A1 %", {"IDENT %R0", "IDENT $X", "IDENT _A1", "IDENT %", "EOL"}},
        {"%=", {"PUNCT 300", "EOL"}},
        {"D3:4", {"IDENT D3:4", "EOL"}},
        {"D3:45", {"IDENT D3:4", "INT 5/4", "EOL"}},
        {"D34:5", {"IDENT D34", "PUNCT 266", "INT 5/4", "EOL"}},
        {"p1:2", {"IDENT p1:2", "EOL"}},
        {"0x1FUL", {"INT 31/15", "EOL"}},
        {"077 0 7u 7L 7lu", {"INT 63/4", "INT 0/4", "INT 7/14", "INT 7/5", "INT 7/15", "EOL"}},
        {"1FH 12h", {"INT 31/4", "INT 18/4", "EOL"}},
        {"4294967297", {"INT 1/4", "EOL"}},
        {"1E+5 1.5E3 5. 1.5L", {"FLOAT 1E+5", "FLOAT 1.5E3", "FLOAT 5.", "FLOAT 1.5L", "EOL"}},
        {"1.5F", {"FLOAT 1.5", "IDENT F", "EOL"}},
        {".5", {"PUNCT 273", "INT 5/4", "EOL"}},
        {"'A' 'AB' '\\n' '??=' '\\x41' '\\101'",
         {"INT 65/2", "INT 16706/2", "INT 10/2", "INT 35/2", "INT 65/2", "INT 65/2", "EOL"}},
        {"\"a\\\"b\" x", {"STRING a\\\"b", "IDENT x", "EOL"}},
        {"GO ; a remark", {"KEY 73", "EOL"}},
        {"GO ;remark\tx", {"KEY 73", "IDENT x", "EOL"}},
        {"@", {"KEY 10", "EOL"}},
        {"a<<=b>>=c|=d", {"IDENT a", "PUNCT 302", "IDENT b", "PUNCT 301", "IDENT c", "PUNCT 305", "IDENT d", "EOL"}},
        {"a&&b||c->d::f",
         {"IDENT a", "PUNCT 292", "IDENT b", "PUNCT 293", "IDENT c", "PUNCT 274", "IDENT d", "PUNCT 264", "IDENT f",
          "EOL"}},
        // Bytes above 127 are ordinary inside strings and comments only.
        {"\"\xE9t\xE9\" ; \xFF", {"STRING \xE9t\xE9", "EOL"}},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.line), c.tokens) << c.line;
}

TEST_F(Lexer, IllegalCharactersEndTheLine) {
    for (const char* line : {"GO {", "GO }", "GO \\", "GO `", "\xC3\xA9", "0x", "0xG", "a\rb", "a\nb"}) {
        const Strings tokens = scan(line);
        EXPECT_EQ(tokens.back(), "ILLEGAL") << line;
    }
    // An unterminated string ends at the CR; the LF is then illegal.
    EXPECT_EQ(scan("\"abc"), (Strings{"STRING abc", "ILLEGAL"}));
    EXPECT_EQ(command(), Strings(9 + 1, "ERROR -- Illegal Character"));
}

TEST_F(Lexer, IntegerTextsTheConversionHasNoRuleForReportTheError) {
    for (const char* line : {"1E5", "08", "12:34", "0x1FUU", "1LL", "1F", "0x1FH"}) {
        broker.clear();
        EXPECT_EQ(scan(line), (Strings{"INT error", "EOL"})) << line;
        EXPECT_EQ(command(), Strings{"INTCONST  - Unexpected character"}) << line;
        EXPECT_EQ(notice(), Strings{"INTCONST  - Unexpected character"}) << line;
    }
}

TEST_F(Lexer, FloatingConstantsAreSoftDoubles) {
    LineParse p(interp);
    p.setBuffer("1.5 2.5L\r\n ");
    ASSERT_TRUE(p.nextToken());
    SoftDouble expect;
    parseDecimalNumber("1.5", expect);
    EXPECT_EQ(p.tokenEntry().value.kind, CMDVALUE_FLOAT_CONSTANT);
    EXPECT_EQ(p.tokenEntry().value.word[0], expect.word[0]);
    EXPECT_EQ(p.tokenEntry().value.word[1], expect.word[1]);
    EXPECT_EQ(p.tokenEntry().value.type, 6u);
    ASSERT_TRUE(p.nextToken());
    EXPECT_EQ(p.tokenEntry().value.type, 7u);
}

TEST_F(Lexer, TokenTextsAreCutAt511Characters) {
    LineParse p(interp);
    p.setBuffer(std::string(600, 'a') + " b\r\n ");
    ASSERT_TRUE(p.nextToken());
    EXPECT_EQ(p.tokenText().size(), 511u);
    ASSERT_TRUE(p.nextToken());
    EXPECT_EQ(p.tokenText(), "b");
}

TEST(Escapes, SequencesAndTrigraphs) {
    using velmora::cmdlang::decodeEscapes;
    EXPECT_EQ(decodeEscapes("a\\tb\\\\c\\\"d\\'e\\?f"), "a\tb\\c\"d'e?f");
    EXPECT_EQ(decodeEscapes("\\a\\b\\f\\n\\r\\v"), "\a\b\f\n\r\v");
    EXPECT_EQ(decodeEscapes("\\101\\0612\\x41"), "A12A");  // at most three digits each
    EXPECT_EQ(decodeEscapes("\\x414"), "\x14");
    EXPECT_EQ(decodeEscapes("\\xg \\q"), "\\xg \\q");
    EXPECT_EQ(decodeEscapes("??! ??' ??( ??) ??- ??< ??= ??> ??/n ???"), "| ^ [ ] ~ { # } \n ???");
    EXPECT_EQ(decodeEscapes(std::string(600, 'x')).size(), 515u);
}

TEST(Escapes, FileNamesDecodeDoubledBackslashesAndTheEnvironment) {
    using velmora::cmdlang::unescapeStringValue;
    ::setenv("CMDLANG_TEST_DIR", "/tmp/cmd", 1);
    EXPECT_EQ(unescapeStringValue("%cmdlang_test_dir%\\\\log.txt"), "/tmp/cmd\\log.txt");
    EXPECT_EQ(unescapeStringValue("c:\\dir\\file"), "c:\\dir\\file");  // single backslashes stay
    EXPECT_EQ(unescapeStringValue("%CMDLANG_NOT_SET%x"), "%CMDLANG_NOT_SET%x");
    EXPECT_EQ(unescapeStringValue("%%x"), "%%x");
    EXPECT_EQ(unescapeStringValue("100%"), "100%");
}

// Independent of the scanner's own rules: random integer constants in the
// three bases with C's suffixes read as the host's strtoull reads them
// (the low 32 bits), with the type C's suffix rules give.
TEST_F(Lexer, RandomIntegerConstantsAgreeWithTheHost) {
    std::mt19937_64 random(20240611);
    const char* const suffixes[] = {"", "u", "U", "l", "L", "ul", "lu", "UL", "LU", "uL", "Lu"};
    for (int i = 0; i < 3000; ++i) {
        const int width = static_cast<int>(random() % 41);  // values up to 2^40 wrap
        const unsigned long long value = width == 0 ? 0 : random() >> (64 - width);
        char digits[64];
        switch (random() % 4) {
            case 0: std::snprintf(digits, sizeof digits, "%llu", value); break;
            case 1: std::snprintf(digits, sizeof digits, "0%llo", value); break;
            case 2: std::snprintf(digits, sizeof digits, "0x%llx", value); break;
            default: std::snprintf(digits, sizeof digits, "0X%llX", value); break;
        }
        const std::string suffix = suffixes[random() % std::size(suffixes)];
        const std::string text = digits + suffix;
        const unsigned long long host = std::strtoull(digits, nullptr, 0);
        const bool isUnsigned = suffix.find_first_of("uU") != std::string::npos;
        const bool isLong = suffix.find_first_of("lL") != std::string::npos;
        const uint32_t type = isUnsigned ? (isLong ? 15 : 14) : (isLong ? 5 : 4);
        EXPECT_EQ(scan(text),
                  (Strings{"INT " + std::to_string(static_cast<uint32_t>(host)) + "/" + std::to_string(type), "EOL"}))
            << text;
    }
}
