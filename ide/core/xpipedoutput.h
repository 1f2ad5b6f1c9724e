// PipedOutput: a pipe whose write end child processes write to, with a
// reader thread that hands every piece of text to one listener.
//
// The owner sets the listener before the first text can arrive. The pipe and
// the reader start on the first getWriteHandle(); the reader hands on pieces
// of up to 1024 bytes as they arrive, on its own thread, and counts the
// warnings and errors the tools announce in them ("WARNING (", "ERROR ("),
// also where a marker is split between two pieces. With no listener the
// output is read and dropped, and nothing is counted.
//
// Every byte is delivered: the reader reads until the pipe ends, which is
// when the owner has given up its write end (closeWriteHandle or stop) and
// every child holding one has ended. stop waits for that for a bounded time,
// and the reader is always joined before the object goes.
#pragma once
#include <atomic>
#include <string>
#include <thread>

class IPipedOutputListener {
public:
    virtual void onOutput(const std::string& text) = 0;

protected:
    ~IPipedOutputListener() = default;
};

class PipedOutput {
public:
    enum ThreadState { NOT_STARTED = 0, RUNNING = 1, ENDED = 2 };

    PipedOutput() = default;
    // stop(3).
    ~PipedOutput();
    PipedOutput(const PipedOutput&) = delete;
    PipedOutput& operator=(const PipedOutput&) = delete;

    void setListener(IPipedOutputListener* listener) { m_listener = listener; }
    // The descriptor children write to; -1 when the pipe or its reader
    // cannot be made.
    int getWriteHandle();
    // Gives up the owner's write end: the reader ends once the children's
    // copies are closed too and their output is delivered.
    void closeWriteHandle();
    // Closes the write end, waits up to seconds for the rest of the output
    // to be delivered, then ends the reader (dropping what a child still
    // running writes) and joins it. True when the pipe had ended by itself.
    bool stop(int seconds);
    int threadState() const { return m_state; }
    int warningCount() const { return m_warnings; }
    int errorCount() const { return m_errors; }

private:
    void read();
    void dispatch(const char* data, std::size_t size);

    int m_readFd = -1;
    int m_writeFd = -1;
    std::thread m_reader;
    std::atomic<bool> m_abandon{false};
    std::atomic<int> m_state{NOT_STARTED};
    std::atomic<IPipedOutputListener*> m_listener{nullptr};
    std::atomic<int> m_warnings{0};
    std::atomic<int> m_errors{0};
    std::string m_tail;  // the end of the last piece, for markers split between pieces
};

// False after a read error that ends the pipe for good.
bool isPipeReadRecoverable(int error);
