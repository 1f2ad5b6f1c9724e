// What the core configuration keeps for flash and OTP programming: the
// flash-device databases, the OTP settings of the active project and the
// owner of the OTP configuration.
//
// The programming subsystem builds its operations on these; here they hold
// only the state the core configuration and the target's CPU queries need.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "xuxml.h"

class XCpu;

// The flash-device data: "FlashDevice.xml" and "CpuFlashDevice.xml" from the
// configuration folder. A file that is missing or does not load leaves its
// document empty.
class XFlashData {
public:
    XFlashData();
    ~XFlashData();
    XFlashData(const XFlashData&) = delete;
    XFlashData& operator=(const XFlashData&) = delete;

    const XuXml& getFlashDevices() const { return *m_flashDevices; }
    const XuXml& getCpuFlashDevices() const { return *m_cpuFlashDevices; }

private:
    std::unique_ptr<XuXml> m_flashDevices;
    std::unique_ptr<XuXml> m_cpuFlashDevices;
};

// The OTP settings of the active project.
class XOtpData {
public:
    struct SerialNumber {
        bool enabled = false;
        std::string start;
        std::string increment;
    };
    struct LoadFile {
        std::string path;
    };

    XOtpData();
    ~XOtpData();
    XOtpData(const XOtpData&) = delete;
    XOtpData& operator=(const XOtpData&) = delete;

    std::string deviceName;
    std::unique_ptr<SerialNumber> serialNumber;
    std::unique_ptr<LoadFile> loadFile;
};

// One device of the OTP device database.
struct XOtpDevice {
    std::string name;
    std::string algorithm;
};

// The installation's OTP device database: a root element whose "Device"
// children carry a "name" attribute and an "algorithm" element, and an
// "algorithm" element of its own as the default.
class XOtpConfig {
public:
    XOtpConfig() = default;
    virtual ~XOtpConfig() = default;

    XuXml& getDatabase() { return m_database; }
    // The device named like the CPU (its value 2001); false when the CPU or
    // the database is missing, or the CPU has no name.
    bool getCpuDeviceValue(const XCpu* cpu, XOtpDevice& device, const std::string& suffix) const;

private:
    XuXml m_database;
};

class XOtpRegistry {
public:
    XOtpRegistry();
    virtual ~XOtpRegistry();
    XOtpRegistry(const XOtpRegistry&) = delete;
    XOtpRegistry& operator=(const XOtpRegistry&) = delete;

    // Made on first use; XuNullObjectException when it cannot be.
    XOtpConfig* getOtpConfig();

private:
    std::unique_ptr<XOtpConfig> m_config;
};
