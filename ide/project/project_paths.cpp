// Project: the project file's path and folder in the forms the tools need,
// the three include-path lists, the source search paths and the name checks.
//
// Paths use '/'. A leading '/' marks an absolute path, so only trailing
// separators are trimmed from folder texts; a path's short form is the path
// itself.
#include <algorithm>
#include <cstdlib>

#include "fileregistry.h"
#include "middleware.h"
#include "optionvalues.h"
#include "project.h"
#include "projectservices.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xprojectregistry.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Keeps at least one character, so the root "/" survives while "/a/b//" becomes "/a/b".
std::string trimTrailingSeparators(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

// A sub-folder name of the CPU data: relative, so separators go at both ends.
std::string trimSubFolder(std::string s) {
    XuString::trim(s, "/\\");
    return s;
}

void splitList(const std::string& text, std::vector<std::string>& out) { XuString::tokenize(text, out, ";,"); }

// Makefile form needs a system that takes "$(INCLUDE)" in paths; every
// system this runs on does, but the rule stays with the version test.
bool macroAllowed(bool useMacro) { return useMacro && getWindowsVersion() >= 5; }

}  // namespace

std::string toShortPathName(const std::string& path) { return path; }

std::string Project::getPathNameForTools(bool /*longNames*/) const { return m_pathName; }

// Gives an empty text while the project has no path, which callers test for; otherwise the result
// ends in a separator, so names can be appended directly.
std::string Project::getDirectory(bool /*longNames*/) const {
    if (m_pathName.empty()) return std::string();
    std::string dir = XuPath::directoryOf(m_pathName);
    return XuPath::addTrailingSeparator(dir);
}

// Turns raw folder entries into one list joined by ';' in which the first of equal entries wins. A
// relative entry is read from the project folder even when base is another folder, and is then
// rewritten relative to base.
std::string Project::resolveIncludePaths(const std::vector<std::string>& list, const std::string& baseIn,
                                         bool useMacroIn, bool longNames) const {
    const std::string includeFolder = installFolder(XFOLDER_INCLUDE);
    std::string base = baseIn.empty() ? getDirectory(false) : baseIn;
    XuPath::addTrailingSeparator(base);
    const bool useMacro = macroAllowed(useMacroIn);
    const std::string projectDir = getDirectory(false);

    std::vector<std::string> taken;
    std::string result;
    for (const std::string& raw : list) {
        if (raw.empty()) continue;
        std::string entry = XuString::trimmed(raw, " ");
        XuPath::toSlashes(entry);
        XuPath::addTrailingSeparator(entry);
        // An entry that opens with '$' starts with a macro, which is not resolved here, so it is
        // passed on with only its separators and outer spaces tidied.
        if (entry[0] != '$') {
            std::string absolute;
            if (!projectDir.empty() && XuPath::makeAbsolute(entry, projectDir, absolute, longNames)) entry = absolute;
            if (useMacro && XuPath::isWithin(entry, includeFolder)) {
                std::string relative = XuPath::makeRelative(entry, includeFolder, longNames);
                // With "/opt/include/" as the include folder, "/opt/include/std/" may come back as
                // "./std/"; it is cut to "std/" and leaves the loop as "$(INCLUDE)/std". A result
                // that is still absolute cannot follow the macro and is used alone.
                if (relative.rfind("./", 0) == 0) relative.erase(0, 2);
                entry = XuPath::isAbsolute(relative) ? relative : INCLUDE_MACRO + relative;
            } else if (!base.empty()) {
                entry = XuPath::makeRelativeChecked(entry, base, longNames);
            }
        }
        entry = trimTrailingSeparators(entry);
        // Compared after normalising, so "inc" and "inc/" count as one folder; the comparison is
        // exact in case.
        if (entry.empty() || std::find(taken.begin(), taken.end(), entry) != taken.end()) continue;
        taken.push_back(entry);
        if (!result.empty()) result += ";";
        result += entry;
    }
    return result;
}

// Gathers the raw entries, resolves them together, then puts the project folder in front when the
// output goes elsewhere. Without a configuration argument the active one is used; without either,
// the options, the middleware and the output folder are skipped.
std::string Project::includePath(const Configuration* cfgIn, bool useMacroIn, std::string base, const char* tool,
                                 const char* key, bool standard, bool assembler) {
    const bool useMacro = macroAllowed(useMacroIn);
    if (base.empty()) base = getDirectory(false);
    XuPath::addTrailingSeparator(base);
    const Configuration* cfg = cfgIn ? cfgIn : getActiveConfiguration();

    std::vector<std::string> list;
    std::string optionText;
    if (cfg) {
        optionText = cfg->optionText(tool, key);
        splitList(optionText, list);
    }
    if (standard) {
        const std::string includeDir = useMacro ? std::string(INCLUDE_MACRO) : installFolder(XFOLDER_INCLUDE);
        const char* variable = std::getenv(includePathVariableName().c_str());
        // The environment variable replaces the CPU's own sub-folders. A variable that is set but
        // empty still counts as set, and then neither they nor the include folder are added.
        if (variable != nullptr) {
            splitList(variable, list);
        } else {
            CoreRef core;
            std::vector<std::string> subs;
            if (XCpu* cpu = core->getCpuRegistry()->getCurrentCpu())
                cpu->getListValue(XVAL_RTL_INCLUDE_SUB_PATHS, subs);
            for (const std::string& sub : subs) {
                const std::string entry = trimSubFolder(sub);
                // A sub-folder "." means the include folder itself; "std" gives "$(INCLUDE)/std"
                // in makefile form.
                list.push_back(entry == "." ? trimTrailingSeparators(includeDir) : includeDir + entry);
            }
            if (list.empty()) list.push_back(trimTrailingSeparators(includeDir));
        }
        if (cfg && isNorbInstalled() && isNorbAvailableForCpu(m_cpu)) {
            NorbData* norb = norbData();
            // The data object is shared, so CPU and configuration are set afresh before isUsable
            // is asked; otherwise the answer could belong to another project.
            norb->setCpu(m_cpu);
            norb->readConfiguration(cfg);
            if (norb->isUsable()) {
                std::vector<std::string> folders;
                norb->getIncludePaths(folders);
                // Compiler lists take the macro even when makefile form is off, and
                // resolveIncludePaths then leaves it unexpanded; assembler lists take the form
                // chosen for includeDir above.
                for (const std::string& f : folders)
                    list.push_back(XuString::trimmed(
                        trimTrailingSeparators((assembler ? includeDir : std::string(INCLUDE_MACRO)) + f), " "));
            }
        }
        if (cfg && isTavikInstalled()) {
            TavikData* tavik = tavikData();
            tavik->setCpu(m_cpu);
            tavik->readConfiguration(cfg);
            if (isTavikAvailableForCpu(m_cpu) && tavik->isEnabled()) {
                std::vector<std::string> folders;
                tavik->getIncludePaths(folders);
                for (const std::string& f : folders) list.push_back(XuString::trimmed(trimTrailingSeparators(f), " "));
            }
        }
    }
    std::string resolved = resolveIncludePaths(list, base, useMacro, true);
    if (cfg) {
        std::string outputDir = cfg->optionText(tools::GENERAL, "outputdir");
        const std::string projectDir = getDirectory(false);
        if (!outputDir.empty() && !projectDir.empty()) {
            std::string absolute;
            if (XuPath::makeAbsolute(XuPath::addTrailingSeparator(outputDir), projectDir, absolute))
                outputDir = absolute;
            if (!XuPath::isSameFile(projectDir, outputDir)) {
                // With the project in "/w/" and the output in "/w/Debug/" this gives "..", so a
                // resolved list "inc" becomes "..;inc", with the way back to the project folder
                // searched first.
                std::string up = trimTrailingSeparators(XuPath::makeRelative(projectDir, outputDir));
                if (!up.empty()) resolved = up + ";" + resolved;
            }
        }
    }
    if (!standard && resolved.empty()) return optionText;
    return resolved;
}

std::string Project::getStdIncludePath(const Configuration* cfg, bool useMacro, const std::string& base) {
    return includePath(cfg, useMacro, base, tools::COMPILER, "stdinc", true, false);
}

// Passes false for standard, so the environment variable, the CPU's sub-folders and the middleware
// folders are left out.
std::string Project::getUserIncludePath(const Configuration* cfg, bool useMacro, const std::string& base) {
    return includePath(cfg, useMacro, base, tools::COMPILER, "usrinc", false, false);
}

std::string Project::getAsmIncludePath(const Configuration* cfg, bool useMacro, const std::string& base) {
    return includePath(cfg, useMacro, base, tools::ASSEMBLER, "include", true, true);
}

// Replaces the list's content and returns its size; without a current CPU the list stays empty. A
// sub-folder "/rtl/" is trimmed to "rtl" and added as the base folder followed by "rtl/".
int getStandardSourceSearchPaths(std::vector<std::string>& list) {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    const std::string base = installFolder(cpus->getFamilyNumber() == 1 ? XFOLDER_BASE : XFOLDER_SRC);
    list.clear();
    if (XCpu* cpu = cpus->getCurrentCpu()) {
        std::vector<std::string> subs;
        cpu->getListValue(XVAL_RTL_SOURCE_SUB_PATHS, subs);
        for (const std::string& sub : subs) list.push_back(base + trimSubFolder(sub) + "/");
    }
    return static_cast<int>(list.size());
}

int Project::getLibrarySourceSearchPaths(std::vector<std::string>& list) {
    list.clear();
    if (!m_norbAvailable) return 0;
    NorbData* norb = norbData();
    norb->setCpu(m_cpu);
    const Configuration* cfg = nullptr;
    {
        CoreRef core;
        XProjectRegistry* projects = core->getProjectRegistry();
        // The configuration comes from the registry's active project, which need not be this one,
        // while the CPU stays this project's. The cast gives null when there is no such project,
        // and cfg then stays null.
        if (auto* active = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())))
            cfg = active->getActiveConfiguration();
    }
    norb->readConfiguration(cfg);
    if (norb->isUsable()) norb->getSourceFolders(list);
    return static_cast<int>(list.size());
}

// Only the part after the last separator is tested: "/a+b/demo" passes, while "/a/de,mo" does not.
bool isValidProjectName(const std::string& name) {
    const std::size_t sep = name.find_last_of("/\\");
    const std::string last = sep == std::string::npos ? name : name.substr(sep + 1);
    return last.find_first_of(Project::INVALID_NAME_CHARACTERS) == std::string::npos;
}

// An empty path and a file without a project extension pass unchecked; for the rest only the file
// name is searched, not its folders.
bool isValidProjectFilePath(const std::string& path) {
    if (path.empty()) return true;
    if (!isProjectFileExtension(XuPath::extensionOf(path))) return true;
    return XuPath::fileNameOf(path, true, true).find_first_of(Project::INVALID_NAME_CHARACTERS) == std::string::npos;
}
