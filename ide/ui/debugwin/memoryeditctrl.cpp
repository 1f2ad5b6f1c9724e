#include "memoryeditctrl.h"

#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xustring.h"

MemoryEditCtrl::MemoryEditCtrl(const std::string& cpuName) : m_cpu(cpuName) {
    useTable(&m_own);
    setCpuName(cpuName);
}

MemoryEditCtrl::~MemoryEditCtrl() {
    if (!m_saved) saveLastChoice();
}

std::string& MemoryEditCtrl::lastSpace() {
    static std::string name;
    return name;
}

std::string& MemoryEditCtrl::lastRowSize() {
    static std::string size = "16";
    return size;
}

bool MemoryEditCtrl::romFacts(std::string& romType, std::string& romLabel) {
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XCpu* cpu = cpus ? cpus->getCpu(m_cpu) : nullptr;
    if (!cpu) return false;
    if (!cpu->getStringValue(XVAL_ROM_TYPE, romType)) romType = "ROM";
    // The spaces are matched by their working prefix, the ROM space's own.
    romLabel = cpu->getRomSpacePrefix();
    return true;
}

void MemoryEditCtrl::loadSpacesFromLinker() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    MemoryDisplayBase::loadSpacesFromLinker();
    std::string romType, label;
    romFacts(romType, label);
    const std::string wanted = label + "#";
    for (auto it = m_table->begin(); it != m_table->end();) {
        if (XuString::compareNoCase(it->second.workingPrefix, wanted) != 0) it = m_table->erase(it);
        else ++it;
    }
}

void MemoryEditCtrl::initDisplay() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    std::string show, romType, label;
    if (romFacts(romType, label)) {
        loadSpacesFromLinker();
        fillSpaceList();
        show = lastSpace().empty() ? romType : lastSpace();
        setStartAddress(0);
    }
    selectSpace(show);
    setRowSize(lastRowSize());
}

void MemoryEditCtrl::lockedFetch(bool redisplayAfter) {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    fetch(redisplayAfter);
}

void MemoryEditCtrl::setAddressText(const std::string& text) {
    setAddressBoxText(text);
    parseAddressEntry();
}

void MemoryEditCtrl::saveLastChoice() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    m_saved = true;
    writeEdits();
    m_table->clear();
    lastSpace() = currentSpaceName();
    lastRowSize() = rowSizeText();
}
