// The interpreter's entry: null text, "@", echo, comments, the query radix
// words, captured and window output of errors, the line limit, nested lines
// and the abort request.
#include <gtest/gtest.h>

#include "cmdlang_test_util.h"
#include "cmdoutput.h"

using cmdlangtest::InterpreterTest;
using Strings = std::vector<std::string>;

namespace {

class Entry : public InterpreterTest {};

}  // namespace

// With window output off a query's result is captured and handed back by the call. A null line
// must leave that captured text as it was, even after window output is switched on again. The
// recorder is cleared in between because the query itself recorded a lookup.
TEST_F(Entry, NullTextRunsNothingAndReturnsTheLastCapturedText) {
    interp.setCommandOutputToWindow(false);
    EXPECT_EQ(run("? x"), "&C#000010*000000 ");
    interp.setCommandOutputToWindow(true);
    recorder.calls.clear();
    EXPECT_EQ(interp.interpretCommand(nullptr), "&C#000010*000000 ");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Entry, EchoDropsAnAtSignAndShowsAPercentOnce) {
    interp.setCommandEcho(true);
    run("@GO");
    EXPECT_EQ(recorder.calls, Strings{"exec 6()"});
    EXPECT_TRUE(command().empty()) << "no echo of the @ line";
    // The text passes through formatting twice, once for the echo and once for PRINT. With no
    // items after the string, the percent sign and the letter after it stay as they are.
    run("PRINT \"100% done\"");
    // The echo of the line, then the text the command prints.
    EXPECT_EQ(command(), (Strings{"PRINT \"100% done\"", "100% done"}));
}

TEST_F(Entry, CommentLinesDoNothing) {
    interp.setCommandOutputToWindow(false);
    run("? x");
    recorder.calls.clear();
    // Blanks or a tab may stand before the semicolon. The line still returns the text captured by
    // the earlier query, so a comment does not reset it.
    EXPECT_EQ(run("   ; GO"), "&C#000010*000000 ");
    EXPECT_EQ(run("\t;"), "&C#000010*000000 ");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(command().empty());
}

TEST_F(Entry, QueryWithARadixWordConvertsTheNumberAfterTheLastStar) {
    interp.setCommandOutputToWindow(false);
    EXPECT_EQ(run("? dec 0x1F"), "31");
    EXPECT_EQ(run("?hex 0x1F"), "1F");
    // The decimal form is signed: all 32 bits set reads as -1, not 4294967295.
    EXPECT_EQ(run("? DEC 0xFFFFFFFF"), "-1");
    // The word alone is an identifier named hex.
    recorder.calls.clear();
    EXPECT_EQ(run("? hex"), "&C#000010*000000 ");
    EXPECT_EQ(recorder.calls.front(), "lookup hex");
}

TEST_F(Entry, SyntaxErrorsAreCapturedOrPosted) {
    interp.setCommandOutputToWindow(false);
    EXPECT_EQ(run("GO 5"), "Syntax error");
    EXPECT_TRUE(command().empty());
    interp.setCommandOutputToWindow(true);
    run("GO 5");
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"});
    // The count rises for the captured error as well as for the posted one, hence 2.
    EXPECT_EQ(interp.parseErrorCount(), 2u);
}

TEST_F(Entry, ALineBeyond1535CharactersIsRefusedWhole) {
    const std::string refused = "Command line too long: a line holds at most 1535 characters";
    // The 8 taken off are the seven characters of PRINT, blank and quote, plus the closing quote,
    // so 1992 x's make a line of exactly 2000.
    const std::string line = "PRINT \"" + std::string(2000 - 8, 'x') + "\"";
    ASSERT_EQ(line.size(), 2000u);
    run(line);
    EXPECT_EQ(command(), Strings{refused});
    EXPECT_EQ(notice(), Strings{refused});
    // 1535 characters run, 1536 do not.
    broker.clear();
    run("GO" + std::string(1533, ' '));
    EXPECT_EQ(recorder.calls, Strings{"exec 6()"});
    EXPECT_TRUE(command().empty());
    recorder.calls.clear();
    // The trailing 5 would be a syntax error if the line were parsed. The refusal in its place
    // shows that the length is tested first.
    run("GO" + std::string(1533, ' ') + "5");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(command(), Strings{refused});
    // So does the line a macro call expands to.
    broker.clear();
    run("MACRO m(a) PRINT \"/a/a\" ENDMAC");
    // The typed line has 703 characters. The body puts in the argument twice, 1400 characters, and
    // adds 10 of its own.
    run("m(" + std::string(700, 'y') + ")");
    ASSERT_EQ(command().size(), 1u);
    EXPECT_EQ(command()[0].substr(0, 100), std::string(100, 'y')) << "the expansion of 1410 characters runs";
    broker.clear();
    // Here the typed line of 1003 characters is within the limit, but its expansion to 2010 is
    // not, so the length is tested again after the macro is expanded.
    run("m(" + std::string(1000, 'y') + ")");
    EXPECT_EQ(command(), Strings{"Command line too long after macro expansion: a line holds at most 1535 characters"});
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Entry, WhileABatchFileRunsAnErrorShowsItsLine) {
    // Entering and leaving must be paired. In between, an error is preceded by the whole line,
    // remark included; after leaving, the error stands alone again.
    interp.enterBatchFile();
    run("GO 5 ; a remark");
    interp.leaveBatchFile();
    EXPECT_EQ(command(), (Strings{"GO 5 ; a remark", "ERROR -- Syntax Error"}));
    broker.clear();
    run("GO 5");
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"});
}

TEST_F(Entry, TheAbortRequestStopsTheLineBeforeItsFirstAction) {
    // The request is not used up by the line it stops. It holds for the next line too, also one
    // that comes from the UI, until it is cleared.
    interp.requestCommandAbort();
    run("GO");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(interp.runCommandFromUi("GO"), 0);
    EXPECT_TRUE(recorder.calls.empty());
    interp.clearCommandAbort();
    run("GO");
    EXPECT_EQ(recorder.calls, Strings{"exec 6()"});
}

TEST_F(Entry, ALineRunFromAnActionParsesInItsOwnContext) {
    CommandOperations ops = recorder.operations();
    ops.runChosenCommand = [this](CmdValue& condition, const char* thenText, const char* elseText) {
        // This calls the interpreter again while the outer line is still being parsed. The inner
        // line needs its own parse state, or the PRINT and STOP that follow in the outer line
        // would be lost.
        interp.interpretCommand(condition.word[0] ? thenText : elseText);
    };
    interp.setOperations(ops);
    run("IF 1 \"STEP 5\" ELSE \"GO\" :: PRINT \"after\" :: STOP");
    EXPECT_EQ(recorder.calls, (Strings{"exec 9(rec 5)", "exec 84()"}));
    EXPECT_EQ(command(), Strings{"after"});
    EXPECT_FALSE(interp.isCommandExecuting());
}

TEST_F(Entry, TheFreeFunctionsReachTheInterpreterRunningTheLine) {
    CommandOperations ops = recorder.operations();
    ops.cmdBuild = [this] {
        EXPECT_EQ(&CommandInterpreter::current(), &interp);
        EXPECT_TRUE(isCommandExecuting());
        setDefaultRadix(10);
    };
    interp.setOperations(ops);
    run("BUILD");
    EXPECT_EQ(interp.defaultRadix(), 10);
    // The current interpreter is set for the length of the line and put back afterwards, so free
    // functions reach this one only from inside an action.
    EXPECT_NE(&CommandInterpreter::current(), &interp);
}

TEST_F(Entry, ALineThatKeepsRunningItselfIsStopped) {
    CommandOperations ops = recorder.operations();
    ops.runChosenCommand = [this](CmdValue&, const char* thenText, const char*) { interp.interpretCommand(thenText); };
    interp.setOperations(ops);
    // The body runs the macro's own name, so each level starts another. The depth limit ends this
    // with one message, not one per level, and the depth must unwind for the later PRINT to work.
    run("MACRO again IF 1 \"again\" ENDMAC");
    run("again");
    EXPECT_EQ(command(), Strings{"Command lines nested too deeply"});
    EXPECT_EQ(notice(), Strings{"Command lines nested too deeply"});
    broker.clear();
    run("PRINT \"fine\"");
    EXPECT_EQ(command(), Strings{"fine"});
}
