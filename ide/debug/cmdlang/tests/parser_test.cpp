// The parser engine: the line structure, the stack's depth, errors and
// where they stop a line, and the keyword test.
#include <gtest/gtest.h>

#include <set>

#include "cmd_grammar.h"
#include "cmdlang_test_util.h"
#include "cmdparser.h"

using cmdlangtest::InterpreterTest;
using Strings = std::vector<std::string>;

namespace {

class Parser : public InterpreterTest {};

// For two pairs this gives E ((x)).
std::string nested(int pairs) { return "E " + std::string(pairs, '(') + "x" + std::string(pairs, ')'); }

}  // namespace

TEST_F(Parser, CommandsOfALineRunLeftToRight) {
    run("GO :: STOP");
    EXPECT_EQ(recorder.calls, (Strings{"exec 6()", "exec 84()"}));
    recorder.calls.clear();
    // A syntax error in the second leaves the effects of the first.
    run("GO :: STEP 5 6");
    EXPECT_EQ(recorder.calls, Strings{"exec 6()"}) << "the tables find the error before STEP 5 is reduced";
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"});
}

TEST_F(Parser, ACommandRunsOnlyAfterTheTokenThatFollowsItScanned) {
    // The parser needs the next token before it can reduce GO and run it. The brace cannot be
    // scanned, so the command before it never runs.
    run("GO {");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(command(), Strings{"ERROR -- Illegal Character"});
}

TEST_F(Parser, LinesWithoutACommandAreSyntaxErrors) {
    for (const char* line : {"", "   ", ":: GO", "GO ::", "GO :: :: STOP", "ENDMAC"}) {
        broker.clear();
        recorder.calls.clear();
        run(line);
        EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"}) << '"' << line << '"';
        // The rfind call tests whether the line starts with GO. Those lines run their first GO,
        // because the :: after it is a valid token, and the error comes later. The others run
        // nothing.
        EXPECT_EQ(recorder.calls, Strings(std::string(line).rfind("GO", 0) == 0 ? 1 : 0, "exec 6()")) << line;
    }
}

TEST_F(Parser, FortySixNestedPairsFitFortySevenOverflow) {
    run(nested(46));
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], "lookup x");
    EXPECT_TRUE(command().empty());
    recorder.calls.clear();
    run(nested(47));
    EXPECT_EQ(command(), Strings{"ERROR -- Stack overflow"});
    // The lookup shows that the opening parentheses and x still fitted; the stack overflows after
    // that, before the whole expression is reduced.
    EXPECT_EQ(recorder.calls, Strings{"lookup x"}) << "nothing is displayed";
}

TEST_F(Parser, AnOperandErrorEndsTheLineWithoutAFurtherMessage) {
    // The lookup of nope fails. The first E has already been displayed by then, and the GO after
    // the failed operand must not run.
    recorder.undefined = {"nope"};
    run("E x :: E nope :: GO");
    EXPECT_EQ(recorder.calls, (Strings{"lookup x", "print 'x' type 0 radix 16 count 0 depth 0 mode 0", "lookup nope"}));
    EXPECT_TRUE(command().empty());
}

TEST_F(Parser, AnEmptyEntryReportsTheCommandUnsupportedAndEndsTheLine) {
    // An empty set of operations leaves no entry to call. The line has to end at the first such
    // entry, as a further message from GO would break the comparison.
    interp.setOperations(CommandOperations{});
    run("BUILD :: GO");
    EXPECT_EQ(command(), Strings{"The command entered is not supported by this software."});
    EXPECT_TRUE(notice().empty());
    broker.clear();
    run("SHOW PROFILE :: GO");
    EXPECT_EQ(command(), (Strings{"Invalid case defined in INTERP.", "Invalid case defined in INTERP."}));
    EXPECT_EQ(notice(), (Strings{"Invalid case defined in INTERP.", "Invalid case defined in INTERP."}));
    broker.clear();
    run("E x :: GO");
    EXPECT_EQ(command(), Strings{"The command entered is not supported by this software."});
}

TEST_F(Parser, AWordIsAKeywordOnlyWhereTheGrammarTakesIt) {
    // The same word is read both ways: ALL is a name after E but a keyword after CLEAR, and STOP
    // names the breakpoint after BP. A word taken as a name keeps the case it was typed in.
    run("E ALL :: CLEAR ALL :: E clear :: BP STOP :: E e");
    EXPECT_EQ(recorder.calls,
              (Strings{"lookup ALL", "print 'ALL' type 0 radix 16 count 0 depth 0 mode 0", "exec 37()", "lookup clear",
                       "print 'clear' type 0 radix 16 count 0 depth 0 mode 0", "exec 49(\"STOP\", 0, null, null, 0)",
                       "lookup e", "print 'e' type 0 radix 16 count 0 depth 0 mode 0"}));
}

TEST(Keywords, TheTableAndTheGrammarAgree) {
    const auto& table = velmora::cmdlang::keywordTable();
    ASSERT_EQ(table.size(), 302u);
    EXPECT_STREQ(table.front().word, "AND");
    EXPECT_STREQ(table.back().word, "WRITE");
    std::set<int> tokens;
    for (const auto& k : table) {
        // Several spellings can share a token, as examine and Ex both give 55, so the 302 words
        // come down to 254 tokens.
        tokens.insert(k.token);
        EXPECT_NE(velmora::cmdlang::grammar::kTables.terminal_name(k.token), nullptr) << k.word;
        EXPECT_LT(k.token, 262) << k.word;
    }
    EXPECT_EQ(tokens.size(), 254u);
    EXPECT_EQ(velmora::cmdlang::findKeyword("examine")->token, 55);
    EXPECT_EQ(velmora::cmdlang::findKeyword("Ex")->token, 55);
    // A keyword must be given in one of its listed spellings; a mere beginning of one finds
    // nothing and gives null.
    EXPECT_EQ(velmora::cmdlang::findKeyword("exa"), nullptr);
    for (const auto& p : velmora::cmdlang::punctuationTable())
        EXPECT_NE(velmora::cmdlang::grammar::kTables.terminal_name(p.token), nullptr) << p.text;
    EXPECT_EQ(velmora::cmdlang::grammar::kTables.num_terminals, 310);
}
