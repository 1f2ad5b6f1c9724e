// Tool switches, build file names and the line layout of switch texts.
#include "switches.h"

#include <atomic>

#include "debugdata.h"
#include "fileregistry.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "files.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Turns a project's tool options into command-line switch text, derives output file names, and
// wraps switch text into lines of limited width. The compiler and assembler builders set this flag
// through a guard, then walk each tool's options; the path options read the flag much deeper down,
// so it need not travel through every call. The compiler text nests the assembler text in one
// quoted switch, and the line writer later takes that switch apart again.
std::atomic<bool> g_makefileForm{false};

bool isPathOption(const std::string& name) { return name == "stdinc" || name == "usrinc" || name == "include"; }

// The tool's rule for which of its options give switches here.
bool givesSwitch(const std::string& tool, const std::string& option) {
    // The linker and general lists name what is let through, while the compiler and assembler
    // lists name what is held back. Some held-back options, such as padbranch and revaa, are
    // appended separately by the option builders, so letting them through here would write them
    // twice. A tool not named here gives a switch for each option.
    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (XuString::equalsNoCase(option, n)) return true;
        return false;
    };
    if (tool == "Linker")
        return in(
            {"map", "maxhexlen", "warnoverlap", "xref", "warnisfatal", "sort", "undefisfatal", "padhex", "quiet"});
    if (tool == "Compiler") return !in({"cr6727", "regvarcache", "revaa", "watch", "codegen", "padbranch"});
    if (tool == "General") return in({"debug", "igcase", "warn"});
    if (tool == "Assembler") return !in({"revaa"});
    return true;
}

// Cuts at the last dot wherever it stands, so it must be given a bare file name: "a.b/c" would
// become "a".
std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Both slash kinds count as separators on each platform. A path that ends in a separator gives an
// empty name.
std::string pathFileName(const std::string& path, bool keepExtension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return keepExtension ? name : withoutExtension(name);
}

std::string toolPathName(const std::string& path) {
    // A rooted path with forward slashes and no empty, "." or ".." part is kept exactly as
    // written; other paths are made canonical. The test of the last character catches a trailing
    // "/." or "/..", which the searches before it miss, and also sends a name ending in a dot the
    // longer way. The empty test must come first, because the first and last characters are read
    // after it.
    const bool plain = !path.empty() && path[0] == '/' && path.find('\\') == std::string::npos &&
                       path.find("//") == std::string::npos && path.find("/./") == std::string::npos &&
                       path.find("/../") == std::string::npos && path.back() != '.' && path.back() != '/';
    return plain ? path : XuPath::canonical(path);
}

namespace {

// The CPU name the tools take: the CPU's family for the Pella family.
std::string cpuSwitchName(Project* project) {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    // When the registry gives no family name, the project's own CPU name is used instead, so the
    // switch does not end up without a name.
    if (cpus->getFamilyNumber() == 2) {
        std::string family;
        cpus->getCpuFamilyOf(project->getCpu(), family);
        if (!family.empty()) return family;
    }
    return project->getCpu();
}

void removeAll(std::string& text, const std::string& what) { XuString::replaceAll(text, what, ""); }

// Saves the makefile-form flag and sets it for one switch text.
struct MakefileForm {
    explicit MakefileForm(bool on) : saved(g_makefileForm) { g_makefileForm = on; }
    ~MakefileForm() { g_makefileForm = saved; }
    bool saved;
};

// An empty part adds no space, so callers can append switches that may turn out empty without
// testing them first.
std::string joined(std::string a, const std::string& b) {
    if (b.empty()) return a;
    if (!a.empty()) a += ' ';
    return a + b;
}

}  // namespace

bool isMakefileForm() { return g_makefileForm; }
void setMakefileForm(bool on) { g_makefileForm = on; }

// Returns the switch for one option, or an empty string when its present value needs none. The
// special names are tested before the general boolean and "name:value" forms, so their order
// matters. With outerQuotes false, the quotes around a path are written as \" so that the result
// can stand inside another quoted switch.
std::string buildOptionSwitch(Project* project, Configuration* cfg, const Option& option, bool outerQuotes) {
    const std::string& name = option.getName();
    std::string value;
    if (isPathOption(name)) {
        // The output folder is the base handed to the project for its include paths. If it cannot
        // be made absolute, it stays as configured, with a separator at its end.
        std::string base = cfg->optionText(tools::GENERAL, "outputdir");
        if (!base.empty()) {
            XuPath::addTrailingSeparator(base);
            std::string absolute;
            if (XuPath::makeAbsolute(base, project->getDirectory(false), absolute)) base = absolute;
        }
        const bool form = isMakefileForm();
        // Path options take their value from the project, not from the option's own text.
        if (name == "stdinc") value = project->getStdIncludePath(cfg, form, base);
        else if (name == "usrinc") value = project->getUserIncludePath(cfg, form, base);
        else value = project->getAsmIncludePath(cfg, form, base);
    } else {
        value = option.getValue();
    }
    // An unset option or an empty include list gives no switch, and this holds for booleans too:
    // an empty value does not become "-NO".
    if (value.empty()) return std::string();
    const bool truth = option.getBoolValue();
    if (name == "define") {
        std::vector<std::string> entries;
        XuString::tokenize(value, entries, ",");
        std::string out;
        // Each entry becomes its own switch: "A, B" gives " -define:A -define:B". The leading
        // space is trimmed by buildToolSwitches; any other caller has to expect it.
        for (std::string& e : entries) out += " -define:" + XuString::trim(e, " ");
        return out;
    }
    // Both states give a switch here, while the three options below are silent when false.
    if (name == "optspeed") return truth ? "-optspeed" : "-optsize";
    if (name == "warnisfatal") return truth ? "-warn=fatal" : "";
    if (name == "undefisfatal") return truth ? "-unresolved=fatal" : "";
    if (name == "padhex") return truth ? "-padhex" : "";
    // Only the string form of this option is translated. A boolean one falls through to the plain
    // on/off form further down.
    if (name == "regvar" && option.getType() == OPTION_STRING) {
        if (XuString::equalsNoCase(value, "Off")) return "-no" + name;
        if (XuString::equalsNoCase(value, "Aggressive")) return "-" + name + ":12";
        return "-" + name + ":8";
    }
    // This switch holds a space, so code that splits switch text must not cut at every blank.
    // splitSwitchText cuts only before a dash.
    if (name == "sort") return "-" + name + " " + value + "=ascending";
    if (option.getType() == OPTION_BOOLEAN)
        return std::string(XuString::equalsNoCase(value, "true") ? "-" : "-NO") + name;
    if (isPathOption(name)) return "-" + name + (outerQuotes ? ":\"" + value + "\"" : ":\\\"" + value + "\\\"");
    if (name == "maxhexlen") return "-" + name + "=" + value;
    return "-" + name + ":" + value;
}

// Joins the switches of one tool in the order its options are stored. A tool the configuration
// lacks gives an empty text.
std::string buildToolSwitches(Project* project, Configuration* cfg, const std::string& tool, bool outerQuotes) {
    Tool* t = cfg->getToolList()->find(tool);
    if (!t) return std::string();
    std::string out;
    for (const auto& option : t->getOptions()->options()) {
        if (!givesSwitch(tool, option->getName())) continue;
        std::string word = buildOptionSwitch(project, cfg, *option, outerQuotes);
        XuString::trimLeft(word, " ");
        out = joined(out, word);
    }
    return out;
}

// The spec is a name, optionally followed by a colon and a pattern that replaces the default one.
// Pieces are appended in pattern order. For the name "rt" with model "large", optlink on, the
// alternate letters off and debug on, the default pattern gives "rtlTD.lib".
std::string expandLibraryNamePattern(const std::string& spec, Configuration* cfg, bool debug, bool fastcall,
                                     bool alternateOptlink, bool optlink, bool model) {
    const std::size_t colon = spec.find(':');
    std::string name = colon == std::string::npos ? spec : spec.substr(0, colon);
    const std::string pattern =
        colon == std::string::npos ? "{model}{optlink}{optspeed}{fastcall}{debug}" : spec.substr(colon + 1);
    // With neither model nor optlink wanted, the pattern is not consulted and only the debug
    // letter can be added.
    if (!optlink && !model) return name + (debug ? "D" : "") + ".lib";
    std::vector<std::string> pieces;
    // Braces and blanks merely separate pieces, and a piece that matches no name below adds
    // nothing, so literal text in a pattern does not reach the file name.
    XuString::tokenize(pattern, pieces, "{} ");
    for (std::string piece : pieces) {
        XuString::trim(piece, " ");
        if (XuString::equalsNoCase(piece, "model")) {
            const std::string value = cfg ? cfg->optionText(tools::COMPILER, "model") : std::string();
            if (model && !value.empty()) name += value[0];
        } else if (XuString::equalsNoCase(piece, "optlink")) {
            bool on = false;
            // If the option cannot be read, no letter is added, which differs from the option
            // being off: off has a letter of its own.
            if (optlink && cfg && cfg->getOptionBool(tools::COMPILER, "optlink", on))
                name += alternateOptlink ? (on ? "S" : "D") : (on ? "T" : "Y");
        } else if (XuString::equalsNoCase(piece, "fastcall")) {
            if (fastcall && projectservices::familyNumber() == 0 && cfg && cfg->optionBool(tools::COMPILER, "fastcall"))
                name += "F";
        } else if (XuString::equalsNoCase(piece, "debug")) {
            if (debug) name += "D";
        }
    }
    return name + ".lib";
}

std::string modelObjectName(const std::string& baseName, Configuration* cfg, bool busVariant) {
    std::string name = baseName;
    const std::string model = cfg ? cfg->optionText(tools::COMPILER, "model") : std::string();
    // The bus letters depend on a model being set. With base "start", model "large", an external
    // bus selected and the extra register present, the name is "startexkl.obj"; without a model it
    // is plain "start.obj".
    if (!model.empty()) {
        if (busVariant) {
            CoreRef core;
            XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
            XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
            int bus = 0;
            if (cpu && cpu->hasExternalBus() && target && target->getExternalBusSelect(bus) && bus != 0) {
                name += "ex";
                if (cpu->hasPkinRegister()) name += "k";
            }
        }
        name += model[0];
    }
    return name + ".obj";
}

// The first folder holding the file wins, so folder order is search order. When none has it, the
// bare name comes back, and callers cannot tell a miss by an empty result.
std::string findFileInFolders(const std::vector<std::string>& folders, const std::string& fileName) {
    for (std::string folder : folders) {
        XuPath::addTrailingSeparator(folder);
        if (velmora::platform::isRegularFile(folder + fileName)) return folder + fileName;
    }
    return fileName;
}

// The source extension moves into the name, so "index.html" gives "index_html.obj" and does not
// collide with the "index.obj" of an "index.c".
std::string webOutputName(const std::string& fileName, const std::string& extension) {
    const std::string fileExtension = XuPath::extensionOf(fileName);
    return withoutExtension(fileName) + "_" + (fileExtension.empty() ? "" : fileExtension.substr(1)) + extension;
}

// An empty result means the file yields no object: it is external or not a build source. The
// source's folder is dropped, and the object is placed directly in the output folder.
std::string objectFileName(File& file, const std::string& outputFolder) {
    const std::string path = file.getPathName();
    if (file.isExternal() || !file.isBuildSource()) return std::string();
    std::string folder = outputFolder;
    XuPath::addTrailingSeparator(folder);
    const std::string name = pathFileName(path);
    if (file.getFileType() == FILE_WEB && isDraxiFamily()) return folder + webOutputName(name, ".obj");
    return folder + withoutExtension(name) + ".obj";
}

std::string assemblySourceName(File& file, const std::string& outputFolder) {
    const std::string path = file.getPathName();
    if (file.isExternal() || !file.isBuildSource()) return std::string();
    // An assembly file is its own assembly source, so its path is returned untouched and not moved
    // to the output folder.
    if (file.getFileType() == FILE_ASM) return path;
    std::string folder = outputFolder;
    XuPath::addTrailingSeparator(folder);
    const std::string name = pathFileName(path);
    if (file.getFileType() == FILE_WEB && isDraxiFamily()) return folder + webOutputName(name, ".src");
    return folder + withoutExtension(name) + ".src";
}

// The variable must be defined with exactly this spelling of the path, or make will expand the
// text to something else. An empty path is turned away because there would be nothing to search
// for.
std::string substituteMakeVariable(const std::string& text, const std::string& path, const std::string& variable) {
    if (text.empty() || path.empty()) return text;
    return XuString::replaced(text, path, "$(" + variable + ")");
}

std::string buildCompilerOptions(const std::string&, Project* project, Configuration* cfg, bool makefileForm) {
    if (!cfg->hasTool(tools::COMPILER)) return std::string();
    // Must be in place before the first switch is built, and stays in force until the function
    // returns.
    const MakefileForm form(makefileForm);
    std::string out = buildToolSwitches(project, cfg, tools::COMPILER, true);
    if (isDraxiFamily() && cfg->hasOption(tools::COMPILER, "padbranch")) {
        const std::string value = cfg->optionText(tools::COMPILER, "padbranch");
        // "CCODE" counts as on only together with reduceopt. Either outcome is written out, so the
        // tool is told the state explicitly.
        const bool on = XuString::equalsNoCase(value, "On") ||
                        (XuString::equalsNoCase(value, "CCODE") && cfg->optionBool(tools::COMPILER, "reduceopt"));
        out = joined(out, on ? "-padbranch" : "-NOpadbranch");
    }
    if (cfg->hasTool(tools::GENERAL)) {
        std::string general = buildToolSwitches(project, cfg, tools::GENERAL, true);
        // The case and warning switches of the general tool are not passed to the compiler, though
        // buildAssemblerOptions keeps them. Splitting and rejoining then closes the gaps left
        // behind; cutting at blanks is harmless here because the general tool gives no path
        // switches.
        for (const char* s : {"-NOigcase", "-igcase", "-NOwarn", "-warn"}) removeAll(general, s);
        std::vector<std::string> words;
        XuString::tokenize(general, words, " ");
        out = joined(out, XuString::join(words, " "));
    }
    if (Option* revaa = cfg->findOption(tools::ASSEMBLER, "revaa"))
        out = joined(out, buildOptionSwitch(project, cfg, *revaa, true));
    if (!project->getCpu().empty()) {
        out = joined(out, "-cpu:" + cpuSwitchName(project));
        // The assembler switches are built with escaped inner quotes because the whole text goes
        // between the quotes of -asmsw. This switch has to stay last: writeOptionLines stops after
        // it, so anything appended behind it would not be written.
        std::string assembler = buildAssemblerOptions(std::string(), project, cfg, makefileForm, false);
        removeAll(assembler, "-name");
        out = joined(out, "-asmsw:\"" + XuString::trimmed(assembler, " ") + "\"");
    }
    return out;
}

std::string buildAssemblerOptions(const std::string&, Project* project, Configuration* cfg, bool makefileForm,
                                  bool outerQuotes) {
    if (!cfg->hasTool(tools::ASSEMBLER)) return std::string();
    const MakefileForm form(makefileForm);
    std::string out = buildToolSwitches(project, cfg, tools::ASSEMBLER, outerQuotes);
    if (cfg->hasTool(tools::GENERAL)) out = joined(out, buildToolSwitches(project, cfg, tools::GENERAL, outerQuotes));
    if (Option* revaa = cfg->findOption(tools::ASSEMBLER, "revaa"))
        out = joined(out, buildOptionSwitch(project, cfg, *revaa, outerQuotes));
    if (!project->getCpu().empty()) out = joined(out, "-cpu:" + cpuSwitchName(project));
    return out;
}

// A new piece starts at a dash that is outside quotes and at the start or after a blank. So "-sort
// name=ascending -quiet" gives two pieces, and a dash within a word, as in "-define:A-B", does not
// split. Text before the first dash becomes a piece of its own.
std::vector<std::string> splitSwitchText(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Within quotes, a quote after a backslash does not end the quoted part; this keeps a
        // whole -asmsw switch, with its escaped inner quotes, in one piece.
        if (c == '"' && !(quoted && i > 0 && text[i - 1] == '\\')) quoted = !quoted;
        if (!quoted && c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
            XuString::trim(piece, " \t");
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        }
        piece += c;
    }
    XuString::trim(piece, " \t");
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

namespace {

constexpr std::size_t kLineWidth = 70;

// Collects pieces into a pending line and writes it out when the next piece would make it too
// wide. Prefix, suffix and word function are held by reference, so they must outlive the layout;
// the lead is copied because the nested layout passes a temporary for it.
class LineLayout {
public:
    LineLayout(std::string& out, const std::string& prefix, const std::string& suffix, const std::string& lead,
               const std::function<std::string(const std::string&)>& word)
        : m_out(out),
          m_prefix(prefix),
          m_suffix(suffix),
          m_lead(lead),
          m_word(word),
          m_line(prefix),
          m_count(prefix.size()) {}

    void add(const std::string& piece) {
        // The width counts the piece as given, before the word function changes it, plus one space
        // and the suffix. With 40 counted and a suffix of 2, a piece of 26 gives 69 and fits,
        // while one of 27 gives 70 and wraps. A piece is not broken up, so a very long one exceeds
        // the width.
        if (piece.size() + m_suffix.size() + m_count + 1 >= kLineWidth) {
            flush(true);
            m_line = m_prefix;
            m_count = 0;
        }
        if (!m_line.empty()) m_line += ' ';
        m_line += m_word ? m_word(piece) : piece;
        m_count += piece.size() + 1;
        m_holds = true;
    }
    // The pending line, when it holds anything.
    void finish(bool withSuffix, const std::string& closing = std::string()) {
        // The closing text is attached without a space, and it alone is enough to make a line. So
        // is a prefix, even if no piece was added.
        m_line += closing;
        if (!m_line.empty()) flush(withSuffix);
        m_line.clear();
        m_count = 0;
        m_holds = false;
    }
    // Tells a line with pieces from one holding just the prefix, which finish would still write.
    bool holdsPiece() const { return m_holds; }
    // Goes straight to the output past the pending line, so that line must be finished first to
    // keep the order.
    void writeRaw(const std::string& text, bool withSuffix) {
        m_out += m_lead + text + (withSuffix ? m_suffix : std::string()) + "\n";
    }

private:
    void flush(bool withSuffix) { writeRaw(m_line, withSuffix); }

    std::string& m_out;
    const std::string& m_prefix;
    const std::string& m_suffix;
    std::string m_lead;
    const std::function<std::string(const std::string&)>& m_word;
    std::string m_line;
    std::size_t m_count;
    bool m_holds = false;
};

}  // namespace

// Lines before the last carry the suffix, and lastSuffix decides it for the last one, so a caller
// can continue the command with further lines.
void writeOptionLines(std::string& out, const std::string& text, bool lastSuffix, const std::string& prefix,
                      const std::string& suffix, const std::string& lead, const SwitchWordForms& forms) {
    LineLayout layout(out, prefix, suffix, lead, forms.word);
    for (const std::string& piece : splitSwitchText(text)) {
        // The eight characters compared include the opening quote, which is why the inner text
        // starts at offset 8 below.
        if (!XuString::equalsNoCase(XuString::left(piece, 8), "-asmsw:\"")) {
            layout.add(piece);
            continue;
        }
        // Pieces before the nested switch must be written first, but a line with only the prefix
        // is dropped, as the opening line brings its own.
        if (layout.holdsPiece()) layout.finish(true);
        layout.writeRaw(prefix + forms.asmswOpen + " ", true);
        std::string inner = piece.substr(8);
        // Only the switch's own closing quote goes: stripping every trailing
        // quote would eat the end of an escaped \" and leave the switch open.
        XuString::trimRight(inner, " \t");
        if (!inner.empty() && inner.back() == '"') inner.pop_back();
        XuString::trimRight(inner, " \t");
        LineLayout nested(out, prefix, suffix, "\t", forms.inner);
        for (const std::string& p : splitSwitchText(inner)) nested.add(p);
        // The closing form goes on the last inner line, and is written even when there are no
        // inner switches, so the opening is matched.
        nested.finish(lastSuffix, forms.asmswClose);
        return;
    }
    layout.finish(lastSuffix);
}
