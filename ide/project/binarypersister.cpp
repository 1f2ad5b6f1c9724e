// The legacy project file: records, the probe, the reading of the file into
// a project with the conversion of its option records, and the load that
// saves the result as an XML project file.
#include "binarypersister.h"

#include <sys/stat.h>

#include <memory>

#include "debugdata.h"
#include "fileregistry.h"
#include "legacyoptions.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "versionstamp.h"
#include "files.h"
#include "xcpuregistry.h"
#include "xmlpersister.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Only regular files are opened, so a directory or a missing path gives a null pointer, which
// callers test before trying another name. The pointer closes the file on each way out, including
// when EofEncountered is thrown.
FilePtr openBinary(const std::string& path) {
    std::FILE* f = velmora::platform::isRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    return FilePtr(f, &std::fclose);
}

// Bytes left between the file position and the end of the file.
long remaining(std::FILE* file) {
    // A failed size or position query counts as nothing left, so readString then rejects the
    // record instead of trusting its length.
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return 0;
    const long at = std::ftell(file);
    return at < 0 ? 0 : static_cast<long>(st.st_size) - at;
}

// Cuts a record at '=' and line feed and keeps just the first two pieces: "Current=Debug" gives
// key "Current" and value "Debug". A value therefore ends at its next '=', which is why string
// options store that character escaped and why convertOptionRecord also needs the uncut record.
void splitRecord(const std::string& record, std::string& key, std::string& value) {
    std::vector<std::string> pieces;
    XuString::tokenize(record, pieces, "=\n");
    key = pieces.empty() ? std::string() : pieces[0];
    value = pieces.size() > 1 ? pieces[1] : std::string();
}

void reportInvalidDefinition(const std::string& key, const std::string& path) {
    reportError("Encountered a [" + key + "] definition that is invalid or out of order.\nFile [" + path +
                "] is incorrect or corrupt.");
}

void reportMissingDefinition(const std::string& key, const std::string& path) {
    reportError("Expected definition for [" + key + "] is missing.\nFile [" + path + "] is incorrect or corrupt.");
}

// Keys, tool names and option names are all matched through this, so letter case in the legacy
// file does not matter.
bool is(const std::string& key, const char* word) { return XuString::equalsNoCase(key, word); }

// The optimisation switches of the directives file, by legacy option name.
const std::pair<const char*, const char*> kDirectiveSwitches[] = {
    {"jmpopt", "JMPOPT"},       {"loopopt", "LOOPOPT"},     {"sdiopt", "SDIOPT"},         {"localcse", "LOCALCSE"},
    {"globalcse", "GLOBALCSE"}, {"localcopy", "LOCALCOPY"}, {"globalcopy", "GLOBALCOPY"},
};

// Options that describe the target and not a tool. Their values are collected in
// BlockState::target and handed to createTargetFromDriverSettings when the block ends; they are
// not stored among the tool's options.
const char* const kTargetCaptured[] = {
    "clocktype",         "chargepumpfreq",
    "clocklockcriteria", "oscfrequency",
    "frequency",         "drvr_adlmode",
    "drvr_cs_names",     "drvr_cs_ranges",
    "drvr_cs_regs",      "drvr_cs_busmodes",
    "drvr_flashram",     "drvr_internaldataram",
    "drvr_maccram",      "drvr_mapflashtopage",
    "drvr_mapramtopage", "drvr_pc",
    "drvr_spl",          "drvr_sps",
    "drivertype",
};
// Options that are read and then discarded.
const char* const kDropped[] = {"bitfieldsize", "charsize", "doublesize", "floatsize",
                                "intsize",      "longsize", "shortsize",  "customlnkflag"};

bool listed(const std::string& name, const char* const* begin, const char* const* end) {
    for (const char* const* p = begin; p != end; ++p)
        if (is(name, *p)) return true;
    return false;
}

// What the reading keeps for the whole file.
struct FileState {
    std::string path;     // the legacy file as passed in
    std::string current;  // the configuration to activate
    // Set by a project file whose extension starts with ".c", and by endOfBlock when it turns an
    // assembly-only project into a standard one. Later blocks see the change.
    bool cFiles = false;
    // This flag and the next one collect over all configurations and decide which notes the user
    // sees once the blocks are read.
    bool addedDirectives = false;
    bool optimisationFile = false;
    // One startuptype record in any configuration sets this and turns off the default that
    // readProject would otherwise give to every configuration.
    bool startupTypeSeen = false;
};

// What the reading keeps for one configuration block.
struct BlockState {
    SettingsMap target;
    SettingsMap debugTool;
    // Several tools of a block can carry the same switch. The values are combined with "or", so
    // one tool with it on turns it on for the configuration; endOfBlock writes the combined result
    // once.
    bool debug = false, igcase = false, warn = false, revaa = false, fplib = false, optimisation = false;
    // Lines for the directives file, one for each optimisation switch met, whether it is on or
    // off.
    std::string directives;
    std::string startup;
    // Filled for families 0 and 2 only; endOfBlock copies it to the linker's "rom" option.
    std::string code;
    bool startupObjects = false;
    bool customLinkControl = false;
};

// One "Option" record of a configuration block.
void convertOptionRecord(Project* project, Configuration* cfg, Tool* tool, const std::string& toolName,
                         const std::string& spec, const std::string& record, FileState& file, BlockState& block) {
    const int family = projectservices::familyNumber();
    // Linker directive text stored without its encoding.
    const std::size_t directives = record.find("directives");
    // An '=' after the name means the value holds a bare '=', so spec was cut short there. This
    // branch works on the whole record instead and skips the normal parsing.
    if (directives != std::string::npos && record.find('=', directives) != std::string::npos) {
        if (!tool) return;
        std::string value;
        const std::size_t relink = record.find("RELINK");
        if (relink != std::string::npos) {
            // The value is everything after the first comma that follows RELINK, so commas inside
            // the directive text survive: "...,RELINK, -a=b,c" gives "-a=b,c". Without RELINK the
            // option is stored empty.
            const std::size_t comma = record.find(',', relink);
            value = comma == std::string::npos ? std::string() : record.substr(comma + 1);
            XuString::trimLeft(value, " ");
        }
        Option option("directives", "User Linker Directives", OPTION_STRING, CHANGE_BUILD);
        option.setValue(value);
        tool->getOptions()->replace("directives", option);
        if (!value.empty()) file.addedDirectives = true;
        return;
    }
    std::vector<std::string> pieces;
    XuString::tokenize(spec, pieces, ",\n");
    // The name is the second field of "kind,name,label,rebuild,value". It is taken before the full
    // parse because the choices below depend on it.
    const std::string name = pieces.size() > 1 ? XuString::trimmed(pieces[1], " ") : std::string();
    // Noted before parsing, so even a record that is then rejected as too short counts as seen.
    if (is(name, "startuptype")) file.startupTypeSeen = true;
    // The project has one CPU, so only the General tool of the configuration to be activated sets
    // it. A cpu record anywhere else falls through and is handled like an ordinary option.
    if (is(name, "cpu") && is(toolName, "General") && cfg->getName() == file.current) {
        Option option;
        if (parseLegacyOption(option, spec)) project->setCpu(option.getValue());
        return;
    }
    Option option;
    if (!parseLegacyOption(option, spec)) return;
    // Only string values carry the escapes. They are decoded before any use below, so the captured
    // settings hold plain text too.
    if (option.getType() == OPTION_STRING) {
        std::string value = option.getValue();
        decodeOptionValue(value);
        option.setValue(value);
    }
    // This chain changes the option's value or notes a fact for the end of the block, but does not
    // return. The option still goes on to the tests below and is normally stored with its tool.
    if (is(name, "directives")) {
        if (!option.getValue().empty()) file.addedDirectives = true;
    } else if (is(name, "createnew")) {
        // The legacy number becomes a yes/no: 0 gives true, anything else false. The value 2 also
        // asks for a custom link control file, which endOfBlock names. The number has to be read
        // before the type changes.
        const int n = option.getIntValue();
        if (n == 2) block.customLinkControl = true;
        option.setType(OPTION_BOOLEAN);
        option.setBoolValue(n == 0);
    } else if (is(name, "linkconfig")) {
        // Family 1 maps the number to a word: 0 Custom, 1 AllRam, 3 CopyToRam and the rest, such
        // as 2, Standard. Other families keep the number as text, so 2 is stored as "2".
        const int n = option.getIntValue();
        if (family == 1) option.setValue(n == 0 ? "Custom" : n == 1 ? "AllRam" : n == 3 ? "CopyToRam" : "Standard");
        else option.setValue(std::to_string(n));
        option.setType(OPTION_STRING);
    } else if (is(name, "startuptype")) {
        // 0 becomes "Included" and every other number "Standard". With 2, the startup module is
        // also added to the linker's object list when the block ends.
        const int n = option.getIntValue();
        if (n == 2) block.startupObjects = true;
        option.setType(OPTION_STRING);
        option.setValue(n == 0 ? "Included" : "Standard");
    } else if (is(name, "code")) {
        if (family == 0 || family == 2) block.code = option.getValue();
    }

    // From here on the first matching test consumes the option and returns. What passes all of
    // them reaches the tool's own option list at the end. A captured name that occurs twice keeps
    // its last value.
    if (listed(name, std::begin(kTargetCaptured), std::end(kTargetCaptured))) {
        block.target[option.getName()] = option.getValue();
        return;
    }
    if (is(name, "commtype") || is(name, "baud") || is(name, "driver")) {
        block.debugTool[option.getName()] = option.getValue();
        return;
    }
    // The debug tool settings are a map of texts, so switches are kept as "1" or "0".
    if (is(name, "wdihintupper") || is(name, "port")) {
        block.debugTool[option.getName()] = option.getBoolValue() ? "1" : "0";
        return;
    }
    if (is(name, "startup")) {
        block.startup = option.getValue();
        return;
    }
    if (is(name, "debug")) {
        block.debug = block.debug || option.getBoolValue();
        return;
    }
    if (is(name, "igcase")) {
        block.igcase = block.igcase || option.getBoolValue();
        return;
    }
    if (is(name, "warn")) {
        // The Librarian's warning switch counts only in a static library project; elsewhere it is
        // ignored and cannot turn on warnings for the configuration.
        if (!(is(toolName, "Librarian") && project->getType() != Project::TYPE_STATIC_LIBRARY))
            block.warn = block.warn || option.getBoolValue();
        return;
    }
    if (is(name, "revaa")) {
        block.revaa = block.revaa || option.getBoolValue();
        return;
    }
    if (is(name, "fplib")) {
        block.fplib = block.fplib || option.getBoolValue();
        return;
    }
    // Each switch adds a line, on or off: jmpopt on and loopopt off give "-JMPOPT" and
    // "-NOLOOPOPT", and the block counts as optimised because one is on. An sdiopt of a tool other
    // than the Compiler is not taken here and is stored as an ordinary option.
    for (const auto& [key, word] : kDirectiveSwitches) {
        if (!is(name, key) || (is(name, "sdiopt") && !is(toolName, "Compiler"))) continue;
        const bool on = option.getBoolValue();
        block.directives += std::string(on ? "-" : "-NO") + word + "\n";
        block.optimisation = block.optimisation || on;
        return;
    }
    if (listed(name, std::begin(kDropped), std::end(kDropped))) return;

    Tool* into = tool;
    // What remains of the legacy "Target" tool belongs to the linker now. Options of a tool that
    // the configuration does not have are dropped.
    if (is(toolName, "Target")) into = cfg->getToolList()->find(tools::LINKER);
    if (!into) return;
    if (into == tool && is(toolName, "Compiler") && is(name, "optspeed")) option.setType(OPTION_BOOLEAN);
    into->getOptions()->replace(option.getName(), option);
}

// The fix-ups of a configuration when its block ends.
void endOfBlock(Project* project, Configuration* cfg, FileState& file, BlockState& block) {
    // Runs once all records of the block are read, since the combined switches are not final
    // earlier. Several steps below read back options that convertOptionRecord stored or that an
    // earlier step set, so their order matters.
    const bool pella = projectservices::familyNumber() == 2;
    BinaryProjectPersister::createTargetFromDriverSettings(project, cfg->getName(), block.target);
    BinaryProjectPersister::selectDebugTool(project, cfg->getName(), block.debugTool);
    cfg->setOption(tools::COMPILER, "bfpack", "compatible");
    const bool norb = cfg->optionBool(tools::LINKER, "usenorb");
    const bool crun = cfg->optionBool(tools::LINKER, "usecrun");
    // An assembly-only project that needs the C runtime, floating-point library or usenorb, or
    // that has C files, becomes a standard project. Family 2 is left out, because there the type
    // was settled from the files or by the user's answer.
    if (project->isAssemblyOnly() && !pella && (crun || block.fplib || norb || file.cFiles)) {
        project->setProjectType(optionValueText(OptionValue::ProjectStandard));
        file.cFiles = true;
    }
    cfg->setOptionBool(tools::GENERAL, "debug", block.debug);
    // The opposite of the collected switches: a block with no optimisation switch on, or with none
    // at all, gets reduceopt.
    cfg->setOptionBool(tools::COMPILER, "reduceopt", !block.optimisation);
    cfg->setOptionBool(tools::GENERAL, "igcase", block.igcase);
    cfg->setOptionBool(tools::GENERAL, "warn", block.warn);
    if (cfg->hasOption(tools::ASSEMBLER, "revaa")) cfg->setOptionBool(tools::ASSEMBLER, "revaa", block.revaa);
    if (!block.code.empty()) cfg->setOption(tools::LINKER, "rom", block.code);
    // The floating-point choice depends on the C runtime first: with usecrun the result is the
    // real or the dummy library according to fplib; without it the result is none, even if fplib
    // was on.
    cfg->setOption(
        tools::LINKER, "fplib",
        crun ? (block.fplib ? optionValueText(OptionValue::FplibReal) : optionValueText(OptionValue::FplibDummy))
             : optionValueText(OptionValue::FplibNone));
    // The startup module is appended to a list separated by ';': "a.obj" and "s.obj" give
    // "a.obj;s.obj", and an empty list gives just "s.obj".
    if (block.startupObjects && !block.startup.empty()) {
        const std::string mods = cfg->optionText(tools::LINKER, "objlibmods");
        cfg->setOption(tools::LINKER, "objlibmods", mods + (mods.empty() ? "" : ";") + block.startup);
    }
    // createnew is already a yes/no here. When true, a "Custom" link configuration is renamed to
    // DeprecatedCustom and others stay; when false, the result is "Custom" whatever linkconfig
    // held. For family 1, legacy values createnew 0 and linkconfig 0 thus end as DeprecatedCustom.
    if (cfg->optionBool(tools::LINKER, "createnew")) {
        if (XuString::equalsNoCase(cfg->optionText(tools::LINKER, "linkconfig"), "Custom"))
            cfg->setOption(tools::LINKER, "linkconfig", "DeprecatedCustom");
    } else {
        cfg->setOption(tools::LINKER, "linkconfig", "Custom");
    }
    if (block.customLinkControl)
        cfg->setOption(tools::LINKER, "linkctlfile", project->getName() + (pella ? "_cst.lnk" : "_cst.linkcmd"));
    // Reads the stored option, so it covers both the encoded and the unencoded form of the
    // directives record.
    const bool directives = !cfg->optionText(tools::LINKER, "directives").empty();
    cfg->setOptionBool(tools::LINKER, "useadddirectives", directives);
    if (directives) file.addedDirectives = true;
    cfg->setOptionBool(tools::LINKER, "warnoverlap", true);
    cfg->setOptionBool(tools::MIDDLEWARE, "usenorb", cfg->optionBool(tools::MIDDLEWARE, "usenorb") && file.cFiles);
    // The file is written only if at least one switch is on; a block with all switches off relies
    // on reduceopt. The note to the user depends on the write having succeeded.
    if (!block.directives.empty() && block.optimisation) {
        if (writeConvFile(project, cfg->getName(), block.directives)) file.optimisationFile = true;
    }
    convertLegacyToolOptions(cfg, false);
}

}  // namespace

void reportError(const std::string& text) {
    if (projectservices::commandsRunning()) projectservices::notice(text, 3);
    else projectservices::showMessage(text, XPROMPT_ERROR);
}

// ---------------------------------------------------------------------------
// Records

std::uint32_t BinaryProjectPersister::readUInt32(std::FILE* file) {
    // The bytes 0, 0, 1, 2 give 258. A null file or one that ends early gives 0, which a caller
    // cannot tell from a stored zero.
    if (!file) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) return 0;
        value = value * 256 + static_cast<std::uint32_t>(c);
    }
    return value;
}

std::size_t BinaryProjectPersister::readString(std::FILE* file, std::string& out) {
    // Unlike readUInt32, a missing file or a short length is thrown, so callers can read record
    // after record without testing each one.
    if (!file) throw EofEncountered();
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) throw EofEncountered();
        length = length * 256 + static_cast<std::uint32_t>(c);
    }
    // A record is read whole; a length that the rest of the file cannot
    // hold is a damaged file, not a huge text.
    if (length == 0 || static_cast<long>(length) > remaining(file)) throw EofEncountered();
    out.resize(length);
    if (std::fread(out.data(), 1, length, file) != length) throw EofEncountered();
    return length;
}

bool BinaryProjectPersister::readProjectInfo(const std::string& path) {
    // The name is tried as given and then with ".pro" added, as readProject does. Only the first
    // record is looked at: the Name record is optional, so Type may come first.
    FilePtr f = openBinary(path);
    if (!f) f = openBinary(path + ".pro");
    if (!f) return false;
    try {
        std::string record, key, value;
        readString(f.get(), record);
        splitRecord(record, key, value);
        return is(key, "Name") || is(key, "Type");
    } catch (const EofEncountered&) {
        return false;
    }
}

std::string BinaryProjectPersister::makeConvertedFileName(const std::string& path) {
    std::string p = path;
    XuPath::toSlashes(p);
    const std::size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // The extension is cut from the file name alone, so a dot in a folder name is kept:
    // "old.v1\demo.pro" becomes "old.v1/demo" plus the XML extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    return folder + name + XmlProjectPersister::FILE_EXTENSION;
}

// The records must come in a fixed order: an optional Name, Type, Current, the File entries, then
// Config blocks and the trailing sections. A false return can leave the project partly filled, as
// nothing here undoes what was already added.
bool BinaryProjectPersister::readProject(Project* project, const std::string& path) {
    if (path.empty()) {
        reportError("No project file provided.  Load project aborted");
        return false;
    }
    FilePtr f = openBinary(path);
    if (!f) f = openBinary(path + ".pro");
    if (!f) {
        reportError("Unable to open project file \"" + path + "\".  Load project aborted.");
        return false;
    }
    const std::string converted = makeConvertedFileName(path);
    if (converted.empty()) return false;
    // Set before any file entry is read: the directory that the entries are resolved against is
    // taken from this path.
    project->setPathName(converted);
    const std::string projectDir = project->getDirectory(true);
    const int family = projectservices::familyNumber();

    FileState file;
    file.path = path;
    std::string record, key, value;
    // Reads one record ahead: record, key and value hold the next record not yet handled. Each
    // loop below stops at the first key it does not know and leaves it for the step that follows.
    auto next = [&]() {
        readString(f.get(), record);
        splitRecord(record, key, value);
    };

    next();
    if (is(key, "Name")) next();
    if (!is(key, "Type") || !(is(value, Project::TYPE_EXECUTABLE) || is(value, Project::TYPE_STATIC_LIBRARY))) {
        reportInvalidDefinition("Type", path);
        return false;
    }
    project->m_type = value;
    next();
    if (!is(key, "Current") || value.empty()) {
        reportInvalidDefinition("Current", path);
        return false;
    }
    file.current = value;

    next();
    while (is(key, "File")) {
        if (value.empty()) {
            reportMissingDefinition("File", path);
            return false;
        }
        File entry;
        parseFileEntry(entry, value, projectDir);
        // Entries that gave no file, and external ones, are not registered and do not count as C
        // files.
        if (entry.getImpl() && !entry.isExternal()) {
            project->getFileRegistry()->addFile(entry, true);
            const std::string extension = XuPath::extensionOf(entry.getPathName());
            // Comparing two characters of the extension accepts ".c" as well as longer ones such
            // as ".cpp".
            if (XuString::equalsNoCase(XuString::left(extension, 2), ".c")) file.cFiles = true;
        }
        next();
    }

    std::string projectType;
    // For family 2 a project without C files could be either type, so the user decides. Other
    // families take it from the files: C files or an empty project give standard, anything else
    // assembly only.
    if (family == 2) {
        if (file.cFiles) {
            projectType = optionValueText(OptionValue::ProjectStandard);
        } else {
            const std::string name = XuPath::fileNameOf(path, true, true);
            const int answer = projectservices::ask(
                "The existing project, '" + name +
                    "' must be converted into one of the project type:\n\to Assembly only project\n\to C Standard "
                    "Project\nSelect 'Yes' for an asssembly-only project conversion.\nSelect 'No' for C Standard "
                    "project conversion.",
                XPROMPT_YES_NO, XPROMPT_ANSWER_YES);
            projectType = optionValueText(answer == XPROMPT_ANSWER_YES ? OptionValue::ProjectAssemblyOnly
                                                                       : OptionValue::ProjectStandard);
        }
    } else {
        projectType = optionValueText(file.cFiles || project->getFileRegistry()->getFileCount() == 0
                                          ? OptionValue::ProjectStandard
                                          : OptionValue::ProjectAssemblyOnly);
    }
    // Must be set before the blocks are read, because endOfBlock tests whether the project is
    // assembly only and may change that.
    project->setProjectType(projectType);

    while (is(key, "Config")) {
        if (value.empty()) {
            reportMissingDefinition("Config", path);
            return false;
        }
        const std::string name = value;
        BlockState block;
        next();
        if (!is(key, "Target")) {
            reportInvalidDefinition("Target", path);
            return false;
        }
        if (value.empty()) {
            reportMissingDefinition("Target", path);
            return false;
        }
        // The new target is named after project and configuration, such as "demo_Debug". The
        // Target record only has to be present with a value; its text is not used.
        block.target["targetName"] = project->getName() + "_" + name;
        Configuration* cfg = project->addConfiguration(name);
        if (!cfg) {
            reportError("Unable to create configuration [" + name + "]");
            return false;
        }
        next();
        // File entries of a configuration are checked for a value and otherwise skipped.
        while (is(key, "File")) {
            if (value.empty()) {
                reportMissingDefinition("File", path);
                return false;
            }
            next();
        }
        std::string toolName;
        Tool* tool = nullptr;
        while (is(key, "Tool") || is(key, "Option")) {
            if (is(key, "Tool")) {
                if (value.empty()) {
                    reportMissingDefinition("Tool", path);
                    return false;
                }
                toolName = value;
                // The tool may be null for a legacy name the configuration lacks. The name is kept
                // anyway, since convertOptionRecord also decides by name, and both apply to all
                // options up to the next Tool record.
                tool = cfg->getToolList()->find(value);
            } else {
                if (toolName.empty()) {
                    reportMissingDefinition("Tool", path);
                    return false;
                }
                convertOptionRecord(project, cfg, tool, toolName, value, record, file, block);
            }
            next();
        }
        endOfBlock(project, cfg, file, block);
    }

    std::string notes;
    if (file.addedDirectives) notes = kAddedDirectivesNote;
    if (file.optimisationFile && file.cFiles) {
        if (!notes.empty()) notes += "\n\r\n\r";
        notes += kOptimisationSettingsNote;
    }
    if (!notes.empty()) projectservices::showMessage(notes, XPROMPT_INFORMATION);
    // Possible only now, when all configurations have been added.
    project->setActiveConfiguration(file.current);

    CoreRef core;
    try {
        // The trailing sections may come in any order. An unknown key or the end of the file ends
        // them and the load goes on; an end of file before this point is passed on to load as an
        // error.
        for (;;) {
            if (is(key, "HASWVLIST")) {
                readWatchList(*project->getWatchElementList(), f.get());
            } else if (is(key, "BPBEG")) {
                XIBreakpointList* breakpoints = project->getBreakpointList();
                try {
                    if (!readBreakpoints(*breakpoints, f.get())) breakpoints->removeAll();
                } catch (...) {
                    // The modified flag is cleared on this path too, so an interrupted read does
                    // not leave the list marked as changed. Throwing again lets the handler below
                    // end the sections.
                    breakpoints->setModified(false);
                    throw;
                }
                breakpoints->setModified(false);
            } else if (is(key, "HASCELIST")) {
                if (isIceSupported(true)) readIceEvents(f.get());
            } else if (is(key, "HASOTPDATA")) {
                XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
                if (cpu && cpu->hasOtpProgramming()) readOtpData(f.get());
            } else if (is(key, "HASFlashData")) {
                if (core->getCpuRegistry()->isFlashSupported()) readFlashData(project, f.get());
            } else {
                break;
            }
            next();
        }
    } catch (const EofEncountered&) {
        // The end of the file ends the trailing sections.
    }

    // Without any startuptype record, each configuration gets the setting from its startup text:
    // some text gives "Included" with startuplnkcmds off, an empty one "Standard" with it on.
    if (!file.startupTypeSeen) {
        std::vector<std::string> names;
        project->getConfigurations()->getNames(names);
        for (const std::string& n : names) {
            Configuration* cfg = project->findConfiguration(n);
            if (!cfg) continue;
            const bool startup = !cfg->optionText(tools::LINKER, "startup").empty();
            cfg->setOption(tools::LINKER, "startuptype", startup ? "Included" : "Standard");
            cfg->setOptionBool(tools::LINKER, "startuplnkcmds", !startup);
        }
    }
    convertConfigurationOptions(project);
    project->setModified(true);
    return true;
}

bool BinaryProjectPersister::load(XIProject* projectIn, const std::string& path) {
    // A null project or one of another class is refused without a message.
    Project* project = dynamic_cast<Project*>(projectIn);
    if (!project) return false;
    try {
        const std::string converted = makeConvertedFileName(path);
        if (converted.empty()) {
            reportError("Unable to generate converted filename \"" + path + "\".  Load project aborted.");
            return false;
        }
        // The question comes before anything is read, so a user who answers No keeps both the
        // existing XML file and the untouched project. Command scripts get a notice and overwrite
        // without being asked.
        if (velmora::platform::isRegularFile(converted)) {
            if (projectservices::commandsRunning())
                projectservices::notice("File \"" + converted + "\" already exists.  Overwriting...", 2);
            else if (projectservices::ask("File \"" + converted + "\" already exists.\n\nOverwrite?", XPROMPT_YES_NO,
                                          XPROMPT_ANSWER_YES) == XPROMPT_ANSWER_NO)
                return false;
        }
        if (!readProject(project, path)) return false;
        std::vector<std::string> names;
        project->getConfigurations()->getNames(names);
        for (const std::string& n : names) removeObsoleteCpuDefines(project->findConfiguration(n));
        convertCpu(project);
        if (projectservices::familyNumber() != 2) project->setProjectType(getProjectType(path));
        project->m_createdBy = getVersionStamp();
        // Saves under the converted path that readProject set. The success message and the cleared
        // rebuild flag follow only when the save has worked.
        if (!project->save(false)) return false;
        const std::string text = "The project has been successfully converted and saved to file " +
                                 XuPath::fileNameOf(project->getPathName(), true, true) + " (" +
                                 project->getDirectory(true) + ").";
        if (!projectservices::commandsRunning()) projectservices::showMessage(text, XPROMPT_INFORMATION);
        projectservices::notice(text, 1);
        project->m_rebuildRequired = false;
        return true;
    } catch (const EofEncountered&) {
        reportError("Unexpected End-of-File reading file: " + path + "\n\nThe file is incorrect or corrupt.");
        return false;
    }
}
