// The XML project file: probe, load and save.
#include "xmlpersister.h"

#include <cstdio>
#include <fstream>

#include "composer.h"
#include "debugdata.h"
#include "files.h"
#include "fileregistry.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "projectxml.h"
#include "relatedfile.h"
#include "versionstamp.h"
#include "xpromptrouter.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"
#include "xversioninfo.h"

// Probes, loads and saves the XML project file. Loading checks the root tag and its stamps first,
// then hands each child element to the model object that reads it, and only then makes the backup,
// selects the active configuration and runs the upgrades. Those last steps need the configurations
// in place. Saving builds the whole document in memory before it touches the disk, and stamps it
// with this program's version, so the next load needs no era conversion.
const char* const XmlProjectPersister::FILE_EXTENSION = ".velmoraproj";
const char* const XmlProjectPersister::BACKUP_EXTENSION = ".velmorabak";

namespace {

// Stands in for an empty "created-by". It is a bare build number, the older form of stamp.
const char* const kDefaultStamp = "04010101";
const char* const kLeadLine = "The project file being loaded contains data from a previous version of Velmora.\n";

void error(const std::string& text) { projectservices::notice(text, 3); }

bool opens(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    // On some platforms fopen succeeds on a folder, so the file kind is checked as well.
    return velmora::platform::isRegularFile(path);
}

}  // namespace

// A cheap probe: only the first 2048 bytes are read, so the root tag must end within them. The
// four attributes need only be present; their values, and the rest of the file, are left for load
// to judge.
bool XmlProjectPersister::readProjectInfo(const std::string& pathIn) {
    std::string path = pathIn;
    if (!opens(path)) path += FILE_EXTENSION;
    std::ifstream in(path, std::ios::binary);
    if (!in || !velmora::platform::isRegularFile(path)) return false;
    std::string head(2048, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early; cutting to the count read keeps the
    // padding zeros out of the parse.
    head.resize(static_cast<std::size_t>(in.gcount()));
    projectxml::Element root;
    if (!projectxml::openTag(head, root) || root.name != "project") return false;
    return root.has("type") && root.has("configuration") && root.has("created-by") && root.has("modified-by");
}

// An empty answer means the file could not be read as XML or has no root. A root without the
// attribute answers the composer's default type instead.
std::string XmlProjectPersister::getProjectType(const std::string& path) {
    XuXml document;
    if (document.load(path) != 0) return std::string();
    XuXmlElement root = document.getRoot();
    if (root.isNull()) return std::string();
    std::string type = root.getAttribute("project-type");
    if (type.empty()) {
        ProjectComposer composer;
        composer.getDefaultType(type);
    }
    return type;
}

// Fields are assigned as they are checked, so a false answer can leave the project partly filled.
bool XmlProjectPersister::load(XIProject* projectIn, const std::string& path) {
    Project* project = dynamic_cast<Project*>(projectIn);
    if (!project) return false;
    // When the path opens as given, the project's path name is not set here, yet the read below
    // uses that name; the caller must have set it to the same file. Only the variant with the
    // extension added is stored.
    if (!opens(path)) {
        if (!opens(path + FILE_EXTENSION)) {
            error("Unable to open project file '" + path + "'.  Project load aborted.");
            return false;
        }
        project->setPathName(path + FILE_EXTENSION);
    }
    std::string text;
    if (!velmora::platform::readFile(project->getPathName(), text)) return false;

    projectxml::Element root;
    if (!projectxml::openTag(text, root) || root.name != "project") {
        error("File '" + path + "' does not represent a valid project.  Project load aborted.");
        return false;
    }
    std::string value;
    if (!root.attribute("type", value)) {
        error("Required attribute 'type' missing.  Project load aborted.");
        return false;
    }
    project->m_type = value;
    if (root.attribute("project-type", value)) {
        project->m_projectType = value;
    } else {
        ProjectComposer composer;
        composer.getDefaultType(project->m_projectType);
    }
    std::string activeName, createdBy, modifiedBy;
    if (!root.attribute("configuration", activeName)) {
        error("Required attribute 'configuration' missing.  Project load aborted.");
        return false;
    }
    if (!root.attribute("created-by", createdBy)) {
        error("Required attribute 'created-by' missing.  Project load aborted.");
        return false;
    }
    // An empty "created-by" gets a default, but an empty "modified-by" ends the load, because that
    // stamp chooses all the conversions below.
    if (createdBy.empty()) createdBy = kDefaultStamp;
    project->m_createdBy = createdBy;
    if (!root.attribute("modified-by", modifiedBy)) {
        error("Required attribute 'modified-by' missing.  Project load aborted.");
        return false;
    }
    if (modifiedBy.empty()) {
        error("Required attribute 'modified-by' contains invalid data.  Project load aborted.");
        return false;
    }

    // Against "d:5.3.0:23020901", a stamp with version 5.4.0 gives {1, 1}: the user is warned and
    // the load goes on. A bare build number gives {-1, 0} with kind 'b' and is accepted; a
    // readable stamp of kind 'a' gives {-1, 0} too and is refused.
    const auto [result, level] = compareVersionStamp(modifiedBy);
    if (result == 1)
        projectservices::notice("Project file '" + project->getPathName() +
                                    "' was last modified by a newer version of the Velmora IDE than this one "
                                    "and may not be fully supported.",
                                2);
    if (result == -1 && level == 0 && getVersionStampKind(modifiedBy) < 'b') {
        error("Project file '" + project->getPathName() + "' is no longer supported. Project load aborted.");
        return false;
    }
    const bool era49 = isProjectVersion4_9(modifiedBy);
    if (era49) {
        // Asked before any child element is read, because readConfigurations may already write
        // files into the conv folder for a 4.9 project. Cancelling here leaves the disk untouched.
        const int answer = projectservices::ask("The project file '" + project->getPathName() + "' " +
                                                    "is from an older version of Velmora.\nThis file will be "
                                                    "converted to work with this version of Velmora.",
                                                XPROMPT_OK_CANCEL, XPROMPT_ANSWER_OK);
        if (answer == XPROMPT_ANSWER_CANCEL) return false;
    }

    projectxml::Element element;
    // The earlier openTag took only the root's attributes; this call also finds the child
    // elements, which point into the text.
    if (!projectxml::open(text, "project", element) || element.children.empty()) {
        error("Required project data missing. Project load aborted.");
        return false;
    }
    std::string projectTarget;
    bool haveTarget = false;
    for (const XuXmlTextEntry& c : element.children) {
        if (projectxml::isText(c)) continue;
        const std::string child = projectxml::child(text, c);
        if (XuString::equalsNoCase(c.name, "cpu")) {
            projectxml::Element cpu;
            projectxml::open(child, std::string(), cpu);
            const std::string name = projectxml::content(child, cpu);
            if (!name.empty()) {
                project->m_cpu = name;
                project->setCpu(name);
            }
            project->setModified(false);
        } else if (XuString::equalsNoCase(c.name, "target")) {
            char kind = 0;
            std::string version, build;
            // The project-wide target is only remembered here. A file whose build equals 04100503
            // skips it, and its configurations keep the targets they hold themselves.
            if (parseVersionStamp(modifiedBy, kind, version, build) && compareVersions(build, "04100503") != 0) {
                projectxml::Element t;
                projectxml::open(child, std::string(), t);
                projectTarget = projectxml::content(child, t);
                haveTarget = true;
            }
        } else if (XuString::equalsNoCase(c.name, "files")) {
            if (!project->getFileRegistry()->readXml(child, modifiedBy, createdBy)) {
                error("Unable to load file information.  Project load aborted.");
                return false;
            }
            if (era49) {
                // For a 4.9 file the type is worked out from its files and replaces the one set
                // from the root. An empty registry, or one valid, non-external ".c" file in any
                // letter case, makes it standard; a project with only "main.asm" becomes assembly
                // only. readConfigurations looks at this type, so the result counts there only
                // when the files element comes first, as buildDocument writes it.
                bool standard = project->getFileRegistry()->getFileCount() == 0;
                for (const std::string& path : project->getFileRegistry()->getFileList()) {
                    File f = project->getFileRegistry()->getFile(path);
                    if (f.checkValid() && !f.isExternal() && XuString::equalsNoCase(XuPath::extensionOf(path), ".c"))
                        standard = true;
                }
                project->m_projectType =
                    optionValueText(standard ? OptionValue::ProjectStandard : OptionValue::ProjectAssemblyOnly);
            }
        } else if (XuString::equalsNoCase(c.name, "related_files")) {
            if (!project->getRelatedFiles()->readXml(child, modifiedBy, createdBy)) {
                error("Unable to load file information.  Project load aborted.");
                return false;
            }
        } else if (XuString::equalsNoCase(c.name, "configurations")) {
            if (!readConfigurations(project, child, modifiedBy, createdBy)) {
                error("Unable to load configuration information.  Project load aborted.");
                return false;
            }
        } else if (XuString::equalsNoCase(c.name, "watch-elements")) {
            if (!project->getWatchElementList()->readXml(child, modifiedBy, createdBy)) {
                error("Unable to load watch information.  Project load aborted.");
                return false;
            }
        } else if (XuString::equalsNoCase(c.name, "breakpoints")) {
            if (!project->getBreakpointList()->readXml(child, modifiedBy, createdBy)) {
                error("Unable to load breakpoint information.  Project load aborted.");
                return false;
            }
        } else if (XuString::equalsNoCase(c.name, "ice-events")) {
            IceEventListRef events;
            // Without an event list the element is passed over and the load still succeeds.
            if (events && !events->readXml(child, modifiedBy, createdBy)) {
                error("Unable to load event information.  Project load aborted.");
                return false;
            }
        }
    }

    // Waits until the loop has ended: readConfigurations clears and refills the list, so a target
    // set while the children were being read could be lost. It overrides the target of each
    // configuration.
    if (haveTarget) {
        std::vector<std::string> names;
        project->getConfigurations()->getNames(names);
        for (const std::string& name : names)
            if (Configuration* cfg = project->getConfigurations()->find(name))
                cfg->setOption(tools::DEBUGGER, "target", projectTarget);
    }

    if (era49 || isProjectVersion4_11(modifiedBy)) {
        // A 4.9 user has already had the chance to cancel at the conversion question, so only the
        // 4.10 and 4.11 eras are offered it here. The file on disk is still the old one at this
        // point, which is what the backup has to copy.
        if (!backupExchange(project, !era49)) return false;
        project->setActiveConfiguration(activeName);
        project->setModified(true);
    } else {
        project->setActiveConfiguration(activeName);
        // Clears marks set while the children were read. Only what upgradeLoadedProject changes
        // afterwards can mark a current project as modified.
        project->setModified(false);
    }
    // Runs last because it works on the finished configuration list and the CPU read above, and
    // because its modified marks must not be cleared again.
    upgradeLoadedProject(modifiedBy, project);
    return true;
}

// False means the user cancelled, and nothing else does: a copy that fails is reported, but the
// load continues.
bool XmlProjectPersister::backupExchange(Project* project, bool withCancel) {
    const std::string proposed = XuPath::fileNameOf(project->getPathName(), true, false) + BACKUP_EXTENSION;
    std::string backup = project->getDirectory(true) + proposed;
    const int kind = withCancel ? XPROMPT_YES_NO_CANCEL : XPROMPT_YES_NO;
    const int answer =
        projectservices::ask(std::string(kLeadLine) + "The existing project file will be copied to a file named \"" +
                                 proposed + "\"\nIs this file ok for the backup?",
                             kind, XPROMPT_ANSWER_YES);
    bool cancelled = answer == XPROMPT_ANSWER_CANCEL;
    // After "No" the user picks another file. Dismissing that dialog, or giving no name, cancels
    // the load if cancelling is allowed; otherwise the proposed name beside the project file is
    // used after all.
    if (answer == XPROMPT_ANSWER_NO) {
        CoreRef core;
        std::string chosen;
        bool canceled = false;
        XPromptFileFilters none;
        const bool taken = core->getPromptRouter()->promptFileName("Backup file for existing project", false, true,
                                                                   none, chosen, canceled);
        if (taken && !canceled && !chosen.empty()) backup = chosen;
        else if (withCancel) cancelled = true;
    }
    if (cancelled && withCancel) {
        projectservices::notice(std::string(kLeadLine) + "Project creation was cancelled by user.", 1);
        return false;
    }
    std::string old;
    const bool copied =
        velmora::platform::readFile(project->getPathName(), old) && velmora::platform::writeFileAtomic(backup, old);
    if (copied)
        projectservices::notice(std::string(kLeadLine) + "The existing file has been renamed to " +
                                    XuPath::fileNameOf(backup, true, true) +
                                    ".  The current project data has been updated.",
                                1);
    else projectservices::notice(std::string(kLeadLine) + "Could not create backup for existing data file.", 3);
    return true;
}

// Replaces what the caller's string held and then appends section by section, so after a false
// answer the string holds an unfinished document. "created-by" is carried over from the project,
// while "modified-by" is always this program's stamp.
bool XmlProjectPersister::buildDocument(Project* project, std::string& out) {
    using projectxml::encodeAttribute;
    out = "<project type=\"" + encodeAttribute(project->m_type) + "\" project-type=\"" +
          encodeAttribute(project->m_projectType) + "\" configuration=\"" +
          encodeAttribute(project->getActiveConfigurationName()) + "\" created-by=\"" +
          encodeAttribute(project->m_createdBy) + "\" modified-by=\"" + encodeAttribute(getVersionStamp()) +
          "\" Velmora=\"" + encodeAttribute(VersionInfo::getVersionText("Velmora")) + "\">\n";
    out += "<cpu>" + projectxml::encodeText(project->m_cpu) + "</cpu>\n\n";

    // The sections append to this buffer, so it is emptied between them; the file registry and the
    // related files share one filling. Text reaches the document only once its section has
    // succeeded.
    std::string work;
    out += "<!-- file information -->\n";
    if (!project->getFileRegistry()->writeXml(work) || !project->getRelatedFiles()->writeXml(work)) {
        error("Unable to access file information.  Project save aborted.");
        return false;
    }
    out += work + "\n";
    work.clear();
    out += "<!-- configuration information -->\n";
    if (!project->getConfigurations()->writeXml(work)) {
        error("Unable to access configuration information.  Project save aborted.");
        return false;
    }
    out += work + "\n";
    work.clear();
    out += "<!-- watch information -->\n";
    if (!project->getWatchElementList()->writeXml(work)) {
        error("Unable to access watch information.  Project save aborted.");
        return false;
    }
    out += work + "\n";
    work.clear();
    out += "<!-- breakpoint information -->\n";
    if (!project->getBreakpointList()->writeXml(work)) {
        error("Unable to access breakpoint information.  Project save aborted.");
        return false;
    }
    out += work;
    // Event information is optional: a missing list or a failed write just leaves the section out,
    // where the sections above abort the save.
    if (isIceSupported(true)) {
        IceEventListRef events;
        work.clear();
        if (events && events->writeXml(work)) out += "\n<!-- ice event information -->\n" + work;
    }
    out += "\n</project>";
    return true;
}

// Writes to the project's own path name; the path argument is not used. An error in any section
// returns before the file is opened, and the modified mark is left as it was.
bool XmlProjectPersister::save(XIProject* projectIn, const std::string&) {
    Project* project = dynamic_cast<Project*>(projectIn);
    if (!project) return false;
    std::string document;
    if (!buildDocument(project, document)) return false;
    std::string reason;
    if (!velmora::platform::writeFileAtomic(project->getPathName(), document, &reason)) {
        error("Unable to open project file '" + project->getPathName() + "' for writing.");
        return false;
    }
    return true;
}

// Gives the configuration the project's default tools and options, then lays its own earlier
// values over them, so options the file never mentioned end up with defaults. The copy must be
// taken before the assignment, which replaces the tool list. A tool the defaults lack, or values
// that do not all carry over, mark the project as modified. Afterwards hasOption can no longer
// tell a stored option from a default one.
bool XmlProjectPersister::mergeOptionDefaults(Configuration* configuration, Project* project) {
    const Configuration old(*configuration);
    *configuration->getToolList() = *project->getOptionDefaults()->getToolList();
    for (const auto& tool : old.getToolList()->tools()) {
        Tool* now = configuration->getToolList()->find(tool->getName());
        if (!now || !now->getOptions()->overrideValues(*tool->getOptions())) project->setModified(true);
    }
    return true;
}
