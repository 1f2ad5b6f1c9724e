// Version texts and the collection of the tools' versions.
#include "xversioninfo.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "dynlib.h"
#include "process.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xuinifile.h"
#include "xupath.h"

// Builds the product and IDE version texts and gathers the tools' versions over one output
// channel. collectToolVersions sends the IDE line, lets the tools print straight into the channel,
// then sends make's first line and the library banners. Text that arrives reaches
// VersionPipedOutputListener on the reader thread, which passes it to the caller's listener and
// sets m_event. A step that expects output resets m_event before producing it and then waits up to
// kStepWaitMs, which keeps the components' output in sequence.
const char* const VersionInfo::IDE_VERSION = "5.3.0";
const char* const VersionInfo::IDE_BUILD = "23020901";

namespace {

using velmora::platform::ChildProcess;
using velmora::platform::DynamicLibrary;
using velmora::platform::runProcess;
using velmora::platform::RunResult;
using velmora::platform::SpawnOptions;

using GetVersionString = int (*)(char**);

}  // namespace

// The order matters: the caller has the text before the collector is woken, and the next component
// starts at least 10 ms later.
void VersionPipedOutputListener::onOutput(const std::string& text) {
    if (m_listener) m_listener->onOutput(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_owner->signal();
}

VersionInfo::VersionInfo() = default;

VersionInfo::~VersionInfo() {
    // The channel first: its reader may still be handing text to the
    // version listener.
    m_channel.reset();
    m_listener.reset();
}

// With version "5.3" and build "12" the result is name + " - " + target + " 5.3 (Build 12)". The
// build number is looked up only after a version number was read, so a build alone adds nothing.
std::string VersionInfo::getVersionText(const std::string& name) {
    std::string text = name + " - " + TargetConf::displayTarget();
    const XuIniFile file(installFolder(XFOLDER_BIN, false) + "velmora.version");
    std::string version, build;
    if (file.readString("Version Info", "version_number", "", version)) {
        text += " " + version;
        if (file.readString("Version Info", "build_number", "", build)) text += " (Build " + build + ")";
    }
    return text;
}

std::string VersionInfo::getIdeVersionLine() {
    return std::string("Tarvane IDE version ") + IDE_VERSION + " (" + IDE_BUILD + ")";
}

// write may take only part of the text, so the loop goes on from done; an interrupted call is
// repeated. Empty text writes nothing and counts as success.
bool VersionInfo::writeToChannel(const std::string& text) {
    const int fd = m_channel->getWriteHandle();
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void VersionInfo::runTool(const std::string& folder, const std::string& program, const std::string& option) {
    // Tool names come from the installation's data files: a name that could
    // reach outside the programs folder is not run.
    if (!DynamicLibrary::isPlainName(program)) return;
    const int fd = m_channel->getWriteHandle();
    SpawnOptions options;
    options.argv = {folder + program, option};
    options.input = SpawnOptions::Stream::Null;  // the tool sees end of input
    options.outputFd = fd;
    options.errorFd = fd;
    auto child = std::make_unique<ChildProcess>();
    // Reset before the start: a quick tool could otherwise print and signal first, and the reset
    // would wipe that out, leaving the wait to run its full time.
    m_event.reset();
    if (!child->start(options)) return;  // nothing will print: no wait
    // The wait ends at the first piece of output, while the tool may still be printing, so the
    // process object has to outlive this call.
    m_children.push_back(std::move(child));
    m_event.wait(kStepWaitMs);
}

void VersionInfo::runMakeVersion(const std::string& path) {
    SpawnOptions options;
    options.argv = {path, "--version"};
    options.input = SpawnOptions::Stream::Null;
    const RunResult result = runProcess(options, kStepWaitMs);
    if (!result.started) return;
    // Standard error counts only when standard output is empty. Without a newline find gives npos,
    // and substr then takes the whole text.
    const std::string& text = result.output.empty() ? result.errors : result.output;
    const std::size_t end = text.find('\n');
    const std::string line = text.substr(0, end);
    if (line.empty()) return;
    m_event.reset();
    if (writeToChannel(line + "\n")) m_event.wait(kStepWaitMs);
}

void VersionInfo::collectLibraryBanners(const std::string& folder) {
    std::vector<std::string> names;
    const XuIniFile tools(getToolsIniFile());
    for (const char* section : {"Tools", "Simulator"}) {
        std::vector<std::string> keys;
        tools.getKeyNames(section, keys);
        for (const std::string& key : keys) {
            std::string value;
            if (tools.readString(section, key, "", value)) names.push_back(value);
        }
    }
    for (const std::string& name : names) {
        DynamicLibrary library;
        // openInFolder refuses names with a path separator or "..".
        if (!library.openInFolder(folder, name)) continue;
        auto getVersion = library.function<GetVersionString>("tGetVersionString");
        if (getVersion == nullptr) continue;
        // The library gets the address of a pointer to this buffer to write its banner through; a
        // result of 0 skips it. strnlen bounds the read to 512 bytes even if no NUL was written.
        char buffer[512] = {};
        char* text = buffer;
        if (getVersion(&text) == 0) continue;
        m_event.reset();
        if (writeToChannel(std::string(buffer, ::strnlen(buffer, sizeof buffer)))) m_event.wait(kStepWaitMs);
    }
}

bool VersionInfo::collectToolVersions(IPipedOutputListener* listener) {
    if (listener == nullptr) return false;
    // Listener and channel are made once and reused by later calls; setListener then redirects the
    // output to the new caller.
    if (!m_listener) m_listener = std::make_unique<VersionPipedOutputListener>(this, listener);
    m_listener->setListener(listener);
    if (!m_channel) {
        m_channel = std::make_unique<PipedOutput>();
        m_channel->setListener(m_listener.get());
    }
    if (m_channel->getWriteHandle() < 0) return false;

    // The event is created set, so without this reset the first wait would return at once.
    m_event.reset();
    if (writeToChannel(getIdeVersionLine())) m_event.wait(kStepWaitMs);

    XCoreConfig* config = XCoreConfig::acquire();
    std::string folder = XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY);
    XuPath::addTrailingSeparator(folder);
    std::vector<std::string> programs;
    try {
        XCpuRegistry* cpus = config->getCpuRegistry();
        for (int tool : {kToolAssembler, kToolCompiler, kToolLinker, kToolLibrarian}) {
            std::string file;
            if (cpus->getToolFile(tool, file) && !file.empty()) programs.push_back(file);
        }
    } catch (...) {
        // Pairs with acquire when the registry throws. On the normal path the configuration is
        // released before the tools run, as the names have been copied into programs.
        XCoreConfig::release();
        throw;
    }
    XCoreConfig::release();

    for (const std::string& program : programs) runTool(folder, program, "-version");
    // make from the programs folder when the installation has one, else the
    // system's.
    runMakeVersion(XuFile::exists(folder + "make") ? folder + "make" : std::string("make"));
    // A manual-reset event stays set, so this returns at once if the last step was answered;
    // otherwise a late answer gets one more kStepWaitMs before the banners.
    m_event.wait(kStepWaitMs);

    collectLibraryBanners(folder);
    return true;
}
