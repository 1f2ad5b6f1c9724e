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
bool readPhysicalLine(const BatchCharacters& next, std::string& out, std::size_t room) {
    out.clear();
    int c = next();
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        if (out.size() < room) out.push_back(static_cast<char>(c));
        c = next();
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

// Waits until the interpreter runs no line; false when the runner stopped
// meanwhile. The hand-over returns once its line ran, so this waits only
// while a line of another batch file runs (those started without
// suspension run side by side).
bool waitIdle(CommandInterpreter* interpreter) {
    while (interpreter->isCommandExecuting()) {
        if (batchFilesStopped()) return false;
        std::this_thread::sleep_for(10ms);
    }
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

bool readBatchLine(const BatchCharacters& next, std::string& line, unsigned* physicalLines) {
    if (physicalLines) *physicalLines = 0;
    if (!readPhysicalLine(next, line, kBatchLineLimit)) return false;
    if (physicalLines) ++*physicalLines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = continuationAt(line, from);
        if (at == std::string::npos) return true;
        std::string rest;
        if (!readPhysicalLine(next, rest, kBatchLineLimit - at)) {
            line.resize(at + 1);
            return true;
        }
        if (physicalLines) ++*physicalLines;
        line.resize(at);
        line += rest;
        from = at;
    }
}

namespace {

BatchCharacters charactersOf(std::FILE* file) {
    return [file] {
        const int c = std::getc(file);
        return c == EOF ? -1 : c;
    };
}

}  // namespace

bool readBatchLine(std::FILE* file, std::string& line, unsigned* physicalLines) {
    return readBatchLine(charactersOf(file), line, physicalLines);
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

int runBatchStream(BatchStream& stream, uint64_t threadId, CommandInterpreter* interpreter) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    {
        XStateGuard scripting = states->enterState("commands running");
        if (stream.countsAsBatchFile) interpreter->enterBatchFile();
        std::string line;
        unsigned lineNumber = 1, taken = 0;
        for (; !batchFilesStopped() && readBatchLine(stream.next, line, &taken); lineNumber += taken) {
            if (line.empty()) continue;
            if (!waitAtBatchGate(threadId)) break;
            if (stream.echo) interpreter->setCommandEcho(true);
            const bool ran = stream.handOver ? stream.handOver(line, lineNumber) : handOver(line);
            if (!ran || !waitIdle(interpreter)) break;
        }
        if (stream.countsAsBatchFile) interpreter->leaveBatchFile();
        if (stream.echo) interpreter->setCommandEcho(false);
    }
    XuSingleton<XStateRegistry>::release();
    return 0;
}

int batchFileThread(const std::string& path, uint64_t threadId, CommandInterpreter* interpreter) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        unregisterBatchThread(threadId);
        return -1;
    }
    BatchStream stream;
    stream.next = charactersOf(file);
    runBatchStream(stream, threadId, interpreter);
    std::fclose(file);
    unregisterBatchThread(threadId);
    return 0;
}

bool startBatchThread(std::function<void(uint64_t threadId)> body, bool suspendRunning) {
    Registry& r = registry();
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.stopped) return false;
        id = r.nextId++;
        ++r.running;
    }
    registerBatchThread(id, suspendRunning);
    try {
        std::thread([body = std::move(body), id] {
            body(id);
            unregisterBatchThread(id);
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
        return false;
    }
    return true;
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
    if (batchFilesStopped()) return;
    if (!startBatchThread([copy, interpreter](uint64_t id) { batchFileThread(copy, id, interpreter); }, suspendRunning))
        if (!batchFilesStopped())
            commandPrintf(COMMAND_ERROR, "Batch file \"%s\"%s", copy.c_str(), " could not be started");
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
