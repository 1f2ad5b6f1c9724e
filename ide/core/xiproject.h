// What the core of the IDE relies on of the project model and its project
// files: a project held through XIProject, the factory that makes projects,
// composers and persisters, the parameters of a new project, and the
// project side of the flash programmer's settings.
//
// The project model implements these; the project registry only holds
// projects, asks the factory for the pieces that fill and write them, and
// never looks into a project's content.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class XuInt96;

class XIProject {
public:
    // Deletes the project with everything it owns.
    virtual ~XIProject() = default;
    // Sets the project file's path (and with it the project's name and
    // folder). Projects that have no use for it ignore it.
    virtual void setPathName(const std::string& /*path*/) {}
    // The project file's path.
    virtual const std::string& getPathName() const = 0;
    // True when the project or anything it owns changed since the last save.
    virtual bool isModified() const = 0;
    // Clearing also clears the flags of what the project owns.
    virtual void setModified(bool modified) = 0;
};

// The parameters of a new project, passed from the caller of project
// creation to the composer unchanged.
class XIProjectParams {
public:
    virtual ~XIProjectParams() = default;
    virtual const std::string& getName() const = 0;
    virtual const std::string& getPath() const = 0;
    virtual const std::string& getType() const = 0;
};

// Fills a project: from a project type's template, or from a project file.
// Reports its own failures on the output broker's "Notice" category.
class XIProjectComposer {
public:
    virtual ~XIProjectComposer() = default;
    virtual bool createProject(XIProject* project, const std::string& path, std::string projectType,
                               XIProjectParams* params, bool overwrite) = 0;
    virtual bool loadProject(XIProject* project, std::string path) = 0;
};

// Reads and writes a project in one file format. A persister holds no state
// of its own; every call works on its arguments.
class XIProjectPersister {
public:
    virtual ~XIProjectPersister() = default;
    // The format's file extension with its dot.
    virtual std::string getFileExtension() const { return std::string(); }
    // True when this persister can read the file at path.
    virtual bool readProjectInfo(const std::string& /*path*/) { return false; }
    // Reads the file into the given empty project.
    virtual bool load(XIProject* /*project*/, const std::string& /*path*/) { return false; }
    virtual bool save(XIProject* project, const std::string& path) = 0;
    // A new persister of the same class, owned by the caller.
    virtual XIProjectPersister* clone() const { return nullptr; }
    // The project type stored in the file.
    virtual std::string getProjectType(const std::string& /*path*/) { return std::string(); }
};

class XIProjectFactory {
public:
    virtual ~XIProjectFactory() = default;
    // The persister of the format, owned by the factory; "" is "xml".
    virtual XIProjectPersister* getPersister(std::string format) = 0;
    // The registered format names in ascending byte order.
    virtual const std::set<std::string>& getPersisterNames() const;
    // A new composer owned by the caller, for one use.
    virtual XIProjectComposer* createComposer() = 0;
    // A new empty project owned by the caller; null only when memory is
    // exhausted.
    virtual XIProject* createProject() = 0;
    virtual const std::set<std::string>& listSecondaryNames() const;
    virtual void* findSecondary(std::string /*name*/) { return nullptr; }
    // A new factory of the same class, owned by the caller.
    virtual XIProjectFactory* clone() const { return nullptr; }
};

// The project-side settings of the flash programmer: each "get" answers
// true when it supplied the value, each "set" when it stored it. This base
// answers false to everything, so the flash programmer's own defaults hold.
// Slots 40 and 41 are reserved. Slots 44 to 57 are the in-circuit
// programmer's settings (serial stepping mode, filling, flash options),
// which the project model does not keep; 45, 47, 49, 51, 53, 55 and 56
// are unused.
class XIFlashDataExtension {
public:
    virtual ~XIFlashDataExtension() = default;
    virtual bool getSnEnable(bool& /*out*/) { return false; }
    virtual bool setSnEnable(bool /*value*/) { return false; }
    virtual bool getSn(XuInt96& /*out*/) { return false; }
    virtual bool setSn(const XuInt96& /*value*/) { return false; }
    virtual bool getSnAddress(std::int32_t& /*out*/) { return false; }
    virtual bool setSnAddress(std::int32_t /*value*/) { return false; }
    virtual bool getSnStep(XuInt96& /*out*/) { return false; }
    virtual bool setSnStep(const XuInt96& /*value*/) { return false; }
    virtual bool getSnStepFormat(std::int32_t& /*out*/) { return false; }
    virtual bool setSnStepFormat(std::int32_t /*value*/) { return false; }
    virtual bool getIncludeSerial(bool& /*out*/) { return false; }
    virtual bool setIncludeSerial(bool /*value*/) { return false; }
    virtual bool getSnSize(std::int32_t& /*out*/) { return false; }
    virtual bool setSnSize(std::int32_t /*value*/) { return false; }
    virtual bool getSnFormat(std::int32_t& /*out*/) { return false; }
    virtual bool setSnFormat(std::int32_t /*value*/) { return false; }
    virtual bool getSnBigEndian(bool& /*out*/) { return false; }
    virtual bool setSnBigEndian(bool /*value*/) { return false; }
    virtual bool getSingleVal(XuInt96& /*out*/) { return false; }
    virtual bool setSingleVal(const XuInt96& /*value*/) { return false; }
    virtual bool getSingleValFormat(std::int32_t& /*out*/) { return false; }
    virtual bool setSingleValFormat(std::int32_t /*value*/) { return false; }
    virtual bool getEraseInfoPage(bool& /*out*/) { return false; }
    virtual bool setEraseInfoPage(bool /*value*/) { return false; }
    virtual bool getEnableInfoPage(bool& /*out*/) { return false; }
    virtual bool setEnableInfoPage(bool /*value*/) { return false; }
    virtual bool getUseNvds(bool& /*out*/) { return false; }
    virtual bool setUseNvds(bool /*value*/) { return false; }
    virtual bool getUseInfoPage(bool& /*out*/) { return false; }
    virtual bool setUseInfoPage(bool /*value*/) { return false; }
    virtual bool getEraseBeforeBurn(bool& /*out*/) { return false; }
    virtual bool setEraseBeforeBurn(bool /*value*/) { return false; }
    virtual bool getOffset(std::int32_t& /*out*/) { return false; }
    virtual bool setOffset(std::int32_t /*value*/) { return false; }
    virtual bool getFlashFiles(std::vector<std::string>& /*out*/) { return false; }
    virtual bool addFlashFile(const std::string& /*path*/, bool /*force*/) { return false; }
    virtual bool removeFlashFiles() { return false; }
    virtual bool getUsePageErase(bool& /*out*/) { return false; }
    virtual bool setUsePageErase(bool /*value*/) { return false; }
    virtual bool reserved40(std::int32_t& /*out*/) { return false; }
    virtual bool reserved41(std::int32_t /*value*/) { return false; }
    virtual bool getIncludeOptionBits(bool& /*out*/) { return false; }
    virtual bool setIncludeOptionBits(bool /*value*/) { return false; }
    virtual bool getSnMode(std::int32_t& /*out*/) { return false; }
    virtual bool reserved45(std::int32_t /*value*/) { return false; }
    virtual bool getFillMode(std::int32_t& /*out*/) { return false; }
    virtual bool reserved47(std::int32_t /*value*/) { return false; }
    virtual bool getFillValue(std::int32_t& /*out*/) { return false; }
    virtual bool reserved49(std::int32_t /*value*/) { return false; }
    virtual bool getFlashOptionFlags(std::int32_t& /*out*/) { return false; }
    virtual bool reserved51(std::int32_t /*value*/) { return false; }
    virtual bool getWriteFlashOptions(bool& /*out*/) { return false; }
    virtual bool reserved53(std::int32_t /*value*/) { return false; }
    virtual bool getFlashOptionWord(std::uint32_t& /*out*/) { return false; }
    virtual bool reserved55(std::int32_t /*value*/) { return false; }
    virtual bool reserved56(std::int32_t& /*out*/) { return false; }
    virtual bool getUseFlashOptionWord(bool& /*out*/) { return false; }
};
