// ProjectExporter: a project written as a command script (".prx") of the
// IDE's command language that creates it again: a new project of the same
// name, display target and type, its member files and every option value
// of every tool of every configuration.
//
// Quoted parts are escaped ('\' and '"' behind a '\'); a text with a line
// end, which would start a command of its own, is refused and no file is
// written. Option values are written as OPTION reads them back, by the
// option's type: a boolean as TRUE or FALSE, an integer as its decimal
// number, any other value in double quotes as it stands (OPTION takes a
// string's text unescaped). A value that cannot be written so (a negative
// integer, a text holding '"' or ending in '\') is refused like a line end.
#pragma once
#include <map>
#include <string>
#include <vector>

class Project;

class ProjectExporter {
public:
    static const char* const SCRIPT_EXTENSION;  // ".prx"
    static const char* const FILE_FILTER;       // "Exported Projects (.prx) |*.prx||"

    ProjectExporter() = default;
    virtual ~ProjectExporter() = default;

    void addFile(const std::string& path) { m_files.push_back(path); }
    // The first value recorded under the three names stays.
    // The value goes into the script as it stands.
    void addOption(const std::string& configuration, const std::string& tool, const std::string& option,
                   const std::string& value);
    // The value written by the option's type (OPTION_STRING, ...).
    void addOption(const std::string& configuration, const std::string& tool, const std::string& option,
                   const std::string& value, int type);
    // Fills the exporter from a project as the Export Project command does.
    void fill(Project* project);
    // False (no file) when the file cannot be written or a text holds a
    // line end; the latter is reported on "Notice".
    bool write(const std::string& path) const;

    std::string projectName;
    std::string displayTarget;
    std::string projectType;
    // The project's CPU, the new project line's fourth text (none when empty):
    // without it the project would come back on the default CPU.
    std::string cpu;
    // The project's kind ("Standard", "Assembly Only"; none when empty),
    // written before the type: without it the project would come back as a
    // project of the default kind, with a compiler and the C start-up.
    std::string projectKind;

private:
    std::vector<std::string> m_files;
    // Values that no OPTION line can carry, as "<tool> <option> = <value>".
    std::vector<std::string> m_unwritable;
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> m_options;
};
