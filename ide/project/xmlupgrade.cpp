// Reading the configurations of an XML project file, with the option
// upgrades of older versions, and the whole-project upgrades a loaded
// project of an earlier version needs.
#include <set>

#include "files.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "legacyoptions.h"
#include "projectxml.h"
#include "versionstamp.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xmlpersister.h"
#include "xpromptrouter.h"
#include "xtconverter.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The detailed optimisation switches of older versions, in the order their
// directive lines are written.
const char* const kOptimisations[] = {"jmpopt",    "sdiopt",     "loopopt",   "localcse",  "globalcse",
                                      "localfold", "globalfold", "localcopy", "globalcopy"};

// Heads each file writeConvFile makes; the blank line sets it apart from the directive lines.
const char* const kConvHeader = "/* Compiler optimization directives used in previous Velmora version */\n\n";

}  // namespace

const char* const kOptimisationSettingsNote =
    "NOTE:\tYour pre-4.10 Velmora project included detailed optimization settings\n\r\twhich have been modified.  "
    "You should not experience any adverse effects\n\r\tfrom these changes; however, your old settings have been "
    "saved and can\n\r\tbe restored if needed.\n\r\tSee the Migration Notes in the FAQ for more information.";

const char* const kAddedDirectivesNote =
    "NOTE\tYour pre-4.10 Velmora project has Added Directives in the\n\r\tLinker Command File which could cause new "
    "Linker warning messages when\n\r\tthe project is rebuilt.\n\r\tSee the Migration Notes in the FAQ for more "
    "information.";

namespace {

// True when at least one of the tools has the option switched on. The flag tells "set but off"
// from "not set at all": linker off and no other tool holding the key answers false with present
// true.
bool anyTrue(const Configuration& c, std::initializer_list<const char*> tools, const char* key, bool& present) {
    bool any = false;
    present = false;
    for (const char* t : tools) {
        bool value = false;
        if (c.getOptionBool(t, key, value)) {
            present = true;
            any = any || value;
        }
    }
    return any;
}

}  // namespace

std::string convFilePath(Project* project, const std::string& configuration) {
    // The configuration's name as an identifier, so that no name leads out
    // of the conv folder.
    std::string name = configuration;
    if (!XuString::toIdentifier(name)) name = "Output";
    // Project "demo" with configuration "Debug" gives "conv/demo_Debug.conv" below the project's
    // folder.
    return project->getDirectory(true) + "conv/" + project->getName() + "_" + name + ".conv";
}

bool writeConvFile(Project* project, const std::string& configuration, const std::string& lines) {
    const std::string path = convFilePath(project, configuration);
    XuPath::createDirectories(path);
    return velmora::platform::writeFileAtomic(path, kConvHeader + lines);
}

// Each configuration is read raw, its old values are gathered, 4.9 and 4.11 adjustments are made,
// the defaults are merged in, and the gathered values are written over the result. That order
// matters: after the merge an option absent from the file looks present. The old list is cleared
// first, so a false answer leaves it empty or holding just the configurations before the bad one.
bool XmlProjectPersister::readConfigurations(Project* project, const std::string& text, const std::string& modifiedBy,
                                             const std::string& createdBy) {
    project->getConfigurations()->clear();
    projectxml::Element e;
    if (!projectxml::open(text, "configurations", e)) return false;
    const bool era49 = isProjectVersion4_9(modifiedBy);
    const bool era411 = isProjectVersion4_11(modifiedBy);
    bool sideFileWritten = false;
    int family = projectservices::familyNumber();

    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "configuration")) continue;
        Configuration cfg;
        if (!cfg.readXml(projectxml::child(text, c), modifiedBy, createdBy)) return false;

        // Values gathered before the options change.
        const bool cRunTime = cfg.optionBool(tools::LINKER, "usecrun");
        bool createNew = cfg.optionBool(tools::LINKER, "createnew");
        bool norb = cfg.optionBool(tools::MIDDLEWARE, "usenorb");
        const bool hadGeneralDebug = cfg.hasOption(tools::GENERAL, "debug");
        bool present = false;
        const bool generalDebug = anyTrue(cfg, {tools::LINKER, tools::COMPILER, tools::ASSEMBLER}, "debug", present);
        const bool hadReduceopt = cfg.hasOption(tools::COMPILER, "reduceopt");
        bool anyOptimisation = false;
        for (const char* key : kOptimisations)
            anyOptimisation = anyOptimisation || cfg.optionBool(tools::COMPILER, key);
        // The general switch stands for "no detailed optimisation chosen": with all nine off or
        // absent it becomes true, and a single one on, such as "sdiopt", makes it false.
        const bool reduceopt = !anyOptimisation;
        const bool hadIgcase = cfg.hasOption(tools::GENERAL, "igcase");
        // Works the other way round from debug and warn: it stays true unless some tool explicitly
        // says false, so a file that says nothing gets true.
        bool igcase = true;
        for (const char* t : {tools::LINKER, tools::COMPILER, tools::ASSEMBLER}) {
            bool value = true;
            if (cfg.getOptionBool(t, "igcase", value) && !value) igcase = false;
        }
        const bool hadWarn = cfg.hasOption(tools::GENERAL, "warn");
        bool warn = cfg.optionBool(tools::LINKER, "warn") || cfg.optionBool(tools::ASSEMBLER, "warn");
        // The librarian's setting counts only where the project builds a static library.
        if (project->getType() == Project::TYPE_STATIC_LIBRARY) warn = warn || cfg.optionBool(tools::LIBRARIAN, "warn");
        const bool hadFplib = cfg.hasOption(tools::LINKER, "fplib");
        std::string fplib = hadFplib ? cfg.optionText(tools::LINKER, "fplib") : optionValueText(OptionValue::FplibNone);
        // A value stored with the linker wins. Without one, a project using the C run-time takes
        // real or dummy floating point from the compiler's own switch, and a project without the
        // run-time gets none.
        if (!hadFplib && cRunTime)
            fplib = optionValueText(cfg.optionBool(tools::COMPILER, "fplib") ? OptionValue::FplibReal
                                                                             : OptionValue::FplibDummy);
        // The "rom" range is taken from "code" only for these two families, and only when the file
        // has "code" but no "rom", so an existing range is never replaced.
        const bool takeRom = (family == 0 || family == 2) && !cfg.hasOption(tools::LINKER, "rom") &&
                             cfg.hasOption(tools::LINKER, "code");
        const std::string romText = takeRom ? cfg.optionText(tools::LINKER, "code") : std::string();
        const bool hadRevaa = cfg.hasOption(tools::COMPILER, "revaa");
        const bool revaa = cfg.optionBool(tools::COMPILER, "revaa");
        // Kept aside for 4.9 files alone; for later ones it is empty, which switches off the step
        // after the merge that appends it.
        const std::string startup = era49 ? cfg.optionText(tools::LINKER, "startup") : std::string();
        bool customLinkFile = false;

        if (era49) {
            int createnew = 0;
            cfg.getOptionInt(tools::LINKER, "createnew", createnew);
            // In a 4.9 file this option is a number, not a yes or no: 0 means create a new link
            // file, 2 means a custom one, and 1 gives neither. It goes back as a yes or no after
            // the merge.
            createNew = createnew == 0;
            customLinkFile = createnew == 2;
            if (cfg.optionBool(tools::LINKER, "usecrun")) norb = true;
            cfg.setOptionBool(tools::LINKER, "warnoverlap", true);
            std::string lines;
            bool anyOn = false;
            for (const char* key : kOptimisations) {
                bool on = false;
                // Only switches the file holds get a line: "jmpopt" on gives "-JMPOPT", "sdiopt"
                // off gives "-NOSDIOPT". If all of them are off, no file is written.
                if (!cfg.getOptionBool(tools::COMPILER, key, on)) continue;
                anyOn = anyOn || on;
                lines += std::string(on ? "-" : "-NO") + XuString::upperCopy(key) + "\n";
            }
            if (anyOn && writeConvFile(project, cfg.getName(), lines)) sideFileWritten = true;
            // An assembly-only project that links the C run-time, the "usenorb" component or a
            // floating-point library becomes standard. This has to happen before the merge and
            // before "usenorb" is stored, because both steps use the project.
            if (project->isAssemblyOnly() && (cRunTime || norb || fplib != optionValueText(OptionValue::FplibNone)))
                project->setProjectType(optionValueText(OptionValue::ProjectStandard));
        }
        // Set before the merge so that they count as the configuration's own values and are laid
        // over the project's defaults.
        if (era411) {
            cfg.setOptionBool(tools::MIDDLEWARE, "usetavik", false);
            cfg.setOptionBool(tools::MIDDLEWARE, "tavikconfigpi", true);
            cfg.setOptionBool(tools::MIDDLEWARE, "tavikconfigmini", false);
            cfg.setOption(tools::MIDDLEWARE, "tavikcomps", "");
            cfg.setOptionBool(tools::COMPILER, "multithread", false);
        }
        mergeOptionDefaults(&cfg, project);

        // Here "startuptype" still has its old number; upgradeLoadedProject turns it into a word
        // later. With type 2 the startup module joins the object list: "a.obj" and "start.obj"
        // become "a.obj;start.obj", and an empty list gets no leading semicolon.
        if (cfg.optionText(tools::LINKER, "startuptype") == "2" && !startup.empty()) {
            std::string mods = cfg.optionText(tools::LINKER, "objlibmods");
            cfg.setOption(tools::LINKER, "objlibmods", mods + (mods.empty() ? "" : ";") + startup);
        }
        // The tests from here on use what was noted before the merge. A value the file stored
        // itself is left alone; a missing one takes the value derived from the old tool options
        // instead of the default.
        if (!hadGeneralDebug) {
            cfg.setOptionBool(tools::GENERAL, "debug", generalDebug);
            project->setModified(true);
        }
        if (!hadReduceopt) {
            cfg.setOptionBool(tools::COMPILER, "reduceopt", reduceopt);
            project->setModified(true);
        }
        if (!hadIgcase) {
            cfg.setOptionBool(tools::GENERAL, "igcase", igcase);
            project->setModified(true);
        }
        if (!hadWarn) {
            cfg.setOptionBool(tools::GENERAL, "warn", warn);
            project->setModified(true);
        }
        if (!hadFplib) {
            cfg.setOption(tools::LINKER, "fplib", fplib);
            project->setModified(true);
        }
        if (takeRom) {
            cfg.setOption(tools::LINKER, "rom", romText);
            project->setModified(true);
        }
        // The assembler follows the compiler's setting whenever the file held one, whatever the
        // era.
        if (hadRevaa) {
            cfg.setOptionBool(tools::ASSEMBLER, "revaa", revaa);
            project->setModified(true);
        }
        cfg.setOptionBool(tools::LINKER, "createnew", createNew);
        if (era49 && customLinkFile) {
            std::string name = project->getName();
            XuString::toIdentifier(name);
            // Project "demo" gets "demo_cst.linkcmd".
            cfg.setOption(tools::LINKER, "linkctlfile", name + "_cst.linkcmd");
        }
        // An assembly-only project never keeps this switch. A 4.9 project that needed it was made
        // standard above, so there it stays on.
        cfg.setOptionBool(tools::MIDDLEWARE, "usenorb", norb && !project->isAssemblyOnly());
        project->getConfigurations()->add(cfg);
    }
    // Shown once for the project, however many configurations had a file written.
    if (sideFileWritten && !project->isAssemblyOnly()) {
        projectservices::showMessage(kOptimisationSettingsNote, XPROMPT_INFORMATION);
        project->setModified(true);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Whole-project upgrades

namespace {

// The folders searched for old target files, kept while the IDE runs.
std::set<std::string>& oldTargetFolders() {
    static std::set<std::string> folders;
    return folders;
}

// The targets folder of the 4.9 installation; the fixed values of the
// families' old installations.
std::string& oldInstallationTargets() {
    static std::string folder = "/opt/velmora-4.9/draxi/targets/";
    return folder;
}

// Every number without its own case, 3 among them, means the simulator. The caller starts with 3,
// so that is also the answer when the converter leaves the kind alone.
const char* debugToolOfKind(int kind) {
    switch (kind) {
        case 0: return "SerialVeyl";
        case 1: return "HollinII";
        case 2: return "USBVeyl";
        case 6: return "EthernetEmulator";
        case 7: return "USBEmulator";
        case 8: return "EthernetOtpProgrammer";
        case 9: return "USBOtpProgrammer";
        case 10: return "USBVeyl II";
        case 12: return "DraxiVeyl";
        default: return "Simulator";
    }
}

bool directoryExists(const std::string& folder) { return velmora::platform::isDirectory(folder); }

}  // namespace

// Reduces an old list of output formats to the two still known; others are dropped.
// "IEEE695:INTEL" becomes "OMF695,INTEL32". The flag decides about the comma after a dropped first
// format: "COFF,INTEL" gives ",INTEL32" with it and "INTEL32" without.
std::string legacyExeform(const std::string& old, bool commaPerDroppedLead) {
    std::vector<std::string> tokens;
    XuString::tokenize(old, tokens, ",: ");
    std::string out;
    bool first = true;
    for (const std::string& t : tokens) {
        const char* kept = nullptr;
        if (XuString::equalsNoCase(t, "OMF695") || XuString::equalsNoCase(XuString::left(t, 4), "IEEE"))
            kept = "OMF695";
        else if (XuString::equalsNoCase(XuString::left(t, 5), "INTEL")) kept = "INTEL32";
        if (kept) {
            const bool comma = commaPerDroppedLead ? !first : !out.empty();
            out += (comma ? "," : "") + std::string(kept);
        }
        first = false;
    }
    return out;
}

// Number 2 and every number not listed give "Standard".
std::string legacyLinkConfig(const std::string& number) {
    switch (XuString::parseInt(number)) {
        case 0: return "DeprecatedCustom";
        case 1: return "AllRam";
        case 3: return "CopyToRam";
        default: return "Standard";
    }
}

// Accepts the yes or no form, the digit form and the current words, the words in any letter case.
// Anything else falls back to "Normal".
std::string legacyRegvar(const std::string& old) {
    if (XuString::equalsNoCase(old, "true") || old == "1" || XuString::equalsNoCase(old, "Normal")) return "Normal";
    if (XuString::equalsNoCase(old, "false") || old == "0" || XuString::equalsNoCase(old, "Off")) return "Off";
    if (XuString::equalsNoCase(old, "Aggressive")) return "Aggressive";
    return "Normal";
}

// The startup type must already be a word: the linker commands are switched on only for
// "Standard", so the old value "1" would switch them off. Callers convert it first.
void convertLegacyToolOptions(Configuration* cfg, bool commaPerDroppedLead) {
    cfg->setOption(tools::LINKER, "exeform",
                   legacyExeform(cfg->optionText(tools::LINKER, "exeform"), commaPerDroppedLead));
    // One listing choice now serves both tools: if either had it on, both get it.
    const bool listing = cfg->optionBool(tools::ASSEMBLER, "list") || cfg->optionBool(tools::COMPILER, "keeplst");
    cfg->setOptionBool(tools::ASSEMBLER, "list", listing);
    cfg->setOptionBool(tools::COMPILER, "keeplst", listing);
    cfg->setOptionBool(tools::LINKER, "startuplnkcmds",
                       XuString::equalsNoCase(cfg->optionText(tools::LINKER, "startuptype"), "Standard"));
    // Converted only where it is stored as text; a value of another type is left alone.
    if (cfg->hasOption(tools::COMPILER, "regvar") && cfg->getOptionType(tools::COMPILER, "regvar") == OPTION_STRING)
        cfg->setOption(tools::COMPILER, "regvar", legacyRegvar(cfg->optionText(tools::COMPILER, "regvar")));
}

// The eras are cumulative and run oldest first, so a 4.9 project passes through every step below
// and a 5.1 project only through the last ones. It needs the configurations already read, since
// readConfigurations leaves some options in the form expected here.
void XmlProjectPersister::upgradeLoadedProject(const std::string& stamp, Project* project) {
    CoreRef core;
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    const int family = core->getCpuRegistry()->getFamilyNumber();

    if (isProjectVersion4_9(stamp)) {
        // A: the folders where old target files are searched.
        std::string& installed = oldInstallationTargets();
        if (family == 0) installed = "/opt/velmora-4.9/tirra/targets/";
        if (family == 2)
            installed = directoryExists("/opt/velmora-4.9/sablo/targets/") ? "/opt/velmora-4.9/sablo/targets/"
                                                                           : "/opt/velmora-4.9/ruvo/targets/";
        XuPath::addTrailingSeparator(installed);
        // The set outlives this project, so a folder found or chosen for one project is searched
        // for the next one too.
        oldTargetFolders().insert(installed);
        XtConverter converter(core->getTargetRegistry());
        converter.scanTargetDirectories(project->getDirectory(true));
        if (!directoryExists(installed)) {
            // If the family's own folder is missing, the first in sorted order stands in for it;
            // the insert above guarantees there is one. The user is asked only when that one is
            // missing as well.
            installed = *oldTargetFolders().begin();
            if (!directoryExists(installed)) {
                std::string answer = XuPath::currentDirectory(true);
                bool canceled = false;
                const bool taken = core->getPromptRouter()->promptText(
                    "Select the directory containing your Velmora version 4.9.x distribution", answer, canceled);
                // A cancelled choice adds no folder.
                if (taken && !canceled) {
                    XuPath::addTrailingSeparator(answer);
                    installed = answer + "targets/";
                    oldTargetFolders().insert(installed);
                }
            }
        }

        // Holds target names in upper case that were reported missing, so several configurations
        // sharing a lost target lead to one question and one notice.
        std::set<std::string> reported;
        bool anyDirectives = false;
        XCpu* cpu = core->getCpuRegistry()->getCpu(project->getCpu());
        for (const std::string& name : names) {
            Configuration* cfg = project->findConfiguration(name);
            if (!cfg) continue;
            // B: the linker options.
            const std::string startup = cfg->optionText(tools::LINKER, "startuptype");
            // "1" or nothing becomes "Standard", anything else "Included". It must come before
            // convertLegacyToolOptions, which tests for the word.
            cfg->setOption(tools::LINKER, "startuptype", startup == "1" || startup.empty() ? "Standard" : "Included");
            std::string link = cfg->optionText(tools::LINKER, "linkconfig");
            if (family == 2) {
                if (cpu) cpu->getDefaultLinkConfig(project->isAssemblyOnly(), link, link);
            } else if (!cfg->optionBool(tools::LINKER, "createnew")) {
                link = "Custom";
            } else {
                link = legacyLinkConfig(link);
            }
            cfg->setOption(tools::LINKER, "linkconfig", link);
            // Added directives had no switch of their own; having any text turns the new one on
            // and brings up the note at the end.
            const bool directives = !cfg->optionText(tools::LINKER, "directives").empty();
            anyDirectives = anyDirectives || directives;
            cfg->setOptionBool(tools::LINKER, "useadddirectives", directives);
            convertLegacyToolOptions(cfg, false);
            if (project->isAssemblyOnly()) cfg->setOptionBool(tools::LINKER, "warnoverlap", false);

            // C: the old target converted into a current one.
            if (!cfg->hasOption(tools::DEBUGGER, "target")) continue;
            const std::string targetName = cfg->optionText(tools::DEBUGGER, "target");
            const std::string fileName = targetName + ".xml";
            std::string file;
            // Folders are tried in sorted order and the first match wins. The file name is
            // appended directly, so each folder in the set has to end with a separator.
            for (const std::string& folder : oldTargetFolders())
                if (velmora::platform::isRegularFile(folder + fileName)) {
                    file = folder + fileName;
                    break;
                }
            const std::string key = XuString::upperCopy(targetName);
            if (file.empty() && !reported.count(key)) {
                std::string chosen = fileName;
                bool canceled = false;
                const bool taken = core->getPromptRouter()->promptFileName(
                    "File not found : Locate target file " + fileName, true, false,
                    XPromptFileFilters{{"Target Files (*.xml)", "*.xml"}}, chosen, canceled);
                if (taken && !canceled) {
                    // Remembering the folder lets the following configurations find their target
                    // files there without another question.
                    oldTargetFolders().insert(XuPath::directoryOf(chosen));
                    if (velmora::platform::isRegularFile(chosen)) file = chosen;
                }
            }
            if (file.empty()) {
                // The insert succeeds only the first time a name is seen, which limits the notice
                // to one per target.
                if (reported.insert(key).second)
                    projectservices::notice("Could not find a file for the target \"" + targetName + "\"", 2);
                continue;
            }
            int kind = 3;
            std::string newName = targetName;
            bool created = false;
            // When the conversion fails, the configuration keeps its old target and debug tool.
            if (converter.convert(file, project->getCpu(), kind, newName, created)) {
                converter.saveTarget();
                cfg->setOption(tools::DEBUGGER, "target", newName);
                cfg->setOption(tools::DEBUGGER, "debugtool", debugToolOfKind(kind));
            }
        }
        if (anyDirectives) core->getPromptRouter()->showMessage(kAddedDirectivesNote, XPROMPT_INFORMATION);
        project->setModified(true);
    }
    if (isProjectVersion4_10(stamp))
        for (const std::string& name : names)
            if (Configuration* cfg = project->findConfiguration(name)) {
                // The packing option is changed only where it exists, but the fast call switch is
                // set for every configuration.
                if (cfg->hasOption(tools::COMPILER, "bfpack")) cfg->setOption(tools::COMPILER, "bfpack", "compatible");
                cfg->setOptionBool(tools::COMPILER, "fastcall", false);
            }
    if (isProjectVersion4_11(stamp))
        for (const std::string& name : names)
            if (Configuration* cfg = project->findConfiguration(name)) {
                // The same values readConfigurations set before its merge, applied again so that
                // they hold whatever the merge did with them.
                cfg->setOptionBool(tools::MIDDLEWARE, "usetavik", false);
                cfg->setOptionBool(tools::MIDDLEWARE, "tavikconfigpi", true);
                cfg->setOptionBool(tools::MIDDLEWARE, "tavikconfigmini", false);
                cfg->setOption(tools::MIDDLEWARE, "tavikcomps", "");
                cfg->setOptionBool(tools::COMPILER, "multithread", false);
            }
    if (isProjectVersion5_1(stamp))
        for (const std::string& name : names)
            if (Configuration* cfg = project->findConfiguration(name))
                if (cfg->hasOption(tools::COMPILER, "padbranch")) cfg->setOption(tools::COMPILER, "padbranch", "Off");
    // Done for this family whatever the stamp. The CPU may replace the link configuration; without
    // a CPU the name stays equal to the old one and nothing changes. The project is marked only on
    // a real difference, so a project that already fits opens unmodified.
    if (family == 2) {
        XCpu* cpu = core->getCpuRegistry()->getCpu(project->getCpu());
        for (const std::string& name : names)
            if (Configuration* cfg = project->findConfiguration(name)) {
                const std::string old = cfg->optionText(tools::LINKER, "linkconfig");
                std::string link = old;
                if (cpu) cpu->getDefaultLinkConfig(project->isAssemblyOnly(), old, link);
                if (link != old) {
                    cfg->setOption(tools::LINKER, "linkconfig", link);
                    project->setModified(true);
                }
            }
    }
}
