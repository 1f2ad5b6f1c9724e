// ProjectExporter: a project written as a command script (".prx") of the
// IDE's command language that creates it again: a new project of the same
// name, display target and type, its member files and every option value
// of every tool of every configuration.
//
// Quoted parts are escaped ('\' and '"' behind a '\'); a text with a line
// end, which would start a command of its own, is refused and no file is
// written.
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
    void addOption(const std::string& configuration, const std::string& tool, const std::string& option,
                   const std::string& value);
    // Fills the exporter from a project as the Export Project command does.
    void fill(Project* project);
    // False (no file) when the file cannot be written or a text holds a
    // line end; the latter is reported on "Notice".
    bool write(const std::string& path) const;

    std::string projectName;
    std::string displayTarget;
    std::string projectType;

private:
    std::vector<std::string> m_files;
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> m_options;
};
