// The names every build step shares: where a configuration's output goes,
// what its output files and command file are called, which files a build
// produces and a clean deletes, and the names of the makefile.
//
// Projects are addressed by their path in the project registry and
// configurations by name ("" is the active configuration).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "fileregistry.h"

class Project;
class Configuration;

// The project of a path in the project registry, or null.
Project* findBuildProject(const std::string& projectPath);

// The configuration's output folder as an absolute path ending in '/',
// made when missing; "" when the project is unknown.
std::string getOutputDirectory(const std::string& projectPath, const std::string& configurationName);
bool getBuildOutputFileName(const std::string& projectPath, std::string& outputFile,
                            std::vector<std::string>& outputFiles, std::string& workDirectory, std::string& commandFile,
                            bool& generateCommandFile, const std::string& configurationName);
// The generated files of the project's build sources selected by file type
// (6 objects, 7 listings; the empty set: everything a clean removes).
bool getObjectFileList(const std::string& projectPath, std::vector<std::string>& files, const std::set<int>& fileTypes,
                       const std::string& configurationName);
// The same list from the project's member files as the registry gave them
// (getFilesByFilterKey with ""), for a writer that walks them several times;
// folder is the output folder ending in '/'.
void getObjectFileList(std::vector<FileRegistry::Member>& members, const std::string& folder,
                       std::vector<std::string>& files, const std::set<int>& fileTypes);
std::string getExecutableExtension(const std::string& format);
std::string getFormatKeyword(const std::string& text);
// The project's name fit for file and make target names, and "_" with the
// configuration's name the same way.
std::string getProjectBaseName(const std::string& projectPath);
std::string getBuildConfigurationName(const std::string& projectPath, const std::string& configurationName);
// The identifier form of a name: the characters file names and make cannot
// take become '_', underscores and blanks are trimmed, blanks become '_'.
std::string buildIdentifier(const std::string& name);
