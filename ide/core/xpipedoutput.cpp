// PipedOutput: the pipe and its reader thread.
#include "xpipedoutput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

PipedOutput::~PipedOutput() {
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_readFd != -1) ::close(m_readFd);
    if (m_writeFd != -1) ::close(m_writeFd);
}

int PipedOutput::getWriteHandle() {
    if (m_writeFd != -1) return m_writeFd;
    int fds[2];
    // Close-on-exec: a child gets the write end only as the standard stream
    // it is handed as.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_reader = std::thread([this] { read(); });
    return m_writeFd;
}

void PipedOutput::read() {
    char buffer[1024];
    while (!m_stop) {
        // Wakes every 50 ms to see whether the owner is stopping.
        pollfd p{m_readFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0 || m_stop) continue;
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const std::string text(buffer, static_cast<std::size_t>(n));
        m_warnings += countOf(text, "WARNING (");
        m_errors += countOf(text, "ERROR (");
        if (IPipedOutputListener* listener = m_listener) listener->onOutput(text);
    }
}
