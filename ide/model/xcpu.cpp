// Loading of a CPU description and its typed value getters.
#include "xcpu.h"

#include "model_services.h"
#include "xcpuregistry.h"
#include "xustring.h"

const std::string kCpuFileExtension = ".tcpu";
const std::string kRegisterFileExtension = ".treg";
const std::string kCpuDatabaseFile = "DefaultCpuConfigs.xml";
const std::string kTestModeFile = "testmode.xml";
const std::string kToolsIniFile = "tools.ini";

XCpu::XCpu(const std::string& name, const std::string& folder, XCpuRegistry* registry) : m_registry(registry) {
    load(name, folder);
}

XCpu::~XCpu() {
    m_spaceCache.clear();
    m_document.clear();
}

bool XCpu::load(const std::string& name, const std::string& folder) {
    std::string path = modelpath::resolve(folder, name + kCpuFileExtension);
    if (m_document.load(path) != 0) {
        postMessage("Error: Unable to initialize the data for CPU " + name);
        return false;
    }
    m_loaded = m_document.isLoaded();
    if (m_loaded && m_registry) m_loaded = m_document.mergeCpuFamily(m_registry->getDocument());
    if (m_loaded) m_loaded = loadRegisters();
    if (m_loaded) mergeMemorySpaces(name);
    return m_loaded;
}

bool XCpu::loadRegisters() const {
    XuMutexLock lock(&m_cacheLock);
    if (m_registersMerged) return true;
    std::string family;
    getStringValue(XVAL_CPU_FAMILY, family);
    const XtXml* registers = m_registry ? m_registry->getRegisterDocument(family) : nullptr;
    if (registers == nullptr) return false;
    XuXmlElement target = m_document.find("/Registers");
    if (!target.isNull()) {
        std::vector<XuXmlElement> groups;
        registers->getRoot().getChildren(groups);
        m_document.mergeElements(target, groups, "/Registers", {}, false, false);
        m_registersMerged = true;
    }
    return true;
}

void XCpu::mergeMemorySpaces(const std::string& /*name*/) {
    XtXml testMode;
    std::string dir = XModelServices::get().getConfigDirectory();
    if (testMode.load(modelpath::resolve(dir, kTestModeFile)) != 0) return;
    std::string manufacturer;
    if (m_registry && m_registry->getFamilyNumber() == 4) manufacturer = "Nesk";
    m_document.getText("/Manufacture", manufacturer);
    XuXmlElement source = testMode.find("/Manufacture[@name=" + manufacturer + "]/Memory/MemorySpaces");
    XuXmlElement destination = m_document.find("/Memory/MemorySpaces");
    if (source.isNull() || destination.isNull()) return;
    std::vector<XuXmlElement> spaces;
    source.getChildren(spaces);
    // Copies are appended, not matched against the spaces the CPU has.
    for (const XuXmlElement& space : spaces) {
        XuXmlElement copy;
        copy.assignCopy(space);
        if (!destination.addChild(copy)) {
            XuXmlElement drop;
            copy.assignCopy(drop);
        }
    }
}

bool XCpu::readValueText(int id, const std::string& path, std::string& out) const {
    XuMutexLock lock(&m_cacheLock);
    auto it = m_valueCache.find(id);
    if (it != m_valueCache.end()) {
        out = it->second;
        return true;
    }
    std::string text;
    if (!m_document.getText(path, text)) return false;
    m_valueCache[id] = text;
    out = text;
    return true;
}

bool XCpu::getStringValue(int id, std::string& out) const {
    if (id == XVAL_CPU) {
        std::string name;
        bool found = m_document.getAttribute("", "name", name);
        if (found) out = name;
        return found;
    }
    std::string path;
    XCpuValueType type = XCPU_BOOLEAN;
    if (!valuePathOf(id, path, type) || type != XCPU_STRING) {
        reportTypeDiscrepancy("Invalid data type (string) requested", id);
        return false;
    }
    std::string text;
    if (!readValueText(id, path, text)) return false;
    XuString::trim(text, "\"");
    out = text;
    return true;
}

bool XCpu::getValue(int id, XuInt96& out) const {
    std::string path;
    XCpuValueType type = XCPU_BOOLEAN;
    bool known = valuePathOf(id, path, type);
    if (id == XVAL_CLOCK_TYPE) {
        std::string text;
        if (!readValueText(id, path, text)) return false;
        int number = 0;
        bool ok = clockTypeFromName(text, number);
        out = XuInt96(number);
        return ok;
    }
    if (id == XVAL_ROM_SIZE) {
        int size = 0;
        if (!getRomSize(size)) return false;
        out = XuInt96(static_cast<unsigned>(size));
        return true;
    }
    if (known && (type == XCPU_HEX || type == XCPU_INTEGER)) {
        std::string text;
        if (!readValueText(id, path, text)) return false;
        parseValueText(text, type, out);
        return true;
    }
    reportTypeDiscrepancy("Invalid data type (XuInt96) requested", id);
    return false;
}

bool XCpu::getIntValue(int id, int& out) const {
    XuInt96 value;
    if (!getValue(id, value)) return false;
    out = static_cast<int>(value.low());
    return true;
}

bool XCpu::getBoolValue(int id, bool& out) const {
    out = false;
    switch (id) {
        case 7: out = m_document.exists("/isRomless"); return true;
        case 90: out = m_document.exists("/Clock/Internal"); return true;
        case 91: out = m_document.exists("/Clock/External"); return true;
        case 92: out = m_document.exists("/Clock/PLL"); return true;
        case 97: out = m_document.exists("/Clock/Watchdog"); return true;
        default: break;
    }
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || type != XCPU_BOOLEAN) {
        reportTypeDiscrepancy("Invalid data type requested (bool)", id);
        return false;
    }
    std::string text;
    if (!readValueText(id, path, text)) return false;
    out = flagFromText(text);
    return true;
}

bool XCpu::getListValue(int id, std::vector<std::string>& out) const {
    out.clear();
    if (id == XVAL_LINK_CONFIGS) return getCommonLinkFiles(out);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || (type != XCPU_LIST && id != 61)) {
        reportTypeDiscrepancy("Invalid data type requested", id);
        return false;
    }
    if (!m_document.getTexts(path, out)) return false;
    if (out.size() == 1) {
        std::string one = out[0];
        out.clear();
        XuString::tokenize(one, out, ",:; ");
    }
    return true;
}

void XCpu::postMessage(const std::string& text) { XModelServices::get().post("Notice", kOutputError, text + "\n"); }

void XCpu::reportTypeDiscrepancy(const std::string& text, int id) {
    if (!modelTypeCheckSwitch()) return;
    postMessage(XuString::format("CPU Data Type Discrepency Detected : %s for value %d", text.c_str(), id));
}
