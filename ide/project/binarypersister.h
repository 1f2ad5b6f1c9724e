// BinaryProjectPersister: the project file of the previous generation
// (".pro"), a sequence of records of a 4-byte length (most significant byte
// first) and a "key=value" text. It is only read: a load converts the whole
// file into a project (its configurations and options, CPU, targets, debug
// tools, watches, breakpoints, trigger events, OTP and flash settings) and
// saves it as an XML project file of the same base name in the same folder.
// The legacy file itself is never written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "xiproject.h"

class XIBreakpointList;
class Configuration;
class File;
class Option;
class Project;
class Tool;
class XIWatchElementList;

using SettingsMap = std::map<std::string, std::string>;

// Fills option from a legacy option spec "kind,name,label,rebuild,value";
// false (option unchanged) for fewer than five fields.
bool parseLegacyOption(Option& option, const std::string& spec);
// Turns the escapes of a legacy string value back into ',', line feed, '='.
void decodeOptionValue(std::string& value);
// Removes the defines of retired chip models; true when an option changed.
bool removeObsoleteCpuDefines(Configuration* configuration);
// Reports a failure of a legacy load: to "Notice" while command scripts
// run, else as an error message.
void reportError(const std::string& text);

class BinaryProjectPersister : public XIProjectPersister {
public:
    // The end of the file where a record was expected.
    class EofEncountered {};

    std::string getFileExtension() const override { return ".pro"; }
    bool readProjectInfo(const std::string& path) override;
    bool load(XIProject* project, const std::string& path) override;
    bool save(XIProject*, const std::string&) override { return false; }
    XIProjectPersister* clone() const override { return new BinaryProjectPersister; }
    std::string getProjectType(const std::string&) override { return "Standard"; }

    // Record primitives. readString reads one whole record (throws
    // EofEncountered at the end of the file, on a zero length and on a
    // length that runs past the end).
    static std::uint32_t readUInt32(std::FILE* file);
    static std::size_t readString(std::FILE* file, std::string& out);
    static std::string makeConvertedFileName(const std::string& path);
    bool readProject(Project* project, const std::string& path);

    // CPUs, targets and debug tools.
    static void convertCpu(Project* project);
    static void convertCpuDefines(Configuration* configuration, const std::string& oldCpu, const std::string& newCpu);
    static bool readPackage(const std::string& cpu, std::string& package);
    static void createTargetFromDriverSettings(Project* project, const std::string& configuration,
                                               SettingsMap& settings);
    static void selectDebugTool(Project* project, const std::string& configuration, SettingsMap& settings);

    // Entries, trailing sections and the final option conversion.
    static bool parseFileEntry(File& file, const std::string& entry, const std::string& baseDirectory);
    static bool readWatchList(XIWatchElementList& list, std::FILE* file);
    static bool readBreakpoints(XIBreakpointList& breakpoints, std::FILE* file);
    static bool readIceEvents(std::FILE* file);
    static bool readOtpData(std::FILE* file);
    static bool readFlashData(Project* project, std::FILE* file);
    static void convertConfigurationOptions(Project* project);
};
