// Build runs: the process records, project and single-file builds, cancel,
// and the deletion of build products.
#include "buildrun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "buildnames.h"
#include "buildsummary.h"
#include "debugdata.h"
#include "fileregistry.h"
#include "files.h"
#include "makefile.h"
#include "option.h"
#include "optionvalues.h"
#include "process.h"
#include "project.h"
#include "projectservices.h"
#include "switches.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xpipedoutput.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

using velmora::platform::ChildProcess;
using velmora::platform::SpawnOptions;

namespace {

// The exit code a cancelled child reports.
constexpr int kCanceledCode = 777;

class ProjectProcessorPipedOutputListener : public IPipedOutputListener {
public:
    void onOutput(const std::string& text) override {
        errorLines.feed(text);
        CoreRef core;
        core->getOutputBroker()->post("Build", text, 1);
    }
    // Read on the pipe's thread only; the summary reads it once the pipe
    // has stopped.
    BuildErrorLines errorLines;
};

// One running child of the build system.
struct ProcessorData {
    ProcessorData(const std::string& path, const std::string& recordName)
        : projectPath(path), name(recordName), output(std::make_unique<PipedOutput>()) {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        guard = std::make_unique<XStateGuard>(states->enterState("building"));
        XuSingleton<XStateRegistry>::release();
        output->setListener(&listener);
    }

    // The summary, once: the counts and whether the child succeeded.
    void finish() {
        int warnings = 0, errors = 0;
        if (output) {
            output->stop(3);
            warnings = output->warningCount();
            errors = output->errorCount();
            output.reset();
        }
        listener.errorLines.finish();
        const bool failed = exitCode != 0 || !childEnded;
        // A project build that did not succeed leaves no image of an earlier
        // state beside its failure, one that a download, a run or a flash
        // tool would take for the sources' (the linker deletes its outputs
        // on its own errors the same way).
        if (canceled || failed)
            for (const std::string& file : outputs) velmora::platform::removeFile(file);
        CoreRef core;
        XOutputBroker* broker = core->getOutputBroker();
        std::string status = "Build succeeded.";
        if (canceled) {
            status = "Build canceled by user.";
        } else {
            errors = summaryErrorCount(errors, listener.errorLines, failed);
            broker->postLine("Build", XuString::format("%i warning(s)", warnings), 1);
            broker->postLine("Build", XuString::format("%i error(s)", errors), 1);
            if (failed) status = "Build failed.";
        }
        broker->postLine("Build", status, 1);
        broker->postLine("Notice", status, 1);
        guard.reset();
    }

    std::string projectPath;
    std::string name;
    ProjectProcessorPipedOutputListener listener;
    std::unique_ptr<PipedOutput> output;
    std::unique_ptr<ChildProcess> child;
    std::unique_ptr<XStateGuard> guard;
    std::atomic<bool> canceled{false};
    int exitCode = 0;
    bool childEnded = false;
    // A project build's outputs (none for a single file's).
    std::vector<std::string> outputs;
};

using Record = std::shared_ptr<ProcessorData>;

// The process-wide list of records, the one owner of every record.
struct ProcessorList {
    std::recursive_mutex mutex;
    std::condition_variable_any changed;
    std::vector<Record> records;
    int threads = 0;  // monitor and web-file threads still running

    ~ProcessorList() {
        // Children still running go with the IDE; their threads are waited
        // for, so none runs on into the end of the process.
        std::unique_lock<std::recursive_mutex> lock(mutex);
        for (const Record& r : records) {
            r->canceled = true;
            if (r->child) r->child->kill();
        }
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return threads == 0; });
    }
};

ProcessorList& processorDataList() {
    static ProcessorList list;
    return list;
}

bool sameName(const std::string& a, const std::string& b) {
    // Configuration names compare ignoring case, file paths exactly.
    if (a.find('/') != std::string::npos || b.find('/') != std::string::npos) return a == b;
    return XuString::equalsNoCase(a, b);
}

Record findRecord(const std::string& projectPath, const std::string& name) {
    ProcessorList& list = processorDataList();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    for (const Record& r : list.records)
        if (r->projectPath == projectPath && sameName(r->name, name)) return r;
    return nullptr;
}

// A new record for the pair; null when one is still listed for it, so that
// no second child runs under a record.
Record makeRecord(const std::string& projectPath, const std::string& name) {
    ProcessorList& list = processorDataList();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    if (findRecord(projectPath, name)) return nullptr;
    Record r = std::make_shared<ProcessorData>(projectPath, name);
    list.records.push_back(r);
    return r;
}

// Takes the record out of the list and prints its summary; a record that
// is no longer listed was retired already.
void retire(const Record& record) {
    ProcessorList& list = processorDataList();
    {
        std::lock_guard<std::recursive_mutex> lock(list.mutex);
        auto it = std::find(list.records.begin(), list.records.end(), record);
        if (it == list.records.end()) return;
        list.records.erase(it);
    }
    record->finish();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    list.changed.notify_all();
}

// Starts a thread of the build over a record; the list counts it until its
// last step.
template <class Body>
bool startThread(Body body) {
    ProcessorList& list = processorDataList();
    {
        std::lock_guard<std::recursive_mutex> lock(list.mutex);
        ++list.threads;
    }
    try {
        std::thread([held = std::optional<Body>(std::move(body))]() mutable {
            (*held)();
            held.reset();  // the record is let go before the count drops
            ProcessorList& l = processorDataList();
            std::lock_guard<std::recursive_mutex> lock(l.mutex);
            --l.threads;
            l.changed.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::recursive_mutex> lock(list.mutex);
        --list.threads;
        return false;
    }
}

// Waits for the record's child and retires the record.
void monitor(const Record& record) {
    if (!record) {
        writeBuildOutput("Unable to monitor build process.");
        return;
    }
    if (record->child && record->child->wait(-1)) {
        const auto& status = record->child->status();
        record->exitCode = record->canceled ? kCanceledCode
                           : status.exited  ? status.code
                                            : 128 + (status.signal ? status.signal : 1);
        record->childEnded = true;
    }
    retire(record);
}

// Starts argv in folder with its output into the record's pipe, and the
// record's monitor. False (the record retired) when either fails.
bool startChild(const Record& record, const std::vector<std::string>& argv, const std::string& folder) {
    const int fd = record->output ? record->output->getWriteHandle() : -1;
    if (fd < 0) {
        writeBuildOutput("Unable to create the output pipe of the build.");
        retire(record);
        return false;
    }
    SpawnOptions options;
    options.argv = argv;
    options.workDir = folder;
    options.input = SpawnOptions::Stream::Null;
    options.outputFd = fd;
    options.errorFd = fd;
    auto child = std::make_unique<ChildProcess>();
    const bool started = child->start(options);
    // The children hold the write end now; the pipe ends when they do.
    record->output->closeWriteHandle();
    if (!started) {
        writeBuildOutput(XuString::format("CreateProcess failed with error code = %d", child->errorNumber()));
        retire(record);
        return false;
    }
    record->child = std::move(child);
    if (!startThread([record] { monitor(record); })) {
        // No child runs unobserved: without its monitor it is ended.
        record->child->kill();
        record->child->wait(-1);
        writeBuildOutput(XuString::format("CreateThread failed with error code = %d", errno));
        retire(record);
        return false;
    }
    return true;
}

bool libEachModule = false;

}  // namespace

void writeBuildOutput(const std::string& text) {
    CoreRef core;
    core->getOutputBroker()->postLine("Build", text, 3);
    core->getOutputBroker()->postLine("Notice", text, 3);
}

bool getLibEachModule() { return libEachModule; }
void setLibEachModule(bool on) { libEachModule = on; }

std::string initBuildSettings(const std::string& projectPath) {
    Project* project = findBuildProject(projectPath);
    if (project && project->getType() == Project::TYPE_STATIC_LIBRARY) {
        XuIniFile ini(getToolsIniFile());
        libEachModule = ini.readInt("Build", "lib_each_module", 0) == 1;
    }
    return projectPath;
}

std::string makeProgram() {
    const std::string own = installFolder(XFOLDER_BIN) + "make";
    return velmora::platform::isRegularFile(own) ? own : std::string("make");
}

bool waitForBuilds(int timeoutMs) {
    ProcessorList& list = processorDataList();
    std::unique_lock<std::recursive_mutex> lock(list.mutex);
    auto idle = [&] { return list.records.empty() && list.threads == 0; };
    if (timeoutMs < 0) {
        list.changed.wait(lock, idle);
        return true;
    }
    return list.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

void copyFixFiles(Project* project, Configuration* cfg) {
    std::string output = cfg->optionText(tools::GENERAL, "outputdir");
    const std::string folder = project->getDirectory(true);
    if (output.empty()) return;
    XuPath::addTrailingSeparator(output);
    std::string absolute;
    if (XuPath::makeAbsolute(output, folder, absolute)) output = absolute;
    if (XuPath::isSameFile(output, folder)) return;
    std::vector<std::string> names;
    XuPath::listFiles(folder, "*.fix", names, false);
    for (const std::string& name : names) {
        std::string bytes;
        if (velmora::platform::readFile(folder + name, bytes)) velmora::platform::writeFileAtomic(output + name, bytes);
    }
}

namespace {

// The project and configuration a build asks for, with the CPU able to
// build; false (and the reason in the build output) otherwise.
bool findBuildConfiguration(const std::string& projectPath, const std::string& configurationName, Project*& project,
                            Configuration*& cfg) {
    project = findBuildProject(projectPath);
    if (!project) {
        writeBuildOutput("Unable to access project. Aborting build.");
        return false;
    }
    if (!project->isCpuSupported(std::string())) {
        writeBuildOutput("The currently selected CPU is not supported. Aborting build.");
        return false;
    }
    cfg = project->findConfiguration(configurationName);
    if (!cfg) {
        writeBuildOutput("Unable to access configuation to build. Aborting build.");
        return false;
    }
    return true;
}

}  // namespace

bool buildProject(const std::string& projectPath, int mode, const std::string& configurationName) {
    Project* project = nullptr;
    Configuration* cfg = nullptr;
    if (!findBuildConfiguration(projectPath, configurationName, project, cfg)) return false;
    if (XuString::equalsNoCase(project->getType(), Project::TYPE_EXECUTABLE)) {
        CoreRef core;
        if (cfg->optionText(tools::DEBUGGER, "target").empty() || !core->getTargetRegistry()->getCurrentTarget()) {
            writeBuildOutput("No target selected for the current configuration. Aborting build.");
            return false;
        }
        if (cfg->optionText(tools::DEBUGGER, "debugtool").empty() || !core->getDebugToolRegistry()->getCurrentTool()) {
            writeBuildOutput("No debug tool selected for the current configuration. Aborting build.");
            return false;
        }
    }
    const std::string path = project->getPathNameForTools(true);
    const std::string cfgName = cfg->getName();
    if (findRecord(path, cfgName)) {
        writeBuildOutput("A build of this configuration is already running. Build aborted.");
        return false;
    }
    Record record = makeRecord(path, cfgName);
    if (!record) {
        writeBuildOutput("Unable to initialize process data.  Aborting build.");
        return false;
    }
    copyFixFiles(project, cfg);
    projectservices::post("Build", "------- " + project->getName() + "  Configuration: " + cfgName + " -------", 1);
    projectservices::notice("Building project " + project->getName() + " (" + cfgName + " configuration)...", 1);

    std::string target = mode == BUILD_ALL ? "buildall" : "build";
    if (mode == BUILD_CHANGED && project->m_rebuildRequired) {
        target = "buildall";
        const std::string text = "Project settings or configuration has changed -- forcing 'Rebuild'.";
        projectservices::post("Build", text, 1);
        projectservices::notice(text, 1);
        project->m_rebuildRequired = false;
    }
    std::string outputFile, workDir, commandFile;
    std::vector<std::string> outputs;
    bool generate = true;
    getBuildOutputFileName(projectPath, outputFile, outputs, workDir, commandFile, generate, cfgName);
    record->outputs = outputs;
    XuPath::createDirectories(outputFile);
    const std::string folder = getOutputDirectory(projectPath, cfgName);
    const std::string makefileName =
        getProjectBaseName(projectPath) + getBuildConfigurationName(projectPath, cfgName) + ".mak";
    if (!writeMakefile(projectPath, folder + makefileName, cfgName)) {
        writeBuildOutput("Unable to create make file. Build aborted.");
        retire(record);
        return false;
    }
    return startChild(record, {makeProgram(), "-s", "-j", "1", "-k", target, "-f", makefileName}, folder);
}

void cancelBuild(const std::string& projectPath, const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    std::string name = configurationName;
    if (name.empty() && project) name = project->getActiveConfigurationName();
    const std::string path = project ? project->getPathNameForTools(true) : projectPath;
    // The configuration's build, else a single-file build of the project.
    Record record = findRecord(path, name);
    if (!record) {
        ProcessorList& list = processorDataList();
        std::lock_guard<std::recursive_mutex> lock(list.mutex);
        for (const Record& r : list.records)
            if (r->projectPath == path) record = r;
    }
    if (!record) return;
    record->canceled = true;
    if (record->child) record->child->kill();  // the monitor retires the record
}

bool buildFile(const std::string& projectPath, const std::string& filePath, const std::string& toolName,
               const std::string& configurationName) {
    Project* project = nullptr;
    Configuration* cfg = nullptr;
    if (!findBuildConfiguration(projectPath, configurationName, project, cfg)) return false;
    const std::string path = project->getPathNameForTools(true);
    if (findRecord(path, filePath)) {
        writeBuildOutput("A build of this file is already running. Build aborted.");
        return false;
    }
    Record record = makeRecord(path, filePath);
    if (!record) {
        writeBuildOutput("Unable to initialize process data.  Aborting build.");
        return false;
    }
    projectservices::notice("Building file " + filePath + "...", 1);
    copyFixFiles(project, cfg);
    const std::string extension = XuString::lowerCopy(XuPath::extensionOf(filePath));
    if (isDraxiFamily() && getFileTypeGroup(FILE_WEB).count(extension)) {
        const std::string projectCopy = projectPath;
        const bool started = startThread([record, projectCopy] {
            // The web converter writes the C file beside the web file; the
            // record then builds that file. Every way out retires it.
            CoreRef core;
            std::string converter;
            core->getCpuRegistry()->getToolFile(4, converter);
            SpawnOptions options;
            options.argv = {installFolder(XFOLDER_BIN) + converter, record->name};
            options.input = SpawnOptions::Stream::Null;
            const int fd = record->output ? record->output->getWriteHandle() : -1;
            if (fd >= 0) options.outputFd = options.errorFd = fd;
            const auto result = velmora::platform::runProcess(options, -1);
            const std::string& web = record->name;
            const std::size_t dot = web.rfind('.');
            const std::string cFile =
                dot == std::string::npos ? web : web.substr(0, dot) + "_" + web.substr(dot + 1) + ".c";
            const bool open = findBuildProject(projectCopy) != nullptr;
            if (result.started && !record->canceled && open && velmora::platform::isRegularFile(cFile)) {
                {
                    ProcessorList& list = processorDataList();
                    std::lock_guard<std::recursive_mutex> lock(list.mutex);
                    record->name = cFile;
                }
                if (runToolOnFile(projectCopy, cFile, tools::COMPILER, std::string())) return;
            }
            retire(record);
        });
        if (!started) {
            writeBuildOutput(XuString::format("CreateThread failed with error code = %d", errno));
            retire(record);
            return false;
        }
        return true;
    }
    const bool started = runToolOnFile(projectPath, filePath, toolName, std::string());
    if (!started) retire(record);
    return started;
}

bool runToolOnFile(const std::string& projectPath, const std::string& filePath, const std::string& toolName,
                   const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    if (!project) {
        writeBuildOutput("Unable to access project to build. Aborting build (impl).");
        return false;
    }
    Configuration* cfg = project->findConfiguration(configurationName);
    if (!cfg) {
        writeBuildOutput("Unable to access configuation to build. Aborting build (impl).");
        return false;
    }
    const std::string path = project->getPathNameForTools(true);
    Record record = findRecord(path, filePath);
    if (!record) record = makeRecord(path, filePath);
    if (!record) {
        writeBuildOutput("Unable to initialize process data.  Aborting build.");
        return false;
    }
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::string text, program;
    if (toolName == tools::COMPILER) {
        text = buildCompilerOptions(projectPath, project, cfg, false);
        cpus->getToolFile(0, program);
    } else if (toolName == tools::ASSEMBLER) {
        text = buildAssemblerOptions(projectPath, project, cfg, false, true);
        cpus->getToolFile(1, program);
    } else {
        writeBuildOutput("Unable to build file. The tool '" + toolName + "' is unknown.");
        retire(record);
        return false;
    }
    std::vector<std::string> argv{installFolder(XFOLDER_BIN) + program};
    for (const std::string& word : splitSwitchText(text)) argv.push_back(word);
    argv.push_back(filePath);
    return startChild(record, argv, getOutputDirectory(projectPath, std::string()));
}

// ---------------------------------------------------------------------------
// Deleting build products

bool deleteObjectFiles(const std::string& projectPath, const std::set<int>& fileTypes,
                       const std::string& configurationName) {
    if (!findBuildProject(projectPath)) return false;
    std::vector<std::string> files;
    if (!getObjectFileList(projectPath, files, fileTypes, configurationName)) return false;
    const std::string folder = getOutputDirectory(projectPath, configurationName);
    for (std::string f : files) {
        XuString::replaceAll(f, "$(WORKDIR)/", folder);
        if (XuFile::exists(f)) velmora::platform::removeFile(f);
    }
    return true;
}

bool cleanObjectFiles(const std::string& projectPath, const std::string& configurationName) {
    return deleteObjectFiles(projectPath, {FILE_OBJECT}, configurationName);
}

bool deleteIntermediateFiles(const std::string& projectPath, const std::string& configurationName) {
    return deleteObjectFiles(projectPath, {}, configurationName);
}

bool deleteOutputFiles(const std::string& projectPath, const std::string& configurationName) {
    Project* project = findBuildProject(projectPath);
    if (!project) return false;
    std::string outputFile, workDir, commandFile;
    std::vector<std::string> outputs;
    bool generate = true;
    if (!getBuildOutputFileName(projectPath, outputFile, outputs, workDir, commandFile, generate, configurationName))
        return false;
    if (getLibEachModule() && project->getType() == Project::TYPE_STATIC_LIBRARY) {
        // The library built per module is the ".lib" file itself.
        velmora::platform::removeFile(outputs.empty() ? outputFile : outputs.front());
        return true;
    }
    for (const std::string& f : outputs) velmora::platform::removeFile(f);
    return !outputs.empty();
}

bool deleteForChangeAction(const std::string& projectPath, int changeAction, const std::string& configurationName) {
    std::set<int> objects;
    switch (changeAction) {
        case CHANGE_REBUILD:
            if (!deleteIntermediateFiles(projectPath, configurationName)) return false;
            deleteOutputFiles(projectPath, configurationName);
            return true;
        case CHANGE_COMPILE:
            objects = {FILE_OBJECT, FILE_C, FILE_CPP};
            if (isDraxiFamily()) objects.insert(FILE_WEB);
            break;
        case CHANGE_ASSEMBLE: objects = {FILE_OBJECT, FILE_ASM}; break;
        case CHANGE_BUILD: break;
        default: return false;
    }
    if (!findBuildProject(projectPath)) return false;
    if (!objects.empty()) deleteObjectFiles(projectPath, objects, configurationName);
    deleteOutputFiles(projectPath, configurationName);
    return true;
}
