// Build runs: a project build runs GNU make on the configuration's
// makefile, a single-file build runs the compiler driver or the assembler
// on one file (a web file first through the web converter), each as a
// child process whose output streams to the output broker's "Build"
// category, counted for warnings and errors and summed up when it ends.
//
// Every running child is described by one ProcessorData record in one
// process-wide list; while any record exists the application state
// "building" is active. A record has one owner, the list, and is retired
// exactly once: by its monitor when the child ends, or at once when no
// child runs under it. Children run in the output folder (the IDE's own
// working folder never changes), in a process group of their own, which a
// cancel ends (exit code 777).
#pragma once
#include <set>
#include <string>

class Project;
class Configuration;

enum BuildMode { BUILD_CHANGED = 0, BUILD_ALL = 1 };

bool buildProject(const std::string& projectPath, int mode, const std::string& configurationName);
void cancelBuild(const std::string& projectPath, const std::string& configurationName);
std::string initBuildSettings(const std::string& projectPath);
bool getLibEachModule();
void setLibEachModule(bool on);
void writeBuildOutput(const std::string& text);
void copyFixFiles(Project* project, Configuration* configuration);
bool buildFile(const std::string& projectPath, const std::string& filePath, const std::string& toolName,
               const std::string& configurationName);
bool runToolOnFile(const std::string& projectPath, const std::string& filePath, const std::string& toolName,
                   const std::string& configurationName);

// True when no build record is left (waiting at most timeoutMs; negative:
// without limit). Tools that run a build headless wait for its end here.
bool waitForBuilds(int timeoutMs);
// The make program a build runs: bin/make of the installation when there is
// one, else make from the search path.
std::string makeProgram();

// Deleting build products.
bool cleanObjectFiles(const std::string& projectPath, const std::string& configurationName);
bool deleteObjectFiles(const std::string& projectPath, const std::set<int>& fileTypes,
                       const std::string& configurationName);
bool deleteOutputFiles(const std::string& projectPath, const std::string& configurationName);
bool deleteIntermediateFiles(const std::string& projectPath, const std::string& configurationName);
// What a changed option's change action (option.h: CHANGE_BUILD,
// CHANGE_ASSEMBLE, CHANGE_COMPILE, CHANGE_REBUILD) makes stale, deleted so
// that the next build makes it again: build the outputs; assemble the
// objects by the set {object, assembly source} and the outputs; compile the
// objects by the set {object, C, C++} (and web files on the Draxi family)
// and the outputs; rebuild every intermediate file and the outputs. (The
// object list takes every build source's object whatever source types a
// set names, so assemble and compile both delete all objects.) The
// makefile's rules know only sources and headers, so a changed switch
// reaches the products this way. The settings dialog's answer and the
// command language's option actions both come here. False for CHANGE_NONE
// or another number, or when the project is not open.
bool deleteForChangeAction(const std::string& projectPath, int changeAction, const std::string& configurationName);
