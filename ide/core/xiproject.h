// What the core of the IDE relies on of the project model and its project
// files: a project held through XIProject, the factory that makes projects,
// composers and persisters, and the parameters of a new project.
//
// The project model implements these; the project registry only holds
// projects, asks the factory for the pieces that fill and write them, and
// never looks into a project's content.
#pragma once
#include <string>

class XIProject {
public:
    // Deletes the project with everything it owns.
    virtual ~XIProject() = default;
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

// Writes a project in one file format.
class XIProjectPersister {
public:
    virtual ~XIProjectPersister() = default;
    virtual bool save(XIProject* project, const std::string& path) = 0;
};

class XIProjectFactory {
public:
    virtual ~XIProjectFactory() = default;
    // A new empty project owned by the caller; null only when memory is
    // exhausted.
    virtual XIProject* createProject() = 0;
    // A new composer owned by the caller, for one use.
    virtual XIProjectComposer* createComposer() = 0;
    // The persister of the format, owned by the factory; "" is "xml".
    virtual XIProjectPersister* getPersister(std::string format) = 0;
};

// The project-side settings of the flash programmer.
class XIFlashDataExtension {
public:
    virtual ~XIFlashDataExtension() = default;
};

// Holds nothing yet: the flash-programming settings of a project join it
// with that subsystem. Made on first request by the core object registry.
class FlashDataExtension : public XIFlashDataExtension {
public:
    FlashDataExtension() = default;
    ~FlashDataExtension() override = default;
};
