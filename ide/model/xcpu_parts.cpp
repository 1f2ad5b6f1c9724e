// Memory spaces, memory models and register descriptions of a CPU.
#include "xcpu_parts.h"

#include "xcpu.h"
#include "xcpuregistry.h"
#include "xustring.h"

namespace {

const char* const kSpaceNames[61] = {
    "Code",     "RData",     "EData",    "NVDS",    "PRAM",     "RAM",        "ROM",      "ExtIO",   "IntIO",
    "SRAM",     "FlashInfo", "Flash",    "EROM",    "ERAM",     "IOData",     "XData",    "FBDS",    "Bank0",
    "Bank1",    "Bank2",     "Bank3",    "MACCRAM", "Testmode", "TOptionBit", "Page0",    "Page0_D", "Page1",
    "Page1_D",  "Page2",     "Page2_D",  "Page3",   "Page3_D",  "Page4",      "Page4_D",  "Page5",   "Page5_D",
    "Page6",    "Page6_D",   "Page7",    "Page7_D", "Page8",    "Page8_D",    "Page9",    "Page9_D", "Page10",
    "Page10_D", "Page11",    "Page11_D", "Page12",  "Page12_D", "Page13",     "Page13_D", "Page14",  "Page14_D",
    "Page15",   "Page15_D",  "LCD_RAM",  "IFHI",    "IFLO",     "LDT",        "DCT"};

std::uint32_t low32(XuInt96& wide, const std::string& text) {
    parseHexText(wide, text);
    return wide.low();
}

bool flagText(const std::string& text) { return !(XuString::equalsNoCase(text, "false") || text == "0"); }

std::string trimmedText(const XuXmlElement& e) {
    std::string text = e.getText();
    XuString::trim(text, " \t\r\n");
    return text;
}

int numberText(const std::string& text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return XuString::toInt(text.substr(2), 16);
    return XuString::toInt(text, 10);
}

}  // namespace

bool memorySpaceIdFromName(const std::string& name, int& id) {
    if (XuString::equalsNoCase(name, "TestMode")) {
        id = 22;
        return true;
    }
    if (XuString::equalsNoCase(name, "TOptions")) {
        id = 23;
        return true;
    }
    for (int i = 0; i <= 60; ++i) {
        if (i == 22 || i == 23) continue;
        if (XuString::equalsNoCase(name, kSpaceNames[i])) {
            id = i;
            return true;
        }
    }
    return false;
}

bool memorySpaceNameFromId(int id, std::string& name) {
    if (id < 0 || id > 60) return false;
    name = kSpaceNames[id];
    return true;
}

bool XCpuMemorySpace::load(int spaceId, const XCpu* cpu) {
    m_loaded = false;
    if (cpu == nullptr) return false;
    m_id = spaceId;
    if (!memorySpaceNameFromId(spaceId, m_name)) return false;
    m_inLinkConfig = true;
    m_hasAddressTag = true;
    m_useRangeValidation = false;
    XuXmlElement space = cpu->getDocument().find("/Memory/MemorySpaces/Space[@name=" + m_name + "]");
    if (space.isNull()) return false;
    int count = 0, required = 7;
    XuInt96 wide;
    std::vector<XuXmlElement> children;
    space.getChildren(children);
    // Children come in the tree's order; each counted child adds one.
    for (const auto& child : children) {
        std::string n = child.getName();
        std::string text = trimmedText(child);
        auto is = [&](const char* want) { return XuString::equalsNoCase(n, want); };
        if (is("useRangeValidation")) {
            m_useRangeValidation = XuString::equalsNoCase(text, "true") || text == "1";
            ++count;
        } else if (is("defaultLower")) {
            m_defaultLower = low32(wide, text);
            ++count;
        } else if (is("defaultUpper")) {
            m_defaultUpper = low32(wide, text);
            ++count;
        } else if (is("defaultRanges")) {
            m_defaultRangesText = text;
            ++count;
            --required;
        } else if (is("rangeLower")) {
            m_rangeLower = low32(wide, text);
            ++count;
        } else if (is("rangeUpper")) {
            m_rangeUpper = low32(wide, text);
            ++count;
        } else if (is("prefix")) {
            m_prefix = text;
            ++count;
        } else if (is("mauSize")) {
            m_mauSize = XuString::toInt(text, 10);
            ++count;
        } else if (is("addressSize")) {
            m_addressSize = XuString::toInt(text, 10);
            ++count;
        } else if (is("mask")) {
            m_addressTag = XuString::toInt(text, 10);
            m_hasAddressTag = true;
        } else if (is("alias")) {
            m_alias = text;
        } else if (is("linkCfgFile")) {
            m_inLinkConfig = flagText(text);
        } else if (is("label")) {
            m_label = text;
        } else if (is("visible")) {
            m_visible = flagText(text);
        }
    }
    m_loaded = count >= required;
    return m_loaded;
}

bool XCpuMemorySpace::getDefaultRange(std::uint32_t& lower, std::uint32_t& upper) const {
    if (!m_loaded) return false;
    lower = m_defaultLower;
    upper = m_defaultUpper;
    return true;
}

bool XCpuMemorySpace::getRange(std::uint32_t& lower, std::uint32_t& upper) const {
    if (!m_loaded) return false;
    lower = m_rangeLower;
    upper = m_rangeUpper;
    return true;
}

bool XCpuMemorySpace::getDefaultRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const {
    if (!m_loaded) return false;
    out.clear();
    std::vector<std::string> items;
    XuString::tokenize(m_defaultRangesText, items, ",");
    for (const auto& item : items) {
        std::vector<std::string> parts;
        XuString::tokenize(item, parts, "-:");
        if (parts.size() != 2) continue;
        out.emplace_back(static_cast<std::uint32_t>(XuString::toInt(parts[0], 16)),
                         static_cast<std::uint32_t>(XuString::toInt(parts[1], 16)));
    }
    return !out.empty();
}

bool memoryModelFromName(const std::string& text, int& modelId) {
    if (text.empty()) return false;
    char first = text[0];
    if (XuString::equalsNoCase(text, "small") || first == 's' || first == 'S') modelId = 0;
    else if (XuString::equalsNoCase(text, "large") || first == 'l' || first == 'L') modelId = 1;
    else if (XuString::equalsNoCase(text, "tiny") || first == 't' || first == 'T') modelId = 2;
    else return false;
    return true;
}

bool XCpuMemoryModel::load(int modelId, const XCpu* cpu) {
    if (cpu == nullptr) return false;
    m_cpu = cpu;
    m_modelId = modelId;
    m_bound = true;
    m_path = "/Memory/MemoryModels/Model[@name=";
    m_name.clear();
    static const char* const kNames[] = {"small", "large", "tiny"};
    if (modelId < 0 || modelId > 2) return false;
    m_name = kNames[modelId];
    m_path += m_name + "]";
    return !getSpacePrefix().empty();
}

std::string XCpuMemoryModel::getSpacePrefix() const {
    std::string text;
    if (m_bound && !m_name.empty()) m_cpu->getDocument().getText(m_path + "/spacePrefix", text);
    return text;
}

// A model bound with an id that has no name reads nothing: its query is
// incomplete and must not match another model's element.
int XCpuMemoryModel::readHex(const char* child) const {
    if (!m_bound || m_name.empty()) return 0;
    std::string text;
    if (!m_cpu->getDocument().getText(m_path + child, text)) return 0;
    XuInt96 wide;
    parseHexText(wide, text);
    return static_cast<int>(wide.low());
}

bool XCpuMemoryModel::readRegs(const char* child, std::vector<std::string>& out) const {
    out.clear();
    if (m_bound && !m_name.empty()) {
        std::string text;
        if (m_cpu->getDocument().getText(m_path + child, text)) XuString::tokenize(text, out, ",;:");
    }
    return !out.empty();
}

bool XCpuRegister::load(const std::string& name, const XCpu* cpu) {
    m_loaded = false;
    if (cpu == nullptr || name.empty()) return false;
    m_cpu = cpu;
    m_name = name;
    std::vector<XuXmlElement> children;
    if (!cpu->getRegisterElements(name, children)) return false;
    int count = 0;
    for (const auto& child : children) {
        std::string n = child.getName();
        std::string text = trimmedText(child);
        auto is = [&](const char* want) { return XuString::equalsNoCase(n, want); };
        if (is("address")) {
            m_address = numberText(text);
        } else if (is("readWrite")) {
            if (text == "0" || XuString::equalsNoCase(text, "r")) m_access = 0;
            else if (text == "1" || XuString::equalsNoCase(text, "w")) m_access = 1;
            else m_access = 2;
        } else if (is("index")) {
            m_index = numberText(text);
        } else if (is("addressSize")) {
            m_addressSize = numberText(text);
        } else if (is("dataSize")) {
            m_dataSize = numberText(text);
        } else if (is("regType")) {
            static const struct {
                const char* text;
                int type;
            } kTypes[] = {{"standard", 0},
                          {"peripheral", 1},
                          {"generalPurpose", 1},
                          {"optionBits", 2},
                          {"expanded", 2},
                          {"toptionbit", 3},
                          {"testmode", 4},
                          {"set2", 5},
                          {"REGTYPE_testmode_set", 5},
                          {"set1", 6},
                          {"REGTYPE_testmode_clear", 6}};
            int type = -1;
            for (const auto& t : kTypes)
                if (XuString::equalsNoCase(text, t.text)) type = t.type;
            if (type < 0) {
                XCpuRegistry* registry = cpu->getRegistry();
                type = registry && registry->getFamilyNumber() == 4 ? 6 : 1;
            }
            m_regType = type;
        } else {
            continue;
        }
        ++count;
    }
    m_loaded = count == 6;
    return m_loaded;
}
