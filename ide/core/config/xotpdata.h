// The OTP side of the core configuration: the settings of the next OTP
// programming job (XOtpData), the installation's OTP device database
// ("OtpDevice.xml", XOtpDB) with its queries (XOtpConfig) and the registry
// through which the rest of the IDE reaches both and the OTP operations
// (XOtpRegistry).
//
// The operations themselves (XOtpOps) talk to the target and live in the
// programming library above target communication; the registry makes them
// through the creator that library installs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xcpu.h"
#include "xtxml.h"

class XDeviceQuery;
class XOtpOps;

// Serial-number settings: mode 0 none, 1 pseudo-random, 2 sequential; size
// in bytes in the device (1 to 4); the address in the device's program
// memory; the number for the next device.
struct OtpSerial {
    std::int32_t mode = 0;
    std::int32_t size = 1;
    std::uint32_t address = 0;
    std::uint32_t value = 0;

    bool operator==(const OtpSerial&) const = default;
    // The number for the device after this one: sequential adds one in 32
    // bits whatever the size; pseudo-random steps value * 1909 + 221571 and
    // keeps the low 8 * size bits (all 32 bits from size 4 up).
    void advance();
};

// The Intel hex file loaded into the programmer's memory, with the byte the
// whole memory image is filled with first when pad is on.
struct OtpLoadFileInfo {
    std::string path;
    bool pad = false;
    std::uint8_t padValue = 0xFF;

    // Paths compare ignoring letter case.
    bool operator==(const OtpLoadFileInfo& other) const;
};

// Bits of XOtpData::changeFlags.
enum : std::int32_t { kOtpDeviceChanged = 1, kOtpOptionBitsChanged = 2, kOtpVoltageChanged = 4 };

class XOtpData {
public:
    XOtpData();
    ~XOtpData();
    XOtpData(const XOtpData&) = delete;
    XOtpData& operator=(const XOtpData&) = delete;

    // A name equal ignoring letter case changes nothing; another clears the
    // option-bits mask.
    void setDeviceName(const std::string& name);
    // Also the current target's value 2401 when there is a target.
    void setOptionBitsMask(std::uint32_t mask);
    void setSerial(const OtpSerial& value);
    void setLoadFileInfo(const OtpLoadFileInfo& value);
    void setVoltageMode(std::int32_t mode);
    void setOption(std::int32_t mode) { setVoltageMode(mode); }
    // After a device was programmed and its option bits verified.
    void advanceSerial() { serial->advance(); }
    void clearModified() { modified = false; }

    std::unique_ptr<OtpSerial> serial;
    std::unique_ptr<OtpLoadFileInfo> loadFileInfo;
    std::string deviceName;
    std::uint32_t optionBitsMask = 0;
    bool modified = false;
    std::int32_t changeFlags = 0;
    // 1 selects the high-voltage algorithm.
    std::int32_t voltageMode = 0;
};

// The description of one OTP device: its algorithm files from the database
// and its memory and option bits from the CPU description named by its
// alias (or its own name).
struct OptionBitsSpec {
    std::string name;
    std::string alias;
    std::string algorithm;
    std::string algorithmHighVcc;
    std::int32_t romSize = 0;
    std::int32_t optionSize = 0;
    bool hasReadOption = false;
    // Description and bit position; list order is the bit order of the
    // option-bits mask.
    std::vector<XCpuOptionBit> optionBits;
};

// "OtpDevice.xml" of the configuration folder, names matched ignoring
// letter case. A missing or broken file leaves the document unloaded.
class XOtpDB : public XtXml {
public:
    XOtpDB();
};

class XOtpConfig {
public:
    XOtpConfig();
    virtual ~XOtpConfig();
    XOtpConfig(const XOtpConfig&) = delete;
    XOtpConfig& operator=(const XOtpConfig&) = delete;

    XOtpDB* getDatabase() const { return m_database.get(); }
    // "/Emulator[@name=<tool>]/CpuFamily[@name=<family>]/" for the current
    // debug tool's kind (8 "OTP_Programmer_Ethernet", 9
    // "OTP_Programmer_USB", any other "Emulator") and the family given or
    // the current CPU's; false (path unchanged) without a tool or a family.
    bool emulatorPath(std::string& path, const std::string& family) const;
    // The device names under the emulator path, in document order.
    bool getDevices(std::vector<std::string>& names, const std::string& family) const;
    // Fills spec for the device; an empty family is looked up from the
    // device first. True when the device's CPU description exists and the
    // part is ROM-less or has an algorithm.
    bool getDeviceInfo(const std::string& deviceName, OptionBitsSpec& spec, const std::string& family) const;
    // The device named like the CPU (its value 2001).
    bool getCpuDeviceInfo(const XCpu* cpu, OptionBitsSpec& spec, const std::string& family) const;
    // The family of the emulators' entry that lists the device (family
    // unchanged when none does); false when there is no emulators' entry.
    bool findDeviceFamily(const std::string& deviceName, std::string& family) const;

private:
    bool emulatorQuery(XDeviceQuery& query, const std::string& family) const;

    std::unique_ptr<XOtpDB> m_database;
};

class XOtpRegistry {
public:
    XOtpRegistry();
    virtual ~XOtpRegistry();
    XOtpRegistry(const XOtpRegistry&) = delete;
    XOtpRegistry& operator=(const XOtpRegistry&) = delete;

    // Each made on first use; XuNullObjectException when it cannot be.
    XOtpConfig* getOtpConfig();
    XOtpOps* getOtpOps();
    // The OTP device database exists and loaded.
    bool isDatabaseLoaded();

    // The programming library makes the operations object; without its
    // creator getOtpOps cannot make one.
    struct OpsCreator {
        XOtpOps* (*make)() = nullptr;
        void (*destroy)(XOtpOps*) = nullptr;
    };
    static void setOpsCreator(OpsCreator creator);

private:
    struct Data {
        std::unique_ptr<XOtpConfig> config;
        XOtpOps* ops = nullptr;
        void (*destroyOps)(XOtpOps*) = nullptr;
    };
    std::unique_ptr<Data> m_data;
};
