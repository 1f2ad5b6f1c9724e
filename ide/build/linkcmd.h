// The command files of a build's last step: the linker command file of an
// executable (output format, switches, memory ranges, segment directives,
// start-up parameters, user directives, and the output file with its
// inputs) and the librarian command file of a library.
#pragma once
#include <string>
#include <vector>

class Configuration;

bool writeLinkerCommandFile(const std::string& projectPath, const std::string& commandFilePath,
                            const std::string& configurationName);
bool writeLibrarianCommandFile(const std::string& projectPath, const std::string& commandFilePath,
                               const std::string& configurationName);

// Memory ranges.
std::vector<std::string> parseRangeList(const std::string& text);
std::string getLowestRangeStart(const std::vector<std::string>& items);
std::string getHighestRangeEnd(const std::vector<std::string>& items);
bool loadLinkConfiguration(int spaceId, Configuration* configuration);
bool isMemorySpaceNameInUse(const std::string& spaceName, Configuration* configuration);

// Directives and start-up parameters.
bool writeMemoryModelDirectives(const std::string& projectPath, Configuration* configuration, std::string& out);
bool writeLinkConfigurationDirectives(const std::string& projectPath, Configuration* configuration, std::string& out);
bool writeStartupParameters(const std::string& projectPath, Configuration* configuration, std::string& out);
int getFlashWaitStates(long long frequency);
int getFlashWaitStates(const std::string& frequency);

// Link inputs and libraries.
bool getStartupObjects(Configuration* configuration, std::vector<std::string>& modules);
bool writeObjectLibraryModules(const std::string& projectPath, std::vector<std::string>& inputs,
                               const std::string& configurationName, bool inCurrentFolder);
void getRuntimeLibraryFolders(class XCpu* cpu, std::vector<std::string>& folders);
bool getCHelperLibraries(Configuration* configuration, std::vector<std::string>& libraries);
bool getRuntimeLibraries(const std::string& projectPath, Configuration* configuration,
                         std::vector<std::string>& libraries);
bool getMiddlewareLinkFiles(const std::string& projectPath, Configuration* configuration, const std::string& cpuName,
                            std::vector<std::string>& files);
