// Parts of a CPU description that are read on demand: memory spaces, memory
// models and registers.
//
// XCpuMemorySpace is one memory space as the CPU file describes it, with the
// process-wide table of memory-space ids and names. XCpuMemoryModel is one of
// the compiler's memory models (frame layout for the call-stack walker) and
// XCpuRegister one register description.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class XCpu;

bool memorySpaceIdFromName(const std::string& name, int& id);
bool memorySpaceNameFromId(int id, std::string& name);

class XCpuMemorySpace {
public:
    XCpuMemorySpace() = default;
    virtual ~XCpuMemorySpace() = default;

    XCpuMemorySpace& assign(const XCpuMemorySpace& other) { return *this = other; }
    bool load(int spaceId, const XCpu* cpu);

    std::string getName() const { return m_name; }
    std::string getPrefix() const { return m_prefix; }
    std::string getAlias() const { return m_alias; }
    std::string getLabel() const { return m_label.empty() ? m_name : m_label; }
    bool getDefaultRange(std::uint32_t& lower, std::uint32_t& upper) const;
    bool getRange(std::uint32_t& lower, std::uint32_t& upper) const;
    bool getDefaultRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const;
    std::string getDefaultRangesText() const { return m_loaded ? m_defaultRangesText : std::string(); }
    // The names the linker pages use for the two above.
    std::string getRangeText() const { return getDefaultRangesText(); }
    bool getDefaultRangeList(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const {
        return getDefaultRanges(out);
    }

    bool isLoaded() const { return m_loaded; }
    int getId() const { return m_id; }
    bool useRangeValidation() const { return m_useRangeValidation; }
    int getMauSize() const { return m_mauSize; }
    int getAddressSize() const { return m_addressSize; }
    bool hasAddressTag() const { return m_hasAddressTag; }
    int getAddressTag() const { return m_addressTag; }
    bool isInLinkConfig() const { return m_inLinkConfig; }
    bool isVisible() const { return m_visible; }

private:
    bool m_loaded = false;
    std::string m_name;
    int m_id = -1;
    bool m_useRangeValidation = false;
    std::uint32_t m_defaultLower = 0, m_defaultUpper = 0;
    std::uint32_t m_rangeLower = 0, m_rangeUpper = 0;
    std::string m_prefix = "C";
    int m_mauSize = 8;
    int m_addressSize = 16;
    bool m_hasAddressTag = false;
    int m_addressTag = 0;
    std::string m_alias;
    bool m_inLinkConfig = true;
    std::string m_label;
    bool m_visible = true;
    std::string m_defaultRangesText;
};

bool memoryModelFromName(const std::string& text, int& modelId);

class XCpuMemoryModel {
public:
    virtual ~XCpuMemoryModel() = default;
    bool load(int modelId, const XCpu* cpu);
    std::string getName() const { return m_name; }
    int getFramePtrOffset() const { return readHex("/framePtrOffset"); }
    int getFramePtrSize() const { return readHex("/framePtrSize"); }
    int getReturnPCOffset() const { return readHex("/returnPCOffset"); }
    std::string getSpacePrefix() const;
    bool getFramePtrRegs(std::vector<std::string>& out) const { return readRegs("/framePtrRegs", out); }
    bool getStackPtrRegs(std::vector<std::string>& out) const { return readRegs("/stackPtrRegs", out); }

private:
    int readHex(const char* child) const;
    bool readRegs(const char* child, std::vector<std::string>& out) const;

    bool m_bound = false;
    std::string m_name;
    const XCpu* m_cpu = nullptr;
    std::string m_path;
    int m_modelId = -1;
};

class XCpuRegister {
public:
    virtual ~XCpuRegister() = default;
    bool load(const std::string& name, const XCpu* cpu);
    std::string getName() const { return m_name; }
    bool isLoaded() const { return m_loaded; }
    int getAddress() const { return m_address; }
    int getAccess() const { return m_access; }
    int getIndex() const { return m_index; }
    int getAddressSize() const { return m_addressSize; }
    int getDataSize() const { return m_dataSize; }
    int getRegType() const { return m_regType; }

private:
    bool m_loaded = false;
    std::string m_name;
    int m_address = 0, m_access = 0, m_index = 0, m_addressSize = 0, m_dataSize = 0, m_regType = 0;
    const XCpu* m_cpu = nullptr;
};
