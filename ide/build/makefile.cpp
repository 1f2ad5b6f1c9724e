// The makefile writer.
#include "makefile.h"

#include <map>
#include <unordered_map>

#include "buildnames.h"
#include "buildrun.h"
#include "debugdata.h"
#include "fileregistry.h"
#include "files.h"
#include "linkcmd.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "switches.h"
#include "versionstamp.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"
#include "xversioninfo.h"

namespace {

// The makefile's own variables: a "$(" followed by one of these and ")" is
// a reference that make expands; every other '$' is the text's own.
const char* const kVariables[] = {"VELMORADIR",
                                  "VELMORADIR_ESCSPACE",
                                  "BIN",
                                  "INCLUDE",
                                  "INCLUDE_ESCSPACE",
                                  "QUENETDIR",
                                  "QUENETDIR_ESCSPACE",
                                  "PRJDIR",
                                  "PRJDIR_ESCSPACE",
                                  "WORKDIR",
                                  "WORKDIR_ESCSPACE",
                                  "OUTDIR",
                                  "OUTDIR_ESCSPACE",
                                  "CC",
                                  "AS",
                                  "LD",
                                  "AR",
                                  "WEBTOC",
                                  "CFLAGS",
                                  "ASFLAGS",
                                  "LDFLAGS",
                                  "ARFLAGS",
                                  "LIBNAME",
                                  "LIBS",
                                  "OBJS",
                                  "RM"};

// Length of the variable reference at pos, 0 when there is none.
std::size_t referenceAt(const std::string& text, std::size_t pos) {
    // Near the end of the text compare sees fewer than two characters, which counts as unequal, so
    // a trailing '$' gives 0 without a bounds check of its own.
    if (text.compare(pos, 2, "$(") != 0) return 0;
    const std::size_t close = text.find(')', pos + 2);
    if (close == std::string::npos) return 0;
    // For "$(BIN)/x" at pos 0 the closing parenthesis is at 5, the name is the 3 characters "BIN"
    // and the result is 6, the whole of "$(BIN)". A name that kVariables does not list gives 0, so
    // a variable newly written to the makefile has to be added there before paths can refer to it.
    const std::string name = text.substr(pos + 2, close - pos - 2);
    for (const char* v : kVariables)
        if (name == v) return close - pos + 1;
    return 0;
}

// Every '$' that is not one of the makefile's references doubled. (Most
// texts, paths above all, hold none: they are copied in one piece.)
std::string doubleDollars(const std::string& text) {
    // "$(BIN)/a$b" becomes "$(BIN)/a$$b": make expands the reference and turns "$$" back into one
    // '$'. To be applied once to a text, since a second pass would double the "$$" again.
    std::size_t dollar = text.find('$');
    if (dollar == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t from = 0;
    while (dollar != std::string::npos) {
        out.append(text, from, dollar - from);
        const std::size_t reference = referenceAt(text, dollar);
        if (reference) {
            out.append(text, dollar, reference);
            // The search goes on behind the whole reference, so its own '$' is not met again.
            from = dollar + reference;
        } else {
            out += "$$";
            from = dollar + 1;
        }
        dollar = text.find('$', from);
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Inside single quotes of the shell a quote is written as '\''.
std::string singleQuoted(const std::string& text) {
    // The result has no outer quotes: makeShellWord adds them, while flagLines uses the bare form
    // inside a word that is already open. The four characters close the quotes, give an escaped
    // quote and open them again, so it's becomes it'\''s.
    return text.find('\'') == std::string::npos ? text : XuString::replaced(text, "'", "'\\''");
}

// A line end cannot be escaped in a rule or a variable; it would cut the line in two. The
// composing gives up when it finds one in the switches, in a member's path or in a dependency.
bool holdsLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A lone "/" stays, so the root folder does not turn into an empty text.
std::string trimSeparators(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// A make variable's value: a '#' would start a comment.
std::string variableWord(const std::string& word) { return XuString::replaced(word, "#", "\\#"); }

}  // namespace

// For recipe lines and the variables used in them, which pass through make first and the shell
// second. The single quotes mean nothing to make, so a reference such as $(BIN) within them is
// still expanded, while the shell takes spaces and other special characters literally.
std::string makeShellWord(const std::string& text) { return "'" + singleQuoted(doubleDollars(text)) + "'"; }

std::string makeRulePath(const std::string& path) {
    static const char* const kEscaped = " #:%\\";
    std::string doubled = doubleDollars(path);
    std::size_t at = doubled.find_first_of(kEscaped);
    if (at == std::string::npos) return doubled;
    std::string out;
    out.reserve(doubled.size() + 8);
    std::size_t from = 0;
    while (at != std::string::npos) {
        out.append(doubled, from, at - from);
        out += '\\';
        out += doubled[at];
        from = at + 1;
        at = doubled.find_first_of(kEscaped, from);
    }
    out.append(doubled, from, std::string::npos);
    return out;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    // The old file goes first: a build file is made again each build, and
    // renaming over an existing file makes the file system flush the new
    // one on the spot, which costs more than writing it.
    velmora::platform::removeFile(path);
    // After a failed write the path is removed once more, so that a caller who gets false does not
    // find a partial file there.
    if (velmora::platform::writeFileAtomic(path, text)) return true;
    velmora::platform::removeFile(path);
    return false;
}

namespace {

void line(std::string& out, const std::string& text) {
    out += text;
    out += '\n';
}

// Posting does not end the work: each caller returns false right after it.
void error(const std::string& text) { projectservices::post("Build", text, 3); }

// A variable line and its "_ESCSPACE" twin.
void variablePair(std::string& out, const char* comment, const char* name, const std::string& value) {
    line(out, std::string("# ") + comment);
    line(out, std::string(name) + " = " + doubleDollars(value));
    line(out, std::string(name) + "_ESCSPACE = " + makeRulePath(value));
    line(out, "");
}

// The switches of one tool as the lines of a make variable, each switch a
// word of the shell.
void flagLines(std::string& out, const char* name, const std::string& text) {
    line(out, "");
    line(out, std::string(name) + " =  \\");
    SwitchWordForms forms;
    // The '#' is escaped last and even within quotes, as make looks for comments without regard to
    // shell quoting. Make takes that backslash off again, so '-d\#x' in the variable reaches the
    // shell as '-d#x'.
    forms.word = [](const std::string& w) { return variableWord(makeShellWord(w)); };
    forms.inner = [](const std::string& w) { return variableWord(singleQuoted(doubleDollars(w))); };
    // These two pieces bring the single quotes that open and close the word, which is why the
    // inner form above adds none.
    forms.asmswOpen = "'-asmsw:\"";
    forms.asmswClose = "\"'";
    writeOptionLines(out, text, false, "", "  \\", "", forms);
}

// Applies the substitutions in their order (a path the text does not hold
// changes nothing).
std::string substituted(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Each pair works on the result of the pairs before it, so a folder inside another has to come
    // first. With work "/p/obj" ahead of project "/p", "/p/obj/a" becomes "$(WORKDIR)/a"; the
    // other way round the project's variable would take the front part and the work folder would
    // no longer be found.
    for (const auto& [path, variable] : pairs)
        if (!path.empty() && text.find(path) != std::string::npos) text = substituteMakeVariable(text, path, variable);
    return text;
}

// Two members whose objects have one name (v.c and v.asm, or a.c in two
// folders) would be built one over the other and the link would take the
// last one twice: the build stops first, naming both.
bool distinctObjects(std::vector<FileRegistry::Member>& members, const std::string& workDir) {
    std::map<std::string, std::string> sources;
    for (auto& [path, f] : members) {
        // The same filter as in the loop that writes the rules; the two must stay alike, or a
        // clash could pass unnoticed or a member without a rule could stop the build.
        if (!f.checkValid() || f.isExternal() || !f.isBuildSource()) continue;
        const std::string object = objectFileName(f, workDir);
        if (object.empty()) continue;
        // When the object is already known emplace leaves the entry alone, so known->second is
        // still the earlier source and the message can name both.
        const auto [known, added] = sources.emplace(object, path);
        if (added) continue;
        error("\"" + known->second + "\" and \"" + path + "\" would both make the object file \"" +
              pathFileName(object) + "\".  Rename one of them.");
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The text is gathered in memory and written in the last step, so an early return leaves no half
// makefile. The linker or librarian command file is written before that and stays even when a
// later step fails.
bool composeMakefile(const std::string& projectPath, const std::string& makefilePath,
                     const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    // An unknown project and an unknown configuration both end in a null cfg and a return without
    // a message.
    Configuration* cfg = project ? project->findConfiguration(configurationName) : nullptr;
    if (!cfg) return false;
    const std::string cfgName = cfg->getName();
    std::string outputFile, workDir, commandFile;
    std::vector<std::string> outputs;
    bool generate = true;
    // Settles the paths used below and whether the command file is to be generated. When generate
    // comes back false the build relies on a command file that exists already, which is checked a
    // few lines down.
    getBuildOutputFileName(projectPath, outputFile, outputs, workDir, commandFile, generate, cfgName);
    XuPath::addTrailingSeparator(workDir);
    XuPath::createDirectories(workDir);
    XuPath::createDirectories(outputFile);
    if (!generate && !velmora::platform::isRegularFile(commandFile)) {
        error("The expected linker command file \"" + commandFile + "\" does not exist.");
        return false;
    }
    const bool executable = project->getType() == Project::TYPE_EXECUTABLE;
    const bool library = project->getType() == Project::TYPE_STATIC_LIBRARY;
    if (!executable && !library) {
        error("Unsupported project type.  Build aborted.");
        return false;
    }
    // In this mode there is no librarian command file: the rule of each object puts its module
    // into the library itself. The choice therefore shows again in ARFLAGS, in the main target and
    // at the end of each object rule.
    const bool perModule = library && getLibEachModule();
    // The members, walked several times below: looked up once.
    FileRegistry* registry = project->getFileRegistry();
    std::vector<FileRegistry::Member> members;
    registry->getFilesByFilterKey(members, std::string());
    // Checked before a command file is written, so a name clash leaves those files as they were.
    if (!distinctObjects(members, workDir)) return false;
    // The makefile's name serves for the command file's default name. If it cannot be made an
    // identifier it is emptied, and "linkcommand" or "libcommand" is used instead.
    const std::string makefileBase = [&] {
        std::string name = XuPath::fileNameOf(makefilePath, true, false);
        if (!XuString::toIdentifier(name)) name.clear();
        return name;
    }();
    // The command file's path has to be final here, because LDFLAGS or ARFLAGS refers to it
    // further down. A path that is already set is kept; only an empty one gets the default beside
    // the makefile, for example "demo.linkcmd" for the base "demo".
    if (generate && executable) {
        if (commandFile.empty())
            commandFile =
                XuPath::directoryOf(makefilePath) + (makefileBase.empty() ? "linkcommand" : makefileBase) + ".linkcmd";
        if (!writeLinkerCommandFile(projectPath, commandFile, cfgName)) {
            error("Unable to create linker command file.  Build aborted.");
            return false;
        }
    } else if (generate && library) {
        if (perModule) {
            commandFile.clear();
        } else {
            if (commandFile.empty())
                commandFile = XuPath::directoryOf(makefilePath) + (makefileBase.empty() ? "libcommand" : makefileBase) +
                              ".libcmd";
            if (!writeLibrarianCommandFile(projectPath, commandFile, cfgName)) {
                error("Unable to create library control file.  Build aborted.");
                return false;
            }
        }
    }

    CoreRef core;
    const bool draxi = isDraxiFamily();
    // The folders lose their trailing separators because the makefile joins with its own, as in
    // "$(VELMORADIR)/bin", and because a substitution then leaves the '/' standing behind the
    // reference.
    const std::string installDir = trimSeparators(installFolder(XFOLDER_BASE));
    const std::string includeDir = trimSeparators(installFolder(XFOLDER_INCLUDE));
    const std::string quenetDir = trimSeparators(installFolder(XFOLDER_TCPIP_STACK));
    const std::string projectDir = trimSeparators(project->getDirectory(true));
    const std::string work = trimSeparators(XuPath::canonical(workDir));
    const std::string outDir = trimSeparators(getOutputDirectory(projectPath, cfgName));
    const std::string baseName = getProjectBaseName(projectPath);

    std::string out;
    line(out, "SHELL = /bin/sh");
    line(out, "");
    line(out, "#");
    line(out, "# Velmora Make File - " + project->getName() + " project, " + cfgName + " configuration");
    line(out, "#");
    line(out, "# Generated by: " + VersionInfo::getVersionText("Velmora"));
    line(out, "#   IDE component: " + getVersionStamp());
    line(out, "#   Install Path: " + installFolder(XFOLDER_BASE));
    line(out, "#");
    line(out, "");
    line(out, "RM = rm -f");
    line(out, "");
    variablePair(out, "Velmora base directory", "VELMORADIR", installDir);
    line(out, "# Velmora bin directory");
    line(out, "BIN = $(VELMORADIR)/bin");
    line(out, "");
    variablePair(out, "Velmora include base directory", "INCLUDE", includeDir);
    if (draxi) variablePair(out, "Quenet base directory", "QUENETDIR", quenetDir);
    variablePair(out, "project directory", "PRJDIR", projectDir);
    variablePair(out, "intermediate files directory", "WORKDIR", work);
    variablePair(out, "output files directory", "OUTDIR", outDir);

    XCpuRegistry* cpus = core->getCpuRegistry();
    // The leading '@' becomes the first character of the recipe once the variable is expanded, and
    // make then runs the command without echoing it. The $(BIN) in the quotes is a known
    // reference, so makeShellWord leaves it for make.
    auto tool = [&](int index) {
        std::string file;
        cpus->getToolFile(index, file);
        return "@" + makeShellWord("$(BIN)/" + file);
    };
    line(out, "# tools");
    line(out, "CC = " + tool(0));
    line(out, "AS = " + tool(1));
    line(out, "LD = " + tool(2));
    line(out, "AR = " + tool(3));
    if (draxi) line(out, "WEBTOC = " + tool(4));

    // The switches reach the tools as written: the paths in them absolute or
    // relative to the output folder, where make runs.
    const std::string compiler = buildCompilerOptions(projectPath, project, cfg, false);
    const std::string assembler = buildAssemblerOptions(projectPath, project, cfg, false, true);
    if (holdsLineEnd(compiler) || holdsLineEnd(assembler)) return false;
    // Without the tool its variable is not defined, and a reference to it expands to nothing.
    if (cfg->hasTool(tools::COMPILER)) flagLines(out, "CFLAGS", compiler);
    if (cfg->hasTool(tools::ASSEMBLER)) flagLines(out, "ASFLAGS", assembler);

    const std::string workForMake = XuPath::forMakefile(work);
    if (executable) {
        line(out, "");
        // This '@' sits inside the quotes and belongs to the argument: it goes to the linker with
        // the command file's path, unlike the '@' before the tool names, which make takes off. The
        // path is relative to the work folder.
        line(out, "LDFLAGS = " + variableWord(makeShellWord("@" + XuPath::makeRelative(commandFile, workForMake))));
    } else if (!perModule) {
        line(out, "");
        line(out, "ARFLAGS = " + variableWord(makeShellWord("@" + XuPath::makeRelative(commandFile, workForMake))));
    } else {
        line(out, "");
        // With "warn" off this gives "-quiet -NOwarn", with it on "-quiet -warn".
        line(out, std::string("ARFLAGS = -quiet -") + (cfg->optionBool(tools::GENERAL, "warn") ? "" : "NO") + "warn");
        line(out, "LIBNAME = " + variableWord(makeShellWord(outputs.empty() ? outputFile : outputs.front())));
        line(out, "");
    }

    // Relisting needs the map file, so both linker options must be on. The relist target is named
    // after the base name because make, running one job at a time, takes prerequisites from left
    // to right and the link has to come first.
    const bool relist = executable && cfg->optionBool(tools::LINKER, "map") && cfg->optionBool(tools::LINKER, "relist");
    line(out, "build: " + baseName + (relist ? " relist" : ""));
    line(out, "");
    line(out, "buildall: clean " + baseName + (relist ? " relist" : ""));
    line(out, "");
    line(out, "relink: deltarget " + baseName);
    line(out, "");
    // The test succeeds for a missing file, so the delete is skipped and the recipe does not fail.
    // The backslash joins the two lines into one shell command; they cannot be parted, as make
    // runs each recipe line in a shell of its own.
    auto deletePair = [&](const std::string& file) {
        const std::string word = makeShellWord(file);
        line(out, "\t@[ ! -f " + word + " ] || \\");
        line(out, "            $(RM) " + word);
    };
    // The substitutions of the lines below, made once.
    const std::vector<std::pair<std::string, std::string>> toWork = {{work, "WORKDIR"}};
    // The "Rule" lists put in the _ESCSPACE variables for makeRulePath, the others the plain
    // variables for makeShellWord.
    const std::vector<std::pair<std::string, std::string>> toWorkRule = {{work, "WORKDIR_ESCSPACE"}};
    const std::vector<std::pair<std::string, std::string>> toProject = {{projectDir, "PRJDIR"}};
    const std::vector<std::pair<std::string, std::string>> toProjectRule = {{projectDir, "PRJDIR_ESCSPACE"}};
    line(out, "deltarget: ");
    for (const std::string& o : outputs) deletePair(substituted(o, toWork));
    line(out, "");

    std::string objectFolder = getOutputDirectory(projectPath, cfgName);
    XuPath::addTrailingSeparator(objectFolder);

    std::vector<std::string> cleanList;
    getObjectFileList(members, objectFolder, cleanList, {});
    // The work folder stands before the project folder as it may lie inside it.
    std::vector<std::pair<std::string, std::string>> cleanSubstitutions = {{work, "WORKDIR"}, {projectDir, "PRJDIR"}};
    if (draxi && !quenetDir.empty()) cleanSubstitutions.emplace_back(quenetDir, "QUENETDIR");
    cleanSubstitutions.emplace_back(includeDir, "INCLUDE");
    line(out, "clean: ");
    for (const std::string& f : cleanList) deletePair(substituted(f, cleanSubstitutions));
    line(out, "");

    const std::string workSlash = work + "/";
    if (relist) {
        line(out, "relist: ");
        // The suffix is added to the full output name and does not replace its extension.
        std::string mapFile = outputFile + ".map";
        for (auto& [path, f] : members) {
            if (!f.checkValid() || f.isExternal() || !f.isBuildSource()) continue;
            const bool assembly = f.getFileType() == FILE_ASM;
            // The && binds tighter than the ?:, so an assembly source needs only "list", while
            // other sources need both "keeplst" and "keepasm".
            const bool listed =
                assembly ? cfg->optionBool(tools::ASSEMBLER, "list")
                         : cfg->optionBool(tools::COMPILER, "keeplst") && cfg->optionBool(tools::COMPILER, "keepasm");
            if (!listed) continue;
            const std::string source = assemblySourceName(f, workSlash);
            if (source.empty()) continue;
            line(out, "\t$(AS) $(ASFLAGS) " + makeShellWord("-relist:" + mapFile) + " \\");
            line(out, "            " + makeShellWord(source));
        }
        line(out, "");
    }
    line(out, "# pre-4.11.0 compatibility");
    line(out, "rebuildall: buildall ");
    line(out, "");
    line(out, "LIBS = ");
    line(out, "");

    std::vector<std::string> objects;
    getObjectFileList(members, objectFolder, objects, {FILE_OBJECT});
    out += "OBJS =  \\\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string object = makeRulePath(substituted(objects[i], toWorkRule));
        // The last object has no continuation, or the next line would become part of OBJS. With no
        // objects at all the backslash of the first line takes in the blank line below, and the
        // variable is empty.
        line(out, "            " + object + (i + 1 < objects.size() ? "  \\" : ""));
    }
    line(out, "");
    line(out, makeRulePath(baseName) + ": $(OBJS)");
    // For a library built module by module the target has no recipe: bringing the objects up to
    // date through $(OBJS) has already filled the library.
    if (executable) line(out, "\t $(LD) $(LDFLAGS)");
    else if (!perModule) line(out, "\t $(AR) $(ARFLAGS)");
    line(out, "");

    // A source may lie in the work folder, as the C file made from a web file does, so WORKDIR is
    // among these pairs and comes first.
    std::vector<std::pair<std::string, std::string>> ruleSubstitutions = {{work, "WORKDIR_ESCSPACE"},
                                                                          {projectDir, "PRJDIR_ESCSPACE"}};
    if (draxi && !quenetDir.empty()) ruleSubstitutions.emplace_back(quenetDir, "QUENETDIR_ESCSPACE");
    std::vector<std::pair<std::string, std::string>> depSubstitutions = {{projectDir, "PRJDIR_ESCSPACE"}};
    if (draxi && !quenetDir.empty()) depSubstitutions.emplace_back(quenetDir, "QUENETDIR_ESCSPACE");
    depSubstitutions.emplace_back(includeDir, "INCLUDE_ESCSPACE");
    // A dependency's line, made once: the shared headers stand in every
    // source's rule.
    std::unordered_map<std::string, std::string> dependencyLines;
    for (auto& [path, f] : members) {
        if (!f.checkValid() || f.isExternal() || !f.isBuildSource()) continue;
        const std::string object = objectFileName(f, workSlash);
        if (object.empty()) continue;
        // Stops the whole makefile, since leaving out just this member would give a build that
        // lacks one of its modules.
        if (holdsLineEnd(path)) return false;
        std::string source = toolPathName(path);
        const int type = f.getFileType();
        if (type == FILE_WEB && draxi) {
            const std::string cFile = webOutputName(pathFileName(path), ".c");
            line(out, "$(WORKDIR_ESCSPACE)/" + makeRulePath(cFile) + " :  \\");
            line(out, "            " + makeRulePath(substituted(path, toProjectRule)));
            line(out,
                 "\t $(WEBTOC) " + makeShellWord("$(WORKDIR)") + " " + makeShellWord(substituted(path, toProject)));
            line(out, "");
            // From here on the generated C file counts as the source. The object's rule then has
            // it as a prerequisite, which makes the $(WEBTOC) rule above run before the compiler.
            source = workSlash + cFile;
        }
        std::set<std::string> dependencies;
        f.getDependencies(dependencies, true);
        line(out, makeRulePath(substituted(object, toWorkRule)) + " :  \\");
        // No line end yet: each dependency brings its own "  \" and line break in front, so the
        // last one ends without a continuation and a source without dependencies needs no special
        // case.
        out += "            " + makeRulePath(substituted(source, ruleSubstitutions));
        for (const std::string& dependency : dependencies) {
            auto known = dependencyLines.find(dependency);
            if (known == dependencyLines.end()) {
                if (holdsLineEnd(dependency)) return false;
                // A registered file goes through toolPathName and gets the variables; any other is
                // written with the path it came with, apart from the escaping. Neither depends on
                // the source being handled, which is what lets one cached line serve all rules.
                const bool registered = registry->isRegistered(dependency);
                const std::string shown =
                    registered ? substituted(toolPathName(dependency), depSubstitutions) : dependency;
                known = dependencyLines.emplace(dependency, "  \\\n            " + makeRulePath(shown)).first;
            }
            out += known->second;
        }
        out += "\n";
        const std::string quotedSource = makeShellWord(substituted(source, toProject));
        line(out, std::string(type == FILE_ASM ? "\t $(AS) $(ASFLAGS) " : "\t $(CC) $(CFLAGS) ") + quotedSource);
        // Being part of the object's recipe, this runs only when the object is made again, so
        // unchanged modules are not put into the library anew.
        if (perModule) line(out, "\t $(AR) $(ARFLAGS) $(LIBNAME)= -+" + makeShellWord(object));
        line(out, "");
    }

    XuPath::createDirectories(makefilePath);
    if (!writeTextFile(makefilePath, out)) {
        error("Error opening " + makefilePath);
        return false;
    }
    return true;
}

}  // namespace

// The result tells whether there is a makefile to run: each failure of the composing, with or
// without a message, comes through here and ends in the removal.
bool writeMakefile(const std::string& projectPath, const std::string& makefilePath,
                   const std::string& configurationName) {
    if (composeMakefile(projectPath, makefilePath, configurationName)) return true;
    // A makefile of an earlier state of the project must not stay to be run.
    velmora::platform::removeFile(makefilePath);
    return false;
}
