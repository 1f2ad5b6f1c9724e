// The OTP settings, the OTP device database and its registry.
#include "xotpdata.h"

#include <atomic>
#include <new>

#include "files.h"
#include "model_services.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xdevicequery.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// Settings

void OtpSerial::advance() {
    if (mode == 0) return;
    if (mode == 2) {
        value += 1;
        return;
    }
    value = value * 1909u + 221571u;
    // Four bytes or more keep the whole 32-bit number.
    if (size >= 1 && size < 4) value &= (std::uint32_t{1} << (8 * size)) - 1;
}

bool OtpLoadFileInfo::operator==(const OtpLoadFileInfo& other) const {
    return XuString::equalsNoCase(path, other.path) && pad == other.pad && padValue == other.padValue;
}

XOtpData::XOtpData() : serial(std::make_unique<OtpSerial>()), loadFileInfo(std::make_unique<OtpLoadFileInfo>()) {}

XOtpData::~XOtpData() = default;

void XOtpData::setDeviceName(const std::string& name) {
    if (XuString::equalsNoCase(name, deviceName)) return;
    deviceName = name;
    optionBitsMask = 0;
    modified = true;
    changeFlags |= kOtpDeviceChanged | kOtpOptionBitsChanged | kOtpVoltageChanged;
}

void XOtpData::setOptionBitsMask(std::uint32_t mask) {
    if (mask == optionBitsMask) return;
    optionBitsMask = mask;
    modified = true;
    changeFlags |= kOtpOptionBitsChanged;
    if (XtTargetRegistry* targets = XModelServices::get().targetRegistry)
        if (XtTarget* target = targets->getCurrentTarget()) target->setUnsignedValue(XVAL_OPTION_BITS_MASK, mask, true);
}

void XOtpData::setSerial(const OtpSerial& value) {
    if (value == *serial) return;
    *serial = value;
    modified = true;
}

void XOtpData::setLoadFileInfo(const OtpLoadFileInfo& value) {
    if (value == *loadFileInfo) return;
    *loadFileInfo = value;
    modified = true;
}

void XOtpData::setVoltageMode(std::int32_t mode) {
    if (mode == voltageMode) return;
    voltageMode = mode;
    modified = true;
    changeFlags |= kOtpVoltageChanged;
}

// ---------------------------------------------------------------------------
// Database

XOtpDB::XOtpDB() {
    const std::string folder = XCoreConfig::getDirectory(XCONFIG_DIRECTORY);
    const std::string found = velmora::platform::findInstallFile(folder, "OtpDevice.xml");
    // Set before loading, so that every node compares names ignoring case.
    setCaseSensitive(false);
    if (found.empty() || load(found) != 0) {
        clear();
        setLoaded(false);
    }
}

XOtpConfig::XOtpConfig() : m_database(std::make_unique<XOtpDB>()) {}

XOtpConfig::~XOtpConfig() = default;

namespace {

const char* const kEmulatorEntry = "Emulator";

std::string currentFamily() {
    std::string family;
    if (XCpuRegistry* cpus = XModelServices::get().cpuRegistry) cpus->getCurrentCpuFamily(family);
    return family;
}

// The database entry of the current debug tool; empty without one.
std::string toolEntry() {
    XDebugToolRegistry* tools = XModelServices::get().debugToolRegistry;
    XDebugTool* tool = tools ? tools->getCurrentTool() : nullptr;
    if (tool == nullptr) return std::string();
    switch (tool->getKind()) {
        case 8: return "OTP_Programmer_Ethernet";
        case 9: return "OTP_Programmer_USB";
        default: return kEmulatorEntry;
    }
}

}  // namespace

bool XOtpConfig::emulatorQuery(XDeviceQuery& query, const std::string& familyGiven) const {
    const std::string family = familyGiven.empty() ? currentFamily() : familyGiven;
    const std::string tool = toolEntry();
    if (tool.empty() || family.empty()) return false;
    query = XDeviceQuery().child("Emulator", "name", tool).child("CpuFamily", "name", family);
    return true;
}

bool XOtpConfig::emulatorPath(std::string& path, const std::string& familyGiven) const {
    XDeviceQuery query;
    if (!emulatorQuery(query, familyGiven)) return false;
    path = "/Emulator[@name=" + query.steps()[0].value + "]/CpuFamily[@name=" + query.steps()[1].value + "]/";
    return true;
}

bool XOtpConfig::getDevices(std::vector<std::string>& names, const std::string& family) const {
    XDeviceQuery query;
    if (!m_database->isLoaded() || !emulatorQuery(query, family)) return false;
    names = query.with("Device").attributeValues(*m_database, "name");
    return !names.empty();
}

bool XOtpConfig::findDeviceFamily(const std::string& deviceName, std::string& family) const {
    XuXmlNode* emulators = XDeviceQuery().child("Emulator", "name", kEmulatorEntry).find(*m_database);
    if (emulators == nullptr) return false;
    for (const auto& [name, child] : emulators->children()) {
        for (XuXmlNode* device : child->childrenNamed("Device")) {
            if (XuString::equalsNoCase(device->getAttribute("name"), deviceName)) {
                family = child->getAttribute("name");
                return true;
            }
        }
    }
    return true;
}

bool XOtpConfig::getDeviceInfo(const std::string& deviceName, OptionBitsSpec& spec,
                               const std::string& familyGiven) const {
    std::string family = familyGiven;
    if (family.empty()) findDeviceFamily(deviceName, family);
    XDeviceQuery query;
    if (!m_database->isLoaded() || !emulatorQuery(query, family)) return false;

    spec = OptionBitsSpec();
    std::string familyAlgorithm, familyHighVcc;
    query.with("algorithm").text(*m_database, familyAlgorithm);
    query.with("algorithmHighVcc").text(*m_database, familyHighVcc);
    const XDeviceQuery device = query.with("Device", "name", deviceName);
    spec.name = deviceName;
    if (!device.with("algorithm").text(*m_database, spec.algorithm) || spec.algorithm.empty())
        spec.algorithm = familyAlgorithm;
    if (!device.with("algorithmHighVcc").text(*m_database, spec.algorithmHighVcc) || spec.algorithmHighVcc.empty())
        spec.algorithmHighVcc = familyHighVcc;
    device.with("Alias").text(*m_database, spec.alias);

    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    XCpu* cpu = cpus ? cpus->getCpu(spec.alias.empty() ? deviceName : spec.alias) : nullptr;
    if (cpu == nullptr) return false;
    int value = 0;
    if (cpu->getIntValue(XVAL_ROM_SIZE, value)) spec.romSize = value;
    bool flag = false;
    if (cpu->getBoolValue(XVAL_HAS_READ_OPTION, flag)) spec.hasReadOption = flag;
    if (cpu->getIntValue(XVAL_OPTION_SIZE, value)) spec.optionSize = value;
    cpu->getOptionBits(spec.optionBits);
    return cpu->isRomless() || !spec.algorithm.empty();
}

bool XOtpConfig::getCpuDeviceInfo(const XCpu* cpu, OptionBitsSpec& spec, const std::string& family) const {
    if (cpu == nullptr || !m_database->isLoaded()) return false;
    std::string name;
    if (!cpu->getStringValue(XVAL_CPU, name) || name.empty()) return false;
    return getDeviceInfo(name, spec, family);
}

// ---------------------------------------------------------------------------
// Registry

namespace {

std::atomic<XOtpOps* (*)()> g_makeOps{nullptr};
std::atomic<void (*)(XOtpOps*)> g_destroyOps{nullptr};

}  // namespace

void XOtpRegistry::setOpsCreator(OpsCreator creator) {
    g_destroyOps = creator.destroy;
    g_makeOps = creator.make;
}

XOtpRegistry::XOtpRegistry() : m_data(new (std::nothrow) Data) {
    if (m_data) {
        try {
            m_data->config = std::make_unique<XOtpConfig>();
        } catch (const std::bad_alloc&) {
        }
    }
}

XOtpRegistry::~XOtpRegistry() {
    if (m_data && m_data->ops && m_data->destroyOps) m_data->destroyOps(m_data->ops);
}

XOtpConfig* XOtpRegistry::getOtpConfig() {
    if (!m_data) throw XuNullObjectException("XOtpConfig", "XOtpRegistry");
    if (!m_data->config) {
        try {
            m_data->config = std::make_unique<XOtpConfig>();
        } catch (const std::bad_alloc&) {
        }
        if (!m_data->config) throw XuNullObjectException("XOtpConfig", "OtpRegistry_Data");
    }
    return m_data->config.get();
}

XOtpOps* XOtpRegistry::getOtpOps() {
    if (!m_data) throw XuNullObjectException("XOtpOps", "XOtpRegistry");
    if (m_data->ops == nullptr) {
        XOtpOps* (*make)() = g_makeOps;
        void (*destroy)(XOtpOps*) = g_destroyOps;
        if (make != nullptr && destroy != nullptr) {
            try {
                m_data->ops = make();
                m_data->destroyOps = destroy;
            } catch (const std::bad_alloc&) {
                m_data->ops = nullptr;
            }
        }
        if (m_data->ops == nullptr) throw XuNullObjectException("XOtpOps", "OtpRegistry_Data");
    }
    return m_data->ops;
}

bool XOtpRegistry::isDatabaseLoaded() {
    if (!m_data || !m_data->config) return false;
    const XOtpDB* db = m_data->config->getDatabase();
    return db != nullptr && db->isLoaded();
}
