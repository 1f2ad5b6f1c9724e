// Queries of a CPU description built on its document and typed getters.
#include <algorithm>

#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xustring.h"

// Answers questions about one CPU from its XML document and the typed getters, and falls back to
// fixed defaults or INI files where the document is silent. Link files are read as entries lf0,
// lf1 and so on and appended to the caller's list. Memory space queries turn names into ids and
// ids into XCpuMemorySpace objects, with both results cached under m_cacheLock. Register queries
// first call loadRegisters, and tool files missing from the document are looked up through
// m_registry.
bool XCpu::readNumberedFiles(const std::string& base, std::vector<std::string>& out) const {
    bool found = false;
    // Numbering must start at 0 and have no gap: with lf0, lf1 and lf3 present, the loop stops at
    // lf2 and lf3 is not read.
    for (int n = 0;; ++n) {
        std::string text;
        if (!m_document.getText(base + "/lf" + std::to_string(n), text)) break;
        XuString::trim(text, "\"");
        out.push_back(text);
        found = true;
    }
    return found;
}

// Clears the list first, since readNumberedFiles only appends.
bool XCpu::getCommonLinkFiles(std::vector<std::string>& out) const {
    out.clear();
    return readNumberedFiles("/LinkConfig", out);
}

// Accepts either an index or a name. An index is a single digit from 0 to 3 into the list of
// control types, so "2" picks the third type. Anything else, including a digit past the end of the
// list, is matched by name without regard to case, and name gets the list's own spelling. After a
// failed match name holds "standard" and the result is false.
bool XCpu::findLinkConfig(const std::string& type, std::string& name) const {
    std::vector<std::string> types;
    if (!getListValue(XVAL_LINK_CONTROL_TYPES, types)) return true;
    if (type.size() == 1 && type[0] >= '0' && type[0] <= '3' &&
        types.size() > static_cast<std::size_t>(type[0] - '0')) {
        name = types[type[0] - '0'];
        return true;
    }
    name = "standard";
    for (const auto& t : types) {
        if (XuString::equalsNoCase(t, type)) {
            name = t;
            return true;
        }
    }
    return false;
}

// Tries the requested type, then the general fallback, then a longer configuration name, and stops
// at the first that findLinkConfig accepts. Each failed try overwrites name, so it is meaningful
// only with a true result.
bool XCpu::getDefaultLinkConfig(bool assemblyOnly, const std::string& requested, std::string& name) const {
    std::string fallback = assemblyOnly ? "banked" : "standard";
    if (findLinkConfig(requested.empty() ? fallback : requested, name)) return true;
    if (findLinkConfig(fallback, name)) return true;
    return findLinkConfig(assemblyOnly ? "Standard32300_asm" : "Standard32300_C", name);
}

// Puts the files of the chosen configuration first and the common ones after them. The common
// files are added even when no configuration was found, so out can hold entries although the
// result is false.
bool XCpu::getLinkConfigFiles(bool assemblyOnly, const std::string& requested, std::vector<std::string>& out) const {
    out.clear();
    std::string name;
    bool found = getDefaultLinkConfig(assemblyOnly, requested, name);
    if (found) readNumberedFiles("/LinkControl/Config[@name=" + name + "]", out);
    // A separate list is needed because getCommonLinkFiles clears its argument and would drop the
    // files gathered so far.
    std::vector<std::string> common;
    getCommonLinkFiles(common);
    out.insert(out.end(), common.begin(), common.end());
    return found;
}

// Prefers the size written in the document, read as decimal. Without it the size comes from the
// address range of space 6, or of space 0 if 6 has none.
bool XCpu::getRomSize(int& size) const {
    std::string text;
    if (readValueText(XVAL_ROM_SIZE, "/Memory/romSize", text)) {
        size = XuString::toInt(text, 10);
        return true;
    }
    for (int id : {6, 0}) {
        XCpuMemorySpace space;
        std::uint32_t lower = 0, upper = 0;
        if (getMemorySpace(id, space) && space.getRange(lower, upper)) {
            // Both bounds count as part of the range: 0x0000 to 0xFFFF gives 65536.
            size = static_cast<int>(upper - lower + 1);
            return true;
        }
    }
    return false;
}

std::uint32_t XCpu::getRomMaxAddress() const {
    XCpuMemorySpace space;
    getMemorySpace(6, space);
    XuInt96 one(1u);
    // Builds a mask of as many one bits as the address has: 16 bits give 0xFFFF. The wide type
    // matters for 32 bits, where shifting a 32-bit integer by its full width is undefined.
    XuInt96 max = one.shiftLeft(space.getAddressSize()) - one;
    return max.low();
}

int XCpu::getAddressDigits(int spaceId) const {
    XCpuMemorySpace space;
    getMemorySpace(spaceId, space);
    // Rounds up to whole hex digits, four bits each: 16 bits give 4 digits and 17 bits give 5.
    return (space.getAddressSize() + 3) / 4;
}

// The ROM type names a memory space and defaults to "ROM". The prefix is taken from that space,
// and "C" is returned only if the name maps to no space id.
std::string XCpu::getRomSpacePrefix() const {
    std::string romType;
    if (!getStringValue(XVAL_ROM_TYPE, romType)) romType = "ROM";
    int id = 0;
    XCpuMemorySpace space;
    if (memorySpaceIdFromName(romType, id)) {
        getMemorySpace(id, space);
        return space.getPrefix();
    }
    return "C";
}

// Succeeds in every case, because a missing ROM type is replaced by "ROM".
bool XCpu::getRomSpaceLabel(std::string& label) const {
    if (!getStringValue(XVAL_ROM_TYPE, label)) label = "ROM";
    return true;
}

int XCpu::getRamPageCount() const {
    int count = 0;
    return getIntValue(XVAL_RAM_PAGE_COUNT, count) ? count : 0;
}

// Reports each unknown name and goes on, so ids keeps the valid ones in the order of names. Two
// good names and one bad give two ids, one message and false.
bool XCpu::memorySpaceIdsFromNames(const std::vector<std::string>& names, std::vector<int>& ids) const {
    ids.clear();
    bool ok = true;
    for (const auto& name : names) {
        int id = 0;
        if (memorySpaceIdFromName(name, id)) {
            ids.push_back(id);
        } else {
            postMessage("Cpu Data has an invalid memory space definition of " + name);
            ok = false;
        }
    }
    return ok;
}

// Fills m_spaceIds on the first call and copies it afterwards. An empty result is not remembered,
// so the document is read again next time. Invalid names are reported but do not fail the call as
// long as one id is left, and ids is untouched when false is returned.
bool XCpu::getMemorySpaceIds(std::vector<int>& ids) const {
    XuMutexLock lock(&m_cacheLock);
    if (m_spaceIds.empty()) {
        std::vector<std::string> names;
        m_document.getAttributeValues("/Memory/MemorySpaces/Space", "name", names);
        memorySpaceIdsFromNames(names, m_spaceIds);
    }
    if (m_spaceIds.empty()) return false;
    ids = m_spaceIds;
    return true;
}

// Hands out a copy of the cached space, so the caller's object does not depend on the cache. The
// lock spans lookup, load and insert, so two threads cannot load the same id at once.
bool XCpu::getMemorySpace(int id, XCpuMemorySpace& space) const {
    XuMutexLock lock(&m_cacheLock);
    auto it = m_spaceCache.find(id);
    if (it != m_spaceCache.end()) {
        space.assign(*it->second);
        return true;
    }
    auto loaded = std::make_unique<XCpuMemorySpace>();
    // A space that fails to load is not cached and leaves the caller's object alone; the next call
    // tries again.
    if (!loaded->load(id, this)) return false;
    space.assign(*loaded);
    m_spaceCache[id] = std::move(loaded);
    return true;
}

// Compares prefixes in upper case and returns the first match in the order of the ids. The
// caller's object serves as the work area, so after a failure it may hold the last space tried.
bool XCpu::findMemorySpace(const std::string& prefix, XCpuMemorySpace& space) const {
    std::string wanted = XuString::upperCopy(prefix);
    std::vector<int> ids;
    getMemorySpaceIds(ids);
    for (int id : ids) {
        getMemorySpace(id, space);
        if (XuString::upperCopy(space.getPrefix()) == wanted) return true;
    }
    return false;
}

bool XCpu::getMemorySpaceGroupNames(std::vector<std::string>& out) const {
    return m_document.getAttributeValues("/Memory/MemorySpaces/Groups/Group", "name", out);
}

// Both prefixes are optional and come back empty if absent. The group must list at least one
// space; otherwise the result is false and ids is not touched. An unknown space name also gives
// false, but ids then holds the valid ones.
bool XCpu::getMemorySpaceGroup(const std::string& group, std::vector<int>& ids, std::string& displayPrefix,
                               std::string& workingPrefix) const {
    displayPrefix.clear();
    workingPrefix.clear();
    std::string base = "/Memory/MemorySpaces/Groups/Group[@name=" + group + "]/";
    m_document.getText(base + "displayPrefix", displayPrefix);
    m_document.getText(base + "workingPrefix", workingPrefix);
    std::vector<std::string> names;
    if (!m_document.getTexts(base + "space", names)) return false;
    return memorySpaceIdsFromNames(names, ids);
}

bool XCpu::getPointerSpaceId(int pointerKind, int& id) const {
    // Indexed by pointerKind - 6, so the order is fixed: kind 6 reads the const pointer space and
    // kind 9 the fourth entry. The range check below keeps the index within these six entries.
    static const int kValueOfKind[] = {XVAL_MEMORY_SPACE_CONST_PTR, XVAL_MEMORY_SPACE_NEAR_PTR,
                                       XVAL_MEMORY_SPACE_FAR_PTR,   XVAL_MEMORY_SPACE_PTR,
                                       XVAL_MEMORY_SPACE_IO_PTR,    XVAL_MEMORY_SPACE_PAGE_PTR};
    if (pointerKind < 6 || pointerKind > 11) return false;
    std::string name;
    if (!getStringValue(kValueOfKind[pointerKind - 6], name)) return false;
    return memorySpaceIdFromName(name, id);
}

// Maps small, large and tiny to 0, 1 and 2 in any letter case. A document without models counts as
// success and leaves ids as the caller passed it. An unknown name is reported and makes the result
// false, while the others are kept.
bool XCpu::getMemoryModelNames(std::vector<int>& ids) const {
    std::vector<std::string> names;
    if (!m_document.getAttributeValues("/Memory/MemoryModels/Model", "name", names) || names.empty()) return true;
    ids.clear();
    bool ok = true;
    for (const auto& name : names) {
        if (XuString::equalsNoCase(name, "small")) ids.push_back(0);
        else if (XuString::equalsNoCase(name, "large")) ids.push_back(1);
        else if (XuString::equalsNoCase(name, "tiny")) ids.push_back(2);
        else {
            postMessage("Cpu Data has an invalid memory model definition of " + name);
            ok = false;
        }
    }
    return ok;
}

bool XCpu::getRegisterGroupNames(std::vector<std::string>& out) const {
    // Has to run before any query below /Registers, as in the next three methods, so that what it
    // loads is there to be found.
    loadRegisters();
    return m_document.getAttributeValues("/Registers/Group", "name", out);
}

bool XCpu::getRegisterNames(const std::string& group, std::vector<std::string>& out) const {
    loadRegisters();
    return m_document.getAttributeValues("/Registers/Group[@name=" + group + "]/Reg", "name", out);
}

bool XCpu::getRegister(const std::string& name, XCpuRegister& reg) const {
    loadRegisters();
    return reg.load(name, this);
}

// Returns the child elements of one register. A register that has none gives false, just like one
// that is not found or registers that were not merged.
bool XCpu::getRegisterElements(const std::string& name, std::vector<XuXmlElement>& out) const {
    out.clear();
    loadRegisters();
    if (!m_registersMerged) return false;
    m_document.find("/Registers/Group/Reg[@name=" + name + "]").getChildren(out);
    return !out.empty();
}

bool XCpu::getSiliconRevisions(XCpuSiliconRevisions& revisions, std::string& deviceId) const {
    revisions.clear();
    deviceId.clear();
    bool found = getStringValue(XVAL_DEVICE_ID, deviceId);
    XuXmlElement revs = m_document.find("/SiliconRevs");
    if (revs.isNull()) return found;
    std::vector<XuXmlElement> children;
    revs.getChildren(children);
    for (const auto& child : children) {
        XuXmlElement id = child.getChild("id"), version = child.getChild("version");
        if (id.isNull() || version.isNull()) continue;
        std::string idText = id.getText(), versionText = version.getText();
        XuString::trim(idText, " \t\r\n");
        XuString::trim(versionText, " \t\r\n");
        // Ids are hexadecimal, so "1F" is stored under 31. If an id occurs twice, the later
        // version replaces the earlier one.
        revisions[XuString::toInt(idText, 16)] = versionText;
    }
    // A device id alone is enough for success, even if no revision was usable.
    return !revisions.empty() || found;
}

// The names read here only tell how many option bits there are; each bit is then looked up under
// its running number, "0", "1" and so on. Entries without a description are skipped.
bool XCpu::getOptionBits(std::vector<XCpuOptionBit>& bits) const {
    std::vector<std::string> names;
    if (!m_document.getAttributeValues("/UserOptions/OptionBit", "name", names) || names.empty()) return false;
    bits.clear();
    std::map<int, std::string> byPosition;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string base = "/UserOptions/OptionBit[@name=" + std::to_string(i) + "]/";
        std::string description, position;
        if (!m_document.getText(base + "description", description)) continue;
        m_document.getText(base + "bitPosition", position);
        // Positions are hexadecimal, so "A" means 10. The map sorts the bits by position, and
        // emplace keeps the first description when two share one.
        byPosition.emplace(XuString::toInt(position, 16), description);
    }
    for (const auto& [position, description] : byPosition) bits.push_back({position, description});
    return !bits.empty();
}

// Reads everything before writing to options, so a failed call leaves them unchanged. The read
// flag, the size and at least one option bit are required, whereas a missing address becomes 0.
bool XCpu::getUserOptions(XCpuUserOptions& options) const {
    bool hasRead = false;
    int size = 0;
    if (!getBoolValue(XVAL_HAS_READ_OPTION, hasRead) || !getIntValue(XVAL_OPTION_SIZE, size)) return false;
    int address = 0;
    if (!getIntValue(XVAL_OPTION_ADDRESS, address)) address = 0;
    std::vector<XCpuOptionBit> bits;
    if (!getOptionBits(bits)) return false;
    options.bits = bits;
    options.hasReadOption = hasRead;
    options.optionSize = size;
    options.optionAddress = address;
    return true;
}

bool XCpu::supportsCommType(int kind) const {
    std::string name;
    if (!debugToolKindName(kind, name)) return false;
    std::vector<std::string> types;
    getListValue(XVAL_COMM_TYPES_AVAILABLE, types);
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& t) { return XuString::equalsNoCase(t, name); });
}

// Looks for the tool in the CPU's own document first, then in the INI file of its family group,
// then in the general one. For group "Draxi" the second step reads Draxi_tools.ini. When nothing
// is found in either INI file, readToolSetting leaves file empty and the result is false.
bool XCpu::getToolFile(int valueId, std::string& file) const {
    if (getStringValue(valueId, file)) return true;
    struct ToolKey {
        int id;
        const char* section;
        const char* key;
    };
    // Translates value ids into INI sections and keys. Ids 300 and 308 share one key, and the
    // SimCore, SimUart and SimTimer entries are in their own section.
    static const ToolKey kKeys[] = {
        {300, "Tools", "ObUsb"},
        {301, "Tools", "ObTcpip"},
        {302, "Tools", "ObSerial"},
        {303, "Tools", "ObVdb"},
        {304, "Tools", "Simulator"},
        {305, "Tools", "ObEthernetVeyl"},
        {306, "Tools", "ObEthernetEmulator"},
        {307, "Tools", "ObUsbEmulator"},
        {308, "Tools", "ObUsb"},
        {309, "Tools", "ObProgrammer"},
        {400, "Tools", "Assembler"},
        {401, "Tools", "Compiler"},
        {402, "Tools", "Linker"},
        {403, "Tools", "Librarian"},
        {404, "Tools", "WEBTOC"},
        {405, "Tools", "Disassembler"},
        {406, "Tools", "TConvert"},
        {407, "Simulator", "SimCore"},
        {408, "Simulator", "SimUart"},
        {409, "Simulator", "SimTimer"},
    };
    const ToolKey* key = nullptr;
    for (const auto& k : kKeys)
        if (k.id == valueId) key = &k;
    if (key == nullptr || m_registry == nullptr) return false;
    std::string group;
    getStringValue(XVAL_CPU_FAMILY_GROUP, group);
    std::string dir = XModelServices::get().getConfigDirectory();
    if (m_registry->readToolSetting(dir + group + "_tools.ini", key->section, key->key, "", file)) return true;
    return m_registry->readToolSetting(dir + kToolsIniFile, key->section, key->key, "", file);
}
