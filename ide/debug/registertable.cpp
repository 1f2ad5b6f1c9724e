// The register table, register groups and address unit sizes.
#include "registertable.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "debugger.h"
#include "omfreader.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xprojectregistry.h"
#include "xuinifile.h"
#include "xustring.h"

namespace {

struct RegisterTable {
    std::mutex mutex;
    // Ordered by byte-wise comparison of the upper-case names.
    std::map<std::string, std::unique_ptr<DebugRegister>> byName;
};

RegisterTable& table() {
    static RegisterTable t;
    return t;
}

// The CPU of the active project, or null.
XCpu* projectCpu() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    if (!project || project->getCpu().empty()) return nullptr;
    return core->getCpuRegistry()->getCpu(project->getCpu());
}

}  // namespace

void clearRegisterTable() {
    RegisterTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.byName.clear();
}

std::size_t registerTableSize() {
    RegisterTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.byName.size();
}

void rebuildRegisterTable() {
    clearRegisterTable();
    try {
        XCpu* cpu = projectCpu();
        if (!cpu) return;
        std::map<std::string, std::unique_ptr<DebugRegister>> made;
        std::vector<std::string> groups;
        cpu->getRegisterGroupNames(groups);
        for (const std::string& group : groups) {
            std::vector<std::string> names;
            cpu->getRegisterNames(group, names);
            for (const std::string& name : names) {
                const std::string upper = XuString::upperCopy(name);
                XCpuRegister reg;
                // A register of two groups keeps the entry of the first.
                if (made.count(upper) || !cpu->getRegister(name, reg)) continue;
                auto record = std::make_unique<DebugRegister>();
                record->name = upper;
                record->number = reg.getAddress();
                made.emplace(upper, std::move(record));
            }
        }
        XuIniFile ini(installFolder(XFOLDER_CONFIG), std::string("beregs.ini"));
        std::vector<std::string> keys;
        ini.getKeyNames("registers", keys);
        for (const std::string& key : keys) {
            auto it = made.find(XuString::upperCopy(key));
            if (it != made.end()) it->second->number = ini.readInt("registers", key, -1);
        }
        RegisterTable& t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.byName = std::move(made);
    } catch (...) {
        // A CPU description that cannot be read leaves no registers.
        clearRegisterTable();
    }
}

const DebugRegister* findDebugRegisterByName(const std::string& name) {
    RegisterTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second.get();
}

bool findDebugRegister(const std::string& name, const DebugRegister** record) {
    if (!record) return false;
    *record = findDebugRegisterByName(XuString::upperCopy(name));
    return *record != nullptr;
}

bool findDebugRegisterByNumber(int32_t number, const DebugRegister** record) {
    if (!record) return false;
    *record = nullptr;
    RegisterTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [name, r] : t.byName) {
        if (r->number == number) {
            *record = r.get();
            return true;
        }
    }
    return false;
}

bool isRegisterGroupName(const std::string& name) {
    XCpu* cpu = projectCpu();
    if (!cpu) return false;
    std::vector<std::string> groups;
    cpu->getRegisterGroupNames(groups);
    for (const std::string& group : groups)
        if (XuString::equalsNoCase(group, name)) return true;
    return false;
}

uint32_t getAddressMauSize(const std::string& addressText) {
    XCpu* cpu = currentCpu();
    if (!cpu) {
        reportDebugInfoError("Could not access the current CPU.", 3);
        return 8;
    }
    const std::size_t hash = addressText.find('#');
    if (hash == 0) {
        reportDebugInfoError("Could not interpret address string input: " + addressText, 3);
        return 8;
    }
    if (hash != std::string::npos) {
        const char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(addressText[hash - 1])));
        XCpuMemorySpace space;
        if (cpu->findMemorySpace(std::string(1, prefix), space)) return static_cast<uint32_t>(space.getMauSize());
        reportDebugInfoError(std::string("Illegal address prefix: ") + prefix, 3);
    }
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    for (int id : ids) {
        XCpuMemorySpace space;
        if (cpu->getMemorySpace(id, space) && (space.getAddressTag() & 0xF) == 0)
            return static_cast<uint32_t>(space.getMauSize());
    }
    return 8;
}
