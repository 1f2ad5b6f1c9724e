// registerTraceParts: the installs into the core and project layers.
#include "traceparts.h"

#include "debugdata.h"
#include "iceevents.h"
#include "traceconfig.h"
#include "tracedata.h"
#include "xtraceregistry.h"

namespace {

TraceConfig* makeConfig() { return new TraceConfig(); }
void deleteConfig(TraceConfig* config) { delete config; }
TraceData* makeData() { return new TraceData(); }
void deleteData(TraceData* data) { delete data; }

XIIceEventList* acquireEvents() { return IceEvents::acquire(); }
void releaseEvents() { IceEvents::release(); }

}  // namespace

void registerTraceParts() {
    TracePartFunctions f;
    f.makeConfig = makeConfig;
    f.deleteConfig = deleteConfig;
    f.makeData = makeData;
    f.deleteData = deleteData;
    TraceRegistry::setPartFunctions(f);
    XIceEventListAccess events;
    events.acquire = acquireEvents;
    events.release = releaseEvents;
    setIceEventListAccess(events);
}
