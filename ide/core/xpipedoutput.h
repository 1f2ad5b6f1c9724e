// PipedOutput: a pipe whose write end child processes write to, with a
// reader thread that hands every piece of text to one listener.
//
// The owner sets the listener before the first text can arrive. The pipe and
// the reader start on the first getWriteHandle(); the reader hands on pieces
// of up to 1024 bytes, on its own thread, and counts the warnings and errors
// the tools announce in them ("WARNING (", "ERROR (").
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
    PipedOutput() = default;
    // Stops the reader (within 50 ms) and closes the pipe.
    ~PipedOutput();
    PipedOutput(const PipedOutput&) = delete;
    PipedOutput& operator=(const PipedOutput&) = delete;

    void setListener(IPipedOutputListener* listener) { m_listener = listener; }
    // The descriptor children write to; -1 when the pipe cannot be made.
    int getWriteHandle();
    int warningCount() const { return m_warnings; }
    int errorCount() const { return m_errors; }

private:
    void read();

    int m_readFd = -1;
    int m_writeFd = -1;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::atomic<IPipedOutputListener*> m_listener{nullptr};
    std::atomic<int> m_warnings{0};
    std::atomic<int> m_errors{0};
};
