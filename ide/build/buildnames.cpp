// Build output names and object lists.
#include "buildnames.h"

#include <algorithm>

#include "debugdata.h"
#include "fileregistry.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "switches.h"
#include "xprojectregistry.h"
#include "xupath.h"
#include "xustring.h"

Project* findBuildProject(const std::string& projectPath) {
    CoreRef core;
    return dynamic_cast<Project*>(core->getProjectRegistry()->getProject(projectPath));
}

std::string buildIdentifier(const std::string& name) {
    std::string id = name;
    XuString::toIdentifier(id);
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}

namespace {

std::string absoluteIn(const std::string& path, const std::string& folder) {
    std::string p = path;
    XuPath::toSlashes(p);
    std::string out;
    return XuPath::makeAbsolute(p, folder, out) ? out : p;
}

std::string withoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string getOutputDirectory(const std::string& projectPath, const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    if (!project) return std::string();
    Configuration* cfg = project->findConfiguration(configurationName);
    std::string folder = cfg ? cfg->optionText(tools::GENERAL, "outputdir") : std::string();
    if (!folder.empty()) {
        XuPath::addTrailingSeparator(folder);
        folder = absoluteIn(folder, project->getDirectory(false));
        XuPath::addTrailingSeparator(folder);
        folder = XuPath::directoryOf(folder);
    }
    if (folder.empty()) folder = project->getDirectory(false);
    XuPath::addTrailingSeparator(folder);
    XuPath::createDirectories(folder);
    return folder;
}

bool getBuildOutputFileName(const std::string& projectPath, std::string& outputFile,
                            std::vector<std::string>& outputFiles, std::string& workDirectory, std::string& commandFile,
                            bool& generateCommandFile, const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    Configuration* cfg = project ? project->findConfiguration(configurationName) : nullptr;
    if (!cfg) return false;
    const std::string projectDir = project->getDirectory(false);
    workDirectory = XuPath::directoryOf(getOutputDirectory(projectPath, configurationName));
    XuPath::addTrailingSeparator(workDirectory);

    auto defaultOutput = [&]() {
        std::string folder = cfg->optionText(tools::GENERAL, "outputdir");
        if (folder.empty()) folder = "./" + cfg->getName();
        XuPath::addTrailingSeparator(folder);
        return absoluteIn(folder + project->getName(), projectDir);
    };
    outputFiles.clear();
    if (project->getType() == Project::TYPE_STATIC_LIBRARY) {
        commandFile.clear();
        generateCommandFile = true;
        const std::string out = cfg->optionText(tools::LIBRARIAN, "outfile");
        outputFile = out.empty() ? defaultOutput() : withoutTrailingSeparators(absoluteIn(out, projectDir));
        const bool hasLib = XuString::equalsNoCase(XuString::right(outputFile, 4), ".lib");
        outputFiles.push_back(hasLib ? outputFile : outputFile + ".lib");
        return true;
    }
    const std::string control = cfg->optionText(tools::LINKER, "linkctlfile");
    if (cfg->hasOption(tools::LINKER, "createnew") && !cfg->optionBool(tools::LINKER, "createnew") &&
        !control.empty()) {
        commandFile = absoluteIn(control, projectDir);
        generateCommandFile = false;
    } else {
        commandFile.clear();
        generateCommandFile = true;
    }
    const std::string of = cfg->optionText(tools::LINKER, "of");
    outputFile = of.empty() ? defaultOutput() : withoutTrailingSeparators(absoluteIn(of, projectDir));
    std::vector<std::string> formats;
    XuString::tokenize(cfg->optionText(tools::LINKER, "exeform"), formats, ",");
    for (const std::string& format : formats) outputFiles.push_back(outputFile + getExecutableExtension(format));
    outputFiles.push_back(outputFile + ".map");
    return true;
}

bool getObjectFileList(const std::string& projectPath, std::vector<std::string>& files, const std::set<int>& types,
                       const std::string& configurationName) {
    files.clear();
    Project* project = findBuildProject(projectPath);
    if (!project || !project->findConfiguration(configurationName)) return false;
    std::string folder = getOutputDirectory(projectPath, configurationName);
    XuPath::addTrailingSeparator(folder);
    std::vector<FileRegistry::Member> members;
    project->getFileRegistry()->getFilesByFilterKey(members, std::string());
    getObjectFileList(members, folder, files, types);
    return true;
}

void getObjectFileList(std::vector<FileRegistry::Member>& members, const std::string& folder,
                       std::vector<std::string>& files, const std::set<int>& types) {
    files.clear();
    const bool draxi = isDraxiFamily();
    const bool objects = types.empty() || types.count(FILE_OBJECT);
    const bool listings = types.empty() || types.count(FILE_LISTING);
    const std::set<std::string>& listingExtensions = getFileTypeGroup(FILE_LISTING);
    for (auto& [path, f] : members) {
        if (!f.checkValid()) continue;
        const int type = f.getFileType();
        const bool source = f.isBuildSource();
        if (source && objects) {
            const std::string object = objectFileName(f, folder);
            if (!object.empty()) files.push_back(object);
        }
        if (types.empty() && type == FILE_WEB && draxi)
            files.push_back("$(WORKDIR)/" + webOutputName(pathFileName(path), ".c"));
        if (listings && (type == FILE_C || type == FILE_CPP || type == FILE_ASM || type == FILE_WEB))
            for (const std::string& extension : listingExtensions)
                files.push_back(folder + pathFileName(path, false) + extension);
        if (types.empty() && source && type != FILE_ASM) files.push_back(folder + pathFileName(path, false) + ".src");
    }
}

std::string getExecutableExtension(const std::string& format) { return formatExtension(format); }

std::string getFormatKeyword(const std::string& text) { return formatKeyword(text); }

std::string getProjectBaseName(const std::string& projectPath) {
    Project* project = findBuildProject(projectPath);
    return project ? buildIdentifier(project->getName()) : std::string();
}

std::string getBuildConfigurationName(const std::string& projectPath, const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    if (!project) return std::string();
    const std::string name = configurationName.empty() ? project->getActiveConfigurationName() : configurationName;
    return "_" + buildIdentifier(name);
}
