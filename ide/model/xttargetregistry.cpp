// The target registry: scanning, loading, the current target and following
// the CPU registry.
#include "xttargetregistry.h"

#include <algorithm>

#include "files.h"
#include "model_services.h"
#include "registry_entries.h"
#include "xtxml.h"
#include "xustring.h"

namespace {
// Keeps the known targets in a map keyed by upper-cased name and tracks which one is current. A
// scan of the family group's search folders fills the entries from a few elements peeked out of
// each file, and a target is loaded only when it is first asked for. The registry listens to the
// CPU registry: a new family group triggers a rescan, and a CPU change can clear the current
// target. Its own listeners are told of both kinds of change while m_mutex is held, so they must
// not wait for another thread that needs the registry. The mutex is taken again in nested calls
// and has to be re-entrant.
std::string keyOf(const std::string& name) { return XuString::upperCopy(name); }
}  // namespace

// Cuts the name at the connection suffix wherever it stands, dropping what follows too: "Kit -
// USB" and "Kit - Sablo_7" both give "Kit". Suffixes are tried in list order, and a name without
// one comes back whole.
std::string targetBaseName(const std::string& name) {
    for (const char* suffix : {" - Ethernet", " - USB", " - Serial", " - Sablo_", " - Ruvo_"}) {
        std::size_t at = name.find(suffix);
        if (at != std::string::npos) return XuString::left(name, at);
    }
    return name;
}

XtTargetRegistry::XtTargetRegistry(XCpuRegistry* cpuRegistry) : m_cpuRegistry(cpuRegistry) {
    XuMutexLock lock(&m_mutex);
    // The scan started by initialise can already lead to calls into the CPU registry, so the
    // listener is in place before it.
    if (m_cpuRegistry) m_cpuRegistry->addListener(this);
    initialise(true);
}

XtTargetRegistry::~XtTargetRegistry() {
    XuMutexLock lock(&m_mutex);
    if (m_cpuRegistry) m_cpuRegistry->removeListener(this);
    // Passing false skips saveAll, so changes that must be kept have to be saved before the
    // registry goes away.
    clear(false);
}

bool XtTargetRegistry::initialise(bool saveFirst) {
    XuMutexLock lock(&m_mutex);
    clear(saveFirst);
    m_directory.allFamilies = false;
    // On the first run m_initialised is still false, which lets familyGroupChanged scan even if
    // the group equals the stored one.
    if (m_cpuRegistry) familyGroupChanged(m_cpuRegistry->getActiveFamily());
    m_initialised = true;
    return true;
}

bool XtTargetRegistry::clear(bool saveFirst) {
    XuMutexLock lock(&m_mutex);
    if (saveFirst) saveAll(false);
    m_entries.clear();
    return true;
}

bool XtTargetRegistry::rescan() {
    XuMutexLock lock(&m_mutex);
    // Loaded targets are saved before the entries are brought in line with the files, so the scan
    // reads their current values.
    saveAll(false);
    std::vector<std::string> folders;
    m_directory.getPathsOf(m_familyGroup, folders);
    rescanRegistryEntries(m_entries, &Entry::target, folders, kTargetFileExtension, modelpath::baseNameOf,
                          [](const std::string& path, Entry& e) {
                              // These values are peeked from the file without building a target,
                              // which keeps scanning cheap.
                              std::string cpu, families, match;
                              bool hasCpu = XuXml::peekElementText(path, "cpu", cpu);
                              bool hasFamilies = XuXml::peekElementText(path, "cpuFamilyList", families);
                              XuXml::peekElementText(path, "cpuMatch", match);
                              // A file naming neither a CPU nor a family list is not accepted as a
                              // target.
                              if (!hasCpu && !hasFamilies) return false;
                              // Blanks around a value, as a target written
                              // on several lines has them, are no part of
                              // it: the target itself reads it so.
                              e.cpuName = XuString::trimmed(cpu, " \t\n\r");
                              // Commas, semicolons and colons all separate families, so "A,B;C"
                              // gives three. Blanks around them stay in the list and are trimmed
                              // when servesFamily compares.
                              XuString::tokenize(families, e.familyList, ",;:");
                              // A missing cpuMatch element leaves the text empty and so counts as
                              // false.
                              e.cpuMatch = XuString::equalsNoCase(XuString::trimmed(match, " \t\n\r"), "true");
                              return true;
                          });
    notifyTargetsChanged();
    // The current target's file may have vanished, or the new folders may not contain it.
    if (!m_currentName.empty() && !hasTarget(m_currentName)) setCurrentTarget("");
    return true;
}

bool XtTargetRegistry::hasTarget(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    return m_entries.count(keyOf(name)) != 0;
}

// Returns the loaded target, loading it on first use. The registry keeps ownership, so the pointer
// is good only while the entry keeps that target; a rescan, a reload or a deletion can end it.
XtTarget* XtTargetRegistry::getTarget(const std::string& name) {
    if (name.empty()) return nullptr;
    XuMutexLock lock(&m_mutex);
    auto it = m_entries.find(keyOf(name));
    if (it != m_entries.end()) {
        // Asking for the CPU may switch the family group, and this registry
        // rescans its folders when it hears of that: the entry must be looked
        // up again afterwards.
        std::string cpuName = it->second.cpuName;
        // An unknown CPU ends the request without a message and before the file is opened.
        if (!m_cpuRegistry || m_cpuRegistry->getCpu(cpuName) == nullptr) return nullptr;
        it = m_entries.find(keyOf(name));
    }
    if (it != m_entries.end()) {
        Entry& e = it->second;
        // The name becomes part of a path, so one that is not a plain file name is never opened.
        if (!e.target && isValidFileName(name)) {
            std::string folder = e.folder.empty() ? getDefaultTargetDirectory() : e.folder;
            // The name as the caller wrote it, or the file in its own letter case.
            auto target = std::make_unique<XtTarget>(modelpath::resolve(folder, name + kTargetFileExtension));
            // An invalid target is discarded but its entry stays, so a later call tries the file
            // again.
            if (target->isValid()) e.target = std::move(target);
        }
        if (e.target) return e.target.get();
    }
    postMessage("Could not open the target file for the target " + name +
                "  The target file is corrupt, missing, or not accessible.");
    // A current target that cannot be opened is given up. The flag keeps a failure that happens
    // during the clearing from starting a second one.
    if (XuString::equalsNoCase(name, m_currentName) && !m_clearingCurrent) {
        m_clearingCurrent = true;
        setCurrentTarget("");
        m_clearingCurrent = false;
    }
    return nullptr;
}

bool XtTargetRegistry::getTargetDirectory(const std::string& name, std::string& folder) {
    XuMutexLock lock(&m_mutex);
    auto it = m_entries.find(keyOf(name));
    folder = it == m_entries.end() ? std::string() : it->second.folder;
    return !folder.empty();
}

// The target's own family list decides first. Only a non-strict query goes on to ask whether the
// target's CPU is among the CPUs of that family.
bool XtTargetRegistry::servesFamily(const Entry& e, const std::string& family, bool strict) {
    for (const auto& f : e.familyList)
        if (XuString::equalsNoCase(XuString::trimmed(f, "\n \t"), family)) return true;
    if (strict || !m_cpuRegistry) return false;
    std::vector<std::string> cpus;
    m_cpuRegistry->getCpus(family, cpus);
    return std::any_of(cpus.begin(), cpus.end(),
                       [&](const std::string& c) { return XuString::equalsNoCase(c, e.cpuName); });
}

bool XtTargetRegistry::getTargetNames(const std::string& cpuName, const std::string& familyName,
                                      std::vector<std::string>& out) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    if (m_entries.empty()) return false;
    int family = m_cpuRegistry ? m_cpuRegistry->getFamilyNumber() : 99;
    // Family numbers 0, 2 and 4 allow the lookup through the CPU. Without a CPU registry the
    // number is 99, which makes the query strict.
    bool strict = !(family == 0 || family == 2 || family == 4);
    // With both filters empty every entry is listed. An entry with cpuMatch goes by its CPU alone,
    // so a matching family does not help it; another entry needs only one of the two to match.
    for (const auto& [key, e] : m_entries) {
        bool listed = false;
        if (cpuName.empty() && familyName.empty()) listed = true;
        else if (e.cpuMatch) listed = XuString::equalsNoCase(cpuName, e.cpuName);
        else
            listed = (!cpuName.empty() && XuString::equalsNoCase(cpuName, e.cpuName)) ||
                     (!familyName.empty() && servesFamily(e, familyName, strict));
        if (listed) out.push_back(e.name);
    }
    return !out.empty();
}

bool XtTargetRegistry::isTargetListed(const std::string& name, const std::string& cpuName,
                                      const std::string& familyName) {
    std::vector<std::string> names;
    getTargetNames(cpuName, familyName, names);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return XuString::equalsNoCase(n, name); });
}

// Maps each listed target's name, in its original letter case, to its folder.
bool XtTargetRegistry::getTargetNameMap(const std::string& cpuName, const std::string& familyName,
                                        std::map<std::string, std::string>& out) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    std::vector<std::string> names;
    getTargetNames(cpuName, familyName, names);
    for (const auto& n : names) {
        auto it = m_entries.find(keyOf(n));
        if (it != m_entries.end() && !it->second.name.empty()) out[it->second.name] = it->second.folder;
    }
    return !out.empty();
}

std::string XtTargetRegistry::getCurrentTargetName() {
    XuMutexLock lock(&m_mutex);
    return m_currentName;
}

XtTarget* XtTargetRegistry::getCurrentTarget() {
    XuMutexLock lock(&m_mutex);
    if (m_currentName.empty()) return nullptr;
    auto it = m_entries.find(keyOf(m_currentName));
    if (it == m_entries.end()) return nullptr;
    // Loading can fail, and getTarget then may also clear the current target.
    return it->second.target ? it->second.target.get() : getTarget(m_currentName);
}

bool XtTargetRegistry::setCurrentTarget(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    // Choosing the current target again, in whatever letter case, neither drops its link nor tells
    // the listeners.
    if (XuString::compareNoCase(name, m_currentName) == 0) return true;
    // The former target's link is closed while its name still leads to its entry.
    releaseCurrentTarget();
    if (name.empty()) {
        m_currentName.clear();
        notifyCurrentTargetCleared();
        return true;
    }
    // Read before getTarget, which can itself switch the family group while looking up the CPU.
    std::string active = m_cpuRegistry ? m_cpuRegistry->getActiveFamily() : std::string();
    std::string use = name;
    if (!hasTarget(use)) {
        // A name with a connection suffix may belong to a target stored under the plain name, so
        // "Kit - USB" is tried again as "Kit".
        use = targetBaseName(name);
        if (!hasTarget(use)) {
            postMessage("Could not load information for the target " + name + ".  Please select a different target.");
            return false;
        }
    }
    XtTarget* target = getTarget(use);
    if (target == nullptr) return true;
    std::string group;
    target->getStringValue(XVAL_CPU_FAMILY_GROUP, group);
    // Set before the group switch, because that can call back into familyGroupChanged, whose
    // rescan checks the current name. The target pointer is not used after the switch, as the
    // rescan may replace entries.
    m_currentName = use;
    if (m_cpuRegistry && !XuString::equalsNoCase(group, active)) m_cpuRegistry->setCurrentFamilyGroup(group);
    notifyCurrentTargetChanged(use);
    return true;
}

bool XtTargetRegistry::releaseCurrentTarget() {
    XuMutexLock lock(&m_mutex);
    if (m_currentName.empty()) return true;
    auto it = m_entries.find(keyOf(m_currentName));
    // Uses the target only if it is already loaded; loading one just to release it would be
    // pointless, as no session could be open on it.
    XtTarget* target = it != m_entries.end() ? it->second.target.get() : nullptr;
    if (target) {
        if (target->getComm().isConnected()) target->getComm().disconnect();
        target->getComm().bindTarget(target);
    }
    return true;
}

bool XtTargetRegistry::addSearchPath(const std::string& folder, const std::string& familyGroup, bool append,
                                     bool isDefault) {
    XuMutexLock lock(&m_mutex);
    // Saved while the old search folders still apply, before the entries are rebuilt for the new
    // ones.
    saveAll(false);
    if (!m_directory.add(folder, familyGroup, append, isDefault)) return false;
    rescan();
    return true;
}

bool XtTargetRegistry::removeSearchPath(const std::string& folder) {
    XuMutexLock lock(&m_mutex);
    saveAll(false);
    // Only a folder that was really removed causes a rescan, yet the call returns true either way.
    if (m_directory.remove(folder, true)) rescan();
    return true;
}

bool XtTargetRegistry::getSearchPaths(std::vector<std::string>& out, const std::string& familyGroup) {
    XuMutexLock lock(&m_mutex);
    return familyGroup.empty() ? m_directory.getPaths(out) : m_directory.getPathsOf(familyGroup, out);
}

bool XtTargetRegistry::getSearchPathsFiltered(std::vector<std::string>& out, bool nonDefault,
                                              const std::string& familyGroup) {
    XuMutexLock lock(&m_mutex);
    // The directory's flag has the opposite sense: nonDefault false asks it for the default
    // folders.
    return m_directory.getPathsFiltered(familyGroup, !nonDefault, out);
}

// Gives an empty string until the registry is initialised, and also when the current group's
// folders cannot be had.
std::string XtTargetRegistry::getDefaultTargetDirectory() {
    std::vector<std::string> paths;
    if (!m_initialised || !m_directory.getPathsOf(m_familyGroup, paths)) return std::string();
    return m_directory.getFirstDefault();
}

void XtTargetRegistry::saveAll(bool force) {
    XuMutexLock lock(&m_mutex);
    // The installation's targets are read-only: whatever reading copied into
    // them stays in memory (a change goes into a copy elsewhere).
    for (auto& [key, e] : m_entries)
        if (e.target && !isInstalledTarget(*e.target)) e.target->save(force);
}

// A new target has no file yet, so it does not count as installed whatever its intended folder.
bool XtTargetRegistry::isInstalledTarget(const XtTarget& target) {
    return !target.isNew() && modelpath::isInstalledTargetFolder(modelpath::directoryOf(target.getFilePath()));
}

bool XtTargetRegistry::reloadAll(bool force) {
    XuMutexLock lock(&m_mutex);
    reloadRegistryEntries(
        m_entries, &Entry::target, &XtTarget::isChanged, force,
        [](const std::string& path) { return std::make_unique<XtTarget>(path); },
        [](const std::string& key) { postMessage("Could not load information for the target " + key); });
    // The rescan also tells the listeners and clears the current target if its entry is gone.
    return rescan();
}

bool XtTargetRegistry::addListener(XtITargetRegistryListener* listener) {
    XuMutexLock lock(&m_mutex);
    return m_listeners.add(listener);
}

void XtTargetRegistry::removeListener(XtITargetRegistryListener* listener) { m_listeners.remove(listener); }

void XtTargetRegistry::cpuChanged(const std::string& cpuName, const std::string& familyName) {
    XuMutexLock lock(&m_mutex);
    XtTarget* current = getCurrentTarget();
    if (current == nullptr) return;
    std::string cpu;
    current->getStringValue(XVAL_CPU, cpu);
    // The current target survives if it uses the new CPU or would be listed for that CPU and
    // family. Otherwise it no longer fits the selection and is cleared.
    if (XuString::equalsNoCase(cpu, cpuName) || isTargetListed(m_currentName, cpuName, familyName)) return;
    setCurrentTarget("");
}

void XtTargetRegistry::familyGroupChanged(const std::string& group) {
    if (group.empty()) return;
    // The same group is skipped only once initialised; otherwise the very first scan could be
    // missed.
    if (group == m_familyGroup && m_initialised) return;
    XuMutexLock lock(&m_mutex);
    // Stored before the rescan, which takes its folders from this group.
    m_familyGroup = group;
    rescan();
    m_initialised = true;
}

void XtTargetRegistry::notifyCurrentTargetChanged(const std::string& name) {
    m_listeners.tellAll([&](auto* l) {
        if (name.empty()) l->currentTargetCleared();
        else l->currentTargetChanged(name);
    });
}

void XtTargetRegistry::notifyCurrentTargetCleared() {
    m_listeners.tellAll([&](auto* l) { l->currentTargetCleared(); });
}

void XtTargetRegistry::notifyTargetsChanged() {
    m_listeners.tellAll([&](auto* l) { l->targetsChanged(); });
}

void XtTargetRegistry::postMessage(const std::string& text) {
    XModelServices::get().post("Notice", kOutputError, text + "\r\n");
}
