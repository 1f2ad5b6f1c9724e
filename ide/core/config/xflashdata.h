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
#include <utility>
#include <vector>

#include "xotpdata.h"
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

    // Queries of the two databases for the current CPU and the selected
    // external device. None throws; a missing file, entry or key gives the
    // empty answer.
    //
    // "/Family[@name=<family>]/", with the processor "...Processor[@name=<cpu>]/".
    std::string cpuPath(bool withProcessor) const;
    std::string manufacturerDevicePath(const std::string& manufacturer, const std::string& device) const;
    std::string devicePath(bool withDevice) const;
    // A key of the processor entry, else of its family entry.
    std::string getCpuValue(const std::string& key) const;
    bool hasCpuKey(const std::string& key) const;
    std::string getDeviceValue(const std::string& key, bool withDevice) const;
    // The highest offset of the internal flash (its size minus one); 0 when
    // none is given.
    unsigned getFlashSize() const;
    // The page size minus one; without a key the flash size value, else the
    // family's default page (511 for families 0 and 2, 2047 otherwise).
    unsigned getFlashPageSize() const;
    // The selected external device's highest offset of one chip.
    unsigned getDeviceSize() const;
    // The selected device's erase pages as (first, last) offsets of one chip.
    bool getExternalPageRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) const;
    bool getInitSequence(std::string& text) const;
    // The low 16 bits of "runVpp"; false (value unchanged) when none.
    bool getRunVpp(std::uint16_t& value) const;

    // The address where the internal flash starts, stored by the flash
    // programmer when it connects.
    unsigned getInternalFlashBase() const { return m_internalFlashBase; }
    bool setInternalFlashBase(unsigned address) {
        m_internalFlashBase = address;
        return true;
    }

    // External-flash values of the current target; the empty answer without
    // one.
    std::string getExtFlashManufacturer() const;
    std::string getExtFlashDevice() const;
    bool isUsingInternalFlash() const;
    bool isUsingExternalFlash() const;
    int getExtFlashAddress() const;
    int getExtFlashUnits() const;
    bool getExtRamLower(int& value) const;
    bool getExtRamUpper(int& value) const;
    bool activeTargetSupportsExtFlashAutoSelect() const;
    // Only when the target supports auto-selection.
    bool getExtFlashAutoSelect(bool& flag) const;

    // Result messages an operation leaves for its caller.
    void addMessage(const std::string& text) { m_messages.push_back(text); }
    void clearMessages() { m_messages.clear(); }
    const std::vector<std::string>& getMessages() const { return m_messages; }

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
    unsigned m_internalFlashBase = 0;
    std::vector<std::string> m_messages;
};
