// The project export script.
#include "exporter.h"

#include "files.h"
#include "fileregistry.h"
#include "option.h"
#include "project.h"
#include "projectservices.h"
#include "xinstall.h"
#include "xupath.h"

const char* const ProjectExporter::SCRIPT_EXTENSION = ".prx";
const char* const ProjectExporter::FILE_FILTER = "Exported Projects (.prx) |*.prx||";

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool holdsLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A string option's value as OPTION reads it back: OPTION decodes the
// escapes of C (those of PRINT), so a backslash, a quote, a line end (the
// linker's added directives hold several lines) and any other control
// character are written as escapes, and a "?" before another "?" as "\?"
// so that no pair of them reads as a trigraph.
std::string escapedOptionText(const std::string& value) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '?': out += i + 1 < value.size() && value[i + 1] == '?' ? "\\?" : "?"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Three octal digits, so that a digit after it stays a digit.
                    const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                           static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7)),
                                           0};
                    out += digits;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The longest string a script line carries whole: the command language keeps
// 511 characters of a token, the quotes among them.
constexpr std::size_t kLongestScriptString = 511;

}  // namespace

void ProjectExporter::addOption(const std::string& configuration, const std::string& tool, const std::string& option,
                                const std::string& value) {
    m_options[configuration][tool].emplace(option, value);
}

void ProjectExporter::addOption(const std::string& configuration, const std::string& tool, const std::string& option,
                                const std::string& value, int type) {
    std::string text;
    bool writable = true;
    Option typed(option, "", type, CHANGE_NONE);
    typed.setValue(value);
    switch (type) {
        case OPTION_BOOLEAN: text = typed.getBoolValue() ? "TRUE" : "FALSE"; break;
        case OPTION_INTEGER: {
            const long n = typed.getLongValue();
            writable = n >= 0;
            text = std::to_string(n);
            break;
        }
        default:
            text = escapedOptionText(value);
            // A longer text would come back cut.
            writable = text.size() <= kLongestScriptString;
            break;
    }
    if (!writable) m_unwritable.push_back(tool + " " + option + " = " + value);
    addOption(configuration, tool, option, text);
}

void ProjectExporter::fill(Project* project) {
    projectName = project->getName();
    displayTarget = TargetConf::displayTarget();
    projectType = project->getType();
    projectKind = project->getProjectType();
    cpu = project->getCpu();
    std::vector<std::string> paths;
    project->getFileRegistry()->getFilesByFilterKey(paths, std::string());
    for (const std::string& path : paths) {
        File f = project->getFileRegistry()->getFile(path);
        if (f.checkValid() && !f.isExternal()) addFile(f.getPathName());
    }
    std::vector<std::string> configurations;
    project->getConfigurations()->getNames(configurations);
    for (const std::string& name : configurations) {
        Configuration* cfg = project->findConfiguration(name);
        if (!cfg) continue;
        for (const auto& tool : cfg->getToolList()->tools())
            for (const auto& option : tool->getOptions()->options())
                addOption(name, tool->getName(), option->getName(), option->getValue(), option->getType());
    }
}

bool ProjectExporter::write(const std::string& pathIn) const {
    // Every text that goes into the script, so that none with a line end
    // slips through.
    std::vector<std::string> texts{projectName, displayTarget, projectType, cpu, projectKind};
    texts.insert(texts.end(), m_files.begin(), m_files.end());
    for (const auto& [configuration, tools] : m_options) {
        texts.push_back(configuration);
        for (const auto& [tool, options] : tools) {
            texts.push_back(tool);
            for (const auto& [option, value] : options) {
                texts.push_back(option);
                texts.push_back(value);
            }
        }
    }
    for (const std::string& t : texts)
        if (holdsLineEnd(t)) {
            std::string shown = t;
            for (char& c : shown)
                if (c == '\r' || c == '\n') c = ' ';
            projectservices::notice("Unable to export the project: the text '" + shown +
                                        "' holds a line end, which a command script cannot carry.",
                                    3);
            return false;
        }

    if (!m_unwritable.empty()) {
        projectservices::notice("Unable to export the project: the option value '" + m_unwritable.front() +
                                    "' cannot be written so that a command script reads it back.",
                                3);
        return false;
    }

    const std::string rule = ";" + std::string(53, '-');
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    line(rule);
    line("; Project Export File -- " + projectName);
    line(rule);
    line("");
    line("; to set working directory, uncomment and complete the following line");
    line(";cd \"c:\\somepath\"");
    line("");
    line("; create the project");
    if (!projectKind.empty())
        line("new project " + quoted(projectName) + " " + quoted(displayTarget) + " " + quoted(projectKind) + " " +
             quoted(projectType) + " " + quoted(cpu));
    else
        line("new project " + quoted(projectName) + " " + quoted(displayTarget) + " " + quoted(projectType) +
             (cpu.empty() ? std::string() : " " + quoted(cpu)));
    line("");
    line("; add files to the project");
    for (const std::string& f : m_files) line("add file " + quoted(f));
    line("");
    line("; set project options");
    for (const auto& [configuration, tools] : m_options) {
        line("set config " + quoted(configuration));
        for (const auto& [tool, options] : tools)
            for (const auto& [option, value] : options) line("option " + tool + " " + option + " = " + value);
        line("");
    }
    std::string path = pathIn;
    XuPath::toSlashes(path);
    if (!XuPath::isAbsolute(path, true, true)) path = XuPath::canonical(path);
    return velmora::platform::writeFileAtomic(path, out);
}
