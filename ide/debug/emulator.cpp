// The emulator's side of a session: the trigger events of the project's
// event list and the list's two switches sent through the target's link
// after a connect or reset, and whenever the events change (the command
// language, the trace data and the event dialog ask for it).
#include <algorithm>
#include <mutex>

#include "configuration.h"
#include "debugger.h"
#include "guilistener.h"
#include "iceevents.h"
#include "project.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"

using Link = velmora::target::XtTargetComm;

namespace {

bool hasActiveConfiguration() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    Project* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    return project && project->getActiveConfiguration();
}

// A weaker test than hasActiveConfiguration(): the project alone is enough.
bool hasActiveProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())) != nullptr;
}

// One reference on the event list for the length of a use.
class EventsRef {
public:
    EventsRef() : m_events(IceEvents::acquire()) {}
    ~EventsRef() { IceEvents::release(); }
    // A copy would release the event list a second time in its destructor.
    EventsRef(const EventsRef&) = delete;
    EventsRef& operator=(const EventsRef&) = delete;
    IceEvents* operator->() const { return m_events; }

private:
    IceEvents* m_events;
};

}  // namespace

// Old trace data is cleared first, then the list's switches are sent and last the events. A
// simulator gets none of this unless the ShowTrace switch is on.
void Debugger::configureEmulator() {
    if (!isIceSupported(true) || !hasActiveConfiguration()) return;
    XDebugTool* tool = getActiveDebugTool();
    if (tool && tool->isSimulator(false) && !Core::supportSwitchOn("ShowTrace")) return;
    if (XtTarget* target = getActiveTarget())
        if (Link* link = Link::of(target)) link->clearTrace(true);
    applyIceEventControl();
    downloadIceEvents();
}

void Debugger::applyIceEventControl() {
    XtTarget* target = getActiveTarget();
    Link* link = target ? Link::of(target) : nullptr;
    if (!link) return;
    if (!isIceSupported(true) || !broadcastIsIceSupported() || !hasActiveConfiguration()) return;
    EventsRef events;
    const bool enabled = events->isEnabled();
    // The link is given the negated switch. With the list disabled the calls are
    // enableTrace(true), setTraceOption, enableTrace(true); with it enabled they are
    // setTraceOption, enableTrace(false).
    if (!enabled) link->enableTrace(true);
    link->setTraceOption(events->isBreakOnFull(), -1);
    link->enableTrace(!enabled);
}

void Debugger::downloadIceEvents() {
    XDebugTool* tool = getActiveDebugTool();
    if (!tool || !tool->hasTrace()) return;
    XtTarget* target = getActiveTarget();
    Link* link = target ? Link::of(target) : nullptr;
    if (!link) return;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    EventsRef events;
    // Family 2 is handled separately throughout the loop: its triggers are cleared when events are
    // off, and it gets a limit. For other families a disabled list sends nothing.
    const bool pella = currentFamilyNumber() == 2;
    const bool enabled = hasActiveProject() && events->isEnabled();
    for (int index = 0; index < events->count(); ++index) {
        if (!enabled) {
            if (pella) link->clearEventTrigger(index);
            continue;
        }
        IIceEvent* event = nullptr;
        // An index the list rejects costs only that event; the loop goes on with the next.
        try {
            event = events->eventAt(index);
        } catch (const IceEvents::Exception&) {
            event = nullptr;
        }
        if (!event) continue;
        // Runs before the bytes are fetched, so that any change it makes to the event is part of
        // what is sent.
        event->applyCpuPorts();
        const IceEventBytes& data = event->getData();
        const IceEventBytes& mask = event->getMask();
        // The smallest of the three sizes bounds the transfer: a byte count of 12 with 12 data and
        // 10 mask bytes sends 10, so neither buffer is read past its end.
        const int count = std::min({event->byteCount(), static_cast<int>(data.size()), static_cast<int>(mask.size())});
        if (pella) {
            int16_t action = 0;
            uint16_t limit = 0;
            event->getActionAndLimit(action, limit);
            // Action 1 goes out without a limit. The action itself is not sent here: this family
            // gets a fixed 1 in that place, the others get getAction() and a limit of 0.
            if (action == 1) limit = 0;
            link->setEventTrigger(index, 1, data.data(), mask.data(), count, limit);
        } else {
            link->setEventTrigger(index, event->getAction(), data.data(), mask.data(), count, 0);
        }
    }
}

// True during the start as well, before the session is fully set up.
bool Debugger::isSessionActive() { return sessionActive || sessionStarting; }

// The stored state is tried first and saves asking the link. Otherwise the link decides, and
// stepping counts as running; without a link the answer is false.
bool Debugger::isTargetRunning() {
    if (runState == RUN) return true;
    XtTarget* target = getActiveTarget();
    Link* link = target ? Link::of(target) : nullptr;
    if (!link) return false;
    const int state = link->runState();
    return state == velmora::target::kRunning || state == velmora::target::kStepping;
}
