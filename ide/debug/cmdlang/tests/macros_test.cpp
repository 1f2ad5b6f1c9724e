// Macros: definitions, calls with and without parameters, and every refusal.
#include <gtest/gtest.h>

#include "cmdlang_test_util.h"
#include "cmdmacros.h"

using cmdlangtest::InterpreterTest;
using Strings = std::vector<std::string>;

namespace {

class Macros : public InterpreterTest {};

}  // namespace

TEST_F(Macros, ABodyRunsToEndmacWithItsBlanks) {
    run("MACRO hi PRINT \"hello\" ENDMAC");
    EXPECT_TRUE(command().empty());
    EXPECT_TRUE(recorder.calls.empty());
    run("hi");
    EXPECT_EQ(command(), Strings{"hello"});
    // The body is the text between the name and ENDMAC.
    std::string line = "hi";
    // The expansion replaces the caller's string in place. The result is false although the line
    // was expanded, so it does not tell whether a macro was found.
    EXPECT_FALSE(interp.macros().processMacroLine(line));
    EXPECT_EQ(line, " PRINT \"hello\" ");
}

TEST_F(Macros, ParametersAreReplacedInDefinitionOrder) {
    run("MACRO m(a,b) SET x = /a + /b ENDMAC");
    std::string line = "m(1,2)";
    EXPECT_FALSE(interp.macros().processMacroLine(line));
    EXPECT_EQ(line, " SET x = 1 + 2 ");
    run("m(1,2)");
    EXPECT_EQ(recorder.calls, (Strings{"lookup x", "eval 13", "eval 27"}));
    // Arguments keep their blanks; an empty one is a blank; text after ")" is dropped.
    line = "m( 3 ,) GO";
    // The first argument is 3 with a blank on each side and the second is empty. With the blanks
    // of the body around them, two blanks follow the equals sign and three follow the plus.
    interp.macros().processMacroLine(line);
    EXPECT_EQ(line, " SET x =  3  +   ");
    run("MACRO lower(v) print \"/v\" endmac");
    run("lower(ok)");
    EXPECT_EQ(command(), Strings{"ok"});
}

TEST_F(Macros, CallsThatDoNotFitAreRefusedAndRunNothing) {
    run("MACRO m(a,b) GO ENDMAC");
    run("MACRO n(a, b) GO ENDMAC");  // three parameters: a, an empty name and b
    run("MACRO z GO ENDMAC");
    // A blank between the name and the parenthesis is refused, not skipped, and a macro without
    // parameters takes no text after its name, with or without parentheses.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"m(1,2,3)", "Too many arguments for macro \"m\""},        {"m(1)", "Too few arguments for macro \"m\""},
        {"m(1,2", "Too few arguements for macro \"m\""},           {"m", "Too few arguments for macro \"m\""},
        {"m (1,2)", "Argument list syntax error for macro \"m\""}, {"n(1,2)", "Too few arguments for macro \"n\""},
        {"z 1", "No arguments required for macro \"z\""},          {"z(1)", "No arguments required for macro \"z\""},
    };
    for (const auto& c : cases) {
        broker.clear();
        run(c.line);
        EXPECT_EQ(command(), Strings{c.message}) << c.line;
        EXPECT_EQ(notice(), Strings{c.message}) << c.line;
    }
    // The recorder is not cleared in the loop, so this one check covers the eight refused calls
    // together.
    EXPECT_TRUE(recorder.calls.empty());
    run("n(1,2,3)");
    run("z");
    EXPECT_EQ(recorder.calls, (Strings{"exec 6()", "exec 6()"}));
}

TEST_F(Macros, DefinitionsAndTheirRefusals) {
    run("MACRO GO STEP ENDMAC");
    // Macro names match without regard to case: go finds the macro GO here, and the later
    // definition of Go counts as a duplicate. The recorded step shows that macros are looked up
    // before commands.
    run("go");
    EXPECT_EQ(recorder.calls, Strings{"exec 9(1)"}) << "a macro named GO runs instead of the command";
    run("MACRO Go STOP ENDMAC");
    EXPECT_EQ(command(), Strings{"Symbol \"Go\" already defined"});
    broker.clear();
    run("MACRO open GO");
    EXPECT_EQ(command(), Strings{"MACRO open missing ENDMAC"});
    broker.clear();
    run("MACRO p(a,b GO ENDMAC");
    EXPECT_EQ(command(), Strings{"MACRO p missing )"});
    broker.clear();
    // Without a MACRO before it the word reaches the parser, which gives its general error and not
    // a macro message.
    run("ENDMAC");
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"});
}

TEST_F(Macros, TheFiftyFirstDefinitionIsDropped) {
    // The names run from m0 to m50, one more than the table holds. The last is dropped without a
    // message, so the loss shows only when m50 is called and reaches the parser as a plain word.
    for (int i = 0; i < 51; ++i) run("MACRO m" + std::to_string(i) + " GO ENDMAC");
    EXPECT_EQ(interp.macros().count(), 50u);
    EXPECT_TRUE(command().empty());
    run("m50");
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"}) << "m50 is an identifier";
}

TEST_F(Macros, AnExpansionBeyondTheLineLimitIsRefused) {
    run("MACRO big(a) PRINT \"/a/a/a/a/a/a/a/a\" ENDMAC");
    // The expansion is bounded while it is made, and the line it makes is
    // longer than a line may be.
    std::string line = "big(" + std::string(400, 'x') + ")";
    EXPECT_FALSE(interp.macros().processMacroLine(line));
    EXPECT_GT(line.size(), 1535u);
    EXPECT_LE(line.size(), 2 * 1535u + 400u);
    broker.clear();
    // Expanding the line does not refuse it; the refusal comes when the interpreter runs the line
    // and tests the expanded length.
    run("big(" + std::string(400, 'x') + ")");
    EXPECT_EQ(command(), Strings{"Command line too long after macro expansion: a line holds at most 1535 characters"});
}
