// The peripheral library's queries: its source folders and files, the
// placeholder library, the ports and UARTs the settings page offers, the
// UARTs whose interrupt routines go to PRAM, and flash data storage (size,
// switch, address range and the storage's address in the link map).
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "featuresupport.h"
#include "norbdata.h"
#include "project.h"
#include "projectservices.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

NorbTargetReader* g_targetReader = nullptr;

void addOnce(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

const std::vector<std::int32_t>& noSizes() {
    static const std::vector<std::int32_t> none;
    return none;
}

std::uint32_t hexValue(const std::string& text) { return static_cast<std::uint32_t>(XuString::toInt(text, 16)); }

std::string upperHex(std::uint32_t value) { return XuString::format("%X", value); }

}  // namespace

// ---------------------------------------------------------------------------
// Library files and lists

void NorbData::getSourceFolders(std::vector<std::string>& list) const {
    list.clear();
    if (!impl || !impl->load() || !impl->enabled || !impl->isSupported()) return;
    const std::string src = installFolder(XFOLDER_SRC);
    for (std::string sub : impl->sourceSubpaths) {
        XuString::trim(sub, "\\/");
        addOnce(list, src + sub + "/");
    }
}

void NorbData::getSourceFiles(std::vector<std::string>& list) const {
    list.clear();
    if (!impl || !impl->load()) return;
    const std::string src = installFolder(XFOLDER_SRC);
    for (const std::string& file : impl->sourceFiles) addOnce(list, src + file);
}

void NorbData::getLibDummyPath(std::string& text) const {
    text.clear();
    if (!impl) return;
    impl->load();
    text = installFolder(XFOLDER_LIB) + impl->libDummySubpath;
}

void NorbData::getAvailablePorts(std::vector<std::string>& list) const {
    list.clear();
    if (!impl) return;
    impl->load();
    for (const auto& [name, define] : impl->ports) list.push_back(name);
}

void NorbData::getAvailableUarts(std::vector<std::string>& list) const {
    list.clear();
    if (!impl) return;
    impl->load();
    for (const auto& [name, uart] : impl->uarts)
        list.push_back(uart.portDependency.empty() ? name : name + " (requires " + uart.portDependency + ")");
}

// ---------------------------------------------------------------------------
// PRAM interrupt UARTs

void NorbDataImpl::setPramIsrUarts(const std::string& text) {
    load();
    pramIsrsText.clear();
    for (std::string entry : features::split(text, ",")) {
        XuString::trim(entry, " \t");
        if (entry.empty()) continue;
        std::string name = entry;
        if (!findUart(name)) {
            features::postOptionWarning(
                XuString::format("'%s' not a valid pram isr uart option -- ignored.", entry.c_str()));
            continue;
        }
        bool taken = false;
        for (const std::string& n : features::split(pramIsrsText, ","))
            if (n == name) taken = true;
        if (taken) continue;
        if (!pramIsrsText.empty()) pramIsrsText += ",";
        pramIsrsText += name;
    }
}

void NorbData::getPramIsrUarts(std::vector<std::string>& list) const {
    list.clear();
    if (!impl) return;
    impl->load();
    list = features::split(impl->pramIsrsText, ",");
}

void NorbData::addPramIsrUart(const std::string& displayText) {
    if (!impl) return;
    const std::string name = uartNameFromDisplay(displayText);
    impl->setPramIsrUarts(impl->pramIsrsText.empty() ? name : impl->pramIsrsText + "," + name);
}

void NorbData::removePramIsrUart(const std::string& displayText) {
    if (!impl) return;
    const std::string name = uartNameFromDisplay(displayText);
    std::string kept;
    for (const std::string& n : features::split(impl->pramIsrsText, ","))
        if (!XuString::equalsNoCase(n, name)) kept += (kept.empty() ? "" : ",") + n;
    impl->setPramIsrUarts(kept);
}

bool NorbData::hasPramIsrsOption() const {
    if (!impl) return false;
    impl->load();
    return impl->pramIsrsPresent;
}

// ---------------------------------------------------------------------------
// Flash data storage

bool NorbData::isFbdsSupported() const {
    if (!impl) return false;
    impl->load();
    return impl->fbdsAvailable;
}

std::int32_t NorbData::getFbdsSize() const { return impl ? impl->fbdsSize : 0; }

bool NorbData::setFbdsSize(std::int32_t size) {
    if (!impl) return false;
    impl->load();
    if (std::find(impl->fbdsSizes.begin(), impl->fbdsSizes.end(), size) == impl->fbdsSizes.end()) return false;
    impl->fbdsSize = size;
    return true;
}

bool NorbData::isFbdsActive() const {
    if (!impl) return false;
    impl->load();
    return impl->fbdsSize > 0 && impl->fbdsEnabled && impl->fbdsAvailable && impl->enabled;
}

void NorbData::setFbdsEnabled(bool on) {
    if (!impl) return;
    impl->load();
    impl->fbdsEnabled = on;
    if (on && impl->fbdsSize == 0 && !impl->fbdsSizes.empty()) impl->fbdsSize = impl->fbdsSizes.front();
}

const std::vector<std::int32_t>& NorbData::getFbdsSizes() const {
    if (!impl) return noSizes();
    impl->load();
    return impl->fbdsSizes;
}

void NorbData::getFbdsRange(std::string& start, std::string& end) const {
    start = impl ? impl->fbdsStart : std::string();
    end = impl ? impl->fbdsEnd : std::string();
}

void NorbData::setFbdsRange(const std::string& start, const std::string& end) {
    if (!impl) return;
    impl->fbdsStart = start;
    impl->fbdsEnd = end;
}

void NorbData::setLinkerRom(const std::string& text) {
    if (impl) impl->linkerRom = text;
}

bool NorbData::validateFbdsRange(const std::string& romRange) {
    if (!impl) return false;
    NorbDataImpl& d = *impl;
    d.linkerRom = romRange;
    const bool autoStart = XuString::equalsNoCase(d.fbdsStart, NORB_AUTO);
    const bool autoEnd = XuString::equalsNoCase(d.fbdsEnd, NORB_AUTO);
    const bool large = d.fbdsSize >= 1024;
    const std::uint32_t minimumSize = large ? 3072 : 2048;
    const std::uint32_t minimumEnd = large ? 0xFFF : 0xBFF;
    if (autoStart && autoEnd) return true;

    const std::uint32_t start = hexValue(d.fbdsStart);
    const std::uint32_t end = hexValue(d.fbdsEnd);
    const std::vector<std::string> rom = features::split(romRange, ",-;: ");
    if (rom.size() != 2) return false;
    const std::uint32_t romLow = hexValue(rom[0]);
    const std::uint32_t romHigh = hexValue(rom[1]);

    std::string message;
    bool result = true;
    const auto fail = [&](const std::string& line) {
        message += line;
        result = false;
    };
    bool reportNow = false;
    if (!autoStart) {
        if (!autoEnd && end < start) {
            fail("FBDS address range is invalid.\n");
            reportNow = true;
        } else {
            if (d.fbdsStart.empty()) fail("FBDS start address not specified\n");
            else if (start < 0x400) fail("FBDS start address must be at least " + XuString::fromInt(0x400, 16) + "\n");
            else if ((start & 0x1FF) != 0)
                fail("FBDS start address must be aligned on a 512-byte page boundary (lower 9 bits must be 0).\n");
            if (start < romLow || start > romHigh) fail("FBDS start address must be within the ROM address range.\n");
            else d.fbdsStart = upperHex(start);
        }
    }
    if (!reportNow && !autoEnd) {
        if (d.fbdsEnd.empty()) fail("FBDS end address not specified\n");
        else if (end < minimumEnd) fail("FBDS end address must be at least " + upperHex(minimumEnd) + "\n");
        if ((end & 0x1FF) != 0x1FF)
            fail("FBDS end address must be aligned to the end of a 512-byte page (lower 9 bits must be 1).\n");
        if (end < romLow || end > romHigh) {
            fail("FBDS end address must be within the ROM address range.\n");
            reportNow = true;
        } else {
            d.fbdsEnd = upperHex(end);
        }
    }
    if (!reportNow && result && !autoStart) {
        const std::uint32_t last = autoEnd ? romHigh : end;
        const std::uint32_t size = last - start + 1;
        if (size < minimumSize)
            fail("FBDS address range must include at least " + std::to_string(minimumSize) + " (" +
                 upperHex(minimumSize) + " hex) bytes\n");
    }
    if (result) return true;
    const bool commands = projectservices::commandsRunning();
    if (!commands) projectservices::showMessage(message, 2);
    CoreRef core;
    core->getOutputBroker()->post(commands ? "Command" : "Notice", message, 2);
    return false;
}

void NorbData::setTargetReader(NorbTargetReader* reader) { g_targetReader = reader; }

bool NorbData::readFbdsAddressFromMap(const std::string& offset, void* buffer, int kind, int count) {
    if (!isFbdsEnabled() || !impl) return false;
    NorbDataImpl& d = *impl;
    if (!d.linkerMap) return false;
    if (d.fbdsMapAddress.empty()) {
        Project* project = nullptr;
        {
            CoreRef core;
            XProjectRegistry* projects = core->getProjectRegistry();
            project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        }
        if (!project) return false;
        std::string path = project->getDirectory(true);
        std::string folder = d.outputDir;
        XuPath::toSlashes(folder);
        if (folder.rfind("./", 0) == 0) folder.erase(0, 2);
        if (!folder.empty()) {
            XuPath::addTrailingSeparator(folder);
            path = XuPath::isAbsolute(folder) ? folder : path + folder;
        }
        path += project->getName() + ".map";
        std::ifstream map(path);
        std::string line;
        while (std::getline(map, line)) {
            if (line.size() > 512) line.resize(512);
            const std::size_t at = line.find("_NORB_FBDS_MEM");
            if (at == std::string::npos) continue;
            char space = 0;
            unsigned address = 0;
            if (std::sscanf(line.c_str() + at, "_NORB_FBDS_MEM %1c:%X ", &space, &address) == 2) {
                d.fbdsMapAddress = XuString::format("%c#%X", space, address);
                break;
            }
        }
        if (d.fbdsMapAddress.empty()) return false;
    }
    if (!g_targetReader) return false;
    unsigned char bytes[2] = {0, 0};
    if (!g_targetReader->readUnits(d.fbdsMapAddress, bytes, 1, 2)) return false;
    bool bigEndian = false;
    std::string romPrefix;
    {
        CoreRef core;
        if (XCpu* cpu = core->getCpuRegistry()->getCurrentCpu()) {
            bigEndian = cpu->isBigEndian();
            XCpuMemorySpace rom;
            if (cpu->getMemorySpace(6, rom)) romPrefix = rom.getPrefix();
        }
    }
    const unsigned value = bigEndian ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
    const std::size_t hash = offset.find('#');
    const unsigned base = hexValue(hash == std::string::npos ? offset : offset.substr(hash + 1));
    const std::string address = romPrefix + "#" + upperHex(base + value);
    return g_targetReader->readUnits(address, buffer, kind == 8 || kind == 4 ? kind : 1, count);
}
