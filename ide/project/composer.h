// ProjectComposer: fills an empty project, either as a new project from the
// installation's templates ("projects.config") or from a stored project
// file, which it brings up to date with the current templates, CPU names
// and executable formats. One composer serves one create or load.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "configuration.h"
#include "xiproject.h"
#include "xuxml.h"

class Project;

// The parameters of a new project: the build type ("Executable" or "Static
// Library") and the template type (a "project" element of the templates).
class ProjectParams : public XIProjectParams {
public:
    ProjectParams() = default;
    ProjectParams(const std::string& buildType, const std::string& templateType)
        : type(buildType), projectType(templateType) {}
    const std::string& getName() const override { return projectType; }
    const std::string& getPath() const override { return path; }
    const std::string& getType() const override { return type; }

    std::string type;
    std::string projectType;
    std::string path;
};

class ProjectComposer : public XIProjectComposer {
public:
    ProjectComposer() = default;
    ~ProjectComposer() override = default;

    // The third text names the CPU when the CPU registry knows it.
    bool createProject(XIProject* project, const std::string& path, std::string cpu, XIProjectParams* params,
                       bool overwrite) override;
    bool loadProject(XIProject* project, std::string path) override;
    virtual bool applyDefaultConfigurations(Project* project, const std::string& templateType);
    virtual bool applyOptionDefaults(Configuration* configuration, const std::string& templateType);
    virtual void updateConfigurations(Project* project);
    virtual bool convertRevisionOption(Configuration* configuration, const std::string& cpu, OptionPairs& pairs);

    bool openTemplateFile();
    bool applyProjectOptionDefaults(Project* project, const std::string& templateType);
    bool getDefaultType(std::string& out);
    bool getProjectTypes(std::vector<std::string>& out);
    void convertDefines(Configuration* configuration, const std::string& cpu);
    void applyNorbDefines(Project* project);
    void applyTavikDefines(Project* project);
    void convertCpu(Project* project);
    bool convertExecutableFormat(Project* project);

private:
    // The installation's templates, shared by every composer of the process.
    std::shared_ptr<const XuXml> m_pTemplateXml;
};

// The active family's defaults ("Defaults" of its tools INI).
bool getDefaultCpuName(std::string& out);
bool getDefaultTargetName(const std::string& cpu, std::string& out);
bool getDefaultDebugToolName(std::string& out);
