// Flash and OTP data kept by the core configuration.
#include "xflashdata.h"

#include <new>

#include "files.h"
#include "xcoreconfig.h"
#include "xcpu.h"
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

XOtpData::XOtpData() : serialNumber(std::make_unique<SerialNumber>()), loadFile(std::make_unique<LoadFile>()) {}

XOtpData::~XOtpData() = default;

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
