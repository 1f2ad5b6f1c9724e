// The command actions of the emulator trace (TRACE SETUP, SET, GET, CLEAR)
// and of the two emulators' trigger-event forms (targetactions.h).
//
// The trace is the trace registry's; the break-on-full switch and the
// events belong to the trigger-event list, which the project saves. None of
// these talks to the emulator itself except through the debugger's sending
// of the event switches and events after an event changed.
#include "debugger.h"
#include "executor.h"
#include "guarded.h"
#include "iceevent.h"
#include "iceevents.h"
#include "project.h"
#include "scriptactions.h"
#include "targetactions.h"
#include "tracedata.h"
#include "tracefilter.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xtraceregistry.h"
#include "xuexception.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

constexpr int kOutput = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;
const char* const kSimulator = "Trace functions are unavailable when active debug tool is simulator.";

void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}

bool projectOpen() {
    CoreRef core;
    XProjectRegistry* registry = core->getProjectRegistry();
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath())) != nullptr;
}

bool onSimulator() {
    XDebugTool* tool = getActiveDebugTool();
    return tool && tool->isSimulator(true);
}

// The trace commands' common start (the caller holds "commands running").
bool traceAvailable() {
    if (onSimulator()) return post(kSimulator, kError), false;
    if (!isIceSupported(true)) return post("Trace functions are unavailable.", kError), false;
    if (!projectOpen()) return reportNoProjectOpen(), false;
    return true;
}

struct TraceRef {
    TraceRegistry* registry = TraceRegistry::acquire();
    TraceRef() = default;
    TraceRef(const TraceRef&) = delete;
    TraceRef& operator=(const TraceRef&) = delete;
    ~TraceRef() { TraceRegistry::release(); }
    TraceData* data() { return registry->getTraceData(); }
};

struct EventsRef {
    IceEvents* events = IceEvents::acquire();
    EventsRef() = default;
    EventsRef(const EventsRef&) = delete;
    EventsRef& operator=(const EventsRef&) = delete;
    ~EventsRef() { IceEvents::release(); }
};

int familyNumber() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

// The event forms' common start: false when the command ends here.
bool eventFormAvailable(int family) {
    if (onSimulator()) return post(kSimulator, kError), false;
    if (!isIceSupported(true) || familyNumber() != family) return post("Command unavailable.", kWarning), false;
    return true;
}

// With the list enabled and the target stopped the emulator gets the
// switches and the events at once.
void sendEvents(IceEvents& events) {
    Debugger& debugger = Debugger::instance();
    if (!events.isEnabled() || debugger.isTargetRunning()) return;
    debugger.applyIceEventControl();
    debugger.downloadIceEvents();
}

int16_t hexWord(const std::string& text) { return static_cast<int16_t>(XuString::parseInt(text, 16)); }

std::string textAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? a[i].text : std::string(); }

// The texts of operands first to last; a condition written as DISABLE or
// CLEAR takes its mask out too (the mask operand follows its data).
std::vector<std::string> conditionTexts(ExecutorArgs& a, std::size_t first, std::size_t last,
                                        std::initializer_list<std::size_t> dataOperands) {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < last && i < a.size(); ++i) texts.push_back(a[i].text);
    for (std::size_t d : dataOperands) {
        const CmdOperand& o = a.size() > d ? a[d].operand : CmdOperand();
        const bool cleared = o.form == CmdOperand::TEXT && o.text && std::string(o.text) == "DISABLE";
        if (cleared && d + 1 - first < texts.size() && texts[d + 1 - first].empty())
            texts[d + 1 - first] = texts[d - first];
    }
    return texts;
}

}  // namespace

void cmdShowTraceConfig() {
    CommandsRunningGuard guard;
    if (!traceAvailable()) return;
    std::string text = "Trace Configuration => breakOnFull:";
    {
        EventsRef ref;
        text += ref.events->isBreakOnFull() ? "ON" : "OFF";
    }
    text += " filter:";
    std::string name = "unknown";
    try {
        TraceRef trace;
        if (TraceFilter* filter = trace.data()->getFilter()) name = filter->getName();
    } catch (const XuNullObjectException&) {
    }
    post(text + name, kOutput);
}

void cmdSetTraceOptions(const std::string& filter, const std::string& breakOnFull) {
    CommandsRunningGuard guard;
    if (!traceAvailable()) return;
    if (!filter.empty()) {
        try {
            TraceRef trace;
            trace.data()->setFilterByName(filter);
        } catch (const XuNullObjectException&) {
        }
    }
    if (!breakOnFull.empty()) {
        EventsRef ref;
        ref.events->setBreakOnFull(XuString::equalsNoCase(breakOnFull, "ON"));
    }
}

void cmdSaveTrace(const std::string& file, int frames, const std::string& filter, bool withTimestamps) {
    CommandsRunningGuard guard;
    if (!traceAvailable()) return;
    try {
        TraceRef trace;
        TraceData* data = trace.data();
        if (!filter.empty()) data->setFilterByName(filter);
        data->upload(frames, true);
        if (!file.empty()) data->saveToFile(file, true, withTimestamps);
    } catch (const XuNullObjectException&) {
    }
}

void cmdClearTrace() {
    CommandsRunningGuard guard;
    if (!traceAvailable()) return;
    try {
        TraceRef trace;
        trace.data()->clear();
    } catch (const XuNullObjectException&) {
    }
}

// Operands: the event number, then the texts PC data and mask, register
// address data and mask, register data data and mask, REGREAD, REGWRITE,
// flags data and mask, TRIGGERIN, TRACE, BREAK, TRIGGEROUT, ARMNEXTEVENT.
void cmdSetTirraEvent(int number, const std::vector<std::string>& t) {
    if (!eventFormAvailable(0)) return;
    CommandsRunningGuard guard;
    if (!projectOpen()) return reportNoProjectOpen();
    EventsRef ref;
    if (number < 0 || number >= ref.events->count())
        return post(XuString::format("Invalid Event number %d", number), kError);
    TirraIceEvent* event = nullptr;
    try {
        event = dynamic_cast<TirraIceEvent*>(ref.events->getEvent(number));
    } catch (const IceEvents::Exception& e) {
        return post(XuString::format("Unable to access opening event information: %d", e.code), kError);
    }
    if (!event) return post(XuString::format("Unable to access opening event information: %d", -2), kError);
    const auto text = [&](std::size_t i) { return i < t.size() ? t[i] : std::string(); };
    // (operand index, field id, mask?) of the conditions in their order.
    static const struct {
        std::size_t operand;
        int16_t field;
        bool mask;
    } kConditions[] = {{0, 7, false}, {1, 7, true}, {2, 5, false}, {3, 5, true},
                       {4, 6, false}, {5, 6, true}, {8, 8, false}, {9, 8, true}};
    for (const auto& c : kConditions) {
        const std::string value = text(c.operand);
        if (value.empty()) continue;
        if (c.mask) event->setMaskField(c.field, value);
        else event->setDataField(c.field, value);
    }
    // A register read or write takes part only when asked for.
    for (const auto& [operand, field] : {std::pair<std::size_t, int16_t>{6, 3}, {7, 4}}) {
        const char* bit = text(operand) == "ON" ? "1" : "0";
        event->setDataField(field, bit);
        event->setMaskField(field, bit);
    }
    if (!text(10).empty()) event->setTriggerIn(text(10) == "ON");
    int16_t action = event->getAction();
    if (!text(11).empty()) action = static_cast<int16_t>((action & ~0x0E) | hexWord(text(11)));
    if (!text(12).empty()) action = static_cast<int16_t>(text(12) == "ON" ? (action | 0x01) : (action & ~0x01));
    if (!text(13).empty()) action = static_cast<int16_t>((action & ~0x60) | hexWord(text(13)));
    if (!text(14).empty()) action = static_cast<int16_t>(text(14) == "ON" ? (action | 0x80) : (action & ~0x80));
    event->setAction(action);
    sendEvents(*ref.events);
}

// Operands: PC data and mask, then data and mask of ports 0 to 4; the
// trigger input (-1 unchanged, -2 off, 0 or 1 its level) and the action
// (-1 unchanged, -2 break, else break on the buffer limit, n >= 0 the
// limit).
void cmdSetPellaEvent(const std::vector<std::string>& t, int triggerIn, int action) {
    if (!eventFormAvailable(2)) return;
    CommandsRunningGuard guard;
    if (!projectOpen()) return reportNoProjectOpen();
    EventsRef ref;
    PellaIceEvent* event = nullptr;
    try {
        event = dynamic_cast<PellaIceEvent*>(ref.events->getEvent(0));
    } catch (const IceEvents::Exception& e) {
        return post(XuString::format("Problem opening Event:: %d", e.code), kError);
    }
    if (!event) return post(XuString::format("Problem opening Event:: %d", -2), kError);
    static const int16_t kFields[] = {9, 13, 12, 11, 10, 16};
    for (std::size_t i = 0; i < 12 && i < t.size(); ++i) {
        if (t[i].empty()) continue;
        const int16_t field = kFields[i / 2];
        if (i % 2) event->setMaskField(field, t[i]);
        else event->setDataField(field, t[i]);
    }
    if (triggerIn == -2) {
        event->setMaskField(5, "0");
    } else if (triggerIn == 0 || triggerIn == 1) {
        event->setMaskField(5, "1");
        event->setDataField(5, triggerIn ? "1" : "0");
    }
    if (action == -2) {
        event->setAction(static_cast<int16_t>((event->getAction() | 0x01) & ~0x02));
    } else if (action != -1) {
        if (action >= 0) {
            int16_t word = 0;
            uint16_t limit = 0;
            event->getActionAndLimit(word, limit);
            event->setActionAndLimit(word, static_cast<uint16_t>(action > 64 ? 64 : action));
        }
        event->setAction(static_cast<int16_t>((event->getAction() | 0x02) & ~0x01));
    }
    sendEvents(*ref.events);
}

void installTraceCommandActions() {
    setExecutorOperation(CMDCODE_TRACE_SETUP, [](ExecutorArgs&) { return cmdShowTraceConfig(), 1; });
    setExecutorOperation(CMDCODE_TRACE_SET,
                         [](ExecutorArgs& a) { return cmdSetTraceOptions(textAt(a, 1), textAt(a, 0)), 1; });
    setExecutorOperation(CMDCODE_TRACE_GET, [](ExecutorArgs& a) {
        const int frames = a.empty() ? -1 : static_cast<int>(a[0].number);
        return cmdSaveTrace(textAt(a, 2), frames, textAt(a, 1), a.size() < 4 || a[3].number != 0), 1;
    });
    setExecutorOperation(CMDCODE_TRACE_CLEAR, [](ExecutorArgs&) { return cmdClearTrace(), 1; });
    setExecutorOperation(CMDCODE_EVENT_REGISTER_FORM, [](ExecutorArgs& a) {
        const std::vector<std::string> texts = conditionTexts(a, 1, a.size(), {1, 3, 5, 9});
        return cmdSetTirraEvent(a.empty() ? 0 : a[0].integer(), texts), 1;
    });
    setExecutorOperation(CMDCODE_EVENT_PORT_FORM, [](ExecutorArgs& a) {
        const std::vector<std::string> texts = conditionTexts(a, 0, 12, {0, 2, 4, 6, 8, 10});
        const int trigger = a.size() > 12 ? a[12].integer() : -1;
        // The action: a number as passed, the BREAKONLIMIT count loaded.
        int action = -1;
        if (a.size() > 13) {
            const CmdOperand& o = a[13].operand;
            action = o.form == CmdOperand::RECORD ? o.record.intValue() : static_cast<int>(o.number);
        }
        return cmdSetPellaEvent(texts, trigger, action), 1;
    });
}

}  // namespace velmora::cmdactions
