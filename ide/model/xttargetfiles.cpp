// Target file operations of the target registry: create, copy, move, import
// and delete targets and their files.
#include <fstream>

#include "files.h"
#include "model_services.h"
#include "xtconverter.h"
#include "xttargetregistry.h"
#include "xustring.h"

// Creates, copies, moves and deletes targets while keeping the registry's entries in step with the
// files on disk. The create variants check their arguments and meet in one common routine, which
// builds the target and either registers it or parks it outside the map. Copying under a new name
// goes through that routine, whereas copying under the same name works on the target file. Entries
// are keyed by the upper-cased name, and m_mutex is taken again in nested calls, so it has to be
// re-entrant.
XtTarget* XtTargetRegistry::createTarget(const std::string& name, const std::string& cpuName, bool replace) {
    if (name.empty() || cpuName.empty()) return nullptr;
    return createCommon(name, cpuName, getDefaultTargetDirectory(), nullptr, replace, true, false);
}

XtTarget* XtTargetRegistry::createTargetIn(const std::string& name, const std::string& cpuName,
                                           const std::string& folder, bool replace) {
    if (name.empty() || cpuName.empty() || folder.empty()) return nullptr;
    return createCommon(name, cpuName, folder, nullptr, replace, true, false);
}

// An empty CPU name is not refused here; it reaches the CPU lookup in createCommon.
XtTarget* XtTargetRegistry::createTargetLike(const std::string& name, const std::string& cpuName, XtTarget* source,
                                             bool replace) {
    if (name.empty() || source == nullptr) return nullptr;
    return createCommon(name, cpuName, getDefaultTargetDirectory(), source, replace, true, true);
}

XtTarget* XtTargetRegistry::createTargetCopyIn(const std::string& name, const std::string& cpuName,
                                               const std::string& folder, XtTarget* source, bool replace,
                                               bool registerIt) {
    if (name.empty() || cpuName.empty() || folder.empty() || source == nullptr) return nullptr;
    return createCommon(name, cpuName, folder, source, replace, registerIt, true);
}

XtTarget* XtTargetRegistry::createCommon(const std::string& name, const std::string& cpuName, const std::string& folder,
                                         XtTarget* source, bool replace, bool registerIt, bool copy) {
    XuMutexLock lock(&m_mutex);
    // The name becomes a file name: separators and "." / ".." would put the
    // file somewhere else.
    if (!isValidFileName(name)) {
        postMessage("Invalid name specified for target " + name);
        return nullptr;
    }
    XCpu* cpu = m_cpuRegistry ? m_cpuRegistry->getCpu(cpuName) : nullptr;
    if (cpu == nullptr) {
        postMessage("Attempt to create a target with unknown CPU " + cpuName);
        return nullptr;
    }
    // Searched only after getCpu, because asking for a CPU can switch the family group and make
    // this registry rescan, which could invalidate an earlier iterator.
    auto it = m_entries.find(XuString::upperCopy(name));
    // Only a registered target of the same name in the same folder is a duplicate. A copy that
    // will not be registered skips this test.
    if (it != m_entries.end() && registerIt && modelpath::isSameFile(it->second.folder, folder)) {
        if (!replace) {
            postMessage("Attempt to create a duplicate target with the same name " + name);
            return nullptr;
        }
        // Erasing the entry destroys its target, so pending changes are saved first, except for an
        // installed target, whose file is not written.
        if (it->second.target && !isInstalledTarget(*it->second.target)) it->second.target->save(false);
        m_entries.erase(it);
    }
    std::unique_ptr<XtTarget> target =
        copy ? XtTarget::createLike(name, cpuName, folder, source) : XtTarget::createNew(name, folder, cpu);
    // Taken before ownership moves on, since the unique_ptr is empty afterwards.
    XtTarget* raw = target.get();
    if (!registerIt) {
        // There is one slot for such a target: the next unregistered creation replaces it, so the
        // caller must finish with the returned pointer before then.
        m_unregistered = std::move(target);
        return raw;
    }
    return registerTarget(name, folder, target) ? raw : nullptr;
}

// Takes ownership only on success. On failure the caller's pointer still holds the target, and
// createCommon lets it go on return.
bool XtTargetRegistry::registerTarget(const std::string& name, const std::string& folder,
                                      std::unique_ptr<XtTarget>& target) {
    if (!m_directory.contains(modelpath::folder(folder))) {
        postMessage("Invalid directory specified for target file");
        return false;
    }
    if (!target || !target->isValid()) return false;
    XuMutexLock lock(&m_mutex);
    // The CPU name and family list are copied into the entry so that listings can filter by them
    // without asking the target.
    Entry e;
    target->getStringValue(XVAL_CPU, e.cpuName);
    target->getListValue(XVAL_CPU_FAMILY_LIST, e.familyList);
    e.folder = modelpath::folder(folder);
    e.name = name;
    e.target = std::move(target);
    // Assigning through the key replaces an entry of the same name, also one that differs only in
    // letter case.
    m_entries[XuString::upperCopy(name)] = std::move(e);
    notifyTargetsChanged();
    return true;
}

bool XtTargetRegistry::copyTarget(const std::string& newName, const std::string& destination, XtTarget* source,
                                  bool move) {
    XuMutexLock lock(&m_mutex);
    if (source == nullptr || newName.empty() || destination.empty() || !hasTarget(source->getName())) {
        postMessage("Target Copy Failed: Invalid source target specified");
        return false;
    }
    // Copied because the source object may be destroyed by deleteTarget while the name is still
    // needed.
    std::string sourceName = source->getName();
    // An unchanged name needs no new target, so the file itself is copied. A new name builds a new
    // target from the source's values.
    if (XuString::equalsNoCase(newName, sourceName)) {
        std::string folder;
        getTargetDirectory(sourceName, folder);
        return copyTargetFile(modelpath::folder(folder) + sourceName + kTargetFileExtension, destination, move);
    }
    bool registerIt = m_directory.contains(modelpath::folder(destination));
    std::string cpu;
    source->getStringValue(XVAL_CPU, cpu);
    // Replace is false: if the destination is a search folder that already holds a registered
    // target of this name, the copy fails and that target is kept.
    XtTarget* made = createTargetCopyIn(newName, cpu, destination, source, false, registerIt);
    if (made == nullptr || !made->isValid()) return false;
    // A copy outside the search folders belongs to nobody: write it now, or
    // it would never reach its file.
    if (!registerIt && !made->save(false)) return false;
    // A registered copy may still be only in memory here; it is left to a later saveAll.
    if (!move) return true;
    made->save(false);
    return deleteTarget(sourceName, true);
}

bool XtTargetRegistry::copyTargetFile(const std::string& sourcePath, const std::string& destination, bool move) {
    XuMutexLock lock(&m_mutex);
    if (sourcePath.empty() || destination.empty()) {
        postMessage("Target Copy Failed: Invalid parameters specified");
        return false;
    }
    std::string sourceFolder = modelpath::directoryOf(sourcePath);
    std::string destFolder = modelpath::folder(destination);
    std::string fileName = modelpath::fileNameOf(sourcePath);
    bool sourceRegistered = m_directory.contains(sourceFolder);
    // Other extensions go to the import instead of being copied as they are.
    if (!XuString::equalsNoCase(modelpath::extensionOf(sourcePath), kTargetFileExtension))
        return importTargetFile(sourcePath, destination);
    // Source and destination are the same folder, so nothing is written and, for a move, nothing
    // is removed.
    if (modelpath::isSameFile(sourceFolder, destFolder)) return true;
    std::string name = modelpath::baseNameOf(fileName);
    bool viaRegistry = false, destFirst = false;
    if (sourceRegistered) {
        std::vector<std::string> defaults;
        getSearchPathsFiltered(defaults, false, "");
        // Finds out which of the two folders comes first in the default search order. With folders
        // A and B in that order, copying from B to A sets destFirst, while copying from A to B
        // stops at A and leaves it false.
        for (const auto& f : defaults) {
            if (modelpath::isSameFile(f, destFolder)) {
                destFirst = true;
                break;
            }
            if (modelpath::isSameFile(f, sourceFolder)) break;
        }
        if (XtTarget* target = getTarget(name)) {
            viaRegistry = true;
            velmora::platform::makeDirectories(destFolder);
            // An installed source file is never written: its changes go
            // into the copy only.
            const bool installedSource = isInstalledTarget(*target);
            bool written;
            if (destFirst) {
                // The source file gets the pending changes before saveIn writes the target to its
                // new folder.
                if (!installedSource) target->save(false);
                written = target->saveIn(destFolder);
                // The destination comes first in the search order, so the entry now stands for the
                // file there.
                if (written) m_entries[XuString::upperCopy(name)].folder = destFolder;
            } else if (installedSource) {
                written = target->saveCopyIn(destFolder);
            } else {
                // Saved to the destination first and to the source folder last, so the registered
                // target ends up belonging to its source folder again.
                written = target->saveIn(destFolder);
                target->saveIn(sourceFolder);
            }
            if (!written) {
                postMessage("Could not create file for destination target");
                return false;
            }
        }
    }
    // Reached when the source is outside the search folders or its target would not load. The
    // bytes are copied unread, and a rescan picks up the new file if the destination is a search
    // folder.
    if (!viaRegistry) {
        velmora::platform::makeDirectories(destFolder);
        std::string data;
        if (!velmora::platform::readFile(sourcePath, data)) {
            postMessage("Could not open file for source target");
            return false;
        }
        if (!velmora::platform::writeFileAtomic(destFolder + fileName, data)) {
            postMessage("Could not create file for destination target");
            return false;
        }
        if (m_directory.contains(destFolder)) rescan();
    }
    if (move) {
        // The entry already points to the destination here, so only the old file goes.
        // deleteTarget would drop that entry and remove the file just written.
        if (viaRegistry && destFirst) velmora::platform::removeFile(sourcePath);
        else if (sourceRegistered) deleteTarget(name, true);
        else velmora::platform::removeFile(sourcePath);
    }
    return true;
}

bool XtTargetRegistry::moveTarget(const std::string& name, const std::string& destination) {
    if (name.empty() || destination.empty()) return false;
    XuMutexLock lock(&m_mutex);
    std::string folder = modelpath::folder(destination);
    auto it = m_entries.find(XuString::upperCopy(name));
    if (it == m_entries.end()) return false;
    if (!m_directory.contains(folder)) {
        postMessage("Internal error, invalid directory specified for target move destination");
        return false;
    }
    std::string former = it->second.folder;
    it->second.folder = folder;
    XtTarget* target = it->second.target ? it->second.target.get() : getTarget(name);
    if (target == nullptr) return false;
    // Asked before saveIn writes the file: a target that was new has no former file to remove.
    bool wasWritten = !target->isNew();
    if (!target->saveIn(folder)) return false;
    // Moving to the same folder in another letter case must not remove the file that was just
    // written.
    if (wasWritten && !XuString::equalsNoCase(folder, former))
        velmora::platform::removeFile(former + name + kTargetFileExtension);
    return true;
}

// The name is read again after the entry is erased, so callers must not pass a reference to the
// entry's own name.
bool XtTargetRegistry::deleteTarget(const std::string& name, bool deleteFile) {
    if (name.empty()) return false;
    XuMutexLock lock(&m_mutex);
    bool result = true;
    auto it = m_entries.find(XuString::upperCopy(name));
    if (it == m_entries.end()) return false;
    Entry& e = it->second;
    if (e.target) {
        // A new target has no file to remove. If removal fails for a loaded target, the entry is
        // still dropped and false is returned; for an unloaded one the entry stays.
        if (deleteFile && !e.target->isNew() && !velmora::platform::removeFile(e.target->getFilePath())) {
            postMessage("Error deleting target file for target " + name);
            result = false;
        }
    } else if (!e.folder.empty() && deleteFile) {
        // No target object exists to give its path, so it is put together from the entry.
        if (!velmora::platform::removeFile(e.folder + e.name + kTargetFileExtension)) {
            postMessage("Error deleting target file for target " + name);
            return false;
        }
    }
    m_entries.erase(it);
    // Done after the erase, so listeners told of the clearing no longer find the target in the
    // registry.
    if (XuString::equalsNoCase(name, m_currentName)) setCurrentTarget("");
    notifyTargetsChanged();
    return result;
}
