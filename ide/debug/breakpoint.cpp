// Breakpoint: resolution, activation in the target (at the typed address of
// its debug address), the move to a line that carries code, the symbol
// lookup and the two stored forms.
#include "breakpoint.h"

#include <cstdlib>

#include "breakpointmanager.h"
#include "debugger.h"
#include "debuginfo.h"
#include "guilistener.h"
#include "project.h"
#include "projectxml.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Whether the debugger has a session; none while no debugger exists (the
// last breakpoints may go after it at exit).
bool inSession() { return Debugger::exists() && Debugger::instance().sessionActive; }

void postDebugger(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Debugger", text, kind);
}

// Falls back to the path as given when no canonical form comes back, so that a breakpoint does not
// lose its path.
std::string canonicalOrSame(const std::string& path) {
    const std::string canonical = XuPath::canonical(path);
    return canonical.empty() ? path : canonical;
}

// Reads as far as the digits go: "12abc" gives 12, and a text without leading digits gives 0.
int32_t decimal(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// The decoded text of a child element; empty for one without text.
bool childText(const std::string& raw, std::string& text) {
    projectxml::Element e;
    text.clear();
    if (!projectxml::open(raw, std::string(), e)) return false;
    // Reported apart from the text, so that a caller can tell an element without text from one
    // whose text says something.
    bool has = false;
    for (const XuXmlTextEntry& c : e.children)
        if (projectxml::isText(c)) has = true;
    text = projectxml::content(raw, e);
    return has;
}

// A text as element content: markup characters and line ends as entities,
// and white space at either end (blanks, form feeds, vertical tabs) as
// character references, which the reader's trimming of element texts leaves
// alone.
bool trimmedByReader(char c) { return c == ' ' || c == '\f' || c == '\v'; }

std::string reference(char c) { return "&#" + std::to_string(static_cast<unsigned char>(c)) + ";"; }

// Makes "  a " into "&#32;&#32;a&#32;". The markup is encoded first; done last, it would escape
// the ampersands of the references as well.
std::string encodedText(const std::string& raw) {
    std::string text = projectxml::encodeText(raw);
    std::size_t lead = 0;
    while (lead < text.size() && trimmedByReader(text[lead])) ++lead;
    // Counts only within what the leading run left over. In a text of three blanks lead is 3 and
    // trail stays 0, so no blank is written twice.
    std::size_t trail = 0;
    while (trail < text.size() - lead && trimmedByReader(text[text.size() - 1 - trail])) ++trail;
    std::string out;
    for (std::size_t i = 0; i < lead; ++i) out += reference(text[i]);
    out += text.substr(lead, text.size() - lead - trail);
    for (std::size_t i = text.size() - trail; i < text.size(); ++i) out += reference(text[i]);
    return out;
}

std::string activeProjectDirectory() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    Project* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    return project ? project->getDirectory(true) : std::string();
}

}  // namespace

Breakpoint::Breakpoint() = default;

Breakpoint::Breakpoint(const std::string& path, int32_t line)
    : pathName(canonicalOrSame(path)), lineNumber(line), savedLineNumber(line) {}

Breakpoint::Breakpoint(uint32_t addressIn) : address(addressIn), preserveType(kAddress) {}

// Resolution may replace the file with the path where the symbol was found. When it fails, the
// path stays as given and valid is false, which setBreakpointAtSymbol checks before storing the
// breakpoint.
Breakpoint::Breakpoint(const std::string& symbolIn, const std::string& file)
    : pathName(file), symbol(symbolIn), preserveType(kSymbol) {
    valid = resolveBreakpointSymbol(symbol, pathName, lineNumber, address);
}

Breakpoint::Breakpoint(const Breakpoint& other) { *this = other; }

Breakpoint& Breakpoint::operator=(const Breakpoint& other) {
    if (this == &other) return *this;
    pathName = other.pathName;
    lineNumber = other.lineNumber;
    savedLineNumber = other.savedLineNumber;
    address = other.address;
    // The address text names the target breakpoint of the original only.
    addressText.clear();
    symbol = other.symbol;
    command = other.command;
    condition = other.condition;
    passCount = other.passCount;
    preserveType = other.preserveType;
    // The target's breakpoint belongs to the original: a copy that claimed
    // it would take it out of the target when it goes.
    active = false;
    enabled = other.enabled;
    temporary = other.temporary;
    valid = other.valid;
    return *this;
}

// Goes through inSession, so a breakpoint destroyed after the debugger only clears its flag and
// does not call into it.
Breakpoint::~Breakpoint() { deactivate(); }

// Leaves out the enabled, temporary, active and valid states, the condition and the pass count. A
// copy, which is never active, therefore still equals its original, and removeMatching relies on
// that.
bool Breakpoint::operator==(const Breakpoint& other) const {
    return address == other.address && lineNumber == other.lineNumber && pathName == other.pathName &&
           symbol == other.symbol && command == other.command && preserveType == other.preserveType;
}

bool Breakpoint::enable() {
    // Must come before activate, which refuses a disabled breakpoint.
    enabled = true;
    activate();
    // Outside a session activate cannot succeed, so the breakpoint stays enabled and waits for the
    // next one. During a session this also disables a breakpoint whose address could not be
    // resolved, a case in which activate itself leaves enabled alone.
    if (inSession() && !active) enabled = false;
    notifyBreakpointsChanged(true);
    return enabled;
}

bool Breakpoint::disable() {
    deactivate();
    enabled = false;
    notifyBreakpointsChanged(true);
    // This is the enabled state and not a success flag, so false is the normal result.
    return enabled;
}

void Breakpoint::toggleEnabled() {
    if (enabled) disable();
    else enable();
}

void Breakpoint::setCommand(const std::string& text) {
    command = text;
    XuString::trim(command, " ");
}

// Takes the breakpoint out of the target while its address still names the entry made for the old
// request. It stays out until activate runs again.
void Breakpoint::setPathName(const std::string& path) {
    deactivate();
    pathName = canonicalOrSame(path);
}

// Leaves savedLineNumber alone, so that restoreLineNumbers can still bring the last saved line
// back.
void Breakpoint::setLine(int32_t line) {
    deactivate();
    lineNumber = line;
}

// Runs in three steps: resolve the request to an address by its preserve type, make the address
// text, then enter the typed address in the target. Resolution writes straight into pathName,
// lineNumber and address, so the record shows where the breakpoint ended up and not only what was
// asked for.
bool Breakpoint::activate() {
    if (!inSession() || !enabled) {
        deactivate();
        return false;
    }
    // Makes repeated calls harmless: addBreakpoint, activateAll and listBreakpoints all call this
    // without asking whether the breakpoint is already entered.
    if (active) return true;
    switch (preserveType) {
        case kSourceLine: valid = moveToValidLine(pathName, lineNumber, address); break;
        case kSymbol:
            resolveBreakpointSymbol(symbol, pathName, lineNumber, address);
            // Judged by the address and not by the lookup's result. A failed lookup changes
            // nothing, so an address found earlier or read from the project file still counts;
            // only with address 0 is the stored path and line tried.
            valid = address != 0;
            if (!valid) valid = moveToValidLine(pathName, lineNumber, address);
            break;
        // An address needs no resolving and is accepted without debug information. The source
        // position is only filled in when one is known, and otherwise keeps its old value.
        default: {
            valid = true;
            std::string path;
            uint32_t line = 0;
            if (getSourceLineOfAddress(address, path, line)) {
                pathName = path;
                lineNumber = static_cast<int32_t>(line);
            }
            break;
        }
    }
    if (!valid) {
        postDebugger(XuString::format("Unable to retrieve valid address -- breakpoint not set at line [%d] in file "
                                      "[%s].",
                                      lineNumber, pathName.c_str()),
                     3);
        return active;
    }
    active = false;
    // moveToValidLine can return true with address 0 when no code was found near the line. That
    // case ends here without a message, and the breakpoint stays enabled.
    if (address == 0) return false;
    // The text is the breakpoint list's; the target gets the typed address.
    setAddressText(nullptr, false);
    uint16_t handle = 0;
    velmora::target::TargetAddress at;
    if (Debugger::instance().targetAddressOf(address, at)) Debugger::instance().setBreakpointAt(at, 0, 0, handle);
    // The handle starts at 0 and only 1 counts as entered, so an address without a typed form ends
    // up inactive just like a refused one.
    active = handle == 1;
    // A refused breakpoint is disabled, so later calls of activate return early and do not repeat
    // the message until someone enables it again.
    if (!active) enabled = false;
    address = velmora::target::withoutSpaceTag(address);
    if (!active) postDebugger("Unable to activate breakpoint -- limit may have been reached.", 2);
    return active;
}

// Without a session there is nothing to remove from the target, and only the flag is cleared. No
// change is reported; disable does that itself.
bool Breakpoint::deactivate() {
    if (active && inSession()) {
        velmora::target::TargetAddress at;
        if (Debugger::instance().targetAddressOf(address, at)) Debugger::instance().clearBreakpointAt(at);
    }
    active = false;
    return true;
}

// If formatting fails, or there is neither a text nor a session and formatWhenIdle is false, the
// old text stays. The idle form of address 0x1F is "001f".
void Breakpoint::setAddressText(const std::string* text, bool formatWhenIdle) {
    if (text) {
        addressText = *text;
    } else if (inSession()) {
        std::string formatted;
        if (Debugger::instance().formatAddress(address, formatted)) addressText = formatted;
    } else if (formatWhenIdle) {
        addressText = XuString::format("%04x", address);
    }
}

bool Breakpoint::moveToValidLine(const std::string& path, int32_t& line, uint32_t& addressOut) {
    addressOut = 0;
    uint32_t found = 0;
    // The test for a positive line comes first because the cast would turn a negative one into a
    // huge unsigned number.
    if (line > 0 && getAddressOfLine(static_cast<uint32_t>(line), path, found)) {
        addressOut = found;
        return true;
    }
    int count = 0;
    // The line count comes from whoever answers the editor query. Without an answer the end of the
    // file is unknown and no later line is tried.
    if (!broadcastQueryEditorLine(path, count)) return false;
    for (int32_t n = line + 1; n <= line + 2; ++n) {
        if (n >= count) return false;
        if (n > 0 && getAddressOfLine(static_cast<uint32_t>(n), path, found)) {
            if (inSession())
                postDebugger(XuString::format("Breakpoint moved from line [%d] to valid code line [%d] in file [%s].",
                                              line, n, path.c_str()),
                             3);
            addressOut = found;
            // line usually refers to the breakpoint's own lineNumber, so it is set before the
            // report for listeners to see the new position.
            line = n;
            notifyBreakpointsChanged(true);
            return true;
        }
    }
    // Neither of the two next lines has code: no address, and no message
    // unless the file ends there.
    return line + 3 < count;
}

bool Breakpoint::writeXml(std::string& out) const {
    out += "<breakpoint temporary=\"";
    out += temporary ? "true" : "false";
    out += "\" enabled=\"";
    out += enabled ? "true" : "false";
    out += "\" >\n";
    out += "<line-number>" + std::to_string(lineNumber) + "</line-number>\n";
    out += "<pathname>" + encodedText(pathName) + "</pathname>\n";
    // Written as a signed number: 0x80000000 becomes -2147483648, and the cast in readXml restores
    // the same bits.
    out += "<address>" + std::to_string(static_cast<int32_t>(address)) + "</address>\n";
    out += "<command>" + encodedText(command) + "</command>\n";
    out += "<preserve-type>" + std::to_string(preserveType) + "</preserve-type>\n";
    out += "</breakpoint>\n";
    return true;
}

// Both attributes are checked before a field is changed, so a failed read leaves the breakpoint as
// it was. Child elements may come in any order, unknown ones are skipped, and a missing one leaves
// its field unchanged.
bool Breakpoint::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::open(xml, "breakpoint", e)) return false;
    std::string value;
    if (!e.attribute("temporary", value)) return false;
    const bool isTemporary = XuString::equalsNoCase(value, "true");
    if (!e.attribute("enabled", value)) return false;
    temporary = isTemporary;
    enabled = XuString::equalsNoCase(value, "true");
    for (const XuXmlTextEntry& c : e.children) {
        if (projectxml::isText(c)) continue;
        const std::string raw = projectxml::child(xml, c);
        std::string text;
        const bool hasText = childText(raw, text);
        if (XuString::equalsNoCase(c.name, "line-number")) {
            // An element without text keeps the current line, whereas an empty address or
            // preserve-type element reads as 0.
            if (hasText) lineNumber = decimal(text);
            savedLineNumber = lineNumber;
        } else if (XuString::equalsNoCase(c.name, "pathname")) {
            pathName = text;
        } else if (XuString::equalsNoCase(c.name, "address")) {
            address = static_cast<uint32_t>(decimal(text));
        } else if (XuString::equalsNoCase(c.name, "command")) {
            command = text;
        } else if (XuString::equalsNoCase(c.name, "preserve-type")) {
            preserveType = decimal(text);
        }
    }
    return true;
}

// Splits "a.c|12|256|go|0|1|0" at its six bars: the path before the first, the preserve type after
// the last, and field(0) to field(4) between them, here "12", "256", "go", "0" and "1". All bars
// are located before a field is set, so a line with too few of them changes nothing.
bool Breakpoint::readLegacy(const std::string& line) {
    std::size_t bars[6];
    std::size_t from = 0;
    for (std::size_t& bar : bars) {
        bar = line.find('|', from);
        if (bar == std::string::npos) return false;
        from = bar + 1;
    }
    auto field = [&](int i) { return line.substr(bars[i] + 1, bars[i + 1] - bars[i] - 1); };
    std::string path = line.substr(0, bars[0]);
    XuPath::toSlashes(path);
    const std::string folder = activeProjectDirectory();
    std::string absolute;
    // Without an active project, or when the path cannot be made absolute, the path is kept as it
    // stands in the line.
    if (!folder.empty() && XuPath::makeAbsolute(path, folder, absolute)) path = absolute;
    pathName = path;
    lineNumber = savedLineNumber = decimal(field(0));
    address = static_cast<uint32_t>(decimal(field(1)));
    command = field(2);
    temporary = decimal(field(3)) == 1;
    enabled = decimal(field(4)) == 1;
    preserveType = decimal(line.substr(bars[5] + 1));
    active = false;
    valid = true;
    return true;
}

// Tries functions before other symbols, starting from the module of the path or, failing that, of
// the active document. The outputs are cleared only once something was found, because callers pass
// a breakpoint's own fields and keep them on failure.
bool resolveBreakpointSymbol(const std::string& symbol, std::string& pathName, int32_t& lineNumber, uint32_t& address) {
    if (symbol.empty()) return false;
    DebugModule* module = nullptr;
    if (!findModuleByPath(pathName, &module)) {
        module = nullptr;
        getModuleOfActiveDocument(&module);
    }
    DebugModule* byPath = nullptr;
    // A path that names a loaded module confines the search to it. The active document's module is
    // just a starting point, so then the search may go on to all modules.
    const bool searchAll = !findModuleByPath(pathName, &byPath);
    DebugSymbol* found = nullptr;
    DebugModule* where = module;
    if (!findFunctionInModule(symbol, &where, &found, searchAll)) {
        where = module;
        found = nullptr;
        if (!findSymbolInScope(symbol, &where, &found, searchAll) || !found) return false;
    }
    pathName.clear();
    lineNumber = 0;
    address = 0;
    if (found->value != 0 && found->value != 0xFFFFFFFFu) {
        address = found->value;
        std::string path;
        uint32_t line = 0;
        if (getSourceLineOfAddress(address, path, line)) {
            pathName = path;
            lineNumber = static_cast<int32_t>(line);
        }
        return true;
    }
    if (where && where->name) pathName = where->name;
    lineNumber = static_cast<int32_t>(found->firstLine);
    address = found->start;
    return true;
}
