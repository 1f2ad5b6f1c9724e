// The TARGET and DEBUGTOOL commands of command scripts (targetcommands.h).
#include "targetcommands.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "debugger.h"
#include "guarded.h"
#include "model_services.h"
#include "project.h"
#include "valuenames.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

const std::string kFrame = std::string(69, '=') + "\n";

void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}
void result(const std::string& text) { post(text, 1); }
void refuse(const std::string& text) { post(text, 3); }

std::string textOf(const char* text) { return text ? text : ""; }

XtTargetRegistry* targets(CoreRef& core) { return core->getTargetRegistry(); }
XDebugToolRegistry* tools(CoreRef& core) { return core->getDebugToolRegistry(); }

Project* activeProject(CoreRef& core) {
    XProjectRegistry* registry = core->getProjectRegistry();
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath()));
}

bool debugging() {
    if (!Debugger::exists()) return false;
    const Debugger& d = Debugger::instance();
    return d.sessionActive || d.sessionStarting;
}

// A trailing text beginning with t or T.
bool placeInProject(const char* flag) { return flag && (flag[0] == 't' || flag[0] == 'T'); }

// The folder a target file goes to: the installation's targets folder, or
// with the placement flag and an open project the project's folder.
std::string targetFolder(CoreRef& core, const char* flag) {
    if (placeInProject(flag))
        if (Project* project = activeProject(core)) return project->getDirectory(true);
    return installFolder(XFOLDER_TARGETS);
}

// A boolean's text: false for "false", "f" (any case) and "0".
bool flagOf(const std::string& text) {
    return !(XuString::equalsNoCase(text, "false") || XuString::equalsNoCase(text, "f") || text == "0");
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out;
}

std::string upperHex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// A text the flash database would take for a path step of its own.
bool selectsAnotherElement(const std::string& text) { return text.find_first_of("[]/") != std::string::npos; }

std::string busName(int bus) { return bus == 2 ? "16 Bit" : bus == 1 ? "8 Bit" : "none"; }

// --- the two command summaries ---
enum class Line { Described, Form, Description, Empty, Heading, Heading2 };
struct HelpRow {
    Line kind;
    const char* form;
    const char* description;
};

const HelpRow kTargetHelp[] = {
    {Line::Described, "Target Help", "Displays Target Commands"},
    {Line::Empty, "", ""},
    {Line::Heading, "** Setting and Getting Target Values **", ""},
    {Line::Described, "Target Set \"<value id>\" \"<value to set>\"", "Set a Target Value"},
    {Line::Described, "Target Setup", "Display Target Values"},
    {Line::Described, "Target Get \"<value id>\"", "Display a Target Value"},
    {Line::Described, "Target List", "List available targets"},
    {Line::Described, "Target List CPU=\"<cpu name>\"", "List available targets for a CPU"},
    {Line::Described, "Target List FAMILY=\"<family name>\"", "List available targets for a CPU family"},
    {Line::Empty, "", ""},
    {Line::Heading2, "** Set the Active Target to be used, Create a new Target, Copying a Target, and Saving **", ""},
    {Line::Described, "Target Set \"<Target Name>\"", "Select Target "},
    {Line::Form, "Target Copy NAME=\"<New Target Name>\" SOURCE=\"\"<Existing Target Name>\"", ""},
    {Line::Description, "", "Copy a Target"},
    {Line::Form, "Target Copy NAME=\"<New Target Name>\" SOURCE=\"\"<Existing Target Name>\" true", ""},
    {Line::Description, "", "Copy a Target, place it in the project directory"},
    {Line::Described, "Target Create NAME=\"<Target Name>\" CPU=\"<cpu>\"", "Create Target"},
    {Line::Described, "Target Create NAME=\"<Target Name>\" CPU=\"<cpu>\" true",
     "Create Target, place it in the project directory"},
    {Line::Described, "Target Save NAME =\"<Target Name>\"", "Save a specified target"},
    {Line::Described, "Target Save NAME =\"<Target Name>\" true",
     "Save a specified target, place it in the project directory"},
    {Line::Described, "Target Save", "Save the active target"},
};

const HelpRow kDebugToolHelp[] = {
    {Line::Described, "DebugTool Help", "Displays Debug Tool Commands"},
    {Line::Empty, "", ""},
    {Line::Heading, "** Setting and Getting Debug Tool Values **", ""},
    {Line::Described, "DebugTool Set \"<value id>\" \"<value to set>\"", "Set a Value"},
    {Line::Described, "DebugTool Setup", "Display Values"},
    {Line::Described, "DebugTool Get \"<value id>\"", "Display a Value"},
    {Line::Described, "DebugTool List", "List Available Debug Tools"},
    {Line::Described, "DebugTool List COMMTYPE=\"<comm type>\"", "List Available Debug Tools for the comm. type"},
    {Line::Empty, "", ""},
    {Line::Heading2, "** Set the Active Debug Tool to be used. Create New, Copying, and Saving Debug Tools **", ""},
    {Line::Described, "DebugTool Set \"<Debug Tool Name>\"", "Select Debug Tool"},
    {Line::Form, "DebugTool Copy NAME=\"<New Debug Tool Name>\" SOURCE=\"\"<Existing Debug Tool Name>\"", ""},
    {Line::Description, "", "Copy a Debug Tool"},
    {Line::Described, "DebugTool Copy NAME=\"<New Debug Tool Name>\"", "Copy the Active Debug Tool"},
    {Line::Form, "DebugTool Create NAME=\"<Debug Tool Name>\" COMMTYPE=\"<tool type>\"", ""},
    {Line::Description, "", "Create a Debug Tool"},
    {Line::Described, "DebugTool Save NAME =\"<Debug Tool Name>\"", "Save a Specified Debug Tool"},
    {Line::Described, "DebugTool Save", "Save the Active Debug Tool"},
};

template <std::size_t N>
std::string helpText(const std::string& title, const HelpRow (&rows)[N], std::size_t width) {
    std::string out = kFrame + title;
    for (const HelpRow& row : rows) {
        std::string form = row.form;
        switch (row.kind) {
            case Line::Described:
            case Line::Description:
                if (form.size() < width) form.append(width - form.size(), ' ');
                out += form + "--" + row.description + "\n";
                break;
            case Line::Form:
            case Line::Heading: out += form + "\n"; break;
            case Line::Heading2: out += form + "\n\n"; break;
            case Line::Empty: out += "\n"; break;
        }
    }
    return out + kFrame;
}

}  // namespace

// --- target values ---

void cmdTargetSet(const char* nameText, const char* valueText) {
    CoreRef core;
    try {
        XtTarget* target = targets(core)->getCurrentTarget();
        if (!target) throw std::string("No active target found");
        if (isInstalledTarget(target))
            throw XuString::format("Cannot set a target value. The default target, \"%s\" is read-only!!!",
                                   target->getName().c_str());
        const std::string name = textOf(nameText), value = textOf(valueText);
        if (name.empty() || value.empty()) throw std::string("Invalid parameters, usage: target set valueId value");
        int id = 0;
        XCpuValueType type = XCPU_INTEGER;
        if (!ValueIdFromName(name, id, type)) throw std::string("Invalid parameters, value id specified is invalid");
        if (id < 2000 || id > 2402)
            throw std::string("Invalid parameters, value requested is not an editable target value");
        CommandsRunningGuard guard;
        const std::string notEditable = "Value not defined or not editable for the active target";
        if (id == XVAL_CLOCK_TYPE) {
            int clock = 0;
            if (!clockTypeFromName(value, clock)) throw std::string("Invalid clock type selection");
            if (!target->setClockType(clock, true)) throw notEditable;
            return;
        }
        if (id == XVAL_EXTERNAL_BUS_SELECT) {
            const int bus = value[0] == '8' ? 1 : (value.size() > 1 && value[0] == '1' && value[1] == '6') ? 2 : 0;
            if (!target->setExternalBusSelect(bus)) throw notEditable;
            return;
        }
        bool done = false;
        switch (type) {
            case XCPU_INTEGER:
            case XCPU_HEX: {
                const long n = std::strtol(value.c_str(), nullptr, type == XCPU_HEX ? 16 : 10);
                done = target->setUnsignedValue(id, static_cast<unsigned>(n), true);
                break;
            }
            case XCPU_STRING:
                // The flash database reads these as steps of its element paths.
                if ((id == XVAL_FLASH_MANUFACTURER || id == XVAL_FLASH_DEVICE) && selectsAnotherElement(value))
                    throw notEditable;
                done = target->setStringValue(id, value, true);
                break;
            case XCPU_BOOLEAN: done = target->setBoolValue(id, flagOf(value), true); break;
            default: break;
        }
        if (!done) throw notEditable;
        result(name + " = " + value);
    } catch (const std::string& refusal) {
        refuse(refusal);
    }
}

void cmdTargetGet(const char* nameText) {
    CoreRef core;
    const std::string name = textOf(nameText);
    int id = 0;
    XCpuValueType type = XCPU_INTEGER;
    if (!ValueIdFromName(name, id, type)) return refuse("Invalid parameters, value id specified invalid");
    if (!(id >= 0 && id <= 833) && !(id >= 2000 && id <= 2402))
        return refuse("Invalid parameters, value requested not a target value");
    XtTarget* target = targets(core)->getCurrentTarget();
    if (!target) return refuse("No active target found");
    std::string text;
    bool ok = false;
    switch (type) {
        case XCPU_STRING: ok = target->getStringValue(id, text); break;
        case XCPU_BOOLEAN: {
            bool b = false;
            ok = target->getBoolValue(id, b);
            text = b ? "true" : "false";
            break;
        }
        case XCPU_LIST: {
            std::vector<std::string> items;
            ok = target->getListValue(id, items);
            text = joined(items);
            break;
        }
        default: {
            int n = 0;
            ok = target->getIntValue(id, n);
            if (id == XVAL_CLOCK_TYPE) ok = ok && clockTypeName(n, text);
            else if (id == XVAL_EXTERNAL_BUS_SELECT) text = busName(n);
            else text = type == XCPU_HEX ? upperHex(n) : std::to_string(n);
            break;
        }
    }
    if (!ok) return refuse("Value not defined for the active target");
    result(name + " = " + text);
}

void cmdTargetSetup() {
    CommandsRunningGuard guard;
    CoreRef core;
    XtTarget* target = targets(core)->getCurrentTarget();
    if (!target) return refuse("Unable to find active target");
    std::string text = kFrame + "======           Target Setup Information                     =======\n" +
                       "    Target Name = " + target->getName();
    for (const auto& [label, id] : {std::pair<const char*, int>{"CPU Family Group", XVAL_CPU_FAMILY_GROUP},
                                    {"CPU Family", XVAL_CPU_FAMILY},
                                    {"CPU", XVAL_CPU}}) {
        std::string value;
        if (target->getStringValue(id, value)) text += XuString::format("\n    %s = %s", label, value.c_str());
    }
    std::map<std::string, std::string> values;
    target->collectValues(values);
    for (const auto& [path, value] : values) text += "\n    " + path + " = " + value;
    result(text + "\n" + kFrame);
}

// --- targets ---

void cmdTargetSave(const char* nameText, const char* flag) {
    CommandsRunningGuard guard;
    CoreRef core;
    const std::string name = textOf(nameText);
    XtTarget* target = name.empty() ? targets(core)->getCurrentTarget() : targets(core)->getTarget(name);
    if (!target) return refuse("Unable to find target to save");
    // An installed target is only ever copied, into a folder outside the
    // installation.
    const bool installed = XtTargetRegistry::isInstalledTarget(*target);
    const std::string folder = flag ? targetFolder(core, flag) : std::string();
    if (installed && (folder.empty() || modelpath::isInstalledTargetFolder(folder)))
        return refuse(XuString::format("The default target, \"%s\" is read-only and cannot be saved.",
                                       target->getName().c_str()));
    if (!installed) target->save(true);
    if (flag) targets(core)->copyTarget(target->getName(), folder, target, false);
}

void cmdTargetCopy(const char* newNameText, const char* sourceText, const char* flag) {
    const std::string newName = textOf(newNameText), sourceName = textOf(sourceText);
    if (newName.empty()) return refuse("Missing name for destination target.");
    CommandsRunningGuard guard;
    CoreRef core;
    XtTargetRegistry* registry = targets(core);
    XtTarget* source = nullptr;
    std::string imported;
    if (sourceName.empty()) {
        source = registry->getCurrentTarget();
    } else {
        source = registry->getTarget(sourceName);
        if (!source && sourceName.find(".ttgt") != std::string::npos) {
            // The target a file holds is named by the file without its extension.
            std::string fileName = XuPath::fileNameOf(sourceName, true, false);
            source = registry->getTarget(fileName);
            if (!source && registry->copyTargetFile(sourceName, installFolder(XFOLDER_TARGETS), false)) {
                source = registry->getTarget(fileName);
                if (source) imported = source->getName();
            }
        }
    }
    struct Forget {
        XtTargetRegistry* registry;
        const std::string& name;
        ~Forget() {
            if (!name.empty()) registry->deleteTarget(name, true);
        }
    } forget{registry, imported};
    if (!source) return refuse("Unable to find source target");
    std::string cpu;
    if (!source->getStringValue(XVAL_CPU, cpu) || cpu.empty()) core->getCpuRegistry()->getCurrentCpuName(cpu);
    std::string folder = installFolder(XFOLDER_TARGETS);
    if (placeInProject(flag))
        if (Project* project = activeProject(core)) folder = project->getDirectory(true);
    XtTarget* made = nullptr;
    if (registry->copyTarget(newName, folder, source, false)) made = registry->getTarget(newName);
    if (!made) made = registry->createTargetLike(newName, cpu, source, false);
    if (!made) return refuse("Unable to copy target");
    // The target exists as its file from now on, whatever ends the run.
    made->save(false);
    result("Target Created : " + newName);
}

void cmdTargetCreate(const char* nameText, const char* cpuText, const char* flag) {
    const std::string name = textOf(nameText), cpu = textOf(cpuText);
    if (name.empty()) return refuse("Missing name for destination target.");
    if (cpu.empty()) return refuse("Missing name for CPU to use.");
    CommandsRunningGuard guard;
    CoreRef core;
    XtTargetRegistry* registry = targets(core);
    const std::string folder = targetFolder(core, flag);
    // Replacing is allowed, but never of an installed target's file.
    auto replacesInstalled = [&](const std::string& destination) {
        XtTarget* existing = registry->hasTarget(name) ? registry->getTarget(name) : nullptr;
        if (!existing || !XtTargetRegistry::isInstalledTarget(*existing) || destination.empty() ||
            !modelpath::isSameFile(modelpath::directoryOf(existing->getFilePath()), modelpath::folder(destination)))
            return false;
        refuse(XuString::format("The default target, \"%s\" is read-only and cannot be replaced.",
                                existing->getName().c_str()));
        return true;
    };
    if (replacesInstalled(folder)) return;
    XtTarget* made = registry->createTargetIn(name, cpu, folder, true);
    if (!made) {
        if (replacesInstalled(registry->getDefaultTargetDirectory())) return;
        made = registry->createTarget(name, cpu, true);
    }
    if (!made) return refuse("Unable to create target");
    made->save(false);
    result("Target Created");
}

void cmdTargetDelete(const char* nameText) {
    const std::string name = textOf(nameText);
    if (name.empty()) return refuse("Missing name for destination target.");
    CoreRef core;
    XtTargetRegistry* registry = targets(core);
    XtTarget* target = registry->hasTarget(name) ? registry->getTarget(name) : nullptr;
    if (!target) return refuse(XuString::format("Could not find the target, \"%s\"", name.c_str()));
    if (isInstalledTarget(target))
        return refuse(XuString::format("The default target, \"%s\" is read-only and cannot be deleted.", name.c_str()));
    bool deleted = false;
    {
        CommandsRunningGuard guard;
        deleted = registry->deleteTarget(name, true);
    }
    if (!deleted) return refuse("Unable to remove target");
    result("Target Deleted : " + name);
}

void cmdTargetList(const char* family, const char* cpu) {
    CommandsRunningGuard guard;
    CoreRef core;
    std::vector<std::string> names;
    targets(core)->getTargetNames(textOf(cpu), textOf(family), names);
    std::string text = kFrame + "======           Targets Found                                =======\n";
    for (const std::string& name : names) text += "\"" + name + "\"\n";
    result(text + kFrame);
}

void cmdTargetSelect(const char* nameText) {
    if (debugging()) return refuse("Cannot change target while debugging");
    CommandsRunningGuard guard;
    CoreRef core;
    const std::string name = textOf(nameText);
    XtTargetRegistry* registry = targets(core);
    // The project may put its own target back (one of another CPU): only a
    // target that is current afterwards was changed to.
    if (registry->hasTarget(name) && registry->setCurrentTarget(name) &&
        XuString::equalsNoCase(registry->getCurrentTargetName(), name))
        return result("Active Target Changed to " + name);
    refuse("Unable to find target requested");
}

void cmdTargetHelp() {
    CommandsRunningGuard guard;
    result(helpText("======           Target Help                                  =======\n", kTargetHelp, 56));
}

// --- debug tools ---

void cmdDebugToolSave(const char* nameText) {
    CommandsRunningGuard guard;
    CoreRef core;
    const std::string name = textOf(nameText);
    XDebugTool* tool = name.empty() ? tools(core)->getCurrentTool() : tools(core)->getTool(name);
    if (!tool) return refuse("Unable to find debug tool to save");
    tool->save(true);
}

void cmdDebugToolCreate(const char* nameText, const char* commTypeText) {
    const std::string name = textOf(nameText), commType = textOf(commTypeText);
    if (name.empty()) return refuse("Missing name for destination debug tool.");
    if (commType.empty()) return refuse("Missing name for communications type.");
    int kind = 0;
    if (!debugToolKindFromName(commType, kind)) return refuse("Invalid communication type specified");
    CommandsRunningGuard guard;
    CoreRef core;
    if (!tools(core)->createTool(name, kind, true)) return refuse("Unable to create debug tool");
    result("Debug Tool Created");
}

void cmdDebugToolSetValue(const char* nameText, const char* valueText) {
    const std::string name = textOf(nameText), value = textOf(valueText);
    if (name.empty() || value.empty()) return refuse("Invalid parameters, usage: debugtool set valueId value");
    CommandsRunningGuard guard;
    int id = 0;
    XCpuValueType type = XCPU_INTEGER;
    if (!ValueIdFromName(name, id, type)) return refuse("Invalid parameters, value id specified is invalid");
    if (id < 6000 || id > 6096)
        return refuse("Invalid parameters, value requested is not an editable debug tool value");
    CoreRef core;
    XDebugTool* tool = tools(core)->getCurrentTool();
    if (!tool) return refuse("No active debug tool found");
    bool done = false;
    switch (type) {
        case XCPU_INTEGER:
        case XCPU_HEX:
            done = tool->setUnsignedValue(
                id, static_cast<unsigned>(std::strtol(value.c_str(), nullptr, type == XCPU_HEX ? 16 : 10)), false);
            break;
        case XCPU_STRING: done = tool->setStringValue(id, value, false); break;
        case XCPU_BOOLEAN: done = tool->setBoolValue(id, flagOf(value), false); break;
        default: break;
    }
    if (!done) return refuse("Value not defined for the active debug tool");
    result(name + " = " + value);
}

void cmdDebugToolGetValue(const char* nameText) {
    const std::string name = textOf(nameText);
    int id = 0;
    XCpuValueType type = XCPU_INTEGER;
    if (!ValueIdFromName(name, id, type)) return refuse("Invalid parameters, value id specified invalid");
    if (!(id >= 6000 && id <= 6096) && !(id >= 4000 && id <= 4009))
        return refuse("Invalid parameters, value requested not a debug tool value");
    CoreRef core;
    XDebugTool* tool = tools(core)->getCurrentTool();
    if (!tool) return refuse("No active debug tool found");
    std::string text;
    bool ok = false;
    switch (type) {
        case XCPU_INTEGER:
        case XCPU_HEX: {
            int n = 0;
            ok = tool->getIntValue(id, n);
            if (id == XTOOLVAL_COMM_TYPE) ok = ok && debugToolKindName(n, text);
            else text = type == XCPU_HEX ? upperHex(n) : std::to_string(n);
            break;
        }
        case XCPU_STRING: ok = tool->getStringValue(id, text); break;
        case XCPU_BOOLEAN: {
            bool b = false;
            ok = tool->getBoolValue(id, b);
            text = b ? "true" : "false";
            break;
        }
        case XCPU_LIST: {
            std::vector<std::string> items;
            ok = tool->getListValue(id, items);
            text = joined(items);
            break;
        }
    }
    if (!ok) return refuse("Value not defined for the active debug tool");
    result(name + " = " + text);
}

void cmdDebugToolSetup() {
    CommandsRunningGuard guard;
    CoreRef core;
    XDebugTool* tool = tools(core)->getCurrentTool();
    if (!tool) return refuse("Unable to find active debug tool");
    std::map<std::string, std::string> values;
    tool->getDocument().collectValues(values);
    std::string text = kFrame + "======           Debug Tool Setup Information                 =======\n" +
                       "    Debug Tool Name = " + tool->getName();
    for (const auto& [path, value] : values) text += "\n    " + path + " = " + value;
    result(text + "\n" + kFrame);
}

void cmdDebugToolList(const char* commType) {
    CommandsRunningGuard guard;
    CoreRef core;
    std::vector<std::string> names;
    if (commType && *commType) {
        int kind = 0;
        if (!debugToolKindFromName(commType, kind)) return refuse("Unable to determine communications type to look up");
        tools(core)->getToolNamesOfKind(kind, names);
    } else {
        tools(core)->getToolNames(names);
    }
    std::string text = kFrame + "======           Debug Tools Found                            =======\n";
    for (const std::string& name : names) text += name + "\n";
    result(text + kFrame);
}

void cmdDebugToolSelect(const char* nameText) {
    if (debugging()) return refuse("Cannot change debug tool while debugging");
    CommandsRunningGuard guard;
    CoreRef core;
    const std::string name = textOf(nameText);
    if (tools(core)->hasTool(name) && tools(core)->setCurrentTool(name) &&
        XuString::equalsNoCase(tools(core)->getCurrentToolName(), name))
        return result("Active Debug Tool Changed to " + name);
    refuse("Unable to find debug tool requested");
}

void cmdDebugToolHelp() {
    CommandsRunningGuard guard;
    result(helpText("======           Debug Tool Help                              =======\n", kDebugToolHelp, 59));
}

}  // namespace velmora::cmdactions
