// The peripheral library Norb as a project feature.
//
// The installation describes the library in "norb.config" (configuration
// folder) as named schemes (ports, UARTs, define names, flash data storage,
// source files, header, library and source folders, library base names) and
// a device map from CPU names to scheme lists; a CPU's data is the scheme
// "default" merged with its own schemes. Each build configuration records in
// options of the tool "Middleware" whether it uses the library and which
// ports and UARTs the library drives; the library then reaches the build as
// defines, include folders, libraries and copies of its C sources in the
// project folder.
//
// NorbData is the handle every user builds for one CPU and one
// configuration's options; NorbDataImpl is the parsed description with the
// merged data and those options.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xuxml.h"

class Configuration;
class Project;

struct NorbUart {
    std::string define;
    std::string portDependency;  // the port the UART needs; "" for none
};

// The automatic flash-data-storage address ("Auto", compared ignoring case).
extern const char* const NORB_AUTO;

class NorbDataImpl : public XuXml {
public:
    explicit NorbDataImpl(const std::string& cpu);
    ~NorbDataImpl() override;

    // The description: loading and merging the schemes.
    bool load();
    std::string getSchemeNames(const std::string& cpu);
    bool readScheme(const XuXmlElement& scheme);
    bool supportsUarts();
    bool isSupported();
    // The scheme element of a name, a null handle when there is none.
    XuXmlElement findScheme(const std::string& name) const;

    // The options of a configuration.
    bool readConfiguration(const Configuration* configuration);
    bool writeConfiguration(Configuration* configuration);
    void setEnabled(bool on);
    void setPorts(const std::string& text);
    void setUarts(const std::string& text);
    bool findPort(std::string& name) const;
    bool findUart(std::string& name) const;
    void addPort(const std::string& name);
    void removePort(const std::string& name);
    void addUart(const std::string& displayText);
    void removeUart(const std::string& displayText);

    // What the build and the project receive.
    void updateCompilerDefines(std::string& defineList, const std::string& model);
    void updateAssemblerDefines(std::string& defineList, const std::string& model);
    void getIncludePaths(std::vector<std::string>& list);
    void getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool simulator);

    // The PRAM interrupt UARTs.
    void setPramIsrUarts(const std::string& text);

    std::string cpuName;
    bool createNew = false;
    bool enabled = false;
    bool pramIsrsPresent = false;
    bool definesEnabled = false;
    std::string portsText;
    std::string uartsText;
    std::string pramIsrsText;
    std::map<std::string, std::string> ports;
    std::map<std::string, std::string> defaultPorts;
    std::map<std::string, NorbUart> uarts;
    std::map<std::string, NorbUart> defaultUarts;
    std::string devInitDefine;
    std::string portUsedDefine;
    std::string uartUsedDefine;
    std::string libDummySubpath;
    std::vector<std::string> sourceFiles;
    std::vector<std::string> includeSubpaths;
    std::vector<std::string> libSubpaths;
    std::vector<std::string> sourceSubpaths;
    bool fbdsAvailable = false;
    std::vector<std::int32_t> fbdsSizes;
    std::int32_t fbdsSize = 0;
    bool fbdsEnabled = false;
    std::string fbdsStart;
    std::string fbdsEnd;
    std::string fbdsSizeDefine;
    std::string fbdsStartDefine;
    std::string fbdsEndDefine;
    std::string linkerRom;
    bool linkerMap = false;
    std::string outputDir;
    std::string fbdsMapAddress;

private:
    void keepUartsOfSelectedPorts();
    void addPortsOfSelectedUarts();
};

// Reads target memory for the flash-data-storage look-up: count values of
// the kind (8: 32-bit, 4: 16-bit, else bytes) at an address text such as
// "E#1F000"; the debugger installs one.
class NorbTargetReader {
public:
    virtual ~NorbTargetReader() = default;
    virtual bool readUnits(const std::string& addressText, void* buffer, int kind, int count) = 0;
};

class NorbData {
public:
    // For the current CPU; the description is read on first use.
    NorbData();
    // For the named CPU ("" means the current CPU).
    explicit NorbData(const std::string& cpuName);
    ~NorbData();
    NorbData(const NorbData&) = delete;
    NorbData& operator=(const NorbData&) = delete;

    std::string getCpu() const;
    // Another name (compared exactly) makes the next operation read the
    // description again.
    void setCpu(const std::string& cpuName);
    // The configuration uses the library and the CPU's schemes support it.
    bool isUsable() const;
    bool isEnabled() const;

    // Options of a configuration; false when a required one is missing (or
    // could not be set), the others are read or written all the same.
    bool readConfiguration(const Configuration* configuration);
    bool writeConfiguration(Configuration* configuration) const;
    void setEnabled(bool on);
    bool getCreateNew() const;
    void setCreateNew(bool on);
    bool getCreateNewLinkFile() const { return getCreateNew(); }
    void setCreateNewLinkFile(bool on) { setCreateNew(on); }
    void addPort(const std::string& name);
    void removePort(const std::string& name);
    void getPorts(std::vector<std::string>& out) const;
    void addUart(const std::string& displayText);
    void removeUart(const std::string& displayText);
    void getUarts(std::vector<std::string>& out) const;

    // Defines, include folders (relative to the installation's include
    // folder), library folders and base names, project copies.
    void updateCompilerDefines(std::string& defineList, const std::string& model);
    void updateAssemblerDefines(std::string& defineList, const std::string& model);
    void getIncludePaths(std::vector<std::string>& list) const;
    void getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool simulator) const;
    // Null configuration: the project's active one (nothing without one).
    void addProjectFiles(Project* project, Configuration* configuration = nullptr) const;
    void removeProjectFiles(Project* project, Configuration* configuration = nullptr) const;

    // Queries.
    void getSourceFolders(std::vector<std::string>& list) const;
    void getSourceFiles(std::vector<std::string>& list) const;
    void getLibDummyPath(std::string& text) const;
    void getAvailablePorts(std::vector<std::string>& list) const;
    void getAvailableUarts(std::vector<std::string>& list) const;

    // The UARTs whose interrupt routines go to PRAM.
    void getPramIsrUarts(std::vector<std::string>& list) const;
    void addPramIsrUart(const std::string& displayText);
    void removePramIsrUart(const std::string& displayText);
    bool hasPramIsrsOption() const;

    // Flash data storage.
    bool isFbdsSupported() const;
    std::int32_t getFbdsSize() const;
    bool setFbdsSize(std::int32_t size);
    bool isFbdsActive() const;
    void setFbdsEnabled(bool on);
    const std::vector<std::int32_t>& getFbdsSizes() const;
    void getFbdsRange(std::string& start, std::string& end) const;
    void setFbdsRange(const std::string& start, const std::string& end);
    void setLinkerRom(const std::string& text);
    void setRomRange(const std::string& text) { setLinkerRom(text); }
    bool validateFbdsRange(const std::string& romRange);
    bool readFbdsAddressFromMap(const std::string& offset, void* buffer, int kind, int count);

    // The reader of target memory (null: none; not owned).
    static void setTargetReader(NorbTargetReader* reader);

    NorbDataImpl* getImpl() const { return impl.get(); }

private:
    std::unique_ptr<NorbDataImpl> impl;
};

bool isNorbInstalled();
// The flash-data-storage switch: false in the product.
bool isFbdsEnabled();
// Turns the switch on for tests of the flash-data-storage operations.
void setFbdsEnabledForTests(bool on);
// Forgets the per-CPU answers below (tests that change the description).
void clearNorbCachesForTests();
// The library loads, has a device entry for the CPU, and supports its UARTs
// or its flash data storage.
bool isNorbAvailableForCpu(const std::string& cpuName);
// Per CPU (upper-cased, "" for the current one), worked out once.
bool isNorbUartSupportedForCpu(const std::string& cpuName);
bool isNorbFbdsAvailableForCpu(const std::string& cpuName);
// The names the settings pages use for the two above.
inline bool isNorbUsableForCpu(const std::string& cpuName) { return isNorbUartSupportedForCpu(cpuName); }
inline bool hasNorbScheme(const std::string& cpuName) { return isNorbFbdsAvailableForCpu(cpuName); }
// The UART name of a display text: the part before "(requires", trimmed.
std::string uartNameFromDisplay(const std::string& text);

// Recomputes the library defines of both tools in a configuration for a CPU
// ("" means the current CPU) and writes the library options back.
void updateNorbDefines(Configuration* configuration, const std::string& cpuName);
// Refresh the project's copies of the library sources (existing copies are
// kept as "<name>.bak"); message receives what was replaced.
void updateNorbProjectFiles(Project* project, std::string& message);
void replaceNorbFilesWithNewer(Project* project, std::string& message);
