// Search-folder lists of the model's registries.
#include "xtdirectory.h"

#include "model_services.h"
#include "xcpuregistry.h"
#include "xustring.h"

namespace {

void appendOnce(std::vector<std::string>& out, const std::string& path) {
    if (path.empty()) return;
    for (const auto& p : out)
        if (XuString::equalsNoCase(p, path)) return;
    out.push_back(path);
}

}  // namespace

std::string XtDirectory::activeFamily() const {
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    return cpus ? cpus->getActiveFamily() : std::string();
}

bool XtDirectory::counts(const Entry& e, const std::string& active) const {
    return allFamilies || e.familyGroup.empty() || XuString::equalsNoCase(e.familyGroup, active);
}

bool XtDirectory::add(const std::string& path, const std::string& familyGroup, bool append, bool isDefault) {
    std::string normal = modelpath::folder(path);
    for (const auto& e : m_entries)
        if (XuString::equalsNoCase(e->path, normal) && XuString::equalsNoCase(e->familyGroup, familyGroup)) return true;
    auto entry = std::make_unique<Entry>();
    entry->path = normal;
    entry->isDefault = isDefault;
    entry->familyGroup = familyGroup;
    if (append) m_entries.push_back(std::move(entry));
    else m_entries.insert(m_entries.begin(), std::move(entry));
    return true;
}

bool XtDirectory::remove(const std::string& path, bool anyGroup) {
    if (path.empty()) return true;
    std::string normal = modelpath::folder(path);
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (XuString::equalsNoCase((*it)->path, normal) && (anyGroup || (*it)->familyGroup.empty())) {
            it = m_entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool XtDirectory::getPaths(std::vector<std::string>& out) const {
    if (!allFamilies) return getPathsOf(activeFamily(), out);
    out.clear();
    for (const auto& e : m_entries) appendOnce(out, e->path);
    return !out.empty();
}

bool XtDirectory::getPathsOf(const std::string& familyGroup, std::vector<std::string>& out) const {
    out.clear();
    for (const auto& e : m_entries)
        if (e->familyGroup.empty() || XuString::equalsNoCase(e->familyGroup, familyGroup)) appendOnce(out, e->path);
    return !out.empty();
}

bool XtDirectory::getPathsFiltered(const std::string& familyGroup, bool isDefault,
                                   std::vector<std::string>& out) const {
    out.clear();
    for (const auto& e : m_entries)
        if (e->isDefault == isDefault &&
            (e->familyGroup.empty() || XuString::equalsNoCase(e->familyGroup, familyGroup)))
            appendOnce(out, e->path);
    return !out.empty();
}

std::string XtDirectory::getFirstDefault() const {
    std::string active = allFamilies ? std::string() : activeFamily();
    for (const auto& e : m_entries)
        if (!e->path.empty() && e->isDefault && counts(*e, active)) return e->path;
    return std::string();
}

bool XtDirectory::contains(const std::string& path) const {
    std::string normal = modelpath::folder(path);
    std::string active = allFamilies ? std::string() : activeFamily();
    for (const auto& e : m_entries)
        if (counts(*e, active) && modelpath::isSameFile(e->path, normal)) return true;
    return false;
}
