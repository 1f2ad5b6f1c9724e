// XCpu: one CPU of the installation's CPU database.
//
// The description is read from the CPU's own file ("<name>.tcpu"), completed
// with the data of its family and family group from the CPU database and
// with the family's register file ("<family>.treg"). Readers ask for values
// by numeric id (model_values.h) through typed getters that answer false for
// a value this CPU does not define; the queries built on the document (link
// configurations, memory spaces, models, registers, option bits, tool files)
// follow. CPU files are only read; the CPU registry creates and owns CPUs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_values.h"
#include "xcpu_parts.h"
#include "xtxml.h"
#include "xuint96.h"
#include "xumutex.h"

class XCpuRegistry;

struct XCpuOptionBit {
    int bitPosition = 0;
    std::string description;
};

struct XCpuUserOptions {
    std::vector<XCpuOptionBit> bits;
    bool hasReadOption = false;
    int optionSize = 0;
    int optionAddress = 0;
};

using XCpuSiliconRevisions = std::map<int, std::string>;

extern const std::string kCpuFileExtension;       // ".tcpu"
extern const std::string kRegisterFileExtension;  // ".treg"
extern const std::string kCpuDatabaseFile;        // "DefaultCpuConfigs.xml"
extern const std::string kTestModeFile;           // "testmode.xml"
extern const std::string kToolsIniFile;           // "tools.ini"

class XCpu {
public:
    class XCpuData : public XtXml {};

    XCpu(const std::string& name, const std::string& folder, XCpuRegistry* registry);
    virtual ~XCpu();
    XCpu(const XCpu&) = delete;
    XCpu& operator=(const XCpu&) = delete;

    bool isLoaded() const { return m_loaded; }
    const XCpuData& getDocument() const { return m_document; }
    XCpuRegistry* getRegistry() const { return m_registry; }

    bool getStringValue(int id, std::string& out) const;
    bool getValue(int id, XuInt96& out) const;
    bool getIntValue(int id, int& out) const;
    bool getBoolValue(int id, bool& out) const;
    bool getListValue(int id, std::vector<std::string>& out) const;

    // Link configurations.
    bool getCommonLinkFiles(std::vector<std::string>& out) const;
    bool findLinkConfig(const std::string& type, std::string& name) const;
    bool getDefaultLinkConfig(bool assemblyOnly, const std::string& requested, std::string& name) const;
    bool getLinkConfigFiles(bool assemblyOnly, const std::string& requested, std::vector<std::string>& out) const;
    // The build's name for the common link files.
    bool getLinkConfigNames(std::vector<std::string>& lines) const { return getCommonLinkFiles(lines); }

    // Memory and addresses.
    bool getRomSize(int& size) const;
    std::uint32_t getRomMaxAddress() const;
    int getAddressDigits(int spaceId) const;
    std::string getRomSpacePrefix() const;
    int getRamPageCount() const;
    bool getMemorySpaceIds(std::vector<int>& ids) const;
    bool getMemorySpace(int id, XCpuMemorySpace& space) const;
    bool findMemorySpace(const std::string& prefix, XCpuMemorySpace& space) const;
    bool getMemorySpaceGroupNames(std::vector<std::string>& out) const;
    bool getMemorySpaceGroup(const std::string& group, std::vector<int>& ids, std::string& displayPrefix,
                             std::string& workingPrefix) const;
    bool memorySpaceIdsFromNames(const std::vector<std::string>& names, std::vector<int>& ids) const;
    bool getPointerSpaceId(int pointerKind, int& id) const;
    bool getPointerSpaceName(int pointerKind, int& id) const { return getPointerSpaceId(pointerKind, id); }
    // The name of the ROM space (value 122), "ROM" when the CPU names none.
    bool getRomSpaceLabel(std::string& label) const;
    bool getMemoryModelNames(std::vector<int>& ids) const;
    bool getMemoryModel(int modelId, XCpuMemoryModel& model) const { return model.load(modelId, this); }

    // Registers.
    bool getRegisterGroupNames(std::vector<std::string>& out) const;
    bool getRegisterNames(const std::string& group, std::vector<std::string>& out) const;
    bool getRegister(const std::string& name, XCpuRegister& reg) const;
    bool getRegisterElements(const std::string& name, std::vector<XuXmlElement>& out) const;

    // Options, revisions, communication.
    bool getSiliconRevisions(XCpuSiliconRevisions& revisions, std::string& deviceId) const;
    bool getOptionBits(std::vector<XCpuOptionBit>& bits) const;
    bool getUserOptions(XCpuUserOptions& options) const;
    bool getOtpDefaultFamily(std::string& out) const { return getStringValue(XVAL_OTP_DEFAULT_FAMILY, out); }
    bool supportsCommType(int kind) const;

    // Tool and driver files.
    bool getToolFile(int valueId, std::string& file) const;
    bool getDisassemblerFile(std::string& file) const { return getToolFile(XVAL_TOOL_DISASSEMBLER, file); }

    // Flags.
    bool isFlashSupported() const { return flag(140); }
    bool hasExternalFlash() const { return flag(142); }
    bool hasExternalBus() const { return flag(143); }
    bool hasInternalRam() const { return flag(124); }
    bool hasFlashRam() const { return flag(125); }
    bool hasMaccRam() const { return flag(126); }
    bool hasBusControlMode() const { return flag(120); }
    bool isBigEndian() const { return flag(6); }
    bool hasOtpProgramming() const { return flag(600); }
    bool hasNvds() const { return m_document.exists("/Memory/MemorySpaces/Space[@name=NVDS]"); }
    bool hasInternalClock() const { return m_document.exists("/Clock/Internal"); }
    bool hasExternalClock() const { return m_document.exists("/Clock/External"); }
    bool hasClockFrequencies() const { return m_document.exists("/Clock/frequencies"); }
    bool hasWatchdogClock() const { return m_document.exists("/Clock/Watchdog"); }
    bool hasPll() const { return m_document.exists("/Clock/PLL"); }
    bool hasPkinRegister() const { return m_document.exists("/Registers/Group/Reg[@name=PKIN]"); }
    bool hasCrcBlock() const { return m_document.exists("/Memory/Internal/crcBlock"); }
    bool isRomless() const { return m_document.exists("/isRomless"); }
    bool hasUserOptions() const { return m_document.exists("/UserOptions"); }

    static void postMessage(const std::string& text);
    static void reportTypeDiscrepancy(const std::string& text, int id);

private:
    bool load(const std::string& name, const std::string& folder);
    bool loadRegisters() const;
    void mergeMemorySpaces(const std::string& name);
    bool readValueText(int id, const std::string& path, std::string& out) const;
    bool flag(int id) const {
        bool on = false;
        return getBoolValue(id, on) && on;
    }
    bool readNumberedFiles(const std::string& base, std::vector<std::string>& out) const;

    bool m_loaded = false;
    mutable XCpuData m_document;
    mutable bool m_registersMerged = false;
    mutable std::map<int, std::string> m_valueCache;
    mutable std::vector<int> m_spaceIds;
    mutable std::map<int, std::unique_ptr<XCpuMemorySpace>> m_spaceCache;
    XCpuRegistry* m_registry;
    // The caches fill on whatever thread asks (the debugger's event thread
    // and the user interface both read CPUs), so they are guarded.
    mutable XuMutex m_cacheLock;
};
