/*
 * Lets the user add, remove, copy and pick build configurations, working directly on the active
 * project. Each dialog's onInitDialog fills a NameList from the project and marks a starting
 * entry. The handlers then read the selection as indices into that list, so entries and selection
 * have to change together. Adding and copying both take their options from a source configuration
 * through copyOptionsKeepOutputs. A successful change ends in setModified, and adding or removing
 * also updates the main frame's combo when there is a frame.
 */
#include "configdialogs.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "configuration.h"
#include "mainframe.h"
#include "project.h"
#include "toolsettings.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xustring.h"

const char* const kDuplicateConfiguration = "Cannot add a configuration with the same name as an existing one.";
const char* const kUnableToAddConfiguration = "Unable to add new configuration.";
const char* const kUnableToCopySettings = "Unable to copy settings to new configuration.";
const char* const kCannotRemoveAll =
    "Unable to remove configuration(s):\n\nCannot remove ALL configurations - at least one configuration must "
    "exist in the project.";
const char* const kSelectCopyTargets = "Please select one or more configurations from the 'Copy Settings To' list";
const char* const kCopyingConfigurations = "Copying configuration information...";

namespace {

// Not owned here: setConfigDialogHost just stores the pointer, so a host must be replaced or reset
// to null before it goes away. While it is null, onAdd and onCopy open nothing.
IConfigDialogHost* g_host = nullptr;

std::string lower(std::string s) {
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char can hold for non-ASCII letters.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The project's configuration names that name a configuration.
void fillNames(const Project& project, NameList& list) {
    std::vector<std::string> names;
    project.getConfigurations()->getNames(names);
    for (const std::string& name : names)
        if (project.getConfigurations()->find(name)) list.add(name);
}

// With prefix set, an entry that merely begins with the active name is enough, and no match leaves
// nothing selected. Without it the whole name must match, and the first entry stands in when none
// does.
void selectActive(const Project& project, NameList& list, bool prefix) {
    const std::string& active = project.getActiveConfigurationName();
    int at = prefix ? list.findPrefix(active) : list.findExact(active);
    if (at < 0 && !prefix && !list.entries.empty()) at = 0;
    list.selection.clear();
    if (at >= 0) list.selection.insert(at);
}

// A name that becomes part of output folders and build files: no folder
// separators, and not a folder of its own.
bool isUsableConfigurationName(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

}  // namespace

IConfigDialogHost* configDialogHost() { return g_host; }
void setConfigDialogHost(IConfigDialogHost* host) { g_host = host; }

// Inserts before the first entry whose lower-case form is greater, so an equal name lands after
// the ones already there. Selected indices at or behind that point move up by one to keep naming
// the same entries: adding "Fast" to Debug, Release with index 1 selected gives Debug, Fast,
// Release and selection 2.
void NameList::add(const std::string& name) {
    const std::string key = lower(name);
    auto at = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) { return lower(e) > key; });
    const int index = int(at - entries.begin());
    entries.insert(at, name);
    std::set<int> moved;
    for (int s : selection) moved.insert(s >= index ? s + 1 : s);
    selection = moved;
}

int NameList::findPrefix(const std::string& text) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size() >= text.size() && XuString::equalsNoCase(entries[i].substr(0, text.size()), text))
            return int(i);
    return -1;
}

int NameList::findExact(const std::string& text) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (XuString::equalsNoCase(entries[i], text)) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
void NewConfig::onInitDialog() {
    sources.clear();
    if (Project* project = settingsActiveProject()) {
        fillNames(*project, sources);
        selectActive(*project, sources, false);
    }
    source = sources.selectedText();
}

// ---------------------------------------------------------------------------
void ConfigurationsDlg::onInitDialog() {
    list.clear();
    if (Project* project = settingsActiveProject()) {
        fillNames(*project, list);
        selectActive(*project, list, true);
    }
}

void ConfigurationsDlg::onAdd() {
    Project* project = settingsActiveProject();
    if (!project || !g_host) return;
    NewConfig dialog;
    if (g_host->runNewConfig(dialog) != IDOK) return;
    const std::string name = dialog.name;
    if (name.empty()) return;
    // Letter case is ignored, so "debug" is refused while "Debug" is listed. This check and the
    // next come before addConfiguration, so a refusal leaves nothing to undo.
    if (list.findExact(name) >= 0) {
        settingsMessage(kDuplicateConfiguration, XPROMPT_ERROR);
        return;
    }
    if (!isUsableConfigurationName(name)) {
        settingsMessage(kUnableToAddConfiguration, XPROMPT_ERROR);
        return;
    }
    Configuration* added = project->addConfiguration(name);
    if (!added) {
        settingsMessage(kUnableToAddConfiguration, XPROMPT_ERROR);
        return;
    }
    // With no source chosen, the active configuration supplies the options.
    Configuration* source =
        dialog.source.empty() ? project->getActiveConfiguration() : project->findConfiguration(dialog.source);
    if (!source || !added->copyOptionsKeepOutputs(*source)) {
        // A half-made configuration would build with the defaults under a
        // name the lists do not show: take it out again.
        project->removeConfiguration(name);
        settingsMessage(kUnableToCopySettings, XPROMPT_ERROR);
        return;
    }
    // Must follow the copy, which keeps the outputs of the target; the new configuration then gets
    // paths made from its own name and the project's.
    added->setDefaultOutputPaths(name, project->getName());
    list.add(name);
    if (MainFrame* frame = mainFrame()) frame->addConfigurationToCombo(name);
    project->setModified(true);
}

void ConfigurationsDlg::onRemove() {
    Project* project = settingsActiveProject();
    if (list.selection.empty() || !project) return;
    if (list.selection.size() == list.entries.size()) {
        settingsMessage(kCannotRemoveAll, XPROMPT_WARNING);
        return;
    }
    // Names are collected before anything is erased, because an erase shifts the later indices:
    // with 0 and 1 selected in A, B, C, removing A leaves B at 0 and C at 1.
    std::vector<std::string> names;
    for (int at : list.selection) names.push_back(list.entries[std::size_t(at)]);
    for (const std::string& name : names) {
        project->removeConfiguration(name);
        const int at = list.findExact(name);
        if (at >= 0) list.entries.erase(list.entries.begin() + at);
    }
    // The old indices no longer fit the shortened list, and erasing from entries directly does not
    // adjust them.
    list.selection.clear();
    if (MainFrame* frame = mainFrame()) frame->fillConfigurationCombo();
    project->setModified(true);
}

void ConfigurationsDlg::onCopy() {
    CopyConfigSettingsDlg dialog;
    if (g_host) g_host->runCopySettings(dialog);
}

// ---------------------------------------------------------------------------
void CopyConfigSettingsDlg::onInitDialog() {
    sources.clear();
    Project* project = settingsActiveProject();
    if (!project) return;
    fillNames(*project, sources);
    selectActive(*project, sources, false);
    fillTargetList();
}

// Leaves the source out so that it cannot be copied onto itself. Clearing the targets drops their
// selection too, so after a change of source they have to be selected again.
void CopyConfigSettingsDlg::fillTargetList() {
    targets.clear();
    Project* project = settingsActiveProject();
    if (!project) return;
    const std::string from = sources.selectedText();
    NameList all;
    fillNames(*project, all);
    for (const std::string& name : all.entries)
        if (name != from) targets.add(name);
}

void CopyConfigSettingsDlg::onSourceChanged() { fillTargetList(); }

void CopyConfigSettingsDlg::onCopy() {
    if (targets.selection.empty()) {
        settingsMessage(kSelectCopyTargets, XPROMPT_ERROR);
        return;
    }
    Project* project = settingsActiveProject();
    if (!project) return;
    Configuration* source = project->findConfiguration(sources.selectedText());
    if (!source) return;
    auto wait = [this](int ms) {
        if (pause) pause(ms);
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    CoreRef core;
    std::unique_ptr<XPromptProgress> progress = core->getPromptRouter()->createProgress();
    // Each target counts ten steps. Three targets give a range of 30 and, with no pause function
    // set, 750 ms of stepping plus the closing 500 ms.
    if (progress) progress->begin(0, int(targets.selection.size()) * 10, "", kCopyingConfigurations, false, false);
    int position = 0;
    bool copied = false;
    for (int at : targets.selection) {
        const std::string name = targets.entries[std::size_t(at)];
        if (name.empty()) continue;
        // The copy is done before its steps are shown, so the waits only pace the display. A name
        // the project cannot find is not copied, but its steps still run.
        if (Configuration* target = project->findConfiguration(name))
            if (target->copyOptionsKeepOutputs(*source)) copied = true;
        for (int step = 0; step < 10; ++step) {
            if (progress) progress->setPos(++position, "");
            wait(25);
        }
    }
    wait(500);
    if (progress) {
        progress->end();
        progress->release();
    }
    // Overwritten options are a change of the project like any other.
    if (copied) project->setModified(true);
}

// ---------------------------------------------------------------------------
void SelectConfigurationDlg::onInitDialog() {
    list.clear();
    if (Project* project = settingsActiveProject()) {
        fillNames(*project, list);
        selectActive(*project, list, false);
    }
    // Gives chosen a value before OK is pressed; it is empty when there is no project or no entry.
    chosen = list.selectedText();
}

void SelectConfigurationDlg::onOK() { chosen = list.selectedText(); }
