// The linker and librarian command files.
#include "linkcmd.h"

#include "buildnames.h"
#include "fileregistry.h"
#include "files.h"
#include "makefile.h"
#include "middleware.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "switches.h"
#include "versionstamp.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xtcsdata.h"
#include "xttargetregistry.h"
#include "xuinifile.h"
#include "xuint96.h"
#include "xupath.h"
#include "xustring.h"
#include "xversioninfo.h"

namespace {

// Turns a project's configuration into the text that drives the linker or the librarian, with the
// two file-writing functions at the end as the way in. For a link, writeLinkerText appends to one
// string in a fixed order: option comments, switches, memory ranges, section directives, start-up
// parameters, and last the output name with its inputs. The functions above it each supply one
// part, and most of them branch on the family number. Ranges and spaces come from the linker
// options and the current CPU, start-up values from the current target, and further directives
// from the tools ini file. The string reaches the disk only when every required part succeeded.
void line(std::string& out, const std::string& text) { out += text + "\n"; }

// A text inside a comment of the command file: a "*/" in it would end the
// comment and let the rest run as commands.
std::string commentText(const std::string& text) { return XuString::replaced(text, "*/", "* /"); }

// The number that the branches below compare: 1 reads Draxi chip selects, 2 is called pella in
// getCHelperLibraries, and 3 is the Morva family. Anything above 3 gets no runtime libraries.
int familyNumber() { return projectservices::familyNumber(); }

// The result can be null, and every caller here tests for that before it uses the CPU.
XCpu* currentCpu() {
    CoreRef core;
    return core->getCpuRegistry()->getCurrentCpu();
}

std::string toolsIni(const std::string& section, const std::string& key) {
    std::string value;
    readToolsIniString(section, key, value);
    return value;
}

// Reads hex with or without a leading "$" and with blanks on either side of it: " $E000" gives
// 57344. Empty text gives 0, and reading stops at the first character that is not a hex digit.
std::uint32_t hexValue(std::string text) {
    XuString::trim(text, " ");
    XuString::trimLeft(text, "$");
    XuString::trim(text, " ");
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

int targetValueId(const char* name) {
    int id = 0;
    valueIdFromName(name, id);
    return id;
}

// On failure out keeps what it held, so callers set their default first and may ignore the result.
// The value goes through decimal text because it is wider than a long long; strtoll holds a number
// that does not fit at the type's limit.
bool targetInt(XtTarget* target, const char* name, long long& out) {
    XuInt96 value;
    if (!target->getValue(targetValueId(name), value)) return false;
    std::string text;
    value.toDecimalString(text);
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// A value that the target lacks counts as off.
bool targetBool(XtTarget* target, const char* name) {
    bool on = false;
    return target->getBoolValue(targetValueId(name), on) && on;
}

// Two digits are the minimum, not a limit: 8 gives "08", but 256 gives "100".
std::string hex2(unsigned value) { return XuString::format("%02X", value); }

}  // namespace

// ---------------------------------------------------------------------------
// Memory ranges

std::vector<std::string> parseRangeList(const std::string& text) {
    // Turns the option's text into the form that a RANGE line takes: "0-FFFF, 10000 - 1FFFF" gives
    // "$0 : $FFFF" and "$10000 : $1FFFF". A piece without a dash is dropped. A piece with nothing
    // before the dash is kept with a lone "$" as its start, which writeRanges looks for.
    std::vector<std::string> pieces, items;
    XuString::tokenize(text, pieces, ",;");
    for (std::string piece : pieces) {
        XuString::trim(piece, " ");
        const std::size_t dash = piece.find('-');
        if (dash == std::string::npos) continue;
        items.push_back("$" + XuString::trimmed(piece.substr(0, dash), " ") + " : $" +
                        XuString::trimmed(piece.substr(dash + 1), " "));
    }
    return items;
}

namespace {

// Finds the lowest start or the highest end among items made by parseRangeList. The comparison is
// by number, but the result keeps the digits as written: from "$2000 : $3FFF" and "$0 : $1FFF" the
// low bound is "$0" and the high one "$3FFF". On equal values the earlier item stays, and an empty
// list gives an empty string.
std::string rangeBound(const std::vector<std::string>& items, bool low) {
    std::string result;
    std::uint32_t best = 0;
    bool first = true;
    for (const std::string& item : items) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        std::string text = low ? item.substr(0, colon) : item.substr(colon + 1);
        XuString::trim(text, " ");
        XuString::trimLeft(text, "$");
        XuString::trim(text, " ");
        const std::uint32_t value = hexValue(text);
        // The flag lets the first item in whatever its value is; without it a low search would
        // start from 0 and no start could be below that.
        if (first || (low ? value < best : value > best)) {
            best = value;
            // An item without a start has no digits here, so the result is "$" alone and not "$0".
            result = "$" + text;
            first = false;
        }
    }
    return result;
}

}  // namespace

std::string getLowestRangeStart(const std::vector<std::string>& items) { return rangeBound(items, true); }
std::string getHighestRangeEnd(const std::vector<std::string>& items) { return rangeBound(items, false); }

// Tells whether a memory space takes part in the link; nothing is loaded or changed. The space
// must have a name, exist on the current CPU when there is one, have at least one real range, not
// be switched off, and be allowed by the chosen link configuration.
bool loadLinkConfiguration(int spaceId, Configuration* cfg) {
    std::string name;
    if (!cfg || !memorySpaceNameFromId(spaceId, name) || name.empty()) return false;
    if (XCpu* cpu = currentCpu()) {
        XCpuMemorySpace space;
        if (!cpu->getMemorySpace(spaceId, space)) return false;
    }
    // Linker options are keyed by the space's name in lower case; the same key with "inuse" added
    // holds its switch.
    const std::string key = XuString::lowerCopy(name);
    const std::string ranges = cfg->optionText(tools::LINKER, key);
    if (ranges.empty()) return false;
    std::vector<std::string> pieces;
    XuString::tokenize(ranges, pieces, ",:;");
    bool qualifies = false;
    for (const std::string& piece : pieces) {
        std::vector<std::string> parts;
        XuString::tokenize(piece, parts, "-");
        // The start must lie below the end, so "0-1FFF" qualifies while "0-0" does not. One such
        // range is enough for the whole space.
        if (parts.size() == 2 && hexValue(parts[0]) < hexValue(parts[1])) qualifies = true;
    }
    if (!qualifies) return false;
    // A configuration without the switch counts as in use; only a stored "off" takes the space
    // out.
    bool inUse = true;
    if (cfg->getOptionBool(tools::LINKER, key + "inuse", inUse) && !inUse) return false;
    const std::string spaces = toolsIni("LinkConfigs_" + cfg->optionText(tools::LINKER, "linkconfig"), "Spaces");
    std::vector<std::string> listed;
    XuString::tokenize(spaces, listed, ",");
    // A link configuration that lists no spaces puts no limit on them.
    if (listed.empty()) return true;
    for (std::string s : listed)
        if (XuString::equalsNoCase(XuString::trim(s, " "), key)) return true;
    return false;
}

// The same test for callers that hold a name; a name without a space id counts as not in use.
bool isMemorySpaceNameInUse(const std::string& spaceName, Configuration* cfg) {
    int id = 0;
    if (spaceName.empty() || !memorySpaceIdFromName(spaceName, id)) return false;
    return loadLinkConfiguration(id, cfg);
}

namespace {

// Ids of the memory spaces that need handling of their own. They are compared with the ids the CPU
// returns, so they must keep the same numbers.
enum { kEData = 2, kPram = 4, kRam = 5, kRom = 6, kERom = 12 };

// The RANGE lines; the ROM start and the code end for the caller.
void writeRanges(Configuration* cfg, const std::string& linkConfig, int family, std::string& out, std::string& romStart,
                 std::string& codeEnd) {
    // Without a CPU the id list stays empty and no space gets a range of its own; family 0 still
    // gets its two FORBIDDEN lines below.
    XCpu* cpu = currentCpu();
    std::vector<int> ids;
    if (cpu) cpu->getMemorySpaceIds(ids);
    const bool allRam = XuString::equalsNoCase(linkConfig, "AllRam");
    bool sawEData = false, sawPram = false;
    for (int id : ids) {
        XCpuMemorySpace space;
        if (!cpu->getMemorySpace(id, space) || !space.isInLinkConfig()) continue;
        std::string key = XuString::lowerCopy(space.getName());
        std::string ranges = cfg->optionText(tools::LINKER, key);
        // A space with an alias is written under the alias. Its ranges are looked up under the
        // real name first and under the alias only when that gives nothing.
        if (!space.getAlias().empty()) {
            key = XuString::lowerCopy(space.getAlias());
            if (ranges.empty()) ranges = cfg->optionText(tools::LINKER, key);
        }
        if (ranges.empty()) continue;
        const std::vector<std::string> items = parseRangeList(ranges);
        const std::string upper = XuString::upperCopy(key);
        if (family == 1) {
            if (id == kRom) romStart = getLowestRangeStart(items);
            if (allRam && (id == kRam || id == kRom)) {
                if (id == kRam) codeEnd = getHighestRangeEnd(items);
            }
        }
        if ((family == 0 || family == 1) && id == kEData) {
            sawEData = true;
            const bool inUse = loadLinkConfiguration(kEData, cfg);
            // An EDATA range that has only an end is made to follow the RDATA contents. With an
            // end of BFFF the line reads "top of RDATA + 1 : $BFFF", so the linker works out the
            // start itself.
            if (inUse && getLowestRangeStart(items) == "$") {
                line(out, "RANGE " + upper + " top of RDATA + 1 : " + getHighestRangeEnd(items));
                continue;
            }
            // EDATA and PRAM are forbidden by name when they are not in use. Other unused spaces
            // simply get no line, by the test further down.
            if (!inUse) {
                line(out, "RANGE EDATA FORBIDDEN");
                continue;
            }
        }
        if (id == kPram) {
            sawPram = true;
            if (!loadLinkConfiguration(kPram, cfg)) {
                line(out, "RANGE PRAM FORBIDDEN");
                continue;
            }
        }
        if (!isMemorySpaceNameInUse(upper, cfg)) continue;
        line(out, "RANGE " + upper + " " + XuString::join(items, ", "));
        // Which space holds the code depends on the family: EROM or ROM for 2, EROM for 3, ROM for
        // the rest. When both match for family 2, the one that comes later in the CPU's list
        // decides the code end, which the caller needs for "-padlen".
        const bool code = family == 2 ? (id == kERom || id == kRom) : family == 3 ? id == kERom : id == kRom;
        if (code) codeEnd = getHighestRangeEnd(items);
    }
    // Both flags are set only for a space that the CPU has and that has ranges. This covers the
    // other case, so for family 0 either space ends up with a range or with FORBIDDEN.
    if (family == 0) {
        if (!sawEData) line(out, "RANGE EDATA FORBIDDEN");
        if (!sawPram) line(out, "RANGE PRAM FORBIDDEN");
    }
    // Gives one range for ROM and RAM together. It belongs to the "GROUP MEMORY = ROM, RAM" line
    // that writeLinkerText adds at the end for the same link configuration, and is left out unless
    // both bounds are known.
    if (family == 1 && allRam && !romStart.empty() && !codeEnd.empty())
        line(out, "RANGE MEMORY " + romStart + " : " + codeEnd);
    line(out, "");
}

}  // namespace

// ---------------------------------------------------------------------------
// Directives and start-up parameters

bool writeMemoryModelDirectives(const std::string&, Configuration* cfg, std::string& out) {
    // Writes how sections are moved, ordered and copied, and defines the symbols for their bases
    // and lengths. Only families 0 and 3 have such lines; for the others the function succeeds and
    // writes nothing.
    if (!cfg) return false;
    const std::string model = cfg->optionText(tools::COMPILER, "model");
    // Only the first letter of the model counts, in either case. No model at all is treated as not
    // large.
    const bool large = !model.empty() && (model[0] == 'L' || model[0] == 'l');
    // The order matters: family 3 takes the first ten entries, which speak only of sections, and
    // writes its own versions of the last six, which name the EDATA and RDATA spaces. A new entry
    // among the first ten shifts that split.
    static const char* const kDefines[] = {
        "define _low_near_romdata = copy base of NEAR_DATA",
        "define _low_neardata = base of NEAR_DATA",
        "define _len_neardata = length of NEAR_DATA",
        "define _low_far_romdata = copy base of FAR_DATA",
        "define _low_fardata = base of FAR_DATA",
        "define _len_fardata = length of FAR_DATA",
        "define _low_nearbss = base of NEAR_BSS",
        "define _len_nearbss = length of NEAR_BSS",
        "define _low_farbss = base of FAR_BSS",
        "define _len_farbss = length of FAR_BSS",
        "define _far_heaptop = highaddr of EDATA",
        "define _far_stack = highaddr of EDATA",
        "define _near_stack = highaddr of RDATA",
        "define _far_heapbot = top of EDATA",
        "define _near_heaptop = highaddr of RDATA",
        "define _near_heapbot = top of RDATA",
    };
    const int family = familyNumber();
    const bool pram = cfg->hasOption(tools::LINKER, "pram");
    if (family == 0) {
        line(out, large ? "CHANGE TEXT=EDATA" : "CHANGE TEXT=RDATA");
        line(out, large ? "CHANGE TEXT=FAR_DATA" : "CHANGE TEXT=NEAR_DATA");
        for (const char* l : {"change NEAR_TXT=NEAR_DATA", "change FAR_TXT=FAR_DATA", "ORDER FAR_BSS, FAR_DATA",
                              "ORDER NEAR_BSS,NEAR_DATA", "COPY NEAR_DATA ROM", "COPY FAR_DATA ROM"})
            line(out, l);
        // Copying from ROM needs the space in use as well as the option. The symbols below ask
        // only for the option and for a CPU that has the space.
        if (pram && loadLinkConfiguration(kPram, cfg)) line(out, "COPY PRAMSEG ROM");
        line(out, "");
        for (const char* d : kDefines) line(out, d);
        XCpu* cpu = currentCpu();
        XCpuMemorySpace space;
        if (pram && cpu && cpu->getMemorySpace(kPram, space)) {
            line(out, "define _low_pramseg = base of PRAMSEG");
            line(out, "define _len_pramseg = length of PRAMSEG");
            line(out, "define _low_pram_romdata = copy base of PRAMSEG");
        }
    } else if (family == 3) {
        for (const char* l :
             {"CHANGE NEAR_TEXT=NEAR_DATA", "CHANGE FAR_TEXT=FAR_DATA", "", "ORDER FAR_BSS, FAR_DATA",
              "ORDER NEAR_BSS,NEAR_DATA", "COPY NEAR_DATA EROM", "COPY FAR_DATA EROM", "", "define _0_exit = 0"})
            line(out, l);
        // Ten is the number of section entries at the head of kDefines. The heap and stack symbols
        // follow below with RAM and ERAM in place of RDATA and EDATA.
        for (int i = 0; i < 10; ++i) line(out, kDefines[i]);
        for (const char* l : {"define _near_heaptop = highaddr of RAM", "define _far_heaptop = highaddr of ERAM",
                              "define _far_stack = highaddr of ERAM", "define _near_stack = highaddr of RAM",
                              "define _near_heapbot = top of RAM", "define _far_heapbot = top of ERAM"})
            line(out, l);
    }
    return true;
}

// Copies the directives that the tools ini file keeps for the chosen link configuration. Only the
// values are written, in the order in which the keys are returned; the key names serve just to
// find them.
bool writeLinkConfigurationDirectives(const std::string&, Configuration* cfg, std::string& out) {
    std::string linkConfig = cfg ? cfg->optionText(tools::LINKER, "linkconfig") : std::string();
    std::vector<std::string> names;
    XuString::tokenize(toolsIni("LINKCTL", "configs"), names, ",");
    // An ini file that lists no configurations is not an error: there is nothing to add.
    if (names.empty()) return true;
    bool listed = false;
    for (const std::string& n : names)
        if (XuString::equalsNoCase(n, linkConfig)) listed = true;
    // A configuration name that is missing or unknown falls back to the first one listed, so its
    // section is used instead of none.
    if (!listed) linkConfig = names.front();
    XuIniFile ini(getToolsIniFile());
    std::vector<std::string> keys;
    const std::string section = "LINKCTL_" + linkConfig;
    ini.getKeyNames(section, keys);
    for (const std::string& key : keys) {
        std::string value;
        ini.readString(section, key, std::string(), value);
        line(out, value);
    }
    return true;
}

// Picks flash wait states from a clock in Hz. Each lower bound belongs to its step, so 12000000
// gives 1 and 20000000 also gives 1, but the top step starts only above 84000000, which itself
// gives 6. A negative clock gives 4, the same number the start-up code uses when the target has no
// frequency.
int getFlashWaitStates(long long f) {
    if (f > 84000000) return 7;
    if (f >= 72000000) return 6;
    if (f >= 60000000) return 5;
    if (f >= 48000000) return 4;
    if (f >= 36000000) return 3;
    if (f >= 24000000) return 2;
    if (f >= 12000000) return 1;
    if (f >= 0) return 0;
    return 4;
}

int getFlashWaitStates(const std::string& frequency) { return getFlashWaitStates(XuString::parseInt(frequency, 10)); }

// Writes the values that start-up code loads into the chip's registers, taken from the current
// target. Families other than 1 and 3 need none and succeed at once. When the function returns
// false, the lines appended so far stay in out.
bool writeStartupParameters(const std::string& projectPath, Configuration* cfg, std::string& out) {
    const int family = familyNumber();
    if (family != 1 && family != 3) return true;
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    const char* const noTarget = "Could not locate current target.  Please select a target and try again.";
    if (family == 1) {
        XuIniFile ini(getToolsIniFile());
        Project* project = findBuildProject(projectPath);
        if (!project) return false;
        line(out, std::string("DEFINE __crtl = ") + (cfg->optionBool(tools::LINKER, "usecrun") ? "1" : "0"));
        if (!target) {
            projectservices::post("Build", noTarget, 3);
            return false;
        }
        for (int i = 0;; ++i) {
            // Chip selects are read from index 0 until one cannot be loaded, so their number is
            // not fixed here.
            XtCsDataDraxi cs;
            if (!cs.load(target, i)) break;
            const std::pair<const char*, std::uint32_t> regs[] = {
                {"LBR", cs.getLower()}, {"UBR", cs.getUpper()}, {"CTL", cs.controlRegister}, {"BMC", cs.busMode}};
            for (const auto& [mnemonic, value] : regs)
                line(out, XuString::format("DEFINE __%s_%s_INIT_PARAM = %s%02x", cs.getName().c_str(), mnemonic, "$",
                                           value));
        }
        const bool internalRam = target->hasInternalRam(), maccRam = target->hasMaccRam();
        if (internalRam || maccRam) {
            // Each memory adds its bits only when the target has it, its switch is on and the ini
            // file gives a mask. If the masks were $80 and $40, both memories together would write
            // $C0; with neither the value is $00.
            unsigned control = 0;
            std::string text;
            if (internalRam && targetBool(target, "useInternalDataRam") &&
                ini.readString("LINKCTL", "InternalRam", std::string(), text))
                control = hexValue(text);
            if (maccRam && targetBool(target, "useMaccRam") &&
                ini.readString("LINKCTL", "MaccRam", std::string(), text))
                control |= hexValue(text);
            line(out, "DEFINE __RAM_CTL_INIT_PARAM = $" + hex2(control));
            // The page stays 0 when both memories are off or when the target stores no page.
            long long page = 0;
            if (targetBool(target, "useInternalDataRam") || targetBool(target, "useMaccRam"))
                targetInt(target, "mapRamToPage", page);
            line(out, "DEFINE __RAM_ADDR_U_INIT_PARAM = $" + hex2(static_cast<unsigned>(page)));
        }
        if (target->hasFlashRam()) {
            const bool flash = targetBool(target, "useFlashRam");
            long long waits = 0, frequency = 0;
            // The target's own wait states come first. Without them they are derived from its
            // frequency, and without that too they are 4.
            if (!targetInt(target, "waitStates", waits))
                waits = targetInt(target, "frequency", frequency) ? getFlashWaitStates(frequency) : 4;
            // The wait states go in from bit 5 up and the flash switch is bit 3. Four wait states
            // with flash on give 0x80 | 0x08 = $88, and with flash off $80. Seven is the highest
            // count that still fits in two hex digits.
            line(out,
                 "DEFINE __FLASH_CTL_INIT_PARAM = $" + hex2(static_cast<unsigned>((waits << 5) | (flash ? 8 : 0))));
            long long page = 0;
            if (flash) targetInt(target, "mapFlashToPage", page);
            line(out, "DEFINE __FLASH_ADDR_U_INIT_PARAM = $" + hex2(static_cast<unsigned>(page)));
        }
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        // A simulator gets a fixed 20 MHz clock without a multiplier. The return matters: going on
        // would define the same symbols a second time from the target's values.
        if (tool && tool->isSimulator(true)) {
            line(out, "");
            for (const char* l :
                 {"define _SYS_CLK_FREQ = 20000000", "define _OSC_FREQ = 20000000", "define _SYS_CLK_SRC = 0",
                  "define _OSC_FREQ_MULT = 1", "define __PLL_CTL0_INIT_PARAM = $00"})
                line(out, l);
            return true;
        }
        line(out, "");
        long long frequency = 0;
        const bool hasFrequency = targetInt(target, "frequency", frequency);
        // Without a stored frequency the symbol is not defined at all, while frequency stays 0 for
        // the multiplier below.
        if (hasFrequency) line(out, "define _SYS_CLK_FREQ = " + std::to_string(frequency));
        if (!project->getCpu().empty()) {
            int clockType = 0;
            target->getClockType(clockType);
            if (target->hasPll()) {
                line(out, "");
                long long oscillator = 0;
                if (targetInt(target, "pllOscFrequency", oscillator))
                    line(out, "define _OSC_FREQ = " + std::to_string(oscillator));
                line(out, std::string("define _SYS_CLK_SRC = ") + (clockType != 0 ? "1" : "0"));
                // The test keeps a missing oscillator value from dividing by zero. The division
                // drops any remainder: 50000000 over 5000000 gives 10, but 48000000 over 5000000
                // gives 9.
                if (oscillator != 0)
                    line(out, "define _OSC_FREQ_MULT = " + std::to_string(static_cast<unsigned long long>(frequency) /
                                                                          static_cast<unsigned long long>(oscillator)));
                // Builds the register value bit by bit: the charge pump in the top two bits, the
                // lock criteria in bit 2, clock type 1 in bit 0. A pump of 1000000 with a lock of
                // 16 and clock type 1 gives 0x80 | 0x04 | 0x01 = $85. Settings other than those
                // tested leave their bits at 0.
                unsigned pll = 0;
                long long pump = 0, lock = 0;
                if (targetInt(target, "pllChargePumpFreq", pump)) {
                    if (pump == 500) pll |= 0x40;
                    if (pump == 1000000) pll |= 0x80;
                    if (pump == 1500000) pll |= 0xC0;
                }
                if (targetInt(target, "pllClockLockCriteria", lock) && lock == 16) pll |= 0x04;
                if (clockType == 1) pll |= 0x01;
                // This number is not padded, so a value of 5 is written as "$5".
                line(out, "define __PLL_CTL0_INIT_PARAM = $" + XuString::format("%X", pll));
            }
        }
        line(out, "");
        return true;
    }
    // The Morva family.
    if (!target) {
        projectservices::post("Build", noTarget, 3);
        return false;
    }
    int clockType = 2;
    // Sets the default again, so that it holds whatever the failed call left in the variable.
    if (!target->getClockType(clockType)) clockType = 2;
    // Clock type 3 becomes source 2 and type 4 becomes source 3. Every other type, the default 2
    // among them, becomes source 0.
    const int source = clockType == 3 ? 2 : clockType == 4 ? 3 : 0;
    long long frequency = 0;
    targetInt(target, "frequency", frequency);
    line(out, XuString::format("DEFINE _SYS_CLK_SRC = %d", source));
    line(out, XuString::format("DEFINE _SYS_CLK_FREQ = %d", static_cast<int>(frequency)));
    line(out, "");
    XCpu* cpu = target->getCpu();
    if (!cpu) {
        projectservices::post("Build",
                              "Could not locate CPU for current target.  Please select a different target and try "
                              "again.",
                              3);
        return false;
    }
    int bus = 0;
    // The bus and port registers are written only when the CPU has an external bus and the target
    // has selected a mode other than 0.
    if (cpu->hasExternalBus() && target->getExternalBusSelect(bus) && bus != 0) {
        int bits = 0;
        target->getMemoryModeBits(bits);
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%02x", "EXTCT", "$", bits));
        line(out, "");
        unsigned paaf = 0, pcaf = 0, phaf = 0, pkaf = 0;
        for (int i = 0; i < 6; ++i) {
            XtCsDataMorva cs;
            if (!cs.load(target, i)) break;
            int value = 0;
            std::string name;
            cs.getControlValue(value, name);
            line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%04x", name.c_str(), "$", value));
            // A chip select that is off still has its control value written above, but it must not
            // claim a port pin.
            if (!cs.isEnabled()) continue;
            const std::string port = XuString::upperCopy(cs.port);
            // The port bit follows from the chip select's index: on port A index 2 gives 0x1000 <<
            // 2 = 0x4000, and on port K index 5 gives 0x04 << 5 = 0x80. Ports C and H have single
            // fixed bits for certain indexes, and other pairs set nothing.
            if (port == "A") paaf |= 0x1000u << i;
            if (port == "C" && i == 4) pcaf |= 0x0400;
            if (port == "C" && i == 5) pcaf |= 0x2000;
            if (port == "H" && i == 0) phaf |= 0x0400;
            if (port == "K") pkaf |= 0x04u << i;
        }
        // Bus modes 1 and 2 both need the same two port H bits, and mode 2 adds the two lowest
        // bits of port K. They are or-ed in after the loop, so the chip select bits stay.
        if (bus == 1) phaf |= 0x0300;
        if (bus == 2) {
            phaf |= 0x0300;
            pkaf |= 0x03;
        }
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%02x", "PFAF", "$", 0xff));
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%02x", "PGAF", "$", 0xff));
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%04x", "PDAF", "$", 0xff00));
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%04x", "PAAF", "$", paaf));
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%04x", "PCAF", "$", pcaf));
        line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%04x", "PHAF", "$", phaf));
        // The value is collected in any case but written only for a CPU that has the register.
        if (cpu->hasPkinRegister()) line(out, XuString::format("DEFINE __%s_INIT_PARAM = %s%02x", "PKAF", "$", pkaf));
    }
    line(out, "");
    return true;
}

// ---------------------------------------------------------------------------
// Link inputs and libraries

void getRuntimeLibraryFolders(XCpu* cpu, std::vector<std::string>& folders) {
    // Adds to the caller's list, and the plain library folder serves only when the list is still
    // empty at the end. Folder and sub path are joined as they are, so the separator has to be
    // part of one of them.
    const std::string lib = installFolder(XFOLDER_LIB);
    std::vector<std::string> subs;
    if (cpu) cpu->getListValue(XVAL_RTL_LIB_SUB_PATHS, subs);
    for (const std::string& sub : subs) folders.push_back(lib + sub);
    if (folders.empty()) folders.push_back(lib);
}

// Collects the start-up modules in link order: boot modules, the start-up object, then the further
// modules. A type of "Included" gives an empty list and succeeds. A type other than that or
// "Standard" returns false, which makes writeLinkerText give up.
bool getStartupObjects(Configuration* cfg, std::vector<std::string>& modules) {
    modules.clear();
    const std::string type = cfg->optionText(tools::LINKER, "startuptype");
    if (XuString::equalsNoCase(type, "Included")) return true;
    if (!XuString::equalsNoCase(type, "Standard")) return false;
    XCpu* cpu = currentCpu();
    std::vector<std::string> folders;
    getRuntimeLibraryFolders(cpu, folders);
    std::vector<std::string> names;
    std::string text;
    if (cpu && cpu->getStringValue(XVAL_RTL_BOOT_MODULES, text)) XuString::tokenize(text, names, ",;");
    // An empty base name still stands for a start-up object, called "startup". A CPU without this
    // value adds no object here.
    if (cpu && cpu->getStringValue(XVAL_RTL_STARTUP_BASE_NAME, text))
        names.push_back(modelObjectName(text.empty() ? "startup" : text, cfg, familyNumber() == 3));
    if (cpu && cpu->getStringValue(XVAL_RTL_STARTUP_MODULES, text)) XuString::tokenize(text, names, ",");
    for (const std::string& name : names) {
        const std::string found = findFileInFolders(folders, name);
        // A module that is found in none of the folders is left out without a message.
        if (!found.empty()) modules.push_back(found);
    }
    return true;
}

bool writeObjectLibraryModules(const std::string& projectPath, std::vector<std::string>& inputs,
                               const std::string& configurationName, bool inCurrentFolder) {
    // Adds to inputs the objects of the project's sources, then the object and library files
    // listed in the project, then the modules named in the linker options. The list is not cleared
    // first.
    Project* project = findBuildProject(projectPath);
    Configuration* cfg = project ? project->findConfiguration(configurationName) : nullptr;
    if (!cfg) return false;
    // The linker runs in the output folder, so its command file names objects relative to ".";
    // other callers ask for the full output folder.
    std::string folder = inCurrentFolder ? std::string(".") : getOutputDirectory(projectPath, configurationName);
    if (!folder.empty()) XuPath::addTrailingSeparator(folder);
    FileRegistry* registry = project->getFileRegistry();
    std::vector<FileRegistry::Member> members;
    std::vector<std::string> kept;
    registry->getFilesByFilterKey(members, std::string());
    for (auto& [path, f] : members) {
        if (!f.checkValid() || f.isExternal()) continue;
        const int type = f.getFileType();
        // Libraries and ready-made objects are held back, so that they come after all objects
        // built from sources, wherever they stand in the project.
        if (type == FILE_LIBRARY || type == FILE_OBJECT) {
            kept.push_back(toolPathName(f.getPathName()));
            continue;
        }
        const std::string object = objectFileName(f, folder);
        // A file that builds no object has an empty name here and is skipped.
        if (!object.empty()) inputs.push_back(object);
    }
    inputs.insert(inputs.end(), kept.begin(), kept.end());
    std::vector<std::string> mods;
    XuString::tokenize(cfg->optionText(tools::LINKER, "objlibmods"), mods, ",");
    for (std::string m : mods) {
        XuString::trim(m, " ");
        XuPath::toSlashes(m);
        std::string absolute;
        // A relative name is meant from the project's folder. It is made absolute because the
        // linker, started in the output folder, would look for it there.
        if (XuPath::makeAbsolute(m, project->getDirectory(false), absolute)) m = absolute;
        inputs.push_back(toolPathName(m));
    }
    return true;
}

// Adds the compiler's helper library when one is found. The result is true in every case: no
// compiler, no CPU, no such value or no file just means that nothing is added.
bool getCHelperLibraries(Configuration* cfg, std::vector<std::string>& libraries) {
    XCpu* cpu = currentCpu();
    std::string spec;
    if (!cfg->hasTool(tools::COMPILER) || !cpu || !cpu->getStringValue(XVAL_RTL_CHELP_BASE_NAME, spec)) return true;
    if (spec.empty()) spec = "chelp";
    if (cfg->optionBool(tools::ASSEMBLER, "revaa")) {
        const std::size_t colon = spec.find(':');
        // The suffix belongs to the base name, so it goes in front of a colon: "chelp:x" becomes
        // "chelprevaa:x". Without a colon it goes at the end.
        spec.insert(colon == std::string::npos ? spec.size() : colon, "revaa");
    }
    const bool pella = familyNumber() == 2;
    const bool debug = !pella && cfg->optionBool(tools::GENERAL, "debug");
    std::vector<std::string> folders;
    getRuntimeLibraryFolders(cpu, folders);
    const std::string found =
        findFileInFolders(folders, expandLibraryNamePattern(spec, cfg, debug, false, true, !pella, true));
    if (!found.empty()) libraries.push_back(found);
    return true;
}

// Clears the list before filling it, unlike getCHelperLibraries, which adds to it. A caller that
// already holds libraries must therefore pass a separate list.
bool getRuntimeLibraries(const std::string& projectPath, Configuration* cfg, std::vector<std::string>& libraries) {
    libraries.clear();
    XCpu* cpu = currentCpu();
    const int family = familyNumber();
    if (!cpu || family > 3) return true;
    std::vector<std::string> folders;
    getRuntimeLibraryFolders(cpu, folders);
    const std::string fp = cfg->optionText(tools::LINKER, "fplib");
    // The floating-point option has three outcomes: "Real" links the library, "Dummy" links the
    // placeholder, and anything else links neither.
    const bool real = XuString::equalsNoCase(fp, "Real");
    const bool debug = cfg->optionBool(tools::GENERAL, "debug");
    const bool revaa = cfg->optionBool(tools::ASSEMBLER, "revaa");
    // The fallback serves both a CPU without the value and one whose value is empty.
    auto value = [&](int id, const char* fallback) {
        std::string text;
        return cpu->getStringValue(id, text) && !text.empty() ? text : std::string(fallback);
    };
    auto add = [&](const std::string& name) {
        const std::string found = findFileInFolders(folders, name);
        // A library that is found in no folder is dropped without a message; the linker then
        // reports whatever symbols stay open.
        if (!found.empty()) libraries.push_back(found);
    };
    // For family 0 this list is complete: it includes the helper library and the PRAM helper,
    // which the other families get from writeLinkerText.
    if (family == 0) {
        if (!real && XuString::equalsNoCase(fp, "Dummy")) {
            std::string spec;
            if (!cpu->getStringValue(XVAL_RTL_FPDUMY_MODULES, spec) || spec.empty())
                spec = value(XVAL_RTL_FPDUMY_BASE_NAME, "fpdumy");
            add(expandLibraryNamePattern(spec, cfg, debug, false, true, false, true));
        }
        std::vector<std::string> helpers;
        getCHelperLibraries(cfg, helpers);
        for (const std::string& h : helpers) add(h);
        add(expandLibraryNamePattern(value(XVAL_RTL_CRT_BASE_NAME, "crt") + (revaa ? "revaa" : ""), cfg, debug, !revaa,
                                     true, true, true));
        if (real)
            add(expandLibraryNamePattern(value(XVAL_RTL_FPLIB_BASE_NAME, "fp") + (revaa ? "revaa" : ""), cfg, debug,
                                         !revaa, true, true, true));
        std::string pchelp;
        if (loadLinkConfiguration(kPram, cfg) && cpu->getStringValue(XVAL_RTL_PCHELP_BASE_NAME, pchelp))
            add(expandLibraryNamePattern(pchelp, cfg, debug, false, true, false, false));
        return true;
    }
    const std::string threads = cfg->optionBool(tools::COMPILER, "multithread") ? "M" : "S";
    // Family 1 links a second C library, and with "Real" a second floating-point one, whose name
    // ends in the thread letter. Multithreaded, with "Real", without "revaa" and without a kernel,
    // the fallback names make the list crt, crtM, nokernel, fp, fpM.
    std::vector<std::string> specs{value(XVAL_RTL_CRT_BASE_NAME, "crt") + (revaa ? "revaa" : "")};
    if (family == 1) {
        specs.push_back(value(XVAL_RTL_CRT_BASE_NAME, "crt") + threads);
        std::string cpuName;
        cpu->getStringValue(XVAL_CPU, cpuName);
        bool kernel = false;
        if (isTavikInstalled() && !cpuName.empty() && isTavikAvailableForCpu(cpuName)) {
            TavikData tavik(cpuName);
            tavik.readConfiguration(cfg);
            kernel = tavik.isEnabled();
        }
        // The "nokernel" library is linked unless the Tavik kernel is installed, available for
        // this CPU and enabled in the configuration.
        if (!kernel) specs.push_back("nokernel");
    }
    if (real) {
        specs.push_back(value(XVAL_RTL_FPLIB_BASE_NAME, "fp") + (revaa ? "revaa" : ""));
        if (family == 1) specs.push_back(value(XVAL_RTL_FPLIB_BASE_NAME, "fp") + threads);
    }
    for (const std::string& spec : specs) add(expandLibraryNamePattern(spec, cfg, debug, !revaa, true, true, true));
    if (!real && XuString::equalsNoCase(fp, "Dummy")) {
        std::string modules;
        if (cpu->getStringValue(XVAL_RTL_FPDUMY_MODULES, modules) && !modules.empty()) add(modules);
        else add(modelObjectName(value(XVAL_RTL_FPDUMY_BASE_NAME, "fpdumy"), cfg, false));
    }
    (void)projectPath;
    return true;
}

bool getMiddlewareLinkFiles(const std::string& projectPath, Configuration* cfg, const std::string& cpuName,
                            std::vector<std::string>& files) {
    // Collects the files of the Norb and Tavik middleware. The result is false only when Norb is
    // installed but not in use and its placeholder library has no file name; the link cannot be
    // described then.
    bool result = true;
    Project* project = findBuildProject(projectPath);
    const bool assemblyOnly = project && project->isAssemblyOnly();
    const bool revaa = cfg && cfg->optionBool(tools::ASSEMBLER, "revaa");
    const bool debug = cfg && cfg->optionBool(tools::GENERAL, "debug");
    if (isNorbInstalled() && cfg && !assemblyOnly) {
        NorbData norb(cpuName);
        norb.readConfiguration(cfg);
        if (isNorbAvailableForCpu(cpuName) && norb.isUsable()) {
            CoreRef core;
            XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
            std::vector<std::string> folders, names;
            // The debug tool is asked first because the choice of libraries differs for a
            // simulator.
            norb.getLibraries(folders, names, tool && tool->isSimulator(true));
            for (const std::string& name : names) {
                const std::string found =
                    findFileInFolders(folders, expandLibraryNamePattern(name, cfg, debug, !revaa, false, true, true));
                if (!found.empty()) files.push_back(found);
            }
        } else {
            CoreRef core;
            XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
            std::string csio;
            // Without Norb the C library's own input and output library takes its place, but only
            // for a project that compiles C and links the runtime library.
            if (cfg->hasTool(tools::COMPILER) && cfg->optionBool(tools::LINKER, "usecrun") && cpu &&
                cpu->getStringValue(XVAL_RTL_CSIO_BASE_NAME, csio)) {
                std::vector<std::string> folders;
                getRuntimeLibraryFolders(cpu, folders);
                const std::string found =
                    findFileInFolders(folders, expandLibraryNamePattern(csio, cfg, debug, true, true, true, true));
                if (!found.empty()) files.push_back(found);
            }
            // A scheme that names no placeholder leaves only the library
            // folder: there is no placeholder then.
            std::string dummy;
            norb.getLibDummyPath(dummy);
            if (dummy.empty() || dummy.back() == '/') result = false;
            else files.push_back(dummy);
        }
    }
    if (isTavikInstalled() && cfg && !assemblyOnly && isTavikAvailableForCpu(cpuName)) {
        TavikData tavik(cpuName);
        tavik.readConfiguration(cfg);
        tavik.getLibraries(files);
        // A library that the project already lists must not be linked a second time. Only the file
        // names are compared, without regard to case, since the two paths may be written
        // differently. The filter runs over the whole list, so it covers the Norb files collected
        // above too.
        std::vector<std::string> inputs;
        writeObjectLibraryModules(projectPath, inputs, cfg->getName(), true);
        std::vector<std::string> kept;
        for (const std::string& f : files) {
            bool inProject = false;
            for (const std::string& in : inputs)
                if (XuString::equalsNoCase(pathFileName(f), pathFileName(in))) inProject = true;
            if (!inProject) kept.push_back(f);
        }
        files = kept;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The linker command file

namespace {

// What the writing of one command file found; the file is written whole at
// the end, so a failure leaves none behind.
bool writeLinkerText(const std::string& projectPath, Project* project, Configuration* cfg, std::string& out) {
    const int family = familyNumber();
    line(out, "/* Linker Command File - " + commentText(project->getName() + " " + cfg->getName()) + " */");
    line(out, "");
    line(out, "/* Generated by: */");
    line(out, "/*  " + commentText(VersionInfo::getVersionText("Velmora")) + " */");
    line(out, "/*  IDE component: " + getVersionStamp() + " */");
    SwitchWordForms comment;
    comment.word = commentText;
    comment.inner = commentText;
    if (cfg->hasTool(tools::COMPILER)) {
        line(out, "");
        line(out, "/* compiler options */");
        writeOptionLines(out, buildCompilerOptions(projectPath, project, cfg, false), true, "/*", " */", "", comment);
        line(out, "");
    }
    if (cfg->hasTool(tools::ASSEMBLER)) {
        line(out, "/* assembler options */");
        writeOptionLines(out, buildAssemblerOptions(projectPath, project, cfg, false, true), true, "/*", " */", "",
                         comment);
    }
    // Without an output format there is nothing to ask the linker for, so the user gets a notice
    // and no file is written.
    if (!cfg->hasOption(tools::LINKER, "exeform")) {
        projectservices::notice("No linker output format selected.", 3);
        return false;
    }
    std::vector<std::string> formats;
    XuString::tokenize(cfg->optionText(tools::LINKER, "exeform"), formats, ",");
    for (std::string& f : formats) f = getFormatKeyword(f);
    line(out, "");
    line(out, "-FORMAT=" + XuString::join(formats, ","));
    std::string switches = buildToolSwitches(project, cfg, tools::LINKER, true);
    if (cfg->hasTool(tools::GENERAL)) {
        std::string general = buildToolSwitches(project, cfg, tools::GENERAL, true);
        // When warnings or undefined symbols are to be fatal, the general switch that silences
        // warnings is taken out, so the file does not ask for both.
        if (cfg->optionBool(tools::LINKER, "warnisfatal") || cfg->optionBool(tools::LINKER, "undefisfatal"))
            XuString::replaceAll(general, "-NOwarn", "");
        switches += " " + general;
    }
    if (family == 0) switches += " -quiet";
    XuString::trimLeft(switches, " ");
    writeOptionLines(out, switches, false, "", "", "");
    line(out, "");

    std::string linkConfig;
    const bool hasLinkConfig = cfg->getOption(tools::LINKER, "linkconfig", linkConfig);
    // Only family 1 insists on a link configuration. The other families go on without one and take
    // the CPU's general list of lines further down.
    if (!hasLinkConfig && family == 1) {
        projectservices::notice("No linker configuration selected.", 3);
        return false;
    }
    if (hasLinkConfig && family == 2) {
        XCpu* cpu = currentCpu();
        if (!cpu) return false;
        std::string chosen = linkConfig;
        // The CPU may replace the configured choice for family 2. The new one is stored in the
        // configuration, so writing this file can change a project option. It has to happen before
        // writeRanges, which reads the option again through loadLinkConfiguration.
        if (cpu->getDefaultLinkConfig(project->isAssemblyOnly(), linkConfig, chosen)) {
            linkConfig = chosen;
            cfg->setOption(tools::LINKER, "linkconfig", linkConfig);
        }
    }
    const std::string model = cfg->optionText(tools::COMPILER, "model");
    const bool small = !model.empty() && (model[0] == 'S' || model[0] == 's');
    std::string romStart, codeEnd;
    writeRanges(cfg, linkConfig, family, out, romStart, codeEnd);
    // Padding needs a known end of code; without a code range the switch is left out.
    if (cfg->optionBool(tools::LINKER, "padhex") && !codeEnd.empty()) line(out, "-padlen=" + codeEnd);

    // A configuration that does not store this option gets the start-up commands.
    bool startupCommands = true;
    cfg->getOptionBool(tools::LINKER, "startuplnkcmds", startupCommands);
    if (cfg->hasTool(tools::COMPILER) && startupCommands) {
        if (!writeMemoryModelDirectives(projectPath, cfg, out)) return false;
        writeLinkConfigurationDirectives(projectPath, cfg, out);
    }
    writeStartupParameters(projectPath, cfg, out);

    CoreRef core;
    // Stays empty without a target or without a frequency, and both clock definitions below are
    // then skipped.
    std::string clock;
    if (XtTarget* target = core->getTargetRegistry()->getCurrentTarget()) {
        XuInt96 frequency;
        int id = 0;
        if (valueIdFromName("frequency", id) && target->getValue(id, frequency)) frequency.toDecimalString(clock);
    }
    if (isNorbInstalled() && isNorbAvailableForCpu(project->getCpu()) && !clock.empty()) {
        NorbData norb(project->getCpu());
        norb.readConfiguration(cfg);
        if (norb.isUsable()) line(out, "define _norb_g_clock_xdefine = " + clock);
    }
    if (XCpu* cpu = currentCpu()) {
        std::vector<std::string> lines;
        if (hasLinkConfig) cpu->getLinkConfigFiles(project->isAssemblyOnly(), linkConfig, lines);
        else cpu->getLinkConfigNames(lines);
        for (const std::string& l : lines) {
            if (l.empty()) continue;
            // The CPU's line fits the small model. Any other model, an unset one included, gets
            // the two far lines in its place.
            if (family == 2 && !small && XuString::equalsNoCase(l, "CHANGE TEXT=NEAR_DATA")) {
                line(out, "CHANGE TEXT=EDATA");
                line(out, "CHANGE TEXT=FAR_DATA");
            } else {
                line(out, l);
            }
        }
    }
    line(out, "");
    const bool crun = cfg->optionBool(tools::LINKER, "usecrun");
    if (family == 0 && !clock.empty() && crun) {
        line(out, "/* Set frequency to " + clock + " Hz */");
        line(out, "define __user_frequency = " + clock);
        line(out, "");
    }
    // The user's text is split at "\r\n" only, so a lone "\n" stays inside its piece. Blank lines
    // in the middle are kept, while a line end at the very end adds none: "A\r\n" writes just "A".
    const std::string directives = cfg->optionText(tools::LINKER, "directives");
    if (cfg->optionBool(tools::LINKER, "useadddirectives") && !directives.empty()) {
        line(out, "/* additional user-defined directives */");
        std::size_t from = 0;
        for (;;) {
            const std::size_t end = directives.find("\r\n", from);
            if (end == std::string::npos) {
                if (from < directives.size()) line(out, directives.substr(from));
                break;
            }
            line(out, directives.substr(from, end - from));
            from = end + 2;
        }
        line(out, "/* end additional user-defined directives */");
        line(out, "");
    }

    std::string outputFile, workDir, commandFile;
    std::vector<std::string> outputs;
    bool generate = true;
    getBuildOutputFileName(projectPath, outputFile, outputs, workDir, commandFile, generate, cfg->getName());
    out += "\"" + outputFile + "\"=";
    bool first = true;
    auto input = [&](const std::string& path) {
        out += std::string(first ? "" : ",") + " \\\n \"" + path + "\"";
        first = false;
    };
    std::vector<std::string> startup;
    bool useCrun = false;
    if (cfg->hasTool(tools::COMPILER)) {
        useCrun = crun;
        if (!getStartupObjects(cfg, startup)) return false;
        for (const std::string& s : startup) input(s);
    }
    std::vector<std::string> objects;
    if (!writeObjectLibraryModules(projectPath, objects, cfg->getName(), true)) return false;
    for (const std::string& o : objects) {
        bool isStartup = false;
        // A start-up module that the project also lists is already in the file; a second mention
        // would link it twice.
        for (const std::string& s : startup)
            if (XuString::equalsNoCase(s, o)) isStartup = true;
        if (!isStartup) input(o);
    }
    std::vector<std::string> libraries;
    // Here getRuntimeLibraries brings the helper libraries itself, so adding them separately would
    // repeat them.
    if (family == 0 && useCrun) {
        getRuntimeLibraries(projectPath, cfg, libraries);
    } else {
        getCHelperLibraries(cfg, libraries);
        std::string pchelp;
        XCpu* cpu = currentCpu();
        if (loadLinkConfiguration(kPram, cfg) && cpu && cpu->getStringValue(XVAL_RTL_PCHELP_BASE_NAME, pchelp)) {
            std::vector<std::string> folders;
            getRuntimeLibraryFolders(cpu, folders);
            const std::string found = findFileInFolders(
                folders, expandLibraryNamePattern(pchelp, cfg, cfg->optionBool(tools::GENERAL, "debug"), false, true,
                                                  false, false));
            if (!found.empty()) libraries.push_back(found);
        }
        if (useCrun) {
            // A list of its own is needed because getRuntimeLibraries clears what it is given,
            // which would lose the helpers collected above.
            std::vector<std::string> runtime;
            getRuntimeLibraries(projectPath, cfg, runtime);
            libraries.insert(libraries.end(), runtime.begin(), runtime.end());
        }
    }
    for (const std::string& l : libraries) input(l);
    std::vector<std::string> middleware;
    if (!getMiddlewareLinkFiles(projectPath, cfg, project->getCpu(), middleware)) return false;
    for (const std::string& m : middleware) input(m);
    line(out, "");
    line(out, "");
    // The group combines both spaces under the name that the RANGE MEMORY line of writeRanges
    // refers to.
    if (family == 1 && XuString::equalsNoCase(linkConfig, "AllRam")) line(out, "GROUP MEMORY = ROM, RAM");
    return true;
}

}  // namespace

bool writeLinkerCommandFile(const std::string& projectPath, const std::string& commandFilePath,
                            const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    Configuration* cfg = project ? project->findConfiguration(configurationName) : nullptr;
    if (!cfg) return false;
    std::string text;
    if (!writeLinkerText(projectPath, project, cfg, text)) {
        // A command file from an earlier build goes too, so no link can run with settings that no
        // longer hold.
        velmora::platform::removeFile(commandFilePath);
        return false;
    }
    XuPath::createDirectories(commandFilePath);
    if (!writeTextFile(commandFilePath, text)) {
        projectservices::notice("Unable to open " + commandFilePath + " for writing.", 3);
        return false;
    }
    return true;
}

// Writes the librarian's file: a warning switch, then the library with one "+" entry for each
// object. An unknown project or configuration returns false before anything is written.
bool writeLibrarianCommandFile(const std::string& projectPath, const std::string& commandFilePath,
                               const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    Configuration* cfg = project ? project->findConfiguration(configurationName) : nullptr;
    if (!cfg) return false;
    std::string out;
    line(out, "/* Lib Command File - " + commentText(project->getName() + " " + cfg->getName()) + " */");
    line(out, "");
    line(out, cfg->optionBool(tools::GENERAL, "warn") ? "-warn" : "-NOwarn");
    std::string outputFile, workDir, commandFile;
    std::vector<std::string> outputs;
    bool generate = true;
    getBuildOutputFileName(projectPath, outputFile, outputs, workDir, commandFile, generate, configurationName);
    // The first listed output wins. Without a list the general output name is used and gets ".lib"
    // only when it has no extension, so "out/foo" becomes "out/foo.lib".
    std::string library = outputs.empty() ? outputFile : outputs.front();
    if (outputs.empty() && XuPath::extensionOf(library).empty()) library += ".lib";
    line(out, "\"" + library + "\"=\\");
    const std::string folder = getOutputDirectory(projectPath, configurationName);
    FileRegistry* registry = project->getFileRegistry();
    std::vector<std::string> paths;
    registry->getFilesByFilterKey(paths, std::string());
    bool first = true;
    for (const std::string& path : paths) {
        File f = registry->getFile(path);
        if (!f.checkValid() || f.isExternal()) continue;
        std::string name;
        // Sources are entered by the object they build, and ready-made objects by file name in the
        // output folder. All other types, libraries among them, leave the name empty and are
        // skipped.
        if (f.isBuildSource()) name = objectFileName(f, folder);
        else if (f.getFileType() == FILE_OBJECT) name = folder + pathFileName(path);
        if (name.empty()) continue;
        // The backslash that continues an entry is added only when another one follows, so the
        // last line does not ask for more.
        if (!first) out += "\\\n";
        out += " +\"" + name + "\"";
        first = false;
    }
    out += "\n";
    XuPath::createDirectories(commandFilePath);
    if (!writeTextFile(commandFilePath, out)) {
        projectservices::notice("Error opening " + commandFilePath, 3);
        return false;
    }
    return true;
}
