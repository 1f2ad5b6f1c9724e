// The flash part of the core configuration: device databases, the state of
// a programming job and the forwarding of the programmer's settings.
#include "xflashdata.h"

#include <algorithm>

#include "files.h"
#include "imagehex.h"
#include "model_services.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdevicequery.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace {

XCpuRegistry* cpuRegistry() { return XModelServices::get().cpuRegistry; }

XtTarget* currentTarget() {
    XtTargetRegistry* targets = XModelServices::get().targetRegistry;
    return targets ? targets->getCurrentTarget() : nullptr;
}

int familyNumber() {
    XCpuRegistry* cpus = cpuRegistry();
    return cpus ? cpus->getFamilyNumber() : 99;
}

unsigned hexValue(const std::string& text) { return static_cast<unsigned>(XuString::parseInt(text, 16)); }

bool commandsRunning() {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive("commands running");
    XuSingleton<XStateRegistry>::release();
    return active;
}

// Loads the named database of the configuration folder into document
// unless it is loaded already; a file that does not load leaves it empty.
void loadDatabase(XuXml& document, const char* name) {
    if (document.isLoaded()) return;
    const std::string folder = XCoreConfig::getDirectory(XCONFIG_DIRECTORY);
    const std::string found = velmora::platform::findInstallFile(folder, name);
    if (found.empty() || document.load(found) != 0) document.clear();
}

bool overlaps(std::uint32_t a, std::uint32_t b, std::uint32_t s, std::uint32_t e) { return a <= e && b >= s; }

}  // namespace

XFlashData::XFlashData() : m_flashDevices(std::make_unique<XuXml>()), m_cpuFlashDevices(std::make_unique<XuXml>()) {
    m_devicesLoaded = loadDeviceFiles();
}

XFlashData::~XFlashData() = default;

// ---------------------------------------------------------------------------
// Device databases

bool XFlashData::loadDeviceFiles() {
    loadDatabase(*m_flashDevices, "FlashDevice.xml");
    loadDatabase(*m_cpuFlashDevices, "CpuFlashDevice.xml");
    return m_flashDevices->isLoaded() || m_cpuFlashDevices->isLoaded();
}

XDeviceQuery XFlashData::cpuQuery(bool withProcessor) const {
    std::string family, cpu;
    if (XCpuRegistry* cpus = cpuRegistry()) {
        cpus->getCurrentCpuFamily(family);
        cpus->getCurrentCpuName(cpu);
    }
    XDeviceQuery query;
    query.child("Family", "name", family);
    if (withProcessor) query.child("Processor", "name", cpu);
    return query;
}

XDeviceQuery XFlashData::deviceQuery(const std::string& manufacturer, const std::string& device) const {
    XDeviceQuery query;
    query.child("Manufacture", "name", manufacturer);
    if (!device.empty()) query.child("Flash_Device", "name", device);
    return query;
}

bool XFlashData::isFlashSupported(int kind, const std::string& cpuName) const {
    XCpuRegistry* cpus = cpuRegistry();
    if (cpus == nullptr || (kind != 0 && kind != 1)) return false;
    // The current family's entry decides, whichever CPU is named: it is
    // looked at before the registry finds that CPU, which may make a CPU of
    // another family group current.
    const bool familyEntry = cpuQuery(false).exists(*m_cpuFlashDevices);
    XCpu* cpu = cpuName.empty() ? cpus->getCurrentCpu() : cpus->getCpu(cpuName);
    if (cpu == nullptr || !cpu->isFlashSupported()) return false;
    if (kind == 0) return familyEntry;
    return cpu->hasExternalFlash() && m_flashDevices->isLoaded();
}

std::string XFlashData::cpuPath(bool withProcessor) const {
    const XDeviceQuery query = cpuQuery(withProcessor);
    std::string path = "/Family[@name=" + query.steps()[0].value + "]/";
    if (withProcessor) path += "Processor[@name=" + query.steps()[1].value + "]/";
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
    if (cpuQuery(true).with(key).text(*m_cpuFlashDevices, text)) return text;
    if (cpuQuery(false).with(key).text(*m_cpuFlashDevices, text)) return text;
    return std::string();
}

bool XFlashData::hasCpuKey(const std::string& key) const {
    return cpuQuery(true).with(key).exists(*m_cpuFlashDevices) || cpuQuery(false).with(key).exists(*m_cpuFlashDevices);
}

std::string XFlashData::getDeviceValue(const std::string& key, bool withDevice) const {
    return getManufacturerDeviceValue(getExtFlashManufacturer(), withDevice ? getExtFlashDevice() : std::string(), key);
}

std::string XFlashData::getManufacturerDeviceValue(const std::string& manufacturer, const std::string& device,
                                                   const std::string& key) const {
    std::string text;
    if (deviceQuery(manufacturer, device).with(key).text(*m_flashDevices, text)) return text;
    return std::string();
}

bool XFlashData::getSequence(const std::string& name, std::vector<FlashSequenceStep>& steps) const {
    return readSequence(getExtFlashManufacturer(), getExtFlashDevice(), name, steps);
}

bool XFlashData::readSequence(const std::string& manufacturer, const std::string& device, const std::string& name,
                              std::vector<FlashSequenceStep>& steps) const {
    if (name.empty() || manufacturer.empty() || device.empty()) return false;
    const XDeviceQuery sequence = deviceQuery(manufacturer, device).with("Sequence", "name", name);
    const std::vector<std::string> addresses = sequence.with("Address").texts(*m_flashDevices);
    const std::vector<std::string> data = sequence.with("Data").texts(*m_flashDevices);
    steps.clear();
    for (size_t i = 0; i < addresses.size() || i < data.size(); ++i)
        steps.push_back(
            {i < addresses.size() ? addresses[i] : std::string(), i < data.size() ? data[i] : std::string()});
    return !steps.empty();
}

bool XFlashData::readIdText(const std::string& manufacturer, const std::string& device, const std::string& sequence,
                            std::string& text, std::vector<FlashSequenceStep>* steps) const {
    text.clear();
    std::vector<FlashSequenceStep> list;
    if (!readSequence(manufacturer, device, sequence, list)) return false;
    for (FlashSequenceStep& step : list) {
        XuString::trim(step.data, " ");
        text += step.data;
    }
    if (steps != nullptr) *steps = list;
    return !text.empty();
}

bool XFlashData::readManufacturerId(const std::string& manufacturer, const std::string& device, std::string& text,
                                    std::vector<FlashSequenceStep>* steps) const {
    return readIdText(manufacturer, device, "Manufacturer ID", text, steps);
}

bool XFlashData::readDeviceId(const std::string& manufacturer, const std::string& device, std::string& text,
                              std::vector<FlashSequenceStep>* steps) const {
    return readIdText(manufacturer, device, "Device ID", text, steps);
}

bool XFlashData::getManufacturers(std::vector<std::string>& names) const {
    if (!m_flashDevices->isLoaded()) return false;
    names = XDeviceQuery().child("Manufacture").attributeValues(*m_flashDevices, "name");
    return !names.empty();
}

bool XFlashData::getFlashDevices(const std::string& manufacturer, std::vector<std::string>& names) const {
    if (!m_flashDevices->isLoaded()) return false;
    names = deviceQuery(manufacturer, std::string()).with("Flash_Device").attributeValues(*m_flashDevices, "name");
    return !names.empty();
}

bool XFlashData::getExternalPageRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) const {
    ranges.clear();
    const XDeviceQuery pages = deviceQuery(getExtFlashManufacturer(), getExtFlashDevice()).with("page");
    for (const std::string& page : pages.texts(*m_flashDevices)) {
        std::vector<std::string> numbers;
        XuString::tokenize(page, numbers, " ,;:");
        numbers.erase(std::remove(numbers.begin(), numbers.end(), std::string()), numbers.end());
        if (numbers.size() >= 2) ranges.emplace_back(hexValue(numbers[0]), hexValue(numbers[1]));
    }
    return !ranges.empty();
}

int XFlashData::countPages(bool inDeviceFile) const {
    const XDeviceQuery pages = deviceQuery(getExtFlashManufacturer(), getExtFlashDevice()).with("page");
    return pages.count(inDeviceFile ? *m_flashDevices : *m_cpuFlashDevices);
}

unsigned XFlashData::getFlashSize() const {
    const std::string text = getCpuValue("size");
    return text.empty() ? 0 : hexValue(text);
}

unsigned XFlashData::getFlashPageSize() const {
    const std::string text = getCpuValue("flashPageSize");
    if (!text.empty()) return hexValue(text);
    if (unsigned size = getFlashSize()) return size;
    const int family = familyNumber();
    return family == 0 || family == 2 ? 0x1FF : 0x7FF;
}

unsigned XFlashData::getInfoPageSize() const {
    const std::string text = getCpuValue("infoPageSize");
    return text.empty() ? 0 : hexValue(text);
}

bool XFlashData::hasInfoPage() const { return hasCpuKey("infoPageSize"); }

bool XFlashData::hasMassErase() const {
    const int family = familyNumber();
    return family == 0 || family == 2 || family == 4 || hasCpuKey("eraseCmdMass");
}

bool XFlashData::hasEraseEnable() const { return hasCpuKey("eraseEnable"); }

bool XFlashData::isBurnVerifyEnabled() const { return !hasCpuKey("DisableBurnVerify"); }

unsigned XFlashData::getDeviceSize() const { return hexValue(getDeviceValue("deviceSize", true)); }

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

// ---------------------------------------------------------------------------
// Page list

void XFlashData::addPage(std::int32_t key, std::uint32_t start, std::uint32_t end, std::int32_t used, bool selected,
                         const std::string& name) {
    // Before the first page that starts higher: equal starts keep the order
    // they were added in.
    auto at = std::find_if(m_pages.begin(), m_pages.end(), [&](const FlashPage& p) { return p.start > start; });
    m_pages.insert(at, FlashPage{key, start, end, used, selected, name});
}

void XFlashData::clearPages() {
    m_pages.clear();
    m_pageCursorValid = false;
}

namespace {

void copyPage(const FlashPage& p, std::int32_t& key, std::uint32_t& start, std::uint32_t& end, std::int32_t& used,
              bool& selected, std::string& name) {
    key = p.key;
    start = p.start;
    end = p.end;
    used = p.used;
    selected = p.selected;
    name = p.name;
}

}  // namespace

bool XFlashData::firstPage(std::int32_t& key, std::uint32_t& start, std::uint32_t& end, std::int32_t& used,
                           bool& selected, std::string& name) {
    if (m_pages.empty()) return false;
    m_pageCursor = m_pages.begin();
    m_pageCursorValid = true;
    copyPage(*m_pageCursor, key, start, end, used, selected, name);
    return true;
}

bool XFlashData::nextPage(std::int32_t& key, std::uint32_t& start, std::uint32_t& end, std::int32_t& used,
                          bool& selected, std::string& name) {
    if (!m_pageCursorValid || m_pageCursor == m_pages.end()) return false;
    auto next = std::next(m_pageCursor);
    if (next == m_pages.end()) return false;
    m_pageCursor = next;
    copyPage(*m_pageCursor, key, start, end, used, selected, name);
    return true;
}

void XFlashData::setPageSelected(std::int32_t key, bool selected) {
    if (key == 0) {
        m_internalFlashSelected = selected;
        return;
    }
    for (FlashPage& p : m_pages)
        if (p.key == key) {
            p.selected = selected;
            return;
        }
}

// ---------------------------------------------------------------------------
// Flash-file blocks

bool XFlashData::scanFlashFiles() {
    std::vector<std::string> files;
    queryFlashFiles(files);
    m_fileBlocks.clear();
    if (files.empty()) {
        m_lowestFileAddress = m_highestFileAddress = 0;
        return false;
    }
    m_lowestFileAddress = 0xFFFFFF;
    m_highestFileAddress = 0;
    std::vector<std::uint8_t> buffer(IntelHexFile::kMaxCapacity);
    for (const std::string& path : files) {
        IntelHexFile file(path);
        for (;;) {
            std::uint32_t start = 0, length = 0;
            const int result = file.readBlock(start, buffer.data(), length, IntelHexFile::kMaxCapacity);
            if (result == ImageEnd) break;
            if (result == ImageError) return false;
            if (length == 0) continue;
            const std::uint32_t last = start + length - 1;
            m_fileBlocks.emplace_back(start, last);
            m_lowestFileAddress = std::min(m_lowestFileAddress, start);
            m_highestFileAddress = std::max(m_highestFileAddress, last);
        }
    }
    return true;
}

void XFlashData::resetCheckedRange() {
    m_lowestFileAddress = m_highestFileAddress = 0;
    m_fileBlocks.clear();
}

bool XFlashData::getCheckedRange(std::uint32_t& low, std::uint32_t& high) const {
    low = m_lowestFileAddress;
    high = m_highestFileAddress;
    return low != high;
}

bool XFlashData::rangeHasFileData(std::uint32_t low, std::uint32_t high) const {
    std::vector<std::string> files;
    queryFlashFiles(files);
    if (files.empty() || m_lowestFileAddress == m_highestFileAddress || m_fileBlocks.empty()) return true;
    std::int32_t offsetValue = 0;
    getOffset(offsetValue);
    const std::uint32_t offset = static_cast<std::uint32_t>(offsetValue);
    if (!overlaps(low, high, m_lowestFileAddress + offset, m_highestFileAddress + offset)) return false;
    for (const auto& [start, end] : m_fileBlocks)
        if (overlaps(low, high, start + offset, end + offset)) return true;
    return false;
}

bool XFlashData::isSerialAddressInRange(std::uint32_t low, std::uint32_t high) const {
    std::int32_t address = 0;
    if (!getSnAddress(address)) return false;
    const std::uint32_t a = static_cast<std::uint32_t>(address);
    return low <= a && a < high;
}

bool XFlashData::getProgramRange(std::uint32_t& low, std::uint32_t& high) const {
    const bool internal = isUsingInternalFlash(), external = isUsingExternalFlash();
    if (internal && !external) {
        if (!m_internalFlashSelected) return false;
        low = m_internalFlashBase;
        high = m_internalFlashBase + getFlashSize();
        return true;
    }
    if (external && !internal) {
        bool found = false;
        for (const FlashPage& p : m_pages) {
            if (!p.selected || p.used == 0) continue;
            if (!found) low = p.start;
            if (!found || p.used == 1) high = p.end;
            found = true;
        }
        return found;
    }
    if (internal && external) {
        std::uint32_t l = 0xFFFFFF, h = 0;
        if (m_internalFlashSelected) {
            l = m_internalFlashBase;
            h = m_internalFlashBase + getFlashSize();
        }
        bool taken = false;
        for (const FlashPage& p : m_pages) {
            if (!p.selected || p.used == 0 || p.key == 0) continue;
            if (!taken) l = std::min(l, p.start);
            h = std::max(h, p.end);
            taken = true;
        }
        if (taken || m_internalFlashSelected) {
            low = l;
            high = h;
        }
        return taken || m_internalFlashSelected;
    }
    return false;
}

bool XFlashData::isRangeProgrammable(int kind, std::uint32_t begin, std::uint32_t end) const {
    if (!isFlashSupported(kind, std::string())) return false;
    if (kind == 1) {
        bool beginFound = false, endFound = false;
        for (const FlashPage& p : m_pages) {
            if (!p.selected || p.used != 1) continue;
            beginFound = beginFound || (p.start <= begin && begin <= p.end);
            endFound = endFound || (p.start <= end && end <= p.end);
        }
        return beginFound && endFound;
    }
    if (!m_internalFlashSelected && !commandsRunning()) return false;
    return begin >= m_internalFlashBase && end <= m_internalFlashBase + getFlashSize();
}

// ---------------------------------------------------------------------------
// Messages

void XFlashData::clearMessages() {
    m_messages.clear();
    m_messageCursorValid = false;
}

std::string XFlashData::firstMessage() {
    if (m_messages.empty()) {
        m_messageCursorValid = false;
        return std::string();
    }
    m_messageCursor = 0;
    m_messageCursorValid = true;
    return m_messages[0];
}

std::string XFlashData::nextMessage() {
    if (!m_messageCursorValid) return std::string();
    if (m_messageCursor + 1 >= m_messages.size()) {
        m_messageCursor = m_messages.size();
        return std::string();
    }
    return m_messages[++m_messageCursor];
}

// ---------------------------------------------------------------------------
// Current CPU and target

void XFlashData::getProcessorName(std::string& text) const {
    text.clear();
    if (XCpuRegistry* cpus = cpuRegistry()) cpus->getCurrentCpuName(text);
}

void XFlashData::getFamilyName(std::string& text) const {
    text.clear();
    if (XCpuRegistry* cpus = cpuRegistry()) cpus->getCurrentCpuFamily(text);
}

std::string XFlashData::getExtFlashManufacturer() const {
    std::string text;
    if (XtTarget* t = currentTarget()) t->getStringValue(XVAL_FLASH_MANUFACTURER, text);
    return text;
}

bool XFlashData::setExtFlashManufacturer(const std::string& name) {
    XtTarget* t = currentTarget();
    return t && t->setStringValue(XVAL_FLASH_MANUFACTURER, name, true);
}

std::string XFlashData::getExtFlashDevice() const {
    std::string text;
    if (XtTarget* t = currentTarget()) t->getStringValue(XVAL_FLASH_DEVICE, text);
    return text;
}

bool XFlashData::setExtFlashDevice(const std::string& name) {
    XtTarget* t = currentTarget();
    return t && t->setStringValue(XVAL_FLASH_DEVICE, name, true);
}

bool XFlashData::isUsingInternalFlash() const {
    bool on = false;
    XtTarget* t = currentTarget();
    return t && t->getBoolValue(XVAL_FLASH_USING_INTERNAL, on) && on;
}

bool XFlashData::setUsingInternalFlash(bool on) {
    XtTarget* t = currentTarget();
    return t && t->setBoolValue(XVAL_FLASH_USING_INTERNAL, on, true);
}

bool XFlashData::isUsingExternalFlash() const {
    bool on = false;
    XtTarget* t = currentTarget();
    return t && t->getBoolValue(XVAL_FLASH_USING_EXTERNAL, on) && on;
}

bool XFlashData::setUsingExternalFlash(bool on) {
    XtTarget* t = currentTarget();
    return t && t->setBoolValue(XVAL_FLASH_USING_EXTERNAL, on, true);
}

int XFlashData::getExtFlashAddress() const {
    int value = 0;
    if (XtTarget* t = currentTarget())
        if (!t->getIntValue(XVAL_FLASH_EXT_ADDRESS, value)) value = 0;
    return value;
}

bool XFlashData::setExtFlashAddress(std::uint32_t address) {
    XtTarget* t = currentTarget();
    return t && t->setUnsignedValue(XVAL_FLASH_EXT_ADDRESS, address, true);
}

int XFlashData::getExtFlashUnits() const {
    int value = 0;
    if (XtTarget* t = currentTarget())
        if (!t->getIntValue(XVAL_FLASH_UNITS, value)) value = 0;
    return value;
}

bool XFlashData::setExtFlashUnits(int units) {
    XtTarget* t = currentTarget();
    return t && t->setIntValue(XVAL_FLASH_UNITS, units, true);
}

bool XFlashData::getExtRamLower(int& value) const {
    XtTarget* t = currentTarget();
    return t && t->getIntValue(XVAL_FLASH_EXT_RAM_LOWER, value);
}

bool XFlashData::getExtRamUpper(int& value) const {
    XtTarget* t = currentTarget();
    return t && t->getIntValue(XVAL_FLASH_EXT_RAM_UPPER, value);
}

bool XFlashData::activeTargetSupportsExtFlashAutoSelect() const {
    XtTarget* t = currentTarget();
    return t && t->supportsExternalFlashAutoSelect();
}

bool XFlashData::getExtFlashAutoSelect(bool& flag) const {
    if (!activeTargetSupportsExtFlashAutoSelect()) return false;
    return currentTarget()->getBoolValue(XVAL_FLASH_EXT_AUTO_SELECT, flag);
}

bool XFlashData::setExtFlashAutoSelect(bool flag) {
    if (!activeTargetSupportsExtFlashAutoSelect()) return false;
    return currentTarget()->setBoolValue(XVAL_FLASH_EXT_AUTO_SELECT, flag, true);
}

bool XFlashData::activeCpuHasNvds() const {
    XtTarget* t = currentTarget();
    return t && t->hasNvds();
}

// ---------------------------------------------------------------------------
// Settings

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

bool XFlashData::getFlashFiles(std::string& path) const {
    std::vector<std::string> files;
    if (!queryFlashFiles(files) || files.empty()) return false;
    path = files.front();
    return true;
}

bool XFlashData::setFlashFiles(const std::string& path) {
    const bool removed = forward(&XIFlashDataExtension::removeFlashFiles);
    bool added = false;
    if (removed) added = forward(&XIFlashDataExtension::addFlashFile, path, false);
    scanFlashFiles();
    return removed || added;
}

void XFlashData::advanceSerialNumber() {
    XuInt96 step, serial;
    std::int32_t size = 0;
    getSnStep(step);
    getSnSize(size);
    getSn(serial);
    // All ones in the number's bytes; twelve bytes or more leave nothing
    // above the 96 bits.
    const XuInt96 limit = size >= 12 ? XuInt96(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu)
                                     : XuInt96(1u).shiftLeft(8 * std::max(size, 0)) - XuInt96(1u);
    if (familyNumber() == 4) {
        std::int32_t mode = 0;
        if (!getSnMode(mode) || mode == 0) return;
        if (mode == 2) {
            XuInt96 next = serial * XuInt96(1909u) + XuInt96(221571u);
            next &= limit;
            setSn(next);
            return;
        }
    }
    XuInt96 next = serial + step;
    if (next > limit) next = XuInt96();
    setSn(next);
}
