// Debug tools: set-up from a file, from defaults or as a copy; typed values.
#include "xdebugtool.h"

#include <algorithm>

#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xustring.h"

// Keeps the settings of one debug tool in an XML document and gives typed access to them by value
// id. A tool starts from its own file merged with defaults, from defaults alone, or as a copy of
// another tool. Getters and setters turn an id into a path and a type, refuse a type that does not
// fit, and convert between text and value. Setters mark the tool as modified only when a value
// really changes, which is what save looks at. Nested calls lock m_mutex again on the same thread,
// so it has to be recursive.
const std::string kDebugToolFileExtension = ".xdt";
const std::string kDebugToolDefaultsFile = "DefaultDebugTools.xml";

namespace {
// The setters refuse ids 4000 to 4009; the getters do not make this check.
bool readOnlyId(int id) { return id >= 4000 && id <= 4009; }
}  // namespace

std::string debugToolNameFromPath(const std::string& path) { return modelpath::baseNameOf(path); }

// The file must name its communication type, since that decides which section of the defaults is
// merged in. The tool is valid only if that section has entries, and m_filePath is set only then.
XDebugTool::XDebugTool(const std::string& filePath, const XuXml& defaults) {
    XuMutexLock lock(&m_mutex);
    m_name = debugToolNameFromPath(filePath);
    m_valid = m_document.load(filePath) == 0;
    if (!m_valid) return;
    std::string commType;
    if (!m_document.getText("/commType", commType)) {
        m_valid = false;
        return;
    }
    // The kind must be known before the next lookup, which turns it into the section name.
    debugToolKindFromName(commType, m_kind);
    std::string section, xsiType;
    int driver = 0;
    debugToolKindInfo(m_kind, section, xsiType, driver);
    std::vector<XuXmlElement> children;
    defaults.find(section).getChildren(children);
    m_valid = !children.empty();
    if (m_valid) {
        m_document.mergeElements(m_document.getRoot(), children, "", {}, false, false);
        m_filePath = filePath;
    } else {
        postMessage("Could not initialize debug tool information for " + m_name);
    }
}

// Nothing is written to disk here; the new and modified marks make the next save do that. The kind
// is checked to be 0 to 12 before the document is built from it.
XDebugTool::XDebugTool(const std::string& name, const std::string& folder, int kind, const XuXml& defaults)
    : m_modified(true), m_name(name), m_kind(kind), m_isNew(true) {
    XuMutexLock lock(&m_mutex);
    m_filePath = modelpath::folder(folder) + name + kDebugToolFileExtension;
    m_valid = kind >= 0 && kind <= 12 && m_document.initDebugToolDocument(name, kind, defaults);
    if (!m_valid) postMessage("Could not initialize debug tool information for " + name);
}

// Takes kind, validity and settings from source, but name and path from the arguments. The copy
// counts as new, so the next save writes it.
XDebugTool::XDebugTool(const std::string& name, const std::string& folder, XDebugTool* source)
    : m_modified(true), m_name(name), m_isNew(true) {
    XuMutexLock lock(&m_mutex);
    m_filePath = modelpath::folder(folder) + name + kDebugToolFileExtension;
    if (source) {
        m_kind = source->m_kind;
        m_valid = source->m_valid;
        m_document = source->m_document;
    }
}

// Does nothing and succeeds if the tool is neither new nor modified, unless forced.
bool XDebugTool::save(bool force) {
    XuMutexLock lock(&m_mutex);
    if (!force && !m_modified && !m_isNew) return true;
    XtXml copy;
    // Read-only elements are left out of the file but must stay readable in memory, so they are
    // removed from a copy.
    static_cast<XuXml&>(copy) = m_document;
    copy.removeReadOnlyElements(copy.getRoot());
    if (!copy.saveVersioned(m_filePath)) return false;
    // Reached only after a successful write, so a failed save leaves the marks set and can be
    // repeated.
    m_modified = m_isNew = false;
    return true;
}

bool XDebugTool::getStringValue(int id, std::string& out) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_BOOLEAN;
    if (!debugToolValuePathOf(id, path, type) || type != XCPU_STRING) {
        reportTypeDiscrepancy("Invalid data type (string) requested", id);
        return false;
    }
    std::string text;
    if (!m_document.getText(path, text)) return false;
    // Quotes around the stored text are dropped, so setStringValue also compares against the bare
    // text.
    XuString::trim(text, "\"");
    out = text;
    return true;
}

bool XDebugTool::getValue(int id, XuInt96& out) {
    // The communication type is answered from m_kind, without looking at the document.
    if (id == XTOOLVAL_COMM_TYPE) {
        out = XuInt96(m_kind);
        return true;
    }
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!debugToolValuePathOf(id, path, type) || (type != XCPU_INTEGER && type != XCPU_HEX)) {
        reportTypeDiscrepancy("Invalid data type (integer) requested", id);
        return false;
    }
    std::string text;
    if (!m_document.getText(path, text)) return false;
    parseValueText(text, type, out);
    return true;
}

bool XDebugTool::getIntValue(int id, int& out) {
    XuInt96 value;
    if (!getValue(id, value)) return false;
    // Only the low part is kept, so larger values need getValue.
    out = static_cast<int>(value.low());
    return true;
}

bool XDebugTool::getBoolValue(int id, bool& out) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!debugToolValuePathOf(id, path, type) || type != XCPU_BOOLEAN) {
        reportTypeDiscrepancy("Invalid data type (boolean) requested", id);
        return false;
    }
    std::string text;
    if (!m_document.getText(path, text)) return false;
    out = flagFromText(text);
    // This flag is stored with the opposite meaning: setting it to true writes "false".
    // setBoolValue inverts it as well, so the two must be changed together.
    if (id == XTOOLVAL_USE_ALT_FREQ) out = !out;
    return true;
}

bool XDebugTool::getListValue(int id, std::vector<std::string>& out) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!debugToolValuePathOf(id, path, type) || type != XCPU_LIST) {
        reportTypeDiscrepancy("Invalid data type (list) requested", id);
        return false;
    }
    out.clear();
    // Baud rates are kept in one text and split at commas, colons, semicolons and spaces, so
    // "9600,19200" gives two entries. Other lists use one element per entry.
    if (id == XTOOLVAL_BAUD_RATES) {
        std::string text;
        if (!m_document.getText(path, text)) return false;
        XuString::tokenize(text, out, ",:; ");
        return true;
    }
    return m_document.getTexts(path, out);
}

// Shared check of the setters: refuses read-only ids, then ids without a path, then types the
// setter does not accept. On success path and type are ready for storeText. An id without a path
// is refused without a report.
bool XDebugTool::settablePath(int id, bool readOnly, std::initializer_list<XCpuValueType> accepted,
                              const char* typeComplaint, std::string& path, XCpuValueType& type) {
    if (readOnly) {
        reportTypeDiscrepancy("Set Value Failed -- Attempt to set read only data", id);
        return false;
    }
    if (!debugToolValuePathOf(id, path, type)) return false;
    if (std::find(accepted.begin(), accepted.end(), type) == accepted.end()) {
        reportTypeDiscrepancy(typeComplaint, id);
        return false;
    }
    return true;
}

bool XDebugTool::storeText(const std::string& path, const std::string& text, bool create) {
    bool ok = m_document.setText(path, text, create);
    // A failed write leaves the mark alone, so it does not cause a needless save.
    if (ok) m_modified = true;
    return ok;
}

bool XDebugTool::setStringValue(int id, const std::string& text, bool create) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!settablePath(id, readOnlyId(id), {XCPU_STRING}, "Invalid data type (string) requested", path, type))
        return false;
    std::string present;
    // Writing the same text again counts as success but does not mark the tool as modified.
    if (getStringValue(id, present) && present == text) return true;
    return storeText(path, text, create);
}

bool XDebugTool::setValue(int id, const XuInt96& value, bool create) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    // The communication type is fixed when the tool is created, so it is refused here along with
    // the read-only ids.
    if (!settablePath(id, readOnlyId(id) || id == XTOOLVAL_COMM_TYPE, {XCPU_INTEGER, XCPU_HEX},
                      "Invalid data type (integer) requested", path, type))
        return false;
    XuInt96 present;
    if (getValue(id, present) && present == value) return true;
    return storeText(path, valueText(value, type), create);
}

bool XDebugTool::setBoolValue(int id, bool value, bool create) {
    XuMutexLock lock(&m_mutex);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!settablePath(id, readOnlyId(id), {XCPU_BOOLEAN}, "Invalid data type requested (bool)", path, type))
        return false;
    bool present = false;
    // The getter has already undone the inversion, so both sides have the caller's meaning; only
    // the text written below is flipped.
    if (getBoolValue(id, present) && present == value) return true;
    bool stored = id == XTOOLVAL_USE_ALT_FREQ ? !value : value;
    return storeText(path, stored ? "true" : "false", create);
}

bool XDebugTool::isFwUpgradeAvailable() {
    bool on = false;
    return getBoolValue(XTOOLVAL_FW_UPGRADE_AVAILABLE, on) && on;
}

bool XDebugTool::hasTrace() {
    bool on = false;
    return getBoolValue(XTOOLVAL_HAS_TRACE, on) && on;
}

// With family number 2, which is the Pella group, kinds 2, 5, 10 and 12 are refused whatever the
// document says. In other cases the document decides, and a missing entry means allowed.
bool XDebugTool::isDebuggingAllowed() {
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    if (cpus && cpus->getFamilyNumber() == 2 && (m_kind == 2 || m_kind == 5 || m_kind == 10 || m_kind == 12))
        return false;
    bool allowed = true;
    if (!getBoolValue(XTOOLVAL_ALLOW_DEBUGGING, allowed)) allowed = true;
    return allowed;
}

// The kind supplies a value id, which the current CPU turns into a file through XCpu::getToolFile.
// Without a current CPU there is no answer.
bool XDebugTool::getDriverFile(std::string& file) {
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    XCpu* cpu = cpus ? cpus->getCurrentCpu() : nullptr;
    std::string section, xsiType;
    int driver = 0;
    if (cpu == nullptr || !debugToolKindInfo(m_kind, section, xsiType, driver)) return false;
    return cpu->getToolFile(driver, file);
}

// Applies to kind 5 only. Finds the tool on the network by its hardware address and stores the IP
// address it has now. If the tool is not found, the stored address stays.
void XDebugTool::refreshEthernetAddress() {
    if (m_kind != 5) return;
    std::string mac;
    getStringValue(XTOOLVAL_MAC_ADDRESS, mac);
    // Dashes are the form used in the comparisons below. An address of all ff counts as not set,
    // and no search is made.
    XuString::replaceAll(mac, ":", "-");
    if (mac.empty() || XuString::equalsNoCase(mac, "ff-ff-ff-ff-ff-ff")) return;
    XDebugToolRegistry* tools = XModelServices::get().debugToolRegistry;
    if (tools == nullptr) return;
    std::vector<EthernetDeviceInfo> devices;
    tools->discoverEthernetDevices(devices, nullptr);
    for (const auto& d : devices) {
        if (XuString::equalsNoCase(d.macAddress, mac) && !d.ipAddress.empty()) {
            std::string old;
            getStringValue(XTOOLVAL_IP_ADDRESS, old);
            // A cable that moved is followed, and the user is told so.
            if (old != d.ipAddress)
                XModelServices::get().post("Notice", kOutputPlain,
                                           "The debug tool " + m_name + " is now at " + d.ipAddress +
                                               (old.empty() ? std::string() : " (was " + old + ")") + "\n");
            // If the address is unchanged, setStringValue sees equal text and the tool is not
            // marked as modified.
            setStringValue(XTOOLVAL_IP_ADDRESS, d.ipAddress, true);
            return;
        }
    }
}

void XDebugTool::reportTypeDiscrepancy(const std::string& text, int id) {
    // The switch only silences the message; the caller's request fails either way.
    if (!modelTypeCheckSwitch()) return;
    postMessage(XuString::format("Target Data Type Discrepency Detected : %s for value %d", text.c_str(), id));
}

void XDebugTool::postMessage(const std::string& text) { XModelServices::get().post("Notice", kOutputError, text); }
