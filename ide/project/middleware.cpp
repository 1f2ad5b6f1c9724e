// Installation checks of the peripheral library and the real-time kernel.
#include "middleware.h"

#include "configuration.h"
#include "files.h"
#include "optionvalues.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xuxml.h"

namespace {

// Gives an empty path when the file is not found; the installed checks below rest on that.
std::string dataFile(const char* name) {
    return velmora::platform::findInstallFile(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), name);
}

// True when the data file has an element naming the CPU (by its "name"
// attribute or its text).
bool listsCpu(const char* file, const std::string& cpu) {
    // A file not found, an empty CPU name and a failed load (non-zero) give the same answer as a
    // CPU that is not listed.
    const std::string path = dataFile(file);
    if (path.empty() || cpu.empty()) return false;
    XuXml document;
    if (document.load(path) != 0) return false;
    std::vector<XuXmlElement> all;
    document.findAll("/Cpu", all);
    // The match is exact, letter case included.
    for (const XuXmlElement& e : all)
        if (e.getAttribute("name") == cpu || e.getText() == cpu) return true;
    return false;
}

}  // namespace

bool isNorbInstalled() { return !dataFile("norb.config").empty(); }

bool isNorbAvailableForCpu(const std::string& cpu) { return isNorbInstalled() && listsCpu("norb.config", cpu); }

bool isTavikInstalled() { return !dataFile("Tavik.config").empty(); }

bool isTavikAvailableForCpu(const std::string& cpu) {
    if (!isTavikInstalled()) return false;
    std::string name = cpu;
    // An empty name stands for the registry's current CPU. The name is copied into a local string,
    // so it outlives the release that pairs with acquire. If it stays empty, listsCpu answers
    // false.
    if (name.empty()) {
        XCoreConfig* core = XCoreConfig::acquire();
        core->getCpuRegistry()->getCurrentCpuName(name);
        XCoreConfig::release();
    }
    return listsCpu("Tavik.config", name);
}

void NorbData::readConfiguration(const Configuration* configuration) {
    m_enabled = configuration && configuration->optionBool(tools::MIDDLEWARE, "usenorb");
}

// Both lists are emptied, so entries the caller had gathered in them are lost.
void NorbData::getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool) const {
    folders.clear();
    names.clear();
}

// Reads m_cpu, so the CPU must be set first. The description file is consulted only when the
// option is on.
void TavikData::readConfiguration(const Configuration* configuration) {
    m_enabled = configuration && configuration->optionBool(tools::MIDDLEWARE, "usetavik") &&
                isTavikAvailableForCpu(m_cpu);
}

void updateNorbDefines(Configuration*, const std::string&) {}

void updateTavikDefines(Configuration*, const std::string&) {}
