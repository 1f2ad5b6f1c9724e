// Targets: loading, creating, saving and the typed values.
#include "xttarget.h"

#include <algorithm>

#include "files.h"
#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xustring.h"

const std::string kTargetFileExtension = ".ttgt";

namespace {
XCpuRegistry* cpuRegistry() { return XModelServices::get().cpuRegistry; }
}  // namespace

XtTargetComm::Factory& XtTargetComm::factory() {
    static Factory f = nullptr;
    return f;
}

XtTarget::XtTarget() {
    m_comm = XtTargetComm::factory() ? XtTargetComm::factory()() : std::make_unique<XtTargetComm>();
}

XtTarget::XtTarget(const std::string& filePath) : XtTarget() {
    XuMutexLock lock(&m_lock);
    load(filePath);
    m_comm->bindTarget(this);
    if (m_cpu == nullptr) postError("Invalid CPU data input for target " + m_name);
}

XtTarget::~XtTarget() {
    { XuMutexLock lock(&m_lock); }
    m_comm.reset();
}

std::unique_ptr<XtTarget> XtTarget::createNew(const std::string& name, const std::string& folder, XCpu* cpu) {
    std::unique_ptr<XtTarget> t(new XtTarget());
    t->m_name = name;
    t->m_isNew = t->m_changed = true;
    t->m_cpu = cpu;
    XuMutexLock lock(&t->m_lock);
    if (cpu && !name.empty()) {
        if (t->m_document.initTargetDocument(name, cpu->getDocument())) {
            t->m_filePath = modelpath::folder(folder) + name + kTargetFileExtension;
            t->m_comm->bindTarget(t.get());
            postInfo("Created target " + name);
            t->m_valid = true;
        } else {
            postError("Could not initialize target data base for the target " + name);
        }
    } else {
        postError("Could not create target: invalid CPU data input for target " + name);
    }
    return t;
}

std::unique_ptr<XtTarget> XtTarget::createLike(const std::string& name, const std::string& cpuName,
                                               const std::string& folder, XtTarget* source) {
    std::unique_ptr<XtTarget> t(new XtTarget());
    t->m_name = name;
    t->m_isNew = t->m_changed = true;
    XuMutexLock lock(&t->m_lock);
    t->m_filePath = modelpath::folder(folder) + name + kTargetFileExtension;
    if (source) {
        t->m_document = source->m_document;
        t->m_document.removeElement("/cpuFamilyList");
    }
    if (source && (!source->m_familyList.empty() || !cpuName.empty())) {
        XCpuRegistry* cpus = cpuRegistry();
        t->m_cpu = cpus ? cpus->getCpu(cpuName) : nullptr;
        if (t->m_cpu) {
            t->m_valid = source->m_valid;
        } else {
            postError("Could not locate the specfied CPU \"" + cpuName + "\" for the new target");
            t->m_cpu = cpus ? cpus->getCurrentCpu() : nullptr;
        }
    } else if (source) {
        t->m_cpu = source->getCpu();
        t->m_valid = source->m_valid;
    }
    if (t->m_cpu == nullptr) postError("Invalid CPU data input for target " + name);
    if (t->m_valid) postInfo("Created target " + name);
    t->m_comm->bindTarget(t.get());
    return t;
}

bool XtTarget::load(const std::string& filePath) {
    XuMutexLock lock(&m_lock);
    m_boundCpu = nullptr;
    m_edited = false;
    m_document.clear();
    m_name = modelpath::baseNameOf(filePath);
    m_valid = m_document.load(filePath) == 0;
    if (m_valid) {
        getListValue(XVAL_CPU_FAMILY_LIST, m_familyList);
        std::string cpuName;
        XCpuRegistry* cpus = cpuRegistry();
        // Without "/cpu" the value comes from the current CPU and is written
        // into the document.
        if (getStringValue(XVAL_CPU, cpuName) && cpus) m_cpu = cpus->getCpu(cpuName);
        if (m_cpu != nullptr || !m_familyList.empty()) {
            m_filePath = filePath;
        } else {
            postError("Could not initialize CPU information for the target " + m_name);
            m_valid = false;
        }
    }
    return m_valid;
}

bool XtTarget::save(bool force) {
    XuMutexLock lock(&m_lock);
    if (!force && !m_isNew && !m_changed) return true;
    if (getCpu() == nullptr || m_filePath.empty()) return false;
    if (!velmora::platform::isDirectory(modelpath::directoryOf(m_filePath))) {
        XModelServices::get().post("Notice", kOutputError, "Unable to target file '" + m_filePath + "' for writing.\n");
        return false;
    }
    setStringValue(XVAL_DATA_VERSION, "1.00", true);
    // The document is written to a temporary file and renamed over the old
    // one, so a failed write leaves the previous target file whole.
    if (!m_document.saveVersioned(m_filePath)) {
        XModelServices::get().post("Notice", kOutputError, "Unable to target file '" + m_filePath + "' for writing.\n");
        return false;
    }
    m_isNew = m_changed = m_edited = false;
    return true;
}

bool XtTarget::saveIn(const std::string& folder) {
    XuMutexLock lock(&m_lock);
    m_filePath = modelpath::folder(folder) + m_name + kTargetFileExtension;
    return save(true);
}

bool XtTarget::saveCopyIn(const std::string& folder) {
    XuMutexLock lock(&m_lock);
    const std::string own = m_filePath;
    const bool isNew = m_isNew, changed = m_changed, edited = m_edited;
    const bool written = saveIn(folder);
    m_filePath = own;
    m_isNew = isNew;
    m_changed = changed;
    m_edited = edited;
    return written;
}

bool XtTarget::collectValues(std::map<std::string, std::string>& out) {
    XuMutexLock lock(&m_lock);
    return m_document.collectValues(out);
}

XCpu* XtTarget::getCpu() {
    if (m_boundCpu) return m_boundCpu;
    XCpuRegistry* cpus = cpuRegistry();
    XCpu* current = cpus ? cpus->getCurrentCpu() : nullptr;
    if (m_cpu == nullptr) {
        m_cpu = current;
        return m_cpu;
    }
    if (current && current != m_cpu) {
        std::string currentFamily, ownFamily;
        current->getStringValue(XVAL_CPU_FAMILY, currentFamily);
        for (const auto& f : m_familyList) {
            if (XuString::equalsNoCase(f, currentFamily)) {
                m_cpu = current;
                return m_cpu;
            }
        }
        m_cpu->getStringValue(XVAL_CPU_FAMILY, ownFamily);
        if (XuString::equalsNoCase(ownFamily, currentFamily)) m_cpu = current;
    }
    return m_cpu;
}

bool XtTarget::bindCpu(const std::string& cpuName) {
    m_boundCpu = nullptr;
    if (cpuName.empty()) return true;
    XCpuRegistry* cpus = cpuRegistry();
    m_boundCpu = cpus ? cpus->getCpu(cpuName) : nullptr;
    return m_boundCpu != nullptr;
}

bool XtTarget::getStringValue(int id, std::string& out) {
    XuMutexLock lock(&m_lock);
    out.clear();
    bool found = false;
    if (id == XVAL_TARGET_NAME) {
        out = m_name;
        found = true;
    } else {
        std::string path = "/version";
        XCpuValueType type = XCPU_STRING;
        if (id != XVAL_DATA_VERSION && (!valuePathOf(id, path, type) || type != XCPU_STRING)) {
            reportTypeDiscrepancy("Invalid data type (string) requested", id);
            return false;
        }
        if (m_document.getText(path, out)) {
            found = true;
        } else if (XCpu* cpu = getCpu()) {
            if (id == XVAL_CPU) {
                cpu->getStringValue(XVAL_CPU, out);
                found = true;
                m_document.setText(path, out, true);
                m_changed = true;
            } else if (cpu->getStringValue(id, out)) {
                found = true;
                if (id >= 2000 && id <= 2402) {
                    m_document.setText(path, out, true);
                    m_changed = true;
                }
            }
        }
        if (!found && id == XVAL_ALGORITHM) found = getAlgorithm(out);
    }
    if (found) XuString::trim(out, "\"");
    return found;
}

bool XtTarget::getValue(int id, XuInt96& out) {
    XuMutexLock lock(&m_lock);
    if (id == XVAL_CLOCK_TYPE) {
        // getClockType may answer false and still give the CPU's clock type.
        int n = static_cast<int>(out.low());
        bool ok = getClockType(n);
        out = XuInt96(n);
        return ok;
    }
    if (id == XVAL_EXTERNAL_BUS_SELECT) {
        int bus = 0;
        bool ok = getExternalBusSelect(bus);
        out = XuInt96(bus);
        return ok;
    }
    if (id == XVAL_ROM_SIZE) {
        int size = 0;
        bool ok = getRomSize(size);
        if (ok) out = XuInt96(static_cast<unsigned>(size));
        return ok;
    }
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || (type != XCPU_INTEGER && type != XCPU_HEX)) {
        reportTypeDiscrepancy("Invalid data type (integer) requested", id);
        return false;
    }
    std::string text;
    if (m_document.getText(path, text)) {
        parseValueText(text, type, out);
        return true;
    }
    XCpu* cpu = getCpu();
    if (cpu == nullptr || !cpu->getValue(id, out)) return false;
    if (id >= 2000 && id <= 2402) {
        m_document.setText(path, valueText(out, type), true);
        m_changed = true;
    }
    return true;
}

bool XtTarget::getIntValue(int id, int& out) {
    XuInt96 value;
    if (!getValue(id, value)) return false;
    out = static_cast<int>(value.low());
    return true;
}

bool XtTarget::getBoolValue(int id, bool& out) {
    XuMutexLock lock(&m_lock);
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || type != XCPU_BOOLEAN) {
        reportTypeDiscrepancy("Invalid data type requested (bool)", id);
        return false;
    }
    std::string text;
    if (m_document.getText(path, text)) {
        out = flagFromText(text);
        return true;
    }
    XCpu* cpu = getCpu();
    if (cpu == nullptr || !cpu->getBoolValue(id, out)) return false;
    if (id >= 2000 && id <= 2402) {
        m_document.setText(path, out ? "true" : "false", true);
        m_changed = true;
    }
    return true;
}

bool XtTarget::getListValue(int id, std::vector<std::string>& out) {
    XuMutexLock lock(&m_lock);
    out.clear();
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || type != XCPU_LIST) {
        reportTypeDiscrepancy("Invalid data type requested (string list)", id);
        return false;
    }
    if (id == XVAL_CPU_FAMILY_LIST) {
        std::string text;
        if (!m_document.getText(path, text)) return m_document.exists(path);
        XuString::tokenize(text, out, ",;: ");
        return true;
    }
    if (m_document.getTexts(path, out)) return true;
    XCpu* cpu = getCpu();
    return cpu != nullptr && cpu->getListValue(id, out);
}

bool XtTarget::isSettableId(int id) {
    if (id >= 2000 && id <= 2402) return true;
    reportTypeDiscrepancy(XuString::format("Set Value Failed -- Attempt to set read-only data.  value id = %d", id),
                          id);
    return false;
}

bool XtTarget::storeText(const std::string& path, const std::string& text, bool create, bool edit) {
    bool ok = m_document.setText(path, text, create);
    if (ok) m_changed = true;
    if (ok && edit) m_edited = true;
    return ok;
}

bool XtTarget::setStringValue(int id, const std::string& text, bool create) {
    XuMutexLock lock(&m_lock);
    if (id >= 2000 && id <= 2002) {
        reportTypeDiscrepancy("Set Value Failed -- Attempt to set read-only data.", id);
        return false;
    }
    if (!isSettableId(id)) return false;
    std::string path = "/version";
    XCpuValueType type = XCPU_STRING;
    if (id != XVAL_DATA_VERSION && (!valuePathOf(id, path, type) || type != XCPU_STRING)) {
        reportTypeDiscrepancy("Invalid data type (string) requested", id);
        return false;
    }
    std::string present;
    if (m_document.getText(path, present)) {
        if (present == text) return true;
        return storeText(path, text, create, true);
    }
    // Absent from the file: the value as read is the CPU's, or empty where
    // the CPU has none either.
    std::string fromCpu;
    XCpu* cpu = getCpu();
    const bool same = cpu && cpu->getStringValue(id, fromCpu) ? XuString::trimmed(fromCpu, "\"") == text : text.empty();
    return storeText(path, text, create, !same);
}

bool XtTarget::setValue(int id, const XuInt96& value, bool create) {
    XuMutexLock lock(&m_lock);
    if (id == XVAL_CLOCK_TYPE) return setClockType(static_cast<int>(value.low()), true);
    if (id == XVAL_EXTERNAL_BUS_SELECT) return setExternalBusSelect(static_cast<int>(value.low()));
    if (!isSettableId(id)) return false;
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || (type != XCPU_INTEGER && type != XCPU_HEX)) {
        reportTypeDiscrepancy("Invalid data type (integer) requested", id);
        return false;
    }
    std::string present;
    if (m_document.getText(path, present)) {
        XuInt96 old;
        parseValueText(present, type, old);
        if (old == value) return true;
        return storeText(path, valueText(value, type), create, true);
    }
    XuInt96 fromCpu;
    XCpu* cpu = getCpu();
    const bool same = cpu && cpu->getValue(id, fromCpu) ? fromCpu == value : value == XuInt96(0);
    return storeText(path, valueText(value, type), create, !same);
}

bool XtTarget::setBoolValue(int id, bool value, bool create) {
    XuMutexLock lock(&m_lock);
    if (!isSettableId(id)) return false;
    std::string path;
    XCpuValueType type = XCPU_STRING;
    if (!valuePathOf(id, path, type) || type != XCPU_BOOLEAN) {
        reportTypeDiscrepancy("Invalid data type requested (bool)", id);
        return false;
    }
    std::string present;
    if (m_document.getText(path, present)) {
        if (flagFromText(present) == value) return true;
        return storeText(path, value ? "true" : "false", create, true);
    }
    bool fromCpu = false;
    XCpu* cpu = getCpu();
    const bool same = cpu && cpu->getBoolValue(id, fromCpu) ? fromCpu == value : !value;
    return storeText(path, value ? "true" : "false", create, !same);
}

bool XtTarget::isEquivalent(XtTarget* other) { return other && isEquivalentAt(other, ""); }

bool XtTarget::isEquivalentAt(XtTarget* other, const std::string& path) {
    XuMutexLock lock(&m_lock);
    XuXmlElement a = m_document.find(path), b = other->m_document.find(path);
    if (a.isNull() && b.isNull()) return true;
    if (a.isNull() || b.isNull()) return false;
    std::vector<XuXmlElement> ac, bc;
    a.getChildren(ac);
    b.getChildren(bc);
    // The version stamps are ignored below, so they must not count here
    // either: a saved target would otherwise never equal an unsaved one.
    auto stamped = [](const XuXmlElement& e) {
        return XuString::equalsNoCase(e.getName(), "schemaVersion") || XuString::equalsNoCase(e.getName(), "version");
    };
    ac.erase(std::remove_if(ac.begin(), ac.end(), stamped), ac.end());
    bc.erase(std::remove_if(bc.begin(), bc.end(), stamped), bc.end());
    if (ac.size() != bc.size()) return false;
    auto truth = [](const std::string& t, int& v) {
        if (XuString::equalsNoCase(t, "true") || t == "1") v = 1;
        else if (XuString::equalsNoCase(t, "false") || t == "0") v = 0;
        else return false;
        return true;
    };
    for (const auto& child : ac) {
        std::string name = child.getName();
        if (XuString::equalsNoCase(name, "schemaVersion") || XuString::equalsNoCase(name, "version")) continue;
        std::string ta = XuString::trimmed(child.getText(), " \t\r\n");
        bool matched = false;
        for (const auto& candidate : bc) {
            if (!XuString::equalsNoCase(candidate.getName(), name)) continue;
            std::string tb = XuString::trimmed(candidate.getText(), " \t\r\n");
            if (XuString::equalsNoCase(ta, tb)) {
                matched = isEquivalentAt(other, path + "/" + name);
            } else {
                int va = 0, vb = 0;
                bool ba = truth(ta, va), bb = truth(tb, vb);
                matched = (XuString::equalsNoCase(ta, "true") || XuString::equalsNoCase(ta, "false") ||
                           XuString::equalsNoCase(tb, "true") || XuString::equalsNoCase(tb, "false")) &&
                          ba && bb && va == vb;
            }
            if (matched) break;
        }
        if (!matched) return false;
    }
    return true;
}

void XtTarget::postError(const std::string& text) { XModelServices::get().post("Notice", kOutputError, text + "\n"); }

void XtTarget::postInfo(const std::string& text) { XModelServices::get().post("Notice", kOutputPlain, text + "\n"); }

void XtTarget::reportTypeDiscrepancy(const std::string& text, int id) {
    if (!modelTypeCheckSwitch()) return;
    postError(XuString::format("Target Data Type Discrepency Detected : %s for value %d", text.c_str(), id));
}
