// The option, configuration, define and CPU actions of command scripts
// (optionactions.h).
#include "optionactions.h"

#include <string>
#include <vector>

#include "buildrun.h"
#include "configuration.h"
#include "guarded.h"
#include "guilistener.h"
#include "middleware.h"
#include "option.h"
#include "project.h"
#include "scriptactions.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

// Kind 3 goes with the failures in this file and kind 1 with the plain answer of cmdOptionShow.
void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}

// Null when the registry has no project under the active path, or when what it holds there is not
// a Project. Callers test for null before anything else.
Project* activeProject(CoreRef& core) {
    XProjectRegistry* registry = core->getProjectRegistry();
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath()));
}

// Building a std::string from a null pointer is undefined, so a missing command argument becomes
// the empty string here and the code below can compare and join it freely.
std::string textOf(const char* text) { return text ? text : ""; }

bool same(const std::string& a, const char* b) { return XuString::equalsNoCase(a, b); }

// The peripheral library's option keys of the Middleware tool.
bool isNorbKey(const std::string& key) {
    // These keys decide whether applyOptionSideEffects brings the library's files and defines up
    // to date. A key missing from this list would be stored as an option and nothing more.
    for (const char* k :
         {"usenorb", "norbports", "norbuarts", "norbpramisrs", "norbfbdssize", "norbfbdsstart", "norbfbdsend"})
        if (same(key, k)) return true;
    return false;
}

// The tool of a DEFINES command's tool word ("" for another word).
std::string defineTool(const char* word) {
    // The word is matched in any case and turned into the tool's own spelling, so "COMPILER" gives
    // "Compiler". The empty result for another word makes defineList post its message and stop.
    const std::string w = textOf(word);
    if (same(w, "compiler")) return "Compiler";
    if (same(w, "assembler")) return "Assembler";
    return std::string();
}

// The define list of the active configuration's tool; false (with the
// message) when there is none.
Configuration* defineList(CoreRef& core, const std::string& tool, std::string& list, const char* missing) {
    // A null return means the user has already been told, so the DEFINES actions just return. A
    // missing project gets its own message; the text in "missing" covers no configuration, an
    // unknown tool word and a define option that can't be read.
    Project* project = activeProject(core);
    if (!project) {
        reportNoProjectOpen();
        return nullptr;
    }
    Configuration* configuration = project->getActiveConfiguration();
    if (!configuration || tool.empty() || !configuration->getOption(tool, "define", list)) {
        post(missing, 3);
        return nullptr;
    }
    return configuration;
}

// A value that changed makes what its option's change action names stale
// (the objects of the sources it reaches, the outputs): deleted by the
// build system's table, the one the settings dialog's answer uses, so that
// the next BUILD makes them again. The makefile's rules know only sources
// and headers and would keep the products of the old value.
void deleteStaleProducts(Project* project, int changeAction) {
    // CHANGE_NONE leaves before the build settings are touched. Otherwise initBuildSettings has to
    // run first, since the path it returns is the one the deletion works on.
    if (!project || changeAction == CHANGE_NONE) return;
    const std::string path = initBuildSettings(project->getPathNameForTools(true));
    deleteForChangeAction(path, changeAction, std::string());
}

// Any gap on the way (no configuration, no tool list, no such tool or option) ends in CHANGE_NONE,
// which deleteStaleProducts takes as nothing to delete.
int changeActionOf(Configuration* configuration, const std::string& tool, const std::string& key) {
    Tool* found = configuration && configuration->getToolList() ? configuration->getToolList()->find(tool) : nullptr;
    Option* option = found && found->getOptions() ? found->getOptions()->find(key) : nullptr;
    return option ? option->getChangeAction() : CHANGE_NONE;
}

void storeDefines(Project* project, Configuration* configuration, const std::string& tool, const std::string& before,
                  const std::string& list) {
    // The list is stored and the project marked modified even when the text is the same. Only the
    // deletion depends on a difference, so adding a define that leaves the list as it was costs no
    // rebuild.
    configuration->setOption(tool, "define", list);
    if (project) project->setModified(true);
    if (list != before) deleteStaleProducts(project, changeActionOf(configuration, tool, "define"));
}

// After an option was set: the project is modified, and what hangs on the
// option follows it when its value changed (setting a value it already has,
// as a project script does for every option, re-selects and deletes
// nothing).
void changed(const char* tool, const char* key, const Option& option, const std::string& before) {
    // "before" must be read from the option ahead of the setter, because the comparison below is
    // between that text and the option's present value. The side effects come before the deletion
    // and both are skipped when the two texts match.
    CoreRef core;
    Project* project = activeProject(core);
    if (project) project->setModified(true);
    if (before == option.getValue()) return;
    applyOptionSideEffects(tool, key);
    deleteStaleProducts(project, option.getChangeAction());
}

}  // namespace

// Goes from project to configuration to tool to option and posts a message for the first step that
// fails. On success "option" points into the tool's own option list, so the caller changes the
// configuration directly and must not delete it.
bool findCommandOption(const char* tool, const char* key, Option*& option) {
    // The option commands already hold a guard when they come here, so guards nest;
    // cmdOptionSetText calling cmdChangeCpu is another such case.
    CommandsRunningGuard guard;
    // Cleared first, so that each failing return leaves the caller with null and not with an old
    // pointer.
    option = nullptr;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) {
        reportNoProjectOpen();
        return false;
    }
    Configuration* configuration = project->getActiveConfiguration();
    if (!configuration) {
        post("Could not determine configuration options.", 3);
        return false;
    }
    Tool* found = configuration->getToolList()->find(textOf(tool));
    if (!found) {
        post("Tool [" + textOf(tool) + "] does not exist.", 3);
        return false;
    }
    option = found->getOptions()->find(textOf(key));
    if (!option) {
        post("Option [" + textOf(tool) + ":" + textOf(key) + "] does not exist.", 3);
        return false;
    }
    return true;
}

void reportOptionTypeMismatch(const char* tool, const char* key, int optionType) {
    // Only three types have a word of their own; another value is reported as "different". The
    // type passed is the one the option wants, not the one the command gave.
    const char* type = optionType == OPTION_STRING    ? "string"
                       : optionType == OPTION_INTEGER ? "integer"
                       : optionType == OPTION_BOOLEAN ? "boolean"
                                                      : "different";
    post("The option [" + textOf(tool) + ":" + textOf(key) + "] requires a " + type + " value type.", 3);
}

// Works from the values already stored in the active configuration, so it has to be called after
// the option is set. Without a project or configuration it does nothing and says nothing, as the
// commands report that earlier.
void applyOptionSideEffects(const char* toolText, const char* keyText) {
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return;
    Configuration* configuration = project->getActiveConfiguration();
    if (!configuration) return;
    const std::string tool = textOf(toolText), key = textOf(keyText);
    if (same(tool, "Debugger") && (same(key, "target") || same(key, "debugtool"))) project->selectTargetAndDebugTool();
    // The memory model concerns both libraries below, so a change of Compiler "model" can run both
    // blocks, while Middleware "usetavik" can run only the second and "norbuarts" only the first.
    const bool model = same(tool, "Compiler") && same(key, "model");
    const std::string cpu = project->getCpu();
    if (isNorbInstalled() && (model || (same(tool, "Middleware") && isNorbKey(key))) && isNorbAvailableForCpu(cpu)) {
        // The order matters: the CPU is set before the configuration is read, the project's files
        // are added or removed by what was read, then the settings are written back and the
        // defines are updated from that configuration.
        NorbData norb;
        norb.setCpu(cpu);
        norb.readConfiguration(configuration);
        if (norb.isUsable()) norb.addProjectFiles(project, configuration);
        else norb.removeProjectFiles(project, configuration);
        norb.writeConfiguration(configuration);
        updateNorbDefines(configuration, cpu);
    }
    if (isTavikInstalled() && (model || (same(tool, "Middleware") && same(key, "usetavik"))) &&
        isTavikAvailableForCpu(cpu)) {
        // The same sequence as above, except that one call handles both adding and removing files,
        // so no usable test is needed here.
        TavikData tavik;
        tavik.setCpu(cpu);
        tavik.readConfiguration(configuration);
        tavik.updateProjectFiles(project, configuration);
        tavik.writeConfiguration(configuration);
        updateTavikDefines(configuration, cpu);
    }
}

void cmdOptionSetText(const char* toolText, const char* keyText, const char* value) {
    CommandsRunningGuard guard;
    const std::string tool = textOf(toolText), key = textOf(keyText), text = textOf(value);
    // The CPU is not set as a plain option: cmdChangeCpu also checks the name, swaps the CPU
    // defines and removes old products. Leaving before the look-up keeps the value from being
    // stored without those steps.
    if (same(tool, "General") && same(key, "cpu")) return cmdChangeCpu(text.c_str());
    CoreRef core;
    // The registries are asked before the option is looked up, so an unknown target or debug tool
    // leaves the configuration as it was and never reaches selectTargetAndDebugTool.
    if (same(tool, "Debugger") && same(key, "target") && !core->getTargetRegistry()->hasTarget(text)) {
        post(XuString::format("Target '%s' is not valid.", text.c_str()), 3);
        return;
    }
    if (same(tool, "Debugger") && same(key, "debugtool") && !core->getDebugToolRegistry()->hasTool(text)) {
        post(XuString::format("Debug tool '%s' is not valid.", text.c_str()), 3);
        return;
    }
    Option* option = nullptr;
    if (!findCommandOption(toolText, keyText, option)) return;
    // Taken before the switch, as the setters overwrite it and changed() needs the old text to
    // tell a real change from a repeat.
    const std::string before = option->getValue();
    switch (option->getType()) {
        case OPTION_INTEGER: return reportOptionTypeMismatch(toolText, keyText, OPTION_INTEGER);
        // Only the word "true", in any case, switches a boolean on: "TRUE" gives true, while "yes"
        // and "1" give false without a message. An integer option refuses text and stays
        // unchanged.
        case OPTION_BOOLEAN: option->setBoolValue(XuString::equalsNoCase(text, "true")); break;
        default: option->setValue(text); break;
    }
    changed(toolText, keyText, *option, before);
}

void cmdOptionSetNumber(const char* toolText, const char* keyText, int32_t value) {
    CommandsRunningGuard guard;
    Option* option = nullptr;
    if (!findCommandOption(toolText, keyText, option)) return;
    CoreRef core;
    switch (option->getType()) {
        case OPTION_BOOLEAN:
        case OPTION_INTEGER: {
            const std::string before = option->getValue();
            // Any number but zero counts as true, so both 1 and -5 switch a boolean option on.
            if (option->getType() == OPTION_BOOLEAN) option->setBoolValue(value != 0);
            else option->setIntValue(value);
            changed(toolText, keyText, *option, before);
            return;
        }
        default:
            // The Pella family's link configuration is a number kept as text.
            if (same(textOf(keyText), "linkconfig") && core->getCpuRegistry()->getFamilyNumber() == 2)
                option->setValue(std::to_string(value));
            reportOptionTypeMismatch(toolText, keyText, OPTION_STRING);
            return;
    }
}

void cmdOptionShow(const char* toolText, const char* keyText) {
    CommandsRunningGuard guard;
    Option* option = nullptr;
    if (!findCommandOption(toolText, keyText, option)) return;
    // Stays empty for an option type outside the three below; the line is still posted, with
    // nothing after "Value:".
    std::string value;
    switch (option->getType()) {
        case OPTION_STRING: value = option->getValue(); break;
        case OPTION_INTEGER: value = std::to_string(option->getIntValue()); break;
        case OPTION_BOOLEAN: value = option->getBoolValue() ? "true" : "false"; break;
        default: break;
    }
    post("Tool: " + textOf(toolText) + "    Option: " + textOf(keyText) + "    Value: " + value, 1);
}

// Selects the named configuration, or creates it first when there is none of that name. The base
// is looked at only on creation; for an existing configuration it is ignored.
void cmdConfigurationSet(const char* nameText, const char* baseText) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    const std::string name = textOf(nameText);
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& existing : names) {
        // Matched without regard to case and activated by its stored spelling: with "Debug" in the
        // list, "debug" selects "Debug" and creates no second one.
        if (XuString::equalsNoCase(existing, name)) {
            project->setActiveConfiguration(existing);
            return;
        }
    }
    Configuration* added = project->addConfiguration(name);
    if (!added) {
        post("Setting the configuration failed", 3);
        return;
    }
    // An unknown or missing base falls back to the active configuration, so the new one starts
    // from the options in use. The test against "added" keeps it from being copied onto itself.
    const Configuration* base = project->findConfiguration(textOf(baseText));
    if (!base) base = project->getActiveConfiguration();
    if (base && base != added) added->copyOptionsKeepOutputs(*base);
    project->setModified(true);
    // The change is announced while the new configuration is complete with its copied options but
    // before it is made active here.
    broadcastConfigurationChanged();
    project->setActiveConfiguration(added->getName());
}

void cmdConfigurationDelete(const char* nameText) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    const std::string name = textOf(nameText);
    ConfigurationList* list = project->getConfigurations();
    // Existence is checked before the count, so a wrong name is reported as such even when only
    // one configuration is left. The count check then keeps a project from losing its last one.
    if (!list->contains(name)) {
        post(XuString::format("Configuration '%s' does not exist", name.c_str()), 3);
        return;
    }
    if (list->size() == 1) {
        post("Projects must contain at least one configuration.  Delete aborted.", 3);
        return;
    }
    project->removeConfiguration(name);
}

void cmdDefineAdd(const char* toolWord, const char* define) {
    CoreRef core;
    const std::string tool = defineTool(toolWord);
    std::string list;
    Configuration* configuration = defineList(core, tool, list, "Could not determine configuration options.");
    if (!configuration) return;
    // addDefine edits the list in place, so the old text is copied first; storeDefines compares
    // the two to decide whether built products go. The replace and remove actions follow the same
    // pattern.
    const std::string before = list;
    addDefine(list, textOf(define), 0);
    storeDefines(activeProject(core), configuration, tool, before, list);
}

void cmdDefineReplace(const char* toolWord, const char* oldDefine, const char* newDefine) {
    CoreRef core;
    const std::string tool = defineTool(toolWord);
    std::string list;
    Configuration* configuration = defineList(core, tool, list, "Could not determine configuration options.");
    if (!configuration) return;
    const std::string before = list;
    // Works on the whole list text in memory; the configuration sees the result only through
    // storeDefines.
    renameDefine(list, textOf(oldDefine), textOf(newDefine), 0);
    storeDefines(activeProject(core), configuration, tool, before, list);
}

void cmdDefineRemove(const char* toolWord, const char* define) {
    CoreRef core;
    const std::string tool = defineTool(toolWord);
    std::string list;
    // This text is for a define list that can't be reached, hence the wording different from the
    // other two actions.
    Configuration* configuration = defineList(core, tool, list, "Could not find definition.");
    if (!configuration) return;
    const std::string before = list;
    removeDefine(list, textOf(define), 0);
    storeDefines(activeProject(core), configuration, tool, before, list);
}

void cmdChangeCpu(const char* cpuName) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    const std::string name = textOf(cpuName);
    // Checked before the project is touched, so an unknown name leaves the CPU, the defines and
    // the built files alone.
    if (!core->getCpuRegistry()->getCpu(name)) {
        post("Could not locate the requested CPU " + name, 3);
        return;
    }
    // Must be read before setCpu, as the old name is needed twice below: to find the defines to
    // replace and to see whether the CPU really changed. Blanks around it are trimmed so that they
    // don't count as a difference.
    std::string oldCpu = project->getCpu();
    XuString::trim(oldCpu, " \t");
    project->setCpu(name);
    if (Configuration* configuration = project->getActiveConfiguration()) {
        // Both tools hold CPU defines in a list of their own, and the mode number tells
        // replaceCpuDefines which of the two it is editing. A tool without a define option is
        // skipped and the other is still handled.
        for (const auto& [tool, mode] : {std::pair<const char*, int>{"Compiler", 1}, {"Assembler", 2}}) {
            std::string list;
            if (!configuration->getOption(tool, "define", list)) continue;
            replaceCpuDefines(list, oldCpu, name, mode);
            configuration->setOption(tool, "define", list);
        }
    }
    // Every tool's switches name the CPU: nothing built for the old one
    // stays.
    if (!XuString::equalsNoCase(oldCpu, name)) deleteStaleProducts(project, CHANGE_REBUILD);
}

}  // namespace velmora::cmdactions
