// The conversion of legacy project files: CPUs, targets and debug tools,
// option specs and file entries, the trailing sections (watches,
// breakpoints, trigger events, OTP and flash settings) and the final
// conversion of every configuration's options.
#include <sys/stat.h>

#include <mutex>

#include "binarypersister.h"
#include "debugdata.h"
#include "fileregistry.h"
#include "legacyoptions.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashdata.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xttargetregistry.h"
#include "xuinifile.h"
#include "xuint96.h"
#include "xuexception.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Carries an old binary project file over to the present project model. Entry texts and option
// specs become File and Option objects, the trailing sections fill the watch, breakpoint, event,
// OTP and flash objects, and the conversion steps rewrite CPU, target, debug tool and option
// values. The section readers share one stream position, so each must consume exactly its own
// records for the next to start in the right place. Where a section depends on the hardware, an
// unsupported one is taken as absent: its reader returns true without reading.
bool is(const std::string& a, const char* b) { return XuString::equalsNoCase(a, b); }

// Bytes from the stream position to the end of the file: size 100 at position 40 gives 60. Both
// failures give 0, so callers see nothing left to read.
long remaining(std::FILE* file) {
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return 0;
    const long at = std::ftell(file);
    return at < 0 ? 0 : static_cast<long>(st.st_size) - at;
}

void reportWarning(const std::string& text) {
    if (projectservices::commandsRunning()) projectservices::notice(text, 2);
    else projectservices::showMessage(text, XPROMPT_WARNING);
}

// A missing key is inserted with an empty text, so a look-up can enlarge the caller's map, and a
// missing setting reads the same as an empty one.
SettingsMap::mapped_type& entry(SettingsMap& settings, const char* key) { return settings[key]; }

}  // namespace

// ---------------------------------------------------------------------------
// Option specs and file entries

bool parseLegacyOption(Option& option, const std::string& spec) {
    std::vector<std::string> fields;
    XuString::tokenize(spec, fields, ",");
    // Type, two texts for the Option constructor, action and value are required. "IntOption,
    // width, 0, RELINK, 5" gives an integer option with action CHANGE_BUILD and value 5. Further
    // fields are ignored; with too few, the caller's option stays as it was.
    if (fields.size() < 5) return false;
    for (std::size_t i = 0; i < 5; ++i) XuString::trim(fields[i], " ");
    // An unknown type word leaves a string option and an unknown action word leaves CHANGE_NONE,
    // so neither makes the spec fail.
    int type = OPTION_STRING;
    if (is(fields[0], "IntOption")) type = OPTION_INTEGER;
    if (is(fields[0], "BoolOption")) type = OPTION_BOOLEAN;
    int action = CHANGE_NONE;
    if (is(fields[3], "RELINK")) action = CHANGE_BUILD;
    if (is(fields[3], "REASM")) action = CHANGE_ASSEMBLE;
    if (is(fields[3], "RECC")) action = CHANGE_COMPILE;
    if (is(fields[3], "REBUILDALL")) action = CHANGE_REBUILD;
    option = Option(fields[1], fields[2], type, action);
    option.setValue(fields[4]);
    return true;
}

void decodeOptionValue(std::string& value) {
    static const std::pair<char, char> kEscapes[] = {{'|', ','}, {'\x03', '\n'}, {'\x04', '='}};
    for (char& c : value)
        for (const auto& [stored, meaning] : kEscapes)
            if (c == stored) {
                c = meaning;
                break;
            }
}

// Accepts two forms of entry. Text before ":EXT" is the path of an external file; otherwise a bar
// separates path and flag, so "src/a.c|1" is external while "src/a.c|0" and plain "src/a.c" are
// not.
bool BinaryProjectPersister::parseFileEntry(File& file, const std::string& entryText, const std::string& baseIn) {
    std::string path;
    bool external = false;
    const std::size_t ext = entryText.find(":EXT");
    if (ext != std::string::npos) {
        path = entryText.substr(0, ext);
        external = true;
    } else {
        std::vector<std::string> fields;
        XuString::tokenize(entryText, fields, "|");
        if (!fields.empty()) path = fields[0];
        external = fields.size() > 1 && fields[1] == "1";
    }
    XuPath::toSlashes(path);
    // A relative path is resolved against the base, or against the current directory when the base
    // is empty. If that fails, the path is kept with only its slashes converted.
    const std::string base = baseIn.empty() ? XuPath::currentDirectory(true) : baseIn;
    std::string absolute;
    if (!path.empty() && XuPath::makeAbsolute(path, base, absolute)) path = absolute;
    file.setPathName(path);
    file.setExternal(external);
    // The caller's File may carry data from an earlier path, so its dependencies are dropped and
    // its time stamp is refreshed after the new path is set.
    file.releaseDependencies();
    file.refreshTimeStamp();
    return true;
}

// ---------------------------------------------------------------------------
// CPUs, targets and debug tools

void BinaryProjectPersister::convertCpuDefines(Configuration* cfg, const std::string& oldCpu,
                                               const std::string& newCpu) {
    // Compiler and assembler lists are converted apart, with mode 1 and mode 2. A tool without a
    // define option does not get one.
    std::string list;
    if (cfg->getOption(tools::COMPILER, "define", list)) {
        replaceCpuDefines(list, oldCpu, newCpu, 1);
        cfg->setOption(tools::COMPILER, "define", list);
    }
    if (cfg->getOption(tools::ASSEMBLER, "define", list)) {
        replaceCpuDefines(list, oldCpu, newCpu, 2);
        cfg->setOption(tools::ASSEMBLER, "define", list);
    }
}

bool removeObsoleteCpuDefines(Configuration* cfg) {
    static std::vector<std::string> obsolete;
    static std::mutex guard;
    const int family = projectservices::familyNumber();
    {
        std::lock_guard<std::mutex> lock(guard);
        // Filled once, the first time family 0 is current, and kept for the rest of the run. The
        // lock keeps two threads from filling it together.
        if (obsolete.empty() && family == 0)
            obsolete = {"PellaTirra_M27", "PellaTirra_M25", "PellaTirra_S13", "PellaTirra_S11A"};
    }
    if (!cfg) return false;
    bool changed = false;
    auto strip = [&](const char* tool, int mode, const std::vector<std::string>& names) {
        std::string list;
        if (!cfg->getOption(tool, "define", list)) return;
        // The names are removed from a copy, and the option is written only if the copy differs,
        // so an unaffected list does not count as a change.
        std::string copy = list;
        for (const std::string& name : names) removeDefine(copy, name, mode);
        if (copy != list) {
            cfg->setOption(tool, "define", copy);
            changed = true;
        }
    };
    strip(tools::COMPILER, 1, obsolete);
    strip(tools::ASSEMBLER, 2, obsolete);
    if (family == 1) strip(tools::ASSEMBLER, 0, {"NORB_DEVINIT"});
    return changed;
}

// Takes the package from the fourth field of the CPU's option file entry: "a,b,c,QFP" gives "QFP".
// A missing entry, fewer than four fields or a blank fourth field gives false.
bool BinaryProjectPersister::readPackage(const std::string& cpu, std::string& package) {
    XuIniFile ini(installFolder(XFOLDER_CONFIG) + cpu + ".options");
    std::string value;
    ini.readString("Debugger", "package", "__nf", value);
    if (value.empty() || value == "__nf") return false;
    value += ",";
    std::vector<std::string> fields;
    XuString::tokenize(value, fields, ",\n");
    if (fields.size() < 4) return false;
    package = XuString::trimmed(fields[3], " ");
    return !package.empty();
}

// Replaces an unsupported CPU by the tools file's "CPU Conversion" entry, then brings dependent
// options into line. Defines are converted in each configuration; the other options are set on the
// active one, and those noted in pairs are copied from there at the end.
void BinaryProjectPersister::convertCpu(Project* project) {
    CoreRef core;
    // Kept from before setCpu, because convertCpuDefines needs the old name to know which defines
    // to replace.
    const std::string oldCpu = project->getCpu();
    std::string cpu = oldCpu;
    if (!project->isCpuSupported(std::string())) {
        XuIniFile ini(getToolsIniFile());
        std::string replacement;
        if (!oldCpu.empty()) ini.readString("CPU Conversion", oldCpu, std::string(), replacement);
        if (!replacement.empty()) {
            project->setCpu(replacement);
            reportWarning("This project is configured to use a CPU that is no longer valid.  The CPU value '" + oldCpu +
                          "' has been changed to '" + replacement +
                          "' for all project configurations.\n\nYou may change this value on the General page of "
                          "the Project Settings dialog.\n(Select the 'Settings...' item from the 'Project' menu)");
            cpu = replacement;
        } else {
            const std::string text =
                "The currently selected CPU does not appear in the list of valid CPUs.\n"
                "Either the CPU selected is obsolete or this project is not compatible with this version of Velmora\n"
                "Please either select another project or select the appropriate CPU for this project.";
            // Without a replacement the project keeps its CPU. The notice goes out in either case,
            // the message box only when no commands are running.
            if (!projectservices::commandsRunning()) projectservices::showMessage(text, XPROMPT_WARNING);
            projectservices::notice(text, 2);
        }
    }
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& n : names)
        if (Configuration* cfg = project->findConfiguration(n)) convertCpuDefines(cfg, oldCpu, cpu);

    Configuration* active = project->getActiveConfiguration();
    // The defines are already converted at this point; what follows needs an active configuration
    // to work on and copy from.
    if (!active) return;
    OptionPairs pairs;
    XCpuRegistry* cpus = core->getCpuRegistry();
    if (active->hasOption(tools::ASSEMBLER, "revaa") && cpus->getCurrentCpu()) {
        // Starts as false, which is what gets stored if the CPU supplies no default.
        bool revaa = false;
        cpus->getCurrentCpu()->getBoolValue(XVAL_IS_REV_AA_DEFAULT, revaa);
        active->setOptionBool(tools::ASSEMBLER, "revaa", revaa);
        pairs.emplace_back(tools::ASSEMBLER, "revaa");
    }
    // Only an empty package is filled in. It is not added to pairs, so the copy at the end does
    // not carry it to the other configurations.
    if (isIceSupported(true) && active->optionText(tools::DEBUGGER, "package").empty() &&
        core->getTargetRegistry()->getCurrentTarget() && !project->getCpu().empty()) {
        std::string package;
        if (readPackage(project->getCpu(), package)) active->setOption(tools::DEBUGGER, "package", package);
    }
    std::string ignored;
    if (active->getOption(tools::DEBUGGER, "driver", ignored)) {
        const std::string driverType = active->optionText(tools::DEBUGGER, "drivertype");
        const std::string commType = active->optionText(tools::DEBUGGER, "commtype");
        // If either type is missing, both are taken from the tools file: "X:Y" sets driver type X
        // and communication type Y, overwriting one that was there. A value without a colon sets
        // only the driver type.
        if (driverType.empty() || commType.empty()) {
            XuIniFile ini(getToolsIniFile());
            std::vector<std::string> keys;
            std::string value;
            // The section's first entry holds "driver type:communication type".
            if (ini.getKeyNames("DriverConfigs", keys) > 0 &&
                ini.readString("DriverConfigs", keys.front(), std::string(), value)) {
                std::vector<std::string> fields;
                XuString::tokenize(value, fields, ":");
                if (!fields.empty()) {
                    active->setOption(tools::DEBUGGER, "drivertype", XuString::trimmed(fields[0], " "));
                    pairs.emplace_back(tools::DEBUGGER, "drivertype");
                }
                if (fields.size() > 1) {
                    active->setOption(tools::DEBUGGER, "commtype", XuString::trimmed(fields[1], " "));
                    pairs.emplace_back(tools::DEBUGGER, "commtype");
                }
            }
        }
    }
    int clockType = -1;
    // For clock type 0 the old frequency becomes the oscillator frequency. The pair is noted even
    // if no old frequency exists, so the active configuration's present oscfrequency is then the
    // one copied.
    if (active->getOptionInt(tools::DEBUGGER, "clocktype", clockType) && clockType == 0) {
        std::string frequency;
        if (active->getOption(tools::DEBUGGER, "frequency", frequency))
            active->setOption(tools::DEBUGGER, "oscfrequency", frequency);
        pairs.emplace_back(tools::DEBUGGER, "oscfrequency");
    }
    if (cpus->getFamilyNumber() == 2) {
        std::string link = active->optionText(tools::LINKER, "linkconfig");
        // If the registry does not know the CPU, the old text is written back unchanged.
        if (XCpu* c = cpus->getCpu(project->getCpu())) c->getDefaultLinkConfig(project->isAssemblyOnly(), link, link);
        active->setOption(tools::LINKER, "linkconfig", link);
    }
    if (!pairs.empty()) project->copyOptionsToConfigurations(active->getName(), pairs);
}

// Builds a debug target from one configuration's old driver settings; an empty map means there is
// none to build. The target is named, created, filled in and stored, and only then entered in the
// configuration.
void BinaryProjectPersister::createTargetFromDriverSettings(Project* project, const std::string& configuration,
                                                            SettingsMap& settings) {
    if (settings.empty()) return;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    const std::string cpu = project->getCpu();
    std::string name = entry(settings, "targetName");
    // Project "blink", configuration "Debug" and CPU "X1" give "blink_Debug_X1".
    if (name.empty()) name = project->getName() + "_" + configuration + "_" + cpu;
    if (targets->hasTarget(name)) {
        const int answer = projectservices::ask(
            "Velmora is creating a debug target to be associated with your project's \"" + configuration +
                "\" build configuration.  A target named \"" + name +
                "\" already exists.\n\nOverwrite existing target?\n\nIf you select 'No', a unique name will be "
                "generated for the new target.",
            XPROMPT_YES_NO, XPROMPT_ANSWER_NO);
        if (answer == XPROMPT_ANSWER_YES) targets->deleteTarget(name, true);
        // The name is still taken if the answer was No or the deletion did not succeed, so the
        // registry is asked again. Numbering starts at 2: with "demo" and "demo_2" taken, the
        // target becomes "demo_3".
        if (targets->hasTarget(name)) {
            const std::string base = name;
            for (int n = 2; targets->hasTarget(name); ++n) name = base + "_" + std::to_string(n);
        }
    }
    XtTarget* target = targets->createTarget(name, cpu, false) ? targets->getTarget(name) : nullptr;
    // Reached when creation or the look-up fails; the configuration's target option is then left
    // as it was.
    if (!target) {
        projectservices::notice("Could not create the target " + name, 1);
        return;
    }
    // The three tables differ in how the text is read: as a flag where anything but "0" means on,
    // as hex, or as decimal. So "100" is 256 for drvr_pc but 100 for oscfrequency. The loop passes
    // over keys in no table, apart from clocktype.
    static const std::pair<const char*, int> kFlags[] = {{"drvr_adlmode", XVAL_USE_ADL_MODE},
                                                         {"drvr_flashram", XVAL_USE_FLASH_RAM},
                                                         {"drvr_internaldataram", XVAL_USE_INTERNAL_DATA_RAM},
                                                         {"drvr_maccram", XVAL_USE_MACC_RAM}};
    static const std::pair<const char*, int> kHex[] = {{"drvr_mapflashtopage", XVAL_MAP_FLASH_TO_PAGE},
                                                       {"drvr_mapramtopage", XVAL_MAP_RAM_TO_PAGE},
                                                       {"drvr_pc", XVAL_PC},
                                                       {"drvr_spl", XVAL_SPL_STACK_PTR},
                                                       {"drvr_sps", XVAL_SPS_STACK_PTR}};
    static const std::pair<const char*, int> kDecimal[] = {{"chargepumpfreq", XVAL_PLL_CHARGE_PUMP_FREQ},
                                                           {"clocklockcriteria", XVAL_PLL_CLOCK_LOCK_CRITERIA},
                                                           {"oscfrequency", XVAL_PLL_OSC_FREQUENCY}};
    const int family = core->getCpuRegistry()->getFamilyNumber();
    for (const auto& [key, value] : SettingsMap(settings)) {
        for (const auto& [k, id] : kFlags)
            if (is(key, k)) target->setBoolValue(id, value != "0", true);
        for (const auto& [k, id] : kHex)
            if (is(key, k)) target->setIntValue(id, XuString::toInt(value, 16), true);
        for (const auto& [k, id] : kDecimal)
            if (is(key, k)) target->setIntValue(id, XuString::parseInt(value, 10), true);
        if (is(key, "clocktype")) {
            int type;
            // Family 1 gets 1 only with a PLL on the target, else 0; other families get 3 only
            // with an external clock on the CPU, else 2. So an old value of "1" without an
            // external clock still ends as 2.
            if (family == 1) {
                type = value != "0" && target->hasPll() ? 1 : 0;
            } else {
                XCpu* c = target->getCpu();
                type = value != "0" && c && c->hasExternalClock() ? 3 : 2;
            }
            target->setClockType(type, true);
        }
    }
    std::vector<std::string> names, ranges, regs, modes;
    XuString::tokenize(entry(settings, "drvr_cs_names"), names, "&");
    if (!names.empty()) {
        XuString::tokenize(entry(settings, "drvr_cs_ranges"), ranges, "&:");
        XuString::tokenize(entry(settings, "drvr_cs_regs"), regs, "&");
        XuString::tokenize(entry(settings, "drvr_cs_busmodes"), modes, "&");
        const std::size_t n = names.size();
        // A range holds two numbers, so "0:15&16:31" gives four fields for two names. If ranges or
        // modes do not match the name count, the whole group is skipped; a short register list
        // only leaves out the missing registers.
        if (ranges.size() == 2 * n && modes.size() == n)
            for (std::size_t i = 0; i < n && i < 4; ++i) {
                // The value ids must lie in blocks of four: first and second range number,
                // register, bus mode. For i = 2 the base is XVAL_CS0_LOWER + 8 and the range comes
                // from fields 4 and 5. Names past the fourth are ignored.
                const int base = XVAL_CS0_LOWER + 4 * static_cast<int>(i);
                target->setIntValue(base, XuString::parseInt(ranges[2 * i], 10), true);
                target->setIntValue(base + 1, XuString::parseInt(ranges[2 * i + 1], 10), true);
                if (regs.size() > i) target->setIntValue(base + 2, XuString::parseInt(regs[i], 10), true);
                target->setIntValue(base + 3, XuString::parseInt(modes[i], 10), true);
            }
    }
    if (target->hasPll()) {
        Core* coreObjects = Core::acquire();
        // True stands if reading the application options throws. Catching the exception here lets
        // the release below still match the acquire.
        bool wdi = true;
        try {
            wdi = coreObjects->getAppOptions()->setWdiFreqOnDebugStart;
        } catch (const XuException&) {
        }
        Core::release();
        target->setBoolValue(XVAL_PLL_CHANGE_FREQ_ON_RESET, wdi, true);
    }
    // The target moves to the project's folder before it is saved, and the configuration names it
    // before the selection runs.
    targets->moveTarget(name, project->getDirectory(true));
    target->save(false);
    if (Configuration* cfg = project->findConfiguration(configuration)) cfg->setOption(tools::DEBUGGER, "target", name);
    project->selectTargetAndDebugTool();
}

// Derives the debug tool from the old driver and, unless that is the simulator, from the
// connection type: "usb" gives UsbVeyl. An unknown connection type or a tool that is not
// registered ends as the simulator.
void BinaryProjectPersister::selectDebugTool(Project* project, const std::string& configuration,
                                             SettingsMap& settings) {
    const std::string driver = entry(settings, "driver");
    const std::string comm = entry(settings, "commtype");
    std::string tool = "Simulator";
    if (!is(driver, "Simulator")) {
        if (is(comm, "tcpip") || is(comm, "ethernet")) tool = "HollinII";
        else if (is(comm, "serial")) tool = "SerialVeyl";
        else if (is(comm, "usb")) tool = "UsbVeyl";
    }
    {
        CoreRef core;
        if (!core->getDebugToolRegistry()->hasTool(tool)) tool = "Simulator";
    }
    if (Configuration* cfg = project->findConfiguration(configuration))
        cfg->setOption(tools::DEBUGGER, "debugtool", tool);
    project->selectTargetAndDebugTool();
}

// ---------------------------------------------------------------------------
// Trailing sections

namespace {

// One watch entry: its fields by version, then the child count.
struct WatchEntry {
    std::string expression;
    bool expanded = false;
};

// Reads one entry's own fields and the number of its children, not the children themselves. For a
// version other than 1 or 2 no fields are read, and the next number is taken as the child count.
bool readWatchEntry(WatchEntry& entry, std::uint32_t& children, std::FILE* file) {
    std::string record;
    BinaryProjectPersister::readString(file, record);
    if (record != "WVAL") return false;
    const std::uint32_t version = BinaryProjectPersister::readUInt32(file);
    if (version == 2) {
        BinaryProjectPersister::readString(file, record);
        entry.expression = record;
        entry.expanded = BinaryProjectPersister::readUInt32(file) == 1;
    } else if (version == 1) {
        BinaryProjectPersister::readString(file, record);
        entry.expression = record;
        // These texts and the number are unused but must be read to reach the flags. The third
        // flag character tells whether the entry is expanded: "001" is, and "01" is too short to
        // be.
        std::string skipped;
        BinaryProjectPersister::readString(file, skipped);
        BinaryProjectPersister::readString(file, skipped);
        BinaryProjectPersister::readUInt32(file);
        for (int i = 0; i < 3; ++i) BinaryProjectPersister::readString(file, skipped);
        std::string flags;
        BinaryProjectPersister::readString(file, flags);
        entry.expanded = flags.size() > 2 && flags[2] == '1';
    }
    children = BinaryProjectPersister::readUInt32(file);
    return true;
}

// The count of a list: each entry takes at least a record and two numbers,
// so a count the rest of the file cannot hold marks a damaged file.
bool plausibleCount(std::uint32_t count, std::FILE* file, long leastBytesEach) {
    // The product is formed in 64 bits, so even 4294967295 entries of 16 bytes do not overflow.
    // With 60 bytes left, three such entries pass (48) and four do not (64).
    return static_cast<long long>(count) * leastBytesEach <= remaining(file);
}

}  // namespace

bool BinaryProjectPersister::readWatchList(XIWatchElementList& list, std::FILE* file) {
    // Nested child lists are read with a stack of their own rather than by
    // recursion, so no file can nest them deeper than memory allows. An
    // entry goes into its list as it is read; the entries below it go into
    // its child list.
    struct Level {
        XIWatchElementList* list;
        // Entries still to be read at this level; at 0 the level is popped and reading goes on in
        // the list above it.
        std::uint32_t left;
    };
    auto openList = [&](std::uint32_t& count) {
        std::string record;
        readString(file, record);
        if (record != "WVLIST") return false;
        count = readUInt32(file);
        if (!plausibleCount(count, file, 16)) {
            reportError("The watch list of the project file is incorrect or corrupt.");
            return false;
        }
        return true;
    };
    std::uint32_t count = 0;
    if (!openList(count)) return false;
    std::vector<Level> stack;
    stack.push_back({&list, count});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.left == 0) {
            stack.pop_back();
            continue;
        }
        // Counted down before the push_back below, which can move the stack's storage and leave
        // this reference invalid; nothing may use level after that.
        --level.left;
        WatchEntry entry;
        std::uint32_t children = 0;
        // Entries appended before a failure stay in the list, so false can come with a partly
        // filled list.
        if (!readWatchEntry(entry, children, file)) return false;
        XIWatchElementList* into = level.list;
        // The child list has to remain valid while its level is on the stack. The parent receives
        // no further entry until that level is popped.
        XIWatchElementList* childList = into->appendStoredEntry(entry.expression, entry.expanded);
        if (children == 0) continue;
        // The entry's child number only tells that a nested list follows; how many entries are
        // read comes from that list's own header.
        std::uint32_t childCount = 0;
        if (!openList(childCount)) return false;
        // With two entries, the first having one child, the top level drops to 1, the child level
        // runs from 1 to 0 and is popped, and the second entry brings the top level to 0.
        stack.push_back({childList, childCount});
    }
    return true;
}

bool BinaryProjectPersister::readBreakpoints(XIBreakpointList& breakpoints, std::FILE* file) {
    // The list is emptied first, then records are added up to the end marker, as no count is
    // stored. A refused record ends the reading with false, and the breakpoints added before it
    // remain.
    breakpoints.removeAll();
    std::string record;
    readString(file, record);
    while (record != "BPEND") {
        if (!breakpoints.addLegacyBreakpoint(record)) return false;
        readString(file, record);
    }
    return true;
}

bool BinaryProjectPersister::readIceEvents(std::FILE* file) {
    if (!isIceSupported(true)) return true;
    // The records are read whether or not a list takes them, so the file's
    // later sections are found where they are.
    IceEventListRef events;
    std::string record;
    readString(file, record);
    if (record != "CELIST") return false;
    const std::uint32_t count = readUInt32(file);
    if (!plausibleCount(count, file, 5)) {
        reportError("The event list of the project file is incorrect or corrupt.");
        return false;
    }
    // The size is set first because setEvent below addresses the events by index.
    if (events) events->setCount(static_cast<int>(count));
    const bool pella = projectservices::familyNumber() == 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        readString(file, record);
        if (!events) continue;
        std::vector<std::string> fields;
        XuString::tokenize(record, fields, "|");
        // A record is data, mask and a hex number: "0F|FF|1A" passes 26. For family 2 a fourth
        // field gives the buffer limit, also in hex. A short or refused record is skipped, and
        // later records keep their own index.
        if (fields.size() < 3) continue;
        std::vector<std::uint8_t> data, mask;
        events->hexToBytes(fields[0], data);
        events->hexToBytes(fields[1], mask);
        const int index = static_cast<int>(i);
        if (!events->setEvent(index, data, mask, static_cast<std::uint16_t>(XuString::toInt(fields[2], 16)))) continue;
        if (pella && fields.size() > 3)
            events->setBufferLimit(index, static_cast<std::uint16_t>(XuString::toInt(fields[3], 16)));
    }
    // Loading is not an edit, so the modified mark is cleared after the last change.
    if (events) events->setModified(false);
    return true;
}

bool BinaryProjectPersister::readOtpData(std::FILE* file) {
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    if (!cpu || !cpu->hasOtpProgramming()) return true;
    std::string record;
    readString(file, record);
    if (record != "OTPDATA") return false;
    XOtpData* otp = core->getOtpData();
    readString(file, record);
    otp->setDeviceName(record);
    otp->setOptionBitsMask(readUInt32(file));
    OtpSerial serial;
    // These plain numbers carry no names in the file, so the order of the reads alone decides
    // which field gets which value.
    serial.mode = readUInt32(file);
    serial.size = readUInt32(file);
    serial.value = readUInt32(file);
    serial.address = readUInt32(file);
    otp->setSerial(serial);
    OtpLoadFileInfo info;
    readString(file, info.path);
    // Only the lowest bit counts here, and only the lowest byte for the pad value below: a stored
    // 0x1FF gives 0xFF.
    info.pad = (readUInt32(file) & 1) != 0;
    info.padValue = static_cast<std::uint8_t>(readUInt32(file) & 0xFF);
    otp->setLoadFileInfo(info);
    otp->clearModified();
    return true;
}

namespace {

// A length-prefixed text of the flash block: the end of the file or a zero
// length gives the empty text instead of ending the reading.
std::string softString(std::FILE* file) {
    const std::uint32_t length = BinaryProjectPersister::readUInt32(file);
    // The length is compared with the bytes left before a buffer is made. A length of 8 with 3
    // bytes left gives the empty text, with the length consumed but none of the text.
    if (length == 0 || static_cast<long>(length) > remaining(file)) return std::string();
    std::string out(length, '\0');
    if (std::fread(out.data(), 1, length, file) != length) return std::string();
    return out;
}

}  // namespace

bool BinaryProjectPersister::readFlashData(Project* project, std::FILE* file) {
    CoreRef core;
    if (!core->getCpuRegistry()->isFlashSupported()) return true;
    // Tested before the first read, so this failure leaves the stream position unchanged.
    if (!project->getActiveConfiguration()) return false;
    std::string record;
    readString(file, record);
    if (record != "FlashData") return false;
    XFlashData* flash = core->getFlashData();
    // An unused number, read only to step over it, as is the one after setEraseInfoPage.
    readUInt32(file);
    flash->setEraseBeforeBurn(readUInt32(file) != 0);
    flash->setSnEnable(readUInt32(file) != 0);
    flash->setUseInfoPage(readUInt32(file) != 0);
    const std::uint32_t internal = readUInt32(file);
    // Stored values 1 and 3 turn internal flash on; any other turns it off.
    flash->setUsingInternalFlash(internal == 1 || internal == 3);
    const std::string manufacturer = softString(file);
    const std::string device = softString(file);
    // An empty text leaves the present manufacturer or device in place instead of blanking it.
    if (!manufacturer.empty()) flash->setExtFlashManufacturer(manufacturer);
    if (!device.empty()) flash->setExtFlashDevice(device);
    flash->setOffset(static_cast<int>(readUInt32(file)));
    // Separate declarations make the three reads run in file order. As constructor arguments their
    // order would be unspecified, and the words could be swapped.
    const std::uint32_t high = readUInt32(file), middle = readUInt32(file), low = readUInt32(file);
    flash->setSn(XuInt96(high, middle, low));
    flash->setSnSize(static_cast<int>(readUInt32(file)));
    flash->setSnAddress(static_cast<int>(readUInt32(file)));
    // The step is stored as a single number, unlike the three-word serial number above, and is
    // widened here.
    flash->setSnStep(XuInt96(static_cast<int>(readUInt32(file))));
    flash->setSnFormat(static_cast<int>(readUInt32(file)));
    flash->setEraseInfoPage(readUInt32(file) != 0);
    readUInt32(file);
    flash->setExtFlashAddress(static_cast<int>(readUInt32(file)));
    flash->setExtFlashUnits(static_cast<int>(readUInt32(file)));
    const std::string image = softString(file);
    if (!image.empty()) {
        File f(image);
        // FlashDataExtension lists and removes image files by this key, so without it the image
        // would not be found as a flash file.
        f.setFilterKey("flash");
        project->getFileRegistry()->addFile(f, true);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The final option conversion

void BinaryProjectPersister::convertConfigurationOptions(Project* project) {
    CoreRef core;
    const bool assemblyOnly = project->isAssemblyOnly();
    const int family = core->getCpuRegistry()->getFamilyNumber();
    std::vector<std::string> names;
    // Both passes below go through this one list of names; the second runs after
    // convertLegacyToolOptions has dealt with each configuration.
    project->getConfigurations()->getNames(names);
    bool directivesNote = false;
    for (const std::string& n : names) {
        Configuration* cfg = project->findConfiguration(n);
        if (!cfg) continue;
        const std::string startup = cfg->optionText(tools::LINKER, "startuptype");
        // "Standard" needs a project with C code and an old value of "1", "Standard" or nothing.
        // An old "0", or any value in an assembly-only project, becomes "Included".
        std::string newStartup = "Included";
        if (!assemblyOnly && (startup == "1" || startup.empty() || is(startup, "Standard"))) newStartup = "Standard";
        cfg->setOption(tools::LINKER, "startuptype", newStartup);

        std::string link = cfg->optionText(tools::LINKER, "linkconfig");
        // Family 2 takes the CPU's default, or keeps the old text for an unknown CPU. Elsewhere
        // the old value is translated if "createnew" was set; otherwise the result is "Custom".
        if (family == 2) {
            if (XCpu* cpu = core->getCpuRegistry()->getCpu(project->getCpu()))
                cpu->getDefaultLinkConfig(assemblyOnly, link, link);
        } else if (cfg->optionBool(tools::LINKER, "createnew")) {
            link = legacyLinkConfig(link);
        } else {
            link = "Custom";
        }
        cfg->setOption(tools::LINKER, "linkconfig", link);

        // Directives count as in use when their text is not empty. The note is shown once after
        // the loop, however many configurations have them.
        const bool directives = !cfg->optionText(tools::LINKER, "directives").empty();
        cfg->setOptionBool(tools::LINKER, "useadddirectives", directives);
        directivesNote = directivesNote || directives;
        convertLegacyToolOptions(cfg, true);
        if (assemblyOnly && cfg->hasOption(tools::LINKER, "warnoverlap"))
            cfg->setOptionBool(tools::LINKER, "warnoverlap", false);
    }
    if (directivesNote) projectservices::showMessage(kAddedDirectivesNote, XPROMPT_INFORMATION);
    project->setModified(true);
    // Overrides what the first pass left: bfpack becomes "compatible" where present, and fastcall
    // is turned off.
    for (const std::string& n : names) {
        Configuration* cfg = project->findConfiguration(n);
        if (!cfg) continue;
        if (cfg->hasOption(tools::COMPILER, "bfpack")) cfg->setOption(tools::COMPILER, "bfpack", "compatible");
        // The presence of revaa alone is enough, so fastcall is written as false even where it was
        // not yet an option.
        if (cfg->hasOption(tools::COMPILER, "revaa") || cfg->hasOption(tools::COMPILER, "fastcall"))
            cfg->setOptionBool(tools::COMPILER, "fastcall", false);
    }
}
