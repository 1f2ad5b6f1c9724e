/*
 * Drives three linker pages: the address space ranges, the choice between a generated and an
 * existing command file, and the warning flags. The commands page is the source of the mode and
 * the link configuration type; it hands both to the dialog, and the pages take them up in
 * onCreateNewLinkFileChanged and onLinkConfigChanged. A CPU change resets the ranges in the
 * working copies and rebuilds the list of types. Members mirror the controls, with gather() to
 * read user edits and show() to display changes. Two pages queue work for later and guard it with
 * an alive flag, since the page may be gone by then.
 */
#include "linkerpages.h"

#include <algorithm>
#include <cctype>

#include "assemblerpage.h"
#include "configuration.h"
#include "dialogs.h"
#include "project.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xpromptrouter.h"
#include "xustring.h"

const char* const kRDataNotice =
    "\rSetting the lower bound of RData below 20H is not recommended for most projects. Doing so may lead to "
    "problems with the execution of your interrupt service routines. Please see Help for more details.";
const char* const kUseExistingNotice = "Selecting the Use Existing option disables all configurable linker options.";

namespace {

const char* const kLinker = "Linker";
const char* const kPleaseCorrect = "Please correct them.\nAlternatively, press Cancel to discard your changes.";

int familyNumber() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

// Lower and upper of a range: before and after the first "-"; without one
// both come from the leading number.
void lowerUpper(const std::string& range, std::uint32_t& lower, std::uint32_t& upper) {
    // "100-1FF" gives 100 and 1FF hex, and "200" gives 200 for both. Nothing after the dash reads
    // as 0.
    const auto dash = range.find('-');
    lower = readHexAddress(range.substr(0, dash));
    upper = dash == std::string::npos ? lower : readHexAddress(range.substr(dash + 1));
}

}  // namespace

// Reads a hex number with optional leading blanks and "0x", and stops at the first other
// character, so " 0x1F0-2FF" gives 1F0 hex. Text without a leading number gives 0 rather than an
// error, so callers that care about the form must check it themselves.
std::uint32_t readHexAddress(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    std::uint32_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = text[i];
        const unsigned digit =
            std::isdigit(static_cast<unsigned char>(c)) ? unsigned(c - '0') : unsigned(std::toupper(c) - 'A' + 10);
        // Unsigned arithmetic wraps, so only the last eight digits count: "123456789" reads as
        // 23456789 hex.
        value = value * 16 + digit;
    }
    return value;
}

// ---------------------------------------------------------------- spaces

LinkAddressSpacesPage_List::LinkAddressSpacesPage_List()
    : ToolSettingsPage(PAGE_LINK_SPACES, "Linker::Address Spaces") {}

// A refresh queued by updateInfoText can still be waiting when the page goes; the cleared flag
// keeps it from touching the page.
LinkAddressSpacesPage_List::~LinkAddressSpacesPage_List() { *m_alive = false; }

// Both ends are inclusive and must be in order. With bounds 0 and FF, "20-7F" passes while
// "20-100" and "80-20" fail. An entry that does not split into exactly two parts is passed over,
// so this checks bounds and not syntax.
bool LinkAddressSpacesPage_List::checkRangesWithin(const std::string& text, std::uint32_t lower, std::uint32_t upper) {
    for (const std::string& range : splitList(text, ",")) {
        const std::vector<std::string> parts = splitList(range, "-:");
        if (parts.size() != 2) continue;
        const std::uint32_t a = readHexAddress(parts[0]), b = readHexAddress(parts[1]);
        if (a < lower || a > upper || b < lower || b > upper || b < a) return false;
    }
    return true;
}

// Each entry has to fit inside one single allowed range; neighbouring ranges are not joined. With
// 0-FF and 100-1FF allowed, "80-FF,100-17F" passes but "80-17F" fails.
bool LinkAddressSpacesPage_List::checkRangesInList(const std::string& text,
                                                   const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    const std::vector<std::string> list = splitList(text, ",");
    if (list.empty()) return false;
    for (const std::string& range : list) {
        const bool fits = std::any_of(ranges.begin(), ranges.end(), [&](const auto& pair) {
            return checkRangesWithin(range, pair.first, pair.second);
        });
        if (!fits) return false;
    }
    return true;
}

// Checks form only, without bounds from the CPU: each entry needs a dash and an upper end not
// below the lower. "100-100" passes, "1FF-100" and "100" do not.
bool LinkAddressSpacesPage_List::checkRangeSyntax(const std::string& text) {
    for (const std::string& range : splitList(text, ",")) {
        const auto dash = range.find('-');
        if (dash == std::string::npos) return false;
        if (readHexAddress(range.substr(dash + 1)) < readHexAddress(range.substr(0, dash))) return false;
    }
    return true;
}

// The CPU data's own text wins. Otherwise the bounds are padded to one hex digit per four address
// bits: 0 and FFF with 16 bits give "0000-0FFF".
std::string LinkAddressSpacesPage_List::defaultRangeText(const std::string& rangesText, std::uint32_t lower,
                                                         std::uint32_t upper, int addressBits) {
    if (!rangesText.empty()) return rangesText;
    const int width = addressBits / 4;
    return XuString::format("%0*X-%0*X", width, unsigned(lower), width, unsigned(upper));
}

// Takes pairs of space name and range list and returns one message line per clash, or an empty
// string if there is none. Ranges within the same space are not compared with each other.
std::string LinkAddressSpacesPage_List::rangesOverlap(const std::vector<std::pair<std::string, std::string>>& spaces) {
    std::vector<std::pair<std::string, std::string>> sorted = spaces;
    // Sorting by name fixes the order of the messages. The inner loop starts after the outer
    // space, so two spaces are compared once and not again the other way round.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string entries;
    for (std::size_t ia = 0; ia < sorted.size(); ++ia)
        for (const std::string& rangeA : splitList(sorted[ia].second, ",")) {
            std::uint32_t lowA = 0, highA = 0;
            lowerUpper(rangeA, lowA, highA);
            for (std::size_t ib = ia + 1; ib < sorted.size(); ++ib)
                for (const std::string& rangeB : splitList(sorted[ib].second, ",")) {
                    if (rangeB.find('-') == std::string::npos) break;
                    std::uint32_t lowB = 0, highB = 0;
                    lowerUpper(rangeB, lowB, highB);
                    // Inclusive ranges meet when each starts no later than the other ends: 0-FF
                    // and FF-1FF overlap, 0-FF and 100-1FF do not.
                    if (lowB <= highA && lowA <= highB) {
                        entries += "   Spaces " + sorted[ia].first + " and " + sorted[ib].first + " overlap\n";
                        // One hit is enough for this range against that space; a further range of
                        // the first space can still add the same line again.
                        break;
                    }
                }
        }
    return entries;
}

// Rebuilds the rows from the given working copy. A space gets a row if the CPU knows it, the copy
// has an option of its name, the CPU data puts it in the link configuration (not asked for family
// 1) and the type's "Spaces" list names it. Unsaved edits in the old rows are lost, so callers
// that need them must store first.
void LinkAddressSpacesPage_List::fillSpaceList(Configuration* c) {
    if (!c) return;
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
    Project* project = settingsActiveProject();
    if (!cpu || !project) return;
    std::string resolved;
    // The CPU may answer with another type than the one asked for; the member takes that answer,
    // and the "Spaces" list below is looked up under it.
    if (cpu->getDefaultLinkConfig(project->isAssemblyOnly(), linkConfigType, resolved)) linkConfigType = resolved;
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    std::string spaces;
    XuIniFile(getToolsIniFile()).readString("LinkConfigs_" + linkConfigType, "Spaces", "", spaces);
    const std::vector<std::string> filter = splitList(spaces, ",:;");
    const int family = core->getCpuRegistry()->getFamilyNumber();
    rows.clear();
    for (int id : ids) {
        std::string name;
        XCpuMemorySpace space;
        if (!memorySpaceNameFromId(id, name) || name.empty() || !cpu->getMemorySpace(id, space)) continue;
        if (!c->hasOption(kLinker, name)) continue;
        if (family != 1 && !space.isInLinkConfig()) continue;
        // An empty "Spaces" entry means no restriction, not that no space is allowed.
        if (!filter.empty() && std::none_of(filter.begin(), filter.end(),
                                            [&](const std::string& f) { return XuString::equalsNoCase(f, name); }))
            continue;
        Row row;
        row.name = name;
        // The blank in front is for display only: storeOptions trims it and readHexAddress skips
        // it during validation.
        row.ranges = " " + c->optionText(kLinker, name);
        bool inUse = false;
        // Remembers whether the option exists at all, so that storeOptions does not create an
        // "inuse" option for a space that had none.
        row.hasInUse = c->getOptionBool(kLinker, name + "inuse", inUse);
        row.inUse = row.hasInUse && inUse;
        rows.push_back(row);
    }
    show();
}

bool LinkAddressSpacesPage_List::loadOptions(Configuration* c) {
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return false;
    cpuName = dialog->cpuName;
    Project* project = settingsActiveProject();
    if (!project || !project->isCpuSupported(cpuName)) return false;
    linkConfigType = c->optionText(kLinker, "linkconfig");
    fillSpaceList(c);
    show();
    return true;
}

bool LinkAddressSpacesPage_List::storeOptions(Configuration* c) {
    gather();
    for (const Row& row : rows) {
        c->setOption(kLinker, row.name, XuString::trimmed(row.ranges, " "));
        if (row.hasInUse) c->setOptionBool(kLinker, XuString::lowerCopy(row.name + "inuse"), row.inUse);
    }
    return true;
}

// Gives the new CPU's default ranges to every working copy the dialog names, not just the current
// one, because the old ranges belong to the old CPU's memory. Ranges the user had typed are
// replaced. If the CPU is the one already recorded, the options stay as they are.
void LinkAddressSpacesPage_List::onCpuChanged(const std::string&, const std::string& newCpu) {
    gather();
    ToolSettings* dialog = getToolSettings();
    Project* project = settingsActiveProject();
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(newCpu);
    Configuration* current = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!XuString::equalsNoCase(newCpu, cpuName) && project && cpu && current) {
        // Must be set before fillSpaceList, which looks the CPU up by this member.
        cpuName = newCpu;
        linkConfigType = current->optionText(kLinker, "linkconfig");
        fillSpaceList(current);
        std::vector<int> ids;
        cpu->getMemorySpaceIds(ids);
        Configuration* defaults = project->getOptionDefaults();
        std::vector<std::string> names;
        dialog->getConfigurationNames(names);
        for (const std::string& configName : names) {
            Configuration* copy = dialog->getToolList(configName);
            if (!copy) continue;
            for (int id : ids) {
                XCpuMemorySpace space;
                if (!cpu->getMemorySpace(id, space)) continue;
                std::uint32_t lower = 0, upper = 0;
                space.getDefaultRange(lower, upper);
                const std::string text = defaultRangeText(space.getRangeText(), lower, upper, space.getAddressSize());
                copy->setOption(kLinker, space.getName(), text);
                bool inUse = false;
                // The "inuse" mark comes from the project's option defaults; without a default
                // there, the copy keeps its mark.
                if (defaults && defaults->getOptionBool(kLinker, space.getName() + "inuse", inUse))
                    copy->setOptionBool(kLinker, space.getName() + "inuse", inUse);
            }
        }
        // The first fill read the range texts from before the loop, so the rows are built again to
        // show the new defaults.
        fillSpaceList(current);
        show();
    }
    cpuName = newCpu;
}

// Picks one of three checks for each row by CPU family and project type, and gathers all failures
// into one message so the user sees them together. Without a project, a CPU name or a known CPU
// there is nothing to check against, and the page passes.
bool LinkAddressSpacesPage_List::validate() {
    gather();
    ToolSettings* dialog = getToolSettings();
    Project* project = settingsActiveProject();
    if (!project || !dialog || dialog->cpuName.empty()) return true;
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(dialog->cpuName);
    if (!cpu) return true;
    const bool assemblyOnly = project->isAssemblyOnly();
    const int family = core->getCpuRegistry()->getFamilyNumber();
    std::string errors;
    std::vector<std::pair<std::string, std::string>> recorded;
    for (const Row& row : rows) {
        int id = -1;
        XCpuMemorySpace space;
        if (!memorySpaceIdFromName(row.name, id) || !cpu->getMemorySpace(id, space)) continue;
        const std::string& text = row.ranges;
        const std::string current = "   Space: " + row.name + ", current value: " + text;
        const bool limitedFamily = family == 0 || family == 4;
        // Assembly-only projects outside families 0, 2 and 4 are held to the syntax alone; the
        // CPU's bounds are not applied to them.
        if (family != 0 && family != 2 && family != 4 && assemblyOnly) {
            if (!checkRangeSyntax(text)) errors += "   Space: " + row.name + " Invalid value specified: " + text;
        } else if (limitedFamily && !assemblyOnly && !space.useRangeValidation() && !space.getRangeText().empty()) {
            // In families 0 and 4 the CPU data can list several separate ranges, so each entry is
            // matched against that list and the message quotes the list's own text.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
            space.getDefaultRangeList(list);
            if (!checkRangesInList(text, list))
                errors +=
                    current + XuString::format("%s , valid range: %s\n", text.c_str(), space.getRangeText().c_str());
        } else {
            std::uint32_t lower = 0, upper = 0;
            // The default range applies here only if the space has no range text, since the branch
            // above takes those that have one. The other cases are measured against the space's
            // full range.
            if (limitedFamily && !assemblyOnly && !space.useRangeValidation()) space.getDefaultRange(lower, upper);
            else space.getRange(lower, upper);
            if (!checkRangesWithin(text, lower, upper))
                errors += current +
                          XuString::format("%s , valid range: %X-%X\n", text.c_str(), unsigned(lower), unsigned(upper));
        }
        // Recorded even when the row failed, but the list is used only after the error check
        // below, so rangesOverlap sees texts that passed.
        recorded.emplace_back(space.getName(), text);
    }
    if (!errors.empty()) {
        std::string message = "The following memory spaces range values are invalid";
        if (!assemblyOnly) message += " for the currently selected CPU";
        message += ":\n\n" + errors + "\n" + kPleaseCorrect;
        settingsMessage(message, XPROMPT_ERROR);
        return false;
    }
    // Overlapping spaces are refused for family 3 only, and not in assembly-only projects;
    // elsewhere two spaces may share addresses.
    if (family == 3 && !assemblyOnly) {
        const std::string overlaps = rangesOverlap(recorded);
        if (!overlaps.empty()) {
            settingsMessage(
                "The following memory spaces range values are invalid:\n\n" + overlaps + "\n" + kPleaseCorrect,
                XPROMPT_ERROR);
            return false;
        }
    }
    return true;
}

void LinkAddressSpacesPage_List::onCreateNewLinkFileChanged(bool on) {
    gather();
    generate = on;
    enableControl(IDC_SPACES_FRAME, on);
    enableControl(IDC_SPACES_LIST, on);
    show();
}

void LinkAddressSpacesPage_List::onLinkConfigChanged(const std::string& type) {
    gather();
    linkConfigType = type;
    ToolSettings* dialog = getToolSettings();
    if (!cpuName.empty() && dialog && dialog->getCurrentToolList()) fillSpaceList(dialog->getCurrentToolList());
}

bool LinkAddressSpacesPage_List::updateInfoText() {
    if (!generate) showLinkerFileNotice();
    else setInfoText(familyNumber() == 0 ? kRDataNotice : "");
    // The queued call holds a weak reference, so it does not keep the flag alive. It runs
    // onRefresh only if the flag still exists and is still true.
    std::weak_ptr<bool> alive = m_alive;
    uiToolkit()->callAfter([this, alive] {
        if (auto token = alive.lock(); token && *token) onRefresh();
    });
    return true;
}

// Reloads the rows from the working copy, so an edit survives only if it was stored there first;
// OnKillActive does that.
bool LinkAddressSpacesPage_List::onRefresh() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    fillSpaceList(c);
    return true;
}

bool LinkAddressSpacesPage_List::OnKillActive() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    storeOptions(c);
    return true;
}

// Answers with the text as it stands in the list, including edits not yet stored and the leading
// blank. The name is matched without regard to case.
bool LinkAddressSpacesPage_List::getSpaceRangeText(const std::string& space, std::string& text) {
    gather();
    for (const Row& row : rows)
        if (XuString::equalsNoCase(row.name, space)) {
            text = row.ranges;
            return true;
        }
    return false;
}

// ------------------------------------------------------------ directives

std::function<bool(LinkerDirectivesDlg&)> LinkerDirectivesDlg::host;

// The dialog's text uses CR LF line ends and the stored option plain LF; getText turns them back,
// so the option does not pick up CRs.
void LinkerDirectivesDlg::setText(const std::string& stored) { text = XuString::replaced(stored, "\n", "\r\n"); }

std::string LinkerDirectivesDlg::getText() const { return XuString::replaced(text, "\r\n", "\n"); }

// Without a host the result is false, the same as a cancel, and the caller keeps its old
// directives.
bool LinkerDirectivesDlg::doModal() { return host && host(*this); }

// -------------------------------------------------------------- commands

LinkCommandsPage::LinkCommandsPage() : ToolSettingsPage(PAGE_LINK_COMMANDS, "Linker::Commands") {}

// Disarms the call that loadOptions queues, which may come due after the page is destroyed.
LinkCommandsPage::~LinkCommandsPage() { *m_alive = false; }

bool LinkCommandsPage::initPage() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    // Must come before loadOptions, which counts the entries of linkConfigs to decide whether a
    // type can be chosen.
    fillLinkConfigs();
    loadOptions(c);
    updateControls();
    show();
    return true;
}

void LinkCommandsPage::fillLinkConfigs() {
    linkConfigs.clear();
    // Stays false until the new list is complete, so an updateControls set off in between does not
    // look for a name in a half-built map.
    hasLinkConfigs = false;
    const XuIniFile ini(getToolsIniFile());
    ToolSettings* dialog = getToolSettings();
    if (!dialog || dialog->cpuName.empty()) return;
    std::vector<std::string> types;
    {
        CoreRef core;
        if (XCpu* cpu = core->getCpuRegistry()->getCpu(dialog->cpuName))
            cpu->getListValue(XVAL_LINK_CONTROL_TYPES, types);
    }
    // The CPU's own list of types comes first; the "Configs" entry of the tools file is used only
    // if the CPU gives none.
    if (types.empty()) {
        std::string configs;
        ini.readString("LinkConfigs", "Configs", "", configs);
        if (configs.empty()) return;
        types = splitList(configs, ",;:");
    }
    Project* project = settingsActiveProject();
    configList.clear();
    bool offered = false;
    for (const std::string& type : types) {
        std::string name, projectTypes;
        ini.readString("LinkConfigs_" + type, "Name", "", name);
        // A type without a display name cannot be shown and is passed over.
        if (name.empty()) continue;
        ini.readString("LinkConfigs_" + type, "ProjectTypes", "", projectTypes);
        // An empty "ProjectTypes" suits any project; otherwise it has to equal the project's type,
        // ignoring case.
        if (!projectTypes.empty() && project && !XuString::equalsNoCase(projectTypes, project->getProjectType()))
            continue;
        // The map leads from type to display name while the list holds names only; typeOfSelection
        // makes the way back.
        linkConfigs[type] = name;
        configList.entries.push_back(name);
        if (XuString::equalsNoCase(type, linkConfig)) offered = true;
    }
    if (!offered && !types.empty()) {
        // The stored type is not offered for this CPU: the first listed type
        // takes its place, and the other pages hear of it.
        linkConfig = types.front();
        announceLinkConfig(linkConfig);
    }
    // With fewer than two types there is nothing to choose. Assembly-only projects get the choice
    // in family 2 only.
    hasLinkConfigs = linkConfigs.size() >= 2;
    if (project && project->isAssemblyOnly() && familyNumber() != 2) hasLinkConfigs = false;
}

bool LinkCommandsPage::loadOptions(Configuration* c) {
    // The assignment in the argument resets the member and passes it on, so it starts from 0 and
    // not from the previously loaded configuration's value.
    c->getOptionInt(kLinker, "useadddirectives", useAddDirectives = 0);
    directives = c->optionText(kLinker, "directives");
    linkCtlFile = c->optionText(kLinker, "linkctlfile");
    Project* project = settingsActiveProject();
    if (project && !linkCtlFile.empty()) {
        std::string absolute;
        if (XuPath::makeAbsolute(linkCtlFile, project->getDirectory(true), absolute)) linkCtlFile = absolute;
    }
    bool flag = false;
    // A missing option counts as false, which selects the existing command file.
    createNew = c->getOptionBool(kLinker, "createnew", flag) && flag;
    // Worked out again here because it also depends on this configuration having a "linkconfig"
    // option, which fillLinkConfigs does not look at.
    hasLinkConfigs = c->hasOption(kLinker, "linkconfig") && linkConfigs.size() >= 2;
    if (project && project->isAssemblyOnly() && familyNumber() != 2) hasLinkConfigs = false;
    if (hasLinkConfigs) {
        const std::string old = linkConfig;
        linkConfig = c->optionText(kLinker, "linkconfig");
        updateControls();
        configRowShown = true;
        // Announced only on a real change, so loading the same type again does not make the other
        // pages rebuild.
        if (!XuString::equalsNoCase(old, linkConfig)) announceLinkConfig(linkConfig);
    } else {
        configRowShown = false;
    }
    showControl(IDC_LINKCMD_CONFIG_FRAME, false);
    // The mode reaches the other pages once every page has loaded.
    const bool mode = createNew;
    std::weak_ptr<bool> alive = m_alive;
    // The mode is captured by value, so the call passes on what this load settled on even if
    // createNew changes before it runs.
    uiToolkit()->callAfter([this, alive, mode] {
        if (auto token = alive.lock(); token && *token) OnApplyCreateNew(mode);
    });
    show();
    return true;
}

// Falls back to the map's first type if no name matches the selection, and to the current
// linkConfig if there are no types. If two types share a name, the first in map order is taken.
std::string LinkCommandsPage::typeOfSelection() const {
    if (linkConfigs.empty()) return linkConfig;
    std::string type = linkConfigs.begin()->first;
    const std::string selected = configList.text();
    for (const auto& [key, name] : linkConfigs)
        if (XuString::equalsNoCase(name, selected)) {
            type = key;
            break;
        }
    return type;
}

bool LinkCommandsPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionBool(kLinker, "createnew", createNew);
    c->setOptionInt(kLinker, "useadddirectives", useAddDirectives);
    c->setOption(kLinker, "directives", directives);
    // The type is written only if the user really had a choice and something is selected;
    // otherwise the stored one is left untouched.
    if (hasLinkConfigs && c->hasOption(kLinker, "linkconfig") && !linkConfigs.empty() && configList.selected >= 0) {
        linkConfig = typeOfSelection();
        c->setOption(kLinker, "linkconfig", linkConfig);
    }
    std::string stored = linkCtlFile;
    // The page shows an absolute path but the option is stored relative to the project. An empty
    // path skips the conversion and is stored empty.
    if (Project* project = settingsActiveProject(); project && !stored.empty()) {
        const std::string base = project->getDirectory(true);
        stored = keepEquivalentPath(c->optionText(kLinker, "linkctlfile"), XuPath::makeRelative(stored, base), base);
    }
    c->setOption(kLinker, "linkctlfile", stored);
    return true;
}

// Sets visibility and enabling from createNew, useAddDirectives, linkConfig and hasLinkConfigs.
// Generating a file opens the directives controls and closes the file name row; using an existing
// one does the reverse. It is called after each change of these members and does not gather, so
// the caller must have done so.
void LinkCommandsPage::updateControls() {
    Project* project = settingsActiveProject();
    if (!project) return;
    if (familyNumber() == 1) {
        configRowShown = hasLinkConfigs && !project->isAssemblyOnly();
    } else {
        configRowShown = hasLinkConfigs;
        // "Custom" locks the type list along with the existing-file mode. Family 1 does not come
        // here and keeps the list's enabled state.
        const bool on = createNew && !XuString::equalsNoCase(linkConfig, "Custom");
        enableControl(IDC_LINKCMD_CONFIG, on);
        enableControl(IDC_LINKCMD_CONFIG_LABEL, on);
    }
    showControl(IDC_LINKCMD_CONFIG, configRowShown);
    showControl(IDC_LINKCMD_CONFIG_LABEL, configRowShown);
    enableControl(IDC_LINKCMD_ADD_DIRECTIVES, createNew);
    enableControl(IDC_LINKCMD_EDIT, createNew && useAddDirectives != 0);
    enableControl(IDC_LINKCMD_FILE, !createNew);
    enableControl(IDC_LINKCMD_BROWSE, !createNew);
    if (hasLinkConfigs) {
        // A type missing from the map shows the first entry instead. Taking begin() is valid
        // because hasLinkConfigs implies at least two entries.
        auto it = std::find_if(linkConfigs.begin(), linkConfigs.end(),
                               [&](const auto& entry) { return XuString::equalsNoCase(entry.first, linkConfig); });
        const std::string name = it != linkConfigs.end() ? it->second : linkConfigs.begin()->second;
        configList.selectPrefix(name);
    }
    show();
}

// The dialog is told first and this page's controls follow, so they reflect whatever the pages did
// in response.
void LinkCommandsPage::announceCreateNewLinkFile(bool on) {
    if (ToolSettings* dialog = getToolSettings()) dialog->setCreateNewLinkFile(on);
    updateControls();
}

void LinkCommandsPage::announceLinkConfig(const std::string& type) {
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastLinkConfig(type);
    updateControls();
}

// The new CPU may offer other types, so the list is rebuilt before the controls are set;
// fillLinkConfigs also replaces and announces a type that is no longer offered.
void LinkCommandsPage::onCpuChanged(const std::string&, const std::string&) {
    gather();
    fillLinkConfigs();
    updateControls();
}

void LinkCommandsPage::onLinkConfigChanged(const std::string& type) {
    linkConfig = type;
    // "Custom" goes with an existing command file, so it ends the generate mode. Other types leave
    // the mode alone, but it is announced again in either case.
    if (XuString::equalsNoCase(type, "Custom")) createNew = false;
    announceCreateNewLinkFile(createNew);
}

bool LinkCommandsPage::updateInfoText() {
    setInfoText(kUseExistingNotice);
    return true;
}

void LinkCommandsPage::OnAlwaysGenerate() {
    gather();
    createNew = true;
    updateControls();
    announceCreateNewLinkFile(true);
}

void LinkCommandsPage::OnUseExisting() {
    gather();
    createNew = false;
    updateControls();
    announceCreateNewLinkFile(false);
}

void LinkCommandsPage::OnAdditionalDirectives() {
    gather();
    enableControl(IDC_LINKCMD_EDIT, createNew && useAddDirectives != 0);
    show();
}

void LinkCommandsPage::OnLinkConfigSelChange() {
    gather();
    // Set before the announcement, because updateControls selects the list entry from linkConfig
    // and would otherwise jump back to the old type.
    linkConfig = typeOfSelection();
    announceLinkConfig(linkConfig);
}

void LinkCommandsPage::OnEditDirectives() {
    gather();
    LinkerDirectivesDlg dialog;
    dialog.setText(directives);
    if (dialog.doModal()) directives = dialog.getText();
    show();
}

void LinkCommandsPage::OnBrowse() {
    gather();
    Project* project = settingsActiveProject();
    if (!project) return;
    FileDialog dialog(true, "", "", 0x100E, "Linker Command Files (*.linkcmd,*.lnk)|*.linkcmd;*.lnk||");
    dialog.setControlText(1, "&Select");
    dialog.title = "Select Linker Command File";
    dialog.initialDirectory = project->getDirectory(true);
    // The path is kept as the dialog returns it; storeOptions makes it relative. A cancel leaves
    // the old file name.
    if (dialog.doModal()) linkCtlFile = dialog.getPathName();
    show();
}

// -------------------------------------------------------------- warnings

LinkWarningsPage::LinkWarningsPage() : ToolSettingsPage(PAGE_LINK_WARNINGS, "Linker::Warnings") {}

bool LinkWarningsPage::initPage() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    loadOptions(c);
    show();
    return true;
}

bool LinkWarningsPage::loadOptions(Configuration* c) {
    // Zeroed first so that an option missing from this configuration does not keep the value of
    // the one loaded before.
    warnOverlap = warnIsFatal = undefIsFatal = 0;
    c->getOptionInt(kLinker, "warnoverlap", warnOverlap);
    c->getOptionInt(kLinker, "warnisfatal", warnIsFatal);
    c->getOptionInt(kLinker, "undefisfatal", undefIsFatal);
    show();
    return true;
}

bool LinkWarningsPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionInt(kLinker, "warnoverlap", warnOverlap);
    c->setOptionInt(kLinker, "warnisfatal", warnIsFatal);
    c->setOptionInt(kLinker, "undefisfatal", undefIsFatal);
    return true;
}

void LinkWarningsPage::onCreateNewLinkFileChanged(bool on) {
    gather();
    createNew = on;
    for (int id : {IDC_WARN_FRAME, IDC_WARN_ALL_FATAL, IDC_WARN_UNDEF_FATAL, IDC_WARN_OVERLAP}) enableControl(id, on);
    // Runs after the loop, which switches all four controls alike and would overwrite any state
    // the rule gives them. With the page off, the rule is not applied.
    if (on) applyRule();
    show();
}

bool LinkWarningsPage::updateInfoText() {
    if (createNew) setInfoText("");
    else showLinkerFileNotice();
    return true;
}

void LinkWarningsPage::OnTreatAllWarningsAsFatal() {
    // The new tick has to be in the members before the rule is applied to them.
    gather();
    applyRule();
    show();
}

// Gives other pages the range as currently edited, not as stored. If the dialog has no address
// spaces page the cast yields null and the answer is false, with text unchanged.
bool ToolSettings::getAddressSpaceRange(const std::string& space, std::string& text) {
    auto* spaces = dynamic_cast<LinkAddressSpacesPage_List*>(page(PAGE_LINK_SPACES));
    return spaces && spaces->getSpaceRangeText(space, text);
}

// Only hands over the makers; a page is built when the dialog calls the one for its id.
void registerLinkerPages() {
    ToolSettings::registerPageMaker(PAGE_LINK_SPACES, [] { return std::make_unique<LinkAddressSpacesPage_List>(); });
    ToolSettings::registerPageMaker(PAGE_LINK_COMMANDS, [] { return std::make_unique<LinkCommandsPage>(); });
    ToolSettings::registerPageMaker(PAGE_LINK_WARNINGS, [] { return std::make_unique<LinkWarningsPage>(); });
}
