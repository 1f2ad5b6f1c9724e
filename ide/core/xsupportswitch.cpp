// SupportSwitchMgr: the switch map read from the tools INI.
#include "xsupportswitch.h"

#include <mutex>
#include <vector>

#include "xinstall.h"
#include "xuinifile.h"
#include "xustring.h"

namespace {
// The current manager: each constructor names itself, the destructor clears.
std::mutex g_currentMutex;
SupportSwitchMgr* g_current = nullptr;
}  // namespace

SupportSwitchMgr::SupportSwitchMgr() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = this;
}

SupportSwitchMgr::~SupportSwitchMgr() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    if (g_current == this) g_current = nullptr;
}

void SupportSwitchMgr::load() {
    m_switches.clear();
    const std::string path = getToolsIniFile();
    if (!path.empty()) {
        const XuIniFile ini(path);
        std::vector<std::string> keys;
        ini.getKeyNames("SupportSwitches", keys);
        for (std::string key : keys) {
            const bool on = ini.readInt("SupportSwitches", key, 0) == 1;
            m_switches[XuString::toUpper(key)] = on;
        }
    }
    m_loaded = true;
}

bool SupportSwitchMgr::lookup(const std::string& name, bool defaultValue) {
    if (!m_loaded) load();
    const auto it = m_switches.find(XuString::upperCopy(name));
    return it == m_switches.end() ? defaultValue : it->second;
}

bool SupportSwitchMgr::isEnabled(const std::string& name, bool defaultValue) {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    if (g_current == nullptr) return false;
    return g_current->lookup(name, defaultValue);
}
