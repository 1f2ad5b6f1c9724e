#include "otpcore.h"

#include <algorithm>
#include <cstdio>

#include "debugger.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xotpdata.h"
#include "xotpops.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace {

XOtpOps* otpOps() {
    CoreRef core;
    return core->getOtpRegistry()->getOtpOps();
}

XOtpData* otpData() {
    CoreRef core;
    return core->getOtpData();
}

XOtpConfig* otpConfig() {
    CoreRef core;
    return core->getOtpRegistry()->getOtpConfig();
}

}  // namespace

OtpCoreOps::OtpCoreOps() : m_ops(otpOps()), m_data(otpData()) {}
int OtpCoreOps::blankCheck() { return m_ops->blankCheck(); }
int OtpCoreOps::program(uint32_t& checksum) { return m_ops->program(checksum); }
int OtpCoreOps::verify(uint32_t& checksum) { return m_ops->verify(checksum); }
int OtpCoreOps::deviceChecksum(uint32_t& checksum) { return m_ops->deviceChecksum(checksum); }
int OtpCoreOps::memoryChecksum(uint32_t& checksum) { return m_ops->memoryChecksum(checksum); }
int OtpCoreOps::readOptionBits(uint32_t& mask) { return m_ops->readOptionBits(mask); }
int OtpCoreOps::copyToRam(uint32_t& checksum) { return m_ops->copyToRam(checksum); }
int OtpCoreOps::loadHexFile() { return m_ops->loadHexFile(); }
std::string OtpCoreOps::lastMessage() { return m_ops->lastMessage(); }
uint32_t OtpCoreOps::currentSerial() { return m_data->serial ? m_data->serial->value : 0; }

OtpSession::OtpSession() {
    dlg.store = [this] { store(); };
}

bool OtpSession::open() {
    XOtpOps* ops = otpOps();
    if (ops->connect() != 0) return false;
    XOtpData* d = otpData();
    std::string cpuName;
    {
        CoreRef core;
        core->getCpuRegistry()->getCurrentCpuName(cpuName);
        core->getCpuRegistry()->getCpuFamilyOf(cpuName, m_family);
    }
    devices.clear();
    sessionMode = Debugger::exists() && Debugger::instance().isSessionActive();
    if (sessionMode) {
        devices.push_back(cpuName);
        deviceIndex = 0;
    } else {
        std::string chosen = d->deviceName.empty() ? cpuName : d->deviceName;
        if (Debugger::exists()) Debugger::instance().setupBasicTypeSizes();
        XCpu* cpu = nullptr;
        {
            CoreRef core;
            cpu = core->getCpuRegistry()->getCurrentCpu();
        }
        if (cpu && cpu->isRomless()) {
            // No part of its own: the part of the default family whose ROM
            // fits the CPU's memory.
            std::string family;
            if (cpu->getOtpDefaultFamily(family)) m_family = family;
            otpConfig()->getDevices(devices, m_family);
            std::sort(devices.begin(), devices.end());
            std::vector<std::int32_t> sizes;
            for (const std::string& name : devices) {
                OptionBitsSpec spec;
                otpConfig()->getDeviceInfo(name, spec, m_family);
                sizes.push_back(spec.romSize);
            }
            int romSize = 0;
            cpu->getRomSize(romSize);
            if (!devices.empty()) chosen = devices[romlessChoice(sizes, romSize)];
        } else {
            otpConfig()->getDevices(devices, "");
            std::sort(devices.begin(), devices.end());
            if (devices.empty() || std::find(devices.begin(), devices.end(), chosen) == devices.end()) chosen = cpuName;
        }
        deviceIndex = devices.empty() ? -1 : 0;
        for (size_t i = 0; i < devices.size(); ++i)
            if (XuString::equalsNoCase(devices[i], chosen)) {
                deviceIndex = static_cast<int>(i);
                break;
            }
        if (d->loadFileInfo) {
            hexPath = d->loadFileInfo->path;
            dlg.setPadFrom(d->loadFileInfo->pad, d->loadFileInfo->padValue);
        }
    }
    if (d->serial) {
        dlg.serialMode = d->serial->mode;
        dlg.serialSize = std::clamp<int>(d->serial->size, 1, 4);
        dlg.serialAddress = d->serial->address;
        dlg.serialNumber = d->serial->value;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", dlg.serialAddress);
    dlg.addressText = buf;
    updateDevice();
    dlg.memoryAddress = std::string(static_cast<size_t>(dlg.digits()), '0');
    int mask = 0;
    {
        CoreRef core;
        if (XtTarget* target = core->getTargetRegistry()->getCurrentTarget())
            target->getIntValue(XVAL_OPTION_BITS_MASK, mask);
    }
    d->setOptionBitsMask(static_cast<uint32_t>(mask));
    fillOptionBits(static_cast<uint32_t>(mask));
    dlg.showSerialization();
    dlg.clearLog();
    std::string tool;
    if (ops->describeTool(tool)) {
        dlg.appendLog("Connected to: ");
        dlg.appendLog(tool);
    }
    return true;
}

void OtpSession::updateDevice() {
    OptionBitsSpec spec;
    if (deviceIndex >= 0) otpConfig()->getDeviceInfo(devices[static_cast<size_t>(deviceIndex)], spec, m_family);
    dlg.setRomSize(static_cast<uint32_t>(spec.romSize));
    voltageShown = !spec.algorithmHighVcc.empty();
    voltage = voltageShown ? otpData()->voltageMode : 0;
    otpData()->setOption(voltage);
}

void OtpSession::fillOptionBits(uint32_t mask) {
    optionItems.clear();
    optionChecks.clear();
    if (deviceIndex < 0) return;
    OptionBitsSpec spec;
    if (!otpConfig()->getDeviceInfo(devices[static_cast<size_t>(deviceIndex)], spec, m_family)) return;
    readOptionsShown = spec.hasReadOption;
    for (size_t i = 0; i < spec.optionBits.size(); ++i) {
        optionItems.push_back(spec.optionBits[i].description);
        optionChecks.push_back(((mask >> (i % 32)) & 1u) != 0);
    }
}

size_t OtpSession::romlessChoice(const std::vector<std::int32_t>& sizes, std::int32_t romSize) {
    if (sizes.empty()) return 0;
    // The classic binary search: the first place whose size is not less.
    size_t low = 0, high = sizes.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (sizes[mid] < romSize) low = mid + 1;
        else high = mid;
    }
    return std::min(low, sizes.size() - 1);
}

std::string OtpSession::memoryCpu() const {
    if (deviceIndex < 0) return {};
    const std::string& device = devices[static_cast<size_t>(deviceIndex)];
    OptionBitsSpec spec;
    if (!otpConfig()->getDeviceInfo(device, spec, m_family)) return {};
    const std::string name = spec.alias.empty() ? device : spec.alias;
    CoreRef core;
    return core->getCpuRegistry()->getCpu(name) ? name : std::string();
}

bool OtpSession::viewMemory(const std::function<bool(const std::string&, std::string&)>& run) {
    const std::string cpu = memoryCpu();
    if (cpu.empty() || !run) return false;
    std::string address = dlg.memoryAddress;
    if (!run(cpu, address)) return false;
    dlg.memoryAddress = address;
    return true;
}

void OtpSession::deviceChanged(int index) {
    if (index < 0 || index >= static_cast<int>(devices.size())) return;
    deviceIndex = index;
    fillOptionBits(0);
    updateDevice();
}

void OtpSession::store() {
    if (deviceIndex < 0) return;
    XOtpData* d = otpData();
    d->setDeviceName(devices[static_cast<size_t>(deviceIndex)]);
    uint32_t mask = 0;
    for (size_t i = 0; i < optionChecks.size(); ++i)
        if (optionChecks[i]) mask |= 1u << (i % 32);
    d->setOptionBitsMask(mask);
    OtpSerial serial;
    serial.mode = dlg.serialMode;
    serial.size = dlg.serialSize;
    serial.address = dlg.serialAddress;
    serial.value = dlg.serialNumber;
    d->setSerial(serial);
    if (!sessionMode) {
        OtpLoadFileInfo info;
        info.path = hexPath;
        dlg.padSetting(info.pad, info.padValue);
        d->setLoadFileInfo(info);
    }
    d->setOption(voltage);
}
