// Tool switches: the words with which a configuration's settings reach the
// compiler driver, the assembler and the linker, the file names of a build
// (objects, generated assembly, run-time libraries, start-up objects), and
// the layout of a switch text over lines.
//
// A switch text holds each switch as the tool must receive it, the switches
// separated by blanks; a switch begins at a dash after a blank, and quoted
// parts (a path list, the compiler's embedded assembler switches) are never
// cut. Callers that start a tool split the text into its argument words.
#pragma once
#include <functional>
#include <string>
#include <vector>

class Configuration;
class File;
class Option;
class Project;

bool isMakefileForm();
void setMakefileForm(bool on);

std::string buildOptionSwitch(Project* project, Configuration* configuration, const Option& option, bool outerQuotes);
std::string buildToolSwitches(Project* project, Configuration* configuration, const std::string& tool,
                              bool outerQuotes);
std::string expandLibraryNamePattern(const std::string& spec, Configuration* configuration, bool debug, bool fastcall,
                                     bool alternateOptlink, bool optlink, bool model);
std::string modelObjectName(const std::string& baseName, Configuration* configuration, bool busVariant);
std::string findFileInFolders(const std::vector<std::string>& folders, const std::string& fileName);
std::string webOutputName(const std::string& fileName, const std::string& extension);
// A path's last part by the text alone, with or without its extension. The
// registry's paths are whole already: the build asks no file system for
// the names of its thousands of files.
std::string pathFileName(const std::string& path, bool keepExtension = true);
// A path as the tools are given it: as it stands when absolute and plain,
// else the core's canonical form.
std::string toolPathName(const std::string& path);
std::string objectFileName(File& file, const std::string& outputFolder);
std::string assemblySourceName(File& file, const std::string& outputFolder);
std::string substituteMakeVariable(const std::string& text, const std::string& path, const std::string& variable);

std::string buildCompilerOptions(const std::string& projectPath, Project* project, Configuration* configuration,
                                 bool makefileForm);
std::string buildAssemblerOptions(const std::string& projectPath, Project* project, Configuration* configuration,
                                  bool makefileForm, bool outerQuotes);

// The switches of a text: cut at each dash that follows a blank (or starts
// the text) outside double quotes; a quote escaped by '\' does not close a
// quoted part, and an unclosed quote takes the rest of the text.
std::vector<std::string> splitSwitchText(const std::string& text);

// Lays a switch text out as lines of about 70 characters: each line is
// lead + prefix-and-switches + suffix + line end; the last line carries the
// suffix only with lastSuffix. The compiler's "-asmsw:" switch is laid out
// over lines of its own, led by a tab, its closing quote on the last. word
// turns each switch into the form the file needs (identity by default);
// inner turns the text inside the "-asmsw:" quotes the same way.
struct SwitchWordForms {
    std::function<std::string(const std::string&)> word;
    std::function<std::string(const std::string&)> inner;
    std::string asmswOpen = "-asmsw:\"";
    std::string asmswClose = "\"";
};
void writeOptionLines(std::string& out, const std::string& text, bool lastSuffix, const std::string& prefix,
                      const std::string& suffix, const std::string& lead, const SwitchWordForms& forms = {});
