// What the core configuration keeps for flash and OTP programming: the
// flash-device databases, the OTP settings of the active project and the
// owner of the OTP configuration.
//
// The programming subsystem builds its operations on these; here they hold
// only the state the core configuration and the target's CPU queries need.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xuint96.h"
#include "xuxml.h"

class XCpu;
class XIFlashDataExtension;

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

    // Extensions are asked before the programmer's own values; the project
    // model registers its own at start-up. Not owned; no duplicates.
    bool addExtension(XIFlashDataExtension* extension);
    bool removeExtension(XIFlashDataExtension* extension);
    const std::vector<XIFlashDataExtension*>& getExtensions() const { return m_extensions; }
    // Replaces the image files: every extension drops its files, and when
    // one answered, every extension is given the new one.
    void setFlashFiles(const std::string& path);

    // Settings the programmer keeps when no extension answers for them.
    void setEraseBeforeBurn(bool on) { eraseBeforeBurn = on; }
    void setSnEnable(bool on) { snEnable = on; }
    void setUseInfoPage(bool on) { useInfoPage = on; }
    void setEraseInfoPage(bool on) { eraseInfoPage = on; }
    void setOffset(int value) { offset = value; }
    void setSn(const XuInt96& value) { sn = value; }
    void setSnSize(int value) { snSize = value; }
    void setSnAddress(int value) { snAddress = value; }
    void setSnStep(const XuInt96& value) { snStep = value; }
    void setSnFormat(int value) { snFormat = value; }
    // These five are settings of the active target; without one they are
    // kept here only.
    void setUsingInternalFlash(bool on);
    void setExtFlashManufacturer(const std::string& name);
    void setExtFlashDevice(const std::string& name);
    void setExtFlashAddress(int address);
    void setExtFlashUnits(int units);

    bool eraseBeforeBurn = false;
    bool snEnable = false;
    bool useInfoPage = false;
    bool eraseInfoPage = false;
    int offset = 0;
    XuInt96 sn;
    int snSize = 1;
    int snAddress = 0;
    XuInt96 snStep;
    int snFormat = 0;
    bool usingInternalFlash = true;
    std::string extFlashManufacturer;
    std::string extFlashDevice;
    int extFlashAddress = 0;
    int extFlashUnits = 0;

private:
    std::unique_ptr<XuXml> m_flashDevices;
    std::unique_ptr<XuXml> m_cpuFlashDevices;
    std::vector<XIFlashDataExtension*> m_extensions;
};

// OTP serial-number settings: mode 0 none, 2 increment, any other value
// pseudo-random; size in bytes.
struct OtpSerial {
    std::uint32_t mode = 0;
    std::uint32_t size = 1;
    std::uint32_t address = 0;
    std::uint32_t value = 0;
};

// The file an OTP part is programmed from, with its two settings.
struct OtpLoadFileInfo {
    std::string path;
    bool flag = false;
    std::uint8_t setting = 0;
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

    // Also clears the option-bits mask; marks the data modified.
    void setDeviceName(const std::string& name);
    void setOptionBitsMask(std::uint32_t mask);
    void setSerial(const OtpSerial& value);
    void setLoadFileInfo(const OtpLoadFileInfo& value);
    void clearModified() { modified = false; }

    std::uint32_t optionBitsMask = 0;
    OtpSerial serial;
    OtpLoadFileInfo loadFileInfo;
    bool modified = false;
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
