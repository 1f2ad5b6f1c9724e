// The macro processor: definitions and calls, on the line's text.
#include "cmdmacros.h"

#include <cctype>

#include "cmdoutput.h"

namespace {

// Turns one command line into nothing, into a macro's body with the arguments filled in, or leaves
// it alone. processMacroLine sorts the line by its first word: a definition goes to defineMacro,
// which checks it and adds it to m_macros, while a line that starts with a letter or underscore
// goes to expandMacroCall, which looks that word up in the same table. A macro therefore has to be
// defined before the line that calls it. Errors go to the user through commandPrintf, and inside a
// call an emptied line is the sign that one was reported.
constexpr std::size_t kLineLimit = 1535;

bool isAny(char c, const char* set) {
    for (; *set; ++set)
        if (c == *set) return true;
    return false;
}

bool startsWithNoCase(const std::string& s, std::size_t at, const char* word) {
    for (std::size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size()) return false;
        // Only the line's character is upper-cased, so the word passed in must already be in
        // capitals. The cast keeps characters above 127 from reaching toupper as negative values,
        // which is undefined.
        if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    }
    return true;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The line ends here: nothing but blanks and line ends follow.
bool endsAt(const std::string& s, std::size_t at) {
    for (; at < s.size(); ++at)
        if (!isAny(s[at], " \t\r\n")) return false;
    return true;
}

enum LineClass { OTHER = 0, DEFINITION = 1, END_OF_MACRO = 2, NAME = 3 };

// Skips leading blanks and commas, the same set expandMacroCall skips, and hands back where the
// first word starts. The order of the tests matters: MACRO and ENDMAC also begin with a letter and
// would otherwise come out as NAME.
LineClass classify(const std::string& line, std::size_t& wordStart) {
    std::size_t i = 0;
    while (i < line.size() && isAny(line[i], " \t,")) ++i;
    wordStart = i;
    if (startsWithNoCase(line, i, "MACRO")) return DEFINITION;
    if (startsWithNoCase(line, i, "ENDMAC")) return END_OF_MACRO;
    if (i < line.size() && (std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_')) return NAME;
    return OTHER;
}

}  // namespace

bool CommandMacros::processMacroLine(std::string& line) {
    std::size_t start = 0;
    switch (classify(line, start)) {
        case DEFINITION: {
            // The 5 is the length of "MACRO"; the blanks after it are skipped so that defineMacro
            // starts right on the name.
            std::size_t i = start + 5;
            while (i < line.size() && isAny(line[i], " \t")) ++i;
            defineMacro(line, i);
            return true;
        }
        case NAME: {
            // The expansion is made on a copy, so after a refused call the caller's line still
            // holds what the user typed.
            std::string expansion = line;
            if (!expandMacroCall(expansion)) return false;
            if (expansion.empty()) return true;  // the call was refused and reported
            line = expansion;                    // (one beyond the line buffer is refused by the interpreter)
            return false;
        }
        default: return false;
    }
}

void CommandMacros::defineMacro(const std::string& text, std::size_t nameStart) {
    std::size_t i = nameStart;
    while (i < text.size() && !isAny(text[i], " \t(")) ++i;
    const std::string name = text.substr(nameStart, i - nameStart);
    // The name is tested before the rest is read, so a second definition is reported as a
    // duplicate even if its body is malformed. The first definition stays in force.
    if (findMacro(name)) {
        commandPrintf(COMMAND_ERROR, "Symbol \"%s\" already defined", name.c_str());
        return;
    }
    Macro macro;
    macro.name = name;
    std::size_t bodyStart;
    if (i < text.size() && text[i] == '(') {
        std::size_t p = i + 1;
        for (;;) {
            std::size_t d = p;
            while (d < text.size() && !isAny(text[d], " \t\r,)")) ++d;
            if (d >= text.size()) {
                commandPrintf(COMMAND_ERROR, "MACRO %s missing )", name.c_str());
                return;
            }
            // With "(a,b)" the first pass stores "a" and moves p past the comma, the second stores
            // "b" and leaves p just after the ")", where the body starts.
            macro.parameters.push_back(text.substr(p, d - p));
            p = d + 1;
            if (text[d] == ')') break;
        }
        bodyStart = p;
    } else {
        bodyStart = i;
        while (bodyStart < text.size() && !isAny(text[bodyStart], " \t\r")) ++bodyStart;
    }
    const std::string rest = bodyStart < text.size() ? text.substr(bodyStart) : std::string();
    std::size_t end = rest.find("ENDMAC");
    if (end == std::string::npos) end = rest.find("endmac");
    if (end == std::string::npos) {
        commandPrintf(COMMAND_ERROR, "MACRO %s missing ENDMAC", name.c_str());
        return;
    }
    // The body keeps its surrounding blanks: "MACRO go RUN ENDMAC" stores " RUN " under the name
    // "go". Text after ENDMAC is not kept.
    macro.body = rest.substr(0, end);
    // A full table drops the definition without a word.
    if (m_macros.size() >= kSlots) return;
    m_macros.push_back(std::move(macro));
}

// The pointer leads into m_macros and holds only until the next definition, since push_back may
// move the elements.
const CommandMacros::Macro* CommandMacros::findMacro(const std::string& name) const {
    for (const Macro& m : m_macros)
        if (equalsNoCase(m.name, name)) return &m;
    return nullptr;
}

bool CommandMacros::expandMacroCall(std::string& line) const {
    std::size_t start = 0;
    while (start < line.size() && isAny(line[start], " \t,")) ++start;
    std::size_t p = start;
    while (p < line.size() && !isAny(line[p], " \t\r,(")) ++p;
    const Macro* macro = findMacro(line.substr(start, p - start));
    if (!macro) return false;
    const char* name = macro->name.c_str();
    // Empties the line as the mark of a refused call and returns true, so that each check below
    // can report and leave in one statement.
    auto refuse = [&line](const char* format, const char* macroName) {
        commandPrintf(COMMAND_ERROR, format, macroName);
        line.clear();
        return true;
    };

    std::vector<std::string> arguments;
    if (macro->parameters.empty()) {
        if (!endsAt(line, p)) return refuse("No arguments required for macro \"%s\"", name);
        // This body cannot be empty, because without a parameter list it begins with the blank
        // that ended the name. It is therefore not mistaken for a refused call.
        line = macro->body;
        return true;
    }
    if (endsAt(line, p)) return refuse("Too few arguments for macro \"%s\"", name);
    // Reading line[p] is in range because endsAt has just found something other than blanks at or
    // after p. The parenthesis must follow the name directly, without a blank.
    if (line[p] != '(') return refuse("Argument list syntax error for macro \"%s\"", name);
    ++p;
    for (;;) {
        std::size_t d = p;
        while (d < line.size() && line[d] != ',' && line[d] != ')') ++d;
        if (d >= line.size()) return refuse("Too few arguements for macro \"%s\"", name);
        std::string argument = line.substr(p, d - p);
        // An argument left out counts as a single blank: "f(,2)" gives " " and "2", which
        // satisfies two parameters.
        if (argument.empty()) argument = " ";
        arguments.push_back(argument);
        if (arguments.size() > macro->parameters.size()) return refuse("Too many arguments for macro \"%s\"", name);
        p = d + 1;
        if (line[d] == ')') break;
    }
    if (arguments.size() < macro->parameters.size()) return refuse("Too few arguments for macro \"%s\"", name);

    std::string expansion = macro->body;
    for (std::size_t k = 0; k < macro->parameters.size(); ++k) {
        // References are matched with exact case, unlike macro names. With parameter "n", the body
        // "WAIT /n" called with 500 becomes "WAIT 500".
        const std::string reference = "/" + macro->parameters[k];
        std::size_t at = 0;
        while ((at = expansion.find(reference, at)) != std::string::npos) {
            expansion.replace(at, reference.size(), arguments[k]);
            // Stepping past the inserted text keeps an argument that contains its own reference
            // from being replaced again without end.
            at += arguments[k].size();
            if (expansion.size() > 2 * kLineLimit) break;  // bounded: such a line is refused anyway
        }
    }
    // An empty result would read as a refused call in processMacroLine, so a blank stands in for
    // it.
    if (expansion.empty()) expansion = " ";
    line = expansion;
    return true;
}
