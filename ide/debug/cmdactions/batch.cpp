// Batch files (batch.h): the registry of batch threads with its levels and
// gates, and the thread that reads a file and hands its lines over.
#include "batch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debugger.h"
#include "guarded.h"
#include "xstateregistry.h"
#include "xupath.h"

namespace velmora::cmdactions {

namespace {

using namespace std::chrono_literals;

// Level 0 always exists; each batch file started with suspension pushes a
// level, which goes when its last thread has ended.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint64_t>> levels{1};
    int running = 0;
    bool stopped = false;
    uint64_t nextId = 1;
};

Registry& registry() {
    static Registry* r = new Registry;  // batch threads may outlive static destruction order
    return *r;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One physical line: at most `room` characters are kept, the rest of the
// line is read and dropped. False at the end of the file.
bool readPhysicalLine(std::FILE* file, std::string& out, std::size_t room) {
    out.clear();
    int c = std::getc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (out.size() < room) out.push_back(static_cast<char>(c));
        c = std::getc(file);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

// The first backslash at or after `from` that ends the line or is followed
// by a blank.
std::size_t continuationAt(const std::string& line, std::size_t from) {
    for (std::size_t i = from; i < line.size(); ++i)
        if (line[i] == '\\' && (i + 1 == line.size() || isBlank(line[i + 1]))) return i;
    return std::string::npos;
}

// Waits in steps of 10 ms until the interpreter runs no line, and 10 ms
// more; false when the runner stopped meanwhile.
bool waitIdle(CommandInterpreter* interpreter) {
    while (interpreter->isCommandExecuting()) {
        if (batchFilesStopped()) return false;
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(10ms);
    return !batchFilesStopped();
}

// Hands one line over; false when it found no line runner.
bool handOver(const std::string& line) {
    for (;;) {
        if (batchFilesStopped()) return false;
        if (cmdRunCommandText(line)) return true;
        // The listeners stay silent while a session is torn down; the
        // line waits for the end of it. Without a runner it has nowhere to go.
        if (!Debugger::tearingDown().load()) return false;
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

bool readBatchLine(std::FILE* file, std::string& line) {
    if (!readPhysicalLine(file, line, kBatchLineLimit)) return false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = continuationAt(line, from);
        if (at == std::string::npos) return true;
        std::string next;
        if (!readPhysicalLine(file, next, kBatchLineLimit - at)) {
            line.resize(at + 1);
            return true;
        }
        line.resize(at);
        line += next;
        from = at;
    }
}

void registerBatchThread(uint64_t threadId, bool suspendRunning) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (suspendRunning) r.levels.emplace_back();
    r.levels.back().push_back(threadId);
    r.changed.notify_all();
}

void unregisterBatchThread(uint64_t threadId) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& level : r.levels) std::erase(level, threadId);
    while (r.levels.size() > 1 && r.levels.back().empty()) r.levels.pop_back();
    r.changed.notify_all();
}

bool waitAtBatchGate(uint64_t threadId) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait(lock, [&] {
        if (r.stopped) return true;
        const auto& top = r.levels.back();
        return std::find(top.begin(), top.end(), threadId) != top.end();
    });
    return !r.stopped;
}

int batchFileThread(const std::string& path, uint64_t threadId, CommandInterpreter* interpreter) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        unregisterBatchThread(threadId);
        return -1;
    }
    {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        {
            XStateGuard scripting = states->enterState("commands running");
            interpreter->enterBatchFile();
            std::string line;
            while (!batchFilesStopped() && readBatchLine(file, line)) {
                if (line.empty()) continue;
                if (!waitAtBatchGate(threadId)) break;
                interpreter->setCommandEcho(true);
                if (!handOver(line) || !waitIdle(interpreter)) break;
            }
            std::fclose(file);
            interpreter->leaveBatchFile();
            interpreter->setCommandEcho(false);
        }
        XuSingleton<XStateRegistry>::release();
    }
    unregisterBatchThread(threadId);
    return 0;
}

void runBatchFile(const char* path, bool suspendRunning) {
    if (!path || !*path) return;
    const std::string copy = path;
    // One file by its name: no patterns.
    if (!XuFile::exists(copy)) {
        commandPrintf(COMMAND_ERROR, "Batch file \"%s\"%s", copy.c_str(), " not found");
        return;
    }
    CommandInterpreter* interpreter = &CommandInterpreter::current();
    Registry& r = registry();
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.stopped) return;
        id = r.nextId++;
        ++r.running;
    }
    registerBatchThread(id, suspendRunning);
    try {
        std::thread([copy, id, interpreter] {
            batchFileThread(copy, id, interpreter);
            Registry& reg = registry();
            std::lock_guard<std::mutex> lock(reg.mutex);
            --reg.running;
            reg.changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        unregisterBatchThread(id);
        std::lock_guard<std::mutex> lock(r.mutex);
        --r.running;
        r.changed.notify_all();
        commandPrintf(COMMAND_ERROR, "Batch file \"%s\"%s", copy.c_str(), " could not be started");
    }
}

void stopBatchFiles() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.stopped = true;
    r.changed.notify_all();
}

void allowBatchFiles() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.stopped = false;
}

bool batchFilesStopped() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.stopped;
}

int runningBatchFiles() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.running;
}

bool waitForBatchFiles(std::chrono::milliseconds timeout) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, timeout, [&] { return r.running == 0; });
}

int batchSuspensionLevels() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.levels.size()) - 1;
}

}  // namespace velmora::cmdactions
