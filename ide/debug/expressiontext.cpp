// The value of a C expression as the print command writes it, classified
// for the windows that show it (watches, locals, data tips).
#include <algorithm>
#include <cctype>

#include "cmdinterpreter.h"
#include "debugger.h"

namespace {

bool containsNoCase(const std::string& text, const std::string& part, std::size_t& at) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (it == text.end()) return false;
    at = static_cast<std::size_t>(it - text.begin());
    return true;
}

}  // namespace

bool Debugger::evaluateExpressionText(const std::string& expression, std::string& text) {
    static const std::string kOptimizedOut = "Variable has been optimized out.";
    static const std::string kExpressionError = "expression error:";
    std::string answer;
    bool failed = false;
    // The print command's output is captured for the length of the line and
    // goes back to the Command page on every way out; an answer left from an
    // earlier line is no part of this one.
    setCommandOutputToWindow(false);
    clearCapturedCommandOutput();
    try {
        answer = interpretCommand("? " + expression);
    } catch (...) {
        failed = true;
    }
    setCommandOutputToWindow(true);
    if (failed) {
        text = "Unable to retrieve information.";
        return false;
    }
    std::size_t at = 0;
    if (answer.empty() || answer == "Symbol not defined") {
        text = "Not valid for current scope";
        return false;
    }
    if (answer == kOptimizedOut) {
        text = "Optimized out";
        return false;
    }
    if (answer == "Syntax error") {
        text = "Invalid syntax";
        return false;
    }
    if (containsNoCase(answer, kExpressionError, at)) {
        text = answer.substr(at + kExpressionError.size());
        return false;
    }
    text = answer;
    return true;
}
