// Single-line text macros of the command language.
//
// A line that begins with the word MACRO defines a macro, with an optional
// parameter list, whose body runs to the word ENDMAC on the same line; a
// later line that begins with a macro's name is replaced, before the parser
// sees it, by the body with the call's arguments put in for "/" and each
// parameter's name. The processor works on text only. The table holds 50
// macros, which live as long as their interpreter; a name is defined once.
#pragma once
#include <string>
#include <vector>

class CommandMacros {
public:
    static constexpr std::size_t kSlots = 50;

    // The line (at most 1535 characters): true when nothing is to be parsed
    // (a definition, also one that failed; a call whose arguments do not
    // fit, reported); false otherwise, with the line replaced by a macro
    // call's expansion (cut to 1535 characters).
    bool processMacroLine(std::string& line);

    std::size_t count() const { return m_macros.size(); }

private:
    struct Macro {
        std::string name;
        std::string body;
        std::vector<std::string> parameters;
    };

    void defineMacro(const std::string& text, std::size_t nameStart);
    const Macro* findMacro(const std::string& name) const;
    // False when the line names no macro; true with the expansion, or with
    // an empty line after a reported error.
    bool expandMacroCall(std::string& line) const;

    std::vector<Macro> m_macros;
};
