// Batch files: text files of command lines, each run on a thread of its
// own that reads the file and hands every line to the thread that runs
// command lines (the user interface's), waiting for each line to finish
// before it sends the next.
//
// A line ending in a backslash (alone, or followed by a blank) continues on
// the next line, which takes the backslash's place; a line holds at most
// 2047 characters, and the rest of a longer one is dropped (the interpreter
// then refuses the line as too long). Empty lines are skipped. The
// hand-over is cmdRunCommandText: the debugger's user-interface listener
// runs the line on its thread, and returns when it ran.
//
// A batch file may start another one, with or without suspending the batch
// files already running. The registry keeps the running batch threads in
// levels: a batch file started with suspension opens a new level, and the
// threads of the levels below wait at their gate, between two lines, until
// every thread of the levels above has ended. A thread is never stopped
// inside a line or a hand-over.
//
// While a batch file runs it holds the application state "commands
// running". When the line runner stops (the application closes), every
// hand-over returns and every batch thread ends after its current line.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class CommandInterpreter;

namespace velmora::cmdactions {

// The longest command line of a batch file, continuation lines included.
constexpr std::size_t kBatchLineLimit = 2047;

// Starts a batch file (null or empty: nothing). A path that names no file
// reports "Batch file \"<path>\" not found" and starts nothing.
void runBatchFile(const char* path, bool suspendRunning);

// The registry. A thread registered with suspension opens a new level.
void registerBatchThread(uint64_t threadId, bool suspendRunning);
void unregisterBatchThread(uint64_t threadId);
// Waits (between lines) until the thread's level is the top one or the
// runner stopped; false when it stopped.
bool waitAtBatchGate(uint64_t threadId);

// The thread body over the file, for the interpreter whose lines it hands
// over: 0 after a run, -1 when the file cannot be opened.
int batchFileThread(const std::string& path, uint64_t threadId, CommandInterpreter* interpreter);

// The characters of a batch file: the next byte (0-255), or -1 at the end.
using BatchCharacters = std::function<int()>;

// The next line of a batch file, continuation lines joined: false at the
// end of the file. physicalLines, when given, receives how many lines of
// the file it took (the next line's number is one more than the sum).
bool readBatchLine(std::FILE* file, std::string& line, unsigned* physicalLines = nullptr);
bool readBatchLine(const BatchCharacters& next, std::string& line, unsigned* physicalLines = nullptr);

// Lines from anywhere run as a batch file's: the loop of the thread body.
struct BatchStream {
    BatchCharacters next;
    // Each line echoed as it runs, as a batch file's are.
    bool echo = true;
    // Counted among the interpreter's running batch files (a syntax error
    // then shows its line).
    bool countsAsBatchFile = true;
    // Hands one line over and returns once it ran (false: no one runs
    // lines any more); lineNumber is that of its first physical line.
    // Unset: cmdRunCommandText.
    std::function<bool(const std::string& line, unsigned lineNumber)> handOver;
};
// Runs the stream's lines on the calling thread, which is registered as
// threadId: "commands running" held, the gate before each line, the line
// handed over and the interpreter idle again before the next. 0.
int runBatchStream(BatchStream& stream, uint64_t threadId, CommandInterpreter* interpreter);
// Starts a thread that runs body(threadId), registered as a batch file's is
// (opening a level when suspendRunning) and counted in runningBatchFiles
// until it ends. False (nothing started) when batch files are stopped or
// no thread could be made.
bool startBatchThread(std::function<void(uint64_t threadId)> body, bool suspendRunning);

// --- the host's side ---
// The line runner stopped: hand-overs still waiting return, batch threads
// end after their current line and new ones end at once.
void stopBatchFiles();
// A new run: batch files may run again.
void allowBatchFiles();
bool batchFilesStopped();
// The batch threads alive.
int runningBatchFiles();
// Until no batch thread is alive, at most the timeout; true when none is.
bool waitForBatchFiles(std::chrono::milliseconds timeout);
// How many suspension levels are open above the first.
int batchSuspensionLevels();

}  // namespace velmora::cmdactions
