// The classified answer of the print command for an expression, with a
// recorder in the command language's place of the evaluator.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "cmdinterpreter.h"
#include "debugger.h"

namespace {

class ExpressionText : public ::testing::Test {
protected:
    void SetUp() override {
        CommandOperations ops;
        ops.lookupIdentifier = [](CmdValue& result, const char* name) {
            result.kind = CMDVALUE_SYMBOL;
            result.text = name;
        };
        // The captured one-line layout of the print command's value, or a
        // message, as the evaluator gives them.
        ops.printValue = [this](CmdValue& v, int, int, const CmdValue&, int, int mode) {
            const std::string name = v.text ? v.text : "";
            if (name == "boom") throw std::runtime_error("target gone");
            if (mode != 5) return;
            auto it = answers.find(name);
            CommandInterpreter::current().appendCommandOutput(true, "%s",
                                                              it == answers.end() ? "" : it->second.c_str());
        };
        CommandInterpreter::process().setOperations(ops);
    }
    void TearDown() override {
        CommandInterpreter::process().setOperations(CommandOperations());
        Debugger::destroyInstance();
    }
    std::pair<bool, std::string> evaluate(const std::string& expression) {
        std::string text = "unset";
        const bool ok = Debugger::instance().evaluateExpressionText(expression, text);
        return {ok, text};
    }
    std::map<std::string, std::string> answers;
};

}  // namespace

TEST_F(ExpressionText, TheAnswersAndTheirClasses) {
    answers = {{"x", "&D#FFA000*00001F "},
               {"unknown", "Symbol not defined"},
               {"gone", "Variable has been optimized out."},
               {"bad", "Expression Error: no member named q"},
               {"worse", "while reading: EXPRESSION ERROR:x"}};
    using R = std::pair<bool, std::string>;
    EXPECT_EQ(evaluate("x"), R(true, "&D#FFA000*00001F "));
    EXPECT_EQ(evaluate("unknown"), R(false, "Not valid for current scope"));
    EXPECT_EQ(evaluate("silent"), R(false, "Not valid for current scope"));
    EXPECT_EQ(evaluate("gone"), R(false, "Optimized out"));
    EXPECT_EQ(evaluate("bad"), R(false, " no member named q"));
    EXPECT_EQ(evaluate("worse"), R(false, "x"));
    // What does not parse is the interpreter's own answer.
    EXPECT_EQ(evaluate("x +"), R(false, "Invalid syntax"));
    // The output is back on the Command page after every answer.
    EXPECT_TRUE(CommandInterpreter::process().isCommandOutputToWindow());
}

TEST_F(ExpressionText, AFailingCommandLeavesTheOutputOnTheCommandPage) {
    EXPECT_EQ(evaluate("boom"), std::make_pair(false, std::string("Unable to retrieve information.")));
    EXPECT_TRUE(CommandInterpreter::process().isCommandOutputToWindow());
}
