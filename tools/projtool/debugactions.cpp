// projtool debug: the action table and the actions over the debug
// information of a project's executable and the Debug menu's commands.
#include "debugactions.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <set>

#include "breakpointmanager.h"
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "debugcontext.h"
#include "configuration.h"
#include "debugger.h"
#include "files.h"
#include "debuginfo.h"
#include "headlesslistener.h"
#include "ideservices.h"
#include "project.h"
#include "session.h"
#include "stackmanager.h"
#include "targetmessages.h"
#include "writevalues.h"
#include "xcpu.h"
#include "xupath.h"
#include "xustring.h"

namespace projtool {

namespace {

// The longest a wait for a stop lasts before the target is halted.
constexpr auto kStopWait = std::chrono::seconds(10);

// What the actions of one run share.
class DebugRun {
public:
    DebugRun(Project* project, Console& console, std::ostream& out)
        : project(project), console(console), out(out), m_readers(Readers::acquire()) {
        ui.setStopSink([this](const std::string& line) { print(line); });
    }
    ~DebugRun() {
        // The session ends first (the target halted and disconnected) and its
        // messages are handled, then the debugger and its model go before
        // the session's configuration.
        services.shutDown([this] {
            if (Debugger::exists()) pump();
        });
        Readers::release();
    }
    DebugRun(const DebugRun&) = delete;
    DebugRun& operator=(const DebugRun&) = delete;

    Debugger& debugger() { return Debugger::instance(); }

    void print(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_printMutex);
        out << line << std::endl;
    }

    // A file named relative to the project's folder.
    std::string pathOf(const std::string& file) const {
        std::string name = file, out;
        XuPath::toSlashes(name);
        return XuPath::makeAbsolute(name, project->getDirectory(true), out) ? out : name;
    }
    // A debug address as the debugger writes address texts.
    std::string addressText(uint32_t debugAddress) const {
        std::string text;
        const int space = spaceOfDebugAddress(debugAddress);
        if (!Debugger::instance().formatAddressText(text, debugAddress & 0x0FFFFFFFu, space))
            Debugger::instance().formatAddressText(text, debugAddress, -1);
        return text;
    }
    // The executable's debug information: the session's when it has read
    // it, else read now; false when the project names no executable or it
    // cannot be read.
    bool debugInformation() {
        if (m_readers->isLoaded()) return XuFile::exists(m_readers->getLoadFileName());
        const std::string executable = executableName();
        if (executable.empty() || !m_readers->setExecutable(executable)) return false;
        m_readers->loadDebugInformation();
        return XuFile::exists(executable);
    }

    // The same, quietly false when the project has not been built.
    bool builtDebugInformation() {
        if (m_readers->isLoaded()) return debugInformation();
        const std::string executable = executableName();
        return !executable.empty() && XuFile::exists(executable) && debugInformation();
    }

    // What the user interface's thread does with posted messages: a stop
    // shows the stop location, the run-state text needs nothing.
    void pump() {
        while (auto message = ui.takeMessage()) handle(*message);
    }
    // Until the target stopped and no step is under way, at most kStopWait;
    // then the messages of the stop. False, with the target halted, when it
    // still runs.
    bool waitStopped() {
        const auto until = std::chrono::steady_clock::now() + kStopWait;
        Debugger& d = debugger();
        while (d.isTargetRunning() || d.isStepPending()) {
            if (std::chrono::steady_clock::now() >= until) {
                d.halt();
                drain();
                return false;
            }
            if (auto message = ui.waitMessage(std::chrono::milliseconds(20))) handle(*message);
        }
        drain();
        return true;
    }

    // The reason the running action gives for its failure, printed as
    // "<action>: <cause>" before its "<action>: failed"; false.
    bool fail(const std::string& why) {
        cause = why;
        return false;
    }
    // False, with the reason, while no debug session runs.
    bool needSession() {
        if (Debugger::exists() && debugger().sessionActive) return true;
        return fail("no debug session is running (connect, download or reset first)");
    }
    // A driver's failure: the text its status callback gave during the
    // action, else the fallback.
    bool failFromDriver(const std::string& fallback) {
        const std::string text = velmora::target::takeLastStatusText();
        return fail(text.empty() ? fallback : text);
    }

    Project* project;
    Console& console;
    std::ostream& out;
    std::string cause;
    HeadlessDebuggerListener ui;
    // The call stack lives from one action to the next, as the IDE holds it
    // from its start.
    IdeServices services{servicesOptions()};

private:
    // The end of a run: the session on its own first, the debug
    // information emptied.
    static IdeServices::Options servicesOptions() {
        IdeServices::Options options;
        options.holdCallStack = true;
        options.endSessionFirst = true;
        options.emptyDebugInformation = true;
        return options;
    }
    void handle(const PostedUiMessage& message) {
        if (message.message == Debugger::WM_DEBUG_TARGETSTOPPED) debugger().showStopLocation(true, true);
    }
    // The messages a stop posts arrive just after the run state changes.
    void drain() {
        while (auto message = ui.waitMessage(std::chrono::milliseconds(100))) handle(*message);
    }
    // The executable a debug session names: the Linker's output name with
    // ".lod", else for an executable project its folder and name.
    std::string executableName() const {
        std::string of;
        Configuration* configuration = project->getActiveConfiguration();
        if (configuration && configuration->getOption("Linker", "of", of) && !of.empty()) {
            std::string name = of + ".lod", out;
            XuPath::toSlashes(name);
            return XuPath::makeAbsolute(name, project->getDirectory(true), out) ? out : name;
        }
        if (XuString::equalsNoCase(project->getType(), "Executable"))
            return project->getDirectory(true) + project->getName();
        return std::string();
    }

    Readers* m_readers;
    std::mutex m_printMutex;
};

// "<file>:<n>" with a line number of digits after the last colon.
bool splitFileLine(const std::string& text, std::string& file, uint32_t& line) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
    file = text.substr(0, colon);
    line = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
    return true;
}

bool actLine(DebugRun& run, const std::vector<std::string>& operands) {
    std::string file;
    uint32_t line = 0;
    if (!splitFileLine(operands[0], file, line) || !run.debugInformation()) return false;
    uint32_t address = 0;
    if (getAddressOfLine(line, run.pathOf(file), address)) run.print(operands[0] + " " + run.addressText(address));
    else run.print(operands[0] + " no code");
    return true;
}

bool actAddr(DebugRun& run, const std::vector<std::string>& operands) {
    if (!run.debugInformation()) return false;
    uint32_t address = 0;
    int space = -1;
    if (!Debugger::instance().parseAddressText(operands[0], address, space)) {
        run.print(operands[0] + " invalid");
        return true;
    }
    std::string path;
    uint32_t line = 0;
    if (getSourceLineOfAddress(spaceBitsOfSpace(space) | address, path, line))
        run.print(operands[0] + " " + path + ":" + std::to_string(line));
    else run.print(operands[0] + " no line");
    return true;
}

// A name's address: the public symbol of exactly that name, else a
// function, else a module-level symbol that holds an address.
bool symbolAddress(const std::string& name, uint32_t& address) {
    getPublicSymbolValue(name, address);
    if (address != 0xFFFFFFFFu) return true;
    DebugModule* module = nullptr;
    DebugSymbol* symbol = nullptr;
    if (findFunctionInModule(name, &module, &symbol, true)) {
        address = symbol->start;
        return true;
    }
    module = nullptr;
    symbol = nullptr;
    if (findSymbolInScope(name, &module, &symbol, true) &&
        (symbol->kind == kSymStatic || symbol->kind == kSymGlobal || symbol->kind == kSymAddress)) {
        address = symbol->value;
        return true;
    }
    return false;
}

bool actSymbol(DebugRun& run, const std::vector<std::string>& operands) {
    if (!run.debugInformation()) return false;
    uint32_t address = 0;
    if (symbolAddress(operands[0], address)) run.print(operands[0] + " " + run.addressText(address));
    else run.print(operands[0] + " undefined");
    return true;
}

bool actCodeLines(DebugRun& run, const std::vector<std::string>& operands) {
    if (!run.debugInformation()) return false;
    std::set<int> lines;
    if (!Readers::getCodeLines(run.pathOf(operands[0]), lines)) {
        run.print(operands[0] + ": no module");
        return true;
    }
    std::string text = operands[0] + ":";
    for (int line : lines) text += " " + std::to_string(line);
    run.print(text);
    return true;
}

// --- the Debug menu ---

// A session start answers true whatever its body did; an action that needs
// the session fails when none is left.
bool actConnect(DebugRun& run, const std::vector<std::string>&) {
    const bool ok = run.debugger().startSession(Debugger::kConnectOnly);
    run.pump();
    return ok && run.debugger().sessionActive;
}

bool actDownload(DebugRun& run, const std::vector<std::string>&) {
    const bool ok = run.debugger().loadExecutable(std::string(), 0, true);
    run.pump();
    return ok && run.debugger().sessionActive;
}

bool actGo(DebugRun& run, const std::vector<std::string>&) {
    const bool ok = run.debugger().go();
    run.pump();
    return ok && run.debugger().sessionActive;
}

bool actHalt(DebugRun& run, const std::vector<std::string>&) {
    if (!run.needSession()) return false;
    if (!run.debugger().halt()) return run.failFromDriver("the target did not take the halt");
    return run.waitStopped() || run.fail("the target did not stop within 10 s");
}

bool actReset(DebugRun& run, const std::vector<std::string>&) {
    if (!run.debugger().reset() || !run.debugger().sessionActive) return false;
    return run.waitStopped();
}

bool actRunTo(DebugRun& run, const std::vector<std::string>& operands) {
    std::string file;
    uint32_t line = 0;
    if (!splitFileLine(operands[0], file, line)) return false;
    Debugger& d = run.debugger();
    // The session first: the line's address comes from its debug
    // information.
    if (!d.sessionActive && !d.startSession(Debugger::kDownload)) return false;
    run.pump();
    if (!d.sessionActive) return false;
    uint32_t address = 0;
    std::string text = "0";
    if (getAddressOfLine(line, run.pathOf(file), address)) d.formatAddress(address, text);
    const bool ok = d.runToCursor(&text);
    run.pump();
    return ok;
}

bool step(DebugRun& run, int kind) {
    Debugger& d = run.debugger();
    if (!d.requestStep(kind)) return false;
    return run.waitStopped() && d.lastStepSucceeded();
}

bool actStepInto(DebugRun& run, const std::vector<std::string>&) { return step(run, Debugger::kStepInto); }
bool actStepOver(DebugRun& run, const std::vector<std::string>&) { return step(run, Debugger::kStepOver); }
bool actStepOut(DebugRun& run, const std::vector<std::string>&) { return step(run, Debugger::kStepOut); }

bool actWait(DebugRun& run, const std::vector<std::string>&) {
    return run.waitStopped() || run.fail("the target did not stop within 10 s; it was halted");
}

// A session moves a line breakpoint to code in one of the two lines after
// it; a line with code in none of the three takes no breakpoint.
bool lineTakesBreakpoint(const std::string& path, uint32_t line) {
    uint32_t address = 0;
    for (uint32_t n = line; n <= line + 2; ++n)
        if (n > 0 && getAddressOfLine(n, path, address)) return true;
    return false;
}

// The lines of a source text (a last line without its end counts).
uint32_t sourceLineCount(const std::string& text) {
    uint32_t lines = static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

// Why a line breakpoint cannot be set, or "": a line that could never hold
// it is refused here rather than stored to fail at every session's start.
// With the executable's debug information at hand the line needs code in it
// or in one of the two after it; before a build only the source, when it
// can be read, can say that the line is not there.
std::string lineRefusal(DebugRun& run, const std::string& path, const std::string& file, uint32_t line) {
    if (run.builtDebugInformation())
        return lineTakesBreakpoint(path, line)
                   ? std::string()
                   : "line " + std::to_string(line) + " of " + file + " holds no code, nor do the two lines after it";
    // (A source not written yet may still get the breakpoint.)
    std::string text;
    if (line == 0 || (velmora::platform::readFile(path, text) && line > sourceLineCount(text)))
        return file + " has no line " + std::to_string(line);
    return std::string();
}

// A breakpoint on a source line, an address text (with a space prefix, or
// hexadecimal digits) or a function.
bool actBreak(DebugRun& run, const std::vector<std::string>& operands) {
    const std::string& spec = operands[0];
    BreakpointManager* manager = BreakpointManager::acquire();
    const std::size_t before = manager->getAll().size();
    std::string file;
    uint32_t line = 0;
    bool placed = false;
    if (splitFileLine(spec, file, line)) {
        const std::string path = run.pathOf(file);
        placed = manager->findAtLine(path, static_cast<int32_t>(line)) != nullptr;
        const std::string refused = placed ? std::string() : lineRefusal(run, path, file, line);
        if (!refused.empty()) {
            BreakpointManager::release();
            return run.fail(refused);
        }
        if (!placed) manager->addBreakpoint(Breakpoint(path, static_cast<int32_t>(line)));
    } else if (spec.find('#') != std::string::npos ||
               (!spec.empty() && std::isdigit(static_cast<unsigned char>(spec[0])) &&
                spec.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)) {
        uint32_t address = 0;
        int space = -1;
        if (run.debugger().parseAddressText(spec, address, space)) {
            const uint32_t debugAddress = spaceBitsOfSpace(space) | address;
            placed = manager->findByAddress(debugAddress) != nullptr ||
                     manager->findByAddress(debugAddress & 0x0FFFFFFFu) != nullptr;
            if (!placed) setBreakpointAtAddress(debugAddress, 0, 1, nullptr, nullptr, false);
        }
    } else if (run.debugInformation()) {
        placed = manager->findBySymbol(spec, std::string()) != nullptr;
        if (!placed) setBreakpointAtSymbol(&spec, nullptr, 0, 1, nullptr, nullptr, false);
    }
    const bool added = manager->getAll().size() > before;
    BreakpointManager::release();
    run.pump();
    return placed || added;
}

bool actDelete(DebugRun& run, const std::vector<std::string>& operands) {
    const std::string& n = operands[0];
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 9) return false;
    const bool ok = deleteBreakpoint(std::atoi(n.c_str()));
    run.pump();
    return ok;
}

bool actBreaks(DebugRun& run, const std::vector<std::string>&) {
    showBreakpointList();
    run.pump();
    return true;
}

bool actRegs(DebugRun& run, const std::vector<std::string>& operands) {
    std::string text;
    if (!run.debugger().formatRegisterGroup(operands.empty() ? "standard" : operands[0], text)) return false;
    while (!text.empty() && text.back() == '\r') text.pop_back();
    run.print(text);
    return true;
}

// A kind of typed access by name or number.
bool kindOf(const std::string& text, int& kind) {
    static const char* const names[] = {"char",     "short",   "int",    "long",    "float", "double",
                                        "constptr", "nearptr", "farptr", "pointer", "ioptr"};
    for (int i = 0; i < 11; ++i)
        if (XuString::equalsNoCase(text, names[i])) {
            kind = i;
            return true;
        }
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    kind = std::atoi(text.c_str());
    return kind <= 10;
}

bool countOf(const std::string& text, unsigned& count) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return count > 0;
}

// The kind, the count and the address of a read or a write, each refused
// with its reason.
bool accessOperands(DebugRun& run, const std::vector<std::string>& operands, int& kind, unsigned& count) {
    if (!kindOf(operands[1], kind))
        return run.fail("\"" + operands[1] + "\" is no kind (char, short, int, long, float, double, constptr, " +
                        "nearptr, farptr, pointer, ioptr, or 0 to 10)");
    if (!countOf(operands[2], count)) return run.fail("\"" + operands[2] + "\" is no count (1 to 999999 in decimal)");
    if (!run.needSession()) return false;
    uint32_t address = 0;
    int space = -1;
    if (!run.debugger().parseAddressText(operands[0], address, space))
        return run.fail("\"" + operands[0] + "\" is no address");
    return true;
}

bool actRead(DebugRun& run, const std::vector<std::string>& operands) {
    int kind = 0;
    unsigned count = 0;
    if (!accessOperands(run, operands, kind, count)) return false;
    velmora::target::takeLastStatusText();
    std::string text;
    if (!run.debugger().readMemory(operands[0], text, count, kind))
        return run.failFromDriver("the target's memory could not be read there");
    run.print(text);
    return true;
}

bool actWrite(DebugRun& run, const std::vector<std::string>& operands) {
    int kind = 0;
    unsigned count = 0;
    if (!accessOperands(run, operands, kind, count)) return false;
    const int bits = run.debugger().getTypeSizeBits(kind);
    const std::string problem = checkWriteValues(operands[3], kind, bits > 0 ? (bits + 7) / 8 : 0, count);
    if (!problem.empty()) return run.fail(problem);
    velmora::target::takeLastStatusText();
    if (!run.debugger().writeMemory(operands[0], operands[3], count, kind))
        return run.failFromDriver("the target's memory could not be written there");
    return true;
}

// --- the call stack and memory files ---

bool actStack(DebugRun& run, const std::vector<std::string>&) {
    StackManager* stack = run.services.callStack();
    stack->refresh();
    std::string text = stack->getText(14);
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() || end < text.size()) run.print(line);
        at = end + 1;
    }
    return true;
}

// A frame of the last stack by its number (0 the innermost) becomes the
// scope of expressions.
bool actFrame(DebugRun& run, const std::vector<std::string>& operands) {
    const std::string& n = operands[0];
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos) return false;
    const int index = std::atoi(n.c_str());
    StackManager* stack = run.services.callStack();
    if (static_cast<std::size_t>(index) >= stack->getFrameCount()) return false;
    stack->selectFrame(index);
    run.pump();
    DebugContextRef context;
    std::string pc, fp;
    context->getContext(pc, fp);
    run.print("frame " + n + " " + pc + " " + fp);
    return true;
}

// A memory space of the current CPU by its prefix letter.
bool spaceOf(const std::string& prefix, int& id) {
    XCpu* cpu = currentCpu();
    XCpuMemorySpace space;
    if (!cpu || prefix.empty() || !cpu->findMemorySpace(prefix, space)) return false;
    id = space.getId();
    return true;
}

// Hexadecimal digits (an end of -1 loads a whole binary file).
bool addressOf(const std::string& text, uint32_t& value) {
    if (text == "-1") {
        value = 0xFFFFFFFFu;
        return true;
    }
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

bool actFill(DebugRun& run, const std::vector<std::string>& operands) {
    int space = -1;
    uint32_t start = 0, end = 0;
    if (!spaceOf(operands[0], space) || !addressOf(operands[2], start) || !addressOf(operands[3], end)) return false;
    const bool ok = Debugger::fillMemory(space, operands[1], start, end);
    run.pump();
    return ok;
}

// save|load text|binary|hex <prefix> <file> <start> <end>
bool memoryFile(DebugRun& run, const std::vector<std::string>& operands, bool save) {
    const std::string& format = operands[0];
    int space = -1;
    uint32_t start = 0, end = 0;
    if (!spaceOf(operands[1], space) || !addressOf(operands[3], start) || !addressOf(operands[4], end)) return false;
    const std::string path = run.pathOf(operands[2]);
    bool ok = false;
    if (format == "text")
        ok = save ? Debugger::saveMemoryText(space, path, 0, 16, start, end)
                  : Debugger::loadMemoryText(space, path, start, end);
    else if (format == "binary")
        ok = save ? Debugger::saveMemoryBinary(space, path, start, end)
                  : Debugger::loadMemoryBinary(space, path, start, end);
    else if (format == "hex")
        ok = save ? Debugger::saveMemoryHex(space, path, start, end) : Debugger::loadMemoryHex(space, path, start, end);
    run.pump();
    return ok;
}

bool actSave(DebugRun& run, const std::vector<std::string>& operands) { return memoryFile(run, operands, true); }
bool actLoad(DebugRun& run, const std::vector<std::string>& operands) { return memoryFile(run, operands, false); }

// --- the command language ---

// The captured text of "? <expression>", as the watches and data tips get
// it, printed as it stands.
// Whether the lines run since the counts were taken all succeeded: no
// syntax error, no line an action ended as failed, no error posted and no
// build that failed.
struct LineOutcome {
    explicit LineOutcome(Console& console)
        : console(console),
          parseErrors(CommandInterpreter::process().parseErrorCount()),
          failedLines(CommandInterpreter::process().failedLineCount()),
          failures(console.failureCount()) {}
    bool succeeded() const {
        const CommandInterpreter& interpreter = CommandInterpreter::process();
        return interpreter.parseErrorCount() == parseErrors && interpreter.failedLineCount() == failedLines &&
               console.failureCount() == failures;
    }
    Console& console;
    unsigned parseErrors, failedLines, failures;
};

bool actPrint(DebugRun& run, const std::vector<std::string>& operands) {
    run.debugInformation();
    const LineOutcome outcome(run.console);
    setCommandOutputToWindow(false);
    clearCapturedCommandOutput();
    std::string text;
    try {
        text = interpretCommand("? " + operands[0]);
    } catch (...) {
        setCommandOutputToWindow(true);
        throw;
    }
    setCommandOutputToWindow(true);
    run.print(text);
    return outcome.succeeded();
}

// One command line, its output on the Command page.
bool actCommand(DebugRun& run, const std::vector<std::string>& operands) {
    run.debugInformation();
    const LineOutcome outcome(run.console);
    setCommandOutputToWindow(true);
    interpretCommand(operands[0]);
    return outcome.succeeded();
}

struct DebugAction {
    const char* name;
    std::size_t least;  // operands it needs
    std::size_t most;   // and may take, while the next word is no action
    bool (*run)(DebugRun&, const std::vector<std::string>&);
};

const DebugAction kActions[] = {
    {"line", 1, 1, actLine},
    {"addr", 1, 1, actAddr},
    {"symbol", 1, 1, actSymbol},
    {"codelines", 1, 1, actCodeLines},
    {"connect", 0, 0, actConnect},
    {"download", 0, 0, actDownload},
    {"go", 0, 0, actGo},
    {"halt", 0, 0, actHalt},
    {"reset", 0, 0, actReset},
    {"run-to", 1, 1, actRunTo},
    {"step-into", 0, 0, actStepInto},
    {"step-over", 0, 0, actStepOver},
    {"step-out", 0, 0, actStepOut},
    {"wait", 0, 0, actWait},
    {"break", 1, 1, actBreak},
    {"delete", 1, 1, actDelete},
    {"breaks", 0, 0, actBreaks},
    {"regs", 0, 1, actRegs},
    {"read", 3, 3, actRead},
    {"write", 4, 4, actWrite},
    {"stack", 0, 0, actStack},
    {"frame", 1, 1, actFrame},
    {"fill", 4, 4, actFill},
    {"save", 5, 5, actSave},
    {"load", 5, 5, actLoad},
    {"print", 1, 1, actPrint},
    {"command", 1, 1, actCommand},
};

const DebugAction* findAction(const std::string& name) {
    for (const DebugAction& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

// The operands of the action at args[i]: its least, then optional ones up
// to its most while the next word names no action.
std::size_t operandCount(const DebugAction& action, const std::vector<std::string>& args, std::size_t i) {
    std::size_t n = action.least;
    while (n < action.most && i + 1 + n < args.size() && !findAction(args[i + 1 + n])) ++n;
    return n;
}

}  // namespace

bool runDebugActions(Session& session, const std::vector<std::string>& args, std::ostream& out) {
    // Every action is known and has its operands before anything runs.
    for (std::size_t i = 2; i < args.size();) {
        const DebugAction* action = findAction(args[i]);
        if (!action) {
            out << args[i] << ": no such debug action" << std::endl;
            return false;
        }
        if (i + action->least >= args.size()) {
            out << action->name << ": failed" << std::endl;
            return false;
        }
        i += 1 + operandCount(*action, args, i);
    }
    Project* project = session.open(args[1]);
    if (!project) return false;
    velmora::cmdactions::installDebuggerCommandActions();
    DebugRun run(project, session.console(), out);
    for (std::size_t i = 2; i < args.size();) {
        const DebugAction* action = findAction(args[i]);
        const std::size_t n = operandCount(*action, args, i);
        const std::vector<std::string> operands(args.begin() + static_cast<long>(i) + 1,
                                                args.begin() + static_cast<long>(i + 1 + n));
        run.cause.clear();
        if (!action->run(run, operands)) {
            if (!run.cause.empty()) run.print(std::string(action->name) + ": " + run.cause);
            run.print(std::string(action->name) + ": failed");
            return false;
        }
        i += 1 + n;
    }
    return true;
}

}  // namespace projtool
