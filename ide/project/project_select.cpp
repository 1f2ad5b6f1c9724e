// Project: the active configuration's target and debug tool kept in step
// with the target and debug-tool registries, in both directions.
#include "composer.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"

// Brings the project and the core's registries into agreement for the active configuration's
// "target" and "debugtool" options. selectTargetAndDebugTool pushes the project's stored choice
// into the registries; where a registry refuses it, activateTargetAndDebugTool runs the other way
// and takes over what the registries have current. Both directions check a known target against
// the CPU and its family and fall back to the CPU's default. A static library has neither option
// handled, though its CPU is still made current.
void Project::selectTargetAndDebugTool() {
    Configuration* cfg = getActiveConfiguration();
    if (!cfg) return;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XtTargetRegistry* targets = core->getTargetRegistry();
    std::string family;
    cpus->getCpuFamilyOf(m_cpu, family);
    bool adopt = !cpus->setCurrentCpu(m_cpu);
    if (m_type != TYPE_STATIC_LIBRARY) {
        std::string t = targetBaseName(cfg->optionText(tools::DEBUGGER, "target"));
        if (t.empty()) getDefaultTargetName(m_cpu, t);
        // A target the registry knows but does not list for this CPU or family is replaced by the
        // default. A name the registry does not know is kept as it is.
        if (!t.empty() && targets->hasTarget(t) && !targets->isTargetListed(t, m_cpu, family)) {
            t.clear();
            adopt = !getDefaultTargetName(m_cpu, t);
        }
        cfg->setOption(tools::DEBUGGER, "target", t);
        // While adopting, the registry's current target is left alone, because activateTarget
        // reads it next as the value to take over.
        if (!adopt) targets->setCurrentTarget(t);
        if (cfg->hasOption(tools::DEBUGGER, "debugtool") &&
            !core->getDebugToolRegistry()->setCurrentTool(cfg->optionText(tools::DEBUGGER, "debugtool")))
            adopt = true;
    }
    if (adopt) activateTargetAndDebugTool();
}

void Project::activateTargetAndDebugTool() {
    if (m_type == TYPE_STATIC_LIBRARY) return;
    activateTarget();
    activateDebugTool();
}

void Project::activateTarget() {
    Configuration* cfg = getActiveConfiguration();
    if (!cfg) return;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    const std::string current = targets->getCurrentTargetName();
    std::string t = cfg->optionText(tools::DEBUGGER, "target");
    if (current.empty() && t.empty()) getDefaultTargetName(m_cpu, t);
    // Names that differ just in case count as the same target, so the project is not marked
    // modified for them.
    if (XuString::equalsNoCase(t, current)) return;
    t = current;
    setModified(true);
    if (!t.empty() && targets->hasTarget(t)) {
        std::string family;
        core->getCpuRegistry()->getCpuFamilyOf(m_cpu, family);
        if (targets->isTargetListed(t, m_cpu, family)) {
            cfg->setOption(tools::DEBUGGER, "target", t);
        } else if (getDefaultTargetName(m_cpu, t)) {
            cfg->setOption(tools::DEBUGGER, "target", t);
            if (!XuString::equalsNoCase(t, current)) targets->setCurrentTarget(t);
        } else {
            t.clear();
            cfg->setOption(tools::DEBUGGER, "target", t);
        }
    } else {
        t.clear();
        cfg->setOption(tools::DEBUGGER, "target", t);
    }
    targets->setCurrentTarget(t);
}

void Project::activateDebugTool() {
    Configuration* cfg = getActiveConfiguration();
    if (!cfg) return;
    CoreRef core;
    XDebugToolRegistry* registry = core->getDebugToolRegistry();
    const std::string current = registry->getCurrentToolName();
    std::string d = cfg->optionText(tools::DEBUGGER, "debugtool");
    // Order of preference: the registry's current tool, then the stored option, then the default.
    // With no current tool and "x" stored, "x" is written back and made current below.
    if (!current.empty()) d = current;
    else if (d.empty()) getDefaultDebugToolName(d);
    if (d.empty()) return;
    if (!registry->hasTool(d)) {
        std::string fallback;
        getDefaultDebugToolName(fallback);
        projectservices::post(
            "Info",
            "The debug tool selected, " + d + ", is no longer available.  Selecting the default debug tool " + fallback,
            1);
        d = fallback;
    }
    cfg->setOption(tools::DEBUGGER, "debugtool", d);
    if (!XuString::equalsNoCase(d, current)) {
        registry->setCurrentTool(d);
        setModified(true);
    }
}

bool isInstalledTarget(XtTarget* target) {
    if (!target) return false;
    CoreRef core;
    std::string folder;
    // A failed lookup and an empty folder both count as not installed, so the comparison below
    // always has a real folder name.
    if (!core->getTargetRegistry()->getTargetDirectory(target->getName(), folder) || folder.empty()) return false;
    return XuPath::isSameFile(folder, installFolder(XFOLDER_TARGETS));
}
