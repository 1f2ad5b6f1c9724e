// Rebuild checks before debugging (DebuggerLoading): the questions whether
// an out-of-date executable or a project modified during the session should
// be rebuilt, the rebuild itself (waiting for the build to end) and the check
// of the connected silicon against the project's CPU. While command scripts
// run, questions that are not forced are not put and the caller's preset
// answer stands.
#include <chrono>
#include <mutex>
#include <thread>

#include "breakpointmanager.h"
#include "buildrun.h"
#include "configuration.h"
#include "debugger.h"
#include "debuggerloading.h"
#include "debuginfo.h"
#include "guilistener.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttarget.h"
#include "xupath.h"
#include "xustring.h"

namespace {

Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

bool stateActive(const std::string& name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return active;
}

void post(const std::string& category, const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(category, text, kind);
}

int ask(const std::string& text, int kind, int preset) {
    int answer = preset;
    CoreRef core;
    core->getPromptRouter()->askQuestion(text, kind, &answer, false);
    return answer;
}

std::string loadFileName() {
    Readers* readers = Readers::acquire();
    const std::string name = readers->getLoadFileName();
    Readers::release();
    return name;
}

}  // namespace

int DebuggerLoading::checkExecutableCurrent() {
    if (!broadcastIsMainWindowAvailable()) return -2;
    const std::string name = loadFileName();
    bool rebuilt = false;
    int state = 0;
    for (;;) {
        switch (state) {
            case 0: state = isExecutableOutOfDate(name) ? 2 : 1; break;
            case 1: return XuFile::exists(name) ? 2 : 1;
            case 2:
                if (rebuilt) return 1;
                state = 3;
                break;
            case 3: {
                std::string text = XuString::format("Executable file (%s) is out-of-date.", name.c_str());
                if (stateActive("commands running")) {
                    post("Debugger", text + "  Saving files and rebuilding project...", 1);
                    state = 4;
                    break;
                }
                text += std::string("  The project should be rebuilt.") + "\r\n\r\n" +
                        "If you elect to continue without rebuilding, for the remainder of the current debug session "
                        "the executable and debug information may not correctly correlate to the source windows. "
                        "Also, this prompt will not be displayed for additional debug actions or file modifications "
                        "made during this debug session." +
                        "\r\n\r\n" + "Would you like to rebuild the project?";
                const int answer = ask(text, XPROMPT_YES_NO_CANCEL, XPROMPT_ANSWER_NO);
                if (answer == XPROMPT_ANSWER_YES) {
                    state = 4;
                } else if (answer == XPROMPT_ANSWER_NO) {
                    return XuFile::exists(name) ? 0 : 1;
                } else {
                    return -1;
                }
                break;
            }
            case 4:
                rebuilt = true;
                rebuildProject(false);
                state = 0;
                break;
        }
    }
}

int DebuggerLoading::checkModifiedFiles() {
    if (!broadcastIsMainWindowAvailable()) return -2;
    if (!isExecutableOutOfDate(loadFileName())) return 2;
    const std::string text =
        std::string("Modified project files exist.  The project should be rebuilt.") + "\r\n\r\n" +
        "If you elect to rebuild the project, the current debug session will be restarted." + "\r\n\r\n" +
        "If you do not, for the remainder of the current debug session the executable and debug information will "
        "likely not correctly correlate to the source windows.  Also, this prompt will not be displayed for "
        "additional debug actions or file modifications made during this debug session." +
        "\r\n\r\n" + "Would you like to rebuild the project?";
    int answer = -1;
    {
        CoreRef core;
        core->getPromptRouter()->askQuestion(text, XPROMPT_YES_NO, &answer, false);
    }
    if (answer != XPROMPT_ANSWER_YES) return 3;
    rebuildProject(false);
    return 4;
}

bool DebuggerLoading::prepareRun() {
    if (!m_debugger.sessionActive || m_debugger.staleExecutableAccepted || m_debugger.modifiedFilesAccepted)
        return true;
    switch (checkModifiedFiles()) {
        case 2: return true;
        case 3: m_debugger.modifiedFilesAccepted = true; return true;
        case 4:
            m_debugger.endSession();
            m_debugger.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return m_debugger.sessionActive;
        default: return false;
    }
}

bool DebuggerLoading::rebuildProject(bool rebuildEverything) {
    post("Debugger", "Building project...", 1);
    if (!broadcastSaveAllDocuments()) {
        post("Debugger", "Unable to save project files.  Build aborted", 3);
        post(XOutputBroker::NOTICE, "Unable to save project files.  Build aborted", 3);
        return false;
    }
    Project* project = activeProject();
    if (!project) {
        post("Debugger", "Unable to acquire project for processing.", 3);
        post(XOutputBroker::NOTICE, "Unable to acquire project for processing.", 3);
        return false;
    }
    project->save(false);
    const std::string path = project->getPathNameForTools(true);
    initBuildSettings(path);
    // The build's record holds the state "building" from its start: the
    // session goes on once every build has ended.
    buildProject(path, rebuildEverything ? BUILD_ALL : BUILD_CHANGED, std::string());
    XStateRegistry::waitWhileActive("building");
    m_executableWriteTime = 0;
    post("Debugger", "Please see the 'Build' output window page for build details.", 1);
    return true;
}

bool DebuggerLoading::checkSiliconRevision() {
    Project* project = activeProject();
    Configuration* configuration = project ? project->getActiveConfiguration() : nullptr;
    XDebugTool* tool = getActiveDebugTool();
    XtTarget* target = getActiveTarget();
    if (!configuration || !tool || !target) return false;
    if (tool->isSimulator(true)) return true;

    std::vector<std::string> families;
    target->getListValue(XVAL_CPU_FAMILY_LIST, families);
    if (families.empty()) {
        std::string family;
        target->getStringValue(XVAL_CPU_FAMILY, family);
        families.push_back(family);
    }
    XCpu* cpu = nullptr;
    std::string cpuFamily;
    {
        CoreRef core;
        cpu = core->getCpuRegistry()->getCpu(project->getCpu());
        if (cpu) cpu->getStringValue(XVAL_CPU_FAMILY, cpuFamily);
    }
    if (!cpu) return false;
    bool familyMatches = false;
    for (const std::string& f : families)
        if (XuString::equalsNoCase(f, cpuFamily)) familyMatches = true;
    if (!familyMatches) {
        const std::string text =
            XuString::format("The cpu families configured for the active target (%s) and ", families.front().c_str()) +
            XuString::format("current project (%s) do not match.  Some debugging features ", cpuFamily.c_str()) +
            "may not work properly.";
        return ask(text, XPROMPT_OK_CANCEL, XPROMPT_ANSWER_OK) == XPROMPT_ANSWER_OK;
    }
    uint16_t revision = 0xFFFF;
    if (!m_debugger.readChipRevision(revision) || revision == 0xFFFF) {
        post("Debugger", "Unable to determine revision of connected part.", 2);
        return true;
    }
    const std::string mismatch = std::string("The CPU configured for the active target and the ") +
                                 "current project do not match.  Some debugging features " + "may not work properly.";
    XCpuSiliconRevisions revisions;
    std::string deviceId;
    cpu->getSiliconRevisions(revisions, deviceId);
    if (!deviceId.empty()) {
        if (static_cast<uint16_t>(std::strtoul(deviceId.c_str(), nullptr, 10)) == revision) return true;
        return ask(mismatch, XPROMPT_OK_CANCEL, XPROMPT_ANSWER_OK) == XPROMPT_ANSWER_OK;
    }
    if (revisions.empty()) return true;

    bool checkFlag = false;
    std::string revaa;
    if (cpu->getBoolValue(XVAL_CHECK_ON_DEBUG, checkFlag) && checkFlag &&
        configuration->getOption("Assembler", "revaa", revaa)) {
        int aa = 0;
        for (auto it = revisions.rbegin(); it != revisions.rend(); ++it)
            if (XuString::equalsNoCase(it->second, "AA") || XuString::equalsNoCase(it->second, "A")) {
                aa = it->first;
                break;
            }
        if (aa != 0) {
            const bool on = XuString::toBool(revaa);
            std::string text;
            if (on && revision > aa) {
                text = std::string("The project is configured to build for the AA revision ") +
                       "of the silicon though the connected silicon is a newer " +
                       "revision.  Your code may benefit from additional " + "features available.  " +
                       "Project will be rebuilt appropriately.";
                configuration->setOptionBool("Assembler", "revaa", false);
            } else if (!on && revision == aa) {
                text = std::string("The connected silicon revision (AA) requires that ") +
                       "code be built for that specific revision.  " + "Project will be rebuilt appropriately.";
                configuration->setOptionBool("Assembler", "revaa", true);
            }
            if (!text.empty()) {
                project->setModified(true);
                if (!stateActive("commands running")) {
                    CoreRef core;
                    core->getPromptRouter()->showMessage(text, XPROMPT_WARNING);
                }
                post(XOutputBroker::NOTICE, text, 2);
                rebuildProject(true);
            }
        }
    }
    auto found = revisions.find(revision);
    if (found == revisions.end()) return ask(mismatch, XPROMPT_OK_CANCEL, XPROMPT_ANSWER_OK) == XPROMPT_ANSWER_OK;
    const auto highest = std::prev(revisions.end());
    if (revision >= highest->first || revisions.size() == 1 || XuString::equalsNoCase(found->second, highest->second)) {
        m_debugger.siliconWarningShown = false;
        return true;
    }
    if (!m_debugger.siliconWarningShown) {
        const std::string connected = found->second.empty() ? std::string() : "[" + found->second + "] ";
        const std::string latest = highest->second.empty() ? std::string() : "[" + highest->second + "] ";
        const std::string text =
            XuString::format("The silicon %son the target board is not the latest ", connected.c_str()) +
            XuString::format("revision %ssupported by this release of Velmora.", latest.c_str());
        if (!stateActive("commands running")) {
            CoreRef core;
            core->getPromptRouter()->showMessage(text, XPROMPT_WARNING);
        }
        post(XOutputBroker::NOTICE, text, 2);
        m_debugger.siliconWarningShown = true;
    }
    return true;
}
