// The flash programmer's settings kept in the active project.
#include "flashdataext.h"

#include "configuration.h"
#include "fileregistry.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "xprojectregistry.h"
#include "xuint96.h"
#include "xupath.h"
#include "xustring.h"

namespace {
// Serves the flash programmer's queries from the project model. Each setting call looks up the
// active project through the core's registry, then its active configuration, and reads or writes
// an option of the flash tool there. Nothing is cached, so a call made after a project switch
// reaches the new project. The image files take another path: they are registry entries marked
// with this key, which the list, add and remove calls share.
const char* const kFlashKey = "flash";
}

// The cast gives null when the registry's object is not a Project, so callers test the result
// before using it.
Project* FlashDataExtension::activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

Configuration* FlashDataExtension::activeConfiguration() {
    Project* project = activeProject();
    return project ? project->getActiveConfiguration() : nullptr;
}

bool FlashDataExtension::getBool(const char* key, bool& out) {
    Configuration* cfg = activeConfiguration();
    return cfg && cfg->getOptionBool(tools::FLASH_PROGRAMMER, key, out);
}

bool FlashDataExtension::setBool(const char* key, bool value) {
    Configuration* cfg = activeConfiguration();
    if (!cfg) return false;
    // No null test is needed here: the configuration found above was reached through an active
    // project.
    activeProject()->setModified(true);
    return cfg->setOptionBool(tools::FLASH_PROGRAMMER, key, value);
}

bool FlashDataExtension::getInt(const char* key, std::int32_t& out) {
    Configuration* cfg = activeConfiguration();
    int value = 0;
    // The value goes through a local, so out keeps the caller's default when the option cannot be
    // read.
    if (!cfg || !cfg->getOptionInt(tools::FLASH_PROGRAMMER, key, value)) return false;
    out = value;
    return true;
}

bool FlashDataExtension::getLong(const char* key, std::int32_t& out) {
    Configuration* cfg = activeConfiguration();
    long value = 0;
    if (!cfg || !cfg->getOptionLong(tools::FLASH_PROGRAMMER, key, value)) return false;
    // Where long has 64 bits only the low 32 are kept, so 4294967295 comes out as -1.
    out = static_cast<std::int32_t>(value);
    return true;
}

bool FlashDataExtension::setInt(const char* key, std::int32_t value) {
    Configuration* cfg = activeConfiguration();
    if (!cfg) return false;
    activeProject()->setModified(true);
    return cfg->setOptionInt(tools::FLASH_PROGRAMMER, key, value);
}

bool FlashDataExtension::get96(const char* key, XuInt96& out) {
    Configuration* cfg = activeConfiguration();
    std::string text;
    if (!cfg || !cfg->getOption(tools::FLASH_PROGRAMMER, key, text)) return false;
    out.parseHex(text);
    return true;
}

bool FlashDataExtension::set96(const char* key, const XuInt96& value) {
    Configuration* cfg = activeConfiguration();
    if (!cfg) return false;
    activeProject()->setModified(true);
    // Eight hex digits for each word, highest first, so the text has 24 digits with leading zeros;
    // get96 hands it to parseHex.
    return cfg->setOption(tools::FLASH_PROGRAMMER, key,
                          XuString::format("%08X%08X%08X", value.high(), value.middle(), value.low()));
}

bool FlashDataExtension::getFlashFiles(std::vector<std::string>& out) {
    Project* project = activeProject();
    if (!project) return false;
    project->getFileRegistry()->getFilesByFilterKey(out, kFlashKey);
    return true;
}

bool FlashDataExtension::addFlashFile(const std::string& pathIn, bool force) {
    Project* project = activeProject();
    if (!project) return false;
    std::string path = pathIn;
    // Slashes are converted first because the comparison below is an exact string match.
    XuPath::toSlashes(path);
    project->setModified(true);
    if (!force) {
        std::vector<std::string> present;
        project->getFileRegistry()->getFilesByFilterKey(present, kFlashKey);
        for (const std::string& p : present)
            if (p == path) return true;
    }
    File file(path);
    file.setFilterKey(kFlashKey);
    project->getFileRegistry()->addFile(file, true);
    return true;
}

bool FlashDataExtension::removeFlashFiles() {
    Project* project = activeProject();
    if (!project) return false;
    project->setModified(true);
    // The paths are copied out first, since each removal changes the registry being listed.
    std::vector<std::string> present;
    project->getFileRegistry()->getFilesByFilterKey(present, kFlashKey);
    for (const std::string& p : present) project->getFileRegistry()->removeFile(p);
    return true;
}
