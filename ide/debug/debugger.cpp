// The debugger object, the accessors of the active target and debug tool,
// the emulator-support test and the basic type sizes of a session.
#include "debugger.h"

#include "configuration.h"
#include "debuggerbreakpoints.h"
#include "debuggerloading.h"
#include "debuggerparts.h"
#include "debuggerruncontrol.h"
#include "debuggersession.h"
#include "debuggertargetaccess.h"
#include "debuginfo.h"
#include "guilistener.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace {

// Keeps the single Debugger in a mutex-guarded slot, gives short accessors into the core
// registries and fills the evaluator's basic type sizes. Construction builds the parts first and
// then registers the object as disassembler source and trace debugger; destruction ends the
// session, stops the step worker and takes those registrations back while the parts still exist.
// The sizes come from target values 700 to 706, the CPU family number and, for families other than
// 1 and 3, the configuration's memory model.
std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<Debugger>& instanceSlot() {
    static std::unique_ptr<Debugger> slot;
    return slot;
}

// Gives null when the registry returns null or an object that is not a Project, so callers test
// the result once.
Project* activeProject(XCoreConfig* config) {
    XProjectRegistry* projects = config->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

}  // namespace

XtTarget* getActiveTarget() {
    CoreRef core;
    return core->getTargetRegistry()->getCurrentTarget();
}

XDebugTool* getActiveDebugTool() {
    CoreRef core;
    return core->getDebugToolRegistry()->getCurrentTool();
}

bool isTargetConnected(XtTarget* target) { return target != nullptr && target->getComm().isConnected(); }

XCpu* currentCpu() {
    CoreRef core;
    return core->getCpuRegistry()->getCurrentCpu();
}

int currentFamilyNumber() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

Debugger& Debugger::instance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    std::unique_ptr<Debugger>& slot = instanceSlot();
    // The constructor runs with the instance mutex held, and that mutex is not recursive: a call
    // to instance() or exists() from within construction would deadlock.
    if (!slot) slot.reset(new Debugger());
    return *slot;
}

void Debugger::destroyInstance() {
    std::unique_ptr<Debugger> dying;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        // Only the move out of the slot happens under the lock. The destructor runs after it is
        // released, so code it reaches can call exists(), which by then answers false, without
        // deadlocking.
        dying = std::move(instanceSlot());
    }
    dying.reset();
}

bool Debugger::exists() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return instanceSlot() != nullptr;
}

// The object is the disassembler's and the trace library's way to the
// target while it lives.
Debugger::Debugger()
    : m_targetAccess(std::make_unique<DebuggerTargetAccess>(*this)),
      m_breakpoints(std::make_unique<DebuggerBreakpoints>(*this)),
      m_runControl(std::make_unique<DebuggerRunControl>(*this)),
      m_session(std::make_unique<DebuggerSession>(*this)),
      m_loading(std::make_unique<DebuggerLoading>(*this)) {
    velmora::target::setDisassemblerSource(this);
    setTraceDebugger(this);
    // The session's executable name and loaded flag live in Readers, which
    // lasts as long as the debugger.
    Readers::acquire();
}

Debugger::~Debugger() {
    tearingDown() = true;
    endSession();
    // Raised again because the flag also marks the end of a session, and the remaining steps need
    // it set whatever endSession left in it.
    tearingDown() = true;
    stopStepWorker();
    m_session->removeListeners();
    // Only its own installation is taken back.
    if (&traceDebugger() == static_cast<ITraceDebugger*>(this)) setTraceDebugger(nullptr);
    velmora::target::setDisassemblerSource(nullptr);
    Readers::release();
    // Lowered last, since the flag belongs to the process and not to the object: a Debugger made
    // later would otherwise start out marked as tearing down.
    tearingDown() = false;
}

std::atomic<bool>& Debugger::tearingDown() {
    static std::atomic<bool> flag{false};
    return flag;
}

bool Debugger::postToUi(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    return broadcastPostMessage(message, wparam, lparam);
}

bool Debugger::setupBasicTypeSizes() {
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    Project* project = activeProject(core.get());
    Configuration* configuration = project ? project->getActiveConfiguration() : nullptr;
    if (!target || !configuration) return false;

    // A size the target does not give stays 0: the conversions of that kind
    // then fail rather than use an invented width.
    BasicTypeSizes sizes;
    // Stores the value or 0 and reports which it was; only the read of 706 below has its result
    // checked.
    auto read = [&](int id, int32_t& field) {
        int value = 0;
        const bool ok = target->getIntValue(id, value);
        field = ok ? value : 0;
        return ok;
    };
    read(700, sizes.charSize);
    read(701, sizes.shortSize);
    read(702, sizes.intSize);
    read(703, sizes.longSize);
    read(704, sizes.floatSize);
    read(705, sizes.doubleSize);
    // This is the one size whose absence ends the setup; a failed read of 700 to 705 passes
    // without a message.
    if (!read(706, sizes.bitfieldSize)) {
        core->getOutputBroker()->postLine(XOutputBroker::NOTICE,
                                          "Unable to setup debugger - cannot get sizes of basic types.", 3);
        return false;
    }
    switch (core->getCpuRegistry()->getFamilyNumber()) {
        case 1:
            sizes.pointerSize = 24;
            sizes.nearPointerSize = 8;
            sizes.farPointerSize = 16;
            sizes.ioPointerSize = 16;
            sizes.constPointerSize = 24;
            break;
        case 3:
            sizes.pointerSize = 32;
            sizes.nearPointerSize = 16;
            sizes.farPointerSize = 32;
            sizes.ioPointerSize = 16;
            sizes.constPointerSize = 16;
            break;
        default: {
            std::string model;
            const bool has = configuration->getOption("Compiler", "model", model);
            // A missing model is accepted for an assembly-only project, which then goes on with an
            // empty text.
            if (!has && !project->isAssemblyOnly()) {
                core->getOutputBroker()->postLine(XOutputBroker::NOTICE,
                                                  "Unable to start debugger - cannot get type of memory models", 3);
                return false;
            }
            // Only the first letter counts: "small" gives 8, "Large" gives 16, and an empty model
            // gives 16 as well.
            sizes.pointerSize = !model.empty() && (model[0] == 'S' || model[0] == 's') ? 8 : 16;
            sizes.nearPointerSize = 8;
            sizes.farPointerSize = 16;
            sizes.ioPointerSize = 16;
            sizes.constPointerSize = 16;
            break;
        }
    }
    // The sizes are handed over only when complete, so each failure return above leaves the
    // earlier ones in force.
    setBasicTypeSizes(sizes);
    return true;
}
