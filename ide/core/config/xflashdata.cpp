// Flash and OTP data kept by the core configuration.
#include "xflashdata.h"

#include <algorithm>
#include <new>

#include "files.h"
#include "xcoreconfig.h"
#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xiproject.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xustring.h"

namespace {

std::string installFile(const std::string& folder, const std::string& name) {
    const std::string found = velmora::platform::findInstallFile(folder, name);
    return found.empty() ? folder + name : found;
}

}  // namespace

XFlashData::XFlashData() : m_flashDevices(std::make_unique<XuXml>()), m_cpuFlashDevices(std::make_unique<XuXml>()) {
    const std::string folder = XCoreConfig::getDirectory(XCONFIG_DIRECTORY);
    // A database that does not load is no failure: its document stays empty.
    if (m_flashDevices->load(installFile(folder, "FlashDevice.xml")) != 0) m_flashDevices->clear();
    if (m_cpuFlashDevices->load(installFile(folder, "CpuFlashDevice.xml")) != 0)
        m_cpuFlashDevices->clear();
}

XFlashData::~XFlashData() = default;

bool XFlashData::addExtension(XIFlashDataExtension* extension) {
    if (extension == nullptr) return false;
    if (std::find(m_extensions.begin(), m_extensions.end(), extension) == m_extensions.end())
        m_extensions.push_back(extension);
    return true;
}

bool XFlashData::removeExtension(XIFlashDataExtension* extension) {
    m_extensions.erase(std::remove(m_extensions.begin(), m_extensions.end(), extension), m_extensions.end());
    return true;
}

void XFlashData::setFlashFiles(const std::string& path) {
    bool answered = false;
    for (XIFlashDataExtension* e : m_extensions) answered = e->removeFlashFiles() || answered;
    if (answered)
        for (XIFlashDataExtension* e : m_extensions) e->addFlashFile(path, false);
}

namespace {

XtTarget* currentTarget() {
    XtTargetRegistry* targets = XModelServices::get().targetRegistry;
    return targets ? targets->getCurrentTarget() : nullptr;
}

}  // namespace

void XFlashData::setUsingInternalFlash(bool on) {
    usingInternalFlash = on;
    if (XtTarget* t = currentTarget()) t->setBoolValue(2252, on, true);
}

void XFlashData::setExtFlashManufacturer(const std::string& name) {
    extFlashManufacturer = name;
    if (XtTarget* t = currentTarget()) t->setStringValue(2250, name, true);
}

void XFlashData::setExtFlashDevice(const std::string& name) {
    extFlashDevice = name;
    if (XtTarget* t = currentTarget()) t->setStringValue(2251, name, true);
}

void XFlashData::setExtFlashAddress(int address) {
    extFlashAddress = address;
    if (XtTarget* t = currentTarget()) t->setIntValue(2254, address, true);
}

void XFlashData::setExtFlashUnits(int units) {
    extFlashUnits = units;
    if (XtTarget* t = currentTarget()) t->setIntValue(2255, units, true);
}

namespace {

XCpuRegistry* cpuRegistry() { return XModelServices::get().cpuRegistry; }

unsigned hexValue(const std::string& text) { return static_cast<unsigned>(XuString::parseInt(text, 16)); }

}  // namespace

std::string XFlashData::cpuPath(bool withProcessor) const {
    std::string family, cpu;
    if (XCpuRegistry* cpus = cpuRegistry()) {
        cpus->getCurrentCpuFamily(family);
        cpus->getCurrentCpuName(cpu);
    }
    std::string path = "/Family[@name=" + family + "]/";
    if (withProcessor) path += "Processor[@name=" + cpu + "]/";
    return path;
}

std::string XFlashData::manufacturerDevicePath(const std::string& manufacturer, const std::string& device) const {
    std::string path = "/Manufacture[@name=" + manufacturer + "]/";
    if (!device.empty()) path += "Flash_Device[@name=" + device + "]/";
    return path;
}

std::string XFlashData::devicePath(bool withDevice) const {
    return manufacturerDevicePath(getExtFlashManufacturer(), withDevice ? getExtFlashDevice() : std::string());
}

std::string XFlashData::getCpuValue(const std::string& key) const {
    std::string text;
    if (!m_cpuFlashDevices->isLoaded()) return text;
    if (m_cpuFlashDevices->getText(cpuPath(true) + key, text)) return text;
    if (m_cpuFlashDevices->getText(cpuPath(false) + key, text)) return text;
    return std::string();
}

bool XFlashData::hasCpuKey(const std::string& key) const {
    return m_cpuFlashDevices->isLoaded() &&
           (m_cpuFlashDevices->exists(cpuPath(true) + key) || m_cpuFlashDevices->exists(cpuPath(false) + key));
}

std::string XFlashData::getDeviceValue(const std::string& key, bool withDevice) const {
    std::string text;
    if (m_flashDevices->isLoaded() && m_flashDevices->getText(devicePath(withDevice) + key, text)) return text;
    return std::string();
}

unsigned XFlashData::getFlashSize() const {
    const std::string text = getCpuValue("size");
    return text.empty() ? 0 : hexValue(text);
}

unsigned XFlashData::getFlashPageSize() const {
    const std::string text = getCpuValue("flashPageSize");
    if (!text.empty()) return hexValue(text);
    if (unsigned size = getFlashSize()) return size;
    const int family = cpuRegistry() ? cpuRegistry()->getFamilyNumber() : 99;
    return family == 0 || family == 2 ? 0x1FF : 0x7FF;
}

unsigned XFlashData::getDeviceSize() const { return hexValue(getDeviceValue("deviceSize", true)); }

bool XFlashData::getExternalPageRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) const {
    ranges.clear();
    std::vector<std::string> pages;
    if (m_flashDevices->isLoaded()) m_flashDevices->getTexts(devicePath(true) + "page", pages);
    for (const std::string& page : pages) {
        std::vector<std::string> numbers;
        XuString::tokenize(page, numbers, " ,;:");
        numbers.erase(std::remove(numbers.begin(), numbers.end(), std::string()), numbers.end());
        if (numbers.size() >= 2) ranges.emplace_back(hexValue(numbers[0]), hexValue(numbers[1]));
    }
    return !ranges.empty();
}

bool XFlashData::getInitSequence(std::string& text) const {
    text = getCpuValue("initseq");
    return !text.empty();
}

bool XFlashData::getRunVpp(std::uint16_t& value) const {
    const std::string text = getCpuValue("runVpp");
    if (text.empty()) return false;
    value = static_cast<std::uint16_t>(hexValue(text));
    return true;
}

std::string XFlashData::getExtFlashManufacturer() const {
    std::string text;
    if (XtTarget* t = currentTarget()) t->getStringValue(2250, text);
    return text;
}

std::string XFlashData::getExtFlashDevice() const {
    std::string text;
    if (XtTarget* t = currentTarget()) t->getStringValue(2251, text);
    return text;
}

bool XFlashData::isUsingInternalFlash() const {
    bool on = false;
    XtTarget* t = currentTarget();
    return t && t->getBoolValue(2252, on) && on;
}

bool XFlashData::isUsingExternalFlash() const {
    bool on = false;
    XtTarget* t = currentTarget();
    return t && t->getBoolValue(2253, on) && on;
}

int XFlashData::getExtFlashAddress() const {
    int value = 0;
    if (XtTarget* t = currentTarget())
        if (!t->getIntValue(2254, value)) value = 0;
    return value;
}

int XFlashData::getExtFlashUnits() const {
    int value = 0;
    if (XtTarget* t = currentTarget())
        if (!t->getIntValue(2255, value)) value = 0;
    return value;
}

bool XFlashData::getExtRamLower(int& value) const {
    XtTarget* t = currentTarget();
    return t && t->getIntValue(2256, value);
}

bool XFlashData::getExtRamUpper(int& value) const {
    XtTarget* t = currentTarget();
    return t && t->getIntValue(2257, value);
}

bool XFlashData::activeTargetSupportsExtFlashAutoSelect() const {
    XtTarget* t = currentTarget();
    return t && t->supportsExternalFlashAutoSelect();
}

bool XFlashData::getExtFlashAutoSelect(bool& flag) const {
    if (!activeTargetSupportsExtFlashAutoSelect()) return false;
    return currentTarget()->getBoolValue(2258, flag);
}
