// registerTraceParts: hands the trace library's pieces to the layers below
// it, which hold them without knowing their classes: the trace registry's
// makers and deleters of TraceConfig and TraceData, and the project model's
// way to the trigger-event list (IceEvents). Start-up (and every
// program or test that uses trace or trigger events) calls it once before
// the first use; calling it again changes nothing.
#pragma once

void registerTraceParts();
