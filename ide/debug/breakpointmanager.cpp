// The breakpoint manager, its command functions and the installation of the
// breakpoint list into the project model.
#include "breakpointmanager.h"

#include <atomic>

#include "guilistener.h"
#include "projectxml.h"
#include "watchelement.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Stores the breakpoints by number and carries out the commands that add, find, change, list and
// remove them. A command function holds a reference on the manager while it runs and works through
// the manager's operations, which guard the set with one mutex. Changes are reported through
// notifyBreakpointsChanged, which comes back to the manager to broadcast them and, if asked, to
// mark the list modified. Operations call each other with the mutex held, as readXml does with
// removeAll and addBreakpoint, so its holder must be able to take it again.
std::atomic<int>& numberCounter() {
    static std::atomic<int> counter{0};
    return counter;
}

// One reference on the manager for the length of a command.
class ManagerRef {
public:
    ManagerRef() : m_manager(BreakpointManager::acquire()) {}
    ~ManagerRef() { BreakpointManager::release(); }
    // A copy would release the same reference a second time.
    ManagerRef(const ManagerRef&) = delete;
    ManagerRef& operator=(const ManagerRef&) = delete;
    BreakpointManager* operator->() const { return m_manager; }

private:
    BreakpointManager* m_manager;
};

// Keeps the low 16 bits as the breakpoint number, so 65539 (0x10003) selects breakpoint 3.
int low16(int number) { return number & 0xFFFF; }

XIBreakpointList* acquireList() { return BreakpointManager::acquire(); }
void releaseList() { BreakpointManager::release(); }

}  // namespace

BreakpointManager::~BreakpointManager() {
    XuMutexLock lock(&m_mutex);
    // Each breakpoint takes itself out of the target as it goes.
    m_breakpoints.clear();
}

// The first number is 1. The counter only goes up and is static, so a removed breakpoint's number
// is not handed out again, even by a manager created later.
int BreakpointManager::nextNumber() { return ++numberCounter(); }

int BreakpointManager::addBreakpoint(const Breakpoint& breakpoint) {
    XuMutexLock lock(&m_mutex);
    const int number = nextNumber();
    // The stored object is a copy, and copies start out inactive. Activation therefore has to run
    // on the stored one; the caller's object never owns the target's entry.
    Breakpoint* stored = (m_breakpoints[number] = std::make_unique<Breakpoint>(breakpoint)).get();
    stored->activate();
    notifyBreakpointsChanged(true);
    return number;
}

bool BreakpointManager::removeBreakpoint(int number, bool notify) {
    XuMutexLock lock(&m_mutex);
    auto it = m_breakpoints.find(number);
    if (it == m_breakpoints.end()) return false;
    // Taken out of the map before it is destroyed, so that a lookup made while it leaves the
    // target no longer finds it.
    std::unique_ptr<Breakpoint> dying = std::move(it->second);
    m_breakpoints.erase(it);
    dying.reset();
    if (notify) notifyBreakpointsChanged(true);
    return true;
}

bool BreakpointManager::removeMatching(const Breakpoint& breakpoint, bool notify) {
    XuMutexLock lock(&m_mutex);
    // Removes only the first equal breakpoint. The loop has to end with the removal, since erasing
    // the entry invalidates the iterator it stands on.
    for (auto& [number, b] : m_breakpoints)
        if (*b == breakpoint) return removeBreakpoint(number, notify);
    return false;
}

// Sends a single report for the whole set, and sends it even when the set was already empty.
void BreakpointManager::removeAll() {
    XuMutexLock lock(&m_mutex);
    m_breakpoints.clear();
    notifyBreakpointsChanged(true);
}

// The manager keeps ownership, and the lock ends with this call. The pointer is good only until
// that breakpoint is removed, so look the number up again after anything that may notify
// listeners.
Breakpoint* BreakpointManager::getBreakpoint(int number) {
    XuMutexLock lock(&m_mutex);
    auto it = m_breakpoints.find(number);
    return it == m_breakpoints.end() ? nullptr : it->second.get();
}

Breakpoint* BreakpointManager::findAtLine(const std::string& path, int32_t line) {
    XuMutexLock lock(&m_mutex);
    for (auto& [number, b] : m_breakpoints)
        if (b->lineNumber == line && XuPath::isSameFile(b->pathName, path)) return b.get();
    return nullptr;
}

Breakpoint* BreakpointManager::findByAddress(uint32_t address) {
    XuMutexLock lock(&m_mutex);
    for (auto& [number, b] : m_breakpoints)
        if (b->address == address) return b.get();
    return nullptr;
}

// An empty file matches a breakpoint in any file. Otherwise the path must be equal as text, unlike
// findAtLine, which asks whether both name the same file.
Breakpoint* BreakpointManager::findBySymbol(const std::string& symbol, const std::string& file) {
    XuMutexLock lock(&m_mutex);
    for (auto& [number, b] : m_breakpoints)
        if (b->symbol == symbol && (file.empty() || b->pathName == file)) return b.get();
    return nullptr;
}

// Returns a snapshot, so callers can loop over it while breakpoints come and go, provided they
// look each number up again.
std::vector<int> BreakpointManager::getAll() {
    XuMutexLock lock(&m_mutex);
    std::vector<int> numbers;
    numbers.reserve(m_breakpoints.size());
    for (auto& entry : m_breakpoints) numbers.push_back(entry.first);
    return numbers;
}

void BreakpointManager::activateAll() {
    XuMutexLock lock(&m_mutex);
    // By number, and by what is there at each step: an activation may
    // report a change whose listeners change the set.
    for (int number : getAll())
        if (Breakpoint* b = getBreakpoint(number)) b->activate();
    // Entering breakpoints in the target does not by itself mark the list modified, though a
    // breakpoint moved to another line has already reported that with true.
    notifyBreakpointsChanged(false);
}

void BreakpointManager::deactivateAll() {
    XuMutexLock lock(&m_mutex);
    // Walks the map directly, which activateAll avoids, because deactivate sends no change report.
    for (auto& entry : m_breakpoints) entry.second->deactivate();
    notifyBreakpointsChanged(false);
}

// Pairs with restoreLineNumbers: this remembers the current lines of one file's breakpoints, and
// the other puts them back. Neither touches the target.
void BreakpointManager::saveLineNumbers(const std::string& path) {
    XuMutexLock lock(&m_mutex);
    for (auto& entry : m_breakpoints)
        if (XuPath::isSameFile(entry.second->pathName, path)) entry.second->savedLineNumber = entry.second->lineNumber;
}

void BreakpointManager::restoreLineNumbers(const std::string& path) {
    XuMutexLock lock(&m_mutex);
    for (auto& entry : m_breakpoints)
        if (XuPath::isSameFile(entry.second->pathName, path)) entry.second->lineNumber = entry.second->savedLineNumber;
}

// Appends to the vector without clearing it, so a caller can gather several files in one.
void BreakpointManager::getNumbersInFile(const std::string& path, std::vector<int>& numbers) {
    XuMutexLock lock(&m_mutex);
    for (auto& entry : m_breakpoints)
        if (XuPath::isSameFile(entry.second->pathName, path)) numbers.push_back(entry.first);
}

void BreakpointManager::listBreakpoints() {
    XuMutexLock lock(&m_mutex);
    CoreRef core;
    for (int number : getAll()) {
        Breakpoint* b = getBreakpoint(number);
        if (!b) continue;
        // Brings the entry up to date before it is printed: the line may move, the address text is
        // made, and a breakpoint the target refuses is listed as disabled.
        b->activate();
        // The formats add "abled" to this, giving "Enabled" or "Disabled".
        const char* state = b->enabled ? "En" : "Dis";
        std::string line;
        if (b->preserveType == Breakpoint::kSourceLine)
            line = XuString::format("[%03d] File:\"%s\"  Line:%2d  %sabled", number, b->pathName.c_str(), b->lineNumber,
                                    state);
        else if (b->preserveType == Breakpoint::kAddress)
            line = !b->addressText.empty()
                       ? XuString::format("[%03d] Address:%s  %sabled", number, b->addressText.c_str(), state)
                       : XuString::format("[%03d] Address:%04d  %sabled", number, static_cast<int>(b->address), state);
        else
            line = XuString::format("[%03d] File:\"%s\"  Symbol:%s  %sabled", number, b->pathName.c_str(),
                                    b->symbol.c_str(), state);
        core->getOutputBroker()->postLine("Command", line, 1);
    }
}

bool BreakpointManager::writeXml(std::string& out) const {
    XuMutexLock lock(&m_mutex);
    out += "<breakpoints>\n";
    for (const auto& entry : m_breakpoints)
        if (!entry.second->writeXml(out)) return false;
    out += "</breakpoints>\n";
    return true;
}

bool BreakpointManager::readXml(const std::string& xml, const std::string&, const std::string&) {
    XuMutexLock lock(&m_mutex);
    // Reading replaces the list, and the old one goes before the text is checked. Text that is not
    // a breakpoints element leaves the list empty, and a bad breakpoint element keeps those added
    // before it.
    removeAll();
    projectxml::Element e;
    if (!projectxml::open(xml, "breakpoints", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (projectxml::isText(c) || !XuString::equalsNoCase(c.name, "breakpoint")) continue;
        Breakpoint b;
        if (!b.readXml(projectxml::child(xml, c))) return false;
        // Assigns a new number, as the stored form holds none, and activates the breakpoint at
        // once if a session is running.
        addBreakpoint(b);
    }
    return true;
}

bool BreakpointManager::addLegacyBreakpoint(const std::string& line) {
    Breakpoint b;
    if (!b.readLegacy(line)) return false;
    addBreakpoint(b);
    return true;
}

bool BreakpointManager::isModified() const {
    XuMutexLock lock(&m_mutex);
    return m_modified;
}

void BreakpointManager::setModified(bool modified) {
    XuMutexLock lock(&m_mutex);
    m_modified = modified;
}

void BreakpointManager::onChanged(bool setModifiedFlag) {
    XuMutexLock lock(&m_mutex);
    // Listeners run with the mutex held. They may call back into the manager on this thread, but
    // one that waits for another thread needing the manager would hang.
    broadcastBreakpointsChanged();
    if (setModifiedFlag) m_modified = true;
}

void registerDebuggerParts() {
    XBreakpointListAccess access;
    access.acquire = acquireList;
    access.release = releaseList;
    setBreakpointListAccess(access);
    registerWatchElements();
}

// Takes its own reference, so a breakpoint can report a change without knowing its manager, even
// one that is not stored.
void notifyBreakpointsChanged(bool setModified) {
    ManagerRef manager;
    manager->onChanged(setModified);
}

bool deleteBreakpoint(int number) {
    ManagerRef manager;
    return manager->removeBreakpoint(low16(number), true);
}

bool deleteBreakpointAtLine(int32_t line, const std::string& path) {
    ManagerRef manager;
    Breakpoint* found = manager->findAtLine(path, line);
    if (!found) return false;
    // The copy serves as a search key that outlives the stored object. It is inactive, so its own
    // end does not touch the target.
    const Breakpoint copy(*found);
    return manager->removeMatching(copy, true);
}

bool deleteBreakpointAtSymbol(const std::string& symbol, const std::string* file) {
    ManagerRef manager;
    Breakpoint* found = manager->findBySymbol(symbol, file ? *file : std::string());
    if (!found) return false;
    const Breakpoint copy(*found);
    return manager->removeMatching(copy, true);
}

// False means either that the number is unknown or that the target did not take the breakpoint.
bool enableBreakpoint(int number) {
    ManagerRef manager;
    Breakpoint* b = manager->getBreakpoint(low16(number));
    return b && b->enable();
}

void enableAllBreakpoints() {
    ManagerRef manager;
    // Enabling notifies listeners, which may remove breakpoints, hence the number snapshot and the
    // fresh lookup at each step.
    for (int number : manager->getAll())
        if (Breakpoint* b = manager->getBreakpoint(number)) b->enable();
}

// Returns the resulting enabled state, which is false whether or not the number exists.
bool disableBreakpoint(int number) {
    ManagerRef manager;
    if (Breakpoint* b = manager->getBreakpoint(low16(number))) b->disable();
    return false;
}

void disableAllBreakpoints() {
    ManagerRef manager;
    for (int number : manager->getAll())
        if (Breakpoint* b = manager->getBreakpoint(number)) b->disable();
}

void clearAllBreakpoints() {
    ManagerRef manager;
    manager->removeAll();
}

void showBreakpointList() {
    ManagerRef manager;
    manager->listBreakpoints();
}

// With removeWhenPresent a second call for the same address removes the breakpoint, so the command
// works as a toggle. Without it an existing breakpoint stays as it is, and the new condition,
// command and pass count are ignored. The result is 1 in each case.
int setBreakpointAtAddress(uint32_t address, int temporary, int passCount, const std::string* condition,
                           const std::string* command, bool removeWhenPresent) {
    ManagerRef manager;
    Breakpoint* found = manager->findByAddress(address);
    if (!found) {
        Breakpoint b(address);
        b.temporary = temporary != 0;
        b.passCount = passCount;
        if (condition) b.condition = *condition;
        if (command) b.setCommand(*command);
        manager->addBreakpoint(b);
    } else if (removeWhenPresent) {
        const Breakpoint copy(*found);
        manager->removeMatching(copy, true);
    }
    return 1;
}

int setBreakpointAtSymbol(const std::string* symbol, const std::string* file, int temporary, int passCount,
                          const std::string* condition, const std::string* command, bool removeWhenPresent) {
    if (!symbol || symbol->empty()) return 0;
    ManagerRef manager;
    const std::string fileText = file ? *file : std::string();
    Breakpoint* found = manager->findBySymbol(*symbol, fileText);
    if (!found) {
        Breakpoint b(*symbol, fileText);
        // An unresolved symbol stores nothing and still returns 1; 0 is kept for a missing or
        // empty name.
        if (!b.valid) return 1;
        b.temporary = temporary != 0;
        b.passCount = passCount;
        if (condition) b.condition = *condition;
        if (command) b.setCommand(*command);
        manager->addBreakpoint(b);
    } else if (removeWhenPresent) {
        const Breakpoint copy(*found);
        manager->removeMatching(copy, true);
    }
    return 1;
}
