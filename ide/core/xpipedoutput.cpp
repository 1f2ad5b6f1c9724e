// PipedOutput: the pipe and its reader thread.
#include "xpipedoutput.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const std::string kWarning = "WARNING (";
const std::string kError = "ERROR (";

// Matches of what that end after skip bytes of text.
int countEndingAfter(const std::string& text, const std::string& what, std::size_t skip) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        if (at + what.size() > skip) ++n;
    return n;
}

}  // namespace

bool isPipeReadRecoverable(int error) { return error == EINTR || error == EAGAIN; }

PipedOutput::~PipedOutput() { stop(3); }

int PipedOutput::getWriteHandle() {
    if (m_writeFd != -1) return m_writeFd;
    if (m_state != NOT_STARTED) return -1;  // a pipe whose write end was given up
    int fds[2];
    // Close-on-exec: a child gets the write end only as the standard stream
    // it is handed as.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_state = RUNNING;
    try {
        m_reader = std::thread([this] { read(); });
    } catch (...) {
        // A write end without a running reader is never handed out.
        ::close(m_readFd);
        ::close(m_writeFd);
        m_readFd = m_writeFd = -1;
        m_state = ENDED;
        return -1;
    }
    return m_writeFd;
}

void PipedOutput::closeWriteHandle() {
    if (m_writeFd != -1) ::close(m_writeFd);
    m_writeFd = -1;
}

bool PipedOutput::stop(int seconds) {
    closeWriteHandle();
    if (!m_reader.joinable()) return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_state == RUNNING && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool ended = m_state != RUNNING;
    m_abandon = true;
    m_reader.join();
    if (m_readFd != -1) ::close(m_readFd);
    m_readFd = -1;
    return ended;
}

void PipedOutput::dispatch(const char* data, std::size_t size) {
    IPipedOutputListener* listener = m_listener;
    if (listener == nullptr) return;
    const std::string piece(data, size);
    const std::string text = m_tail + piece;
    m_warnings += countEndingAfter(text, kWarning, m_tail.size());
    m_errors += countEndingAfter(text, kError, m_tail.size());
    const std::size_t keep = kWarning.size() - 1;
    m_tail = text.size() > keep ? text.substr(text.size() - keep) : text;
    listener->onOutput(piece);
}

void PipedOutput::read() {
    char buffer[1024];
    while (!m_abandon) {
        // The wait is bounded so that an abandoned reader notices; output
        // that is there is read without a pause.
        pollfd p{m_readFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        if (ready < 0) {
            if (isPipeReadRecoverable(errno)) continue;
            break;
        }
        if (ready == 0) continue;
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n > 0) {
            try {
                dispatch(buffer, static_cast<std::size_t>(n));
            } catch (...) {
                break;  // a listener that throws ends the reading
            }
            continue;
        }
        if (n == 0 || !isPipeReadRecoverable(errno)) break;  // the end of the pipe, or a broken one
    }
    m_state = ENDED;
}
