// The project composer: new projects from the templates, and the loading of
// stored projects with the conversions a load needs.
#include "composer.h"

#include <map>
#include <mutex>

#include "debugdata.h"
#include "files.h"
#include "middleware.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "versionstamp.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xmlpersister.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttargetregistry.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

namespace {

const char* const kTemplateFile = "projects.config";

void error(const std::string& text) { projectservices::notice(text, 3); }

// The INI file is opened anew for each lookup, so the next call sees an edited value. The result
// of readString is dropped: a missing key and a key with empty text both come back as an empty
// string, and the callers treat both as not set.
std::string toolsIniString(const std::string& section, const std::string& key) {
    XuIniFile ini(getToolsIniFile());
    std::string value;
    ini.readString(section, key, std::string(), value);
    return value;
}

bool fileExists(const std::string& path) { return velmora::platform::isRegularFile(path); }

// The document layer writes an element without content as one tag; the
// model's readers take only elements with an end tag, so such tags are
// given one back.
std::string withEndTags(const std::string& xml) {
    // Copies the text in stretches, each ending at the next slash-and-bracket pair; from marks the
    // first character not yet copied. A tag named opt with the attribute n="1" and a space before
    // its slash comes out as a start tag without that space and slash, followed at once by the end
    // tag for opt.
    std::string out;
    out.reserve(xml.size() + 64);
    std::size_t from = 0;
    for (;;) {
        const std::size_t close = xml.find("/>", from);
        if (close == std::string::npos) break;
        const std::size_t open = xml.rfind('<', close);
        // No opening bracket lies between from and this pair, so it closes no tag in the current
        // stretch. The text passes through unchanged, but from still has to move past the pair, or
        // the loop would find the same one again without end.
        if (open == std::string::npos || open < from) {
            out.append(xml, from, close + 2 - from);
            from = close + 2;
            continue;
        }
        // The name ends at white space or at the slash itself, so a tag with no attributes and no
        // space before its slash also gives its bare name.
        const std::size_t nameEnd = xml.find_first_of(" \t\r\n/", open + 1);
        const std::string name = xml.substr(open + 1, nameEnd - open - 1);
        // The stretch begins at from and not at the tag, so text and complete tags standing before
        // the tag are carried along with it.
        std::string head = xml.substr(from, close - from);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out += head + "></" + name + ">";
        from = close + 2;
    }
    out.append(xml, from, std::string::npos);
    return out;
}

}  // namespace

// Returns false with out empty when the tools INI names no default CPU. createProject then falls
// back to the registry's current CPU, while loadProject leaves the project without one.
bool getDefaultCpuName(std::string& out) {
    out = toolsIniString("Defaults", "cpu");
    return !out.empty();
}

bool getDefaultDebugToolName(std::string& out) {
    out = toolsIniString("Defaults", "debugtool");
    return !out.empty();
}

// The INI default counts when the target registry lists it for this CPU and its family. Otherwise
// a target is picked just when there is nothing to choose between: a lone "sim" is taken, while
// "sim" and "board" together give an empty out and false.
bool getDefaultTargetName(const std::string& cpu, std::string& out) {
    CoreRef core;
    std::string family;
    core->getCpuRegistry()->getCpuFamilyOf(cpu, family);
    out = toolsIniString("Defaults", "target");
    XtTargetRegistry* targets = core->getTargetRegistry();
    if (out.empty() || !targets->isTargetListed(out, cpu, family)) {
        std::vector<std::string> names;
        targets->getTargetNames(cpu, family, names);
        out = names.size() == 1 ? names.front() : std::string();
    }
    return !out.empty();
}

// ---------------------------------------------------------------------------
// Templates

namespace {

// The templates are installation data that every new or loaded project
// reads: parsed once per process, and again only when the file's place or
// its bytes change (reading a few kilobytes costs little beside parsing
// them; a write time can stay the same over a quick rewrite).
std::shared_ptr<const XuXml> loadTemplates(const std::string& path) {
    // One lock covers the path, the bytes and the parsed document, because they have to change
    // together: a document paired with the bytes of another would be handed out as current.
    static std::mutex guard;
    static std::string cachedPath;
    static std::string cachedBytes;
    static std::shared_ptr<const XuXml> cached;
    std::string bytes;
    // Read before the lock is taken, so threads do not wait on each other for this read; the
    // comparison with the shared copy happens under the lock.
    const bool read = velmora::platform::readFile(path, bytes);
    std::lock_guard<std::mutex> lock(guard);
    if (cached && read && path == cachedPath && bytes == cachedBytes) return cached;
    auto xml = std::make_shared<XuXml>();
    // A failed load returns null and leaves the cached document with its path and bytes as they
    // were.
    if (xml->load(path) != 0) return nullptr;
    // Without the bytes the next call would have nothing to compare, so a document whose file
    // could not be read above is returned but not cached.
    if (read) {
        // Composers that hold the earlier document keep it alive through their own shared
        // pointers, so replacing it here does not pull it away from them.
        cached = xml;
        cachedPath = path;
        cachedBytes = std::move(bytes);
    }
    return xml;
}

// The default tools (with their options) of a template type, read from
// the templates once per document: every configuration of every project
// that is made or loaded starts from them. Null when the type has no
// option defaults.
std::shared_ptr<const std::vector<Tool>> defaultTools(const std::shared_ptr<const XuXml>& templates,
                                                      const std::string& templateType) {
    static std::mutex guard;
    static std::shared_ptr<const XuXml> readFrom;
    static std::map<std::string, std::shared_ptr<const std::vector<Tool>>> byType;
    std::lock_guard<std::mutex> lock(guard);
    // The tools belong to one parsed document, told apart by its address. As readFrom shares
    // ownership, that address cannot be reused while it serves as the key; with a raw pointer, a
    // later document could land on the same address and be given the tools of the old one.
    if (readFrom != templates) {
        byType.clear();
        readFrom = templates;
    }
    const auto known = byType.find(templateType);
    if (known != byType.end()) return known->second;
    std::shared_ptr<std::vector<Tool>> tools;
    XuXmlElement defaults = templates->find("/project[@type=" + templateType + "]/option-defaults");
    if (!defaults.isNull()) {
        tools = std::make_shared<std::vector<Tool>>();
        std::vector<XuXmlElement> toolElements;
        defaults.getChildrenNamed("tool", toolElements);
        for (const XuXmlElement& t : toolElements) {
            Tool tool;
            // The element goes back to text because Tool reads text, and passes through
            // withEndTags so that elements without content are accepted. A tool that cannot be
            // read is left out and the others are still used.
            if (tool.readXml(withEndTags(t.toString()), std::string(), std::string())) tools->push_back(tool);
        }
    }
    // A type without option defaults is stored as well, as null, so the next request for it is
    // answered from the map without another search of the document.
    byType.emplace(templateType, tools);
    return tools;
}

}  // namespace

// The document is fetched at first need and then kept, so all steps of one composer work from the
// same templates even if the file changes in between. The methods that use m_pTemplateXml call
// this first and give up when it returns false.
bool ProjectComposer::openTemplateFile() {
    if (m_pTemplateXml && m_pTemplateXml->isLoaded()) return true;
    const std::string folder = installFolder(XFOLDER_CONFIG);
    std::string path = velmora::platform::findInstallFile(folder, kTemplateFile);
    // When the search gives no path, folder and file name are joined as they stand. No separator
    // is put between them, so the folder text has to end with its own.
    if (path.empty()) path = folder + kTemplateFile;
    m_pTemplateXml = loadTemplates(path);
    return m_pTemplateXml != nullptr;
}

bool ProjectComposer::getDefaultType(std::string& out) {
    if (!openTemplateFile()) return false;
    XuXmlElement root = m_pTemplateXml->getRoot();
    if (root.isNull()) return false;
    out = root.getAttribute("default-type");
    return !out.empty();
}

// The types keep the order in which findAll delivers them, and elements with an empty type are
// passed over. False means that out is empty, be it for lack of templates or of types.
bool ProjectComposer::getProjectTypes(std::vector<std::string>& out) {
    out.clear();
    if (!openTemplateFile()) return false;
    std::vector<XuXmlElement> projects;
    m_pTemplateXml->findAll("/project[@type]", projects);
    for (const XuXmlElement& p : projects) {
        const std::string type = p.getAttribute("type");
        if (!type.empty()) out.push_back(type);
    }
    return !out.empty();
}

// Fills a configuration in two layers: first the tools of the template type, then the values
// overridden by the template's configuration of the same name. The tool list is emptied before the
// type is looked up, so for a type without option defaults the result is false and the list stays
// empty.
bool ProjectComposer::applyOptionDefaults(Configuration* configuration, const std::string& templateType) {
    if (!openTemplateFile()) return false;
    configuration->getToolList()->clear();
    const std::shared_ptr<const std::vector<Tool>> tools = defaultTools(m_pTemplateXml, templateType);
    if (!tools) return false;
    // The list stores a copy of each tool, so later changes to this configuration do not reach the
    // shared defaults from which other projects start.
    for (const Tool& tool : *tools) configuration->getToolList()->add(tool);
    // Overrides are looked up by configuration name, so a configuration without a name is complete
    // with the plain defaults.
    if (configuration->getName().empty()) return true;
    XuXmlElement overrides =
        m_pTemplateXml->find("/project[@type=" + templateType +
                             "]/configurations/configuration[@name=" + configuration->getName() + "]/option-overrides");
    if (overrides.isNull()) return true;
    std::vector<XuXmlElement> overrideTools;
    overrides.getChildrenNamed("tool", overrideTools);
    for (const XuXmlElement& t : overrideTools) {
        const std::string toolName = t.getAttribute("name");
        XuXmlElement options = t.getChild("options");
        if (options.isNull()) return false;
        std::vector<XuXmlElement> values;
        options.getChildren(values);
        for (const XuXmlElement& o : values) {
            const std::string key = o.getAttribute("name");
            // setOption changes options that the defaults brought along and creates none. An
            // override for an unknown tool or key therefore ends in an error, with the overrides
            // before it already applied.
            if (!configuration->setOption(toolName, key, o.getText())) {
                error("Unable to override [" + toolName + ":" + key + "] for configuration '" +
                      configuration->getName() + "'");
                return false;
            }
        }
    }
    return true;
}

// The project holds its defaults in the form of a configuration, so the same fill serves for them.
// updateConfigurations later copies their tool list into the stored configurations.
bool ProjectComposer::applyProjectOptionDefaults(Project* project, const std::string& templateType) {
    return applyOptionDefaults(project->getOptionDefaults(), templateType);
}

bool ProjectComposer::applyDefaultConfigurations(Project* project, const std::string& templateType) {
    if (!openTemplateFile()) return false;
    XuXmlElement list = m_pTemplateXml->find("/project[@type=" + templateType + "]/configurations");
    if (list.isNull()) return false;
    const std::string defaultName = list.getAttribute("default");
    std::vector<XuXmlElement> configurations;
    list.getChildrenNamed("configuration", configurations);
    std::string first;
    for (const XuXmlElement& c : configurations) {
        const std::string name = c.getAttribute("name");
        // The configuration has to carry its name before applyOptionDefaults runs, since the name
        // selects its overrides. A failure here or in the fill leaves the configurations made so
        // far in the project.
        Configuration* made = project->addConfiguration(name);
        if (!made) return false;
        if (first.empty()) first = name;
        if (!applyOptionDefaults(made, templateType)) return false;
    }
    // A default that cannot be made active gives way to the first named configuration: if the
    // templates list Debug and Release but name Test as the default, Debug is tried.
    if (!project->setActiveConfiguration(defaultName)) project->setActiveConfiguration(first);
    return true;
}

// With the same CPU as old and new, the replacement becomes a refresh: missing defines are added
// and present ones are rewritten in the current form. The mode sets that form: a name abc becomes
// _abc for the compiler and _abc=1 for the assembler, in upper case when the family number is not
// 0.
void ProjectComposer::convertDefines(Configuration* configuration, const std::string& cpu) {
    std::string list;
    if (configuration->getOption(tools::COMPILER, "define", list)) {
        replaceCpuDefines(list, cpu, cpu, 1);
        configuration->setOption(tools::COMPILER, "define", list);
    }
    // getOption empties list when the assembler has no such option and the block is skipped, so
    // the compiler's defines do not slip into the assembler's.
    if (configuration->getOption(tools::ASSEMBLER, "define", list)) {
        replaceCpuDefines(list, cpu, cpu, 2);
        configuration->setOption(tools::ASSEMBLER, "define", list);
    }
}

// Availability is asked for the project's CPU, so m_cpu has to be settled first; createProject
// calls this after it has resolved the CPU name.
void ProjectComposer::applyNorbDefines(Project* project) {
    if (!isNorbInstalled() || !isNorbAvailableForCpu(project->m_cpu)) return;
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& n : names) updateNorbDefines(project->findConfiguration(n), project->m_cpu);
}

void ProjectComposer::applyTavikDefines(Project* project) {
    if (!isTavikInstalled() || !isTavikAvailableForCpu(project->m_cpu)) return;
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& n : names) updateTavikDefines(project->findConfiguration(n), project->m_cpu);
}

// Brings two options in line with the CPU and adds those it sets to pairs, from which the caller
// copies them to the other configurations. This implementation returns true on every path, but it
// is virtual, so createProject still checks the result.
bool ProjectComposer::convertRevisionOption(Configuration* configuration, const std::string& cpuName,
                                            OptionPairs& pairs) {
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
    if (configuration->hasOption(tools::ASSEMBLER, "revaa")) {
        bool revaa = false;
        // With an unknown CPU revaa stays false, and the option is written all the same, so the
        // value from the templates does not survive in either case.
        if (cpu) cpu->getBoolValue(XVAL_IS_REV_AA_DEFAULT, revaa);
        configuration->setOptionBool(tools::ASSEMBLER, "revaa", revaa);
        pairs.emplace_back(tools::ASSEMBLER, "revaa");
    }
    if (configuration->hasOption(tools::COMPILER, "model") && cpu) {
        const std::string model = configuration->optionText(tools::COMPILER, "model");
        int number = 0;
        XCpuMemoryModel check;
        std::vector<int> models;
        cpu->getMemoryModelNames(models);
        // The present model stands when its name yields a number and the CPU has a memory model
        // with that number. It is then neither changed nor added to pairs.
        const bool valid = memoryModelFromName(model, number) && cpu->getMemoryModel(number, check);
        if (!valid && !models.empty()) {
            XCpuMemoryModel first;
            if (cpu->getMemoryModel(models.front(), first) && !first.getName().empty()) {
                // The option takes the first letter of the CPU's first model in upper case, so a
                // model named small gives S. The cast to unsigned char is needed because toupper
                // is undefined for negative values other than EOF, and a plain char can be
                // negative.
                configuration->setOption(
                    tools::COMPILER, "model",
                    std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(first.getName()[0])))));
                pairs.emplace_back(tools::COMPILER, "model");
            }
        }
    }
    return true;
}

// The steps build on each other: the configurations need the template type, their linker values
// and defines need the resolved CPU, and the options of the active configuration come late because
// they are copied from it to the others. A false return undoes nothing, so the project may be left
// partly filled.
bool ProjectComposer::createProject(XIProject* projectIn, const std::string& pathIn, std::string cpuText,
                                    XIProjectParams* paramsIn, bool overwrite) {
    Project* project = dynamic_cast<Project*>(projectIn);
    auto* params = dynamic_cast<ProjectParams*>(paramsIn);
    if (!project || !params || pathIn.empty() || params->type.empty() || params->projectType.empty()) {
        error("Required parameters missing.  Project create aborted.");
        return false;
    }
    CoreRef core;
    // The text the registry passes beside the parameters names the CPU when
    // the CPU registry knows it.
    std::string cpuName = core->getCpuRegistry()->getCpu(cpuText) ? cpuText : std::string();

    if (!applyProjectOptionDefaults(project, params->projectType)) {
        error("Unable to load default configuration information.  Project create aborted.");
        return false;
    }
    project->m_createdBy = getVersionStamp();
    project->m_projectType = params->projectType;

    std::string path = pathIn;
    XuPath::toSlashes(path);
    // A path that brings its own extension keeps it. Trailing dots are removed before the project
    // extension is added, so that the extension does not follow a stray dot.
    const std::string extension = XuPath::extensionOf(XuPath::fileNameOf(path, true, true));
    while (!path.empty() && path.back() == '.') path.pop_back();
    if (extension.empty()) path += XmlProjectPersister::FILE_EXTENSION;
    const std::string current = XuPath::currentDirectory(true);
    // If the current directory is unknown or the path cannot be made absolute, the path is used as
    // given.
    if (!current.empty()) {
        std::string absolute;
        if (XuPath::makeAbsolute(path, current, absolute)) path = absolute;
    }
    XuPath::createDirectories(path);
    if (fileExists(path)) {
        // Without overwrite an existing file ends the creation. With it, running commands go on
        // after a notice, since there is no question to wait for, and otherwise the user is asked;
        // an answer other than No goes on.
        if (!overwrite) {
            projectservices::notice("File \"" + path + "\" already exists.  Project creation aborted.", 2);
            return false;
        }
        if (projectservices::commandsRunning()) {
            projectservices::notice("File \"" + path + "\" already exists.  Overwriting...", 2);
        } else if (projectservices::ask("File \"" + path + "\" already exists.\n\nOverwrite?", XPROMPT_YES_NO,
                                        XPROMPT_ANSWER_YES) == XPROMPT_ANSWER_NO) {
            return false;
        }
    }
    project->setPathName(path);
    project->m_type = params->type;
    project->setCpu(cpuName);

    if (!applyDefaultConfigurations(project, params->projectType)) {
        error("Unable to initialize default configuration information.  Project create aborted.");
        return false;
    }
    // The CPU comes from the first source that has one: the text passed in, the default of the
    // tools INI, then the registry's current CPU. The short-circuit keeps a default that was found
    // from being replaced.
    if (cpuName.empty() && !getDefaultCpuName(cpuName)) core->getCpuRegistry()->getCurrentCpuName(cpuName);
    project->setCpu(cpuName);

    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    XCpuRegistry* cpus = core->getCpuRegistry();
    if (XCpu* cpu = cpus->getCpu(cpuName)) {
        std::vector<int> ids;
        cpu->getMemorySpaceIds(ids);
        for (const std::string& n : names) {
            Configuration* cfg = project->findConfiguration(n);
            for (int id : ids) {
                XCpuMemorySpace space;
                if (!cpu->getMemorySpace(id, space)) continue;
                std::string range = space.getRangeText();
                // A space without a range text gets its default range as two hexadecimal numbers
                // of at least six digits: 0 and 65535 give 000000-00FFFF.
                if (range.empty()) {
                    std::uint32_t lower = 0, upper = 0;
                    space.getDefaultRange(lower, upper);
                    range = XuString::format("%06X-%06X", lower, upper);
                }
                // The name of the memory space serves as the option key. Where the linker options
                // from the templates have no such key, setOption changes nothing and the space is
                // passed over.
                cfg->setOption(tools::LINKER, space.getName(), range);
            }
            if (cpus->getFamilyNumber() == 2) {
                std::string link = cfg->optionText(tools::LINKER, "linkconfig");
                cpu->getDefaultLinkConfig(project->isAssemblyOnly(), link, link);
                cfg->setOption(tools::LINKER, "linkconfig", link);
            }
        }
    }
    for (const std::string& n : names) {
        Configuration* cfg = project->findConfiguration(n);
        if (!cpuName.empty()) convertDefines(cfg, cpuName);
        // Has to follow applyOptionDefaults, which replaces the tool list: the output paths are
        // options in that list, and values set before the fill would be lost.
        cfg->setDefaultOutputPaths(n, project->getName());
    }
    if (Configuration* active = project->getActiveConfiguration()) {
        OptionPairs pairs;
        std::string target;
        getDefaultTargetName(project->m_cpu, target);
        // The result of getDefaultTargetName can be ignored, because target is empty when there is
        // no clear choice, and the option is then cleared. The debug tool below differs: without
        // an INI default its template value stays.
        active->setOption(tools::DEBUGGER, "target", target);
        pairs.emplace_back(tools::DEBUGGER, "target");
        std::string tool;
        if (getDefaultDebugToolName(tool)) {
            active->setOption(tools::DEBUGGER, "debugtool", tool);
            pairs.emplace_back(tools::DEBUGGER, "debugtool");
        }
        if (project->m_type == Project::TYPE_STATIC_LIBRARY) {
            active->setOptionBool(tools::LINKER, "usecrun", false);
            pairs.emplace_back(tools::LINKER, "usecrun");
        }
        if (!convertRevisionOption(active, project->m_cpu, pairs)) return false;
        // The options above were set in the active configuration alone; this hands the keys
        // gathered in pairs on to the other configurations.
        if (!pairs.empty()) project->copyOptionsToConfigurations(active->getName(), pairs);
    }
    applyNorbDefines(project);
    applyTavikDefines(project);
    project->setCpu(project->m_cpu);
    project->setModified(true);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool ProjectComposer::loadProject(XIProject* projectIn, std::string path) {
    Project* project = dynamic_cast<Project*>(projectIn);
    if (!project) return false;
    CoreRef core;
    XIProjectFactory* factory = core->getProjectRegistry()->getProjectFactory();
    if (!factory) {
        error("Unable to acquire required objects [factory].  Project load aborted.");
        return false;
    }
    XuPath::toSlashes(path);
    if (!fileExists(path)) {
        // The path may come without its extension. The project format's own extension is tried
        // first, then those of the factory's persisters, and the first file that exists is taken.
        std::vector<std::string> candidates{path + XmlProjectPersister::FILE_EXTENSION};
        for (const std::string& format : factory->getPersisterNames())
            candidates.push_back(path + factory->getPersister(format)->getFileExtension());
        std::string found;
        for (const std::string& c : candidates)
            if (fileExists(c)) {
                found = c;
                break;
            }
        if (found.empty()) {
            error("Project file does not exist.  Project load failed.");
            return false;
        }
        path = found;
    }
    project->setPathName(path);

    std::unique_ptr<XIProjectPersister> persister(new XmlProjectPersister);
    bool isXml = true;
    // The format is settled by which persister accepts the file in readProjectInfo, not by the
    // extension that matched above.
    if (!persister->readProjectInfo(path)) {
        persister.reset();
        isXml = false;
        for (const std::string& format : factory->getPersisterNames()) {
            XIProjectPersister* candidate = factory->getPersister(format);
            if (candidate->readProjectInfo(path)) {
                // The factory still hands out its own persister, so the unique pointer gets a
                // clone; owning the candidate itself would delete it at the end of this load.
                persister.reset(candidate->clone());
                isXml = dynamic_cast<XmlProjectPersister*>(persister.get()) != nullptr;
                break;
            }
        }
        if (!persister) {
            error("Project file format is unsupported.  Load failed.");
            return false;
        }
        const std::string tail = std::string("The original project file will not be overwritten or modified.");
        if (projectservices::commandsRunning()) {
            projectservices::notice("Project " + path + " was created using a previous version of Velmora.  " +
                                        "It is being converted to the new format.\n" + tail,
                                    1);
        } else if (projectservices::ask(path + "\n\n" +
                                            "This project was created using a previous version of Velmora.  It must "
                                            "be converted to the new format.\n" +
                                            tail + "\n\nDo you want to convert the project?",
                                        XPROMPT_YES_NO, XPROMPT_ANSWER_YES) == XPROMPT_ANSWER_NO) {
            projectservices::notice("Project load aborted by user.", 1);
            return false;
        }
    }
    std::string templateType = optionValueText(OptionValue::ProjectStandard);
    // Just an XML project is asked for its stored template type. A project of another format, or
    // an XML one that stores no type, starts from the standard type.
    if (isXml) {
        const std::string stored = persister->getProjectType(path);
        if (!stored.empty()) templateType = stored;
    }
    if (!applyProjectOptionDefaults(project, templateType)) {
        error("Unable to load default configuration information.  Project load aborted.");
        return false;
    }
    if (!persister->load(project, path)) return false;
    // From here the order matters: the options are first rebuilt on the templates, then the CPU is
    // settled, and the defines follow because they are derived from m_cpu.
    updateConfigurations(project);
    persister.reset();
    convertCpu(project);
    std::string cpu;
    // A CPU name that convertCpu could not replace is kept, so the INI default serves just a
    // project that has no CPU at all.
    if (project->m_cpu.empty() && getDefaultCpuName(cpu)) project->setCpu(cpu);
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    // An empty CPU name adds no CPU define: defineName turns it into empty text, and replaceDefine
    // reports an empty search as done, so nothing is appended.
    for (const std::string& n : names) convertDefines(project->findConfiguration(n), project->m_cpu);
    if (!convertExecutableFormat(project)) {
        error("Unable to adjust configuration values.  Project load failed.");
        return false;
    }
    project->setCpu(project->m_cpu);
    // Read at the end so that it takes in changes flagged during the load, such as an option value
    // that updateConfigurations could not carry over.
    project->m_rebuildRequired = project->isModified();
    return true;
}

// Rebuilds each stored configuration on the current defaults and lays its stored values over them.
// Options that are new in the templates thus appear with their default values.
void ProjectComposer::updateConfigurations(Project* project) {
    applyProjectOptionDefaults(project, project->m_projectType);
    bool changed = false;
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& n : names) {
        Configuration* cfg = project->findConfiguration(n);
        // The copy has to come first, because the assignment below discards the stored tools whose
        // values are still needed.
        const Configuration old(*cfg);
        *cfg->getToolList() = *project->getOptionDefaults()->getToolList();
        for (const auto& tool : old.getToolList()->tools()) {
            Tool* now = cfg->getToolList()->find(tool->getName());
            // A stored tool that the templates no longer have, or values that overrideValues does
            // not fully accept, count as a change and mark the project modified.
            if (!now || !now->getOptions()->overrideValues(*tool->getOptions())) changed = true;
        }
    }
    if (changed) project->setModified(true);
}

// An unsupported CPU does not stop the load: the project goes on with the replacement, or with its
// old name after a warning.
void ProjectComposer::convertCpu(Project* project) {
    if (project->isCpuSupported(std::string())) return;
    const std::string old = project->m_cpu;
    // The old name is the key in the section: an entry abc with the text xyz turns abc into xyz.
    // An empty name is not looked up and leads straight to the warning.
    const std::string replacement = old.empty() ? std::string() : toolsIniString("CPU Conversion", old);
    if (!replacement.empty()) {
        project->setCpu(replacement);
        const std::string text = "This project is configured to use a CPU that is no longer valid.  The CPU value '" +
                                 old + "' has been changed to '" + replacement + "'.";
        if (projectservices::commandsRunning()) projectservices::notice(text, 2);
        else projectservices::showMessage(text, XPROMPT_WARNING);
        return;
    }
    const std::string text =
        "The currently selected CPU does not appear in the list of valid CPUs.\n"
        "Either the CPU selected is obsolete or this project is not compatible with this version of Velmora\n"
        "Please either select another project or configure the appropriate CPU for this project.";
    if (!projectservices::commandsRunning()) projectservices::showMessage(text, XPROMPT_WARNING);
    projectservices::notice(text, 2);
}

// Returns false just when no configuration is active, which makes loadProject fail. A project
// without the exeform option needs no conversion and passes.
bool ProjectComposer::convertExecutableFormat(Project* project) {
    Configuration* active = project->getActiveConfiguration();
    if (!active) return false;
    OptionPairs pairs;
    if (active->hasOption(tools::LINKER, "exeform")) {
        std::vector<std::string> formats, kept;
        XuString::tokenize(active->optionText(tools::LINKER, "exeform"), formats, ",");
        for (const std::string& f : formats)
            if (!XuString::equalsNoCase(f, "Motorola  S - Records") && !XuString::equalsNoCase(f, "SREC"))
                kept.push_back(f);
        // A shorter list shows that a format was dropped; with equal sizes nothing is written and
        // no notice appears. "SREC,ABC" becomes "ABC", while "SREC" alone would leave nothing, so
        // the text of FormatOmf695 takes its place.
        if (kept.size() != formats.size()) {
            std::string value = XuString::join(kept, ",");
            if (value.empty()) value = optionValueText(OptionValue::FormatOmf695);
            active->setOption(tools::LINKER, "exeform", value);
            pairs.emplace_back(tools::LINKER, "exeform");
            projectservices::notice(
                "Motorola S-Records exutable format no longer supported.  Please ensure correct executable format is "
                "configured.",
                2);
        }
    }
    if (!pairs.empty()) project->copyOptionsToConfigurations(active->getName(), pairs);
    return true;
}
