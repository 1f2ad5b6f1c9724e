// Flash and OTP data kept by the core configuration.
#include "xflashdata.h"

#include <algorithm>
#include <new>

#include "files.h"
#include "xcoreconfig.h"
#include "model_services.h"
#include "xcpu.h"
#include "xiproject.h"
#include "xttargetregistry.h"
#include "xuexception.h"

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

XOtpData::XOtpData() : serialNumber(std::make_unique<SerialNumber>()), loadFile(std::make_unique<LoadFile>()) {}

XOtpData::~XOtpData() = default;

void XOtpData::setDeviceName(const std::string& name) {
    deviceName = name;
    optionBitsMask = 0;
    modified = true;
}

void XOtpData::setOptionBitsMask(std::uint32_t mask) {
    optionBitsMask = mask;
    modified = true;
}

void XOtpData::setSerial(const OtpSerial& value) {
    serial = value;
    modified = true;
}

void XOtpData::setLoadFileInfo(const OtpLoadFileInfo& value) {
    loadFileInfo = value;
    modified = true;
}

bool XOtpConfig::getCpuDeviceValue(const XCpu* cpu, XOtpDevice& device, const std::string& /*suffix*/) const {
    if (cpu == nullptr || !m_database.isLoaded()) return false;
    std::string name;
    if (!cpu->getStringValue(2001, name) || name.empty()) return false;
    std::vector<XuXmlElement> devices;
    m_database.findAll("/Device", devices);
    for (const XuXmlElement& e : devices) {
        if (e.getAttribute("name") != name) continue;
        device.name = name;
        XuXmlElement algorithm = e.getChild("algorithm");
        device.algorithm = algorithm.isNull() ? m_database.find("/algorithm").getText() : algorithm.getText();
        return true;
    }
    return false;
}

XOtpRegistry::XOtpRegistry() = default;

XOtpRegistry::~XOtpRegistry() = default;

XOtpConfig* XOtpRegistry::getOtpConfig() {
    if (!m_config) {
        m_config.reset(new (std::nothrow) XOtpConfig());
        if (!m_config) throw XuNullObjectException("XOtpConfig", "XOtpRegistry");
    }
    return m_config.get();
}
