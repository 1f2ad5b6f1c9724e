// A stand-in for the command language's evaluator in the debugger's tests:
// the print command answers each expression with a text the test gives, in
// the one-line shapes the printer writes ("&D#FFA000 *000002 ", "{ .a=*01 } ",
// ...). Identifiers, members, elements and dereferences are put together
// into the expression's text, which picks the answer; every expression asked
// for is kept with the evaluation scope it was asked in.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cmdinterpreter.h"
#include "debugcontext.h"

namespace debugtest {

class PrintRecorder {
public:
    struct Asked {
        std::string expression, pcText, framePointerText;
    };

    PrintRecorder() {
        CommandOperations ops;
        ops.lookupIdentifier = [](CmdValue& result, const char* name) {
            result.kind = CMDVALUE_SYMBOL;
            result.text = name;
        };
        ops.evaluateExpression = [](CmdValue& result, int op, CmdValue* a, CmdValue* b, CmdValue*) {
            auto text = [](const CmdValue* v) -> std::string {
                if (!v) return std::string();
                if (v->kind == CMDVALUE_INTEGER_CONSTANT) return std::to_string(v->intValue());
                return v->text ? v->text : "";
            };
            std::string left = text(a), joined;
            switch (op) {
                case 0: joined = left + "[" + text(b) + "]"; break;
                case 2:
                case 3:
                    if (!left.empty() && left[0] == '*') left = "(" + left + ")";
                    joined = left + (op == 2 ? "." : "->") + text(b);
                    break;
                case 4: joined = "*" + left; break;
                default: joined = left + "?" + std::to_string(op); break;
            }
            result.kind = CMDVALUE_SYMBOL;
            result.text = trackTempString(joined);
        };
        ops.printValue = [this](CmdValue& v, int, int radix, const CmdValue&, int, int mode) {
            const std::string expression = v.text ? v.text : "";
            Asked asked{expression, std::string(), std::string()};
            {
                DebugContextRef context;
                context->getContext(asked.pcText, asked.framePointerText);
            }
            this->asked.push_back(asked);
            radixes.push_back(radix);
            if (mode != 5) return;
            std::string answer = "Symbol not defined";
            if (answerFor) answer = answerFor(asked);
            else if (auto it = answers.find(expression); it != answers.end()) answer = it->second;
            CommandInterpreter::current().appendCommandOutput(true, "%s", answer.c_str());
        };
        CommandInterpreter::process().setOperations(ops);
    }
    ~PrintRecorder() { CommandInterpreter::process().setOperations(CommandOperations()); }
    PrintRecorder(const PrintRecorder&) = delete;
    PrintRecorder& operator=(const PrintRecorder&) = delete;

    std::vector<std::string> expressions() const {
        std::vector<std::string> out;
        for (const Asked& a : asked) out.push_back(a.expression);
        return out;
    }

    // The answer of each expression; answerFor, when set, answers instead
    // (for answers that depend on the scope).
    std::map<std::string, std::string> answers;
    std::function<std::string(const Asked&)> answerFor;
    std::vector<Asked> asked;
    std::vector<int> radixes;
};

}  // namespace debugtest
