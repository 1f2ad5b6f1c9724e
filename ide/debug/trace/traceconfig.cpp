// TraceConfig and the free functions over the current CPU family, the
// active project and its debug tool.
#include "traceconfig.h"

#include <new>

#include "optionvalues.h"
#include "project.h"
#include "traceframe.h"
#include "tracefilters.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xuexception.h"
#include "xustring.h"

// Picks trace settings and view objects by the current CPU family and answers questions about the
// active project's ports and debug tool. The project queries go from the core to the active
// project and on to its CPU or tool, and return false as soon as a link is missing. The names
// below are matched without regard to case when a view is created.
const char* const kTraceFilterRaw = "raw";
const char* const kTraceFilterDisasm = "disasm";
const char* const kTraceFilterUnfiltered = "unfiltered";

TraceConfig::TraceConfig() { init(); }

void TraceConfig::init() {
    const int family = currentTraceFamily();
    // Families other than 0 and 2 leave the count unchanged.
    if (family == 0) m_eventCount = 4;
    else if (family == 2) m_eventCount = 1;
}

namespace {

Project* activeProject(XCoreConfig* core) {
    XProjectRegistry* projects = core->getProjectRegistry();
    // The cast gives null for a missing project and for one of another type, so callers must test
    // the result.
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

}  // namespace

bool getCpuPortList(std::vector<std::string>& list) {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    // Tested before the list is cleared: another family leaves the caller's list untouched, while
    // later failures return it empty.
    if (cpus->getFamilyNumber() != 2) return false;
    list.clear();
    Project* project = activeProject(core.get());
    if (project == nullptr) return false;
    XCpu* cpu = cpus->getCpu(project->getCpu());
    if (cpu == nullptr) return false;
    if (!cpu->getListValue(XVAL_PERIPHERAL_PORTS, list)) {
        list.clear();
        return false;
    }
    return true;
}

bool debugToolHasAccessToRegBus() {
    CoreRef core;
    Project* project = activeProject(core.get());
    if (project == nullptr) return false;
    Configuration* cfg = project->getActiveConfiguration();
    if (cfg == nullptr) return false;
    std::string toolName;
    if (!cfg->getOption(tools::DEBUGGER, "debugtool", toolName) || toolName.empty()) return false;
    XDebugTool* tool = core->getDebugToolRegistry()->getTool(toolName);
    if (tool == nullptr) return false;
    bool access = false;
    // Both must hold: the tool knows the value, and the value is true.
    return tool->getBoolValue(XTOOLVAL_HAS_ACCESS_TO_REG_BUS, access) && access;
}

// The caller owns the returned object. Null covers an unknown name, another family and the two
// exceptions caught below, so the caller cannot tell them apart.
TraceFilter* createTraceFilter(const std::string& viewName) {
    try {
        const int family = currentTraceFamily();
        const bool raw = XuString::equalsNoCase(viewName, kTraceFilterRaw);
        const bool disasm = XuString::equalsNoCase(viewName, kTraceFilterDisasm);
        const bool unfiltered = XuString::equalsNoCase(viewName, kTraceFilterUnfiltered);
        if (family == 0) {
            if (raw) return new TirraIceFilterRaw();
            if (disasm) return new TirraIceFilterDisasm();
            if (unfiltered) return new TirraIceFilterUnfiltered();
        } else if (family == 2) {
            if (raw) return new PellaIceFilterRaw();
            if (disasm) return new PellaIceFilterDisasm();
            if (unfiltered) return new PellaIceFilterUnfiltered();
        }
    } catch (const XuNullObjectException&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}
