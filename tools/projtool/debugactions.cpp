// projtool debug: the action table and the actions over the debug
// information of a project's executable.
#include "debugactions.h"

#include <cstdlib>
#include <ostream>
#include <set>

#include "configuration.h"
#include "debugger.h"
#include "debuginfo.h"
#include "headlesslistener.h"
#include "project.h"
#include "session.h"
#include "xupath.h"
#include "xustring.h"

namespace projtool {

namespace {

// What the actions of one run share.
class DebugRun {
public:
    DebugRun(Project* project, std::ostream& out) : project(project), out(out), m_readers(Readers::acquire()) {}
    ~DebugRun() {
        // The debugger and its model go before the session's configuration.
        Debugger::destroyInstance();
        m_readers->clearLoadState();
        freeDebugInformation();
        Readers::release();
    }
    DebugRun(const DebugRun&) = delete;
    DebugRun& operator=(const DebugRun&) = delete;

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
    // Reads the executable's debug information on first need; false when
    // the project names no executable or it cannot be read.
    bool debugInformation() {
        if (!m_loadTried) {
            m_loadTried = true;
            const std::string executable = executableName();
            if (!executable.empty() && m_readers->setExecutable(executable)) {
                m_readers->loadDebugInformation();
                m_loaded = XuFile::exists(executable);
            }
        }
        return m_loaded;
    }

    Project* project;
    std::ostream& out;
    HeadlessDebuggerListener ui;

private:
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
    bool m_loadTried = false;
    bool m_loaded = false;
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
    if (getAddressOfLine(line, run.pathOf(file), address))
        run.out << operands[0] << " " << run.addressText(address) << std::endl;
    else
        run.out << operands[0] << " no code" << std::endl;
    return true;
}

bool actAddr(DebugRun& run, const std::vector<std::string>& operands) {
    if (!run.debugInformation()) return false;
    uint32_t address = 0;
    int space = -1;
    if (!Debugger::instance().parseAddressText(operands[0], address, space)) {
        run.out << operands[0] << " invalid" << std::endl;
        return true;
    }
    std::string path;
    uint32_t line = 0;
    if (getSourceLineOfAddress(spaceBitsOfSpace(space) | address, path, line))
        run.out << operands[0] << " " << path << ":" << line << std::endl;
    else
        run.out << operands[0] << " no line" << std::endl;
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
    if (symbolAddress(operands[0], address))
        run.out << operands[0] << " " << run.addressText(address) << std::endl;
    else
        run.out << operands[0] << " undefined" << std::endl;
    return true;
}

bool actCodeLines(DebugRun& run, const std::vector<std::string>& operands) {
    if (!run.debugInformation()) return false;
    std::set<int> lines;
    if (!Readers::getCodeLines(run.pathOf(operands[0]), lines)) {
        run.out << operands[0] << ": no module" << std::endl;
        return true;
    }
    run.out << operands[0] << ":";
    for (int line : lines) run.out << " " << line;
    run.out << std::endl;
    return true;
}

struct DebugAction {
    const char* name;
    std::size_t operands;
    bool (*run)(DebugRun&, const std::vector<std::string>&);
};

const DebugAction kActions[] = {
    {"line", 1, actLine},
    {"addr", 1, actAddr},
    {"symbol", 1, actSymbol},
    {"codelines", 1, actCodeLines},
};

const DebugAction* findAction(const std::string& name) {
    for (const DebugAction& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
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
        if (i + action->operands >= args.size()) {
            out << action->name << ": failed" << std::endl;
            return false;
        }
        i += 1 + action->operands;
    }
    Project* project = session.open(args[1]);
    if (!project) return false;
    DebugRun run(project, out);
    for (std::size_t i = 2; i < args.size();) {
        const DebugAction* action = findAction(args[i]);
        const std::vector<std::string> operands(args.begin() + static_cast<long>(i) + 1,
                                                args.begin() + static_cast<long>(i + 1 + action->operands));
        if (!action->run(run, operands)) {
            out << action->name << ": failed" << std::endl;
            return false;
        }
        i += 1 + action->operands;
    }
    return true;
}

}  // namespace projtool
